/*
 * Checks that comparing and changing case in TextCompare fold the letters A to Z and nothing else,
 * so an accented letter in the other case counts as a different character and is kept as it
 * stands.
 */
#include <gtest/gtest.h>

#include "common/engine/TextCompare.h"

namespace {

struct CompareCase {
    const char16_t* a;
    const char16_t* b;
    bool equal;
};

TEST(TextCompare, OnlyLatinLettersFoldTheirCase) {
    const CompareCase cases[] = {
        {u"Report.PDF", u"report.pdf", true},
        {u"", u"", true},
        {u"abc", u"abcd", false},
        {u"[x]", u"{x}", false},  // '[' and '{' differ by the case bit but are no letters
        {u"@", u"`", false},
        {u"\u00e9t\u00e9", u"\u00c9T\u00c9", false},  // accented letters keep their codes
        {u"\u00e9t\u00e9", u"\u00e9T\u00e9", true},
        {u"Stra\u00dfe", u"STRASSE", false},
    };
    for (const CompareCase& c : cases) {
        const QString a = QString::fromUtf16(c.a);
        const QString b = QString::fromUtf16(c.b);
        EXPECT_EQ(EqualsIgnoringCase(a, b), c.equal) << a.toStdString() << " / " << b.toStdString();
        // Both orders are asked, because the result must not depend on which side is shorter or in
        // upper case.
        EXPECT_EQ(EqualsIgnoringCase(b, a), c.equal);
    }
}

TEST(TextCompare, CaseChangesKeepTheLengthAndTouchOnlyLatinLetters) {
    const QString text = QString::fromUtf16(u"From: \u00e9mile <E@x.ORG> Stra\u00dfe [z]");
    EXPECT_EQ(ToUpperAscii(text), QString::fromUtf16(u"FROM: \u00e9MILE <E@X.ORG> STRA\u00dfE [Z]"));
    EXPECT_EQ(ToLowerAscii(text), QString::fromUtf16(u"from: \u00e9mile <e@x.org> stra\u00dfe [z]"));
    // A full Unicode upper-casing would turn the sharp s into two letters and lengthen the text.
    EXPECT_EQ(ToUpperAscii(text).size(), text.size());
}

}  // namespace
