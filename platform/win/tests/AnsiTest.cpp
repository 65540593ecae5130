/*
 * Checks that the code page conversion loses nothing for any byte value and refuses text it cannot
 * represent.
 */
#include <gtest/gtest.h>

#include "platform/win/Ansi.h"

using namespace platform::win;

TEST(Ansi, EveryByteRoundTrips) {
    QByteArray all;
    // The counter is an int because an 8-bit one would wrap before reaching 256 and never end the
    // loop.
    for (int b = 0; b < 256; ++b) all.append(char(b));
    const QString text = AnsiToString(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(text.at(0x80), QChar(0x20AC));
    EXPECT_EQ(text.at(0x9F), QChar(0x0178));
    EXPECT_EQ(text.at(0xE9), QChar(0x00E9));
    QByteArray back;
    ASSERT_TRUE(StringToAnsi(text, back));
    EXPECT_EQ(back, all);
}

TEST(Ansi, RefusesWhatTheCodePageCannotHold) {
    struct Case {
        const char* name;
        QString text;
    };
    const Case cases[] = {
        {"cyrillic", QStringLiteral("pass\u0436")},
        {"cjk", QStringLiteral("\u6587\u4EF6.txt")},
        {"surrogate pair", QString::fromUtf8("a\xF0\x9F\x98\x80")},
        {"latin extended beyond 1252", QStringLiteral("\u0141odz")},
    };
    for (const Case& c : cases) {
        // The marker shows that a refusal leaves the output alone, even when leading characters
        // such as "pass" would have converted.
        QByteArray out("untouched");
        EXPECT_FALSE(StringToAnsi(c.text, out)) << c.name;
        EXPECT_EQ(out, QByteArray("untouched")) << c.name;
    }
}
