/*
 * Checks the field conversions and the connection and recordset wrappers against fixed results.
 * Two parameterised suites pass one variant per row through ConvertFieldValue and compare the
 * number or text that comes out; a plain test covers the bool and date readers. The ADOWrapper
 * fixture builds and opens a fresh three-rule database in a temporary folder for each test, so a
 * test may change or delete rows without disturbing the next. The last test replaces the
 * registered connection class for a moment and must restore it, because that registration is
 * shared by the whole process.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "common/rules/ADODatabase.h"
#include "common/rules/ADOFieldConversion_p.h"
#include "common/rules/ADORecordset.h"
#include "common/rules/tests/RuleTestDatabase.h"
#include "platform/ado/Ado.h"

using platform::com::OleDateTime;
using platform::com::Variant;

namespace {

// ---- the conversion tables, one row per variant type

struct NumberCase {
    // Used as the suffix of the generated test name, so it must be unique within its table and
    // hold only letters, digits or underscores.
    const char* name;
    Variant value;
    long asLong;
    int asInt;
};

class NumberConversion : public ::testing::TestWithParam<NumberCase> {};

// Both outputs start at 12345, a value no row expects, so a reader that reports success without
// writing is caught.
TEST_P(NumberConversion, ReadsTheValueSlots) {
    const NumberCase& c = GetParam();
    long l = 12345;
    int i = 12345;
    EXPECT_EQ(ConvertFieldValue(c.value, l), 1);
    EXPECT_EQ(ConvertFieldValue(c.value, i), 1);
    EXPECT_EQ(l, c.asLong);
    EXPECT_EQ(i, c.asInt);
}

// The long and int readers take different widths of the same value. A 4-byte 70000 is 70000 as
// long but 70000 - 65536 = 4464 as int, because only the low 16 bits count. A short of -2 read as
// long is not sign-extended: 65536 - 2 = 65534. True is stored as -1, hence 65535 and -1. Text is
// not parsed: "42" gives 0, still with success.
INSTANTIATE_TEST_SUITE_P(Table, NumberConversion,
                         ::testing::Values(NumberCase{"Empty", Variant(), 0, 0},
                                           NumberCase{"Null", Variant::null(), 0, 0},
                                           NumberCase{"LongOf70000", Variant::fromI4(70000), 70000, 4464},
                                           NumberCase{"NegativeLong", Variant::fromI4(-5), -5, -5},
                                           NumberCase{"Int", Variant::fromInt(70000), 70000, 70000},
                                           NumberCase{"Short", Variant::fromI2(-2), 65534, -2},
                                           NumberCase{"YesNoTrue", Variant::fromBool(true), 65535, -1},
                                           NumberCase{"YesNoFalse", Variant::fromBool(false), 0, 0},
                                           NumberCase{"Byte", Variant::fromUI1(200), 200, 200},
                                           NumberCase{"UnsignedLong", Variant::fromUI4(0xFFFFFFFFu), -1, -1},
                                           NumberCase{"TextHasNoNumber", Variant::fromString("42"), 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TextCase {
    const char* name;
    Variant value;
    // Matters for the date rows only; an empty format selects the default date layout.
    const char* format;
    const char* text;
};

class TextConversion : public ::testing::TestWithParam<TextCase> {};

// The preset text shows that null and empty variants really clear the output instead of leaving it
// alone.
TEST_P(TextConversion, FormatsByType) {
    const TextCase& c = GetParam();
    QString out = "unchanged";
    EXPECT_EQ(ConvertFieldValue(c.value, out, QString::fromUtf8(c.format)), 1);
    EXPECT_EQ(out, QString::fromUtf8(c.text));
}

// A double is printed with twenty decimals, so 0.1 shows its nearest binary value, while a single
// of 0.5 stays short. Booleans become T or F. A date number out of range, such as 1e9 days, is
// still a success and yields the words "Invalid DateTime", so callers can't detect it from the
// return value.
INSTANTIATE_TEST_SUITE_P(
    Table, TextConversion,
    ::testing::Values(TextCase{"Null", Variant::null(), "", ""}, TextCase{"Empty", Variant(), "", ""},
                      TextCase{"Text", Variant::fromString("007 it's"), "", "007 it's"},
                      TextCase{"Short", Variant::fromI2(-7), "", "-7"},
                      TextCase{"Byte", Variant::fromUI1(255), "", "255"},
                      TextCase{"Long", Variant::fromI4(-70000), "", "-70000"},
                      TextCase{"Unsigned", Variant::fromUI4(4000000000u), "", "4000000000"},
                      TextCase{"Single", Variant::fromR4(0.5f), "", "0.5"},
                      TextCase{"DoubleTwentyDigits", Variant::fromR8(0.1), "", "0.10000000000000000555"},
                      TextCase{"YesNoTrue", Variant::fromBool(true), "", "T"},
                      TextCase{"YesNoFalse", Variant::fromBool(false), "", "F"},
                      TextCase{"DateDefaultFormat", Variant::fromDate(OleDateTime(2024, 3, 5, 14, 7, 9)), "",
                               "2024-03-05 14:07:09"},
                      TextCase{"DateOwnFormat", Variant::fromDate(OleDateTime(2024, 3, 5, 14, 7, 9)),
                               "%d/%m/%y", "05/03/24"},
                      TextCase{"InvalidDate", Variant::fromDate(1e9), "", "Invalid DateTime"}),
    [](const auto& info) { return std::string(info.param.name); });

// Two rules are kept apart here: a value of the wrong type returns 0 and leaves the output as it
// was, while a null returns 1 and resets the output, to false for a bool and to the Null status
// for a date.
TEST(FieldConversion, TypedReadersRefuseOtherTypesAndKeepTheirOutput) {
    bool b = true;
    EXPECT_EQ(ConvertFieldValue(Variant::fromI4(1), b), 0);
    EXPECT_TRUE(b);
    EXPECT_EQ(ConvertFieldValue(Variant::fromBool(true), b), 1);
    EXPECT_TRUE(b);
    EXPECT_EQ(ConvertFieldValue(Variant::null(), b), 1);
    EXPECT_FALSE(b);

    // Text that looks like a date is refused too; the reader accepts by variant type and does not
    // parse.
    OleDateTime d(2020, 1, 2);
    EXPECT_EQ(ConvertFieldValue(Variant::fromString("2020-01-02"), d), 0);
    EXPECT_EQ(d, OleDateTime(2020, 1, 2));
    EXPECT_EQ(ConvertFieldValue(Variant::null(), d), 1);
    EXPECT_EQ(d.status(), OleDateTime::Null);
    EXPECT_EQ(ConvertFieldValue(Variant::fromDate(OleDateTime(2024, 3, 5, 14, 7, 9)), d), 1);
    EXPECT_EQ(d, OleDateTime(2024, 3, 5, 14, 7, 9));

    QString text = "kept";
    EXPECT_EQ(ConvertFieldValue(Variant::fromBytes("x"), text, QString()), 0);
    EXPECT_EQ(text, "kept");
}

// ---- the wrapper on a database

class ADOWrapper : public ::testing::Test {
protected:
    // The ASSERTs stop a test before it runs on a half-built fixture. The rows carry the edge
    // cases: rule 2 has a NULL name and 70000, which doesn't fit 16 bits, and rule 3 has NULL in
    // its yes/no column.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = CreateRuleTestDatabase(dir.path());
        ASSERT_FALSE(path.isEmpty());
        ASSERT_TRUE(ExecuteOnTestDatabase(path,
                                          "INSERT INTO Tavrin_Rule_Info VALUES(1, 'a', 1, 0, 1);"
                                          "INSERT INTO Tavrin_Rule_Info VALUES(2, NULL, 2, 70000, 0);"
                                          "INSERT INTO Tavrin_Rule_Info VALUES(3, 'c', 3, 0, NULL);"));
        db.SetConnectionString(connection());
        ASSERT_EQ(db.Open(), 1);
    }

    QString connection() const { return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path; }

    // Declared before db on purpose: members are destroyed in reverse order, so the connection
    // goes away before the folder holding its file is removed.
    QTemporaryDir dir;
    QString path;
    CADODatabase db;
};

// Column indexes start at 0 and the type of the output argument picks the conversion, so one
// column can be read as bool, int or text.
TEST_F(ADOWrapper, ReadsColumnsOfTheCurrentRowAsAsked) {
    CADORecordset rs(&db);
    ASSERT_EQ(rs.Open("Select* from Tavrin_Rule_Info order by Rule_ID", {}, CADORecordset::openQuery), 1);
    ASSERT_EQ(rs.GetRecordCount(), 3u);
    bool processing = false;
    int asShort = 0;
    QString asText;
    EXPECT_EQ(rs.GetFieldValue(4, processing), 1);
    EXPECT_TRUE(processing);
    EXPECT_EQ(rs.GetFieldValue(4, asShort), 1);
    EXPECT_EQ(asShort, -1);
    EXPECT_EQ(rs.GetFieldValue(4, asText), 1);
    EXPECT_EQ(asText, "T");

    rs.MoveNext();
    QString name = "x";
    long type = 0;
    int typeShort = 0;
    EXPECT_EQ(rs.GetFieldValue(1, name), 1);
    EXPECT_TRUE(name.isEmpty());
    EXPECT_EQ(rs.GetFieldValue(3, type), 1);
    EXPECT_EQ(rs.GetFieldValue(3, typeShort), 1);
    EXPECT_EQ(type, 70000);
    EXPECT_EQ(typeShort, 4464);

    rs.MoveNext();
    // Set to true first, so that false afterwards proves the NULL was written as false.
    processing = true;
    EXPECT_EQ(rs.GetFieldValue(4, processing), 1);
    EXPECT_FALSE(processing);

    long missing = 77;
    // Index 9 lies past the last column. The call fails, the output keeps 77, and the error text
    // leads with the query that was open.
    EXPECT_EQ(rs.GetFieldValue(9, missing), 0);
    EXPECT_EQ(missing, 77);
    EXPECT_TRUE(
        rs.GetLastErrorText().startsWith("Query = Select* from Tavrin_Rule_Info order by Rule_ID\n"
                                         "CADORecordset Error\n\tCode = 800a0cc1\n"));
    // One more step leaves the cursor after row three, where reads fail; after Close they fail as
    // well.
    rs.MoveNext();
    EXPECT_EQ(rs.GetFieldValue(0, missing), 0);
    rs.Close();
    EXPECT_EQ(rs.GetFieldValue(0, missing), 0);
}

TEST_F(ADOWrapper, LeadingBlanksAndCapitalsStillMakeAPlainSelect) {
    CADORecordset rs(&db);
    ASSERT_EQ(rs.Open("  SELECT Rule_ID FROM Tavrin_Rule_Info", {}, CADORecordset::openUnknown), 1);
    EXPECT_EQ(rs.GetQuery(), "SELECT Rule_ID FROM Tavrin_Rule_Info");
    EXPECT_EQ(rs.GetRecordCount(), 3u);
    // An empty text reruns the last query.
    ASSERT_EQ(rs.Open(""), 1);
    EXPECT_EQ(rs.GetRecordCount(), 3u);
    // An open type of 9 is refused, whereas openTable below takes a bare table name in place of a
    // query.
    EXPECT_EQ(rs.Open("Tavrin_Rule_Info", {}, 9), 0);
    CADORecordset table(&db);
    ASSERT_EQ(table.Open("Tavrin_Target_Folder", {}, CADORecordset::openTable), 1);
    EXPECT_EQ(table.GetRecordCount(), 0u);
}

// The switch is set before Open so that the recordset never learns its count. Walking the rows
// moves the cursor, so it must be put back: the read after the count still has to find rule 1.
TEST_F(ADOWrapper, CountsByWalkingWhenTheProviderDoesNotKnow) {
    db.GetActiveConnection()->setReportsUnknownRecordCount(true);
    CADORecordset rs(&db);
    ASSERT_EQ(rs.Open("Select Rule_ID from Tavrin_Rule_Info order by Rule_ID", {}, CADORecordset::openQuery),
              1);
    EXPECT_EQ(rs.GetRecordCount(), 3u);
    long first = 0;
    EXPECT_EQ(rs.GetFieldValue(0, first), 1);
    EXPECT_EQ(first, 1);
    CADORecordset empty(&db);
    ASSERT_EQ(empty.Open("Select Rule_ID from Tavrin_Rule_Info where Rule_ID = 99", {}, 1), 1);
    EXPECT_EQ(empty.GetRecordCount(), 0u);
}

// Copying does not clone the cursor. MoveNext on the copy makes the original read rule 2, so code
// holding two copies must expect each to move the other.
TEST_F(ADOWrapper, CopiesShareTheRecordset) {
    CADORecordset rs;
    rs = CADORecordset(&db);
    ASSERT_EQ(rs.Open("Select Rule_ID from Tavrin_Rule_Info order by Rule_ID", {}, 1), 1);
    CADORecordset copy = rs;
    copy.MoveNext();
    long id = 0;
    rs.GetFieldValue(0, id);
    EXPECT_EQ(id, 2);
}

// The affected count belongs to the latest call: three updated rows first, then 0 after the
// failure, not the old 3.
TEST_F(ADOWrapper, ExecuteCountsRowsAndFailsWithTheConnectionInTheText) {
    EXPECT_EQ(db.Execute("UPDATE Tavrin_Rule_Info SET Rule_Type = 1"), 1);
    EXPECT_EQ(db.GetRecordsAffected(), 3);
    EXPECT_EQ(db.Execute("UPDATE Nowhere SET x = 1"), 0);
    EXPECT_EQ(db.GetRecordsAffected(), 0);
    EXPECT_TRUE(db.GetLastErrorText().startsWith("Connection String = " + connection() +
                                                 "\nCADODataBase Error\n\tCode = 80004005\n"));
    EXPECT_TRUE(db.GetLastErrorDescription().contains("Nowhere"));
    EXPECT_EQ(db.GetLastErrorCode(), 0x80004005u);
}

// The second rollback returns 0 because the first one already ended the transaction; the three
// rows are still there.
TEST_F(ADOWrapper, TransactionsCommitOrRollBack) {
    ASSERT_EQ(db.BeginTransaction(), 1);
    db.Execute("DELETE FROM Tavrin_Rule_Info");
    ASSERT_EQ(db.RollbackTransaction(), 1);
    EXPECT_EQ(db.RollbackTransaction(), 0);
    CADORecordset rs(&db);
    rs.Open("Select* from Tavrin_Rule_Info", {}, 1);
    EXPECT_EQ(rs.GetRecordCount(), 3u);
}

// After a failed Open, both Execute and a recordset on that connection report 0 rather than
// opening it themselves.
TEST_F(ADOWrapper, OpeningAMissingFileFailsAndCreatesNothing) {
    CADODatabase other;
    other.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.filePath("none.mdb"));
    EXPECT_EQ(other.Open(), 0);
    EXPECT_FALSE(other.IsOpen());
    EXPECT_TRUE(other.GetLastErrorDescription().contains("Could not find file"));
    EXPECT_FALSE(QFile::exists(dir.filePath("none.mdb")));
    EXPECT_EQ(other.Execute("SELECT 1"), 0);
    CADORecordset rs(&other);
    EXPECT_EQ(rs.Open("Select* from Tavrin_Rule_Info", {}, 1), 0);
}

// Creating an object first uses up the one-time registration; otherwise the CADODatabase
// constructor could trigger it and overwrite the empty factory installed here.
TEST(ADOWrapperObjects, AMissingConnectionObjectFailsEveryCall) {
    CreateAdoObject("ADODB.Connection");  // the classes are registered once
    platform::com::registerClass("ADODB.Connection",
                                 [] { return std::shared_ptr<platform::com::Dispatch>(); });
    // Must be constructed between the two registrations to end up without a connection object. The
    // classes are registered again straight away so that later tests get a working one.
    CADODatabase db;
    platform::ado::registerClasses();
    EXPECT_FALSE(db.HasConnection());
    EXPECT_EQ(db.Open(), 0);
    EXPECT_EQ(db.GetLastErrorCode(), 0x80004003u);
    EXPECT_EQ(db.Execute("SELECT 1"), 0);
    // Close has to cope with the absent connection as well.
    db.Close();
}

}  // namespace
