/*
 * Checks how each page of a rule is packed into database columns by GetColumns and unpacked by
 * SetFromColumns. Several flags share one mode number, so the tables list the combinations
 * together with the number each must give, including those that can't be told apart afterwards.
 * Other tests cover trimming, separators and the cases where writing changes the record itself. No
 * database is involved: the columns are plain local variables.
 */
#include <gtest/gtest.h>

#include "common/rules/RuleRecord.h"

namespace {

struct ArchiveCase {
    const char* name;
    ST_ARCHIVE_PAGE record;
    // Expected column value: 0 for no archive, 1 for one archive per attachment, 2 for a named
    // archive.
    int mode;
    const char *zipName, *password;
    int minSize;
    const char *excluded, *dateFormat;
};

class ArchiveColumns : public ::testing::TestWithParam<ArchiveCase> {};

// The outputs start at -1 and "x", so a column that a mode forgets to write shows up as a
// mismatch.
TEST_P(ArchiveColumns, WritesTheModesColumns) {
    const ArchiveCase& c = GetParam();
    std::int32_t mode = -1, minSize = -1;
    QString zipName = "x", password = "x", excluded = "x", date = "x";
    c.record.GetColumns(mode, zipName, password, minSize, excluded, date);
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(zipName, QString::fromUtf8(c.zipName));
    EXPECT_EQ(password, QString::fromUtf8(c.password));
    EXPECT_EQ(minSize, c.minSize);
    EXPECT_EQ(excluded, QString::fromUtf8(c.excluded));
    EXPECT_EQ(date, QString::fromUtf8(c.dateFormat));
}

// Only a compress value of exactly 1 turns archiving on; 2 is written as off. When off, the
// record's own 9 is replaced by a size of 5 and the texts are emptied. When on, the archive name
// picks the mode: an empty name gives 1 and drops the date format, a filled one gives 2 and keeps
// it. The password keeps its blanks.
INSTANTIATE_TEST_SUITE_P(
    Table, ArchiveColumns,
    ::testing::Values(
        ArchiveCase{"Off", {0, "Message Date", "pw", 9, "<*.zip>", "dd"}, 0, "", "", 5, "", ""},
        ArchiveCase{
            "FlagTwoCountsAsOff", {2, "Message Date", "pw", 9, "<*.zip>", "dd"}, 0, "", "", 5, "", ""},
        ArchiveCase{
            "OneArchivePerAttachment", {1, "", " pw ", 9, "<*.zip>", "dd"}, 1, "", " pw ", 9, "<*.zip>", ""},
        ArchiveCase{
            "NamedArchive", {1, "Message Date", "pw", 0, "", "dd"}, 2, "Message Date", "pw", 0, "", "dd"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ArchiveColumnsRead, ModesTakeOnlyTheirFieldsAndNeverTrimThePassword) {
    const ST_ARCHIVE_PAGE before{0, "keepName", "keepPw", 7, "keepEx", "keepDate"};
    ST_ARCHIVE_PAGE a = before;
    // Mode 1 ignores the name and date columns, so "zn" and "df" must not reach the record. The
    // file types lose their trailing blanks, the password does not.
    a.SetFromColumns(1, "zn", " pw  ", 12, "<*.rar>  ", "df");
    EXPECT_EQ(a.compress, 1);
    EXPECT_EQ(a.zipPassword, " pw  ");
    EXPECT_EQ(a.minSizeKb, 12);
    EXPECT_EQ(a.excludedFileTypes, "<*.rar>");
    EXPECT_EQ(a.zipNameVariable, "keepName");
    EXPECT_EQ(a.dateFormat, "keepDate");

    a = before;
    a.SetFromColumns(2, "zn", "pw", 12, "", "df");
    EXPECT_EQ(a.zipNameVariable, "zn");
    EXPECT_EQ(a.dateFormat, "df");

    // Unknown modes such as 3 and -1 act like 0. The flag is raised first to prove that it gets
    // cleared, while the remaining fields keep their values.
    for (int mode : {0, 3, -1}) {
        a = before;
        a.compress = 1;
        a.SetFromColumns(mode, "zn", "pw", 12, "", "df");
        EXPECT_EQ(a.compress, 0);
        EXPECT_EQ(a.zipPassword, "keepPw");
        EXPECT_EQ(a.minSizeKb, 7);
    }
}

struct ActionCase {
    const char* name;
    int markRead, markUnread;
    const char *copyPath, *movePath;
    int del, shortcut, text;
    int markMode, copyMoveMode;
    const char* path;
    int attachmentAction;
};

class ActionColumns : public ::testing::TestWithParam<ActionCase> {};

// Writes the flags, then reads the columns into a second page. The expected result is worked out
// from the columns, not from the original flags, because contradictory flags are lost in the
// encoding.
TEST_P(ActionColumns, EncodeAndDecode) {
    const ActionCase& c = GetParam();
    ST_ACTION_ON_MESSAGE_PAGE a;
    a.markRead = c.markRead;
    a.markUnread = c.markUnread;
    a.copyToFolderPath = QString::fromUtf8(c.copyPath);
    a.moveToFolderPath = QString::fromUtf8(c.movePath);
    a.deleteAttachments = c.del;
    a.leaveShortcut = c.shortcut;
    a.leaveTextDescription = c.text;
    a.flagColour = 5;
    std::int32_t mark = -1, colour = -1, copyMove = -1, action = -1;
    QString path = "x";
    a.GetColumns(mark, colour, copyMove, path, action);
    EXPECT_EQ(mark, c.markMode);
    EXPECT_EQ(colour, 5);
    EXPECT_EQ(copyMove, c.copyMoveMode);
    EXPECT_EQ(path, QString::fromUtf8(c.path));
    EXPECT_EQ(action, c.attachmentAction);

    ST_ACTION_ON_MESSAGE_PAGE b;
    b.reservedText = "dropped by the reset";
    // The added blanks stand for a padded column and must be gone from whichever path is filled.
    b.SetFromColumns(mark, colour, copyMove, path + "  ", action);
    EXPECT_TRUE(b.reservedText.isEmpty());
    EXPECT_EQ(b.markRead, mark == 1 ? 1 : 0);
    EXPECT_EQ(b.markUnread, mark == 2 ? 1 : 0);
    EXPECT_EQ(b.flagColour, 5);
    EXPECT_EQ(b.copyToFolderPath, copyMove == 1 ? QString::fromUtf8(c.path) : QString());
    EXPECT_EQ(b.moveToFolderPath, copyMove == 2 ? QString::fromUtf8(c.path) : QString());
    EXPECT_EQ(b.deleteAttachments, action != 0 ? 1 : 0);
    EXPECT_EQ(b.leaveShortcut, action == 2 ? 1 : 0);
    EXPECT_EQ(b.leaveTextDescription, action == 3 ? 1 : 0);
}

// Contradictions cancel out: both marks give 0, and both paths give 0 with an empty path. With
// both leave flags set, the deletion remains but is stored as plain 1. A delete flag of 2 does not
// count as set, so the shortcut flag beside it is dropped and the action is 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ActionColumns,
    ::testing::Values(ActionCase{"Nothing", 0, 0, "", "", 0, 0, 0, 0, 0, "", 0},
                      ActionCase{"ReadCopyDelete", 1, 0, "S\\Copy  ", "", 1, 0, 0, 1, 1, "S\\Copy", 1},
                      ActionCase{"UnreadMoveShortcut", 0, 1, "", "S\\Move", 1, 1, 0, 2, 2, "S\\Move", 2},
                      ActionCase{"BothMarksBothPathsBothLeaves", 1, 1, "S\\C", "S\\M", 1, 1, 1, 0, 0, "", 1},
                      ActionCase{"TextDescription", 0, 0, "", "", 1, 0, 1, 0, 0, "", 3},
                      ActionCase{"LeavesWithoutDeleteAreNotStored", 2, 0, "", "", 2, 1, 0, 0, 0, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Writing is not free of side effects: GetColumns trims the path inside the record, the tab
// included, and not just in the output.
TEST(ActionColumnsWrite, TrimsTheWrittenPathInTheRecord) {
    ST_ACTION_ON_MESSAGE_PAGE a;
    a.moveToFolderPath = "S\\Move \t";
    std::int32_t m, f, c, x;
    QString path;
    a.GetColumns(m, f, c, path, x);
    EXPECT_EQ(a.moveToFolderPath, "S\\Move");
}

struct LogCase {
    const char* name;
    int enable, event, software;
    int mode;
};

class LogModeWrite : public ::testing::TestWithParam<LogCase> {};

// The failure flag is left at its default, for which the written column is 1.
TEST_P(LogModeWrite, EncodesTheLogFlags) {
    const LogCase& c = GetParam();
    ST_OTHER_PAGE o;
    o.enableLog = c.enable;
    o.eventLog = c.event;
    o.softwareLog = c.software;
    QString a, b, z;
    std::int32_t mode = -1, failure = -1;
    o.GetColumns(a, b, z, mode, failure);
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(failure, 1);
}

// The event log counts 1 and the software log 2, so both make 3. An enabled page with neither is
// written as 2 and would read back with the software log on. An enable value of 2 counts as
// disabled.
INSTANTIATE_TEST_SUITE_P(Table, LogModeWrite,
                         ::testing::Values(LogCase{"Disabled", 0, 1, 1, 0}, LogCase{"EnableTwo", 2, 1, 1, 0},
                                           LogCase{"EventOnly", 1, 1, 0, 1}, LogCase{"Both", 1, 1, 1, 3},
                                           LogCase{"SoftwareOnly", 1, 0, 1, 2},
                                           LogCase{"Neither", 1, 0, 0, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Any mode outside 0 to 2, here 3, 7 and -1, switches both logs on. The failure column is reduced
// to 0 or 1, so 5 becomes 1.
TEST(OtherColumns, ReadDecodesEveryLogModeAndTheFailureFlag) {
    const struct {
        int mode, enable, event, software;
    } table[] = {{0, 0, 0, 0}, {1, 1, 1, 0}, {2, 1, 0, 1}, {3, 1, 1, 1}, {7, 1, 1, 1}, {-1, 1, 1, 1}};
    for (const auto& c : table) {
        ST_OTHER_PAGE o;
        o.SetFromColumns("", "f", "z", c.mode, 5);
        // The mode is added to the message because a failure inside the loop would not tell which
        // row it came from.
        EXPECT_EQ(o.enableLog, c.enable) << c.mode;
        EXPECT_EQ(o.eventLog, c.event) << c.mode;
        EXPECT_EQ(o.softwareLog, c.software) << c.mode;
        EXPECT_EQ(o.failureOnlyLog, 1);
        EXPECT_TRUE(o.folderNameToken.isEmpty());
    }
    ST_OTHER_PAGE o;
    o.SetFromColumns("a", "b", "c", 3, 0);
    EXPECT_EQ(o.failureOnlyLog, 0);
}

// Only the end of the folder token is cut: the inner full stop of "a.b..." stays, and the file
// token "f.." is left alone.
TEST(OtherColumns, FolderTokenLosesItsFinalFullStopsInTheRecord) {
    ST_OTHER_PAGE o;
    o.folderNameToken = "a.b...";
    o.fileNameToken = "f..";
    QString folder, file, zip;
    std::int32_t mode, failure;
    o.GetColumns(folder, file, zip, mode, failure);
    EXPECT_EQ(folder, "a.b");
    EXPECT_EQ(o.folderNameToken, "a.b");
    EXPECT_EQ(file, "f..");
}

TEST(TargetColumns, RoundTripAndReadTrimming) {
    ST_TARGET_PAGE t;
    t.createSubFolders = 2;
    t.targetFolder = "/srv/saved";
    t.dateFormat = "yyyy-mm";
    t.subFolderVariables = {"Sender Name", "Message Date"};
    QString folder, vars, date;
    std::int32_t create = -1;
    t.GetColumns(folder, create, vars, date);
    EXPECT_EQ(create, 0);
    // Each variable is followed by a backslash, the last one included; the reader depends on that.
    EXPECT_EQ(vars, "Sender Name\\Message Date\\");

    ST_TARGET_PAGE r;
    r.SetFromColumns(folder + "  ", true, vars + " \t", date);
    EXPECT_EQ(r.targetFolder, "/srv/saved");
    EXPECT_EQ(r.createSubFolders, 1);
    EXPECT_EQ(r.subFolderVariables, t.subFolderVariables);
    EXPECT_EQ(r.dateFormat, "yyyy-mm");
    // Without its closing backslash the last variable is dropped, so "Message Date" is lost here.
    // In the read above, the blanks after the final backslash had to be trimmed first.
    r.SetFromColumns(folder, false, "Sender Name\\Message Date", date);
    EXPECT_EQ(r.subFolderVariables, QStringList({"Sender Name"}));
}

TEST(RenamingColumns, RoundTrip) {
    // The record lists the counter format before ifFileExists, but the columns pass them the other
    // way round; mind the order when adding a field.
    ST_FILE_RENAMING_PAGE n{2, {"File Name", "Message Date"}, "dd", "%04x", 1};
    std::int32_t mode, exists;
    QString vars, date, counter;
    n.GetColumns(mode, vars, date, exists, counter);
    ST_FILE_RENAMING_PAGE r;
    r.SetFromColumns(mode, vars, date, exists, counter);
    EXPECT_EQ(r.renamingMode, 2);
    EXPECT_EQ(r.nameVariables, n.nameVariables);
    EXPECT_EQ(r.dateFormat, "dd");
    EXPECT_EQ(r.ifFileExists, 1);
    EXPECT_EQ(r.counterFormat, "%04x");
}

// An empty list does not survive the round trip: it is written as an empty text, and splitting
// that gives one empty type. Code that tests for "no types" after reading must expect a list of
// size 1.
TEST(BlockColumns, EmptyTypeListComesBackAsOneEmptyType) {
    ST_FILTER_BLOCK_PAGE c;
    c.SetFields("Docs", {}, 1);
    QString name, types;
    std::int32_t exclude = -1;
    c.GetColumns(name, types, exclude);
    EXPECT_TRUE(types.isEmpty());
    EXPECT_EQ(exclude, 1);
    ST_FILTER_BLOCK_PAGE r;
    r.SetFromColumns(name + " ", types, exclude);
    EXPECT_EQ(r.categoryName, "Docs");
    EXPECT_EQ(r.fileTypes, QStringList({""}));
    r.SetFromColumns("x", "doc,pdf  ", 0);
    EXPECT_EQ(r.fileTypes, QStringList({"doc", "pdf"}));
}

// Trailing tabs and line breaks are trimmed along with blanks, while the separator inside the
// subjects text is left as it is.
TEST(FilterColumns, ReadTrimsTheFourTexts) {
    ST_FILTER_PAGE f;
    f.SetFromColumns(0x41, "a<orb>b ", "n\t", "s@x ", "r@x\n");
    EXPECT_EQ(f.filterFlags, 0x41);
    EXPECT_EQ(f.subjects, "a<orb>b");
    EXPECT_EQ(f.nameParts, "n");
    EXPECT_EQ(f.senders, "s@x");
    EXPECT_EQ(f.recipients, "r@x");
}

}  // namespace
