// The restore and link update on single messages of a fixture store, after the engine has run
// a rule over them: what comes back, what stays, and that a failure at any step loses nothing.
#include <QDir>
#include <QFile>
#include <QProcess>

#include "VelkoRunNowPro/tests/FailingProxy.h"
#include "VelkoRunNowPro/tests/RunNowFixture.h"
#include "common/engine/AttachmentInfoText.h"
#include "common/engine/ZipArchiverLink.h"
#include "common/engine/tests/ArchiverProgram.h"
#include "common/engine/tests/RuleRunFixture.h"
#include "platform/redemption/RdoDispIds.h"
#include "platform/win/Folders.h"

namespace {

using namespace rulerun;
using platform::com::InvokeKind;
using platform::com::Variant;
using namespace platform::redemption;

// The enumerators are unscoped so that the tables below can name them directly.
enum Leave { Record, Link, Description };

// A rule that removes every attachment, leaving what `leave` says, plain or zipped.
void Configure(RuleRun& r, Leave leave, bool zipped) {
    // Attachments are removed in all three kinds. Record switches on neither of the next two
    // options, which leaves the rollback record as the one trace of what was removed.
    r.rule.actionPage.deleteAttachments = 1;
    r.rule.actionPage.leaveShortcut = leave == Link;
    r.rule.actionPage.leaveTextDescription = leave == Description;
    if (zipped) {
        r.rule.archivePage.compress = 1;
        // Test attachments are a few bytes long, such as "A bytes", so the minimum size must be 0
        // for them to be zipped.
        r.rule.archivePage.minSizeKb = 0;
        r.rule.archivePage.zipPassword = QStringLiteral("pa55 word");
    }
}

// Gives a message as the late-bound object that the restore works on, logging on first when the
// session isn't open yet. An index past the end turns into an empty entry identifier.
DispatchRef MessageRef(RuleRun& r, int i, const QString& folder = kInbox) {
    QString error;
    if (r.session.session.isNull()) r.session.Logon(error);
    Variant m;
    // The message is asked for with the best access available, because the restore and the link
    // update have to save it.
    r.session.session.invoke(
        DISPID_SESSION_GETMESSAGEFROMID, InvokeKind::Method,
        {Variant::fromString(r.fx.messageEntryIds(folder).value(i)),
         Variant::fromString(r.fx.storeEntryId(kStore)), Variant::fromI4(MAPI_BEST_ACCESS)},
        m);
    return m.toDispatch();
}

// An absent property reads as empty text, so a message without records and one whose records were
// all removed look alike here.
QString RollBack(const platform::mailstore::Message& m) {
    return m.namedProperty(kPublic, QStringLiteral("WOLPRollBackData")).value_or(QString());
}

// Name, content id and bytes of every attachment, in order.
QStringList Attachments(const platform::mailstore::Message& m) {
    QStringList out;
    for (int i = 0; i < m.attachmentCount(); ++i) {
        // A link is shown by the word "link" instead of its path, because the path lies in a
        // temporary folder that differs from run to run.
        auto a = m.attachment(i);
        out << a->fileName() + QLatin1Char('|') + a->contentId() + QLatin1Char('|') +
                   (a->isLink() ? QStringLiteral("link") : QString::fromLatin1(a->contents()));
    }
    return out;
}

FixtureAttachment Inline(const QString& name, const QByteArray& data, const QString& cid) {
    FixtureAttachment a;
    a.kind = FixtureAttachment::Inline;
    a.fileName = name;
    a.data = data;
    a.contentId = cid;
    return a;
}

QList<FixtureAttachment> Originals() {
    return {File(QStringLiteral("a.pdf"), "A bytes"), File(QStringLiteral("b.txt"), "B bytes"),
            Inline(QStringLiteral("logo.png"), "PNG bytes", QStringLiteral("logo@example.com"))};
}

// Each line is name, content id and bytes, so an ordinary attachment has nothing between its two
// bars. The list must stay in sorted order, since it is compared directly with a sorted list.
const QStringList kOriginalsBack = {QStringLiteral("a.pdf||A bytes"), QStringLiteral("b.txt||B bytes"),
                                    QStringLiteral("logo.png|logo@example.com|PNG bytes")};

// Restored attachments may stand in another order than before, so the tests compare sorted copies;
// taking the list by value leaves the caller's list alone.
QStringList Sorted(QStringList list) {
    list.sort();
    return list;
}

// The ways a removed attachment is kept track of, plain and zipped, each put back by the restore
// of its kind: every original comes back with its name and content id, and nothing is left of
// the record, link or description.
struct RoundTrip {
    const char* name;
    Leave leave;
    bool zipped;
};

class RestoreRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(RestoreRoundTrip, PutsEveryOriginalBackAndLeavesNothingOfWhatStoodInItsPlace) {
    const RoundTrip& c = GetParam();
    // The archiver is needed twice, when the rule zips and when the restore extracts, so the
    // pointer keeps it running until the test ends.
    std::unique_ptr<ArchiverProgram> archiver;
    if (c.zipped) archiver = std::make_unique<ArchiverProgram>();
    RuleRun r({Mail(QStringLiteral("one"), Originals())});
    Configure(r, c.leave, c.zipped);
    r.run();
    // This makes sure the rule did its work before the restore is judged: a record leaves no
    // attachment behind, while links and descriptions leave one for each of the three originals.
    ASSERT_EQ(r.message(0)->attachmentCount(), c.leave == Record ? 0 : 3);

    platform::ui::CBCGPGridCtrl details;
    for (int col = 0; col < 5; ++col) details.InsertColumn(col, QString::number(col), 50);
    // The details row takes its folder text from this path, which the check on column 1 below
    // relies on.
    r.session.SetCurrentFolderPath(kInbox);
    int foreign = 0;
    const DispatchRef message = MessageRef(r, 0);
    // Records are read from the message's property by RestoreMessage, while links and descriptions
    // are attachments and go through RestoreFromShortcuts. The result is 1 for the message,
    // however many attachments came back.
    const std::int32_t result = c.leave == Record
                                    ? r.session.RestoreMessage(message, &details)
                                    : r.session.RestoreFromShortcuts(message, &details, &foreign);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(foreign, 0);
    ASSERT_EQ(details.GetRowCount(), 1);
    EXPECT_EQ(details.GetRow(0)->GetItem(1)->GetValue().toString(), kInbox);
    auto m = r.message(0);
    EXPECT_EQ(Sorted(Attachments(*m)), kOriginalsBack);
    EXPECT_TRUE(RollBack(*m).isEmpty());
    EXPECT_EQ(Status(*m), kProcessedRollBack);
    // The saved copies stay where the rule put them; extracted copies are gone with their folders.
    EXPECT_FALSE(QDir(r.target.path()).isEmpty());
    EXPECT_TRUE(
        QDir(platform::win::GetTempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// The last argument turns the name field into the test's suffix, as in ".../ZippedLink".
// GoogleTest accepts only letters, digits and underscores there, and each name must be unique.
INSTANTIATE_TEST_SUITE_P(Kinds, RestoreRoundTrip,
                         ::testing::Values(RoundTrip{"Record", Record, false},
                                           RoundTrip{"ZippedRecord", Record, true},
                                           RoundTrip{"Link", Link, false},
                                           RoundTrip{"ZippedLink", Link, true},
                                           RoundTrip{"Description", Description, false},
                                           RoundTrip{"ZippedDescription", Description, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A failure planted at one step of a restore: what could not be put back stays as it was.
struct Planting {
    const char* name;
    Leave leave;
    QString object;  // as FailingProxy names it
    platform::com::DISPID id;
    InvokeKind kind;
    int call;             // which call of that member fails (0: every one)
    QStringList back;     // what the message holds afterwards
    // Counts the records that parse, so a link case expects 0 and a record case expects one for
    // each attachment not yet put back.
    int records;          // rollback records left
    std::int32_t result;  // the operation's result
};

class RestoreFailure : public ::testing::TestWithParam<Planting> {};

TEST_P(RestoreFailure, LosesNothing) {
    const Planting& c = GetParam();
    RuleRun r({Mail(QStringLiteral("one"),
                    {File(QStringLiteral("a.pdf"), "A bytes"), File(QStringLiteral("b.txt"), "B bytes")})});
    Configure(r, c.leave, false);
    r.run();
    // Taken after the rule has run, so the later comparison is with the processed message and not
    // with the mail as it first arrived.
    const QByteArray before = FileBytes(r.message(0)->filePath());
    auto plan = std::make_shared<FailurePlan>();
    // All four conditions must hold for a call to raise. With call 2, the first Add on
    // "message/73" passes and the second raises; with call 0, each matching call raises.
    plan->fails = [&c](const QString& object, platform::com::DISPID id, InvokeKind kind, int seen) {
        return object == c.object && id == c.id && kind == c.kind && (c.call == 0 || seen == c.call);
    };
    // Only the restore sees the message through the wrapper. The checks below read it through
    // r.message, so the planted failure can't disturb them.
    const DispatchRef message = Planted(MessageRef(r, 0), plan, QStringLiteral("message"));
    platform::ui::CBCGPGridCtrl details;
    for (int col = 0; col < 5; ++col) details.InsertColumn(col, QString::number(col), 50);
    const std::int32_t result = c.leave == Record ? r.session.RestoreMessage(message, &details)
                                                  : r.session.RestoreFromShortcuts(message, &details);
    // Without this check a case would pass for the wrong reason if the restore no longer made the
    // chosen call.
    EXPECT_GT(plan->raised, 0) << "the planted failure was reached";
    EXPECT_EQ(result, c.result);
    auto m = r.message(0);
    EXPECT_EQ(Sorted(Attachments(*m)), Sorted(c.back));
    ProcessDataList records;
    // An empty property splits into one empty piece, which must add no record for the link cases
    // to reach their count of 0.
    for (const QString& piece : RollBack(*m).split(kRollBackSeparator)) ParseRollBackRecord(piece, records);
    EXPECT_EQ(int(records.size()), c.records);
    // Of the cases below, this holds for LinkSaveFails alone. RecordSaveFails is judged by its
    // attachments and its two remaining records instead.
    if (c.result == 0 && c.back.size() == 2 && c.leave != Record && c.id == DISPID_SAVE) {
        EXPECT_EQ(FileBytes(m->filePath()), before) << "an unsaved message stays byte for byte";
    }
}

const QString kA = QStringLiteral("a.pdf||A bytes");
const QString kB = QStringLiteral("b.txt||B bytes");
// An attachment still in its processed state; together with kA and kB it lets a case tell which of
// the two files was put back.
const QString kLinkA = QStringLiteral("a.pdf||link");
const QString kLinkB = QStringLiteral("b.txt||link");

// Additions start with a.pdf and removals with b.txt. So a failed first Add leaves a.pdf as a link
// and restores b.txt, while a failed first Remove restores a.pdf and leaves b.txt as a link,
// without a second copy beside it. One attachment put back is enough for result 1; when no link
// can be removed or the save fails, the stored message keeps what it had and the result is 0.
INSTANTIATE_TEST_SUITE_P(Steps, RestoreFailure,
                         ::testing::Values(Planting{"RecordAddFails",
                                                    Record,
                                                    QStringLiteral("message/73"),
                                                    DISPID_ATTACHMENTS_ADD,
                                                    InvokeKind::Method,
                                                    2,
                                                    {kA},
                                                    1,
                                                    1},
                                           Planting{"RecordSaveFails",
                                                    Record,
                                                    QStringLiteral("message"),
                                                    DISPID_SAVE,
                                                    InvokeKind::Method,
                                                    0,
                                                    {},
                                                    2,
                                                    0},
                                           Planting{"LinkAddFails",
                                                    Link,
                                                    QStringLiteral("message/73"),
                                                    DISPID_ATTACHMENTS_ADD,
                                                    InvokeKind::Method,
                                                    1,
                                                    {kLinkA, kB},
                                                    0,
                                                    1},
                                           Planting{"LinkRemovalFails",
                                                    Link,
                                                    QStringLiteral("message/73"),
                                                    DISPID_ATTACHMENTS_REMOVE,
                                                    InvokeKind::Method,
                                                    1,
                                                    {kA, kLinkB},
                                                    0,
                                                    1},
                                           Planting{"EveryLinkRemovalFails",
                                                    Link,
                                                    QStringLiteral("message/73"),
                                                    DISPID_ATTACHMENTS_REMOVE,
                                                    InvokeKind::Method,
                                                    0,
                                                    {kLinkA, kLinkB},
                                                    0,
                                                    0},
                                           Planting{"LinkSaveFails",
                                                    Link,
                                                    QStringLiteral("message"),
                                                    DISPID_SAVE,
                                                    InvokeKind::Method,
                                                    0,
                                                    {kLinkA, kLinkB},
                                                    0,
                                                    0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Restore, WhileTheArchiverIsNotRunningZippedOnesStayAsTheyAre) {
    for (Leave leave : {Record, Link, Description}) {
        SCOPED_TRACE(int(leave));
        RuleRun r({Mail(QStringLiteral("one"), {File(QStringLiteral("a.pdf"), "A bytes")})});
        Configure(r, leave, true);
        {
            // The archiver runs just for this block: the rule needs it to zip the attachment, and
            // the end of the block stops it before the restore is tried.
            ArchiverProgram archiver;
            ASSERT_TRUE(archiver.running());
            r.run();
        }
        // The window may outlast the archiver object for a moment, and a restore started too early
        // could still find it.
        ASSERT_TRUE(WaitFor([] { return FindZipArchiverWindow() == 0; }));
        const QByteArray before = FileBytes(r.message(0)->filePath());
        const QString records = RollBack(*r.message(0));
        const DispatchRef message = MessageRef(r, 0);
        // The restore is called without a details grid here, which both methods must accept.
        EXPECT_EQ(leave == Record ? r.session.RestoreMessage(message, nullptr)
                                  : r.session.RestoreFromShortcuts(message, nullptr),
                  0);
        auto m = r.message(0);
        EXPECT_EQ(FileBytes(m->filePath()), before);
        EXPECT_EQ(RollBack(*m), records) << "the record goes back as it was";
        // The message file hasn't changed since the rule ran, so the rule itself set this status.
        // It therefore doesn't tell a restored message from one still waiting for its attachments.
        EXPECT_EQ(Status(*m), kProcessedRollBack);
        EXPECT_EQ(FindZipArchiverWindow(), 0) << "the restore never starts the archiver";
    }
}

// Both archives hold an entry called report.pdf with different bytes. If they were extracted to
// one place, the second file would replace the first and both attachments would end up with the
// same content.
TEST(RestoreFromShortcuts, TwoZippedLinksWithOneEntryNameEachGetTheirOwnFile) {
    ArchiverProgram archiver;
    ASSERT_TRUE(archiver.running());
    RuleRun r({Mail(QStringLiteral("two archives"), {})});
    QStringList archives;
    for (const char* folder : {"first", "second"}) {
        const QString dir = r.saved(QString::fromLatin1(folder));
        QDir().mkpath(dir);
        QFile entry(dir + QStringLiteral("/report.pdf"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write(QByteArray("report of ") + folder);
        entry.close();
        QProcess zip;
        // Zipping from inside the folder stores the entry as plain "report.pdf", without a path,
        // which is the name the links below give.
        zip.setWorkingDirectory(dir);
        zip.start(QStringLiteral("zip"),
                  {QStringLiteral("-q"), QStringLiteral("r.zip"), QStringLiteral("report.pdf")});
        ASSERT_TRUE(zip.waitForFinished(10000));
        // With the loose file gone, the restored bytes can come only from the archive.
        entry.remove();
        archives << dir + QStringLiteral("/r.zip");
    }
    auto m = r.message(0);
    // The links are made by hand in the form used for zipped files: the path leads to the archive,
    // the display name carries the entry's name before the <Zip File Name> tag, and the long file
    // name is the one the attachment gets back. So first.pdf is filled from the entry report.pdf.
    m->addAttachmentByReference(archives[0], QStringLiteral("report.pdf<Zip File Name>"))
        ->setProperty(PR_ATTACH_LONG_FILENAME_W, QStringLiteral("first.pdf"));
    m->addAttachmentByReference(archives[1], QStringLiteral("report.pdf<Zip File Name>"))
        ->setProperty(PR_ATTACH_LONG_FILENAME_W, QStringLiteral("second.pdf"));
    m->save();
    // The result counts the message and not its attachments: two files come back and it is still
    // 1.
    EXPECT_EQ(r.session.RestoreFromShortcuts(MessageRef(r, 0), nullptr), 1);
    EXPECT_EQ(Sorted(Attachments(*r.message(0))),
              (QStringList{QStringLiteral("first.pdf||report of first"),
                           QStringLiteral("second.pdf||report of second")}));
    EXPECT_TRUE(
        QDir(platform::win::GetTempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(platform::win::GetTempPath())) << "the temporary folder itself stays";
}

// The file named by both messages really exists, so an unchanged message shows that the restore
// declined it and didn't just fail to find it.
TEST(RestoreFromShortcuts, MailFromOutsideNeverMakesItReadOrAttachAFile) {
    RuleRun r({});
    QFile secret(r.saved(QStringLiteral("secret.txt")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("local secret");
    secret.close();
    COutlookMailProcessData item;
    // The description has the engine's own wording and names a real folder and file. What it lacks
    // is the property that marks a description as made by the suite.
    item.targetFolder = r.target.path();
    item.originalName = QStringLiteral("secret.txt");
    item.newName = QStringLiteral("secret.txt");
    QString text;
    BuildAttachmentInfoText(item, text);
    // The text is attached as raw UTF-16, two bytes per unit, the form in which the description's
    // text is read back.
    FixtureAttachment description = File(
        kAttachmentInfoFileName, QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
    FixtureAttachment forgedLink;
    forgedLink.kind = FixtureAttachment::Forged;
    forgedLink.fileName = QStringLiteral("secret.txt");
    forgedLink.linkPath = r.saved(QStringLiteral("secret.txt"));
    r.fx.addMessage(kInbox, Mail(QStringLiteral("described"), {description}));
    r.fx.addMessage(kInbox, Mail(QStringLiteral("linked"), {forgedLink}));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QByteArray before = FileBytes(r.message(i)->filePath());
        int foreign = 0;
        EXPECT_EQ(r.session.RestoreFromShortcuts(MessageRef(r, i), nullptr, &foreign), 0);
        // The first message holds the unmarked description and counts 1; the second holds the
        // forged link, which is passed over without being counted.
        EXPECT_EQ(foreign, i == 0 ? 1 : 0) << "only the description is counted";
        EXPECT_EQ(FileBytes(r.message(i)->filePath()), before);
        EXPECT_EQ(r.message(i)->attachmentCount(), 1);
    }
}

TEST(LinkUpdate, AMessageThatCannotBeSavedKeepsItsLinksAndCountsNothing) {
    RuleRun r({Mail(QStringLiteral("one"), {File(QStringLiteral("a.pdf"), "A bytes")})});
    Configure(r, Link, false);
    r.run();
    QTemporaryDir moved;
    // The file is present at the new place, so the link could be updated and the planted save
    // failure is what brings the result to 0.
    ASSERT_TRUE(QFile::copy(r.saved(QStringLiteral("a.pdf")), moved.filePath(QStringLiteral("a.pdf"))));
    const QByteArray before = FileBytes(r.message(0)->filePath());
    auto plan = std::make_shared<FailurePlan>();
    plan->fails = [](const QString& object, platform::com::DISPID id, InvokeKind kind, int) {
        return object == QLatin1String("message") && id == DISPID_SAVE && kind == InvokeKind::Method;
    };
    platform::ui::CBCGPGridCtrl details;
    for (int col = 0; col < 5; ++col) details.InsertColumn(col, QString::number(col), 50);
    EXPECT_EQ(r.session.UpdateMessageLinks(Planted(MessageRef(r, 0), plan, QStringLiteral("message")),
                                           r.target.path(), moved.path(), &details),
              0);
    // A message gets its details row only when its changes were saved, so the window doesn't list
    // an update that didn't happen.
    EXPECT_EQ(details.GetRowCount(), 0);
    EXPECT_EQ(FileBytes(r.message(0)->filePath()), before);
    EXPECT_EQ(r.message(0)->attachment(0)->linkPath(), r.saved(QStringLiteral("a.pdf")));
}

// The link update over links and descriptions the engine made under …/Saved, after the files
// moved to …/Archive: what is re-pointed, and what stays.
TEST(LinkUpdate, RePointsOnlyWhatLiesUnderTheOldFolderAndIsFoundAtTheNewPlace) {
    // In "moved", Saved/a.pdf becomes Archive/a.pdf, while saved/a.pdf stays because case counts.
    // The old path is compared as leading text, so Saved2/c.pdf becomes Archive2/c.pdf.
    // Saved/e.pdf stays because there is no Archive/e.pdf. The first two descriptions follow their
    // files and the third, which isn't marked, stays. Slashes at the end of either path make no
    // difference.
    const struct {
        const char* name;
        const char* oldPath;
        const char* newPath;
        std::int32_t result;
        QStringList links;         // link paths afterwards, below the root
        QStringList descriptions;  // folders the descriptions name afterwards, below the root
    } cases[] = {
        {"moved",
         "Saved",
         "Archive/",
         1,
         {"Archive/a.pdf", "saved/a.pdf", "Archive2/c.pdf", "Saved/e.pdf"},
         {"Archive", "Archive", "Saved"}},
        {"trailing slashes",
         "Saved//",
         "Archive",
         1,
         {"Archive/a.pdf", "saved/a.pdf", "Archive2/c.pdf", "Saved/e.pdf"},
         {"Archive", "Archive", "Saved"}},
        {"nothing would change",
         "Saved",
         "Saved/",
         0,
         {"Saved/a.pdf", "saved/a.pdf", "Saved2/c.pdf", "Saved/e.pdf"},
         {"Saved", "Saved", "Saved"}},
        {"old path only slashes",
         "",
         "Archive",
         0,
         {"Saved/a.pdf", "saved/a.pdf", "Saved2/c.pdf", "Saved/e.pdf"},
         {"Saved", "Saved", "Saved"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir rootDir;
        const QString root = rootDir.path();
        auto at = [&](const QString& relative) { return root + QLatin1Char('/') + relative; };
        // Saved and saved must be two separate folders, so this test needs a file system that
        // tells upper from lower case.
        for (const char* d : {"Saved", "saved", "Saved2", "Archive", "Archive2"})
            QDir().mkpath(at(QString::fromLatin1(d)));
        // The files stay empty, since the link update depends on whether a file exists at the new
        // place and not on its content.
        for (const char* f :
             {"Archive/a.pdf", "Archive/b.zip", "Archive/d.pdf", "Archive2/c.pdf", "Saved/e.pdf",
              "saved/a.pdf", "Saved/a.pdf", "Saved2/c.pdf", "Saved/d.pdf", "Saved/b.zip"}) {
            QFile file(at(QString::fromLatin1(f)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        // Archive/e.pdf has to be absent, because it is what keeps the link to Saved/e.pdf from
        // being re-pointed.
        QFile::remove(at(QStringLiteral("Archive/e.pdf")));

        RuleRun r({Mail(QStringLiteral("links"), {})});
        auto m = r.message(0);
        // The four links take the indexes 0 to 3 and the descriptions follow as 4 to 6; the checks
        // on index 5 below depend on this order.
        for (const char* link : {"Saved/a.pdf", "saved/a.pdf", "Saved2/c.pdf", "Saved/e.pdf"})
            m->addAttachmentByReference(at(QString::fromLatin1(link)),
                                        QFileInfo(QString::fromLatin1(link)).fileName());
        const struct {
            const char* newName;
            const char* zipName;
            bool recorded;
        } descriptions[] = {{"d.pdf", "", true}, {"x.pdf", "b.zip", true}, {"d.pdf", "", false}};
        // The second description names x.pdf, which is in neither folder, and the archive b.zip,
        // which is in both. It must still be re-pointed, so for a zipped file it is the archive
        // that is looked up.
        for (const auto& d : descriptions) {
            COutlookMailProcessData item;
            item.targetFolder = at(QStringLiteral("Saved"));
            item.originalName = QStringLiteral("original.pdf");
            item.newName = QString::fromLatin1(d.newName);
            item.zipName = QString::fromLatin1(d.zipName);
            item.zipped = item.zipName.isEmpty() ? 0 : 1;
            // The descriptions share one file name, so each is written in a temporary folder of
            // its own.
            QTemporaryDir dir;
            const QString path = dir.filePath(kAttachmentInfoFileName);
            ASSERT_EQ(WriteAttachmentInfoFile(path, item), 1);
            auto a = m->addAttachmentByValue(path, kAttachmentInfoFileName);
            // This property marks a description as the suite's own. The third one goes without it,
            // so it keeps its text and is counted as foreign.
            if (d.recorded) a->setProperty(PR_TAVRIN_ATTACHMENT_INFO_W, kAttachmentInfoFileName);
        }
        m->save();

        int foreign = 0;
        platform::ui::CBCGPGridCtrl details;
        for (int col = 0; col < 5; ++col) details.InsertColumn(col, QString::number(col), 50);
        // The empty old path stands for "//", which is nothing once its slashes are dropped. Empty
        // text begins every path, so such a call must change nothing instead of matching all
        // links.
        const QString oldPath = *c.oldPath ? at(QString::fromLatin1(c.oldPath)) : QStringLiteral("//");
        EXPECT_EQ(r.session.UpdateMessageLinks(MessageRef(r, 0), oldPath, at(QString::fromLatin1(c.newPath)),
                                               &details, &foreign),
                  c.result);
        // One changed message gives one row, however many of its attachments were re-pointed, so
        // the row count equals the result.
        EXPECT_EQ(details.GetRowCount(), c.result);
        // The unmarked description is counted in all four cases, also when the paths leave nothing
        // to update.
        EXPECT_EQ(foreign, 1) << "the description the suite did not make";
        auto after = r.message(0);
        QStringList links, named;
        for (int i = 0; i < after->attachmentCount(); ++i) {
            auto a = after->attachment(i);
            if (a->isLink()) {
                // The root is a new temporary folder in each case, so paths are compared relative
                // to it.
                links << QDir(root).relativeFilePath(a->linkPath());
                continue;
            }
            const QByteArray bytes = a->contents();
            COutlookMailProcessData back;
            ParseAttachmentInfoText(
                QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2),
                back);
            named << QDir(root).relativeFilePath(back.targetFolder);
            if (i == 5) {
                EXPECT_EQ(back.zipName, QStringLiteral("b.zip")) << "the zip line stays";
            }
        }
        EXPECT_EQ(links, c.links);
        EXPECT_EQ(named, c.descriptions);
        // The mark must survive the rewriting, because a later restore passes over a description
        // without it and counts it as foreign.
        EXPECT_TRUE(IsRecordedAttachmentInfo(r.attachment(0, 5)))
            << "the rewritten text is still the suite's";
    }
}

}  // namespace
