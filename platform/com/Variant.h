#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/com/ComError.h"
#include "platform/com/OleDateTime.h"

namespace platform::com {

class Dispatch;
class DispatchRef;

enum class VarType {
    Empty,
    Null,
    I2,
    I4,
    Int,
    UI1,
    UI4,
    R4,
    R8,
    Decimal,
    Bool,
    BStr,
    Date,
    Dispatch,
    Error,
    ByteArray,  // a one-dimensional array of bytes (attachment contents)
    ByRef,      // points at the caller's variant (an event's out argument)
};

// The variant kinds the suite's late-bound calls pass and return. BOOL true is -1.
class Variant {
public:
    Variant() = default;
    static Variant null();
    static Variant fromI2(std::int16_t v);
    static Variant fromI4(std::int32_t v);
    static Variant fromInt(std::int32_t v);
    static Variant fromUI1(std::uint8_t v);
    static Variant fromUI4(std::uint32_t v);
    static Variant fromR4(float v);
    static Variant fromR8(double v);
    static Variant fromDecimal(double v);
    static Variant fromBool(bool v);
    static Variant fromString(const QString& v);
    static Variant fromDate(double automationDate);
    static Variant fromDate(const OleDateTime& v);  // a null or invalid date becomes a null variant
    static Variant fromDispatch(const DispatchRef& v);
    static Variant fromError(HRESULT code);
    static Variant omitted() { return fromError(DISP_E_PARAMNOTFOUND); }
    static Variant fromBytes(const QByteArray& v);
    static Variant byRef(Variant* target);

    Variant(const Variant&);
    Variant(Variant&&) noexcept;
    Variant& operator=(const Variant&);
    Variant& operator=(Variant&&) noexcept;
    ~Variant();

    VarType type() const { return m_type; }
    bool isEmpty() const { return m_type == VarType::Empty; }
    bool isNull() const { return m_type == VarType::Null; }
    bool isString() const { return m_type == VarType::BStr; }
    bool isOmitted() const { return m_type == VarType::Error && m_int == DISP_E_PARAMNOTFOUND; }

    // Raw access; each is meaningful only for its own kinds (numbers for the integer kinds, ...).
    std::int64_t rawInt() const { return m_int; }
    double rawDouble() const { return m_double; }
    const QString& rawString() const { return m_string; }
    const QByteArray& rawBytes() const { return m_bytes; }
    DispatchRef rawDispatch() const;
    Variant* byRefTarget() const { return m_ref; }

    // The standard change of type: numbers, booleans, dates and texts convert between each
    // other as the system's VariantChangeType does; nullopt where that would fail
    // (empty converts to 0 / "" / false, null converts to nothing).
    std::optional<Variant> changeType(VarType target) const;

    // Convenience conversions that raise ComError(DISP_E_TYPEMISMATCH) when the change fails.
    std::int32_t toI4() const;
    std::int16_t toI2() const;
    bool toBool() const;
    double toR8() const;
    QString toString() const;
    OleDateTime toDate() const;  // null for a null variant
    QByteArray toBytes() const;
    DispatchRef toDispatch() const;  // empty reference for empty / null

    friend bool operator==(const Variant& a, const Variant& b);

private:
    VarType m_type = VarType::Empty;
    std::int64_t m_int = 0;
    double m_double = 0.0;
    QString m_string;
    QByteArray m_bytes;
    std::shared_ptr<Dispatch> m_dispatch;
    Variant* m_ref = nullptr;
};

}  // namespace platform::com
