/*
 * Checks when the store syncs files and folders to disk while attachments are saved out of a
 * message, and that a save notices a file changed underneath it. SyncLog collects the synced paths
 * in order, and the tests split that list at the first path inside the message's folder: what
 * stands before it was made durable before the message changed. A log has to be created after the
 * setup and before the copies, so that it holds the syncs of the steps under test.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/mailstore/IoStats_p.h"
#include "platform/mailstore/MailStore.h"
#include "platform/mailstore/testing/StoreFixture.h"

using namespace platform::mailstore;
using namespace platform::mailstore::testing;

namespace {
const QString Inbox = QStringLiteral("Personal Folders\\Inbox");

// Records every sync the store makes while it lives.
struct SyncLog {
    QStringList paths;
    SyncLog() {
        // The callback keeps a pointer to this object, so the log must stay where it was built for
        // as long as it is registered.
        detail::setSyncObserver([this](const QString& path) { paths.append(path); });
    }
    // Unregisters before paths is destroyed; a later sync would otherwise append to a list that no
    // longer exists.
    ~SyncLog() { detail::setSyncObserver({}); }
    // Gives the position of the first sync inside dir, or -1 if there was none. The added slash
    // keeps "/mail/Inbox" from matching "/mail/Inbox2", and it also leaves out a sync of dir
    // itself.
    qsizetype firstUnder(const QString& dir) const {
        for (qsizetype i = 0; i < paths.size(); ++i)
            if (paths[i].startsWith(dir + QLatin1Char('/'))) return i;
        return -1;
    }
};

FixtureMessage threeFiles() {
    return {.subject = QStringLiteral("Three"),
            .attachments = {{.fileName = QStringLiteral("a.pdf"), .data = "%PDF a"},
                            {.fileName = QStringLiteral("b.pdf"), .data = "%PDF b"},
                            {.fileName = QStringLiteral("c.pdf"), .data = "%PDF c"}}};
}
}  // namespace

// A crash right after the message lost its attachments must not leave links to names that
// were never durable: the copies' folder, and every level made for it, is synced first.
TEST(Durability, SavedCopiesAndTheFoldersMadeForThemAreDurableBeforeTheMessageLosesThem) {
    StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox"), .messages = {threeFiles()}}}}});
    QTemporaryDir root;
    const QString top = root.filePath(QStringLiteral("made"));
    const QString target = top + QStringLiteral("/2024/March");
    ASSERT_TRUE(QDir().mkpath(target));

    auto message = fx.message(Inbox, 0);
    ASSERT_TRUE(message);
    const QString messageDir = message->folder()->directory();
    SyncLog log;
    for (int i = 0; i < 3; ++i)
        message->attachment(i)->saveAsFile(target + QStringLiteral("/copy%1.pdf").arg(i));
    // Goes from the last attachment to the first, because removing one moves the later ones down:
    // after removing 0, the old 2 would be found at 1.
    for (int i = 2; i >= 0; --i) message->removeAttachment(i);
    message->save();

    const qsizetype messageWrite = log.firstUnder(messageDir);
    ASSERT_GE(messageWrite, 0) << "the message save synced nothing";
    // Keeps the entries ahead of the first message sync: with messageWrite at 4, those at 0 to 3.
    const QStringList before = log.paths.mid(0, messageWrite);
    // A new folder's name is stored in its parent, so syncing March alone would not keep "2024" or
    // "made" after a crash. The check therefore climbs to root.path(), which holds the entry for
    // "made".
    for (const QString& level : {target, top + QStringLiteral("/2024"), top, root.path()})
        EXPECT_TRUE(before.contains(level)) << qPrintable(level) << " not synced before the message";
    // Three copies in one folder share one sync of it.
    EXPECT_EQ(before.count(target), 1);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/copy%1.pdf").arg(i)));
}

// The levels above a folder are synced once per process, the folder itself once per message.
TEST(Durability, LaterCopiesIntoTheSameFolderSyncOnlyThatFolder) {
    StoreFixture fx(
        {{.folders = {{.path = QStringLiteral("Inbox"), .messages = {threeFiles(), threeFiles()}}}}});
    QTemporaryDir root;
    const QString target = root.filePath(QStringLiteral("saved"));
    ASSERT_TRUE(QDir().mkpath(target));
    for (int m = 0; m < 2; ++m) {
        auto message = fx.message(Inbox, m);
        ASSERT_TRUE(message);
        // A new log for each message, so that the counts below belong to that message alone.
        SyncLog log;
        message->attachment(0)->saveAsFile(target + QStringLiteral("/m%1.pdf").arg(m));
        message->removeAttachment(0);
        message->save();
        const QStringList before = log.paths.mid(0, log.firstUnder(message->folder()->directory()));
        EXPECT_EQ(before.count(target), 1) << "message " << m;
        // The parent is expected for the first message and must be absent for the second. The
        // temporary folder is this test's own, so an earlier test has not already had it synced.
        EXPECT_EQ(before.contains(root.path()), m == 0) << "message " << m;
    }
}

// A change by another program is found without hashing, whether it keeps the size or not;
// a file left alone saves.
TEST(Durability, AChangedMessageFileIsAConflictEvenAtTheSameSize) {
    struct Case {
        const char* name;
        bool sameSize;
        bool change;
    };
    for (const Case c :
         {Case{"untouched", true, false}, Case{"same size", true, true}, Case{"other size", false, true}}) {
        SCOPED_TRACE(c.name);
        StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox"), .messages = {threeFiles()}}}}});
        auto message = fx.message(Inbox, 0);
        ASSERT_TRUE(message);
        const QString path = message->filePath();
        if (c.change) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            const qsizetype at = bytes.indexOf("Three");
            ASSERT_GE(at, 0);
            // "Three" and "Thrie" both have five bytes, so the size stays the same; "Thirty" has
            // six and makes the file one byte longer.
            bytes.replace(at, 5, c.sameSize ? "Thrie" : "Thirty");
            // Reading left the position at the end of the file. Going back to 0 overwrites the
            // file in place instead of appending a second copy.
            file.seek(0);
            file.write(bytes);
            file.resize(bytes.size());
        }
        // The message was opened before the file was changed, so it still stands for the old
        // contents, and the removal gives the save something to write.
        message->removeAttachment(0);
        if (c.change) {
            try {
                message->save();
                // Reached if save() does not throw; without it a missed conflict would pass
                // unnoticed.
                ADD_FAILURE() << "the save went through";
            } catch (const MailError& e) {
                EXPECT_EQ(e.code(), MailError::Code::Conflict);
            }
        } else {
            EXPECT_NO_THROW(message->save());
            EXPECT_EQ(message->attachmentCount(), 2);
        }
    }
}
