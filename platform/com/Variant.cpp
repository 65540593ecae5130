/*
 * Keeps one value under a type tag and turns it into other kinds on demand. The tag decides which
 * field counts: whole numbers, booleans and error codes share a 64-bit integer, reals and dates
 * share a double, and texts, bytes, objects and pointers have their own. changeType picks a helper
 * by the source kind, and the helpers pass work on: text is parsed into an integer or a real, and
 * a real bound for an integer kind is rounded and then range-checked. The scalar readers go
 * through changeType and throw where it yields nothing.
 */
#include "platform/com/Variant.h"

#include <cmath>
#include <limits>

#include "platform/com/Dispatch.h"

namespace platform::com {

namespace {

bool isInteger(VarType t) {
    switch (t) {
        case VarType::I2:
        case VarType::I4:
        case VarType::Int:
        case VarType::UI1:
        case VarType::UI4:
        case VarType::Bool:
            return true;
        default:
            return false;
    }
}

bool isReal(VarType t) {
    return t == VarType::R4 || t == VarType::R8 || t == VarType::Decimal || t == VarType::Date;
}

// Values arrive widened to 64 bits, so a narrower integer target is checked before the cast: 40000
// for I2 yields nothing instead of wrapping to -25536.
std::optional<Variant> integerOf(VarType target, std::int64_t v) {
    switch (target) {
        case VarType::I2:
            if (v < std::numeric_limits<std::int16_t>::min() || v > std::numeric_limits<std::int16_t>::max())
                return {};
            return Variant::fromI2(std::int16_t(v));
        case VarType::I4:
        case VarType::Int:
            if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
                return {};
            return target == VarType::I4 ? Variant::fromI4(std::int32_t(v))
                                         : Variant::fromInt(std::int32_t(v));
        case VarType::UI1:
            if (v < 0 || v > 255) return {};
            return Variant::fromUI1(std::uint8_t(v));
        case VarType::UI4:
            if (v < 0 || v > std::int64_t(std::numeric_limits<std::uint32_t>::max())) return {};
            return Variant::fromUI4(std::uint32_t(v));
        case VarType::Bool:
            return Variant::fromBool(v != 0);
        case VarType::R4:
            return Variant::fromR4(float(v));
        case VarType::R8:
            return Variant::fromR8(double(v));
        case VarType::Decimal:
            return Variant::fromDecimal(double(v));
        case VarType::Date:
            return Variant::fromDate(double(v));
        case VarType::BStr:
            return Variant::fromString(QString::number(v));
        default:
            return {};
    }
}

// Reals reach integers with round-half-to-even, as the system's conversions round.
std::optional<Variant> realOf(VarType target, double v) {
    // Bool is kept out of the rounding path: 0.4 would round to 0 and become false, while a
    // nonzero real has to be true.
    if (isInteger(target) && target != VarType::Bool) {
        // The bound stays under 2^63, about 9.22e18, because casting a larger double to int64 is
        // undefined. NaN needs isfinite, since comparing it with the bound gives false.
        if (!std::isfinite(v) || std::fabs(v) > 9.2e18) return {};
        // Rounding comes before the range check, so 32767.4 still fits I2 as 32767, while 32767.5
        // goes to the even 32768 and is refused.
        return integerOf(target, std::int64_t(std::nearbyint(v)));
    }
    switch (target) {
        case VarType::Bool:
            return Variant::fromBool(v != 0.0);
        case VarType::R4:
            return Variant::fromR4(float(v));
        case VarType::R8:
            return Variant::fromR8(v);
        case VarType::Decimal:
            return Variant::fromDecimal(v);
        case VarType::Date:
            return OleDateTime(v).isValid() ? std::optional(Variant::fromDate(v)) : std::nullopt;
        case VarType::BStr:
            return Variant::fromString(QString::number(v, 'g', 15));
        default:
            return {};
    }
}

// Drops the half that carries nothing: 2.0 gives 1900-01-01, 0.25 gives 06:00:00 and 2.5 gives
// 1900-01-01 12:00:00. Midnight is tested first, so 0.0 comes out as the date 1899-12-30, not as
// 00:00:00.
QString dateText(double value) {
    const QDateTime dt = OleDateTime(value).toDateTime();
    if (!dt.isValid()) return {};
    if (dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    if (dt.date() == QDate(1899, 12, 30)) return dt.time().toString(QStringLiteral("HH:mm:ss"));
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

std::optional<Variant> fromText(VarType target, const QString& text) {
    const QString t = text.trimmed();
    if (target == VarType::BStr) return Variant::fromString(text);
    // A text that is neither word falls through to the number parse, so "7" is true.
    if (target == VarType::Bool) {
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return Variant::fromBool(true);
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return Variant::fromBool(false);
    }
    // Date texts never reach the number parse below, so "2.5" is refused here.
    if (target == VarType::Date) {
        for (const char* format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd", "yyyy-MM-ddTHH:mm:ss"}) {
            const QDateTime dt = QDateTime::fromString(t, QLatin1String(format));
            if (dt.isValid()) return Variant::fromDate(OleDateTime(dt));
        }
        // A time alone lands on day zero, the reverse of dateText: 06:00:00 becomes 0.25.
        const QTime time = QTime::fromString(t, QStringLiteral("HH:mm:ss"));
        if (time.isValid())
            return Variant::fromDate(OleDateTime::toAutomationDate(QDate(1899, 12, 30), time));
        return {};
    }
    bool ok = false;
    // A text that is no 64-bit integer gets a second try as a real, so "2.5" for I4 goes through
    // realOf and gives 2. Empty text fails both, unlike an Empty variant, which converts to 0.
    const qint64 whole = t.toLongLong(&ok);
    if (ok) return integerOf(target, whole);
    const double real = t.toDouble(&ok);
    if (ok) return realOf(target, real);
    return {};
}

}  // namespace

Variant Variant::null() {
    Variant v;
    v.m_type = VarType::Null;
    return v;
}

// The integer factories differ only in tag and parameter type. The assignment widens to 64 bits
// and keeps the value, so I2 -2 stays -2 and UI4 4294967295 stays positive.
#define TAVRIN_INT_FACTORY(name, kind, ctype) \
    Variant Variant::name(ctype value) {      \
        Variant v;                            \
        v.m_type = VarType::kind;             \
        v.m_int = value;                      \
        return v;                             \
    }
TAVRIN_INT_FACTORY(fromI2, I2, std::int16_t)
TAVRIN_INT_FACTORY(fromI4, I4, std::int32_t)
TAVRIN_INT_FACTORY(fromInt, Int, std::int32_t)
TAVRIN_INT_FACTORY(fromUI1, UI1, std::uint8_t)
TAVRIN_INT_FACTORY(fromUI4, UI4, std::uint32_t)
TAVRIN_INT_FACTORY(fromError, Error, HRESULT)
#undef TAVRIN_INT_FACTORY

Variant Variant::fromBool(bool value) {
    Variant v;
    v.m_type = VarType::Bool;
    // -1 is also what a conversion to I4 or to text shows, since integerOf passes m_int on
    // unchanged.
    v.m_int = value ? -1 : 0;
    return v;
}

Variant Variant::fromR4(float value) {
    Variant v;
    v.m_type = VarType::R4;
    v.m_double = value;
    return v;
}

Variant Variant::fromR8(double value) {
    Variant v;
    v.m_type = VarType::R8;
    v.m_double = value;
    return v;
}

Variant Variant::fromDecimal(double value) {
    Variant v;
    v.m_type = VarType::Decimal;
    v.m_double = value;
    return v;
}

Variant Variant::fromDate(double automationDate) {
    Variant v;
    v.m_type = VarType::Date;
    v.m_double = automationDate;
    return v;
}

Variant Variant::fromDate(const OleDateTime& value) {
    // Invalid and null collapse into one, so an invalid date read back through toDate has the
    // status Null.
    return value.isValid() ? fromDate(value.value()) : null();
}

Variant Variant::fromString(const QString& value) {
    Variant v;
    v.m_type = VarType::BStr;
    v.m_string = value;
    return v;
}

Variant Variant::fromDispatch(const DispatchRef& value) {
    Variant v;
    v.m_type = VarType::Dispatch;
    v.m_dispatch = value.shared();
    return v;
}

Variant Variant::fromBytes(const QByteArray& value) {
    Variant v;
    v.m_type = VarType::ByteArray;
    v.m_bytes = value;
    return v;
}

Variant Variant::byRef(Variant* target) {
    Variant v;
    v.m_type = VarType::ByRef;
    // Not owned: the target must outlive this variant and its copies, which point at the same
    // place.
    v.m_ref = target;
    return v;
}

Variant::Variant(const Variant&) = default;
Variant::Variant(Variant&&) noexcept = default;
Variant& Variant::operator=(const Variant&) = default;
Variant& Variant::operator=(Variant&&) noexcept = default;
Variant::~Variant() = default;

DispatchRef Variant::rawDispatch() const { return DispatchRef(m_dispatch); }

std::optional<Variant> Variant::changeType(VarType target) const {
    if (m_type == VarType::ByRef) {
        if (!m_ref) return {};
        return m_ref->changeType(target);
    }
    // Comes before the switch so that Null, Error and ByteArray can still be asked for their own
    // kind, which the cases below would refuse.
    if (m_type == target) return *this;
    switch (m_type) {
        case VarType::Empty:
            // Handled apart because integerOf would write the text "0" where an empty text is due.
            if (target == VarType::BStr) return fromString(QString());
            if (target == VarType::Null || target == VarType::Dispatch || target == VarType::Error ||
                target == VarType::ByteArray || target == VarType::ByRef)
                return {};
            return integerOf(target, 0);
        case VarType::Null:
        case VarType::Error:
        case VarType::ByteArray:
        case VarType::ByRef:
            return {};
        case VarType::Dispatch:
            if (target == VarType::Empty) return Variant();
            return {};
        case VarType::BStr:
            return fromText(target, m_string);
        case VarType::Date:
            // realOf would print the day number, 2.5, instead of 1900-01-01 12:00:00.
            if (target == VarType::BStr) return fromString(dateText(m_double));
            return realOf(target, m_double);
        default:
            break;
    }
    if (isInteger(m_type)) return integerOf(target, m_int);
    if (isReal(m_type)) return realOf(target, m_double);
    return {};
}

namespace {
Variant mustChange(const Variant& v, VarType t) {
    std::optional<Variant> r = v.changeType(t);
    if (!r) throw ComError(DISP_E_TYPEMISMATCH);
    return *r;
}
}  // namespace

// The field is read from the converted copy, not from this variant: a ByRef or BStr has nothing in
// its own m_int. changeType has checked the range, so the cast loses nothing.
std::int32_t Variant::toI4() const { return std::int32_t(mustChange(*this, VarType::I4).m_int); }
std::int16_t Variant::toI2() const { return std::int16_t(mustChange(*this, VarType::I2).m_int); }
bool Variant::toBool() const { return mustChange(*this, VarType::Bool).m_int != 0; }
double Variant::toR8() const { return mustChange(*this, VarType::R8).m_double; }
QString Variant::toString() const { return mustChange(*this, VarType::BStr).m_string; }

OleDateTime Variant::toDate() const {
    // Has to come first, since changeType turns Null into no date and would make this throw.
    if (m_type == VarType::Null) return OleDateTime::null();
    return OleDateTime(mustChange(*this, VarType::Date).m_double);
}

QByteArray Variant::toBytes() const {
    if (m_type == VarType::ByRef && m_ref) return m_ref->toBytes();
    if (m_type != VarType::ByteArray) throw ComError(DISP_E_TYPEMISMATCH);
    return m_bytes;
}

DispatchRef Variant::toDispatch() const {
    if (m_type == VarType::ByRef && m_ref) return m_ref->toDispatch();
    if (m_type == VarType::Empty || m_type == VarType::Null) return {};
    if (m_type != VarType::Dispatch) throw ComError(DISP_E_TYPEMISMATCH);
    return DispatchRef(m_dispatch);
}

bool operator==(const Variant& a, const Variant& b) {
    // No conversion between kinds: I2 5 and I4 5 differ.
    if (a.m_type != b.m_type) return false;
    switch (a.m_type) {
        case VarType::Empty:
        case VarType::Null:
            return true;
        case VarType::R4:
        case VarType::R8:
        case VarType::Decimal:
        case VarType::Date:
            return a.m_double == b.m_double;
        case VarType::BStr:
            return a.m_string == b.m_string;
        case VarType::ByteArray:
            return a.m_bytes == b.m_bytes;
        case VarType::Dispatch:
            return a.m_dispatch == b.m_dispatch;
        // Compares the pointers, not the variants they lead to.
        case VarType::ByRef:
            return a.m_ref == b.m_ref;
        default:
            return a.m_int == b.m_int;
    }
}

}  // namespace platform::com
