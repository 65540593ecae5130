#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <optional>
#include <thread>

#include "platform/mailstore/IoStats_p.h"
#include "platform/mailstore/MailStore.h"
#include "platform/mailstore/testing/StoreFixture.h"

using namespace platform::mailstore;
using namespace platform::mailstore::testing;

namespace {
const QString Inbox = QStringLiteral("Personal Folders\\Inbox");
const QString Archive = QStringLiteral("Personal Folders\\Archive");
const QString Guid = QString::fromLatin1(PublicStrings);

FixtureMessage twoFiles(const QString& subject) {
    return {.subject = subject,
            .attachments = {{.fileName = QStringLiteral("a.pdf"), .data = "%PDF a"},
                            {.fileName = QStringLiteral("b.pdf"), .data = "%PDF b"}}};
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct SyncLog {
    QStringList paths;
    SyncLog() {
        detail::setSyncObserver([this](const QString& path) { paths.append(path); });
    }
    ~SyncLog() { detail::setSyncObserver({}); }
    qsizetype lastUnder(const QString& dir) const {
        for (qsizetype i = paths.size() - 1; i >= 0; --i)
            if (paths[i] == dir || paths[i].startsWith(dir + QLatin1Char('/'))) return i;
        return -1;
    }
    qsizetype firstUnder(const QString& dir) const {
        for (qsizetype i = 0; i < paths.size(); ++i)
            if (paths[i] == dir || paths[i].startsWith(dir + QLatin1Char('/'))) return i;
        return -1;
    }
};

// Saves the attachments as files, takes them out and marks the message, as a rule run does.
void detach(Message& message, const QString& target) {
    QDir().mkpath(target);
    for (int i = 0; i < message.attachmentCount(); ++i)
        message.attachment(i)->saveAsFile(target + QLatin1Char('/') + message.attachment(i)->fileName());
    while (message.attachmentCount() > 0) message.removeAttachment(0);
    message.setNamedProperty(Guid, QStringLiteral("Done"), QStringLiteral("1"));
    message.save();
}

struct Batched : ::testing::Test {
    StoreFixture fx{
        {{.folders = {{.path = QStringLiteral("Inbox"),
                       .messages = {twoFiles(QStringLiteral("one")), twoFiles(QStringLiteral("two"))}},
                      {.path = QStringLiteral("Archive")}}}}};
    QTemporaryDir saved;
};
}  // namespace

// Until the commit the mail on disk is as it was, beside copies that already hold their names;
// the commit syncs the copies and their folder, then the records, then the texts.
TEST_F(Batched, SavesReachTheMailAtTheCommitAfterTheirCopies) {
    auto first = fx.message(Inbox, 0);
    auto second = fx.message(Inbox, 1);
    const QString dir = first->folder()->directory();
    const QByteArray before = bytesOf(first->filePath());
    SyncLog log;
    SaveBatch batch;
    detach(*first, saved.path());
    first->setUnread(false);
    first->save();
    detach(*second, saved.path() + QStringLiteral("/more"));
    EXPECT_TRUE(log.paths.isEmpty()) << qPrintable(log.paths.join(QLatin1Char(' ')));
    EXPECT_EQ(bytesOf(first->filePath()), before);
    EXPECT_EQ(bytesOf(saved.filePath(QStringLiteral("a.pdf"))), QByteArray("%PDF a"));
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/.tavrin/meta/") + first->uniqueName() + ".json"));

    batch.commit();
    const qsizetype copies = log.lastUnder(saved.path());
    const qsizetype records = log.firstUnder(dir + QStringLiteral("/.tavrin"));
    const qsizetype texts = log.firstUnder(dir + QStringLiteral("/tmp"));
    ASSERT_GE(copies, 0);
    EXPECT_LT(copies, records);
    EXPECT_LT(log.lastUnder(dir + QStringLiteral("/.tavrin")), log.firstUnder(dir + QStringLiteral("/cur")));
    EXPECT_LT(records, texts);
    EXPECT_TRUE(log.paths.contains(saved.path() + QStringLiteral("/more"))) << "a folder made for copies";

    for (int i : {0, 1}) {
        auto reread = fx.message(Inbox, i);
        EXPECT_EQ(reread->attachmentCount(), 0) << i;
        EXPECT_EQ(reread->namedProperty(Guid, QStringLiteral("Done")), QStringLiteral("1")) << i;
    }
    EXPECT_FALSE(fx.message(Inbox, 0)->unread());
    EXPECT_TRUE(fx.message(Inbox, 1)->unread());
    EXPECT_TRUE(QDir(dir + QStringLiteral("/tmp")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // The object goes on from what the commit wrote.
    first->setFlagStatus(2);
    EXPECT_NO_THROW(first->save());
}

// A copy over an existing file (which an earlier link may name) replaces it only with data on
// disk; a copy under a new name waits for the commit.
TEST_F(Batched, ACopyReplacingAFileIsSyncedBeforeItTakesTheName) {
    auto message = fx.message(Inbox, 0);
    const QString earlier = saved.filePath(QStringLiteral("a.pdf"));
    QFile file(earlier);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("an earlier copy");
    file.close();
    SaveBatch batch;
    SyncLog log;
    message->attachment(1)->saveAsFile(saved.filePath(QStringLiteral("b.pdf")));
    EXPECT_TRUE(log.paths.isEmpty());
    message->attachment(0)->saveAsFile(earlier);
    ASSERT_EQ(log.paths.size(), 1);
    EXPECT_TRUE(log.paths[0].startsWith(saved.path() + QStringLiteral("/.tmp-"))) << qPrintable(log.paths[0]);
    EXPECT_EQ(bytesOf(earlier), QByteArray("%PDF a"));
}

// A message another program changed after it was staged keeps that program's change, its
// records stay as they were, and its copies stay; the others of the batch are committed.
TEST(SaveBatch, AMessageChangedBeforeTheCommitKeepsTheOtherProgramsChange) {
    struct Case {
        const char* name;
        bool text;        // else its records
        bool background;  // the group committed on a thread of its own, and then waited for
    };
    for (const Case c :
         {Case{"text", true, false}, Case{"records", false, false}, Case{"textInTheBackground", true, true},
          Case{"recordsInTheBackground", false, true}}) {
        SCOPED_TRACE(c.name);
        StoreFixture fx{{{.folders = {{.path = QStringLiteral("Inbox"),
                                       .messages = {twoFiles(QStringLiteral("one")),
                                                    twoFiles(QStringLiteral("two"))}}}}}};
        QTemporaryDir target;
        auto first = fx.message(Inbox, 0);
        auto second = fx.message(Inbox, 1);
        std::optional<SaveBatch> batch(std::in_place);
        detach(*first, target.path());
        detach(*second, target.path() + QStringLiteral("/2"));
        QByteArray other;
        // Another program; saves on another thread are not part of the batch.
        std::thread([&] {
            auto same = fx.message(Inbox, 0);
            if (c.text)
                same->setSubject(QStringLiteral("changed elsewhere"));
            else
                same->setNamedProperty(Guid, QStringLiteral("Elsewhere"), QStringLiteral("1"));
            same->save();
            other = bytesOf(same->filePath());
        }).join();
        if (c.background) batch->commitInBackground();
        batch->commit();

        auto reread = fx.message(Inbox, 0);
        EXPECT_EQ(reread->attachmentCount(), 2);
        EXPECT_EQ(bytesOf(reread->filePath()), other);
        EXPECT_EQ(reread->namedProperty(Guid, QStringLiteral("Done")), std::nullopt);
        EXPECT_EQ(reread->namedProperty(Guid, QStringLiteral("Elsewhere")),
                  c.text ? std::nullopt : std::optional<QString>(QStringLiteral("1")));
        EXPECT_EQ(bytesOf(target.filePath(QStringLiteral("a.pdf"))), QByteArray("%PDF a"));
        EXPECT_EQ(fx.message(Inbox, 1)->attachmentCount(), 0);
        batch.reset();
        try {
            first->save();
            ADD_FAILURE() << "the save went through";
        } catch (const MailError& e) {
            EXPECT_EQ(e.code(), MailError::Code::Conflict);
        }
    }
}

// The staged texts are written beside the saver: one the writer could not write fails its
// message at the commit, which keeps its mail and records as they were, beside its copies;
// the batch's other messages are committed.
TEST(SaveBatch, AStagedTextThatCouldNotBeWrittenFailsOnlyItsMessage) {
    StoreFixture fx{
        {{.folders = {{.path = QStringLiteral("Inbox"), .messages = {twoFiles(QStringLiteral("one"))}},
                      {.path = QStringLiteral("Archive"), .messages = {twoFiles(QStringLiteral("two"))}}}}}};
    QTemporaryDir target;
    auto failing = fx.message(Inbox, 0);
    auto other = fx.message(Archive, 0);
    const QString dir = failing->folder()->directory();
    const QByteArray before = bytesOf(failing->filePath());
    // Another program took the folder for new texts away.
    ASSERT_TRUE(QDir(dir + QStringLiteral("/tmp")).removeRecursively());
    std::optional<SaveBatch> batch(std::in_place);
    detach(*failing, target.path());
    detach(*other, target.path() + QStringLiteral("/2"));
    batch->commit();

    auto reread = fx.message(Inbox, 0);
    EXPECT_EQ(bytesOf(reread->filePath()), before);
    EXPECT_EQ(reread->namedProperty(Guid, QStringLiteral("Done")), std::nullopt);
    EXPECT_TRUE(QDir(dir + QStringLiteral("/.tavrin/meta")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(bytesOf(target.filePath(QStringLiteral("a.pdf"))), QByteArray("%PDF a"));
    EXPECT_EQ(fx.message(Archive, 0)->attachmentCount(), 0);
    EXPECT_EQ(fx.message(Archive, 0)->namedProperty(Guid, QStringLiteral("Done")), QStringLiteral("1"));
    batch.reset();
    EXPECT_THROW(failing->save(), MailError);
}

// A group committed in the background is waited for by whoever opens one of its messages, and
// by the next commit, which tells its messages' objects what was written.
TEST_F(Batched, AGroupCommittedInTheBackgroundIsWaitedForWhereItIsNeeded) {
    auto folder = fx.folder(Inbox);
    auto first = fx.message(Inbox, 0);
    auto second = fx.message(Inbox, 1);
    SaveBatch batch;
    detach(*first, saved.path());
    batch.commitInBackground();
    auto opened = folder->openMessage(first->uniqueName());
    EXPECT_EQ(opened->attachmentCount(), 0);
    EXPECT_EQ(opened->namedProperty(Guid, QStringLiteral("Done")), QStringLiteral("1"));

    detach(*second, saved.path() + QStringLiteral("/2"));
    batch.commitInBackground();
    // The first group's object goes on from what its commit wrote.
    first->setFlagStatus(2);
    EXPECT_NO_THROW(first->save());
    batch.commit();
    EXPECT_EQ(fx.message(Inbox, 1)->attachmentCount(), 0);
    EXPECT_EQ(fx.message(Inbox, 0)->flagStatus(), 2);
}

// Past the bound on open copies, copies are closed and synced by their names at the commit,
// still before any message is written; one deleted meanwhile has nothing left to keep.
TEST_F(Batched, CopiesPastTheOpenFileBoundAreSyncedBeforeTheMessage) {
    constexpr int kCopies = 300;
    auto message = fx.message(Inbox, 0);
    const QString dir = message->folder()->directory();
    SaveBatch batch;
    SyncLog log;
    for (int i = 0; i < kCopies; ++i)
        message->attachment(i % 2)->saveAsFile(saved.filePath(QStringLiteral("copy%1.pdf").arg(i)));
    ASSERT_TRUE(QFile::remove(saved.filePath(QStringLiteral("copy%1.pdf").arg(kCopies - 1))));
    while (message->attachmentCount() > 0) message->removeAttachment(0);
    message->save();
    batch.commit();

    const qsizetype records = log.firstUnder(dir + QStringLiteral("/.tavrin"));
    ASSERT_GE(records, 0);
    for (int i = 0; i < kCopies - 1; ++i) {
        const qsizetype at = log.paths.indexOf(saved.filePath(QStringLiteral("copy%1.pdf").arg(i)));
        EXPECT_TRUE(at >= 0 && at < records) << i;
    }
    EXPECT_EQ(bytesOf(saved.filePath(QStringLiteral("copy299.pdf"))), QByteArray());
    EXPECT_EQ(bytesOf(saved.filePath(QStringLiteral("copy298.pdf"))), QByteArray("%PDF a"));
    EXPECT_EQ(fx.message(Inbox, 0)->attachmentCount(), 0);
}

// A copy or move takes the message as saved; one whose save the commit refused stays.
TEST_F(Batched, AMoveCommitsFirstAndStopsWhenTheCommitRefusedTheMessage) {
    auto archive = fx.folder(Archive);
    auto first = fx.message(Inbox, 0);
    SaveBatch batch;
    detach(*first, saved.path());
    auto moved = first->moveTo(*archive);
    EXPECT_EQ(moved->attachmentCount(), 0);
    EXPECT_EQ(moved->namedProperty(Guid, QStringLiteral("Done")), QStringLiteral("1"));

    auto second = fx.message(Inbox, 0);
    detach(*second, saved.path() + QStringLiteral("/2"));
    QFile file(second->filePath());
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("\r\nadded elsewhere\r\n");
    file.close();
    EXPECT_THROW(second->moveTo(*archive), MailError);
    EXPECT_EQ(fx.folder(Inbox)->messageNames().size(), 1);
    EXPECT_EQ(fx.message(Inbox, 0)->attachmentCount(), 2);
}

// A message another program only renamed (marked read, say) after its save was staged is
// rewritten at the commit, also when its file is older than the file times' tick.
TEST_F(Batched, AMessageOnlyRenamedBeforeTheCommitIsStillRewritten) {
    const QString file = fx.messageFile(Inbox, 0);
    // Older than the tick: only then is a file known by its identity alone.
    auto settled = [&file] {
        struct stat st {};
        const time_t old = ::time(nullptr) - 3;
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 && st.st_mtime < old &&
               st.st_ctime < old;
    };
    for (QDeadlineTimer deadline(15000); !settled() && !deadline.hasExpired();) QThread::msleep(50);
    ASSERT_TRUE(settled());
    auto message = fx.message(Inbox, 0);
    SaveBatch batch;
    detach(*message, saved.path());
    ASSERT_TRUE(file.endsWith(QStringLiteral(":2,")));
    ASSERT_TRUE(QFile::rename(file, file + QLatin1Char('S')));
    batch.commit();

    auto reread = fx.message(Inbox, 0);
    EXPECT_EQ(reread->attachmentCount(), 0);
    EXPECT_EQ(reread->namedProperty(Guid, QStringLiteral("Done")), QStringLiteral("1"));
    EXPECT_FALSE(reread->unread());
}

// Whoever opens a message whose save waits reads it as saved; other threads save at once.
TEST_F(Batched, OpeningAStagedMessageCommitsItAndOtherThreadsSaveAtOnce) {
    auto folder = fx.folder(Inbox);
    auto first = fx.message(Inbox, 0);
    SaveBatch batch;
    detach(*first, saved.path());
    const QByteArray staged = bytesOf(first->filePath());
    EXPECT_EQ(folder->openMessage(first->uniqueName())->attachmentCount(), 0);
    EXPECT_NE(bytesOf(first->filePath()), staged);

    std::thread([&] {
        auto second = fx.message(Inbox, 1);
        second->removeAttachment(0);
        second->save();
    }).join();
    EXPECT_EQ(fx.message(Inbox, 1)->attachmentCount(), 1) << "saved before the batch commits";
}

// Two objects of one message, both read before either saved: the later save finds the earlier
// one on disk and is refused, in a batch as without one, so the earlier one's records stay.
TEST(SaveBatch, ALaterSaveThroughAnotherObjectOfTheMessageIsRefused) {
    for (const bool batched : {false, true}) {
        SCOPED_TRACE(batched ? "batched" : "alone");
        StoreFixture fx{{{.folders = {{.path = QStringLiteral("Inbox"),
                                       .messages = {twoFiles(QStringLiteral("one"))}}}}}};
        QTemporaryDir target;
        auto first = fx.message(Inbox, 0);
        auto second = fx.message(Inbox, 0);
        std::optional<SaveBatch> batch;
        if (batched) batch.emplace();
        detach(*first, target.path());
        second->setNamedProperty(Guid, QStringLiteral("Other"), QStringLiteral("1"));
        try {
            second->save();
            ADD_FAILURE() << "the save went through";
        } catch (const MailError& e) {
            EXPECT_EQ(e.code(), MailError::Code::Conflict);
        }
        batch.reset();

        auto reread = fx.message(Inbox, 0);
        EXPECT_EQ(reread->attachmentCount(), 0);
        EXPECT_EQ(reread->namedProperty(Guid, QStringLiteral("Done")), QStringLiteral("1"));
        EXPECT_EQ(reread->namedProperty(Guid, QStringLiteral("Other")), std::nullopt);
        first->setFlagStatus(2);
        EXPECT_NO_THROW(first->save()) << "the first object goes on from what it wrote";
    }
}

// An object goes on from the text it last wrote, alone or at a commit: its next change of the
// text in a batch is committed, not taken for another program's.
TEST(SaveBatch, ATextChangedAgainAfterItsSaveIsCommittedAgain) {
    for (const bool firstBatched : {false, true}) {
        SCOPED_TRACE(firstBatched ? "batched" : "alone");
        StoreFixture fx{{{.folders = {{.path = QStringLiteral("Inbox"),
                                       .messages = {twoFiles(QStringLiteral("one"))}}}}}};
        auto message = fx.message(Inbox, 0);
        {
            std::optional<SaveBatch> batch;
            if (firstBatched) batch.emplace();
            message->removeAttachment(0);
            message->save();
        }
        {
            SaveBatch batch;
            message->removeAttachment(0);
            message->save();
        }
        EXPECT_FALSE(message->isDirty());
        EXPECT_EQ(fx.message(Inbox, 0)->attachmentCount(), 0);
    }
}

// The folder that holds a folder of copies' name is synced once for each folder made under that
// name: one removed and made again in the same process needs its name made durable again.
TEST_F(Batched, AFolderOfCopiesMadeAgainHasItsNameSyncedAgain) {
    const QString made = saved.filePath(QStringLiteral("made"));
    for (const int round : {0, 1}) {
        SCOPED_TRACE(round);
        auto message = fx.message(Inbox, round);
        ASSERT_TRUE(QDir(made).removeRecursively());
        SyncLog log;
        SaveBatch batch;
        detach(*message, made);
        batch.commit();
        EXPECT_TRUE(log.paths.contains(saved.path())) << qPrintable(log.paths.join(QLatin1Char(' ')));
    }
}
