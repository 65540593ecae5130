/*
 * Pins the byte layout of the hand-over file in its run and restore forms, and what the reader
 * makes of short or contradictory bytes. The round-trip tests go through the real file at the path
 * GetHandOverFilePath gives, while the parameterised suites feed byte arrays straight to the Parse
 * functions. The file tests share that one path, so each relies on the reader deleting what the
 * test wrote. Expected bytes are put together with BinaryWriter from plain numbers and texts.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "common/control/ControlProtocol.h"
#include "common/control/HandOverFile.h"
#include "platform/win/BinaryRecord.h"

using platform::win::BinaryWriter;

namespace {

// Packs the values in order at four bytes each, so that a record's header can be written in a test
// as a plain list of numbers.
QByteArray ints(std::initializer_list<std::int32_t> values) {
    BinaryWriter w;
    for (std::int32_t v : values) w.writeI32(v);
    return w.take();
}

// With zero set to false the code units are written bare, which lets a case build a text that runs
// on to the end of the file or straight into the next text.
QByteArray utf16(const QString& s, bool zero = true) {
    BinaryWriter w;
    if (zero)
        w.writeString(s);
    else
        for (QChar c : s) w.writeU16(c.unicode());
    return w.take();
}

}  // namespace

TEST(HandOverFile, RunLayoutWithThreeRulesIs32BytesAndRoundTripsThroughTheFile) {
    ST_RUN_OPTIONS options;
    options.ownerWindow = 1311;
    options.messageScope = MESSAGE_SCOPE_UNREAD;
    options.ignoreProcessed = 0;
    options.skipRollback = 1;
    const QList<std::int32_t> ids = {7, 3, 12};
    const QByteArray bytes = BuildRunHandOver(options, ids);
    // Owner window, scope, the two flags and the count, then the ids in the order given: 8 values
    // of 4 bytes make the 32 bytes expected of the file below. The test sets no ruleCount, so the
    // 3 comes from the length of the list.
    EXPECT_EQ(bytes, ints({1311, 2, 0, 1, 3, 7, 3, 12}));
    ASSERT_TRUE(WriteRunHandOverFile(options, ids));
    const QString path = GetHandOverFilePath();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/tavrin/tmp/TavrinRuleIDs.txt"))) << path.toStdString();
    EXPECT_EQ(QFileInfo(path).size(), 32);

    ST_RUN_OPTIONS read;
    QList<std::int32_t> readIds;
    ASSERT_TRUE(ReadRunHandOverFile(read, readIds));
    EXPECT_EQ(read.ownerWindow, 1311);
    EXPECT_EQ(read.messageScope, 2);
    EXPECT_EQ(read.ignoreProcessed, 0);
    EXPECT_EQ(read.skipRollback, 1);
    EXPECT_EQ(read.ruleCount, 3);
    EXPECT_EQ(readIds, ids);
    EXPECT_FALSE(QFile::exists(path)) << "the reader deletes the file";
    EXPECT_FALSE(ReadRunHandOverFile(read, readIds)) << "a missing file reads nothing";
}

TEST(HandOverFile, RestoreLayoutOfOneFolderIs84BytesWithIdentifiersTrimmed) {
    ST_RESTORE_HANDOVER_HEADER header;
    header.restoreKind = RESTORE_FROM_SHORTCUTS;
    header.ownerWindow = 99;
    const ST_HANDOVER_FOLDER folder{QStringLiteral("0123456789  "), QStringLiteral("ABCDEFGHIJKL \t"),
                                    QStringLiteral("PST\\a")};
    const QByteArray bytes = BuildRestoreHandOver(header, {folder});
    ASSERT_EQ(bytes.size(), 84);
    // Trailing blanks and the tab are dropped before the lengths are counted, and each length
    // includes the zero: 10 + 1, 12 + 1 and 5 + 1. The six numbers take 24 bytes and the 30 code
    // units 60, together 84.
    EXPECT_EQ(bytes.left(24), ints({1, 99, 1, 11, 13, 6}));

    // The second folder has only empty texts, to show that such an entry still keeps its place in
    // the list and in the count.
    ASSERT_TRUE(
        WriteRestoreHandOverFile(header, {folder, ST_HANDOVER_FOLDER{QString(), QString(), QString()}}));
    ST_RESTORE_HANDOVER_HEADER read;
    QList<ST_HANDOVER_FOLDER> folders;
    ASSERT_TRUE(ReadRestoreHandOverFile(read, folders));
    EXPECT_EQ(read.restoreKind, 1);
    EXPECT_EQ(read.ownerWindow, 99);
    EXPECT_EQ(read.folderCount, 2);
    ASSERT_EQ(folders.size(), 2);
    EXPECT_EQ(folders[0].storeEntryId, QStringLiteral("0123456789"));
    EXPECT_EQ(folders[0].folderEntryId, QStringLiteral("ABCDEFGHIJKL"));
    EXPECT_EQ(folders[0].folderPath, QStringLiteral("PST\\a"));
    EXPECT_TRUE(folders[1].storeEntryId.isEmpty() && folders[1].folderPath.isEmpty());
    EXPECT_FALSE(QFile::exists(GetHandOverFilePath()));
}

TEST(HandOverFile, NoTemporaryFolderWritesNothing) {
    const QByteArray old = qgetenv("XDG_CACHE_HOME");
    // /dev/null is a device and not a folder, so no cache folder can be made beneath it.
    qputenv("XDG_CACHE_HOME", "/dev/null/cache");
    EXPECT_TRUE(GetHandOverFilePath().isEmpty());
    EXPECT_FALSE(WriteRunHandOverFile(ST_RUN_OPTIONS{}, {1}));
    ST_RUN_OPTIONS options;
    QList<std::int32_t> ids;
    EXPECT_FALSE(ReadRunHandOverFile(options, ids));
    // The variable belongs to the whole process, so tests that run later would otherwise find no
    // hand-over path either.
    qputenv("XDG_CACHE_HOME", old);
}

// One file content and what the run reader must make of it; the four numbers are the expected
// option values in file order.
struct RunCase {
    const char* name;
    QByteArray bytes;
    std::int32_t owner, scope, ignore, skip;
    QList<std::int32_t> ids;
};

// googletest finds this overload by the argument's type and prints the name instead of dumping the
// object's bytes.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class RunHandOverRead : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunHandOverRead, StaysWithinItsBytes) {
    const RunCase& c = GetParam();
    ST_RUN_OPTIONS options;
    QList<std::int32_t> ids;
    ParseRunHandOver(c.bytes, options, ids);
    EXPECT_EQ(options.ownerWindow, c.owner);
    EXPECT_EQ(options.messageScope, c.scope);
    EXPECT_EQ(options.ignoreProcessed, c.ignore);
    EXPECT_EQ(options.skipRollback, c.skip);
    EXPECT_EQ(ids, c.ids);
}

// An option the bytes do not wholly contain keeps its preset: with 4 + 4 + 2 bytes owner and scope
// are read and ignoreProcessed stays 1. Ids behave differently: the one in which the bytes end is
// listed as 0 and ends the list, so a count of 0x7FFFFFFF followed by a single id gives {7, 0}.
INSTANTIATE_TEST_SUITE_P(
    ShortAndHostileFiles, RunHandOverRead,
    ::testing::Values(
        RunCase{"empty_keeps_presets", QByteArray(), 0, 0, 1, 0, {}},
        RunCase{"header_cut_inside_third_field", ints({5, 1}) + QByteArray(2, '\0'), 5, 1, 1, 0, {}},
        RunCase{"count_zero", ints({5, 1, 0, 0, 0, 9}), 5, 1, 0, 0, {}},
        RunCase{"count_negative", ints({5, 1, 0, 0, -3, 9, 9}), 5, 1, 0, 0, {}},
        RunCase{
            "count_three_two_ids_reads_third_as_zero", ints({5, 0, 1, 0, 3, 7, 8}), 5, 0, 1, 0, {7, 8, 0}},
        RunCase{"id_cut_in_half", ints({5, 0, 1, 0, 2, 7}) + QByteArray("\x01\x02", 2), 5, 0, 1, 0, {7, 0}},
        RunCase{
            "count_huge_ends_at_the_end_of_the_file", ints({5, 0, 1, 0, 0x7FFFFFFF, 7}), 5, 0, 1, 0, {7, 0}},
        RunCase{"extra_bytes_after_the_ids_ignored", ints({5, 0, 1, 0, 1, 7, 8, 9}), 5, 0, 1, 0, {7}}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// The count is the header's number exactly as read, even when it is negative or larger than the
// number of folders listed.
struct RestoreCase {
    const char* name;
    QByteArray bytes;
    std::int32_t count;
    QList<QStringList> folders;  // store id, folder id, path
};

void PrintTo(const RestoreCase& c, std::ostream* os) { *os << c.name; }

class RestoreHandOverRead : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(RestoreHandOverRead, StaysWithinItsBytes) {
    const RestoreCase& c = GetParam();
    ST_RESTORE_HANDOVER_HEADER header;
    QList<ST_HANDOVER_FOLDER> folders;
    ParseRestoreHandOver(c.bytes, header, folders);
    EXPECT_EQ(header.folderCount, c.count);
    // Each folder becomes a list of three texts, so that the whole result is compared and printed
    // by one expectation.
    QList<QStringList> seen;
    for (const ST_HANDOVER_FOLDER& f : folders) seen.append({f.storeEntryId, f.folderEntryId, f.folderPath});
    EXPECT_EQ(seen, c.folders);
}

// The three lengths come before the texts and count code units with the zero: 3 for AB, 2 for C
// and 4 for the path.
const QByteArray kEntry = ints({3, 2, 4}) + utf16(QStringLiteral("AB")) + utf16(QStringLiteral("C")) +
                          utf16(QStringLiteral("P\\x"));
const QStringList kEntryTexts = {QStringLiteral("AB"), QStringLiteral("C"), QStringLiteral("P\\x")};
// A null QString compares equal to an empty one, so this matches texts that were read with no
// characters.
const QStringList kEmpty = {QString(), QString(), QString()};

// When the bytes end between two entries, one empty entry is still listed, whatever the count
// says. A negative length also yields one empty entry and ends the read, although a good entry
// follows it. A length beyond the data takes what remains: 0x40000000 over six bytes gives "abc",
// the two texts after it are empty, and the second counted folder is not listed. Half a code unit
// at the end is dropped.
INSTANTIATE_TEST_SUITE_P(
    ShortAndHostileFiles, RestoreHandOverRead,
    ::testing::Values(
        RestoreCase{"empty", QByteArray(), 0, {}}, RestoreCase{"count_zero", ints({0, 1, 0}) + kEntry, 0, {}},
        RestoreCase{"count_negative", ints({0, 1, -1}) + kEntry, -1, {}},
        RestoreCase{"one_entry", ints({0, 1, 1}) + kEntry, 1, {kEntryTexts}},
        RestoreCase{
            "count_two_one_entry_lists_an_empty_second", ints({0, 1, 2}) + kEntry, 2, {kEntryTexts, kEmpty}},
        RestoreCase{"count_huge_ends_at_the_end_of_the_file",
                    ints({0, 1, 0x7FFFFFFF}) + kEntry,
                    0x7FFFFFFF,
                    {kEntryTexts, kEmpty}},
        RestoreCase{"zero_lengths_are_empty_texts", ints({0, 1, 1, 0, 0, 0}), 1, {kEmpty}},
        RestoreCase{"negative_length_ends_the_read",
                    ints({0, 1, 3, -5, 2, 2}) + utf16(QStringLiteral("Z")) + kEntry,
                    3,
                    {kEmpty}},
        RestoreCase{"oversized_length_takes_what_remains",
                    ints({0, 1, 2, 0x40000000, 1, 1}) + utf16(QStringLiteral("abc"), false),
                    2,
                    {{QStringLiteral("abc"), QString(), QString()}}},
        RestoreCase{"text_without_zero_is_kept_whole",
                    ints({0, 1, 1, 2, 1, 1}) + utf16(QStringLiteral("xy"), false) + utf16(QString()) +
                        utf16(QString()),
                    1,
                    {{QStringLiteral("xy"), QString(), QString()}}},
        RestoreCase{"lengths_cut_short", ints({0, 1, 1, 3}) + QByteArray(1, '\0'), 1, {kEmpty}},
        RestoreCase{"odd_byte_at_the_end",
                    ints({0, 1, 1, 2, 1, 1}) + QByteArray("a\0b", 3),
                    1,
                    {{QStringLiteral("a"), QString(), QString()}}}),
    [](const ::testing::TestParamInfo<RestoreCase>& info) { return std::string(info.param.name); });

TEST(RuleIdNotice, IsTheIdAndSixteenZeroBytes) {
    const QByteArray bytes = ST_RULE_ID_NOTICE{-77}.toBytes();
    ASSERT_EQ(bytes.size(), ST_RULE_ID_NOTICE::kSize);
    EXPECT_EQ(bytes.left(4), ints({-77}));
    EXPECT_EQ(bytes.mid(4), QByteArray(16, '\0'));
    ST_RULE_ID_NOTICE notice;
    // 20 is the full size, 4 bytes of id and 16 zeros; the two refusals below cover a size under
    // it and a null pointer that comes with a full size.
    ASSERT_TRUE(ST_RULE_ID_NOTICE::fromBytes(bytes.constData(), 20, notice));
    EXPECT_EQ(notice.ruleId, -77);
    EXPECT_FALSE(ST_RULE_ID_NOTICE::fromBytes(bytes.constData(), 3, notice));
    EXPECT_FALSE(ST_RULE_ID_NOTICE::fromBytes(nullptr, 20, notice));
}
