/*
 * Defines the layer's failure codes and the exception that carries one from a failing call to
 * whoever catches it. The codes are 32-bit values whose top bit marks a failure, so they are
 * negative once held in a signed HRESULT. A ComError owns its texts and hands them out by
 * reference or pointer, so these last only as long as the exception does.
 */
#pragma once

#include <QString>
#include <cstdint>
#include <exception>

namespace platform::com {

using HRESULT = std::int32_t;
using DISPID = std::int32_t;

constexpr HRESULT S_OK = 0;
// 0x80004005 is 2147500037 unsigned, too large for an HRESULT; the cast wraps it to -2147467259,
// so a test for hr < 0 finds the failure.
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
constexpr HRESULT DISP_E_PARAMNOTFOUND = static_cast<HRESULT>(0x80020004u);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009u);
constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000Au);
constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000Bu);
constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);
constexpr HRESULT MAPI_E_NOT_FOUND = static_cast<HRESULT>(0x8004010Fu);

// The system's text for a failure code, as FormatMessage gives it (ends with ".\r\n").
QString errorMessage(HRESULT code);

// What a failing late-bound call raises: the code, the object's source and its description.
class ComError : public std::exception {
public:
    explicit ComError(HRESULT code, QString description = {}, QString source = {});

    HRESULT code() const noexcept { return m_code; }
    const QString& source() const noexcept { return m_source; }
    const QString& description() const noexcept { return m_description; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    HRESULT m_code;
    QString m_description;
    QString m_source;
    // what() returns a bare pointer, so the UTF-8 bytes have to live in the object; a temporary
    // made inside what() would be gone on return.
    QByteArray m_what;
};

}  // namespace platform::com
