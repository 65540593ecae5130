/*
 * Turns failure codes into readable text and builds the exception that carries them. A ComError
 * raised without a description takes the text errorMessage gives for its code, so a caught error
 * has something to show whatever the code was. Both texts are fixed when the exception is made,
 * and nothing is looked up afterwards.
 */
#include "platform/com/ComError.h"

namespace platform::com {

QString errorMessage(HRESULT code) {
    switch (code) {
        case E_FAIL:
            return QStringLiteral("Unspecified error\r\n");
        case E_NOINTERFACE:
            return QStringLiteral("No such interface supported\r\n");
        case E_INVALIDARG:
            return QStringLiteral("The parameter is incorrect.\r\n");
        case E_OUTOFMEMORY:
            return QStringLiteral(
                "Not enough memory resources are available to complete this operation.\r\n");
        case DISP_E_MEMBERNOTFOUND:
            return QStringLiteral("Member not found.\r\n");
        case DISP_E_PARAMNOTFOUND:
            return QStringLiteral("Parameter not found.\r\n");
        case DISP_E_TYPEMISMATCH:
            return QStringLiteral("Type mismatch.\r\n");
        case DISP_E_EXCEPTION:
            return QStringLiteral("Exception occurred.\r\n");
        case DISP_E_OVERFLOW:
            return QStringLiteral("Out of present range.\r\n");
        case DISP_E_BADINDEX:
            return QStringLiteral("Invalid index.\r\n");
        case DISP_E_BADPARAMCOUNT:
            return QStringLiteral("Invalid number of parameters.\r\n");
        case REGDB_E_CLASSNOTREG:
            return QStringLiteral("Class not registered\r\n");
        case CO_E_CLASSSTRING:
            return QStringLiteral("Invalid class string\r\n");
        case MAPI_E_NOT_FOUND:
            return QStringLiteral("The requested object could not be found.\r\n");
        default:
            // The unsigned cast keeps the minus sign out: E_NOTIMPL is negative as an HRESULT but
            // reads 0x80004001 here.
            return QStringLiteral("Unknown error 0x%1\r\n").arg(quint32(code), 8, 16, QLatin1Char('0'));
    }
}

ComError::ComError(HRESULT code, QString description, QString source)
    : m_code(code), m_description(std::move(description)), m_source(std::move(source)) {
    // The fallback has to be in place before m_what is filled, or what() would be empty for such
    // an error. trimmed() takes off the line break that ends each text.
    if (m_description.isEmpty()) m_description = errorMessage(code).trimmed();
    m_what = m_description.toUtf8();
}

}  // namespace platform::com
