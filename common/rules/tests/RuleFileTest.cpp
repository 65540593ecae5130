/*
 * Exports rules to the binary rule file format and imports them again, both unchanged and with
 * chosen bytes altered. The fixture turns a rule into bytes and bytes into a rule through
 * CRuleFile, so a test can patch a known offset in between and watch the import's result, the
 * partly filled rule and the message shown. Messages arrive through a static callback that the
 * fixture holds for the length of each test. The offsets used throughout follow from a header of
 * twelve 32-bit numbers, a magic text in two-byte characters, and sections that start with the
 * length of their tag.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "common/rules/RuleFile.h"
#include "platform/win/BinaryRecord.h"

using platform::com::OleDateTime;

namespace {

// The first text is expected when the header or magic is wrong or cut short, the second when the
// damage lies in the sections or in the counts that govern them.
const QString kNotValid = "Not a valid file to import.";
const QString kCorrupt = "Unable to read the file. File type is wrong or file is corrupt.";

// Gives almost every field a value that can be recognised after the import. Trailing spaces on the
// entry ids and the folder path, and trailing dots on the folder token, are there to be removed,
// while the spaces around the password must be kept.
ST_RULE_INFO fullRule() {
    ST_RULE_INFO r;
    r.generalPage = {42, "Invoices it's", 7, RULE_TYPE_OUTGOING, 1};
    ST_SELECTED_STORE_PATH_DEAILS f;
    f.SetStoreStamp("{A}");
    f.SetFolderPath("Mail\\Inbox");
    f.SetStoreEntryID("0011  ");
    f.SetFolderEntryID("0022 ");
    r.sourceFolders = {f, f};
    r.sourceFolders[1].SetFolderPath("Mail\\Sent");
    r.targetPage.createSubFolders = 1;
    r.targetPage.targetFolder = "/srv/attachments";
    r.targetPage.dateFormat = "yyyy";
    r.targetPage.subFolderVariables = {"Sender Name", "Message Date"};
    r.fileRenamingPage = {2, {"File Name"}, "dd-mm", "%04d", 1};
    r.archivePage = {1, "Message Subject", " secret ", 9, "<*.zip><*.rar>", "yy"};
    r.filterPage.filterFlags = 0xE3;
    r.filterPage.subjects = "a<orb>b";
    r.filterPage.nameParts = "inv";
    r.filterPage.senders = "x@y";
    r.filterPage.recipients = "z@y";
    ST_FILTER_BLOCK_PAGE images, docs;
    images.SetFields("Images", {"jpg", "png"}, 1);
    docs.SetFields("Docs", {"pdf"}, 0);
    r.filterPage.categories = {images, docs};
    r.filterPage.sizeRanges = {{1, 10}, {100, 2000}};
    r.schedulingPage.isScheduled = 1;
    r.schedulingPage.ignoreProcessed = 0;
    r.schedulingPage.skipRollback = 1;
    r.schedulingPage.messageSelection = "Read Messages";
    r.schedulingPage.startTime = OleDateTime(1899, 12, 30, 6, 30, 0);
    r.schedulingPage.noEndDate = 0;
    r.schedulingPage.startDate = OleDateTime(2024, 3, 5, 0, 0, 0);
    r.schedulingPage.endDate = OleDateTime(2026, 1, 31, 23, 0, 0);
    r.schedulingPage.weekDays = 0x1F;
    r.actionPage = {1, 0, 2, "Mail\\Archive ", "", 1, 1, 0, "S1 ", "F1 ", "kept"};
    r.otherPage = {"fold..", "file", "zip", 1, 1, 0, 0};
    return r;
}

// What the importer hands the program's display, in order.
class ShownMessages {
public:
    ShownMessages() {
        CRuleFile::SetMessageDisplay([this](const QString& text) { m_calls.push_back(text); });
    }
    ~ShownMessages() { CRuleFile::SetMessageDisplay({}); }
    const std::vector<QString>& calls() const { return m_calls; }
    QStringList texts() const { return QStringList(m_calls.begin(), m_calls.end()); }
    void clear() { m_calls.clear(); }

private:
    std::vector<QString> m_calls;
};

class RuleFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Returns the complete file as bytes. Close has to come before reading, because an export that
    // is not closed never replaces the target file.
    QByteArray exportBytes(ST_RULE_INFO rule) {
        CRuleFile file;
        const QString path = dir.filePath("rule.dat");
        EXPECT_TRUE(file.OpenForExport(path));
        EXPECT_EQ(file.ExportRule(rule), 1);
        EXPECT_TRUE(file.Close());
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    // Writes the bytes to a file and imports it, returning the importer's 1 or 0. The caller's
    // rule is filled directly, so after a failure it shows how far reading got.
    int importBytes(const QByteArray& bytes, ST_RULE_INFO& rule) {
        const QString path = dir.filePath("in.dat");
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        f.close();
        CRuleFile file;
        EXPECT_TRUE(file.OpenForImport(path));
        return file.ImportRule(rule);
    }

    QTemporaryDir dir;
    ShownMessages boxes;
};

TEST_F(RuleFileTest, FullRuleRoundTrips) {
    const QByteArray bytes = exportBytes(fullRule());
    EXPECT_TRUE(boxes.calls().empty());
    ST_RULE_INFO in;
    ASSERT_EQ(importBytes(bytes, in), 1);
    EXPECT_TRUE(boxes.calls().empty());
    const ST_RULE_INFO want = fullRule();
    // The exported id 42 and priority 7 do not come back, as an imported rule is not yet a stored
    // one; it has id 0 and priority 1 here.
    EXPECT_EQ(in.generalPage.ruleId, 0);
    EXPECT_EQ(in.generalPage.priority, 1);
    EXPECT_EQ(in.generalPage.ruleName, want.generalPage.ruleName);
    EXPECT_EQ(in.generalPage.ruleType, RULE_TYPE_OUTGOING);
    EXPECT_EQ(in.generalPage.automaticProcessing, 1);
    ASSERT_EQ(in.sourceFolders.size(), 2u);
    EXPECT_EQ(in.sourceFolders[0].storeEntryId, "0011");
    EXPECT_EQ(in.sourceFolders[0].folderEntryId, "0022");
    EXPECT_EQ(in.sourceFolders[1].folderPath, "Mail\\Sent");
    EXPECT_EQ(in.targetPage.subFolderVariables, want.targetPage.subFolderVariables);
    EXPECT_EQ(in.targetPage.targetFolder, want.targetPage.targetFolder);
    EXPECT_EQ(in.targetPage.createSubFolders, 1);
    EXPECT_EQ(in.fileRenamingPage.nameVariables, want.fileRenamingPage.nameVariables);
    EXPECT_EQ(in.fileRenamingPage.counterFormat, "%04d");
    EXPECT_EQ(in.fileRenamingPage.ifFileExists, 1);
    EXPECT_EQ(in.archivePage.compress, 1);
    EXPECT_EQ(in.archivePage.zipPassword, " secret ");
    EXPECT_EQ(in.archivePage.zipNameVariable, "Message Subject");
    EXPECT_EQ(in.archivePage.minSizeKb, 9);
    EXPECT_EQ(in.archivePage.excludedFileTypes, "<*.zip><*.rar>");
    EXPECT_EQ(in.filterPage.filterFlags, 0xE3);
    EXPECT_EQ(in.filterPage.subjects, "a<orb>b");
    EXPECT_EQ(in.filterPage.recipients, "z@y");
    ASSERT_EQ(in.filterPage.categories.size(), 2u);
    EXPECT_EQ(in.filterPage.categories[0].fileTypes, QStringList({"jpg", "png"}));
    // The second category was exported with 0 but reads back as 1, because the first category's
    // flag is applied to all of them.
    EXPECT_EQ(in.filterPage.categories[1].exclude, 1);
    ASSERT_EQ(in.filterPage.sizeRanges.size(), 2u);
    EXPECT_EQ(in.filterPage.sizeRanges[1].maxSize, 2000);
    const ST_SCHEDULING_PAGE& s = in.schedulingPage;
    EXPECT_EQ(s.isScheduled, 1);
    EXPECT_EQ(s.ignoreProcessed, 0);
    EXPECT_EQ(s.skipRollback, 1);
    EXPECT_EQ(s.messageSelection, "Read Messages");
    EXPECT_EQ(s.startTime, want.schedulingPage.startTime);
    EXPECT_EQ(s.startDate, want.schedulingPage.startDate);
    EXPECT_EQ(s.endDate, want.schedulingPage.endDate);
    EXPECT_EQ(s.weekDays, 0x1F);
    const ST_ACTION_ON_MESSAGE_PAGE& a = in.actionPage;
    EXPECT_EQ(a.markRead, 1);
    EXPECT_EQ(a.flagColour, 2);
    EXPECT_EQ(a.copyToFolderPath, "Mail\\Archive");
    EXPECT_EQ(a.deleteAttachments, 1);
    EXPECT_EQ(a.leaveShortcut, 1);
    EXPECT_EQ(a.targetStoreEntryId, "S1");
    EXPECT_EQ(a.reservedText, "kept");
    EXPECT_EQ(in.otherPage.folderNameToken, "fold");
    EXPECT_EQ(in.otherPage.enableLog, 1);
    EXPECT_EQ(in.otherPage.eventLog, 1);
    EXPECT_EQ(in.otherPage.softwareLog, 0);
    EXPECT_EQ(in.otherPage.failureOnlyLog, 0);
}

// Fixes the byte layout itself, so a change made to writer and reader alike is still noticed.
// Lengths count the terminating zero: 11 for "Velko File", 4 for "GPS" and 2 for the name "R".
TEST_F(RuleFileTest, LayoutOfHeaderMagicAndFirstSection) {
    ST_RULE_INFO bare;
    bare.generalPage.ruleName = "R";
    const QByteArray bytes = exportBytes(bare);
    QByteArray copy = bytes;
    platform::win::BinaryReader r(copy);
    std::int32_t header[12];
    for (auto& v : header) ASSERT_TRUE(r.readI32(v));
    // Entries 2, 7 and 8 are the counts of folders, categories and size ranges, all zero for this
    // bare rule. Entry 0 is the length of the magic text.
    EXPECT_EQ(std::vector<int>(header, header + 12), (std::vector<int>{11, 1, 0, 1, 1, 1, 1, 0, 0, 1, 1, 1}));
    QString magic;
    ASSERT_TRUE(r.readString(11, magic));
    EXPECT_EQ(magic, "Velko File");
    std::int32_t tag, nameLength, type;
    std::uint8_t automatic;
    // The reads advance through the buffer, so they must run in file order; the && operators
    // guarantee that and stop at the first failure.
    ASSERT_TRUE(r.readI32(tag) && r.readI32(nameLength) && r.readI32(type) && r.readU8(automatic));
    EXPECT_EQ(tag, 4);
    EXPECT_EQ(nameLength, 2);
    EXPECT_EQ(type, 2);
    QString gps;
    ASSERT_TRUE(r.readString(4, gps));
    EXPECT_EQ(gps, "GPS");

    ST_RULE_INFO in;
    // One folder is put in beforehand to show that a count of zero empties the list and does not
    // leave the old entry standing.
    in.sourceFolders.resize(1);
    ASSERT_EQ(importBytes(bytes, in), 1);
    EXPECT_TRUE(in.sourceFolders.empty());
    EXPECT_TRUE(in.filterPage.categories.empty());
    EXPECT_TRUE(in.filterPage.sizeRanges.empty());
}

TEST_F(RuleFileTest, NoEndDateWritesZeroesAndKeepsTheImportedEndDate) {
    ST_RULE_INFO rule = fullRule();
    rule.schedulingPage.noEndDate = 1;
    const QByteArray bytes = exportBytes(rule);
    ST_RULE_INFO in;
    // The expected end date is whatever construction gave this very object, so it has to be noted
    // before the import.
    const OleDateTime constructed = in.schedulingPage.endDate;
    ASSERT_EQ(importBytes(bytes, in), 1);
    EXPECT_EQ(in.schedulingPage.endDate, constructed);
    // A date takes sixteen bytes, eight two-byte fields, and all are zero here. The length is
    // passed explicitly because the text contains zero bytes that would otherwise end it.
    EXPECT_TRUE(bytes.contains(QByteArray(16, '\0') + QByteArray("M\0A\0P\0S\0\0\0", 10)));
}

TEST_F(RuleFileTest, InvalidDatesAreWrittenAsAllOnesAndReadBackInvalid) {
    ST_RULE_INFO rule = fullRule();
    rule.schedulingPage.startDate = OleDateTime::invalid();
    const QByteArray bytes = exportBytes(rule);
    QByteArray invalid;
    // Seven fields of 0xFFFF and one of zero make up the sixteen bytes of an invalid date.
    for (int i = 0; i < 7; ++i) invalid += QByteArray("\xFF\xFF", 2);
    invalid += QByteArray(2, '\0');
    EXPECT_TRUE(bytes.contains(invalid));
    ST_RULE_INFO in;
    ASSERT_EQ(importBytes(bytes, in), 1);
    EXPECT_FALSE(in.schedulingPage.startDate.isValid());
}

TEST_F(RuleFileTest, RefusesAWrongMagicBeforeAnySection) {
    QByteArray bytes = exportBytes(fullRule());
    // Byte 0 is the low byte of the magic length, so 11 becomes 22.
    bytes[0] = 22;
    ST_RULE_INFO in;
    EXPECT_EQ(importBytes(bytes, in), 0);
    EXPECT_EQ(boxes.texts(), QStringList({kNotValid}));
    EXPECT_EQ(in.generalPage.ruleName, "New Rule");

    boxes.clear();
    bytes = exportBytes(fullRule());
    // The header takes 12 times 4, or 48 bytes, so this is the first letter of the magic text.
    bytes[48] = 'W';
    EXPECT_EQ(importBytes(bytes, in), 0);
    EXPECT_EQ(boxes.texts(), QStringList({kNotValid}));
}

TEST_F(RuleFileTest, AWrongTagStopsReadingAndKeepsWhatWasRead) {
    const QByteArray bytes = exportBytes(fullRule());
    // The TS section starts with its tag length 3, followed by the create flag byte 1.
    const QByteArray ts = QByteArray("\x03\0\0\0\x01", 5);
    // Takes the first place where the five bytes occur. The general section stores the rule type
    // just before the automatic flag, so a rule of type 3 with the flag set could match there
    // instead; the outgoing type used here avoids that.
    const qsizetype at = bytes.indexOf(ts);
    ASSERT_GT(at, 0);
    QByteArray bad = bytes;
    bad[at] = 4;
    ST_RULE_INFO in;
    EXPECT_EQ(importBytes(bad, in), 0);
    EXPECT_EQ(boxes.texts(), QStringList({kCorrupt}));
    // The sections before the damaged one have already been read into the rule and stay there,
    // while the target folder was never reached. A caller must discard the rule when the import
    // returns 0.
    EXPECT_EQ(in.generalPage.ruleName, "Invoices it's");
    EXPECT_EQ(in.sourceFolders.size(), 2u);
    EXPECT_TRUE(in.targetPage.targetFolder.isEmpty());
}

// Cuts the file at each possible length, from empty to one byte short, and expects exactly one
// message each time. The limit of 70 is the 48 header bytes plus 11 two-byte characters of magic:
// below it the file is not recognised at all, from there on it is corrupt.
TEST_F(RuleFileTest, EveryTruncationFailsCleanly) {
    const QByteArray bytes = exportBytes(fullRule());
    for (qsizetype cut = 0; cut < bytes.size(); ++cut) {
        boxes.clear();
        ST_RULE_INFO in;
        ASSERT_EQ(importBytes(bytes.left(cut), in), 0) << cut;
        ASSERT_EQ(boxes.calls().size(), 1u) << cut;
        const QString shown = boxes.texts().first();
        EXPECT_EQ(shown, cut < 70 ? kNotValid : kCorrupt) << cut;
    }
}

// Counts and lengths from the file must be checked before they size a list or a read. Negative
// values matter as much as huge ones, since they could pass a check against the maximum alone. A
// name length of 0 is refused too, because even an empty text counts its terminator.
TEST_F(RuleFileTest, HostileCountsAndLengthsAreRefusedWithoutReadingPastTheFile) {
    const QByteArray good = exportBytes(fullRule());
    struct Case {
        const char* name;
        qsizetype offset;
        std::int32_t value;
    };
    // Offsets: header entries 2, 7 and 8; the GPS name length.
    const Case cases[] = {{"HugeFolderCount", 8, 0x7FFFFFFF},
                          {"NegativeFolderCount", 8, -1},
                          {"HugeCategoryCount", 28, 0x7FFFFFFF},
                          {"HugeRangeCount", 32, 0x7FFFFFFF},
                          {"HugeNameLength", 74, 0x7FFFFFFF},
                          {"NegativeNameLength", 74, -5},
                          {"ZeroNameLength", 74, 0},
                          {"RuleTypeOutOfRange", 78, 9}};
    for (const Case& c : cases) {
        boxes.clear();
        QByteArray bad = good;
        // Stores the value with its low byte first, so -5 becomes FB FF FF FF. The cast to
        // unsigned avoids shifting a negative number.
        for (int i = 0; i < 4; ++i) bad[c.offset + i] = char((std::uint32_t(c.value) >> (8 * i)) & 0xFF);
        ST_RULE_INFO in;
        EXPECT_EQ(importBytes(bad, in), 0) << c.name;
        EXPECT_EQ(boxes.texts(), QStringList({kCorrupt})) << c.name;
    }
}

TEST_F(RuleFileTest, ImportedValuesOutsideTheirColumnsAreRefused) {
    const QByteArray good = exportBytes(fullRule());
    // The action section: tag length 5, mark mode 1, flag colour 2.
    const QByteArray maps = QByteArray("\x05\0\0\0\x01\0\0\0\x02\0\0\0", 12);
    const qsizetype at = good.indexOf(maps);
    ASSERT_GT(at, 0);
    QByteArray bad = good;
    // The flag colour follows the tag length and the mark mode, four bytes each. The bytes 70 11
    // 01 00 read as 0x11170, which is 70000 and more than sixteen bits can hold, so the import
    // must refuse what the database could not store.
    bad[at + 8] = char(0x70);
    bad[at + 9] = char(0x11);
    bad[at + 10] = char(0x01);
    ST_RULE_INFO in;
    EXPECT_EQ(importBytes(bad, in), 0);
    EXPECT_EQ(boxes.texts(), QStringList({kCorrupt}));
}

// Some changes hit text or leave a byte as it was, so both results are allowed. The point is that
// each altered file makes the import return normally, without a crash or an endless loop.
TEST_F(RuleFileTest, EveryByteChangedStillEndsCleanly) {
    const QByteArray good = exportBytes(fullRule());
    for (qsizetype i = 0; i < good.size(); ++i) {
        for (char value : {char(0x00), char(0xFF), char(0x7F)}) {
            QByteArray bad = good;
            bad[i] = value;
            ST_RULE_INFO in;
            const int result = importBytes(bad, in);
            EXPECT_TRUE(result == 0 || result == 1);
        }
    }
}

// The flags are set the opposite way round from the default rule's neighbours, 1 and then 0, so
// the second category reading back as 1 can only come from the first one's value.
TEST_F(RuleFileTest, FirstCategorysExcludeGoesToEveryCategory) {
    ST_RULE_INFO rule = fullRule();
    rule.filterPage.categories[0].exclude = 1;
    rule.filterPage.categories[1].exclude = 0;
    ST_RULE_INFO in;
    ASSERT_EQ(importBytes(exportBytes(rule), in), 1);
    ASSERT_EQ(in.filterPage.categories.size(), 2u);
    EXPECT_EQ(in.filterPage.categories[0].exclude, 1);
    EXPECT_EQ(in.filterPage.categories[1].exclude, 1);
}

TEST_F(RuleFileTest, ClosedFilesDoNothingAndUnfinishedExportsLeaveTheOldFile) {
    CRuleFile closed;
    ST_RULE_INFO rule = fullRule();
    // Using an object that was never opened returns 0 without a message, unlike a damaged file,
    // which is reported to the user.
    EXPECT_EQ(closed.ExportRule(rule), 0);
    EXPECT_EQ(closed.ImportRule(rule), 0);
    EXPECT_TRUE(boxes.calls().empty());

    const QString path = dir.filePath("old.dat");
    QFile old(path);
    old.open(QIODevice::WriteOnly);
    old.write("previous");
    old.close();
    {
        // The object is destroyed at the end of this block without Close, as when an export is
        // abandoned. The previous content must still be there, so new data may replace the old
        // file only on Close.
        CRuleFile file;
        ASSERT_TRUE(file.OpenForExport(path));
    }
    QFile check(path);
    check.open(QIODevice::ReadOnly);
    EXPECT_EQ(check.readAll(), "previous");
    EXPECT_FALSE(CRuleFile().OpenForImport(dir.filePath("missing.dat")));
}

}  // namespace
