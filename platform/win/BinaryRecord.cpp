/*
 * Converts integers, times and UTF-16 text to and from little-endian bytes, whatever the host's
 * byte order. The writer appends to one growing buffer. Every read goes through take(), which
 * checks the bounds, moves the position and latches the first failure, so a caller may read
 * several fields in a row and check failed() once, except after readFixedString.
 */
#include "platform/win/BinaryRecord.h"

#include <QtEndian>

namespace platform::win {

SYSTEMTIME SYSTEMTIME::fromDateTime(const QDateTime& dt) {
    SYSTEMTIME t;
    // An invalid time becomes the all-zero record, which toDateTime turns back into an invalid one
    // because month 0 does not exist.
    if (!dt.isValid()) return t;
    t.wYear = std::uint16_t(dt.date().year());
    t.wMonth = std::uint16_t(dt.date().month());
    // Qt counts Monday as 1 to Sunday as 7; the remainder turns Sunday into 0 and leaves the other
    // days alone.
    t.wDayOfWeek = std::uint16_t(dt.date().dayOfWeek() % 7);
    t.wDay = std::uint16_t(dt.date().day());
    t.wHour = std::uint16_t(dt.time().hour());
    t.wMinute = std::uint16_t(dt.time().minute());
    t.wSecond = std::uint16_t(dt.time().second());
    t.wMilliseconds = std::uint16_t(dt.time().msec());
    return t;
}

QDateTime SYSTEMTIME::toDateTime() const {
    // wDayOfWeek is not consulted, so a wrong weekday does not make the record invalid. The result
    // is in local time.
    const QDate d(wYear, wMonth, wDay);
    const QTime t(wHour, wMinute, wSecond, wMilliseconds);
    if (!d.isValid() || !t.isValid()) return {};
    return QDateTime(d, t);
}

void BinaryWriter::writeI32(std::int32_t v) { writeU32(std::uint32_t(v)); }

void BinaryWriter::writeU32(std::uint32_t v) {
    char b[4];
    qToLittleEndian(v, b);
    m_data.append(b, 4);
}

void BinaryWriter::writeU16(std::uint16_t v) {
    char b[2];
    qToLittleEndian(v, b);
    m_data.append(b, 2);
}

void BinaryWriter::writeU8(std::uint8_t v) { m_data.append(char(v)); }

void BinaryWriter::writeSystemTime(const SYSTEMTIME& t) {
    // This order is the record's layout, and readSystemTime has to match it.
    for (std::uint16_t f :
         {t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds})
        writeU16(f);
}

void BinaryWriter::writeString(const QString& s) {
    for (QChar c : s) writeU16(c.unicode());
    writeU16(0);
}

bool BinaryWriter::writeFixedString(const QString& s, int width) {
    // "abc" needs a width of at least 4. With width 6 it takes four units including its zero, then
    // two of padding, 12 bytes in all.
    if (width <= 0 || s.size() + 1 > width) return false;
    writeString(s);
    for (qsizetype i = s.size() + 1; i < width; ++i) writeU16(0);
    return true;
}

bool BinaryReader::take(qint64 bytes, const char*& at) {
    // Comparing with the bytes left, rather than adding to the position, keeps a huge count from
    // overflowing.
    if (m_failed || bytes < 0 || bytes > m_data.size() - m_pos) {
        m_failed = true;
        return false;
    }
    at = m_data.constData() + m_pos;
    m_pos += bytes;
    return true;
}

bool BinaryReader::readI32(std::int32_t& v) {
    std::uint32_t u;
    if (!readU32(u)) return false;
    v = std::int32_t(u);
    return true;
}

bool BinaryReader::readU32(std::uint32_t& v) {
    const char* at;
    if (!take(4, at)) return false;
    v = qFromLittleEndian<std::uint32_t>(at);
    return true;
}

bool BinaryReader::readU16(std::uint16_t& v) {
    const char* at;
    if (!take(2, at)) return false;
    v = qFromLittleEndian<std::uint16_t>(at);
    return true;
}

bool BinaryReader::readU8(std::uint8_t& v) {
    const char* at;
    if (!take(1, at)) return false;
    v = std::uint8_t(*at);
    return true;
}

bool BinaryReader::readSystemTime(SYSTEMTIME& t) {
    const char* at;
    if (!take(16, at)) return false;
    std::uint16_t f[8];
    for (int i = 0; i < 8; ++i) f[i] = qFromLittleEndian<std::uint16_t>(at + 2 * i);
    t = SYSTEMTIME{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]};
    return true;
}

bool BinaryReader::readString(std::int32_t lengthWithZero, QString& s) {
    const char* at;
    // Widened before doubling, so a large stored length cannot overflow 32 bits. A length below 1
    // never reaches take(), hence the failure set by hand.
    if (lengthWithZero < 1 || !take(qint64(lengthWithZero) * 2, at)) {
        m_failed = true;
        return false;
    }
    QString text;
    text.reserve(lengthWithZero - 1);
    // The whole field is already consumed, so stopping at an early zero still leaves the reader at
    // the next field.
    for (std::int32_t i = 0; i < lengthWithZero; ++i) {
        const std::uint16_t c = qFromLittleEndian<std::uint16_t>(at + 2 * i);
        if (c == 0) break;
        text.append(QChar(c));
    }
    s = std::move(text);
    return true;
}

bool BinaryReader::readFixedString(int width, QString& s) {
    const char* at;
    if (width <= 0 || !take(qint64(width) * 2, at)) {
        m_failed = true;
        return false;
    }
    for (int i = 0; i < width; ++i) {
        if (qFromLittleEndian<std::uint16_t>(at + 2 * i) == 0) {
            s = QString(reinterpret_cast<const QChar*>(at), i);
            // Decodes each unit again, as the raw copy above is in the host's byte order.
            for (int j = 0; j < i; ++j) s[j] = QChar(qFromLittleEndian<std::uint16_t>(at + 2 * j));
            return true;
        }
    }
    // The field is consumed but failed() stays false, so the caller must check this result.
    return false;  // no zero within the field
}

bool BinaryReader::skip(qint64 bytes) {
    const char* at;
    return take(bytes, at);
}

}  // namespace platform::win
