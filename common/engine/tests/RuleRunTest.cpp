// Whole rules run over fixture folders through the session objects, as the run-now worker runs
// them: the folder run, message processing, saves and post actions together.
#include <QDir>
#include <QFile>
#include <QProcess>

#include "common/engine/AttachmentInfoText.h"
#include "common/engine/tests/ArchiverProgram.h"
#include "common/engine/tests/RuleRunFixture.h"

namespace {

using namespace rulerun;

TEST(RuleRun, SaveOnlyKeepsTheMessageAndMarksIt) {
    RuleRun r({Mail("one", {File("a.pdf", "A"), File("b.txt", "B")})});
    r.run();
    auto m = r.message(0);
    EXPECT_EQ(m->attachmentCount(), 2);
    EXPECT_EQ(Status(*m), kProcessedFlagSuccess);
    QFile a(r.saved("a.pdf"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), QByteArray("A"));
    EXPECT_TRUE(QFile::exists(r.saved("b.txt")));
    ASSERT_EQ(r.details.GetRowCount(), 1);
    EXPECT_EQ(r.details.GetRow(0)->GetItem(3)->GetValue().toString(), QStringLiteral("one"));
}

TEST(RuleRun, RemoveLeavesARecordLinkOrDescriptionForEachAttachment) {
    enum Leave { Record, Link, Description };
    for (Leave leave : {Record, Link, Description}) {
        SCOPED_TRACE(int(leave));
        RuleRun r({Mail("one", {File("a.pdf"), File("b.txt")})});
        r.rule.actionPage.deleteAttachments = 1;
        r.rule.actionPage.leaveShortcut = leave == Link;
        r.rule.actionPage.leaveTextDescription = leave == Description;
        r.run();
        auto m = r.message(0);
        EXPECT_EQ(Status(*m), kProcessedFlagSuccess);
        const QString records =
            m->namedProperty(kPublic, QStringLiteral("WOLPRollBackData")).value_or(QString());
        if (leave == Record) {
            EXPECT_EQ(m->attachmentCount(), 0);
            ProcessDataList list;
            for (const QString& piece : records.split(kRollBackSeparator)) ParseRollBackRecord(piece, list);
            ASSERT_EQ(list.size(), 2u);
            EXPECT_EQ(list[1]->originalName, QStringLiteral("b.txt"));
            EXPECT_EQ(list[1]->targetFolder, r.target.path());
        } else if (leave == Link) {
            ASSERT_EQ(m->attachmentCount(), 2);
            EXPECT_TRUE(m->attachment(0)->isLink());
            EXPECT_EQ(m->attachment(0)->linkPath(), r.saved("a.pdf"));
            EXPECT_TRUE(records.isEmpty());
        } else {
            ASSERT_EQ(m->attachmentCount(), 2);
            EXPECT_EQ(m->attachment(1)->fileName(), kAttachmentInfoFileName);
            const QByteArray bytes = m->attachment(1)->contents();
            const QString text =
                QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
            COutlookMailProcessData back;
            ParseAttachmentInfoText(text, back);
            EXPECT_EQ(back.originalName, QStringLiteral("b.txt"));
            EXPECT_TRUE(records.isEmpty());
        }
        EXPECT_TRUE(QFile::exists(r.saved("a.pdf")));
        EXPECT_TRUE(QFile::exists(r.saved("b.txt")));
    }
}

TEST(RuleRun, ASecondRunSkipsProcessedMessagesAndIgnoresLinksAndDescriptions) {
    RuleRun r({Mail("one", {File("a.pdf")})});
    r.rule.actionPage.deleteAttachments = 1;
    r.rule.actionPage.leaveShortcut = 1;
    r.run();
    QFile::remove(r.saved("a.pdf"));
    r.options.ignoreProcessed = 1;
    r.run();
    EXPECT_FALSE(QFile::exists(r.saved("a.pdf"))) << "a processed message is passed over";
    r.options.ignoreProcessed = 0;
    r.run();
    EXPECT_FALSE(QFile::exists(r.saved("a.pdf"))) << "a link is never saved as an attachment";
    EXPECT_EQ(r.message(0)->attachmentCount(), 1);
}

TEST(RuleRun, FlagAndReadStateFollowTheRule) {
    struct Case {
        int colour;
        int status;
        int icon;
    } cases[] = {{0, 2, 6}, {5, 2, 1}, {6, 1, 0}, {7, 0, 0}, {9, 0, 0}};
    for (const Case& c : cases) {
        RuleRun r({Mail("one", {File("a.pdf")})});
        r.rule.actionPage.flagColour = c.colour;
        r.rule.actionPage.markRead = 1;
        r.run();
        auto m = r.message(0);
        EXPECT_EQ(m->flagStatus(), c.status) << c.colour;
        EXPECT_EQ(m->flagIcon(), c.icon) << c.colour;
        EXPECT_FALSE(m->unread()) << c.colour;
    }
}

TEST(RuleRun, MoveAndCopyIntoTheRecordedFolderSkipNoMessage) {
    for (bool move : {true, false}) {
        RuleRun r(
            {Mail("one", {File("a.pdf")}), Mail("two", {File("b.pdf")}), Mail("three", {File("c.pdf")})});
        (move ? r.rule.actionPage.moveToFolderPath : r.rule.actionPage.copyToFolderPath) = kArchive;
        r.rule.actionPage.targetStoreEntryId = r.fx.storeEntryId(kStore);
        r.rule.actionPage.targetFolderEntryId = r.fx.folderEntryId(kArchive);
        r.rule.actionPage.markUnread = 1;
        r.run();
        EXPECT_TRUE(QFile::exists(r.saved("a.pdf")));
        EXPECT_TRUE(QFile::exists(r.saved("b.pdf"))) << "a move keeps the run's later messages in reach";
        EXPECT_TRUE(QFile::exists(r.saved("c.pdf")));
        EXPECT_EQ(r.fx.folder(kArchive)->messageNames().size(), 3);
        EXPECT_EQ(r.fx.folder(kInbox)->messageNames().size(), move ? 0 : 3);
        auto archived = r.message(0, kArchive);
        ASSERT_NE(archived, nullptr);
        EXPECT_TRUE(archived->unread()) << "the read state set before the move goes with it";
        EXPECT_EQ(Status(*archived), kProcessedFlagSuccess);
    }
}

TEST(RuleRun, MessageScopeChoosesReadOrUnread) {
    RuleRun r({Mail("read", {File("r.pdf")}, true), Mail("unread", {File("u.pdf")}, false)});
    r.options.messageScope = 2;
    r.run();
    EXPECT_TRUE(QFile::exists(r.saved("u.pdf")));
    EXPECT_FALSE(QFile::exists(r.saved("r.pdf")));
}

TEST(RuleRun, AFailedSaveKeepsEveryAttachmentAndLeavesTheMessageUnmarked) {
    RuleRun r({Mail("one", {File("a.pdf"), File("b.pdf")})});
    r.rule.actionPage.deleteAttachments = 1;
    // A folder in place of the second file makes its save fail.
    ASSERT_TRUE(QDir(r.target.path()).mkdir(QStringLiteral("b.pdf")));
    r.rule.fileRenamingPage.ifFileExists = 2;
    r.run();
    auto m = r.message(0);
    EXPECT_EQ(m->attachmentCount(), 2);
    EXPECT_TRUE(Status(*m).isEmpty());
}

TEST(RuleRun, ZippedWithAPasswordThroughTheArchiverAndFoundAgainByTheRestore) {
    ArchiverProgram archiver;
    ASSERT_TRUE(archiver.running());
    for (bool describe : {false, true}) {
        SCOPED_TRACE(describe);
        RuleRun r({Mail("one", {File("report.pdf", "PDF bytes")})});
        r.rule.archivePage.compress = 1;
        r.rule.archivePage.minSizeKb = 0;
        r.rule.archivePage.zipPassword = QStringLiteral("s3cret pass");
        r.rule.actionPage.deleteAttachments = 1;
        r.rule.actionPage.leaveShortcut = describe ? 0 : 1;
        r.rule.actionPage.leaveTextDescription = describe ? 1 : 0;
        r.run();
        auto m = r.message(0);
        EXPECT_EQ(Status(*m), kProcessedFlagSuccess);
        ASSERT_EQ(m->attachmentCount(), 1);
        const QStringList archives = QDir(r.target.path()).entryList({QStringLiteral("*.zip")}, QDir::Files);
        ASSERT_EQ(archives.size(), 1);
        const QString archive = r.saved(archives[0]);

        QProcess unzip;
        unzip.start(QStringLiteral("unzip"),
                    {QStringLiteral("-P"), QStringLiteral("s3cret pass"), QStringLiteral("-p"), archive});
        ASSERT_TRUE(unzip.waitForFinished(10000));
        EXPECT_EQ(unzip.readAllStandardOutput(), QByteArray("PDF bytes"));

        if (!describe) {
            EXPECT_TRUE(m->attachment(0)->isLink());
            EXPECT_EQ(m->attachment(0)->linkPath(), archive);
            EXPECT_TRUE(m->attachment(0)->displayName().endsWith(QLatin1String("<Zip File Name>")));
            continue;
        }
        const QByteArray bytes = m->attachment(0)->contents();
        const QString text =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
        QStringList files, names, ids, extracted;
        ASSERT_TRUE(RestoreLookupSavedFile(text, files, names, ids, extracted));
        ASSERT_EQ(extracted.size(), 1);
        QFile back(extracted[0]);
        ASSERT_TRUE(back.open(QIODevice::ReadOnly));
        EXPECT_EQ(back.readAll(), QByteArray("PDF bytes"));
        EXPECT_EQ(names, QStringList{QStringLiteral("report.pdf")});
        back.remove();
    }
}

TEST(RuleRun, TheRestoreFindsNothingWhileTheArchiverIsNotRunning) {
    COutlookMailProcessData item;
    item.targetFolder = QStringLiteral("/nowhere");
    item.originalName = QStringLiteral("a.pdf");
    item.newName = QStringLiteral("a.pdf");
    item.zipName = QStringLiteral("a.zip");
    item.zipped = 1;
    QString text;
    BuildAttachmentInfoText(item, text);
    QStringList files, names, ids, extracted;
    EXPECT_FALSE(RestoreLookupSavedFile(text, files, names, ids, extracted));
    EXPECT_TRUE(files.isEmpty());
}

}  // namespace
