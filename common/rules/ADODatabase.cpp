/*
 * Runs SQL and transactions over one ADO connection object that is created with the wrapper and
 * kept until its destruction. Calls reach it through connectionOf, which turns a missing object
 * into a ComError, so that creation failures and ADO failures end in the same handlers. Those
 * handlers pass the error to DumpComError and return 0. Open must succeed before Execute or the
 * transaction calls can work, and it can be called again to reconnect.
 */
#include "common/rules/ADODatabase.h"

#include <mutex>

#include "platform/ado/Ado.h"

using platform::com::ComError;
using namespace platform::ado;

namespace {
// A call through an object whose creation failed, as the smart pointer reports it.
constexpr platform::com::HRESULT E_POINTER = static_cast<platform::com::HRESULT>(0x80004003u);

// Inside the try blocks below, the exception becomes a logged 0; GetState has no handler and
// passes it on to its caller.
Connection& connectionOf(const std::shared_ptr<Connection>& c) {
    if (!c) throw ComError(E_POINTER, QStringLiteral("Invalid pointer"));
    return *c;
}

// The code is made unsigned so that a failing HRESULT, which is negative, prints as eight hex
// digits such as 80004003. The three texts go into one arg call, so a percent sign in a provider's
// description is not taken for a placeholder.
QString dump(const char* title, const ComError& e) {
    return QStringLiteral("%1 Error\n\tCode = %2\n\tCode meaning = %3\n\tSource = %4\n\tDescription = %5\n")
        .arg(QLatin1String(title))
        .arg(quint32(e.code()), 8, 16, QLatin1Char('0'))
        .arg(platform::com::errorMessage(e.code()), e.source(), e.description());
}
}  // namespace

platform::com::DispatchRef CreateAdoObject(const QString& progId) {
    static std::once_flag registered;
    // Has to come before the creation, which finds the class by its ProgID. The flag lets several
    // threads build wrappers at once while the registration runs a single time.
    std::call_once(registered, [] { registerClasses(); });
    platform::com::DispatchRef object;
    platform::com::CreateDispatch(progId, object);
    return object;
}

// The cast gives null when there is no object or it is not a Connection. The constructor does not
// raise for that; HasConnection then returns false.
CADODatabase::CADODatabase()
    : m_connection(std::dynamic_pointer_cast<Connection>(
          CreateAdoObject(QStringLiteral("ADODB.Connection")).shared())) {}

CADODatabase::~CADODatabase() {
    // Closes while the pointer is still held. A recordset that shares the connection keeps the
    // object alive, but finds it closed.
    Close();
    m_connection.reset();
    m_strConnection.clear();
    m_strLastError.clear();
    m_strErrorDescription.clear();
}

long CADODatabase::GetState() const { return connectionOf(m_connection).State(); }

int CADODatabase::Open() {
    try {
        Connection& c = connectionOf(m_connection);
        if (c.State() != adStateClosed) Close();
        // Zero leaves the provider's own timeout in place. It has to be set before the open call,
        // since ADO accepts it only on a closed connection.
        if (m_nConnectionTimeout != 0) c.PutConnectionTimeout(m_nConnectionTimeout);
        return c.Open(m_strConnection, QString(), QString(), 0) == platform::com::S_OK ? 1 : 0;
    } catch (const ComError& e) {
        DumpComError(e);
        return 0;
    }
}

void CADODatabase::Close() {
    try {
        if (m_connection && m_connection->State() != adStateClosed) m_connection->Close();
    } catch (const ComError&) {
        // Closing is best effort: the connection is gone either way.
    }
}

int CADODatabase::Execute(const QString& text) {
    // Reset first, so that a failed statement does not leave the count of the one before.
    m_nRecordsAffected = 0;
    try {
        Connection& c = connectionOf(m_connection);
        c.PutCursorLocation(adUseClient);
        Variant affected;
        c.Execute(text, &affected, adExecuteNoRecords);
        // The count is taken from the short slot of the returned value.
        m_nRecordsAffected = std::int16_t(affected.rawInt() & 0xFFFF);
        return 1;
    } catch (const ComError& e) {
        DumpComError(e);
        return 0;
    }
}

int CADODatabase::BeginTransaction() {
    try {
        connectionOf(m_connection).BeginTrans();
        return 1;
    } catch (const ComError& e) {
        DumpComError(e);
        return 0;
    }
}

int CADODatabase::CommitTransaction() {
    try {
        connectionOf(m_connection).CommitTrans();
        return 1;
    } catch (const ComError& e) {
        DumpComError(e);
        return 0;
    }
}

int CADODatabase::RollbackTransaction() {
    try {
        connectionOf(m_connection).RollbackTrans();
        return 1;
    } catch (const ComError& e) {
        DumpComError(e);
        return 0;
    }
}

// Each failure replaces the one before, and success clears nothing, so the error fields are
// meaningful only right after a call that returned 0.
void CADODatabase::DumpComError(const ComError& e) {
    m_strLastError = QStringLiteral("Connection String = ") + m_strConnection + QLatin1Char('\n') +
                     dump("CADODataBase", e);
    m_strErrorDescription = e.description();
    m_dwLastError = std::uint32_t(e.code());
}
