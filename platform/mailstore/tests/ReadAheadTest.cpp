/*
 * Checks that opening messages through a MessageReadAhead gives what opening them through the
 * folder gives, within different limits and while files, records or staged saves change in
 * between. Where the order matters, a test opens message 0 to start the reading, waits in Reads
 * until the wanted names are reported, and only then makes its change, so the change surely comes
 * after the read. Reads is therefore set up before the read-ahead it watches. Expected values
 * follow from a message's index, as mail() builds it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>

#include "platform/mailstore/MailStore.h"
#include "platform/mailstore/ReadAhead.h"
#include "platform/mailstore/SaveBatch.h"
#include "platform/mailstore/testing/ReadAheadWatch.h"
#include "platform/mailstore/testing/StoreFixture.h"

using namespace platform::mailstore;
using namespace platform::mailstore::testing;

namespace {
const QString Inbox = QStringLiteral("Personal Folders\\Inbox");
const QString Guid = QString::fromLatin1(PublicStrings);

// Message i has the subject "m<i>" and one attachment of 1000 + i bytes, all the letter 'a' + i;
// message 3 holds 1003 times 'd'. Size and letter differ from message to message, so a mix-up
// shows. The message at index corrupt is no valid mail; -1 matches none.
QList<FixtureMessage> mail(int n, int corrupt = -1) {
    QList<FixtureMessage> out;
    for (int i = 0; i < n; ++i) {
        if (i == corrupt) {
            out.append({.raw = "garbage"});
            continue;
        }
        out.append({.subject = QStringLiteral("m%1").arg(i),
                    .attachments = {{.fileName = QStringLiteral("a%1.pdf").arg(i),
                                     .data = QByteArray(1000 + i, char('a' + i))}}});
    }
    return out;
}

// What a caller sees of a message, or the error its opening raised.
QString seen(const std::function<std::shared_ptr<Message>()>& open) {
    try {
        const auto m = open();
        QString out = m->subject() + QStringLiteral(" unread=%1 mark=").arg(m->unread()) +
                      m->namedProperty(Guid, QStringLiteral("Mark")).value_or(QStringLiteral("-"));
        for (int i = 0; i < m->attachmentCount(); ++i)
            out += QStringLiteral(" %1:%2").arg(m->attachment(i)->fileName(),
                                                QString::fromLatin1(m->attachment(i)->contents().toHex()));
        return out;
    } catch (const MailError& e) {
        return QStringLiteral("error %1").arg(int(e.code()));
    }
}

// Collects the names read ahead; waits for them with a deadline.
struct Reads {
    std::mutex mutex;
    std::condition_variable arrived;
    std::set<QString> names;
    std::function<void(const QString&)> then;
    // Must stay the last member: it is then built after the mutex, the condition and the set its
    // callback uses, and destroyed before them.
    ReadAheadWatch watch{[this](const QString& unique) {
        if (then) then(unique);
        const std::lock_guard lock(mutex);
        names.insert(unique);
        arrived.notify_all();
    }};
    // True once all wanted names are in, also when they came before the call; names beyond those
    // do not matter. False after 30 seconds, so a read that never happens fails the test and does
    // not hang it.
    bool waitFor(const QStringList& wanted) {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(30), [&] {
            for (const QString& w : wanted)
                if (!names.contains(w)) return false;
            return true;
        });
    }
    bool has(const QString& unique) {
        const std::lock_guard lock(mutex);
        return names.contains(unique);
    }
};

// Writes a new file beside the old one and renames it over it, so the path leads to another inode
// afterwards. A failed ASSERT here leaves only this function; the calling test goes on.
void replaceFile(const QString& path, const QByteArray& bytes) {
    QFile file(path + QStringLiteral(".new"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing writes out what QFile still buffers; renamed earlier, the file could be seen
    // incomplete under its final name.
    file.close();
    ASSERT_EQ(::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()),
              0);
}

TEST(ReadAhead, GivesWhatOpeningGivesInAnyOrderWithinAnyBound) {
    StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox"), .messages = mail(7, 3)}}}});
    auto folder = fx.folder(Inbox);
    const QStringList names = folder->messageNames();
    ASSERT_EQ(names.size(), 7);
    const std::vector<int> inOrder{0, 1, 2, 3, 4, 5, 6};
    // The order need not be ascending, start at 0 or name each message once. With no message
    // allowed ahead, open() must still work.
    struct Case {
        const char* name;
        ReadAheadLimits limits;
        std::vector<int> order;
    } cases[] = {
        {"inOrder", {}, inOrder},
        {"oneAhead", {.messages = 1}, inOrder},
        {"byteBound", {.bytes = 1}, inOrder},
        {"oneThread", {.threads = 1}, inOrder},
        {"off", {.messages = 0}, inOrder},
        {"jumpsAndRepeats", {}, {0, 2, 3, 1, 5, 5, 4, 6, 0}},
        {"startsLate", {.messages = 2}, {4, 5, 6}},
    };
    for (const Case& c : cases) {
        MessageReadAhead ahead(folder, names, c.limits);
        for (int i : c.order)
            EXPECT_EQ(seen([&] { return ahead.open(i); }),
                      seen([&] { return folder->openMessage(names[i]); }))
                << c.name << " " << i;
    }
    // Makes sure message 3 really fails to open; otherwise the comparisons above would not have
    // covered errors at all.
    EXPECT_EQ(seen([&] { return folder->openMessage(names[3]); }),
              QStringLiteral("error %1").arg(int(MailError::Code::Invalid)));
}

TEST(ReadAhead, AMessageChangedOrGoneAfterItWasReadAheadIsSeenAsItIsNow) {
    StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox"), .messages = mail(6)}}}});
    auto folder = fx.folder(Inbox);
    const QStringList names = folder->messageNames();
    // Message 5 is older than the file times' tick, so only its identity tells it changed.
    const QString settled = fx.messageFile(Inbox, 5);
    // Sets both times an hour back, well clear of the present.
    const struct utimbuf anHourAgo { .actime = ::time(nullptr) - 3600, .modtime = ::time(nullptr) - 3600 };
    ASSERT_EQ(::utime(QFile::encodeName(settled).constData(), &anHourAgo), 0);

    Reads reads;
    // A bound of 8 covers all five messages after the first, so opening message 0 is enough to
    // have the rest read before the changes below.
    MessageReadAhead ahead(folder, names, {.messages = 8});
    ahead.open(0);
    ASSERT_TRUE(reads.waitFor(names.mid(1)));

    // Another program's changes, after the reading: the same size in place, gone, records,
    // flags, and a new file of the same size over the settled one.
    {
        QFile file(fx.messageFile(Inbox, 1));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // "n1" is as long as "m1", and the file is written over in place, so neither its size nor
        // its inode gives the change away. The end of the block closes the file, which brings the
        // text to disk before the message is opened.
        bytes.replace("Subject: m1", "Subject: n1");
        file.seek(0);
        file.write(bytes);
    }
    ASSERT_TRUE(QFile::remove(fx.messageFile(Inbox, 2)));
    {
        auto other = folder->openMessage(names[3]);
        other->setNamedProperty(Guid, QStringLiteral("Mark"), QStringLiteral("theirs"));
        other->save();
    }
    {
        auto other = folder->openMessage(names[4]);
        other->setUnread(false);
        other->save();
    }
    QFile original(settled);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    replaceFile(settled, original.readAll().replace("Subject: m5", "Subject: n5"));

    // Indexed by message; the empty first entry stands for message 0, which was opened before the
    // changes.
    const QString expected[] = {{},
                                QStringLiteral("n1 unread=1 mark=-"),
                                QStringLiteral("error %1").arg(int(MailError::Code::NotFound)),
                                QStringLiteral("m3 unread=1 mark=theirs"),
                                QStringLiteral("m4 unread=0 mark=-"),
                                QStringLiteral("n5 unread=1 mark=-")};
    for (int i = 1; i < 6; ++i) {
        const QString got = seen([&] { return ahead.open(i); });
        // The expected text ends before the attachments, hence the comparison of the start only.
        // The next check compares the whole, attachments included, with a fresh opening.
        EXPECT_TRUE(got.startsWith(expected[i])) << i << " " << got.toStdString();
        EXPECT_EQ(got, seen([&] { return folder->openMessage(names[i]); })) << i;
    }
}

TEST(ReadAhead, AChangeAfterTheMessageWasTakenStillMeetsTheConflictCheck) {
    StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox"), .messages = mail(3)}}}});
    auto folder = fx.folder(Inbox);
    const QStringList names = folder->messageNames();
    Reads reads;
    MessageReadAhead ahead(folder, names, {.messages = 2});
    ahead.open(0);
    ASSERT_TRUE(reads.waitFor({names[1]}));
    // Taken before the file changes, so this object holds the old text, and only save() can notice
    // the difference.
    auto taken = ahead.open(1);
    QFile file(fx.messageFile(Inbox, 1));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray theirs = file.readAll().replace("Subject: m1", "Subject: zz");
    file.close();
    replaceFile(fx.messageFile(Inbox, 1), theirs);
    taken->removeAttachment(0);
    try {
        taken->save();
        FAIL() << "saved over another program's change";
    } catch (const MailError& e) {
        EXPECT_EQ(e.code(), MailError::Code::Conflict);
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A refused save must also leave the file untouched, not merely raise the error.
    EXPECT_EQ(file.readAll(), theirs);
}

// The hash its worker took of what it read still lets the commit find another program's
// rewrite of the same size, in place or as a new file, made after the save was staged.
TEST(ReadAhead, ARewriteOfTheSameSizeBeforeTheCommitKeepsTheOtherProgramsText) {
    for (const bool inPlace : {true, false}) {
        SCOPED_TRACE(inPlace ? "in place" : "new file");
        StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox"), .messages = mail(3)}}}});
        auto folder = fx.folder(Inbox);
        const QStringList names = folder->messageNames();
        const QString path = fx.messageFile(Inbox, 1);
        Reads reads;
        // In an optional, so that the test can end the batch at a chosen point, after the other
        // program's rewrite. No error is raised there: the refusal shows in the file and in
        // isDirty().
        std::optional<SaveBatch> batch(std::in_place);
        MessageReadAhead ahead(folder, names, {.messages = 2});
        ahead.open(0);
        ASSERT_TRUE(reads.waitFor({names[1]}));
        auto taken = ahead.open(1);
        taken->removeAttachment(0);
        taken->save();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QByteArray theirs = file.readAll().replace("Subject: m1", "Subject: zz");
        // In place, the file keeps its inode and size; as a new file it keeps only the size. The
        // commit has to notice both.
        if (inPlace) {
            file.seek(0);
            file.write(theirs);
            file.close();
        } else {
            file.close();
            replaceFile(path, theirs);
        }
        batch.reset();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), theirs);
        EXPECT_TRUE(taken->isDirty()) << "the change stays unsaved";
    }
}

TEST(ReadAhead, ASaveStagedOnTheCallersThreadIsCommittedAndSeen) {
    StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox"), .messages = mail(3)}}}});
    auto folder = fx.folder(Inbox);
    const QStringList names = folder->messageNames();
    Reads reads;
    SaveBatch batch;
    MessageReadAhead ahead(folder, names, {.messages = 2});
    ahead.open(0);
    ASSERT_TRUE(reads.waitFor({names[1]}));
    // Opened through the folder, so what was read ahead of message 1 lacks the mark. open(1) must
    // not answer from that earlier reading.
    auto staged = folder->openMessage(names[1]);
    staged->setNamedProperty(Guid, QStringLiteral("Mark"), QStringLiteral("staged"));
    staged->save();
    EXPECT_TRUE(seen([&] { return ahead.open(1); }).startsWith(QStringLiteral("m1 unread=1 mark=staged")));
}

// In a batch the workers also write each attachment ahead; a copy saved from it holds the
// attachment as it is when saved, is a file of its own, and no unsaved file is left anywhere.
TEST(ReadAhead, CopiesWrittenAheadHoldWhatIsSavedAndNothingElse) {
    StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox"), .messages = mail(4)}}}});
    auto folder = fx.folder(Inbox);
    const QStringList names = folder->messageNames();
    QTemporaryDir target;
    // Gives no value if the file is missing. Two missing files would compare equal, so the check
    // for different inodes below fails for them too.
    auto inode = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? std::optional(st.st_ino)
                                                                     : std::nullopt;
    };
    {
        Reads reads;
        SaveBatch batch;
        // Declared after the batch, so its workers start while the batch is open and end before
        // the batch does.
        MessageReadAhead ahead(folder, names, {.messages = 3});
        ahead.open(0);
        ASSERT_TRUE(reads.waitFor(names.mid(1)));
        auto first = ahead.open(1);
        first->attachment(0)->saveAsFile(target.filePath(QStringLiteral("first.pdf")));
        // The second copy of the same attachment must not be a second name for the first file, or
        // a change to one would change both.
        first->attachment(0)->saveAsFile(target.filePath(QStringLiteral("again.pdf")));
        auto changed = ahead.open(2);
        // What was written ahead no longer fits the attachment from here on; the copy must hold
        // the new contents.
        changed->attachment(0)->setContents("changed after it was read");
        changed->attachment(0)->saveAsFile(target.filePath(QStringLiteral("changed.pdf")));
        auto taken = ahead.open(3);
        // A file already under the target name must be replaced entirely by the 1003 bytes of
        // message 3.
        QFile planted(target.filePath(QStringLiteral("taken.pdf")));
        ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
        planted.write("an earlier file");
        planted.close();
        taken->attachment(0)->saveAsFile(target.filePath(QStringLiteral("taken.pdf")));
        batch.commit();
    }
    auto contents = [&](const QString& name) {
        QFile file(target.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_EQ(contents(QStringLiteral("first.pdf")), QByteArray(1001, 'b'));
    EXPECT_EQ(contents(QStringLiteral("again.pdf")), QByteArray(1001, 'b'));
    EXPECT_NE(inode(target.filePath(QStringLiteral("first.pdf"))),
              inode(target.filePath(QStringLiteral("again.pdf"))));
    EXPECT_EQ(contents(QStringLiteral("changed.pdf")), QByteArray("changed after it was read"));
    EXPECT_EQ(contents(QStringLiteral("taken.pdf")), QByteArray(1003, 'd'));
    // The four copies asked for: first, again, changed and taken. Hidden files are counted as
    // well, so a leftover temporary file would show.
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
    EXPECT_TRUE(
        QDir(folder->directory() + QStringLiteral("/tmp")).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A copy into a folder that passes its group on to its files gets that group, as any file made
// there would, also when its attachment was written ahead elsewhere.
TEST(ReadAhead, ACopyWrittenAheadGetsWhatItsFolderPassesOn) {
    StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox"), .messages = mail(2)}}}});
    auto folder = fx.folder(Inbox);
    const QStringList names = folder->messageNames();
    QTemporaryDir target;
    constexpr gid_t kShared = 54321;
    const QByteArray dir = QFile::encodeName(target.path());
    // uid_t(-1) leaves the owner as it is and changes the group alone.
    if (::chown(dir.constData(), uid_t(-1), kShared) != 0)
        GTEST_SKIP() << "changing a folder's group needs root";
    // The leading 2 is the set-group-ID bit, by which files created in the folder take its group.
    // A file created elsewhere and renamed into it would keep the group it had.
    ASSERT_EQ(::chmod(dir.constData(), 02775), 0);
    {
        Reads reads;
        SaveBatch batch;
        MessageReadAhead ahead(folder, names, {.messages = 2});
        ahead.open(0);
        ASSERT_TRUE(reads.waitFor({names[1]}));
        ahead.open(1)->attachment(0)->saveAsFile(target.filePath(QStringLiteral("shared.pdf")));
        batch.commit();
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target.filePath(QStringLiteral("shared.pdf"))).constData(), &st), 0);
    EXPECT_EQ(st.st_gid, kShared);
}

// The workers free the messages let go while they run, and the attachments taken out of them;
// a message that outlives them, and an attachment that outlives its message or its removal,
// stay whole.
TEST(ReadAhead, MessagesOutliveTheirReadAheadAndAttachmentsTheirMessages) {
    StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox"), .messages = mail(8)}}}});
    auto folder = fx.folder(Inbox);
    const QStringList names = folder->messageNames();
    std::shared_ptr<Message> kept;
    std::shared_ptr<Attachment> attachment, removed;
    {
        MessageReadAhead ahead(folder, names, {.messages = 2});
        // Each pass drops its message unless it is kept. From message 2 only the attachment stays,
        // from message 3 an attachment already removed, from message 4 nothing after a removal,
        // and message 5 stays whole.
        for (int i = 0; i < names.size(); ++i) {
            auto message = ahead.open(i);
            ASSERT_EQ(message->subject(), QStringLiteral("m%1").arg(i));
            if (i == 2) attachment = message->attachment(0);
            if (i == 3) removed = message->attachment(0);
            if (i == 3 || i == 4) message->removeAttachment(0);
            if (i == 5) kept = message;
        }
    }
    EXPECT_EQ(attachment->contents(), QByteArray(1002, 'c'));
    EXPECT_TRUE(removed->isRemoved());
    EXPECT_EQ(removed->contents(), QByteArray(1003, 'd'));
    EXPECT_EQ(kept->attachment(0)->contents(), QByteArray(1005, 'f'));
    // The read-ahead is gone by now; a message it gave out must still be able to change and save
    // on its own.
    kept->removeAttachment(0);
    EXPECT_NO_THROW(kept->save());
    EXPECT_EQ(folder->openMessage(names[5])->attachmentCount(), 0);
}

TEST(ReadAhead, ReadsNoFurtherThanItsBoundAndEndsItsWorkersWhenLetGo) {
    StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox"), .messages = mail(12)}}}});
    auto folder = fx.folder(Inbox);
    const QStringList names = folder->messageNames();
    Reads reads;
    {
        MessageReadAhead ahead(folder, names, {.messages = 2, .threads = 2});
        for (int i = 0; i < 6; ++i) {
            ahead.open(i);
            // With a bound of 2, opening message i allows i + 1 and i + 2 to be read. After
            // message 0, names 3 to 11 must still be missing.
            for (int j = i + 3; j < names.size(); ++j) EXPECT_FALSE(reads.has(names[j])) << i << " " << j;
        }
        // The last message opened was 5, so 6 and 7 must come, and 8 must not.
        ASSERT_TRUE(reads.waitFor({names[6], names[7]}));
        EXPECT_FALSE(reads.has(names[8]));
        EXPECT_GT(ReadAheadWatch::runningWorkers(), 0);
    }
    // Checked directly after the block, so the destructor must have waited for its workers and not
    // merely told them to stop.
    EXPECT_EQ(ReadAheadWatch::runningWorkers(), 0);
}

}  // namespace
