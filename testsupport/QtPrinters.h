// Readable GoogleTest output for Qt values; force-included into every test source so a failing
// comparison of texts prints them instead of dumping (or crashing on) their raw bytes.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << "\"" << s.toStdString() << "\""; }
inline void PrintTo(QChar c, std::ostream* os) {
    *os << "U+" << std::hex << unsigned(c.unicode()) << std::dec;
}
inline void PrintTo(const QByteArray& b, std::ostream* os) {
    *os << "bytes(" << b.toHex().toStdString() << ")";
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << "[" << l.join(QStringLiteral(", ")).toStdString() << "]";
}
