/*
 * Checks the rule record and its parts in memory: defaults, Reset, getters and setters, flag
 * decoding and the text forms of lists. Small helpers build list entries, fillEverything moves a
 * record off its defaults and expectDefaults states them, so the construction and reset tests are
 * held to the same expected values. Each test builds its own records, so the tests can run in any
 * order. Several tests load output arguments with stale values first, so an output that is
 * appended to or left unwritten can be told from one that is replaced.
 */
#include <gtest/gtest.h>

#include "common/rules/RuleRecord.h"

using platform::com::OleDateTime;

namespace {

// Goes through the setters, which store identifiers untrimmed, so a test can pass "1 " and watch a
// later call do the trimming.
ST_SELECTED_STORE_PATH_DEAILS folder(const QString& stamp, const QString& path, const QString& storeId,
                                     const QString& folderId) {
    ST_SELECTED_STORE_PATH_DEAILS f;
    f.SetStoreStamp(stamp);
    f.SetFolderPath(path);
    f.SetStoreEntryID(storeId);
    f.SetFolderEntryID(folderId);
    return f;
}

ST_FILTER_BLOCK_PAGE category(const QString& name, const QStringList& types, int exclude) {
    ST_FILTER_BLOCK_PAGE c;
    c.SetFields(name, types, exclude);
    return c;
}

// Changes every field of every part away from its default.
void fillEverything(ST_RULE_INFO& r) {
    // The brace lists are positional: a member inserted or moved in one of these structures shifts
    // the values behind it.
    r.generalPage = {7, "Invoices", 3, RULE_TYPE_OUTGOING, 1};
    r.sourceFolders.push_back(folder("{S}", "Store\\Inbox", "11", "22"));
    r.targetPage.createSubFolders = 1;
    r.targetPage.targetFolder = "/tmp/x";
    r.targetPage.dateFormat = "yyyy";
    r.targetPage.subFolderVariables = {"Sender Name"};
    r.fileRenamingPage = {2, {"File Name"}, "dd", "%04d", 2};
    r.archivePage = {1, "Message Date", "pw", 9, "<*.zip>", "mm"};
    // Flags that default to 1 get 0 here. A value equal to the default would let the reset test
    // pass without the field being reset.
    r.filterPage.categoriesSet = 0;
    r.filterPage.filterFlags = 0xFF;
    r.filterPage.subjects = "a";
    r.filterPage.nameParts = "b";
    r.filterPage.senders = "c";
    r.filterPage.recipients = "d";
    r.filterPage.sizeRanges = {{1, 5}};
    r.filterPage.categories = {category("Images", {"jpg"}, 1)};
    // The four schedule dates are left alone here; the reset test sets them itself because they
    // follow a different rule.
    r.schedulingPage.ruleName = "x";
    r.schedulingPage.ruleId = 4;
    r.schedulingPage.isScheduled = 1;
    r.schedulingPage.ignoreProcessed = 0;
    r.schedulingPage.messageSelection = "Unread Messages";
    r.schedulingPage.skipRollback = 1;
    r.schedulingPage.noEndDate = 0;
    r.schedulingPage.weekDays = 0x7F;
    r.schedulingPage.hasRun = 1;
    r.actionPage = {1, 0, 3, "Store\\Copy", "", 1, 1, 0, "s", "f", "r"};
    r.otherPage = {"a", "b", "c", 0, 0, 0, 0};
}

void expectDefaults(const ST_RULE_INFO& r) {
    EXPECT_EQ(r.generalPage.ruleId, 0);
    EXPECT_EQ(r.generalPage.ruleName, "New Rule");
    EXPECT_EQ(r.generalPage.priority, 0);
    // Type 2 is the code that GetRuleTypeName renders as "Not Activate".
    EXPECT_EQ(r.generalPage.ruleType, 2);
    EXPECT_EQ(r.generalPage.automaticProcessing, 0);
    EXPECT_TRUE(r.sourceFolders.empty());
    EXPECT_EQ(r.targetPage.createSubFolders, 0);
    EXPECT_TRUE(r.targetPage.targetFolder.isEmpty());
    EXPECT_TRUE(r.targetPage.dateFormat.isEmpty());
    EXPECT_TRUE(r.targetPage.subFolderVariables.isEmpty());
    EXPECT_EQ(r.fileRenamingPage.renamingMode, 0);
    EXPECT_TRUE(r.fileRenamingPage.nameVariables.isEmpty());
    EXPECT_TRUE(r.fileRenamingPage.dateFormat.isEmpty());
    EXPECT_TRUE(r.fileRenamingPage.counterFormat.isEmpty());
    EXPECT_EQ(r.fileRenamingPage.ifFileExists, 0);
    EXPECT_EQ(r.archivePage.compress, 0);
    EXPECT_TRUE(r.archivePage.zipNameVariable.isEmpty());
    EXPECT_TRUE(r.archivePage.zipPassword.isEmpty());
    EXPECT_EQ(r.archivePage.minSizeKb, 5);
    EXPECT_TRUE(r.archivePage.excludedFileTypes.isEmpty());
    EXPECT_TRUE(r.archivePage.dateFormat.isEmpty());
    EXPECT_EQ(r.filterPage.categoriesSet, 1);
    EXPECT_EQ(r.filterPage.filterFlags, 0);
    EXPECT_TRUE(r.filterPage.subjects.isEmpty());
    EXPECT_TRUE(r.filterPage.nameParts.isEmpty());
    EXPECT_TRUE(r.filterPage.senders.isEmpty());
    EXPECT_TRUE(r.filterPage.recipients.isEmpty());
    EXPECT_TRUE(r.filterPage.sizeRanges.empty());
    EXPECT_TRUE(r.filterPage.categories.empty());
    EXPECT_TRUE(r.schedulingPage.ruleName.isEmpty());
    EXPECT_EQ(r.schedulingPage.ruleId, 0);
    EXPECT_EQ(r.schedulingPage.isScheduled, 0);
    EXPECT_EQ(r.schedulingPage.ignoreProcessed, 1);
    EXPECT_EQ(r.schedulingPage.messageSelection, "All Messages");
    EXPECT_EQ(r.schedulingPage.skipRollback, 0);
    EXPECT_EQ(r.schedulingPage.noEndDate, 1);
    EXPECT_EQ(r.schedulingPage.weekDays, 0);
    EXPECT_EQ(r.schedulingPage.hasRun, 0);
    const ST_ACTION_ON_MESSAGE_PAGE& a = r.actionPage;
    // One sum stands for five flags: with no negative values, a total of 0 means that all of them
    // are off. On failure it shows the total, not the flag at fault.
    EXPECT_EQ(a.markRead + a.markUnread + a.deleteAttachments + a.leaveShortcut + a.leaveTextDescription, 0);
    EXPECT_EQ(a.flagColour, 8);
    // The joined text is empty only if each of the five parts is empty.
    EXPECT_TRUE((a.copyToFolderPath + a.moveToFolderPath + a.targetStoreEntryId + a.targetFolderEntryId +
                 a.reservedText)
                    .isEmpty());
    EXPECT_EQ(r.otherPage.folderNameToken, "###");
    EXPECT_EQ(r.otherPage.fileNameToken, "###");
    EXPECT_EQ(r.otherPage.zipNameToken, "###");
    EXPECT_EQ(r.otherPage.enableLog, 1);
    EXPECT_EQ(r.otherPage.eventLog, 1);
    EXPECT_EQ(r.otherPage.softwareLog, 1);
    EXPECT_EQ(r.otherPage.failureOnlyLog, 1);
}

TEST(RuleRecord, ConstructedRecordHoldsTheDefaults) {
    // The second of slack on either side tolerates a stored time without its fraction:
    // 12:00:00.700 kept as 12:00:00 is still later than the lower bound of 11:59:59.700.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ST_RULE_INFO r;
    expectDefaults(r);
    // The start time equals a default OleDateTime, while the other three dates take the current
    // time at construction.
    EXPECT_EQ(r.schedulingPage.startTime, OleDateTime());
    for (const OleDateTime& d :
         {r.schedulingPage.startDate, r.schedulingPage.endDate, r.schedulingPage.referenceTime}) {
        // Stops the test here, so that an invalid date is not converted and compared below.
        ASSERT_TRUE(d.isValid());
        EXPECT_GE(d.toDateTime(), before);
        EXPECT_LE(d.toDateTime(), QDateTime::currentDateTime().addSecs(1));
    }
}

// Reset is not the same as assigning a new ST_RULE_INFO: the assignment would also replace the
// four dates, three of them with the current time.
TEST(RuleRecord, ResetRestoresDefaultsButKeepsTheScheduleDates) {
    ST_RULE_INFO r;
    fillEverything(r);
    // A moment in 2001 cannot be mistaken for the current time that construction would put there.
    const OleDateTime t(2001, 2, 3, 4, 5, 6);
    r.schedulingPage.startTime = t;
    r.schedulingPage.startDate = t;
    r.schedulingPage.endDate = t;
    r.schedulingPage.referenceTime = t;
    r.Reset();
    expectDefaults(r);
    EXPECT_EQ(r.schedulingPage.startTime, t);
    EXPECT_EQ(r.schedulingPage.startDate, t);
    EXPECT_EQ(r.schedulingPage.endDate, t);
    EXPECT_EQ(r.schedulingPage.referenceTime, t);
}

// Codes outside 0 to 3, tried here with 4 and -1, give an empty name rather than a fallback text
// or an error.
TEST(RuleRecord, RuleTypeNamesCoverTheFourCodesOnly) {
    const std::pair<int, const char*> table[] = {
        {0, "Incoming"}, {1, "Outgoing"}, {2, "Not Activate"}, {3, "For Both Incoming and Outgoing"},
        {4, ""},         {-1, ""}};
    for (const auto& [type, name] : table) {
        ST_ALL_RULE_TREE_INFO row;
        row.ruleType = type;
        EXPECT_EQ(row.GetRuleTypeName(), QString::fromUtf8(name)) << type;
    }
    ST_ALL_RULE_TREE_INFO row;
    row.ruleId = -12;
    EXPECT_EQ(row.GetRuleIdText(), "-12");
}

// The exclude flag belongs to the list as a whole, with the first category deciding. Setting from
// flags 0, 1, 1 stores 0, 0, 0, and copying out applies the same rule to the categories then held.
TEST(RuleRecord, BlockPageCopiesTakeTheFirstCategorysExclude) {
    const BlockPageList source = {category("A", {"a"}, 0), category("B", {"b", "c"}, 1),
                                  category("C", {}, 1)};
    ST_FILTER_PAGE filter;
    // Cleared first, so the 1 expected below proves that SetBlockPages writes it.
    filter.categoriesSet = 0;
    filter.SetBlockPages(&source);
    ASSERT_EQ(filter.categories.size(), 3u);
    EXPECT_EQ(filter.categoriesSet, 1);
    for (const auto& c : filter.categories) EXPECT_EQ(c.exclude, 0);
    EXPECT_EQ(filter.categories[1].fileTypes, QStringList({"b", "c"}));

    // Only the first category changes; the other two still hold 0, yet all three copies come out
    // with 1.
    filter.categories[0].exclude = 1;
    // The copy appends: the entry already in the list stays in front and keeps its own flag,
    // giving 1 + 3 = 4 entries.
    BlockPageList out = {category("kept", {}, 0)};
    filter.CopyBlockPages(out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].categoryName, "kept");
    EXPECT_EQ(out[0].exclude, 0);
    for (size_t i = 1; i < out.size(); ++i) EXPECT_EQ(out[i].exclude, 1);

    // A null source empties the list instead of leaving the old categories in place.
    filter.SetBlockPages(nullptr);
    EXPECT_TRUE(filter.categories.empty());
}

// SetSizeRanges takes over the source's ranges and CopySizeRanges appends to the target, so {30,
// 40} lands at index 2, behind {9, 9} and {1, 2}. A null source clears the ranges.
TEST(RuleRecord, SizeRangesAreCopiedInOrder) {
    const SizeRangeList source = {{1, 2}, {30, 40}};
    ST_FILTER_PAGE filter;
    filter.SetSizeRanges(&source);
    SizeRangeList out = {{9, 9}};
    filter.CopySizeRanges(out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[2].minSize, 30);
    EXPECT_EQ(out[2].maxSize, 40);
    filter.SetSizeRanges(nullptr);
    EXPECT_TRUE(filter.sizeRanges.empty());
    EXPECT_EQ(ST_FILTER_FILE_SIZE_RANGE().maxSize, 2);
}

// The setter builds the whole mask anew and compares each argument with 1, so other nonzero values
// count as off: a 2 for the first day turns 0x7F into 0.
TEST(RuleRecord, WeekDaysCountOnlyArgumentsEqualToOne) {
    ST_SCHEDULING_PAGE s;
    s.weekDays = 0x7F;
    s.SetWeekDays(2, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(s.weekDays, 0);
    // The first, third and seventh arguments give bits 0, 2 and 6, together 0x45.
    s.SetWeekDays(1, 0, 1, 0, 0, 0, 1);
    EXPECT_EQ(s.weekDays, 0x01 | 0x04 | 0x40);
    // The nines show that the getter writes a 0 for an unset day as well as a 1 for a set one.
    std::int32_t d[7] = {9, 9, 9, 9, 9, 9, 9};
    s.GetWeekDays(d[0], d[1], d[2], d[3], d[4], d[5], d[6]);
    EXPECT_EQ(std::vector<int>(d, d + 7), (std::vector<int>{1, 0, 1, 0, 0, 0, 1}));
}

// Reading an identifier changes the record: the getter writes the trimmed text back to the field.
// Code that needs the stored blanks has to read the field before it calls the getter.
TEST(RuleRecord, EntryIdGettersTrimTheRecordButSettersKeepBlanks) {
    ST_SELECTED_STORE_PATH_DEAILS f;
    f.SetFolderEntryID("ABCD  ");
    // This check must come before the getter call, which removes the two blanks from the field
    // itself.
    EXPECT_EQ(f.folderEntryId, "ABCD  ");
    EXPECT_EQ(f.GetFolderEntryID(), "ABCD");
    EXPECT_EQ(f.folderEntryId, "ABCD");
    // Tabs and line feeds at the end are trimmed like spaces.
    f.SetStoreEntryID("EF\t\n ");
    EXPECT_EQ(f.GetStoreEntryID(), "EF");

    ST_ACTION_ON_MESSAGE_PAGE a;
    a.targetStoreEntryId = "S ";
    a.targetFolderEntryId = "F ";
    EXPECT_EQ(a.GetTargetStoreEntryID(), "S");
    EXPECT_EQ(a.GetTargetFolderEntryID(), "F");
    EXPECT_EQ(a.targetFolderEntryId, "F");

    ST_TREE_STORE_PATH_DEAILS node;
    EXPECT_EQ(node.checkState, 0);
    EXPECT_EQ(node.treeItem, nullptr);
    node.SetFolderEntryID("X ");
    EXPECT_EQ(node.GetFolderEntryID(), "X");
}

// The destination is replaced, not appended to, so "old" is gone and two entries remain. Only the
// two entry identifiers are trimmed; the stamp and the path keep their trailing blank.
TEST(RuleRecord, CopySourceFoldersTrimsIdentifiersInBothLists) {
    SourceFolderList source = {folder("{A} ", "S\\In ", "1 ", "2  "), folder("{B}", "S\\Out", "3", "4")};
    SourceFolderList destination = {folder("old", "old", "old", "old")};
    ST_RULE_INFO::CopySourceFolders(&source, destination);
    ASSERT_EQ(destination.size(), 2u);
    EXPECT_EQ(destination[0].storeStamp, "{A} ");
    EXPECT_EQ(destination[0].folderPath, "S\\In ");
    EXPECT_EQ(destination[0].storeEntryId, "1");
    EXPECT_EQ(destination[0].folderEntryId, "2");
    // The source is altered too: its "2  " has become "2", so a caller cannot count on its list
    // staying as it was.
    EXPECT_EQ(source[0].folderEntryId, "2");
    EXPECT_EQ(destination[1].folderPath, "S\\Out");
    // A null source leaves the destination empty, not unchanged.
    ST_RULE_INFO::CopySourceFolders(nullptr, destination);
    EXPECT_TRUE(destination.empty());
}

// Text held in the record is handed out only while its bit in filterFlags is set; without the bit
// the accessor returns empty text and the field keeps its contents.
TEST(RuleRecord, FilterListAccessorsFollowTheirBits) {
    ST_FILTER_PAGE f;
    f.senders = "a@x<orb>b@x";
    f.recipients = "c@x";
    f.subjects = "s";
    f.nameParts = "n";
    EXPECT_TRUE(f.GetSenderList().isEmpty());
    EXPECT_TRUE(f.GetRecipientList().isEmpty());
    f.filterFlags = FILTER_SENDER_LIST | FILTER_RECIPIENT_LIST;
    EXPECT_EQ(f.GetSenderList(), "a@x<orb>b@x");
    EXPECT_EQ(f.GetRecipientList(), "c@x");

    // The array starts uninitialised, so DecodeFlags has to write all six outputs even when no bit
    // is set. The two texts start as "old" to show that they are cleared.
    std::int32_t o[6];
    QString subjects = "old", parts = "old";
    f.filterFlags = 0;
    f.DecodeFlags(o[0], o[1], o[2], o[3], o[4], o[5], subjects, parts);
    EXPECT_EQ(std::vector<int>(o, o + 6), std::vector<int>(6, 0));
    EXPECT_TRUE(subjects.isEmpty());
    EXPECT_TRUE(parts.isEmpty());
    // The mask is 0x75. The name parts come out as "n", while the subjects stay empty although the
    // record holds "s", because their bit is not among these.
    f.filterFlags = 0x01 | 0x04 | 0x10 | 0x20 | 0x40;
    f.DecodeFlags(o[0], o[1], o[2], o[3], o[4], o[5], subjects, parts);
    EXPECT_EQ(std::vector<int>(o, o + 6), (std::vector<int>{1, 0, 1, 0, 1, 1}));
    EXPECT_TRUE(subjects.isEmpty());
    EXPECT_EQ(parts, "n");
}

// GetFields returns the compress flag. While it is 0 the caller gets empty texts and the default
// minimum of 5, not the 9 and the password that the record holds.
TEST(RuleRecord, ArchiveFieldsAreHandedOutOnlyWhenCompressing) {
    ST_ARCHIVE_PAGE a{0, "Message Date", "secret ", 9, "<*.zip>", "dd"};
    QString date = "x", name = "x", pw = "x", confirm = "x", excluded = "x";
    std::int32_t minSize = 0;
    EXPECT_EQ(a.GetFields(date, name, pw, confirm, minSize, excluded), 0);
    EXPECT_TRUE((date + name + pw + confirm + excluded).isEmpty());
    EXPECT_EQ(minSize, 5);
    a.compress = 1;
    EXPECT_EQ(a.GetFields(date, name, pw, confirm, minSize, excluded), 1);
    // The password keeps its trailing blank, unlike the entry identifiers, and is given out twice,
    // the second time as its confirmation.
    EXPECT_EQ(pw, "secret ");
    EXPECT_EQ(confirm, "secret ");
    EXPECT_EQ(minSize, 9);
    EXPECT_EQ(name, "Message Date");
    EXPECT_EQ(excluded, "<*.zip>");
    EXPECT_EQ(date, "dd");
}

// Lists are appended to, while plain values are overwritten: the 5 in create becomes 0. A caller
// that wants only the record's variables must pass an empty list.
TEST(RuleRecord, GettersAppendToTheCallersLists) {
    ST_TARGET_PAGE t;
    t.subFolderVariables = {"Sender Name", "Message Date"};
    QStringList vars = {"kept"};
    std::int32_t create = 5;
    QString folder, date;
    t.GetFields(create, folder, date, vars);
    EXPECT_EQ(vars, QStringList({"kept", "Sender Name", "Message Date"}));
    EXPECT_EQ(create, 0);

    ST_FILE_RENAMING_PAGE n;
    n.nameVariables = {"File Name"};
    std::int32_t mode = 9;
    // The list still holds three entries from the call above, so the new variable is expected at
    // its end.
    n.GetFields(mode, vars, date);
    EXPECT_EQ(vars.last(), "File Name");
    EXPECT_EQ(mode, 0);
}

TEST(RuleRecord, StripTrailingBackslashesCutsOnlyTheFinalRun) {
    // In these literals each pair of backslashes is one character: the first row ends in three and
    // loses them all, the second keeps its leading pair and inner separators, and a lone backslash
    // becomes empty text.
    const std::pair<const char*, const char*> table[] = {
        {"/home/u/Saved\\\\\\", "/home/u/Saved"},
        {"\\\\server\\share\\folder", "\\\\server\\share\\folder"},
        {"\\", ""},
        {"", ""},
        {"a\\b\\", "a\\b"}};
    for (const auto& [in, out] : table) {
        QString text = QString::fromUtf8(in);
        StripTrailingBackslashes(text);
        EXPECT_EQ(text, QString::fromUtf8(out)) << in;
    }
}

// The two list forms differ. In a variable list a backslash ends each item, so text after the last
// one is dropped; in a file type list a comma separates items, so text after the last comma
// counts, even when it is empty.
TEST(RuleRecord, ListEncodings) {
    const struct {
        const char* text;
        QStringList items;
    } variables[] = {{"Sender Name\\Message Date\\", {"Sender Name", "Message Date"}},
                     {"Sender Name\\Message Date", {"Sender Name"}},
                     {"Sender Name", {}},
                     {"", {}},
                     {"\\\\", {"", ""}}};
    // Without the final backslash "Message Date" is lost, and two backslashes alone yield two
    // empty items.
    for (const auto& c : variables)
        EXPECT_EQ(SplitVariableList(QString::fromUtf8(c.text)), c.items) << c.text;
    EXPECT_EQ(JoinVariableList({"Sender Name", "Message Date"}), "Sender Name\\Message Date\\");
    EXPECT_EQ(JoinVariableList({}), "");

    EXPECT_EQ(JoinFileTypes({"jpg", "png"}), "jpg,png");
    EXPECT_EQ(JoinFileTypes({}), "");
    EXPECT_EQ(SplitFileTypes("jpg,png,"), QStringList({"jpg", "png", ""}));
    // Empty text splits into one empty item, so an empty type list that is joined and split again
    // comes back with one entry.
    EXPECT_EQ(SplitFileTypes(""), QStringList({""}));
    EXPECT_EQ(SplitFileTypes("jpg"), QStringList({"jpg"}));
}

// Changes are made inside nested lists, two levels down for the file types, because shared
// elements would show only there.
TEST(RuleRecord, RecordsCopyDeeply) {
    ST_RULE_INFO a;
    fillEverything(a);
    ST_RULE_INFO b = a;
    b.sourceFolders[0].folderPath = "changed";
    b.filterPage.categories[0].fileTypes.clear();
    EXPECT_EQ(a.sourceFolders[0].folderPath, "Store\\Inbox");
    EXPECT_EQ(a.filterPage.categories[0].fileTypes, QStringList({"jpg"}));
}

}  // namespace
