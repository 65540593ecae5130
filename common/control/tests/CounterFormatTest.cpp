/*
 * Checks which printf-style counter formats are accepted, and what text a number becomes under a
 * format, refused ones included. Both tests run through tables, and each expectation prints its
 * format so that a failing row can be found.
 */
#include <gtest/gtest.h>

#include "common/control/CounterFormat.h"

namespace {

TEST(CounterFormat, OnlyLiteralTextAroundOneIntegerConversionIsAccepted) {
    struct Case {
        const char* format;
        bool valid;
    };
    // Dots pass, but a slash, a backslash, a colon, a tab and a non-ASCII letter do not. "%%d"
    // fails because the doubled percent sign is a literal one and leaves no conversion.
    const Case cases[] = {
        {"%02d", true},   {"%02x", true},    {"%04d", true},   {"%04x", true},  {"%08d", true},
        {"%08x", true},   {"%d", true},      {"_%03d_", true}, {"(%X)", true},  {"%-3d", true},
        {"%.3u", true},   {"%5o", true},     {"%i", true},     {"", false},     {"abc", false},
        {"%s", false},    {"%n", false},     {"%d%d", false},  {"%%d", false},  {"%ld", false},
        {"%100d", false}, {"%.100d", false}, {"%", false},     {"%*d", false},  {"/%d", false},
        {"%d\\", false},  {"%d:", false},    {"..%d", true},   {"%d\t", false}, {"\xc3\xa9%d", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidCounterFormat(QString::fromUtf8(c.format)), c.valid) << c.format;
}

TEST(CounterFormat, FormattingFollowsPrintfAndFallsBackToTwoDigits) {
    struct Case {
        const char* format;
        int n;
        const char* plain;
        const char* zip;
    };
    // The zip text differs only where printf pads with blanks, which become zeros: "%-3d" with 1
    // gives "1  " and then "100".
    const Case cases[] = {
        {"%02d", 1, "01", "01"},      {"%02d", 123, "123", "123"},
        {"%04x", 10, "000a", "000a"}, {"%08d", 7, "00000007", "00000007"},
        {"", 3, "03", "03"},          {"%s", 3, "03", "03"},
        {"%2d", 1, " 1", "01"},       {"%-3d", 1, "1  ", "100"},
        {"(% d)", 5, "( 5)", "(05)"}, {"n%d", 12, "n12", "n12"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatCounter(QString::fromUtf8(c.format), c.n).toStdString(), c.plain) << c.format;
        EXPECT_EQ(FormatZipCounter(QString::fromUtf8(c.format), c.n).toStdString(), c.zip) << c.format;
    }
}

}  // namespace
