/*
 * Stores whole rules through CRuleDatabase in a temporary database and checks what comes back,
 * both through the store's own load methods and by reading the tables directly. The fixture builds
 * a new database file for each test, and its helpers open their own store or connection, so they
 * see what was written to the file and not what one store object holds in memory. Most tests add
 * rules built by fullRule, perform one operation, then compare a loaded rule, a single column, the
 * priority list or a text dump of the tables. The store's methods report 1 for success and 0 for
 * failure, and several tests pair a 0 with an unchanged dump to show that nothing was half
 * written.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "common/rules/ADORecordset.h"
#include "common/rules/RuleDatabase.h"
#include "common/rules/tests/RuleTestDatabase.h"
#include "platform/ado/Ado.h"

using platform::com::OleDateTime;
using platform::com::Variant;

namespace {

// dump and the write-failure test both walk this list, so a table left out of it would escape the
// unchanged-database checks and would never have its writes made to fail.
const char* const kTables[] = {"Tavrin_Rule_Info",
                               "Tavrin_Store_Folder",
                               "Tavrin_Target_Folder",
                               "Tavrin_File_Renaming",
                               "Tavrin_Zip_Archive",
                               "Tavrin_Attachment_Filter",
                               "Tavrin_Attachment_Filter_File_Size",
                               "Tavrin_Attachment_Filter_Block",
                               "Tavrin_Action_On_Message",
                               "Tavrin_Scheduling",
                               "Tavrin_Other_Option"};

// Texts that would end or change an SQL text if they reached it unquoted.
const QString kNasty = QStringLiteral("it's '' \\ ; -- x");
// Variable names cannot hold the list's own separator.
const QString kNastyName = QStringLiteral("it's '' ; -- x");

// Builds one source folder whose four texts have different prefixes, so two swapped columns show
// up as a mismatch. The suffix tells the folders of one rule apart and reveals rows that come back
// in the wrong order.
ST_SELECTED_STORE_PATH_DEAILS folder(const QString& suffix) {
    ST_SELECTED_STORE_PATH_DEAILS f;
    f.SetStoreStamp("{stamp}" + kNasty + suffix);
    f.SetFolderPath("Store\\" + kNasty + suffix);
    f.SetStoreEntryID("S" + kNasty + suffix);
    f.SetFolderEntryID("F" + kNasty + suffix);
    return f;
}

// A rule with every part away from its defaults and every text column holding kNasty.
ST_RULE_INFO fullRule(const QString& name = kNasty) {
    ST_RULE_INFO r;
    r.generalPage.ruleName = name;
    r.generalPage.ruleType = RULE_TYPE_INCOMING_AND_OUTGOING;
    r.generalPage.automaticProcessing = 1;
    r.sourceFolders = {folder("1"), folder("2")};
    r.targetPage.createSubFolders = 1;
    r.targetPage.targetFolder = "/srv/" + kNasty;
    r.targetPage.dateFormat = "dd" + kNasty;
    r.targetPage.subFolderVariables = {"Sender Name", kNastyName};
    r.fileRenamingPage = {2, {"File Name", kNastyName}, "yy" + kNasty, "%04x" + kNasty, 1};
    // The spaces around and inside the password are deliberate: they must survive storage, unlike
    // the trailing spaces of a folder path, which the column test expects to be dropped.
    r.archivePage = {1,  "Message Date" + kNasty, " pass word " + kNasty + " ",
                     12, "<*.zip>" + kNasty,      "mm" + kNasty};
    // 0xE7 is 231 in decimal, the text the column test expects for this field.
    r.filterPage.filterFlags = 0xE7;
    r.filterPage.subjects = "a<orb>" + kNasty;
    r.filterPage.nameParts = "n<orb>" + kNasty;
    r.filterPage.senders = "s@x<orb>" + kNasty;
    r.filterPage.recipients = "r@x<orb>" + kNasty;
    // The upper bound 70000 does not fit in sixteen bits, and rules with it are stored
    // successfully, so the size columns must stay wider than the one holding the flag colour,
    // where the same number is refused.
    r.filterPage.sizeRanges = {{1, 5}, {10, 70000}};
    ST_FILTER_BLOCK_PAGE images, docs;
    images.SetFields("Images" + kNasty, {"jpg", "png"}, 1);
    docs.SetFields("Docs", {kNasty}, 1);
    r.filterPage.categories = {images, docs};
    r.schedulingPage.isScheduled = 1;
    r.schedulingPage.ignoreProcessed = 0;
    r.schedulingPage.skipRollback = 1;
    r.schedulingPage.messageSelection = "Unread Messages" + kNasty;
    // A time of day is carried on 30 December 1899, day zero of OLE dates, so only the clock part
    // has meaning. The column still stores the full text, 1899-12-30 14:07:09.
    r.schedulingPage.startTime = OleDateTime(1899, 12, 30, 14, 7, 9);
    r.schedulingPage.noEndDate = 0;
    r.schedulingPage.startDate = OleDateTime(2024, 3, 5, 8, 0, 0);
    r.schedulingPage.endDate = OleDateTime(2025, 12, 31, 23, 59, 59);
    // 0x55 sets every second bit of the low seven and equals 85, the text expected in the
    // scheduling row.
    r.schedulingPage.weekDays = 0x55;
    r.actionPage = {
        0, 1, 4, "", "Store\\Moved" + kNasty, 1, 0, 1, "TS" + kNasty, "TF" + kNasty, "reserved" + kNasty};
    r.otherPage = {"fold" + kNasty, "file" + kNasty, "zip" + kNasty, 1, 0, 1, 0};
    return r;
}

// Gives each test its own directory and database file. The helpers take their location from dir or
// path, so a test that wants a clean start midway calls CreateRuleTestDatabase again and assigns
// path.
class RuleStore : public ::testing::Test {
protected:
    // A fatal assertion here makes googletest skip the test body, so no test runs against a
    // directory or database that could not be created.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = CreateRuleTestDatabase(dir.path());
        ASSERT_FALSE(path.isEmpty());
    }
    // The display callback is static and outlives the store objects. One test installs a lambda
    // that refers to its own local list, so the callback has to be cleared before another test can
    // trigger an error.
    void TearDown() override { CRuleDatabase::SetErrorDisplay({}); }

    // Every row of every table as text, to see that a failed write left nothing behind.
    QStringList dump() {
        // Reads over a separate connection instead of through CRuleDatabase, so the check does not
        // depend on the code under test.
        platform::ado::Connection c;
        c.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path, "", "", 0);
        QStringList rows;
        for (const char* table : kTables) {
            // Ordering by rowid makes two dumps of an unchanged database identical, which lets
            // tests compare them as plain lists.
            auto rs = c.Execute(QString("SELECT * FROM %1 ORDER BY rowid").arg(table), nullptr, 0);
            for (; !rs->IsEOF(); rs->MoveNext()) {
                // Each line starts with the table name and then lists the columns separated by
                // bars. Field 1 of the line is therefore the first column, which holds the rule id
                // in these tables; the delete test relies on that.
                QString row = table;
                for (long i = 0; i < rs->FieldCount(); ++i) {
                    const Variant v = rs->GetCollect(Variant::fromI4(std::int32_t(i)));
                    // Null gets its own word so that a column changing between null and empty text
                    // shows as a difference.
                    row += "|" + (v.isNull() ? QString("NULL") : v.toString());
                }
                rows << row;
            }
        }
        return rows;
    }

    // The stored text of one column of a rule's first row.
    QString column(const char* table, int index, const QString& id = "1") {
        // A new store is opened for each call, so the text comes from the file even while the test
        // keeps another store open.
        CRuleDatabase store(dir.path());
        store.EnsureOpen();
        CADORecordset rs(store.GetDatabase());
        // A failed query and an empty result both return a marker text, which keeps them distinct
        // from a row whose column is empty. The id goes into the SQL as it is, so callers must
        // pass a plain number.
        if (!rs.Open(QString("Select* from %1 where Rule_ID = %2").arg(table, id), {}, 1) ||
            rs.GetRecordCount() == 0)
            return "<no row>";
        QString text;
        rs.GetFieldValue(index, text);
        return text;
    }

    // Returns the priorities in the order LoadRuleList delivers the rules, so a comparison checks
    // both the numbers and the sorting.
    std::vector<int> priorities() {
        CRuleDatabase store(dir.path());
        std::vector<ST_ALL_RULE_TREE_INFO> list;
        store.LoadRuleList(list);
        std::vector<int> out;
        for (const auto& row : list) out.push_back(row.priority);
        return out;
    }

    // Takes the rule by value, so the id assigned by AddRule is returned but does not reach the
    // caller's object; the same rule can then be added twice. A result of 0 means the write
    // failed, as ids in these tests start at 1.
    int add(ST_RULE_INFO rule) {
        CRuleDatabase store(dir.path());
        return store.AddRule(rule) ? rule.generalPage.ruleId : 0;
    }

    QTemporaryDir dir;
    QString path;
};

// AddRule fills the new id and priority into the rule it is given, which is why the same object
// can afterwards serve as the expected value. In an empty database both become 1.
TEST_F(RuleStore, FullRuleSurvivesTheDatabase) {
    ST_RULE_INFO written = fullRule();
    CRuleDatabase store(dir.path());
    ASSERT_EQ(store.AddRule(written), 1);
    EXPECT_EQ(written.generalPage.ruleId, 1);
    EXPECT_EQ(written.generalPage.priority, 1);
    ST_RULE_INFO read;
    ASSERT_EQ(store.LoadRule("1", read), 1);
    expectSameRule(written, read);
    EXPECT_EQ(read.filterPage.categoriesSet, 1);
}

// One expected cell: the table, the zero-based column index and its text as read from rule 1.
struct ColumnCase {
    const char* table;
    int index;
    QString text;
};

// Pins the stored form of each column, which a round trip cannot do: a writer and reader that
// changed their encoding together would still agree with each other but could no longer read
// existing databases. Examples are T and F for flags, a comma between file types, and a backslash
// after each variable name, the last one included.
TEST_F(RuleStore, ColumnsHoldTheirEncodings) {
    ST_RULE_INFO rule = fullRule("Plain");
    // The shared rule is adjusted where the stored text differs from the field. "tok..." must lose
    // its trailing dots and become "tok", and the folder path must lose its two trailing spaces.
    // With both log flags cleared, column 4 of Tavrin_Other_Option is expected to be 2.
    rule.targetPage.subFolderVariables = {"Sender Name", "Message Date"};
    rule.otherPage.folderNameToken = "tok...";
    rule.otherPage.eventLog = 0;
    rule.otherPage.softwareLog = 0;
    rule.actionPage.moveToFolderPath = "Store\\Moved  ";
    ASSERT_EQ(add(rule), 1);
    const ColumnCase table[] = {
        {"Tavrin_Rule_Info", 0, "1"},
        {"Tavrin_Rule_Info", 1, "Plain"},
        {"Tavrin_Rule_Info", 2, "1"},
        {"Tavrin_Rule_Info", 3, "3"},
        {"Tavrin_Rule_Info", 4, "T"},
        {"Tavrin_Store_Folder", 0, "1"},
        {"Tavrin_Store_Folder", 1, "{stamp}" + kNasty + "1"},
        {"Tavrin_Store_Folder", 2, "Store\\" + kNasty + "1"},
        {"Tavrin_Store_Folder", 3, "S" + kNasty + "1"},
        {"Tavrin_Store_Folder", 4, "F" + kNasty + "1"},
        {"Tavrin_Target_Folder", 0, "1"},
        {"Tavrin_Target_Folder", 1, "/srv/" + kNasty},
        {"Tavrin_Target_Folder", 2, "T"},
        {"Tavrin_Target_Folder", 3, "Sender Name\\Message Date\\"},
        {"Tavrin_Target_Folder", 4, "dd" + kNasty},
        {"Tavrin_File_Renaming", 0, "1"},
        {"Tavrin_File_Renaming", 1, "2"},
        {"Tavrin_File_Renaming", 2, "File Name\\" + kNastyName + "\\"},
        {"Tavrin_File_Renaming", 3, "yy" + kNasty},
        {"Tavrin_File_Renaming", 4, "1"},
        {"Tavrin_File_Renaming", 5, "%04x" + kNasty},
        {"Tavrin_Zip_Archive", 0, "1"},
        {"Tavrin_Zip_Archive", 1, "2"},
        {"Tavrin_Zip_Archive", 2, "Message Date" + kNasty},
        {"Tavrin_Zip_Archive", 3, " pass word " + kNasty + " "},
        {"Tavrin_Zip_Archive", 4, "12"},
        {"Tavrin_Zip_Archive", 5, "<*.zip>" + kNasty},
        {"Tavrin_Zip_Archive", 6, "mm" + kNasty},
        {"Tavrin_Attachment_Filter", 0, "1"},
        {"Tavrin_Attachment_Filter", 1, "231"},
        {"Tavrin_Attachment_Filter", 2, "a<orb>" + kNasty},
        {"Tavrin_Attachment_Filter", 3, "n<orb>" + kNasty},
        {"Tavrin_Attachment_Filter", 4, "s@x<orb>" + kNasty},
        {"Tavrin_Attachment_Filter", 5, "r@x<orb>" + kNasty},
        {"Tavrin_Attachment_Filter_File_Size", 0, "1"},
        {"Tavrin_Attachment_Filter_File_Size", 1, "1"},
        {"Tavrin_Attachment_Filter_File_Size", 2, "5"},
        {"Tavrin_Attachment_Filter_Block", 0, "1"},
        {"Tavrin_Attachment_Filter_Block", 1, "Images" + kNasty},
        {"Tavrin_Attachment_Filter_Block", 2, "jpg,png"},
        {"Tavrin_Attachment_Filter_Block", 3, "T"},
        {"Tavrin_Action_On_Message", 0, "1"},
        {"Tavrin_Action_On_Message", 1, "2"},
        {"Tavrin_Action_On_Message", 2, "4"},
        {"Tavrin_Action_On_Message", 3, "2"},
        {"Tavrin_Action_On_Message", 4, "reserved" + kNasty},
        {"Tavrin_Action_On_Message", 5, "Store\\Moved"},
        {"Tavrin_Action_On_Message", 6, "TS" + kNasty},
        {"Tavrin_Action_On_Message", 7, "TF" + kNasty},
        {"Tavrin_Action_On_Message", 8, "3"},
        {"Tavrin_Scheduling", 0, "1"},
        {"Tavrin_Scheduling", 1, "T"},
        {"Tavrin_Scheduling", 2, "F"},
        {"Tavrin_Scheduling", 3, "T"},
        {"Tavrin_Scheduling", 4, "0"},
        {"Tavrin_Scheduling", 5, "85"},
        {"Tavrin_Scheduling", 6, "Unread Messages" + kNasty},
        {"Tavrin_Scheduling", 7, "1899-12-30 14:07:09"},
        {"Tavrin_Scheduling", 8, "2024-03-05 08:00:00"},
        {"Tavrin_Scheduling", 9, "2025-12-31 23:59:59"},
        {"Tavrin_Other_Option", 0, "1"},
        {"Tavrin_Other_Option", 1, "tok"},
        {"Tavrin_Other_Option", 2, "file" + kNasty},
        {"Tavrin_Other_Option", 3, "zip" + kNasty},
        {"Tavrin_Other_Option", 4, "2"},
        {"Tavrin_Other_Option", 5, "0"},
    };
    // Non-fatal checks let the loop finish, so one run lists all the wrong columns, each named by
    // table and index.
    for (const ColumnCase& c : table)
        EXPECT_EQ(column(c.table, c.index), c.text) << c.table << " " << c.index;
}

// The archive mode column combines two settings: 0 for no compression, 1 for compression without a
// zip name variable, and 2, seen in the column test, for compression with one. Mode 0 also drops
// the password and stores 5 as the minimum size in place of the rule's 12. Mode 1 stores an empty
// date format although the rule has one.
TEST_F(RuleStore, CompressionOffIsStoredAsModeZeroAndDefaults) {
    ST_RULE_INFO rule = fullRule();
    rule.archivePage.compress = 0;
    ASSERT_EQ(add(rule), 1);
    EXPECT_EQ(column("Tavrin_Zip_Archive", 1), "0");
    EXPECT_EQ(column("Tavrin_Zip_Archive", 3), "");
    EXPECT_EQ(column("Tavrin_Zip_Archive", 4), "5");
    rule.archivePage.compress = 1;
    rule.archivePage.zipNameVariable.clear();
    ASSERT_EQ(add(rule), 2);
    EXPECT_EQ(column("Tavrin_Zip_Archive", 1, "2"), "1");
    EXPECT_EQ(column("Tavrin_Zip_Archive", 6, "2"), "");
}

TEST_F(RuleStore, NewRulesGetTheNextIdAndTheLastPriority) {
    EXPECT_EQ(add(fullRule("a")), 1);
    EXPECT_EQ(add(fullRule("b")), 2);
    EXPECT_EQ(priorities(), (std::vector<int>{1, 2}));
    // A default rule has no source folders, so it leaves no row in that table and the helper
    // reports its marker. The rule itself must still be stored and get id 3.
    ST_RULE_INFO bare;
    EXPECT_EQ(add(bare), 3);
    EXPECT_EQ(column("Tavrin_Store_Folder", 0, "3"), "<no row>");
}

// Rules behind the deleted one are renumbered upward from the priority it had, not merely lowered
// by one. From 1, 3, 7 the second is deleted: its priority 3 passes to the next rule, so 7 becomes
// 3 and the result is 1, 3. A deleted priority of 0 triggers no renumbering, so 5 and 6 stay.
TEST_F(RuleStore, DeletingClosesTheGapInThePriorities) {
    const struct {
        std::vector<int> before;
        int deleteAt;
        std::vector<int> after;
    } table[] = {
        {{1, 2, 3, 4}, 1, {1, 2, 3}},
        {{1, 3, 7}, 1, {1, 3}},
        {{0, 5, 6}, 0, {5, 6}},
    };
    for (const auto& c : table) {
        // Each case inserts ids from 1 again, so it needs an empty database.
        path = CreateRuleTestDatabase(dir.path());
        QString sql;
        // Rows are written directly because AddRule hands out consecutive priorities and could not
        // produce gaps or a 0. The id is the position plus one, which is why deleteAt is raised by
        // one below.
        for (size_t i = 0; i < c.before.size(); ++i)
            sql += QString("INSERT INTO Tavrin_Rule_Info VALUES(%1, 'r', %2, 0, 0);")
                       .arg(i + 1)
                       .arg(c.before[i]);
        ASSERT_TRUE(ExecuteOnTestDatabase(path, sql));
        CRuleDatabase store(dir.path());
        ASSERT_EQ(store.DeleteRule(QString::number(c.deleteAt + 1)), 1);
        EXPECT_EQ(priorities(), c.after);
    }
}

TEST_F(RuleStore, DeleteRemovesEveryTablesRows) {
    add(fullRule("a"));
    add(fullRule("b"));
    CRuleDatabase store(dir.path());
    ASSERT_EQ(store.DeleteRule("1"), 1);
    // Compares the first column of each dumped row, the rule id. The surviving rule has id 2, so a
    // row starting with 1 would be a leftover of the deleted rule.
    for (const QString& row : dump()) EXPECT_FALSE(row.section('|', 1, 1) == "1") << row.toStdString();
    EXPECT_EQ(priorities(), (std::vector<int>{1}));
}

// The priority 9 in the new data must be ignored: the position in the list belongs to the stored
// row, here 2. Parts with several rows are replaced, not merged, so two folders become one and the
// cleared size ranges disappear. Rule 1 is loaded as well, to show that the rewrite was limited to
// the given id.
TEST_F(RuleStore, UpdateReplacesTheRuleButKeepsItsPriority) {
    add(fullRule("a"));
    add(fullRule("b"));
    ST_RULE_INFO changed = fullRule("renamed");
    changed.generalPage.priority = 9;
    changed.sourceFolders = {folder("only")};
    changed.filterPage.sizeRanges.clear();
    changed.schedulingPage.isScheduled = 0;
    CRuleDatabase store(dir.path());
    ASSERT_EQ(store.UpdateRule("2", changed), 1);
    ST_RULE_INFO read;
    ASSERT_EQ(store.LoadRule("2", read), 1);
    EXPECT_EQ(read.generalPage.priority, 2);
    EXPECT_EQ(read.generalPage.ruleName, "renamed");
    ASSERT_EQ(read.sourceFolders.size(), 1u);
    EXPECT_TRUE(read.filterPage.sizeRanges.empty());
    EXPECT_EQ(read.schedulingPage.isScheduled, 0);
    ST_RULE_INFO first;
    store.LoadRule("1", first);
    EXPECT_EQ(first.generalPage.ruleName, "a");
    EXPECT_EQ(first.sourceFolders.size(), 2u);
}

// An update must not turn into an insert. Were the other tables rewritten without checking for the
// rule's own row, they would gain rows for id 5 that belong to no rule.
TEST_F(RuleStore, UpdatingARuleThatIsNotThereWritesNothing) {
    add(fullRule("a"));
    const QStringList before = dump();
    ST_RULE_INFO rule = fullRule("ghost");
    CRuleDatabase store(dir.path());
    EXPECT_EQ(store.UpdateRule("5", rule), 0);
    EXPECT_EQ(dump(), before);
}

// Ids arrive as text, so each operation has to reject anything but the exact decimal form before
// building SQL. The list covers padding, signs, other number formats, appended SQL, empty text and
// a number too large for 32 bits. SetProcessingAndPriority is tried twice, since its priority is
// text too and needs the same check.
TEST_F(RuleStore, IdsThatAreNotPlainDecimalsReachNoSql) {
    add(fullRule("a"));
    add(fullRule("b"));
    const QStringList before = dump();
    CRuleDatabase store(dir.path());
    for (const char* id : {"07", " 1", "1 ", "1 or 1=1", "1; DELETE FROM Tavrin_Rule_Info", "", "+1", "1.0",
                           "0x1", "99999999999"}) {
        ST_RULE_INFO rule;
        // The rule starts with one folder so that the test can tell that a rejected load empties
        // the list while leaving the default name in place.
        rule.sourceFolders = {folder("x")};
        EXPECT_EQ(store.LoadRule(id, rule), 0) << id;
        EXPECT_EQ(rule.generalPage.ruleName, "New Rule") << id;
        EXPECT_TRUE(rule.sourceFolders.empty()) << id;
        EXPECT_EQ(store.UpdateRule(id, rule), 0) << id;
        EXPECT_EQ(store.DeleteRule(id), 0) << id;
        EXPECT_EQ(store.SetProcessingAndPriority(id, 1, "1"), 0) << id;
        EXPECT_EQ(store.SetProcessingAndPriority("1", 1, id), 0) << id;
    }
    EXPECT_EQ(dump(), before);
}

// Parts stored as one row keep the caller's values when no row is found, while parts stored as
// several rows are emptied first and then gain nothing. A caller must therefore check the result
// before using the rule, as it is a mixture of both.
TEST_F(RuleStore, LoadingAMissingRuleReturnsZeroAndKeepsTheParts) {
    add(fullRule("a"));
    ST_RULE_INFO rule = fullRule("kept");
    CRuleDatabase store(dir.path());
    EXPECT_EQ(store.LoadRule("2", rule), 0);
    EXPECT_EQ(rule.generalPage.ruleName, "kept");
    EXPECT_EQ(rule.targetPage.targetFolder, "/srv/" + kNasty);
    EXPECT_EQ(rule.schedulingPage.weekDays, 0x55);
    EXPECT_TRUE(rule.sourceFolders.empty());
    EXPECT_TRUE(rule.filterPage.sizeRanges.empty());
    EXPECT_TRUE(rule.filterPage.categories.empty());
}

// Turning the schedule off must not erase its settings, so that a user who turns it on again finds
// the earlier days, dates and selection.
TEST_F(RuleStore, AnUnscheduledRuleKeepsItsScheduleSettings) {
    ST_RULE_INFO rule = fullRule();
    rule.schedulingPage.isScheduled = 0;
    add(rule);
    ST_RULE_INFO read;
    CRuleDatabase store(dir.path());
    store.LoadRule("1", read);
    EXPECT_EQ(read.schedulingPage.isScheduled, 0);
    EXPECT_EQ(read.schedulingPage.weekDays, 0x55);
    EXPECT_EQ(read.schedulingPage.messageSelection, rule.schedulingPage.messageSelection);
    EXPECT_EQ(read.schedulingPage.startDate.toDateTime(), rule.schedulingPage.startDate.toDateTime());
    EXPECT_EQ(read.schedulingPage.endDate.toDateTime(), rule.schedulingPage.endDate.toDateTime());
}

// A date has a status besides its value. Null and invalid have to come back as two different
// states, neither merged into one nor turned into a real date.
TEST_F(RuleStore, ScheduleDatesKeepTheirStatus) {
    ST_RULE_INFO rule = fullRule();
    rule.schedulingPage.startTime = OleDateTime::invalid();
    rule.schedulingPage.startDate = OleDateTime::null();
    rule.schedulingPage.endDate = OleDateTime::invalid();
    add(rule);
    ST_RULE_INFO read;
    CRuleDatabase store(dir.path());
    store.LoadRule("1", read);
    EXPECT_EQ(read.schedulingPage.startTime.status(), OleDateTime::Invalid);
    EXPECT_EQ(read.schedulingPage.startDate.status(), OleDateTime::Null);
    EXPECT_EQ(read.schedulingPage.endDate.status(), OleDateTime::Invalid);
}

// Makes one kind of write fail on one table per round, 33 rounds in all, and expects add, update
// and delete either to complete or to leave the database exactly as it was. A write that reported
// failure after changing an earlier table would show up in the dump.
TEST_F(RuleStore, WholeRuleWritesLeaveNothingWhenAnyTableFails) {
    for (const char* table : kTables) {
        for (const char* kind : {"INSERT", "DELETE", "UPDATE"}) {
            SCOPED_TRACE(std::string(table) + " " + kind);
            path = CreateRuleTestDatabase(dir.path());
            // Three rules are needed so that deleting the first one has others to renumber. That
            // renumbering is the only reason a delete issues an UPDATE.
            add(fullRule("a"));
            add(fullRule("b"));
            add(fullRule("c"));
            ASSERT_TRUE(FailWritesOnTable(path, table, kind));
            const QStringList before = dump();
            CRuleDatabase store(dir.path());
            ST_RULE_INFO rule = fullRule("new");
            const bool inserts = QString(kind) == "INSERT";
            const bool deletes = QString(kind) == "DELETE";
            const bool ruleInfo = QString(table) == "Tavrin_Rule_Info";
            const bool renumbers = QString(kind) == "UPDATE" && ruleInfo;
            // An update changes the rule's row in place and rewrites the other tables.
            const bool updateFails = ((inserts || deletes) && !ruleInfo) || renumbers;
            EXPECT_EQ(store.AddRule(rule), inserts ? 0 : 1);
            if (inserts) {
                // After a failed add the caller's rule must not carry an id, since no such row
                // exists.
                EXPECT_EQ(rule.generalPage.ruleId, 0);
                EXPECT_EQ(dump(), before);
            }
            // Each step takes a new baseline, because the step before it succeeds in some rounds
            // and then changes the tables.
            const QStringList afterAdd = dump();
            ST_RULE_INFO update = fullRule("updated");
            EXPECT_EQ(store.UpdateRule("1", update), updateFails ? 0 : 1);
            if (updateFails) {
                EXPECT_EQ(dump(), afterAdd);
            }
            const QStringList afterUpdate = dump();
            // A delete touches each table, so a failing DELETE on any of them stops it. A failing
            // UPDATE matters only on Tavrin_Rule_Info, where rules 2 and 3 move up.
            EXPECT_EQ(store.DeleteRule("1"), (deletes || renumbers) ? 0 : 1);
            if (deletes || renumbers) {
                EXPECT_EQ(dump(), afterUpdate);
            }
        }
    }
}

// The trigger rejects only the second of three size ranges. The first row goes in before it and
// the third would be accepted, so code that looked at just the last insert's result would report
// success. The empty dump shows that the first range and the rest of the rule were taken back too.
TEST_F(RuleStore, AFailedMiddleRowFailsTheWrite) {
    ASSERT_TRUE(
        ExecuteOnTestDatabase(path,
                              "CREATE TRIGGER middle BEFORE INSERT ON Tavrin_Attachment_Filter_File_Size "
                              "WHEN NEW.Min_Size = 1 BEGIN SELECT RAISE(ABORT, 'middle'); END;"));
    ST_RULE_INFO rule = fullRule();
    rule.filterPage.sizeRanges = {{0, 1}, {1, 2}, {2, 3}};
    CRuleDatabase store(dir.path());
    EXPECT_EQ(store.AddRule(rule), 0);
    EXPECT_TRUE(dump().isEmpty());
}

// 70000 exceeds even the unsigned sixteen-bit limit of 65535. The whole rule must be refused,
// because cutting the number down would silently store 4464.
TEST_F(RuleStore, AnIntegerBeyondSixteenBitsIsRefused) {
    ST_RULE_INFO rule = fullRule();
    rule.actionPage.flagColour = 70000;
    CRuleDatabase store(dir.path());
    EXPECT_EQ(store.AddRule(rule), 0);
    EXPECT_TRUE(dump().isEmpty());
}

// "New Rule" and "New Rule 1" are taken, and "new rule 2" does not count because its case differs,
// so the next free name is "New Rule 2". A name that is not in use stays as it is.
TEST_F(RuleStore, UniqueNamesCountUpAndRespectCase) {
    add(fullRule("New Rule"));
    add(fullRule("New Rule 1"));
    add(fullRule("new rule 2"));
    ST_RULE_INFO rule;
    CRuleDatabase store(dir.path());
    ASSERT_EQ(store.MakeUniqueRuleName(rule), 1);
    EXPECT_EQ(rule.generalPage.ruleName, "New Rule 2");
    rule.generalPage.ruleName = "Other";
    store.MakeUniqueRuleName(rule);
    EXPECT_EQ(rule.generalPage.ruleName, "Other");
    // The last argument is the first number to try: 3 and 4 are taken, so 5 is used.
    EXPECT_EQ(CRuleDatabase::UniqueName({"x 3", "x 4"}, "x", 3), "x 5");
    QStringList names;
    EXPECT_EQ(store.LoadRuleNames(names), 1);
    EXPECT_EQ(names.size(), 3);
}

// The third rule is inserted without a row in the target folder table and must still be listed,
// with an empty folder. Its priority is 0, rule 2 keeps 2 and rule 1 is moved to 5, which gives
// the order 3, 2, 1.
TEST_F(RuleStore, RuleListJoinsTheTargetFolderInPriorityOrder) {
    add(fullRule("a"));
    add(fullRule("b"));
    ASSERT_TRUE(ExecuteOnTestDatabase(path, "INSERT INTO Tavrin_Rule_Info VALUES(3, 'no target', 0, 1, 0);"));
    CRuleDatabase store(dir.path());
    ASSERT_EQ(store.SetProcessingAndPriority("1", 0, "5"), 1);
    // Changing an unknown id must report 0, not success with no rows affected.
    EXPECT_EQ(store.SetProcessingAndPriority("9", 1, "1"), 0);
    std::vector<ST_ALL_RULE_TREE_INFO> list;
    ASSERT_EQ(store.LoadRuleList(list), 1);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].ruleName, "no target");
    EXPECT_TRUE(list[0].targetFolder.isEmpty());
    EXPECT_EQ(list[1].ruleId, 2);
    EXPECT_EQ(list[1].automaticProcessing, 1);
    EXPECT_EQ(list[1].ruleType, 3);
    EXPECT_EQ(list[1].targetFolder, "/srv/" + kNasty);
    EXPECT_EQ(list[2].ruleId, 1);
    EXPECT_EQ(list[2].priority, 5);
    EXPECT_EQ(list[2].automaticProcessing, 0);
}

// Runs the same seven operations twice, first without a display callback and then with one. Both
// times the error text must be available from the store, but only the second round may show
// messages, one per operation, hence 7.
TEST_F(RuleStore, AMissingDatabaseFailsEveryOperationAndIsShownOnlyWhereTheProgramChose) {
    QFile::remove(path);
    QStringList shown;
    for (bool display : {false, true}) {
        if (display) CRuleDatabase::SetErrorDisplay([&](const QString& text) { shown << text; });
        CRuleDatabase store(dir.path());
        ST_RULE_INFO rule = fullRule("kept");
        std::vector<ST_ALL_RULE_TREE_INFO> list;
        QStringList names;
        EXPECT_EQ(store.EnsureOpen(), 0);
        EXPECT_EQ(store.AddRule(rule), 0);
        EXPECT_EQ(store.LoadRule("1", rule), 0);
        EXPECT_EQ(rule.generalPage.ruleName, "kept");
        // The two folders remain here, unlike after loading an unknown id, so the store has to
        // find out that it cannot open the database before it empties any lists.
        EXPECT_EQ(rule.sourceFolders.size(), 2u);
        EXPECT_EQ(store.LoadRuleList(list), 0);
        EXPECT_EQ(store.LoadRuleNames(names), 0);
        EXPECT_EQ(store.DeleteRule("1"), 0);
        EXPECT_EQ(store.UpdateRule("1", rule), 0);
        EXPECT_TRUE(store.GetErrorText().contains("Could not find file"));
        if (!display) {
            EXPECT_TRUE(shown.isEmpty());
        }
    }
    EXPECT_EQ(shown.size(), 7);
    // Opening must not create an empty database file in place of the absent one.
    EXPECT_FALSE(QFile::exists(path));
}

// Accepts a text only if printing the parsed number gives the same text again, which the first
// loop checks directly. Both ends of the 32-bit range pass and one above the maximum fails, as do
// "-0" and a digit from outside ASCII that a Unicode-aware check would accept.
TEST(RuleStoreIds, ParsesOnlyThePlainDecimalForm) {
    std::int32_t v = 0;
    for (const char* good : {"0", "7", "-3", "2147483647", "-2147483648"}) {
        EXPECT_TRUE(CRuleDatabase::ParseDecimalId(good, v)) << good;
        EXPECT_EQ(QString::number(v), good);
    }
    for (const char* bad : {"07", " 7", "7 ", "-0", "+7", "2147483648", "1e3", "", "1 or 1=1", "٣"})
        EXPECT_FALSE(CRuleDatabase::ParseDecimalId(QString::fromUtf8(bad), v)) << bad;
}

// The program directory may come with or without a trailing slash; both forms must produce the
// same path with a single separator.
TEST(RuleStoreConnection, NamesTheDatabaseBesideTheProgram) {
    EXPECT_EQ(
        CRuleDatabase("/opt/tavrin").GetConnectionString(),
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/opt/tavrin/Tavrindb.mdb;Persist Security Info=False");
    EXPECT_EQ(
        CRuleDatabase("/opt/tavrin/").GetConnectionString(),
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/opt/tavrin/Tavrindb.mdb;Persist Security Info=False");
}

}  // namespace
