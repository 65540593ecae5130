/*
 * Checks the text and size rules by which attachments are filtered: item lists split at a
 * separator, bracketed file patterns, size ranges, name parts and address lists. Each test feeds a
 * table of plain values to one function and needs no mail objects. The rules build on one another,
 * since the file type test needs a pattern made from the name and the name and address tests take
 * separated lists.
 */
#include <gtest/gtest.h>

#include "common/engine/FilterText.h"

namespace {

QString q(const char* text) { return QString::fromUtf8(text); }

TEST(FilterText, ListItemsAreSplitAtEverySeparatorAndTrimmed) {
    // The separator is matched exactly, in lower case. Empty items are kept, so n separators
    // always give n + 1 items and even an empty list gives one empty item.
    const std::pair<const char*, QStringList> cases[] = {
        {"a<orb> b <orb>c", {"a", "b", "c"}},
        {" single ", {"single"}},
        {"", {""}},
        {"a<orb><orb>b", {"a", "", "b"}},
        {"a<orb>", {"a", ""}},
        {"<orb>", {"", ""}},
        {"a<ORB>b", {"a<ORB>b"}},
        {"x<or b>y", {"x<or b>y"}},
    };
    for (const auto& [list, items] : cases) EXPECT_EQ(SplitFilterItems(q(list)), items) << list;
}

TEST(FilterText, PatternListsMatchBracketedPatternsIgnoringCase) {
    struct Case {
        const char* patterns;
        const char* pattern;
        bool match;
    };
    // A pattern runs from an opening bracket to the next closing one, so "<*.do>c>" holds "*.do".
    // Text outside the pairs is ignored, but a list without a complete pair is compared as a
    // whole. The pattern sought is not trimmed, which is why "*.zip " with its space fails.
    const Case cases[] = {
        {"<*.PDF>", "*.pdf", true},
        {"<*.doc>,<*.pdf>", "*.pdf", true},
        {"<*.doc><*.pdf>", "*.PDF", true},
        {"<*.doc>, <*.xls>", "*.pdf", false},
        {"*.pdf", "*.pdf", true},  // no brackets: the whole text is compared
        {"*.pdf,*.doc", "*.pdf", false},
        {"<*.doc>,*.pdf", "*.pdf", false},  // what follows the last pair is no pattern
        {"<*.doc>,  ", "*.doc", true},
        {"<*.doc", "<*.doc", true},  // no closing bracket: compared whole
        {">*.doc<", ">*.doc<", true},
        {"<*.doc>>", "*.doc", true},
        {"<*.do>c>", "*.do", true},
        {"<*report>", "*report", true},
        {"", "*", false},
        {"<*.ZIP>", "*.zip ", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PatternListMatches(q(c.patterns), q(c.pattern)), c.match)
            << c.patterns << " ? " << c.pattern;
    }
}

TEST(FilterText, FileTypeTestIncludesThenExcludes) {
    struct Case {
        const char* fileName;
        const char* include;
        const char* exclude;
        int result;
    };
    // An empty list applies no test, so two empty lists accept even an empty name. When both lists
    // name the type, exclusion wins: "a.pdf" gives 0 with "<*.pdf>" in each.
    const Case cases[] = {
        {"Report.pdf", "<*.PDF>", "", 1},
        {"Report.doc", "<*.PDF>", "", 0},
        {"report.PDF", "", "<*.pdf>", 0},
        {"report.doc", "", "<*.pdf>", 1},
        {"archive.tar.gz", "<*.gz>", "", 1},  // the extension runs from the last dot
        {"archive.tar.gz", "<*.tar.gz>", "", 0},
        {"README", "<*README>", "", 1},  // no dot: "*" and the whole name
        {"README", "<*.txt>", "", 0},
        {"README", "", "<*.txt>", 1},
        {".profile", "<*.profile>", "", 1},  // only dot first: the whole name, dot included
        {"", "<*.pdf>", "", 0},
        {"", "", "", 1},
        {"a.pdf", "<*.pdf>", "<*.pdf>", 0},
        {"a.", "<*.>", "", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileTypeResult(q(c.fileName), q(c.include), q(c.exclude)), c.result)
            << c.fileName << " include " << c.include << " exclude " << c.exclude;
    }
    EXPECT_EQ(FileTypePattern(QString()), QStringLiteral("*"));
}

TEST(FilterText, SizesAreComparedInTheUnitTheirSizeChooses) {
    struct Case {
        std::int32_t size;
        std::int64_t value;
        bool inBytes;
    };
    // Up to 1024 the size stays in bytes. Above that it is rounded to whole kilobytes, and above
    // 1048576 to whole megabytes that are still expressed in kilobytes. So 1535 gives 1 and 1536
    // gives 2, while 1572864, which is 1.5 megabytes, rounds to 2 and gives 2048.
    const Case cases[] = {
        {0, 0, true},
        {1024, 1024, true},
        {1025, 1, false},
        {1535, 1, false},
        {1536, 2, false},
        {1048576, 1024, false},
        {1048577, 1024, false},
        {1572863, 1024, false},
        {1572864, 2048, false},
        {-5, -5, true},
        {2147483647, 2048 * 1024, false},
    };
    for (const Case& c : cases) {
        const SizeComparison got = CompareSizeOf(c.size);
        EXPECT_EQ(got.value, c.value) << c.size;
        EXPECT_EQ(got.inBytes, c.inBytes) << c.size;
    }
}

TEST(FilterText, SizeRangesHoldTheirBounds) {
    struct Case {
        std::int32_t size, minSize, maxSize;
        bool inRange;
    };
    // Bounds are in kilobytes and both are included. A size compared in bytes has the bounds
    // multiplied by 1024, and 3000000 * 1024 exceeds 32 bits, so the product needs a wider type.
    // Rounding comes first: 1535 counts as 1 and fits 1 to 1, but 1536 counts as 2 and does not.
    const Case cases[] = {
        {1024, 1, 1, true},  // 1024 bytes against 1024 to 1024 bytes
        {1000, 1, 1, false},
        {1023, 0, 1, true},
        {1535, 1, 1, true},
        {1536, 1, 1, false},
        {1536, 2, 2, true},
        {1572864, 2048, 2048, true},
        {1572864, 0, 2047, false},
        {500, 3000000, 2147483647, false},  // bounds this large must not overflow
        {2147483647, 0, 2147483647, true},
        {5000, 10, 1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SizeInRange(c.size, c.minSize, c.maxSize), c.inRange)
            << c.size << " in " << c.minSize << ".." << c.maxSize;
    }
}

TEST(FilterText, NamePartsAreSoughtInTheUpperCaseBaseName) {
    struct Case {
        const char* fileName;
        const char* parts;
        bool match;
    };
    // One matching item is enough. Items are trimmed, so " thing " is found in "Anything", and an
    // empty item between two separators makes the whole list match. Only ASCII letters change
    // case, so an accented letter must agree exactly.
    const Case cases[] = {
        {"Invoice_2020.pdf", "inv<orb>bill", true},
        {"Statement.pdf", "inv<orb>bill", false},
        {"report.pdf", "PDF", false},  // the extension is not searched
        {"report", "port", true},
        {".pdf", "pdf", true},                   // the only dot is first: the whole name
        {"Anything.doc", "x<orb><orb>y", true},  // an empty item occurs in every name
        {"Anything.doc", " thing ", true},
        {"caf\u00e9.doc", "CAF\u00c9", false},  // only A to Z fold
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NamePartsMatch(q(c.fileName), q(c.parts)), c.match) << c.fileName << " ? " << c.parts;
    }
}

TEST(FilterText, AnItemMatchesWhenItEqualsOneTextIgnoringCase) {
    EXPECT_TRUE(AnyItemEquals(q("a@x.org<orb>  B@Y.org "), {q("Bob"), q("b@y.ORG")}));
    EXPECT_FALSE(AnyItemEquals(q("a@x.org<orb>b@y.org"), {q("Bob"), q("c@y.org")}));
    EXPECT_FALSE(AnyItemEquals(q("a@x.org"), {}));
    // The list items are trimmed but the texts they are compared with are not, so a trailing space
    // in a text prevents the match.
    EXPECT_FALSE(AnyItemEquals(q("a@x.org"), {q("a@x.org ")}));
}

}  // namespace
