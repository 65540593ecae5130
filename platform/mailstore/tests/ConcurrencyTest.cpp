/*
 * Runs a separate worker program against a store on disk and checks from the test process that
 * competing or killed writers lose no data. A StoreFixture builds the messages, the worker gets
 * the store's root path on its command line, and the files under that path are what the processes
 * share. Both tests wait for their workers to end before they read the folder, so the checks see a
 * settled state.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

#include "platform/mailstore/MailStore.h"
#include "platform/mailstore/testing/StoreFixture.h"

using namespace platform::mailstore;
using namespace platform::mailstore::testing;

namespace {
const QString Inbox = QStringLiteral("Personal Folders\\Inbox");
const QString Guid = QString::fromLatin1(PublicStrings);

QString worker() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/platform_mailstore_worker");
}

// Gives each message one small attachment with known contents, so a save that drops or damages a
// part shows up in the checks.
QList<FixtureMessage> messages(int n) {
    QList<FixtureMessage> out;
    for (int i = 0; i < n; ++i)
        out.append({.subject = QStringLiteral("m%1").arg(i),
                    .attachments = {{.fileName = QStringLiteral("keep.txt"), .data = "keep"}}});
    return out;
}

TEST(Concurrency, TwoProgramsMarkingTheSameMessagesLoseNoUpdate) {
    StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox"), .messages = messages(4)}}}});
    const QString root = fx.store(QStringLiteral("Personal Folders"))->rootPath();
    constexpr int rounds = 15;
    QProcess a, b;
    a.start(worker(), {QStringLiteral("mark"), root, QStringLiteral("FromA"), QString::number(rounds)});
    // Started before the first wait, so that the two programs overlap; waiting for the first one
    // here would run them in turn and test nothing.
    b.start(worker(), {QStringLiteral("mark"), root, QStringLiteral("FromB"), QString::number(rounds)});
    ASSERT_TRUE(a.waitForFinished(120000));
    ASSERT_TRUE(b.waitForFinished(120000));
    EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
    EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();
    auto folder = fx.folder(Inbox);
    const QStringList names = folder->messageNames();
    ASSERT_EQ(names.size(), 4);
    for (const QString& unique : names) {
        auto m = folder->openMessage(unique);
        // The value left by the last round is expected, 14 for 15 rounds. A smaller or missing
        // value for either name means that one program wrote back an older copy over the other's
        // change.
        EXPECT_EQ(m->namedProperty(Guid, QStringLiteral("FromA")), QString::number(rounds - 1));
        EXPECT_EQ(m->namedProperty(Guid, QStringLiteral("FromB")), QString::number(rounds - 1));
        EXPECT_EQ(m->attachmentCount(), 1);
    }
}

TEST(Concurrency, AProgramKilledWhileSavingLeavesEveryMessageWhole) {
    StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox"), .messages = messages(3)}}}});
    const QString root = fx.store(QStringLiteral("Personal Folders"))->rootPath();
    QTemporaryDir temp;
    const QString extra = temp.path() + QStringLiteral("/extra.bin");
    {
        QFile f(extra);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(200000, 'x'));
    }
    auto folder = fx.folder(Inbox);
    for (int run = 0; run < 8; ++run) {
        QProcess churn;
        churn.start(worker(), {QStringLiteral("churn"), root, extra});
        ASSERT_TRUE(churn.waitForReadyRead(30000));
        // The first output shows that the worker is running. bounded(120) gives 0 to 119, so the
        // kill lands 20 to 139 ms later, at a different point of its work in different runs.
        // SIGKILL cannot be caught, so the worker gets no chance to tidy up.
        QThread::msleep(20 + QRandomGenerator::global()->bounded(120));
        ::kill(pid_t(churn.processId()), SIGKILL);
        ASSERT_TRUE(churn.waitForFinished(30000));

        const QStringList names = folder->messageNames();
        ASSERT_EQ(names.size(), 3) << "run " << run;
        // A half-written or duplicate file left in cur would raise this count above the three
        // messages.
        EXPECT_EQ(QDir(folder->directory() + QStringLiteral("/cur")).entryList(QDir::Files).size(), 3);
        for (const QString& unique : names) {
            auto m = folder->openMessage(unique);
            const int count = m->attachmentCount();
            // Both the state before and the state after adding the large file are acceptable; a
            // second attachment must then have its full 200000 bytes.
            EXPECT_TRUE(count == 1 || count == 2) << count;
            EXPECT_EQ(m->attachment(0)->contents(), QByteArray("keep"));
            if (count == 2) {
                EXPECT_EQ(m->attachment(1)->size(), 200000);
            }
            // Records are written before the text, so they may run one step ahead, never behind.
            const auto marker = m->namedProperty(Guid, QStringLiteral("Churn"));
            if (marker) {
                EXPECT_TRUE(marker->toInt() == 1 || marker->toInt() == 2);
            }
        }
    }
    // The store stays usable: every message saves again.
    for (const QString& unique : folder->messageNames()) {
        auto m = folder->openMessage(unique);
        m->setUnread(false);
        m->save();
    }
}
}  // namespace
