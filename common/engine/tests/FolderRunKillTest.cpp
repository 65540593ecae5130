// A real folder run, in a program of its own, killed at points inside its groups of saves: no
// attachment is ever lost and every message stays whole, and a later run finishes the work.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

#include "platform/mailstore/MailStore.h"
#include "platform/mailstore/testing/StoreFixture.h"

namespace {

using namespace platform::mailstore::testing;

const QString kInbox = QStringLiteral("Personal Folders\\Inbox");
// More than two groups of a hundred, so kills land in a first, a middle and a last group.
constexpr int kMessages = 210;

QByteArray dataOf(int message, int attachment) {
    return QByteArray::number(message) + '-' + QByteArray::number(attachment) + ':' +
           QByteArray(400 + 37 * attachment + message % 50, char('a' + message % 26));
}

QList<FixtureMessage> mails() {
    QList<FixtureMessage> out;
    for (int i = 0; i < kMessages; ++i) {
        FixtureMessage m;
        m.subject = QStringLiteral("m%1").arg(i);
        // Names repeat across messages, so each save numbers its name past the copies before it.
        m.attachments = {{.fileName = QStringLiteral("report.pdf"), .data = dataOf(i, 0)},
                         {.fileName = QStringLiteral("photo.jpg"), .data = dataOf(i, 1)}};
        out.append(m);
    }
    return out;
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool copyTree(const QString& from, const QString& to) {
    QDir(to).removeRecursively();
    return QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), from, to}) == 0;
}

// The run, started; its destructor kills it, so a failed test leaves no program behind.
struct Driver {
    QProcess process;
    explicit Driver(const QString& target) {
        process.start(
            QCoreApplication::applicationDirPath() + QStringLiteral("/tavrin_engine_folder_run_driver"),
            {target});
    }
    ~Driver() {
        if (process.state() != QProcess::NotRunning) {
            ::kill(pid_t(process.processId()), SIGKILL);
            process.waitForFinished(30000);
        }
    }
    // Reads lines until the `count`-th one after "started" (or the end); false at the end.
    bool readSyncs(qsizetype count, qsizetype& seen) {
        bool started = false;
        for (;;) {
            while (process.canReadLine()) {
                const QByteArray line = process.readLine().trimmed();
                if (line == "done") return false;
                if (started && ++seen >= count) return true;
                started = started || line == "started";
            }
            if (!process.waitForReadyRead(60000)) return false;
        }
    }
};

// Every message is whole and holds each of its attachments, or a link to a file with its bytes.
void expectNothingLost(const StoreFixture& fx, int& linked) {
    auto folder = fx.folder(kInbox);
    const QStringList names = folder->messageNames();
    ASSERT_EQ(names.size(), kMessages);
    EXPECT_EQ(QDir(folder->directory() + QStringLiteral("/cur")).entryList(QDir::Files).size(), kMessages);
    linked = 0;
    for (const QString& unique : names) {
        auto m = folder->openMessage(unique);
        const int i = m->subject().mid(1).toInt();
        ASSERT_EQ(m->attachmentCount(), 2) << qPrintable(m->subject());
        for (int a = 0; a < 2; ++a) {
            const QString name = a == 0 ? QStringLiteral("report.pdf") : QStringLiteral("photo.jpg");
            std::shared_ptr<platform::mailstore::Attachment> found;
            for (int k = 0; k < 2; ++k)
                if (m->attachment(k)->fileName() == name) found = m->attachment(k);
            ASSERT_TRUE(found) << qPrintable(m->subject()) << " lost " << qPrintable(name);
            if (found->isLink()) {
                ++linked;
                EXPECT_EQ(bytesOf(found->linkPath()), dataOf(i, a))
                    << qPrintable(m->subject()) << ": " << qPrintable(found->linkPath());
            } else {
                EXPECT_EQ(found->contents(), dataOf(i, a)) << qPrintable(m->subject());
            }
        }
    }
}

TEST(FolderRunKill, AKilledRunLosesNoAttachmentAndTheNextRunFinishes) {
    StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox"), .messages = mails()}}}});
    const QString storeRoot = fx.store(QStringLiteral("Personal Folders"))->rootPath();
    QTemporaryDir scratch;
    const QString pristine = scratch.filePath(QStringLiteral("pristine"));
    const QString target = scratch.filePath(QStringLiteral("saved"));
    ASSERT_TRUE(copyTree(storeRoot, pristine));

    // An uninterrupted run tells how many syncs a whole run makes.
    qsizetype total = 0;
    {
        Driver whole(target);
        EXPECT_FALSE(whole.readSyncs(std::numeric_limits<qsizetype>::max(), total));
        ASSERT_TRUE(whole.process.waitForFinished(60000));
        ASSERT_EQ(whole.process.exitCode(), 0);
    }
    ASSERT_GT(total, 0);

    for (quint32 seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        ASSERT_TRUE(copyTree(pristine, storeRoot));
        QDir(target).removeRecursively();
        QRandomGenerator random(seed);
        {
            Driver run(target);
            qsizetype seen = 0;
            if (run.readSyncs(qsizetype(random.bounded(quint32(total))) + 1, seen)) {
                // Past the last sync of a commit the run stages the next group's saves.
                QThread::msleep(random.bounded(40u));
                ::kill(pid_t(run.process.processId()), SIGKILL);
            }
            ASSERT_TRUE(run.process.waitForFinished(60000));
        }
        int linked = 0;
        expectNothingLost(fx, linked);
        if (HasFatalFailure()) return;

        // The store stays usable, and a run over it ends with every attachment linked.
        {
            Driver next(target);
            ASSERT_TRUE(next.process.waitForFinished(120000));
            ASSERT_EQ(next.process.exitCode(), 0) << next.process.readAllStandardError().toStdString();
        }
        expectNothingLost(fx, linked);
        EXPECT_EQ(linked, 2 * kMessages);
    }
}

}  // namespace
