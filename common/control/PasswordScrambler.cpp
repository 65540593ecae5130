/*
 * Encoding replaces each character through a table, combines the result with a key and swaps its
 * halves. Decoding runs backwards: it swaps the halves back, applies the same key step, which
 * undoes itself because it is an XOR, and searches the table for each byte's index.
 */
#include "common/control/PasswordScrambler.h"

#include <cstring>

namespace {

// Every entry but that of code 0 lies at 0x80 or above, and every key character below 0x80, so
// the key step never meets the character "0" it leaves alone and every password comes back.
constexpr unsigned char kTable[127] = {
    0x00, 0xA0, 0xDF, 0xAB, 0xD3, 0xCF, 0xCB, 0xBB, 0xC7, 0xF4, 0x99, 0xDC, 0x95, 0xB6, 0xAD, 0x8F,
    0x8C, 0x87, 0x8B, 0xC3, 0xD7, 0xA6, 0x9C, 0xEE, 0x8A, 0xBD, 0xF0, 0xEB, 0xFB, 0xFA, 0x8D, 0xFD,
    0xD0, 0xD2, 0xEF, 0xE8, 0xEC, 0xE3, 0xC0, 0xB8, 0xCE, 0xD1, 0xD4, 0xBE, 0x9D, 0xC6, 0xFC, 0xC1,
    0xDE, 0x9E, 0x84, 0xF7, 0xA8, 0xAC, 0x98, 0x89, 0x81, 0xE6, 0xB3, 0xB7, 0xF8, 0x9F, 0xAF, 0xAA,
    0xE0, 0x96, 0x8E, 0xC2, 0xF9, 0xC8, 0xB9, 0xD8, 0xE7, 0x90, 0xDA, 0xDB, 0xAE, 0x88, 0xB1, 0xEA,
    0xF3, 0xDD, 0xB0, 0xD6, 0xC9, 0xF1, 0xE1, 0x86, 0x93, 0xCD, 0xC4, 0x92, 0x9B, 0xA9, 0xCC, 0xF2,
    0xA2, 0xB4, 0xE4, 0x97, 0xA7, 0xF6, 0x91, 0x83, 0xC5, 0xE9, 0x9A, 0xE2, 0xB5, 0xBF, 0xFE, 0xA1,
    0x94, 0xD9, 0xBC, 0xD5, 0xBA, 0xF5, 0xA5, 0xE5, 0x85, 0xA4, 0xA3, 0xCA, 0xED, 0x82, 0xB2,
};

constexpr char kKey[] = "UoM`sC},ZW@Ip0<.1NH_x_Z71J5($._*x^s^=d]Gm1i=@[cdoUWx*VU";
// The length is part of the stored format too: KeyStep uses it as the limit for applying the key.
static_assert(sizeof(kKey) - 1 == 55);

}  // namespace

PasswordScrambler::PasswordScrambler() { std::memcpy(m_table, kTable, sizeof m_table); }

QByteArray PasswordScrambler::KeyStep(QByteArray text) const {
    // Longer texts pass unchanged. The steps around this keep the length, so both directions
    // decide alike.
    if (text.isEmpty() || text.size() > qsizetype(sizeof(kKey) - 1)) return text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char x = char(text[i] ^ kKey[i]);
        if (x != '0') text[i] = x;
    }
    return text;
}

QByteArray PasswordScrambler::Encode(const QString& text) const {
    if (text.isEmpty()) return {};
    QByteArray s;
    for (QChar c : text) {
        const unsigned code = c.unicode() & 0xFF;
        if (code <= 126 && m_table[code] != 0) s.append(char(m_table[code]));
    }
    s = KeyStep(s);
    const qsizetype h = s.size() / 2;
    return s.mid(h) + s.left(h);
}

QString PasswordScrambler::Decode(const QByteArray& text) const {
    if (text.isEmpty()) return {};
    // Rounds up where Encode rounds down: "abcde" is stored as "cdeab" (h is 2), and h of 3 here
    // puts "ab" back in front.
    const qsizetype h = (text.size() + 1) / 2;
    const QByteArray s = KeyStep(text.mid(h) + text.left(h));
    QString out;
    for (char c : s) {
        // The match's distance from the table's start is the character code; bytes without a match
        // are dropped.
        const void* at = std::memchr(m_table + 1, c, sizeof m_table - 1);
        if (at) out.append(QChar(char16_t(static_cast<const unsigned char*>(at) - m_table)));
    }
    return out;
}

// A character such as U+0141 fails, since only its low byte 0x41 is kept and comes back as "A". An
// empty password passes.
bool PasswordScrambler::KeepsPassword(const QString& password) {
    const PasswordScrambler scrambler;
    return scrambler.Decode(scrambler.Encode(password)) == password;
}
