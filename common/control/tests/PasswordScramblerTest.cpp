/*
 * Pins the reversible scrambling of archive passwords: fixed byte values, the round trip for codes
 * 1 to 126, and characters that do not survive it. KeepsPassword is held to the same limits, so a
 * caller can learn beforehand whether Decode would give the text back.
 */
#include <gtest/gtest.h>

#include "common/control/PasswordScrambler.h"

namespace {

// The comments archives already hold: these values must never change.
TEST(PasswordScrambler, KnownValuesArePinned) {
    struct Row {
        const char* password;
        const char* hex;
    };
    const Row rows[] = {
        {"a", "e1"},
        {"secret", "dc85f98099da"},
        {"Pa55 word!", "a6dc90fd85a6dbe1cca3"},
        {"0000000000", "9da3f284898bb193bead"},
        // longer than the key: no key step
        {"The quick brown fox jumps over the lazy dog, twice: 1234567",
         "bcd0bac5f6d0b5b4a3a4d0a7a1839dd0bae5e997f6b3d09e84f7a8ac9889c9c5f6d0d9f5e997e2d0e4bca1e5fed091a185d"
         "09af5bf94d5d0a1a5f6"},
    };
    const PasswordScrambler s;
    // Both directions are compared with the table, because a change made alike in Encode and
    // Decode would still round-trip while no longer matching stored values.
    for (const Row& r : rows) {
        const QByteArray encoded = s.Encode(QString::fromLatin1(r.password));
        EXPECT_EQ(encoded.toHex(), QByteArray(r.hex)) << r.password;
        EXPECT_EQ(s.Decode(QByteArray::fromHex(r.hex)), QString::fromLatin1(r.password)) << r.password;
    }
}

TEST(PasswordScrambler, EveryPrintablePasswordComesBack) {
    const PasswordScrambler s;
    QString all;
    for (char16_t c = 1; c <= 126; ++c) all.append(QChar(c));
    for (int len = 1; len <= 70; ++len) {
        // The step of 17 brings different characters to each position; at length 70 the starts are
        // 0, 17, 34 and 51.
        for (int start = 0; start + len <= all.size(); start += 17) {
            const QString p = all.mid(start, len);
            const QByteArray e = s.Encode(p);
            EXPECT_EQ(e.size(), p.size());
            EXPECT_EQ(s.Decode(e), p) << p.toStdString();
        }
    }
    EXPECT_TRUE(s.Encode(QString()).isEmpty());
    EXPECT_TRUE(s.Decode(QByteArray()).isEmpty());
}

TEST(PasswordScrambler, CharactersBeyondCode126DoNotComeBack) {
    const PasswordScrambler s;
    for (const QString& p :
         {QStringLiteral(u"caf\u00e9"), QStringLiteral(u"\u0141odz"), QStringLiteral(u"\u20ac5")}) {
        EXPECT_NE(s.Decode(s.Encode(p)), p) << p.toStdString();
        EXPECT_FALSE(PasswordScrambler::KeepsPassword(p)) << p.toStdString();
    }
    for (const QString& p : {QStringLiteral(" a\"b "), QStringLiteral("~Pa55!"), QString()})
        EXPECT_TRUE(PasswordScrambler::KeepsPassword(p)) << p.toStdString();
    // The literal keeps its embedded zero, so the text has three characters and does not end after
    // the first.
    EXPECT_FALSE(PasswordScrambler::KeepsPassword(QStringLiteral(u"a\u0000b"))) << "code 0 has no entry";
}

}  // namespace
