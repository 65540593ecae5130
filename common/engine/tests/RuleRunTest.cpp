// Whole rules run over fixture folders through the session objects, as the run-now worker runs
// them: the folder run, message processing, saves and post actions together.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "common/engine/AttachmentInfoText.h"
#include "common/engine/tests/ArchiverProgram.h"
#include "common/engine/tests/RuleRunFixture.h"
#include "platform/redemption/RdoDispIds.h"
#include "platform/win/Folders.h"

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
    // Two saved attachments still give a single row: the details grid gets one for the message,
    // with the subject in column 3.
    ASSERT_EQ(r.details.GetRowCount(), 1);
    EXPECT_EQ(r.details.GetRow(0)->GetItem(3)->GetValue().toString(), QStringLiteral("one"));
}

// What stays behind after removal depends on two switches. With neither leaveShortcut nor
// leaveTextDescription set, the details go into a named property of the message; otherwise a link
// or a description attachment carries them and that property stays empty.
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
            // The property is one string with the records joined by kRollBackSeparator. Each piece
            // is parsed by itself and added to the list, in the order of the attachments, so
            // list[1] belongs to b.txt.
            for (const QString& piece : records.split(kRollBackSeparator)) ParseRollBackRecord(piece, list);
            ASSERT_EQ(list.size(), 2u);
            EXPECT_EQ(list[1]->originalName, QStringLiteral("b.txt"));
            EXPECT_EQ(list[1]->targetFolder, r.target.path());
        } else if (leave == Link) {
            // Links take the places of the attachments they replace, so the count stays at two and
            // the index still matches.
            ASSERT_EQ(m->attachmentCount(), 2);
            EXPECT_TRUE(m->attachment(0)->isLink());
            EXPECT_EQ(m->attachment(0)->linkPath(), r.saved("a.pdf"));
            EXPECT_TRUE(records.isEmpty());
        } else {
            ASSERT_EQ(m->attachmentCount(), 2);
            EXPECT_EQ(m->attachment(1)->fileName(), kAttachmentInfoFileName);
            const QByteArray bytes = m->attachment(1)->contents();
            // The description is UTF-16 text and fromUtf16 takes its length in code units of two
            // bytes, hence half the byte count.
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
    // With the saved copy gone, a file of that name could come only from one of the two later
    // runs.
    QFile::remove(r.saved("a.pdf"));
    r.options.ignoreProcessed = 1;
    r.run();
    EXPECT_FALSE(QFile::exists(r.saved("a.pdf"))) << "a processed message is passed over";
    // With ignoreProcessed off, the marker no longer stops the run, so this time the message is
    // opened and the link itself has to be passed over.
    r.options.ignoreProcessed = 0;
    r.run();
    EXPECT_FALSE(QFile::exists(r.saved("a.pdf"))) << "a link is never saved as an attachment";
    // The link is neither removed nor doubled by the later runs, although the rule still asks for
    // removal.
    EXPECT_EQ(r.message(0)->attachmentCount(), 1);
}

// Pairs a rule's flag colour with the flag status and icon the message must end up with. Colour 6
// sets a status without an icon, while 7 and 9 leave both at zero.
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
        // Mail() delivers messages unread by default, so a read message here is the work of
        // markRead.
        EXPECT_FALSE(m->unread()) << c.colour;
    }
}

// A move shrinks the folder while the run walks through it. Stepping by position over the live
// folder would lose messages: once "one" has left, "two" slides to position 0 while the run goes
// on to position 1. A copy leaves the Inbox at three messages and serves as the comparison.
TEST(RuleRun, MoveAndCopyIntoTheRecordedFolderSkipNoMessage) {
    for (bool move : {true, false}) {
        RuleRun r(
            {Mail("one", {File("a.pdf")}), Mail("two", {File("b.pdf")}), Mail("three", {File("c.pdf")})});
        (move ? r.rule.actionPage.moveToFolderPath : r.rule.actionPage.copyToFolderPath) = kArchive;
        // The destination is given by its store and folder ids as well as by its path.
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
    // Scope 2 takes the unread message and passes over the read one; the last argument of Mail()
    // sets that state.
    r.options.messageScope = 2;
    r.run();
    EXPECT_TRUE(QFile::exists(r.saved("u.pdf")));
    EXPECT_FALSE(QFile::exists(r.saved("r.pdf")));
}

// Removal is all or nothing for a message: one failed save also keeps the attachment that has no
// trouble of its own. The marker stays off as well, since a later run with ignoreProcessed set
// passes over marked messages.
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

// A description message whose description part the store records as the suite's (or not):
// the text names `newName` (and `zipName`) in the folder `folder`.
std::shared_ptr<platform::mailstore::Message> AddDescription(RuleRun& r, const QString& folder,
                                                             const QString& newName, const QString& zipName,
                                                             bool recorded) {
    COutlookMailProcessData item;
    item.targetFolder = folder;
    item.originalName = QStringLiteral("report.pdf");
    item.newName = newName;
    item.zipName = zipName;
    // A zip name is what makes the item a zipped one; without it the description points at a plain
    // file.
    item.zipped = zipName.isEmpty() ? 0 : 1;
    // addAttachmentByValue takes a path, so the text has to be on disk first. The folder lives
    // until the function returns, which keeps the file in place through the save.
    QTemporaryDir dir;
    const QString path = dir.filePath(kAttachmentInfoFileName);
    EXPECT_EQ(WriteAttachmentInfoFile(path, item), 1);
    auto m = r.fx.addMessage(kInbox, Mail(QStringLiteral("described"), {}));
    auto a = m->addAttachmentByValue(path, kAttachmentInfoFileName);
    // This property alone tells a description of the suite from the same text that came in with a
    // mail.
    if (recorded) a->setProperty(platform::redemption::PR_TAVRIN_ATTACHMENT_INFO_W, kAttachmentInfoFileName);
    m->save();
    return m;
}

TEST(RuleRun, ZippedWithAPasswordThroughTheArchiverAndFoundAgainByTheRestore) {
    // Started before the loop, so one archiver serves both passes. It has to stay up after the run
    // as well, because the restore needs it to unpack.
    ArchiverProgram archiver;
    ASSERT_TRUE(archiver.running());
    for (bool describe : {false, true}) {
        SCOPED_TRACE(describe);
        RuleRun r({Mail("one", {File("report.pdf", "PDF bytes")})});
        r.rule.archivePage.compress = 1;
        // The attachment is just 9 bytes long, so any size threshold above zero could keep it from
        // being compressed.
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

        // A separate tool opens the archive, so the check does not rest on the archiver reading
        // its own output. The option -P passes the password and -p writes the entry to standard
        // output, where it can be compared directly.
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"),
                    {QStringLiteral("-P"), QStringLiteral("s3cret pass"), QStringLiteral("-p"), archive});
        ASSERT_TRUE(unzip.waitForFinished(10000));
        EXPECT_EQ(unzip.readAllStandardOutput(), QByteArray("PDF bytes"));

        if (!describe) {
            EXPECT_TRUE(m->attachment(0)->isLink());
            EXPECT_EQ(m->attachment(0)->linkPath(), archive);
            EXPECT_TRUE(m->attachment(0)->displayName().endsWith(QLatin1String("<Zip File Name>")));
            // The link pass ends here; what follows restores from a description, which the link
            // pass does not have.
            continue;
        }
        QStringList files, names, ids, extracted;
        ASSERT_TRUE(RestoreLookupSavedFile(r.attachment(0, 1), files, names, ids, extracted));
        ASSERT_EQ(extracted.size(), 1);
        EXPECT_EQ(FileBytes(extracted[0]), QByteArray("PDF bytes"));
        EXPECT_EQ(names, QStringList{QStringLiteral("report.pdf")});
        // The entry is unpacked into a folder made for it, and RemoveExtractedFile has to take
        // that folder away with the file while leaving the temp folder above it. absolutePath()
        // ends without a slash, so one is added to compare it with the temp path.
        const QString folder = QFileInfo(extracted[0]).absolutePath();
        EXPECT_NE(folder + QLatin1Char('/'), platform::win::GetTempPath()) << "a folder of its own";
        RemoveExtractedFile(extracted[0]);
        EXPECT_FALSE(QFileInfo::exists(folder));
        EXPECT_TRUE(QFileInfo::exists(platform::win::GetTempPath()));

        // The same archive reached by a name that leaves the recorded folder is refused.
        const QString inner = r.saved(QStringLiteral("inner"));
        // The description records this sub-folder as its target, so "../" plus the zip name leads
        // to the real archive one level up. The refusal is therefore due to the name and not to a
        // missing file.
        QDir().mkpath(inner);
        const QString entry = QStringLiteral("report.pdf");
        const QString zip = QFileInfo(archive).fileName();
        for (const auto& [newName, zipName] :
             {std::pair{entry, QStringLiteral("../") + zip}, std::pair{entry, QStringLiteral("..")}}) {
            SCOPED_TRACE((newName + QLatin1Char(' ') + zipName).toStdString());
            AddDescription(r, inner, newName, zipName, true);
            // The description just added is the last message in the Inbox: index 1 in the first
            // pass and 2 in the second, as each pass adds one.
            const int last = r.fx.messageEntryIds(kInbox).size() - 1;
            QStringList f2, n2, i2, e2;
            EXPECT_FALSE(RestoreLookupSavedFile(r.attachment(last, 1), f2, n2, i2, e2));
            EXPECT_TRUE(f2.isEmpty());
        }
    }
}

// A lookup succeeds when the description carries the mark and its saved name is a regular file
// directly inside the recorded folder. Each failing case breaks one of these conditions.
TEST(RecordedDescription, OnlyTheSuitesOwnDescriptionNamingAPlainFileIsHonoured) {
    struct Case {
        const char* name;
        const char* newName;
        const char* zipName;
        bool recorded;
        bool found;
    } cases[] = {
        {"recorded plain file", "a.pdf", "", true, true},
        {"from outside", "a.pdf", "", false, false},
        {"saved name climbs out", "../outside.pdf", "", true, false},
        {"saved name in a sub-folder", "sub/a.pdf", "", true, false},
        {"saved name is the folder", ".", "", true, false},
        {"saved name is its parent", "..", "", true, false},
        {"missing file", "gone.pdf", "", true, false},
        {"link planted at the saved place", "link.pdf", "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleRun r({});
        QDir(r.target.path()).mkdir(QStringLiteral("sub"));
        // The file in "sub" really exists, so "sub/a.pdf" is turned down for its form; "gone.pdf"
        // is the name with nothing behind it.
        for (const char* f : {"a.pdf", "sub/a.pdf", "a.zip"}) {
            QFile file(r.saved(QString::fromLatin1(f)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        QTemporaryDir outside;
        QFile(outside.filePath(QStringLiteral("outside.pdf"))).open(QIODevice::WriteOnly);
        // The link leads to an existing file, so a lookup that followed it would report a find.
        ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("outside.pdf")),
                                r.saved(QStringLiteral("link.pdf"))));
        // For the climbing name the recorded folder is "in" below the outside folder, so
        // "../outside.pdf" resolves to a file that is there. Comparing with a QByteArray compares
        // the text; two plain char pointers would compare addresses.
        const QString folder = c.newName == QByteArray("../outside.pdf")
                                   ? outside.filePath(QStringLiteral("in"))
                                   : r.target.path();
        QDir().mkpath(folder);
        AddDescription(r, folder, QString::fromLatin1(c.newName), QString::fromLatin1(c.zipName), c.recorded);
        QStringList files, names, ids, extracted;
        // The rule is not run in this test; attachment() logs the session on by itself when
        // needed.
        EXPECT_EQ(RestoreLookupSavedFile(r.attachment(0, 1), files, names, ids, extracted), c.found);
        EXPECT_EQ(files.size(), c.found ? 1 : 0);
        EXPECT_EQ(names.size(), files.size());
        // Nothing here is zipped, so even the successful case leaves no unpacked copy for the
        // caller to remove.
        EXPECT_TRUE(extracted.isEmpty());
    }
}

// The mark must survive a change of the description's contents made through the store, yet be
// absent from a copy of the same message delivered as new mail.
TEST(RecordedDescription, TheMarkFollowsARewrittenDescriptionAndNeverTravelsWithTheMail) {
    RuleRun r({Mail("one", {File("a.pdf", "A")})});
    r.rule.actionPage.deleteAttachments = 1;
    r.rule.actionPage.leaveTextDescription = 1;
    r.run();
    ASSERT_TRUE(IsRecordedAttachmentInfo(r.attachment(0, 1)));
    auto m = r.message(0);
    ASSERT_EQ(m->attachmentCount(), 1);
    COutlookMailProcessData item;
    item.targetFolder = r.target.path();
    item.originalName = QStringLiteral("a.pdf");
    item.newName = QStringLiteral("a.pdf");
    QString text;
    BuildAttachmentInfoText(item, text);
    QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    // Two spaces make up one more UTF-16 unit, so the length stays even while the bytes differ
    // from the text as built.
    bytes += "  ";
    m->attachment(0)->setContents(bytes);
    m->save();
    EXPECT_TRUE(IsRecordedAttachmentInfo(r.attachment(0, 1))) << "the record follows the new bytes";

    // The same bytes delivered afresh, as mail from outside, carry no mark.
    FixtureMessage outside;
    // Read after the save, so the copy holds the rewritten description and differs from the first
    // message in how it arrived, not in its contents.
    outside.raw = FileBytes(m->filePath());
    ASSERT_NE(r.fx.addMessage(kInbox, outside), nullptr);
    ASSERT_EQ(r.fx.messageEntryIds(kInbox).size(), 2);
    EXPECT_FALSE(IsRecordedAttachmentInfo(r.attachment(1, 1)));
}

TEST(RecordedDescription, AZippedDescriptionFindsNothingWhileTheArchiverIsNotRunning) {
    RuleRun r({});
    // The archive named by the description is present on disk, so the lookup does not stop at a
    // missing file. No ArchiverProgram is created in this test, and the lookup has to report
    // failure with an empty file list.
    QFile(r.saved(QStringLiteral("a.zip"))).open(QIODevice::WriteOnly);
    AddDescription(r, r.target.path(), QStringLiteral("a.pdf"), QStringLiteral("a.zip"), true);
    QStringList files, names, ids, extracted;
    EXPECT_FALSE(RestoreLookupSavedFile(r.attachment(0, 1), files, names, ids, extracted));
    EXPECT_TRUE(files.isEmpty());
}

}  // namespace
