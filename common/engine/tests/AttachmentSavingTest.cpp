/*
 * Drives the saving of attachments and the writing of the run log against real files in a
 * temporary sandbox. A rule and a message set up by the fixture decide folder and file name,
 * SaveAttachment returns 1 for saved, 0 for failed and 2 for skipped, and the tests then compare
 * the item's names with what is on disk. Most attachments are fakes whose save writes given bytes,
 * while one test fetches its attachments from a mail store. The log tests take a list of items
 * with results already set, let WriteRunLog store them, and decode the binary file again.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "common/engine/EngineVariant.h"
#include "common/engine/LogFileName.h"
#include "common/engine/OutlookMailProcessor.h"
#include "platform/mailstore/testing/StoreFixture.h"
#include "platform/redemption/RdoDispIds.h"
#include "platform/win/BinaryRecord.h"
#include "testsupport/FakeDispatch.h"

namespace {

using platform::com::InvokeKind;
using platform::com::Variant;
using namespace platform::redemption;

// A missing file and an empty one both give an empty array, so a match with non-empty bytes also
// proves that the file exists.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE returns from this helper alone. The calling test is marked as failed but runs on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// An attachment whose save writes `content` to the path it is given, or raises.
std::shared_ptr<fake::Object> attachment(const QByteArray& content, QStringList* savedTo = nullptr,
                                         bool fails = false) {
    auto object = fake::make();
    // The lambda holds savedTo as a plain pointer, so the list must outlive the fake object.
    object->on(DISPID_ATTACHMENT_SAVEASFILE, InvokeKind::Method,
               [content, savedTo, fails](const std::vector<Variant>& args) {
                   const QString path = args.at(0).toString();
                   if (savedTo) savedTo->append(path);
                   QFile file(path);
                   // The failure flag is tested first, so a save told to fail raises before the
                   // file is opened and leaves no empty file behind. The path has been recorded by
                   // then.
                   if (fails || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                       throw platform::com::ComError(platform::com::E_FAIL, QStringLiteral("cannot write"));
                   file.write(content);
                   return Variant();
               });
    return object;
}

// Every file below the folder, as paths relative to it.
QStringList filesBelow(const QString& folder) {
    QStringList files;
    // Hidden and system entries are asked for as well, because names that start with a dot, such
    // as "....evil.txt", would otherwise be missing from the list.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) files.append(QDir(folder).relativeFilePath(it.next()));
    // The iterator promises no order, and the tests compare whole lists.
    files.sort();
    return files;
}

// The context keeps a pointer to m_rule, so a test can change the rule after SetUp and the next
// save follows it. m_rule is declared before m_context and therefore outlives it. The target
// folder is not created here: tests that save straight away depend on SaveAttachment making it.
class Saving : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_sandbox.isValid());
        m_target = m_sandbox.path() + QStringLiteral("/Target");
        m_rule.targetPage.targetFolder = m_target;
        m_context.rule = &m_rule;
        m_context.SetLocation(QStringLiteral("Personal Folders\\Inbox\\Bills"), QStringLiteral("F1"),
                              QStringLiteral("S1"));
        m_context.senderName = QStringLiteral("Ann Lee");
        m_context.subject = QStringLiteral("RE: March bills");
        m_context.receivedTime = platform::com::OleDateTime(2021, 3, 5, 14, 7, 9).value();
    }

    // SaveAttachment writes the folder and the new name into the item, so the tests take a fresh
    // one wherever they check the names of a further save. Both result fields keep their defaults
    // until a test sets them.
    std::unique_ptr<COutlookMailProcessData> item(const QString& fileName, std::int32_t size = 100) {
        auto data = std::make_unique<COutlookMailProcessData>();
        data->SetFileName(fileName);
        data->size = size;
        return data;
    }

    QTemporaryDir m_sandbox;
    QString m_target;
    ST_RULE_INFO m_rule;
    COutlookMailProcessor m_context;
};

TEST_F(Saving, WritesTheAttachmentUnderItsTemplateName) {
    m_rule.targetPage.createSubFolders = 1;
    m_rule.targetPage.subFolderVariables = {QStringLiteral("Message Folder"), QStringLiteral("Message Date")};
    m_rule.targetPage.dateFormat = QStringLiteral("yyyy-mm");
    m_rule.fileRenamingPage.renamingMode = 1;
    m_rule.fileRenamingPage.nameVariables = {QStringLiteral("Message Subject Without RE or FW"),
                                             QStringLiteral("File Name")};
    auto data = item(QStringLiteral("invoice.pdf"));
    ASSERT_EQ(m_context.SaveAttachment(*data, fake::ref(attachment("PDF"))), 1);
    // "Message Folder" gives the last part of the location, "Bills", and the date 2021-03-05 in
    // the format yyyy-mm gives "2021-03". For the file name, "RE: March bills" loses its prefix
    // and is joined to "invoice" with a blank, and the extension stays at the end.
    EXPECT_EQ(data->GetTargetFolder(), m_target + QStringLiteral("/Bills/2021-03"));
    EXPECT_EQ(data->GetNewName(), QStringLiteral("March bills invoice.pdf"));
    EXPECT_EQ(readAll(data->GetTargetFolder() + QLatin1Char('/') + data->GetNewName()), QByteArray("PDF"));
}

TEST_F(Saving, MissingAttachmentOrFolderFails) {
    auto data = item(QStringLiteral("a.pdf"));
    EXPECT_EQ(m_context.SaveAttachment(*data, fake::DispatchRef()), 0);
    EXPECT_EQ(data->GetTargetFolder(), QString());
    EXPECT_EQ(data->GetNewName(), QString());

    // A relative folder is refused before any name is set, so the same item can be used again and
    // its folder is still empty.
    m_rule.targetPage.targetFolder = QStringLiteral("Target");
    EXPECT_EQ(m_context.SaveAttachment(*data, fake::ref(attachment("x"))), 0);
    EXPECT_EQ(data->GetTargetFolder(), QString());

    // This processor was never given a rule, which must end in a plain 0 and not in a null access.
    COutlookMailProcessor noRule;
    EXPECT_EQ(noRule.SaveAttachment(*data, fake::ref(attachment("x"))), 0);
}

TEST_F(Saving, AFailingSaveKeepsTheNamesItHad) {
    auto data = item(QStringLiteral("a.pdf"));
    EXPECT_EQ(m_context.SaveAttachment(*data, fake::ref(attachment("x", nullptr, true))), 0);
    // Folder and name are settled before the attachment is asked to save itself, and they stay
    // when it raises. The failures in the test above come earlier and leave both empty.
    EXPECT_EQ(data->GetTargetFolder(), m_target);
    EXPECT_EQ(data->GetNewName(), QStringLiteral("a.pdf"));
}

TEST_F(Saving, EachIfExistsMode) {
    struct Case {
        std::int32_t mode;
        std::int32_t result;
        const char* newName;
        QByteArray original;  // what report.pdf holds afterwards
    };
    // Mode 0 numbers the new file and keeps the old one. Mode 1 skips the save, returns 2 and
    // leaves the new name empty, though the target folder is set. Mode 2 replaces the old content
    // under the same name.
    const Case cases[] = {
        {0, 1, "report01.pdf", "old"},
        {1, 2, "", "old"},
        {2, 1, "report.pdf", "new"},
    };
    for (const Case& c : cases) {
        // Each round starts from a folder that holds just the old file. Otherwise the report01.pdf
        // of mode 0 would still be there in the later rounds.
        QDir(m_target).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_target));
        writeFile(m_target + QStringLiteral("/report.pdf"), "old");
        m_rule.fileRenamingPage.ifFileExists = c.mode;
        auto data = item(QStringLiteral("report.pdf"));
        EXPECT_EQ(m_context.SaveAttachment(*data, fake::ref(attachment("new"))), c.result) << c.mode;
        EXPECT_EQ(data->GetTargetFolder(), m_target) << c.mode;
        EXPECT_EQ(data->GetNewName().toStdString(), c.newName) << c.mode;
        EXPECT_EQ(readAll(m_target + QStringLiteral("/report.pdf")), c.original) << c.mode;
        if (c.mode == 0) {
            EXPECT_EQ(readAll(m_target + QStringLiteral("/report01.pdf")), QByteArray("new"));
        }
    }
}

TEST_F(Saving, TwoAttachmentsOfOneNameAreBothKept) {
    // The counter goes between stem and extension and starts at 1, so "_%03d" turns the second
    // scan.jpg into scan_001.jpg. The first file keeps its plain name.
    m_rule.fileRenamingPage.counterFormat = QStringLiteral("_%03d");
    auto first = item(QStringLiteral("scan.jpg"));
    auto second = item(QStringLiteral("scan.jpg"));
    ASSERT_EQ(m_context.SaveAttachment(*first, fake::ref(attachment("one"))), 1);
    ASSERT_EQ(m_context.SaveAttachment(*second, fake::ref(attachment("two"))), 1);
    EXPECT_EQ(second->GetNewName(), QStringLiteral("scan_001.jpg"));
    EXPECT_EQ(filesBelow(m_target),
              (QStringList{QStringLiteral("scan.jpg"), QStringLiteral("scan_001.jpg")}));
}

TEST_F(Saving, HostileNamesNeverLeaveTheTargetFolder) {
    // The subject becomes a folder name when createSubFolders is 1, so the outer loop runs the
    // same names with and without a subfolder taken from a hostile subject.
    m_rule.targetPage.subFolderVariables = {QStringLiteral("Message Subject")};
    // The replacement tokens contain separators and dots themselves, so replacing a forbidden
    // character must not bring a path step back in.
    m_rule.otherPage.fileNameToken = QStringLiteral("/../../tok");
    m_rule.otherPage.folderNameToken = QStringLiteral("../");
    const QString names[] = {
        QStringLiteral("../x"),
        QStringLiteral("../../x.txt"),
        QStringLiteral("a.b/c"),
        QStringLiteral("../../../etc/passwd"),
        QStringLiteral(".."),
        QStringLiteral("."),
        QStringLiteral("a\x01\x02\x1f.t\nxt"),
        QString(300, QLatin1Char('L')) + QStringLiteral(".pdf"),
        QStringLiteral("x.") + QString(300, QLatin1Char('e')),
        QStringLiteral("Gr\u00fc\u00dfe \u65e5\u672c.txt"),
        QStringLiteral("..\\..\\win.ini"),
        QStringLiteral("/abs/path.txt"),
    };
    const QString subjects[] = {QStringLiteral(".."), QStringLiteral("../.."), QStringLiteral("/etc"),
                                QString(300, QLatin1Char('s'))};
    int saved = 0;
    for (const std::int32_t subFolders : {0, 1}) {
        m_rule.targetPage.createSubFolders = subFolders;
        for (const QString& subject : subjects) {
            m_context.subject = subject;
            for (const QString& name : names) {
                auto data = item(name);
                const std::int32_t result = m_context.SaveAttachment(*data, fake::ref(attachment("x")));
                // Single saves may fail here, but none may count as skipped. As 2 is ruled out,
                // the sum below is the number of files saved among the 96 tries: 2 subfolder
                // settings, 4 subjects and 12 names.
                EXPECT_NE(result, 2) << name.toStdString();
                saved += result;
            }
        }
    }
    // Without this the checks below would also pass if every save had been refused.
    EXPECT_GT(saved, 0);
    // Nothing outside the target folder, nothing but the target folder in the sandbox.
    EXPECT_EQ(QDir(m_sandbox.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("Target")});
    for (const QString& file : filesBelow(m_target)) {
        EXPECT_FALSE(file.startsWith(QStringLiteral("../"))) << file.toStdString();
        // The limit holds for the whole path in UTF-16 units, not for the file name alone, so the
        // 300-letter names have to be cut to the room the folder leaves.
        EXPECT_LE((m_target + QLatin1Char('/') + file).size(), 255) << file.toStdString();
    }
}

TEST_F(Saving, ExhaustedNumberingFailsTheSave) {
    // A folder of 240 units and a name that fills the path: no numbered name fits.
    QString folder = m_sandbox.path();
    // Each round adds a slash and up to 50 letters, and the cap of 239 less the present size makes
    // the last round end at 240. From a sandbox path of 20 the sizes run 71, 122, 173, 224, and
    // then a slash and 15 letters give 240.
    while (folder.size() < 240)
        folder += QLatin1Char('/') + QString(std::min<qsizetype>(50, 239 - folder.size()), QLatin1Char('f'));
    ASSERT_EQ(folder.size(), 240);
    m_rule.targetPage.targetFolder = folder;
    ASSERT_TRUE(QDir().mkpath(folder));
    // The name has 14 units, so with the folder and the slash the path is 240 + 1 + 14 = 255 long.
    // A counter would push it past that limit, and the save has to give up without touching the
    // old file.
    const QString name = QStringLiteral("r.") + QString(12, QLatin1Char('e'));
    writeFile(folder + QLatin1Char('/') + name, "old");
    auto data = item(name);
    EXPECT_EQ(m_context.SaveAttachment(*data, fake::ref(attachment("new"))), 0);
    EXPECT_EQ(readAll(folder + QLatin1Char('/') + name), QByteArray("old"));
}

class RunLogWriting : public Saving {
protected:
    void SetUp() override {
        Saving::SetUp();
        // Puts the program folder inside the sandbox, which is where the log paths below begin. It
        // has to be set before WriteRunLog runs, and the logs then vanish with the temporary
        // folder.
        qputenv("TAVRIN_PROGRAM_DIR", QFile::encodeName(m_sandbox.path()));
    }
    // The date part comes from CLogFileName at the time of the call, so the tests need no fixed
    // day. "Run Now" is the folder used as long as no other engine program has been set.
    QString logPath() const {
        return m_sandbox.path() + QStringLiteral("/Log/Run Now/") + CLogFileName::MakeDateFileName();
    }
};

// The header and the original names of the records in a log file.
struct LoggedNames {
    QString tag;
    std::uint32_t count = 0;
    QStringList names;
    QList<platform::win::SYSTEMTIME> times;
};

// The order of the reads is the file layout. The header holds the tag length, the record count and
// then the tag. A record holds one byte, one number, six text lengths, the time, two more lengths
// and then the eight texts without separators, so a single misplaced read shifts everything after
// it.
LoggedNames readLog(const QByteArray& bytes) {
    LoggedNames log;
    platform::win::BinaryReader reader(bytes);
    std::int32_t tagLength = 0;
    reader.readI32(tagLength);
    reader.readU32(log.count);
    reader.readString(tagLength, log.tag);
    while (!reader.atEnd() && !reader.failed()) {
        std::uint8_t zipped = 0;
        std::int32_t reserved = 0, lengths[8] = {};
        platform::win::SYSTEMTIME time;
        reader.readU8(zipped);
        reader.readI32(reserved);
        for (int k = 0; k < 6; ++k) reader.readI32(lengths[k]);
        reader.readSystemTime(time);
        reader.readI32(lengths[6]);
        reader.readI32(lengths[7]);
        QString texts[8];
        for (int k = 0; k < 8; ++k) reader.readString(lengths[k], texts[k]);
        // A record that is cut short is not added, so a damaged file shows up as fewer names than
        // the count in the header.
        if (reader.failed()) break;
        // The fifth text is the original name, which is what the tests compare.
        log.names.append(texts[4]);
        log.times.append(time);
    }
    return log;
}

TEST_F(RunLogWriting, OnlyPassedAndFailedAttachmentsAreLogged) {
    struct Row {
        const char* name;
        std::int32_t filterResult;
        std::int32_t saveResult;
    };
    // A row is logged when its filter result is 1 and its save result is 0. That leaves out the
    // saved, the skipped and the filtered row, so three of the six remain, in list order.
    const Row rows[] = {{"failed1.pdf", 1, 0},  {"saved.pdf", 1, 1},   {"skipped.pdf", 1, 2},
                        {"filtered.pdf", 0, 0}, {"failed2.pdf", 1, 0}, {"failed3.pdf", 1, 0}};
    ProcessDataList list;
    for (const Row& row : rows) {
        auto data = item(QString::fromUtf8(row.name));
        data->filterResult = row.filterResult;
        data->saveResult = row.saveResult;
        data->ruleName = QStringLiteral("Bills");
        list.push_back(std::move(data));
    }
    m_context.WriteRunLog(list);
    LoggedNames log = readLog(readAll(logPath()));
    EXPECT_EQ(log.tag, QStringLiteral("ZovaZirIzi"));
    EXPECT_EQ(log.count, 3u);
    EXPECT_EQ(log.names, (QStringList{QStringLiteral("failed1.pdf"), QStringLiteral("failed2.pdf"),
                                      QStringLiteral("failed3.pdf")}));
    ASSERT_EQ(log.times.size(), 3);
    // The first and the last record of one call carry the same time, so a reader of the log can
    // tell that they belong together.
    EXPECT_EQ(log.times[0], log.times[2]);

    // A second message the same day is appended after the first.
    ProcessDataList second;
    second.push_back(item(QStringLiteral("later.doc")));
    // The save result stays at its default of 0, so passing the filter is enough to make this item
    // a failed one.
    second.back()->filterResult = 1;
    m_context.WriteRunLog(second);
    log = readLog(readAll(logPath()));
    // The count in the header covers the whole file and is raised in place: 3 records from the
    // first call and 1 from the second give 4. A second header in the middle would spoil the
    // reading of the names.
    EXPECT_EQ(log.count, 4u);
    EXPECT_EQ(log.names.size(), 4);
    EXPECT_EQ(log.names.last(), QStringLiteral("later.doc"));
}

TEST_F(RunLogWriting, EachProgramLogsIntoItsOwnFolder) {
    // The program chooses both the log folder and the tag, so it is set before the log is written.
    SetEngineProgram(EngineProgram::MailWatcher);
    ProcessDataList list;
    list.push_back(item(QStringLiteral("a.pdf")));
    list.back()->filterResult = 1;
    m_context.WriteRunLog(list);
    const QString path =
        m_sandbox.path() + QStringLiteral("/Log/Automatic Process/") + CLogFileName::MakeDateFileName();
    const LoggedNames log = readLog(readAll(path));
    // The tag has no blank although the folder name has one. At 16 characters it is also longer
    // than the 10 of the other program's tag, which is why its length is read from the header.
    EXPECT_EQ(log.tag, QStringLiteral("AutomaticProcess"));
    EXPECT_EQ(log.count, 1u);
    EXPECT_FALSE(QFileInfo::exists(logPath()));
}

// Attachments of a real message in a mail store, reached late-bound as the engine reaches them.
TEST_F(Saving, SavesTheAttachmentsOfAStoredMessage) {
    using namespace platform::mailstore::testing;
    static const char kPdf[] = "%PDF-1.4 binary \x00\x01\xff end";
    // The size comes from the array, less the terminator, because the data contains a zero byte. A
    // constructor that looks for the end of the string would stop there and lose the rest.
    const QByteArray pdf(kPdf, sizeof kPdf - 1);
    StoreFixture fixture(
        {{.displayName = QStringLiteral("Personal Folders"),
          .folders = {{.path = QStringLiteral("Inbox"),
                       .messages = {{.subject = QStringLiteral("Report"),
                                     .attachments = {{.fileName = QStringLiteral("report.pdf"), .data = pdf},
                                                     {.fileName = QStringLiteral("../../evil.txt"),
                                                      .data = "evil"}}}}}}}});
    platform::com::DispatchRef session;
    ASSERT_TRUE(platform::com::CreateDispatch(QStringLiteral("Redemption.RDOSession"), session));
    // Arguments go by position, so the four that are left out still need placeholders before the
    // last two. The session has to be logged on before a folder is fetched by its ids.
    session.call(DISPID_SESSION_LOGON, InvokeKind::Method,
                 {Variant::omitted(), Variant::omitted(), Variant::omitted(), Variant::omitted(),
                  Variant::fromI4(0), Variant::fromI4(1)});
    platform::com::Variant folder;
    session.invoke(DISPID_SESSION_GETFOLDERFROMID, InvokeKind::Method,
                   {Variant::fromString(fixture.folderEntryId(QStringLiteral("Personal Folders\\Inbox"))),
                    Variant::fromString(fixture.storeEntryId(QStringLiteral("Personal Folders"))),
                    Variant::fromI4(MAPI_BEST_ACCESS)},
                   folder);
    platform::com::DispatchRef items;
    folder.toDispatch().getProperty(DISPID_FOLDER_ITEMS, items);
    std::int32_t count = 0;
    items.getProperty(DISPID_ITEMS_COUNT, count);
    ASSERT_EQ(count, 1);
    platform::com::Variant message;
    items.invoke(DISPID_ITEMS_ITEM, InvokeKind::Method, {Variant::fromI4(1)}, message);
    platform::com::DispatchRef attachments;
    message.toDispatch().getProperty(DISPID_MESSAGE_ATTACHMENTS, attachments);

    const QString names[] = {QStringLiteral("report.pdf"), QStringLiteral("../../evil.txt")};
    for (int index = 1; index <= 2; ++index) {
        platform::com::Variant fetched;
        attachments.invoke(DISPID_ATTACHMENTS_ITEM, InvokeKind::Method, {Variant::fromI4(index)}, fetched);
        // The collection counts from 1 and the array from 0.
        auto data = item(names[index - 1]);
        ASSERT_EQ(m_context.SaveAttachment(*data, fetched.toDispatch()), 1) << index;
    }
    EXPECT_EQ(readAll(m_target + QStringLiteral("/report.pdf")), pdf);
    // The separators of "../../evil.txt" are dropped and its dots kept, which leaves one harmless
    // name, "....evil.txt", directly in the target folder. It sorts first because a dot comes
    // before letters.
    EXPECT_EQ(filesBelow(m_target),
              (QStringList{QStringLiteral("....evil.txt"), QStringLiteral("report.pdf")}));
    EXPECT_EQ(QDir(m_sandbox.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Target")});
}

}  // namespace
