// 8-bit "ANSI" text: Windows-1252. Every byte has one character; a character the code page
// cannot hold is refused, so a name or password never changes on its way through.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform::win {

// The characters of `bytes` (the five bytes 1252 leaves undefined become U+0081, U+008D,
// U+008F, U+0090 and U+009D, as the system maps them).
QString AnsiToString(const QByteArray& bytes);

// False (and `out` untouched) when some character has no byte in Windows-1252.
bool StringToAnsi(const QString& text, QByteArray& out);

}  // namespace platform::win
