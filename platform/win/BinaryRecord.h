// The one reader and writer of the suite's little-endian binary records: 32-bit integers,
// single bytes, 16-byte SYSTEMTIME values and UTF-16 strings with their terminating zero.
// Reading never trusts a length or count beyond the bytes that remain.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>

namespace platform::win {

// The Windows SYSTEMTIME record: eight 16-bit fields.
struct SYSTEMTIME {
    std::uint16_t wYear = 0;
    std::uint16_t wMonth = 0;
    std::uint16_t wDayOfWeek = 0;  // 0 Sunday
    std::uint16_t wDay = 0;
    std::uint16_t wHour = 0;
    std::uint16_t wMinute = 0;
    std::uint16_t wSecond = 0;
    std::uint16_t wMilliseconds = 0;

    static SYSTEMTIME fromDateTime(const QDateTime& dt);
    QDateTime toDateTime() const;  // invalid when the fields are not a valid date and time
    friend bool operator==(const SYSTEMTIME&, const SYSTEMTIME&) = default;
};

class BinaryWriter {
public:
    void writeI32(std::int32_t v);
    void writeU32(std::uint32_t v);
    void writeU16(std::uint16_t v);
    void writeU8(std::uint8_t v);
    void writeSystemTime(const SYSTEMTIME& t);
    // The characters and a terminating zero.
    void writeString(const QString& s);
    // A fixed-width field of `width` characters: the text, a zero and zero padding. False (and
    // nothing written) when the text and its zero do not fit.
    bool writeFixedString(const QString& s, int width);
    void writeBytes(const QByteArray& b) { m_data.append(b); }

    // Length of a string as the records count it: characters including the terminating zero.
    static std::int32_t lengthWithZero(const QString& s) { return std::int32_t(s.size()) + 1; }

    const QByteArray& data() const { return m_data; }
    QByteArray take() { return std::move(m_data); }

private:
    QByteArray m_data;
};

// Reads from a byte buffer it does not own. Every read returns false once the bytes run out
// (and keeps failing), leaving the output untouched.
class BinaryReader {
public:
    explicit BinaryReader(const QByteArray& data) : m_data(data) {}

    bool readI32(std::int32_t& v);
    bool readU32(std::uint32_t& v);
    bool readU16(std::uint16_t& v);
    bool readU8(std::uint8_t& v);
    bool readSystemTime(SYSTEMTIME& t);
    // A string stored with `lengthWithZero` characters (including the zero). Fails for a length
    // below 1 or beyond the remaining bytes; the text ends at the first zero it holds.
    bool readString(std::int32_t lengthWithZero, QString& s);
    // A fixed-width field: fails when the field is short or holds no zero within its width.
    bool readFixedString(int width, QString& s);
    bool skip(qint64 bytes);

    qint64 position() const { return m_pos; }
    qint64 remaining() const { return m_failed ? 0 : m_data.size() - m_pos; }
    bool atEnd() const { return remaining() == 0; }
    bool failed() const { return m_failed; }

private:
    bool take(qint64 bytes, const char*& at);

    const QByteArray& m_data;
    qint64 m_pos = 0;
    bool m_failed = false;
};

}  // namespace platform::win
