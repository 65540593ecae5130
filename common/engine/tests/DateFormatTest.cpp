/*
 * Checks how a date is written out from a pattern and how the details of a mail message fill the
 * variables of a template. The date tests run FormatDateByPattern over tables of patterns with
 * fixed dates, so the results do not depend on the clock. The template tests fill one
 * RenamingValues and ask TemplateValue for variables by name; a date variable goes through a date
 * pattern as well.
 */
#include <gtest/gtest.h>

#include "common/engine/DateFormat.h"
#include "common/engine/RenamingInstance.h"

using platform::com::OleDateTime;

namespace {

// Friday, 5 March 2021, 14:07:09.
OleDateTime march5() { return OleDateTime(2021, 3, 5, 14, 7, 9); }

TEST(DateFormat, PatternElementsAndLiteralText) {
    struct Case {
        const char* pattern;
        const char* expected;
    };
    // Case decides the meaning: "mm" is the month and "MM" the minute, so "mmMM" gives "0307".
    // Slashes and colons turn into underscores, while dots, tabs and * ? | < > are dropped. An
    // empty pattern falls back to day_month_year, outer spaces are trimmed, and letters that form
    // no element stay: "ddd" is "dd" plus a literal "d".
    const Case cases[] = {
        {"dd/mm/yyyy  HH:MM:SS", "05_03_2021  14_07_09"},
        {"", "05_03_2021"},
        {"yyyy-mm-dd", "2021-03-05"},
        {"yy", "21"},
        {"aa AA", "Fri Friday"},
        {"bb BB", "Mar March"},
        {"dd.mm.yyyy", "05032021"},
        {"ddd", "05d"},
        {"Week of dd", "Week of 05"},
        {"  dd  ", "05"},
        {"mmMM", "0307"},
        {"50%", "50%"},
        {"%q dd", "%q 05"},
        {"dd\tmm", "0503"},
        {"dd*mm?yyyy|<>", "05032021"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateByPattern(QString::fromUtf8(c.pattern), march5()).toStdString(), c.expected)
            << c.pattern;
}

// The expected names are fixed English text, so names taken from the system locale would fail here
// on a machine set to another language.
TEST(DateFormat, NamesAreEnglishForEveryMonthAndDay) {
    const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                            "July",    "August",   "September", "October", "November", "December"};
    for (int month = 1; month <= 12; ++month)
        EXPECT_EQ(FormatDateByPattern(QStringLiteral("BB"), OleDateTime(2021, month, 1)).toStdString(),
                  months[month - 1]);
    // 1 to 7 March 2021 run from Monday to Sunday.
    const char* days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    for (int day = 1; day <= 7; ++day)
        EXPECT_EQ(FormatDateByPattern(QStringLiteral("aa"), OleDateTime(2021, 3, day)).toStdString(),
                  days[day - 1]);
}

// A null date gives an empty string and an invalid one a fixed text, whatever the pattern. The
// value 0.0 is neither: it is day zero of OLE dates, 30 December 1899, and must be formatted like
// any other day.
TEST(DateFormat, NullAndInvalidDates) {
    EXPECT_EQ(FormatDateByPattern(QStringLiteral("dd/mm/yyyy"), OleDateTime::null()), QString());
    EXPECT_EQ(FormatDateByPattern(QStringLiteral("dd/mm/yyyy"), OleDateTime::invalid()),
              QStringLiteral("Invalid DateTime"));
    EXPECT_EQ(FormatDateByPattern(QString(), OleDateTime(0.0)), QStringLiteral("30_12_1899"));
}

TEST(RenamingInstanceValues, EveryVariableReadsItsField) {
    RenamingValues values;
    values.folderName = QStringLiteral("Projects");
    values.fileName = QStringLiteral("report.final.pdf");
    values.senderName = QStringLiteral("Ann Lee");
    values.senderAddress = QStringLiteral("ann@example.com");
    values.receivedByName = QStringLiteral("Bob");
    values.recipientAddress = QStringLiteral("bob@example.com");
    values.subject = QStringLiteral("RE: Budget");
    values.receivedTime = march5();
    struct Case {
        const char* variable;
        const char* expected;
    };
    // Variable names are matched with their case, so "message subject" gives an empty text, as an
    // unknown name does. "File Name" loses only what follows the last dot: "report.final.pdf"
    // becomes "report.final".
    const Case cases[] = {
        {"Message Folder", "Projects"},
        {"File Name", "report.final"},
        {"Message Date", "2021-03-05"},
        {"Message Received Date", "2021-03-05"},
        {"Sender Name", "Ann Lee"},
        {"Message Sender Name", "Ann Lee"},
        {"Sender Email", "ann@example.com"},
        {"Message Sender Email", "ann@example.com"},
        {"Recipient Name", "Bob"},
        {"Recipient Email", "bob@example.com"},
        {"Message Subject", "RE: Budget"},
        {"Message Subject Without RE or FW", "Budget"},
        {"message subject", ""},
        {"Subject", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            TemplateValue(QString::fromUtf8(c.variable), values, QStringLiteral("yyyy-mm-dd")).toStdString(),
            c.expected)
            << c.variable;
    }
    // Name and value must convert both ways. The loop ends at MessageSubjectWithoutReFw, so a
    // variable numbered above it is not covered until this bound is moved.
    for (int v = 0; v <= int(RenamingInstance::MessageSubjectWithoutReFw); ++v) {
        const auto variable = RenamingInstance(v);
        EXPECT_EQ(RenamingInstanceFromName(RenamingInstanceName(variable)), variable);
    }
}

// A dot in first position starts no extension; cutting there would leave ".profile" with an empty
// name.
TEST(RenamingInstanceValues, FileNameWithoutUsableDotIsWhole) {
    RenamingValues values;
    values.fileName = QStringLiteral(".profile");
    EXPECT_EQ(TemplateValue(QStringLiteral("File Name"), values, QString()), QStringLiteral(".profile"));
    values.fileName = QStringLiteral("notes");
    EXPECT_EQ(TemplateValue(QStringLiteral("File Name"), values, QString()), QStringLiteral("notes"));
}

}  // namespace
