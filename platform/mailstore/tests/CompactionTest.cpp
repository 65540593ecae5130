/*
 * Checks compactStore() by comparing the whole file tree before and after. Scenario builds a store
 * that mixes files to remove with files to keep and notes the former in `toRemove`; snapshot()
 * reads the tree and expected() takes those paths out of it. Most tests compact in this process,
 * with a callback that sees each step. The last one runs a separate worker program that is killed
 * at a chosen step, then runs it again to finish.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include "platform/mailstore/Compaction.h"
#include "platform/mailstore/testing/StoreFixture.h"

using namespace platform::mailstore;
using platform::mailstore::testing::FixtureAttachment;
using platform::mailstore::testing::FixtureMessage;
using platform::mailstore::testing::StoreFixture;

namespace {

const QString Guid = QString::fromLatin1(platform::mailstore::testing::PublicStrings);
// Taken once at start-up, so file ages and message dates count from the same moment.
const QDateTime Now = QDateTime::currentDateTimeUtc();

// The worker program must be built into the same folder as this test.
QString worker() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/platform_mailstore_compactor");
}

using Tree = QMap<QString, QByteArray>;  // path below the root -> bytes

// Maps each file to its bytes. The Hidden filter is needed because `.tavrin` and the `.tmp-` files
// begin with a dot. Empty directories do not show up. With root "/t/store", "/t/store/cur/a" is
// stored as "cur/a".
Tree snapshot(const QString& root) {
    Tree tree;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        tree.insert(path.mid(root.size() + 1), file.readAll());
    }
    return tree;
}

// The file is closed before its time is set, so a late write cannot move the time forward again,
// and is reopened because setFileTime() needs an open file. ReadWrite keeps the content.
void writeFile(const QString& path, const QByteArray& bytes, qint64 ageSeconds) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(Now.addSecs(-ageSeconds), QFileDevice::FileModificationTime));
}

// Flags a delivered message deleted as another mail program does: by renaming its file.
void flagDeleted(const std::shared_ptr<Message>& message) {
    // "T" is the Maildir flag for trashed. Flags stand in alphabetical order, so it can go at the
    // end: ":2,S" becomes ":2,ST".
    const QString path = message->filePath();
    ASSERT_TRUE(QFile::rename(path, path + QLatin1Char('T')));
}

// With records, a named property is set and saved, which gives the message a file under
// `.tavrin/meta`. Without them the message is just its mail file.
std::shared_ptr<Message> deliver(Folder& folder, const QString& subject, bool withRecords) {
    FixtureMessage m{.subject = subject, .attachments = {{.fileName = subject + QStringLiteral(".pdf")}}};
    auto message = folder.addMessage(StoreFixture::buildMessage(m, Now.addDays(-3)), true);
    if (withRecords) {
        message->setNamedProperty(Guid, QStringLiteral("WOLPProcStatus"), QStringLiteral("Processed"));
        message->save();
    }
    return message;
}

// A store with something to compact in the root and in nested folders, and everything a
// compaction must keep beside it: kept messages with and without records, flags, fresh
// temporaries, damaged folder data set aside, files that merely look temporary.
struct Scenario {
    // Declared first so that it is destroyed last, after the store that lives in it.
    QTemporaryDir dir;
    QString root;
    std::shared_ptr<Store> store;
    QSet<QString> toRemove;  // paths below the root

    Scenario() {
        root = dir.path() + QStringLiteral("/store");
        store = Store::open({.displayName = QStringLiteral("Personal Folders"), .rootPath = root});
        auto top = store->rootFolder();
        auto inbox = top->addChild(QStringLiteral("Inbox"), QStringLiteral("IPF.Note"));
        auto projects = inbox->addChild(QStringLiteral("Projects"), QStringLiteral("IPF.Note"));

        // Four messages are flagged deleted, three of them with records, which makes seven paths
        // to remove.
        deliver(*top, QStringLiteral("kept-in-root"), true);
        gone(deliver(*top, QStringLiteral("deleted-in-root"), true), true);
        deliver(*inbox, QStringLiteral("kept-with-records"), true);
        deliver(*inbox, QStringLiteral("kept-plain"), false);
        gone(deliver(*inbox, QStringLiteral("deleted-with-records"), true), true);
        gone(deliver(*inbox, QStringLiteral("deleted-plain"), false), false);
        gone(deliver(*projects, QStringLiteral("deleted-nested"), true), true);
        deliver(*projects, QStringLiteral("kept-nested"), true);

        // Each of the three folders gets two stale temporaries to remove and two younger ones, a
        // minute and an hour old, to keep.
        for (const auto& folder : {top, inbox, projects}) {
            const QString d = folder->directory();
            stale(d + QStringLiteral("/tmp/1700000000.M1P1.host"));
            writeFile(d + QStringLiteral("/tmp/1800000000.M2P2.host"), "a write in progress", 60);
            stale(d + QStringLiteral("/.tavrin/meta/.tmp-0A1B2C3D"));
            writeFile(d + QStringLiteral("/.tavrin/meta/.tmp-FRESH001"), "{}", 3600);
        }
        // The seventh stale temporary, beside the folder's own data and not in `meta`. With the
        // messages and records, `toRemove` holds 14 paths.
        stale(inbox->directory() + QStringLiteral("/.tavrin/.tmp-5E6F7A8B"));
        // Not temporaries, however old: they stay.
        writeFile(inbox->directory() + QStringLiteral("/.tavrin/folder.json.damaged-1A2B"), "{broken",
                  90 * 86400);
        // Old, and ends in "tmp", but lacks the ".tmp-" beginning of the stale files above.
        writeFile(inbox->directory() + QStringLiteral("/.tavrin/meta/notes.tmp"), "x", 90 * 86400);
        // Carries the deleted flag, yet must stay because its name begins with a dot.
        writeFile(inbox->directory() + QStringLiteral("/cur/.hidden:2,T"), "not a message", 0);
    }

    QString relative(const QString& path) const { return path.mid(root.size() + 1); }

    // Notes the paths as they are after the rename. It counts on filePath() still giving the old
    // name once flagDeleted() has run; otherwise the "T" would be added twice.
    void gone(const std::shared_ptr<Message>& message, bool withRecords) {
        const QString folder = message->folder()->directory();
        if (withRecords)
            toRemove.insert(relative(folder + QStringLiteral("/.tavrin/meta/") + message->uniqueName() +
                                     QStringLiteral(".json")));
        flagDeleted(message);
        toRemove.insert(relative(message->filePath() + QLatin1Char('T')));
    }

    void stale(const QString& path) {
        // One hour past the limit, so the time a test takes cannot decide whether the file counts
        // as stale.
        writeFile(path, "left by an interrupted write", kStaleTemporarySeconds + 3600);
        toRemove.insert(relative(path));
    }

    Tree expected(const Tree& before) const {
        Tree after = before;
        for (const QString& path : toRemove) after.remove(path);
        return after;
    }
};

TEST(Compaction, RemovesDeletedMessagesAndStaleTemporariesAndKeepsEverythingElse) {
    Scenario s;
    const Tree before = snapshot(s.root);
    // A wrong path in `toRemove` would make the expected tree wrong without a clear reason, so
    // each one must exist beforehand.
    for (const QString& path : s.toRemove) ASSERT_TRUE(before.contains(path)) << path.toStdString();

    QList<CompactionStep> steps;
    const CompactionResult result = compactStore(*s.store, [&](const CompactionStep& step) {
        steps.append(step);
        return true;
    });

    // Four messages and seven temporaries. The three record files are not in either count but are
    // steps of their own, so there are 14 steps.
    EXPECT_EQ(result.messagesExpunged, 4);
    EXPECT_EQ(result.temporariesRemoved, 7);
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(snapshot(s.root), s.expected(before));
    EXPECT_EQ(steps.size(), s.toRemove.size());
    // A message's records go before its file.
    for (int i = 0; i < steps.size(); ++i) {
        // Each records step must be followed directly by the step for its message.
        // completeBaseName() cuts only the last suffix, so "170.M1.host.json" gives the whole
        // unique name "170.M1.host".
        if (steps[i].kind != CompactionStep::DeletedMessageRecords) continue;
        ASSERT_LT(i + 1, steps.size());
        EXPECT_EQ(steps[i + 1].kind, CompactionStep::DeletedMessage);
        EXPECT_TRUE(steps[i + 1].path.contains(QFileInfo(steps[i].path).completeBaseName()));
    }

    // The kept messages read as before, records included; a second compaction finds nothing.
    auto inbox = s.store->folderByNames({QStringLiteral("Inbox")});
    const QStringList names = inbox->messageNames();
    // Only "kept-with-records" and "kept-plain" remain; the hidden file in `cur` is not listed as
    // a message. The first name should be the one delivered first, with records.
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(inbox->openMessage(names[0])->namedProperty(Guid, QStringLiteral("WOLPProcStatus")),
              QStringLiteral("Processed"));
    const CompactionResult again = compactStore(*s.store);
    EXPECT_EQ(again.messagesExpunged + again.temporariesRemoved, 0);
}

TEST(Compaction, RecordsSharedWithACopyThatIsNotDeletedStay) {
    Scenario s;
    auto inbox = s.store->folderByNames({QStringLiteral("Inbox")});
    auto message = deliver(*inbox, QStringLiteral("twice"), true);
    const QString file = message->filePath();
    // The copy in `new` has the same unique name and no flags, so one record file serves both.
    // Only the file in `cur` is then flagged deleted.
    const QString copy = inbox->directory() + QStringLiteral("/new/") + message->uniqueName();
    ASSERT_TRUE(QFile::copy(file, copy));
    ASSERT_TRUE(QFile::rename(file, file + QLatin1Char('T')));
    compactStore(*s.store);
    EXPECT_FALSE(QFileInfo::exists(file + QLatin1Char('T')));
    EXPECT_TRUE(QFileInfo::exists(copy));
    EXPECT_EQ(
        inbox->openMessage(message->uniqueName())->namedProperty(Guid, QStringLiteral("WOLPProcStatus")),
        QStringLiteral("Processed"));
}

TEST(Compaction, StopsBeforeTheStepTheCallbackRefuses) {
    Scenario s;
    const Tree before = snapshot(s.root);
    int seen = 0;
    // The callback agrees to steps 1 and 2 and refuses step 3, so two files are gone. `seen`
    // staying at 3 shows that it is not asked again after refusing.
    const CompactionResult result = compactStore(*s.store, [&](const CompactionStep&) { return ++seen < 3; });
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(before.size() - snapshot(s.root).size(), 2);
}

TEST(Compaction, AStoreWhoseFolderIsGoneIsNotFound) {
    Scenario s;
    // The folder is deleted under a store that is already open, so the error has to come from the
    // compaction, not from Store::open().
    ASSERT_TRUE(QDir(s.root).removeRecursively());
    try {
        compactStore(*s.store);
        FAIL() << "no error";
    } catch (const MailError& e) {
        EXPECT_EQ(e.code(), MailError::Code::NotFound);
    }
}

// Killed before each of its removals in turn, a compaction has removed only what was to go,
// each file whole or not at all, and the next one finishes the work.
TEST(Compaction, KilledAtAnyPointLosesNothingAndTheNextRunCompletes) {
    // Builds a scenario just to count its removals, so the loop follows when Scenario changes.
    const int total = [] {
        Scenario s;
        return int(s.toRemove.size());
    }();
    // Steps are numbered from 0, so k = 14 is past the last one: that run is not killed and must
    // exit normally. Each k gets a fresh store.
    for (int k = 0; k <= total; ++k) {
        SCOPED_TRACE(k);
        Scenario s;
        const Tree before = snapshot(s.root);
        const Tree expected = s.expected(before);
        QProcess child;
        child.start(worker(), {s.root, QString::number(k)});
        ASSERT_TRUE(child.waitForFinished(60000));
        // A process ended by SIGKILL is reported as CrashExit.
        if (k < total)
            EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
        else
            EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();

        const Tree between = snapshot(s.root);
        // The worker dies before removal k, so exactly k files are gone: none for k = 0, and 13
        // for k = 13.
        EXPECT_EQ(before.size() - between.size(), k);
        // What is left must have its old bytes. A new file with content would fail as well, since
        // before.value() is empty for an unknown path.
        for (auto it = between.begin(); it != between.end(); ++it)
            EXPECT_EQ(it.value(), before.value(it.key())) << it.key().toStdString();
        // The files to keep must all be there, at whatever step the worker was killed.
        for (auto it = expected.begin(); it != expected.end(); ++it)
            EXPECT_TRUE(between.contains(it.key())) << it.key().toStdString();

        QProcess second;
        // The step count starts at 0 and never equals -1, so this run goes to the end. It must
        // reach the same tree as a compaction that was not interrupted.
        second.start(worker(), {s.root, QStringLiteral("-1")});
        ASSERT_TRUE(second.waitForFinished(60000));
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_EQ(snapshot(s.root), expected);
    }
}

}  // namespace
