/*
 * Opens a query, a table or a stored procedure as an ADO recordset, walks its rows and converts
 * column values to the type the caller asks for. A column read goes from GetFieldValue through
 * fetch, which gets the raw variant, to the ConvertFieldValue overload chosen by the output type.
 * Number conversions work on the low bits of the variant through slot32 and slot16. Open and fetch
 * record a ComError and report failure, whereas Close, MoveNext and GetRecordCount let it through
 * to the caller.
 */
#include "common/rules/ADORecordset.h"

#include <cstring>
#include <ctime>

#include "common/rules/ADODatabase.h"
#include "common/rules/ADOFieldConversion_p.h"
#include "platform/ado/Ado.h"

using platform::com::ComError;
using platform::com::OleDateTime;
using platform::com::Variant;
using platform::com::VarType;
using namespace platform::ado;

namespace {
constexpr platform::com::HRESULT E_POINTER = static_cast<platform::com::HRESULT>(0x80004003u);

// Lets a missing ADO object fail like a failing ADO call, so the callers need no null checks of
// their own.
template <typename T>
T& objectOf(const std::shared_ptr<T>& p) {
    if (!p) throw ComError(E_POINTER, QStringLiteral("Invalid pointer"));
    return *p;
}

// The provider's value as it lies in the 32-bit slot of a variant's value union (integers
// zero-extended from their own width; reals by their bit pattern; texts and objects hold no
// number there, which reads as 0).
std::uint32_t slot32(const Variant& v) {
    // An I2 of -1 gives 0xFFFF, that is 65535, because nothing is sign-extended here; the callers
    // decide how to read the bits.
    switch (v.type()) {
        case VarType::I2:
        case VarType::Bool:
            return std::uint32_t(v.rawInt()) & 0xFFFFu;
        case VarType::UI1:
            return std::uint32_t(v.rawInt()) & 0xFFu;
        case VarType::I4:
        case VarType::Int:
        case VarType::UI4:
            return std::uint32_t(v.rawInt());
        case VarType::Decimal:
            // Goes through a 64-bit integer, which drops the fraction towards zero: 12.7 gives 12,
            // and -1.5 gives -1, that is 0xFFFFFFFF.
            return std::uint32_t(std::int64_t(v.rawDouble()));
        case VarType::R4: {
            const float f = float(v.rawDouble());
            std::uint32_t bits;
            // Copies the bits and does not convert the number: 1.0 becomes 0x3F800000.
            std::memcpy(&bits, &f, sizeof bits);
            return bits;
        }
        case VarType::R8:
        case VarType::Date: {
            const double d = v.rawDouble();
            std::uint64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            // Keeps the low half of the 64-bit pattern: 1.0 is 0x3FF0000000000000 and so gives 0.
            return std::uint32_t(bits);
        }
        default:
            return 0;
    }
}

// Reads the low 16 bits as a signed number: 0xFFFF becomes -1, and 200 stays 200.
std::int32_t slot16(const Variant& v) { return std::int16_t(slot32(v) & 0xFFFFu); }

// The g format drops trailing zeros, so 2.5 stays 2.5 at either precision used below. At most 20
// digits are asked for, which fits the buffer even with sign, point and exponent.
QString general(double value, int digits) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
    return QString::fromLatin1(buffer);
}
}  // namespace

QString FormatOleDateTime(const OleDateTime& date, const QString& format) {
    // Null is tested before validity, so a missing date gives an empty text and not the
    // invalid-date message.
    if (date.status() == OleDateTime::Null) return QString();
    const QDateTime dt = date.toDateTime();
    if (!date.isValid() || !dt.isValid()) return QStringLiteral("Invalid DateTime");
    std::tm tm{};
    // The tm fields count years from 1900 and months from 0: March 2024 is stored as 124 and 2.
    tm.tm_year = dt.date().year() - 1900;
    tm.tm_mon = dt.date().month() - 1;
    tm.tm_mday = dt.date().day();
    tm.tm_hour = dt.time().hour();
    tm.tm_min = dt.time().minute();
    tm.tm_sec = dt.time().second();
    // Qt numbers Monday 1 to Sunday 7, while tm wants Sunday as 0; the remainder maps 7 to 0 and
    // leaves the other days alone.
    tm.tm_wday = dt.date().dayOfWeek() % 7;
    tm.tm_yday = dt.date().dayOfYear() - 1;
    // A negative value says that it is not known whether daylight saving time applies.
    tm.tm_isdst = -1;
    const QByteArray pattern = (format.isEmpty() ? QStringLiteral("%Y-%m-%d %H:%M:%S") : format).toUtf8();
    char buffer[1024];
    // Returns 0 when the result does not fit the buffer, which then gives an empty text.
    const std::size_t n = std::strftime(buffer, sizeof buffer, pattern.constData(), &tm);
    return QString::fromUtf8(buffer, qsizetype(n));
}

CADORecordset::CADORecordset()
    : m_recordset(
          std::dynamic_pointer_cast<Recordset>(CreateAdoObject(QStringLiteral("ADODB.Recordset")).shared())),
      m_command(
          std::dynamic_pointer_cast<Command>(CreateAdoObject(QStringLiteral("ADODB.Command")).shared())) {}

CADORecordset::CADORecordset(CADODatabase* database) : CADORecordset() {
    // Shares the database's connection object. Without a database the member stays empty, and Open
    // takes the connection passed to it.
    if (database) m_connection = database->GetActiveConnection();
}

CADORecordset::~CADORecordset() {
    try {
        // Must run while both pointers are still set, because Close does nothing without them.
        Close();
    } catch (const ComError&) {
        // A destructor cannot report; the references below are released either way.
    }
    m_recordset.reset();
    m_command.reset();
    m_connection.reset();
    m_strLastError.clear();
    m_strQuery.clear();
}

int CADORecordset::Open(const QString& text, const std::shared_ptr<Connection>& connection, int option) {
    try {
        // The recordset object is used again, and ADO refuses to open one that is already open.
        Close();
        // An empty text runs the former query again. Likewise, a connection already set wins over
        // the argument, which serves only as a fallback.
        if (!text.isEmpty()) m_strQuery = text;
        if (!m_connection) m_connection = connection;
        qsizetype start = 0;
        while (start < m_strQuery.size() && m_strQuery.at(start) == QLatin1Char(' ')) ++start;
        m_strQuery = m_strQuery.mid(start);
        const bool plainSelect =
            m_strQuery.left(7).compare(QLatin1String("select "), Qt::CaseInsensitive) == 0 &&
            option == openUnknown;

        Recordset& recordset = objectOf(m_recordset);
        recordset.PutCursorLocation(adUseClient);
        recordset.PutCursorType(adOpenStatic);
        if (option == openUnknown || option == openQuery || plainSelect) {
            recordset.Open(m_strQuery, m_connection, adOpenStatic, adLockOptimistic, adCmdUnknown);
        } else if (option == openTable) {
            recordset.Open(m_strQuery, m_connection, adOpenKeyset, adLockOptimistic, adCmdTable);
        } else if (option == openStoredProc) {
            Command& command = objectOf(m_command);
            command.PutActiveConnection(m_connection);
            command.PutCommandText(m_strQuery);
            command.PutCommandType(adCmdStoredProc);
            // The procedure's result arrives as a new recordset and replaces the one prepared
            // above, so the cursor settings made there do not carry over to it.
            m_recordset = command.Execute(adUseClient);
        } else {
            return 0;
        }
        return 1;
    } catch (const ComError& e) {
        DumpComError(e);
        return 0;
    }
}

void CADORecordset::Close() {
    // Returns quietly unless both the connection and the recordset are open, which is why Open can
    // call it before anything was opened.
    if (!m_recordset || !m_connection || m_connection->State() == adStateClosed ||
        m_recordset->State() == adStateClosed)
        return;
    // A pending edit has to be cancelled first, because ADO raises an error when a recordset is
    // closed in the middle of one.
    if (m_nEditStatus != 0) {
        m_recordset->CancelUpdate();
        m_nEditStatus = 0;
    }
    m_recordset->PutSort(QString());
    m_recordset->Close();
}

std::uint32_t CADORecordset::GetRecordCount() {
    Recordset& recordset = objectOf(m_recordset);
    long count = recordset.RecordCount();
    // ADO answers -1 when it cannot tell the number of rows, and the rows are then counted by
    // walking them. With three rows the count ends at 3 and the cursor returns to the first row,
    // so the caller's former position is lost.
    if (count != -1) return std::uint32_t(count);
    count = 0;
    // Leaves before MoveFirst, which raises on an empty recordset.
    if (recordset.IsEOF()) return 0;
    recordset.MoveFirst();
    while (!recordset.IsEOF()) {
        ++count;
        recordset.MoveNext();
    }
    if (count > 0) recordset.MoveFirst();
    return std::uint32_t(count);
}

void CADORecordset::MoveNext() { objectOf(m_recordset).MoveNext(); }

// The index travels as a 16-bit integer, so column numbers have to stay within 32767. On failure
// the value is left alone, and the readers below return 0 without touching their output.
bool CADORecordset::fetch(int index, Variant& value) {
    try {
        value = objectOf(m_recordset).GetCollect(Variant::fromI2(std::int16_t(index)));
        return true;
    } catch (const ComError& e) {
        DumpComError(e);
        return false;
    }
}

int CADORecordset::GetFieldValue(int index, long& value) {
    Variant v;
    return fetch(index, v) ? ConvertFieldValue(v, value) : 0;
}

int CADORecordset::GetFieldValue(int index, int& value) {
    Variant v;
    return fetch(index, v) ? ConvertFieldValue(v, value) : 0;
}

int CADORecordset::GetFieldValue(int index, QString& value, const QString& format) {
    Variant v;
    return fetch(index, v) ? ConvertFieldValue(v, value, format) : 0;
}

int CADORecordset::GetFieldValue(int index, OleDateTime& value) {
    Variant v;
    return fetch(index, v) ? ConvertFieldValue(v, value) : 0;
}

int CADORecordset::GetFieldValue(int index, bool& value) {
    Variant v;
    return fetch(index, v) ? ConvertFieldValue(v, value) : 0;
}

int ConvertFieldValue(const Variant& v, long& value) {
    // The step through a signed 32-bit type keeps the sign where long has 64 bits: an I4 of -5 is
    // 0xFFFFFFFB in the slot and comes back as -5, not as 4294967291. Texts read as 0 and still
    // count as converted.
    value = (v.isEmpty() || v.isNull()) ? 0 : long(std::int32_t(slot32(v)));
    return 1;
}

int ConvertFieldValue(const Variant& v, int& value) {
    if (v.isEmpty() || v.isNull())
        value = 0;
    else if (v.type() == VarType::Int)
        value = std::int32_t(v.rawInt());
    else
        value = slot16(v);
    return 1;
}

// The format is used for Date columns alone; the other types ignore it.
int ConvertFieldValue(const Variant& v, QString& value, const QString& format) {
    switch (v.type()) {
        case VarType::Empty:
        case VarType::Null:
            value.clear();
            break;
        case VarType::BStr:
            value = v.rawString();
            break;
        case VarType::I2:
        case VarType::UI1:
            value = QString::number(slot16(v));
            break;
        case VarType::I4:
        case VarType::Int:
            value = QString::number(std::int32_t(slot32(v)));
            break;
        case VarType::UI4:
            value = QString::number(slot32(v));
            break;
        case VarType::R4:
            // Ten digits show a little more than a float holds: 0.1 comes out as 0.1000000015.
            // Doubles get 20 digits, where 0.1 reads 0.10000000000000000555.
            value = general(double(float(v.rawDouble())), 10);
            break;
        case VarType::R8:
        case VarType::Decimal:
            value = general(v.rawDouble(), 20);
            break;
        case VarType::Date:
            value = FormatOleDateTime(OleDateTime(v.rawDouble()), format);
            break;
        case VarType::Bool:
            // True is exactly -1, the variant form of true; a raw 1 would give F.
            value = v.rawInt() == -1 ? QStringLiteral("T") : QStringLiteral("F");
            break;
        default:
            return 0;
    }
    return 1;
}

int ConvertFieldValue(const Variant& v, OleDateTime& value) {
    if (v.isEmpty() || v.isNull()) {
        // A missing value counts as converted and only the status tells it apart, so callers have
        // to look at the status before using the date. FormatOleDateTime turns that status into an
        // empty text.
        value.setStatus(OleDateTime::Null);
        return 1;
    }
    // Texts and numbers are not read as dates; they give 0, and the output stays as it was.
    if (v.type() != VarType::Date) return 0;
    value = OleDateTime(v.rawDouble());
    return 1;
}

int ConvertFieldValue(const Variant& v, bool& value) {
    if (v.isEmpty() || v.isNull()) {
        value = false;
        return 1;
    }
    // Strict about the type: an integer column holding 1 gives 0 here and leaves the output alone,
    // while a missing value above reads as false.
    if (v.type() != VarType::Bool) return 0;
    value = v.rawInt() == -1;
    return 1;
}

void CADORecordset::DumpComError(const ComError& e) {
    // Shows the query as last stored. When the Close at the start of Open raises, that is still
    // the former query, because the new text is taken over only afterwards.
    m_strLastError =
        QStringLiteral("Query = ") + m_strQuery + QLatin1Char('\n') +
        QStringLiteral(
            "CADORecordset Error\n\tCode = %1\n\tCode meaning = %2\n\tSource = %3\n\tDescription = %4\n")
            .arg(quint32(e.code()), 8, 16, QLatin1Char('0'))
            .arg(platform::com::errorMessage(e.code()), e.source(), e.description());
    m_dwLastError = std::uint32_t(e.code());
    m_strErrorDescription = e.description();
}
