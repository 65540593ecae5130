/*
 * Checks the functions that make text usable as file and folder names: removing characters,
 * dropping a reply prefix, splitting off the extension and shortening to a length. Each test runs
 * a table or a few direct calls and compares whole results, so what must be kept is pinned as
 * firmly as what must go. Folder levels and file name parts share the replacement "{_}" for an
 * empty result but differ in how they treat trailing dots.
 */
#include <gtest/gtest.h>

#include "common/engine/NameCleaning.h"

namespace {

struct TextCase {
    const char16_t* name;
    QString input;
    QString expected;
};

QString u(const char16_t* s) { return QString::fromUtf16(s); }

// Trimming comes after the removal: "? name ?" first becomes " name ", whose blanks were not at
// the ends before.
TEST(NameCleaning, RemoveReservedCharsTakesEveryReservedCharacterAndTrims) {
    const TextCase cases[] = {
        {u"each reserved character", u(u"a\r\tb\n/c*?d<e>|f:g\\h\"i"), u(u"abcdefghi")},
        {u"blanks at both ends", u(u"  report  "), u(u"report")},
        {u"blanks exposed by removal", u(u"? name ?"), u(u"name")},
        {u"dots and other marks stay", u(u"a.b,c;d'e"), u(u"a.b,c;d'e")},
        {u"only reserved", u(u"???"), QString()},
        {u"non-ASCII stays", u(u"Grüße/日本"), u(u"Grüße日本")},
    };
    for (const TextCase& c : cases) {
        QString text = c.input;
        RemoveReservedChars(text);
        EXPECT_EQ(text, c.expected) << QString::fromUtf16(c.name).toStdString();
    }
}

// DEL is 127 and therefore stays, while both halves of a surrogate pair lie above the range and
// go. Some literals are split because a following "b" would be read as another hex digit of the
// escape.
TEST(NameCleaning, RemoveInvalidFileNameCharsKeepsOnly32To127) {
    const TextCase cases[] = {
        {u"plain ASCII", u(u"Report 2021.pdf"), u(u"Report 2021.pdf")},
        {u"accented letters", u(u"Résumé.doc"), u(u"Rsum.doc")},
        {u"controls and DEL",
         u(u"a\x01\x1f\x7f"
           "b"),
         u(u"a\x7f"
           "b")},
        {u"Latin-1 upper half",
         u(u"\u00a0\u00ff"
           "x"),
         u(u"x")},
        {u"above 255 and surrogates", u(u"\u65e5\U0001F600z"), u(u"z")},
        {u"all removed", u(u"\u00e9\u00e8"), QString()},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(RemoveInvalidFileNameChars(c.input), c.expected)
            << QString::fromUtf16(c.name).toStdString();
}

// Four characters go, the prefix with its colon and whatever follows it. "RE: Invoice" gives
// "Invoice", but "RE:Invoice" loses its I. "Fwd:" does not match because its third character is no
// colon.
TEST(NameCleaning, StripReFwPrefixRemovesOnePrefixAndTheCharacterAfterIt) {
    const TextCase cases[] = {
        {u"RE with blank", u(u"RE: Invoice"), u(u"Invoice")},
        {u"mixed case Re", u(u"Re: Invoice"), u(u"Invoice")},
        {u"lower fw", u(u"fw: Invoice"), u(u"Invoice")},
        {u"only one prefix", u(u"RE: FW: Invoice"), u(u"FW: Invoice")},
        {u"no blank after the colon", u(u"RE:Invoice"), u(u"nvoice")},
        {u"just the prefix", u(u"RE:"), QString()},
        {u"Fwd is not FW", u(u"Fwd: Invoice"), u(u"Fwd: Invoice")},
        {u"prefix later in the text", u(u"About RE: x"), u(u"About RE: x")},
        {u"short", u(u"RE"), u(u"RE")},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(StripReFwPrefix(c.input), c.expected) << QString::fromUtf16(c.name).toStdString();
}

// A level of only dots ends up empty and becomes "{_}", so ".." cannot climb to the parent. In
// "../../etc" the slashes go and the dots run together as "....etc", which is an ordinary name.
TEST(NameCleaning, SubFolderLevelsLoseTrailingDotsAndNeverNameAParent) {
    const TextCase cases[] = {
        {u"colon and slash", u(u"Smith: J/K"), u(u"Smith JK")},
        {u"trailing dots and blanks", u(u"Ltd. . ."), u(u"Ltd")},
        {u"parent", u(u".."), u(u"{_}")},
        {u"self", u(u"."), u(u"{_}")},
        {u"traversal", u(u"../../etc"), u(u"....etc")},
        {u"controls",
         u(u"a\x01\x02"
           "b"),
         u(u"ab")},
        {u"only question marks", u(u"???"), u(u"{_}")},
        {u"empty", QString(), u(u"{_}")},
        {u"leading dots stay", u(u".hidden"), u(u".hidden")},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(CleanSubFolderLevel(c.input), c.expected) << QString::fromUtf16(c.name).toStdString();
}

// Unlike a folder level, a part may be followed by more text such as an extension, so its dots are
// kept.
TEST(NameCleaning, FileNamePartsKeepTrailingDots) {
    const TextCase cases[] = {
        {u"trailing dots stay", u(u"Ltd..."), u(u"Ltd...")},
        {u"reserved removed", u(u"a/b\\c"), u(u"abc")},
        {u"tab inside", u(u"a\tb"), u(u"ab")},
        {u"empty", QString(), u(u"{_}")},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(CleanFileNamePart(c.input), c.expected) << QString::fromUtf16(c.name).toStdString();
}

// A dot at index 0 does not split, so ".profile" has no extension, while "x." splits into "x" and
// a lone ".".
TEST(NameCleaning, SplitAtLastDotNeedsTheDotAfterTheFirstCharacter) {
    struct Case {
        QString name, base, extension;
    };
    const Case cases[] = {
        {u(u"report.pdf"), u(u"report"), u(u".pdf")},
        {u(u"a.tar.gz"), u(u"a.tar"), u(u".gz")},
        {u(u"notes"), u(u"notes"), QString()},
        {u(u".profile"), u(u".profile"), QString()},
        {u(u"x."), u(u"x"), u(u".")},
        {QString(), QString(), QString()},
    };
    for (const Case& c : cases) {
        const SplitName split = SplitAtLastDot(c.name);
        EXPECT_EQ(split.base, c.base) << c.name.toStdString();
        EXPECT_EQ(split.extension, c.extension) << c.name.toStdString();
    }
}

// U+202E makes the text after it display from right to left, so "invoice", the override and
// "fdp.exe" would look like "invoiceexe.pdf". The embedding, override and isolate controls go; the
// mark U+200F only hints at direction and stays.
TEST(NameCleaning, NamesLoseControlAndBidirectionalCharacters) {
    struct Row {
        const char* name;
        QString text, cleaned;
    } rows[] = {
        {"rightToLeftOverride", QStringLiteral("invoice\u202Efdp.exe"), QStringLiteral("invoicefdp.exe")},
        {"isolates", QStringLiteral("\u2066a\u2067b\u2068c\u2069.txt"), QStringLiteral("abc.txt")},
        {"embeddings", QStringLiteral("\u202Aa\u202Bb\u202Cc\u202D.txt"), QStringLiteral("abc.txt")},
        {"controls",
         QStringLiteral("a\x01"
                        "b\x1f.txt"),
         QStringLiteral("ab.txt")},
        {"markKept", QStringLiteral("a\u200Fb.txt"), QStringLiteral("a\u200Fb.txt")},
    };
    for (const Row& r : rows) EXPECT_EQ(CleanFileNamePart(r.text), r.cleaned) << r.name;
}

// The extension counts toward the limit. 83 characters of 3 bytes plus 4 for ".pdf" make 253
// bytes, and an 84th would make 256. Without an extension, 63 pairs of 4 bytes make 252 and a 64th
// would again make 256.
TEST(NameCleaning, FitNameBytesShortensTheBaseToTheFileSystemLimit) {
    const QString cjk = QString(90, QChar(0x6587));  // 270 bytes in UTF-8
    const QString fitted = FitNameBytes(cjk, QStringLiteral(".pdf"));
    EXPECT_EQ(fitted.size(), 83) << "whole characters only";
    EXPECT_EQ((fitted + QStringLiteral(".pdf")).toUtf8().size(), 253);
    EXPECT_EQ(FitNameBytes(QStringLiteral("short"), QStringLiteral(".pdf")), QStringLiteral("short"));
    const QString pairs = QString::fromUtf16(u"\U0001F600").repeated(70);  // 280 bytes
    const QString cut = FitNameBytes(pairs, QString());
    EXPECT_EQ(cut.toUtf8().size(), 252);
    EXPECT_FALSE(cut.back().isHighSurrogate());
}

// The count is in UTF-16 units. The pair fills units 2 and 3, so a limit of 3 would cut it in half
// and falls back to 2. A limit beyond the end returns the whole text.
TEST(NameCleaning, LeftUnitsNeverSplitsASurrogatePair) {
    const QString text = u(u"ab\U0001F600cd");
    EXPECT_EQ(LeftUnits(text, 2), u(u"ab"));
    EXPECT_EQ(LeftUnits(text, 3), u(u"ab"));
    EXPECT_EQ(LeftUnits(text, 4), u(u"ab\U0001F600"));
    EXPECT_EQ(LeftUnits(text, 99), text);
    EXPECT_EQ(LeftUnits(text, 0), QString());
}

}  // namespace
