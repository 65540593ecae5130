// Splitting the run-now program's command line into its mode and argument, and reading the
// owner window's handle from the argument.
#include <gtest/gtest.h>

#include "VelkoRunNowPro/RunNowCommandLine.h"

// The quote that ends the mode word also starts the argument: Update Link"1311 gives the mode
// "Update Link" and the argument "1311". Blanks and tabs around the mode are dropped and its case
// is kept, while the argument keeps its leading blanks and later quotes as typed.
TEST(RunNowCommandLine, SplitsTheModeWordFromTheQuotedProgramPath) {
    struct Case {
        const char* commandLine;
        const char* mode;
        const char* argument;
    };
    const Case cases[] = {
        {R"("/opt/tavrin/TavrinRunNowPro" Run Now)", "Run Now", ""},
        {"\"/opt/tavrin/TavrinRunNowPro\"   \t Run Now  \t", "Run Now", ""},
        {R"("/opt/tavrin/TavrinRunNowPro" run now)", "run now", ""},
        {R"("/opt/tavrin/TavrinRunNowPro" Restore_Attachment)", "Restore_Attachment", ""},
        {R"("/opt/tavrin/TavrinRunNowPro" Update Link"1311)", "Update Link", "1311"},
        {R"("/opt/tavrin/TavrinRunNowPro" Update Link")", "Update Link", ""},
        {R"("/opt/tavrin/TavrinRunNowPro" Update Link)", "Update Link", ""},
        {R"("/opt/tavrin/TavrinRunNowPro" Update Link" 12ab "x)", "Update Link", R"( 12ab "x)"},
        // Without quotes around the path the mode keeps the path, and matches nothing.
        {"/opt/tavrin/TavrinRunNowPro Run Now", "opt/tavrin/TavrinRunNowPro Run Now", ""},
        // ... unless the mode itself is quoted.
        {R"(/opt/tavrin/TavrinRunNowPro "Run Now")", "Run Now", ""},
        {R"("/opt/tavrin/TavrinRunNowPro")", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        // A failed expectation doesn't end the loop, so the trace tells which command line it
        // belongs to.
        SCOPED_TRACE(c.commandLine);
        const RunNowCommandLine parts = SplitRunNowCommandLine(QString::fromUtf8(c.commandLine));
        EXPECT_EQ(parts.mode, QString::fromUtf8(c.mode));
        EXPECT_EQ(parts.argument, QString::fromUtf8(c.argument));
    }
}

// Leading white space and one sign are accepted, then digits up to the first other character:
// "12ab" gives 12 and "0x10" stops at the x with 0. A sign must touch its digits, so "- 5" gives
// 0, as does text without digits.
TEST(RunNowCommandLine, ReadsTheHandleAsTheDecimalConversionDoes) {
    struct Case {
        const char* argument;
        std::int32_t value;
    };
    // Values beyond 32 bits are held at the nearest limit. The lowest one is written as a
    // subtraction because 2147483648 alone doesn't fit an int.
    const Case cases[] = {
        {"1311", 1311},
        {"12ab", 12},
        {"  \t42", 42},
        {"+7", 7},
        {"-3", -3},
        {"ab12", 0},
        {"", 0},
        {"- 5", 0},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
        {"0x10", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(ParseDecimalArgument(QString::fromLatin1(c.argument)), c.value);
    }
}
