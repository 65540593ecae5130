/*
 * Serves ADO-style connections, recordsets and commands from a SQLite handle. Connection checks
 * and opens the file, and both Connection::Execute and Recordset::Open pass their SQL to
 * runStatement, which reads the whole result into memory. setResult then moves names and rows into
 * a Recordset, which walks that copy without going back to the database. The handle in the
 * connection's Impl doubles as its open state, and inTransaction beside it guards the order of
 * begin, commit and rollback. A connection has to be open before a statement, a transaction or a
 * recordset can use it.
 */
#include "platform/ado/Ado.h"

#include <QFileInfo>

#include "platform/ado/Sqlite_p.h"

namespace platform::ado {

using com::ComError;

namespace {

const QString kAdo = QStringLiteral("ADODB.Connection");
const QString kAdoRecordset = QStringLiteral("ADODB.Recordset");

// Several programs share the file; a writer's transaction makes the others wait this long.
constexpr int kBusyTimeoutMs = 10000;

[[noreturn]] void raiseClosed(const QString& source) {
    throw ComError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."),
                   source);
}

[[noreturn]] void raiseOpen(const QString& source) {
    throw ComError(adErrObjectOpen, QStringLiteral("Operation is not allowed when the object is open."),
                   source);
}

// "Key=Value;Key=Value": keys without regard to case, values optionally in double quotes.
QString connectionValue(const QString& connectionString, const QString& key) {
    for (const QString& part : connectionString.split(QLatin1Char(';'))) {
        // Only the first equals sign divides key from value, so "Data Source=/a=b.mdb" gives
        // "/a=b.mdb".
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        // Skips pieces such as the empty one after a trailing semicolon.
        if (eq < 0) continue;
        if (part.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0) continue;
        QString value = part.mid(eq + 1).trimmed();
        // The length check keeps a lone quote character from serving as both opening and closing
        // quote.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    // A missing key looks the same as an empty value; Open turns it into an unknown provider or a
    // file that cannot be found.
    return {};
}

// Shared end of the invoke overrides: late-bound calls are refused whatever their id, so callers
// need the typed methods.
[[noreturn]] void raiseNoMember() { throw ComError(com::DISP_E_MEMBERNOTFOUND); }

}  // namespace

// The factories use make_shared because Recordset::queryInterface calls shared_from_this, which
// needs an object owned by a shared_ptr.
void registerClasses() {
    com::registerClass(kAdo, [] { return std::make_shared<Connection>(); });
    com::registerClass(kAdoRecordset, [] { return std::make_shared<Recordset>(); });
    com::registerClass(QStringLiteral("ADODB.Command"), [] { return std::make_shared<Command>(); });
}

// ---- Connection

Connection::Connection() : m_impl(std::make_unique<Impl>()) {}

// Unlike Close, destruction accepts a connection that is already closed.
Connection::~Connection() {
    if (m_impl->db) sqlite3_close_v2(m_impl->db);  // rolls back an open transaction
}

// A non-null handle is the only mark of an open connection, so Open must not store one before its
// checks have passed.
long Connection::State() const { return m_impl->db ? adStateOpen : adStateClosed; }

// User, password and options are accepted but not read. The handle stays in a local variable until
// the file has proved readable, so a failed Open leaves the connection closed and free to try
// again.
HRESULT Connection::Open(const QString& connectionString, const QString&, const QString&, long) {
    if (m_impl->db) raiseOpen(kAdo);
    // An empty argument reuses the string of an earlier call, which lets a closed connection be
    // reopened without repeating it.
    if (!connectionString.isEmpty()) m_connectionString = connectionString;
    const QString provider = connectionValue(m_connectionString, QStringLiteral("Provider"));
    if (provider.compare(QLatin1String("Microsoft.Jet.OLEDB.4.0"), Qt::CaseInsensitive) != 0)
        throw ComError(adErrProviderNotFound,
                       QStringLiteral("Provider cannot be found. It may not be properly installed."), kAdo);
    const QString path = connectionValue(m_connectionString, QStringLiteral("Data Source"));
    const QFileInfo file(path);
    // isFile also turns away a directory, which exists but cannot be a database.
    if (path.isEmpty() || !file.exists() || !file.isFile())
        raiseProviderError(nullptr, QStringLiteral("Could not find file '%1'.").arg(path));
    const QString notADatabase = QStringLiteral("Unrecognized database format '%1'.").arg(path);
    // An empty file would pass for a new database; it is none of ours.
    if (file.size() == 0) raiseProviderError(nullptr, notADatabase);

    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE, SQLite does not make a new file even if this one vanishes after
    // the check above.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite hands back a handle even for most failed opens. Its message belongs to that
        // handle, so it is copied before the close.
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        raiseProviderError(nullptr, QStringLiteral("Could not open file '%1': %2.").arg(path, message));
    }
    // Set before the first read, so that the probe below also waits for a lock held by another
    // program.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // sqlite3_open_v2 does not read the file's content, so a foreign file is noticed only by a
    // first query. Reading the schema table forces that here instead of in the caller's first
    // statement.
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // Code and message are both taken before the handle is closed.
        const bool notDb = sqlite3_errcode(db) == SQLITE_NOTADB;
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        raiseProviderError(nullptr, notDb ? notADatabase : message);
    }
    m_impl->db = db;
    m_impl->path = path;
    m_impl->inTransaction = false;
    return com::S_OK;
}

void Connection::Close() {
    if (!m_impl->db) raiseClosed(kAdo);
    sqlite3_close_v2(m_impl->db);
    m_impl->db = nullptr;
    m_impl->inTransaction = false;
}

void Connection::PutConnectionTimeout(long seconds) {
    if (m_impl->db) raiseOpen(kAdo);
    m_timeout = seconds;
}

// Runs the statement to its end before anything is returned. If it raises, recordsAffected keeps
// the value it had.
std::shared_ptr<Recordset> Connection::Execute(const QString& text, Variant* recordsAffected, long options) {
    if (!m_impl->db) raiseClosed(kAdo);
    QueryResult result = runStatement(m_impl->db, text);
    if (recordsAffected) *recordsAffected = Variant::fromI4(result.changes);
    // The statement has already run; the flag drops its rows, so even a SELECT gives a null
    // pointer here.
    if (options & adExecuteNoRecords) return {};
    auto recordset = std::make_shared<Recordset>();
    // A statement without result columns gives a recordset that is still closed, while a SELECT
    // that finds nothing gives an open, empty one.
    if (result.returnsRows)
        recordset->setResult(std::move(result.names), std::move(result.rows), m_unknownCount);
    return recordset;
}

long Connection::BeginTrans() {
    if (!m_impl->db) raiseClosed(kAdo);
    if (m_impl->inTransaction)
        throw ComError(adErrFeatureNotAvailable, QStringLiteral("Nested transactions are not supported."),
                       kAdo);
    // Takes the write lock at once, so two writers never both hold half a change.
    runStatement(m_impl->db, QStringLiteral("BEGIN IMMEDIATE"));
    // Set only after BEGIN has succeeded; a timeout while waiting for the lock leaves the
    // connection outside a transaction.
    m_impl->inTransaction = true;
    return 1;
}

void Connection::CommitTrans() {
    if (!m_impl->db) raiseClosed(kAdo);
    if (!m_impl->inTransaction)
        raiseProviderError(nullptr,
                           QStringLiteral("You tried to commit or rollback a transaction without first "
                                          "beginning a transaction."));
    runStatement(m_impl->db, QStringLiteral("COMMIT"));
    // Cleared only after COMMIT has succeeded, so after a failed commit the caller can still retry
    // or roll back.
    m_impl->inTransaction = false;
}

void Connection::RollbackTrans() {
    if (!m_impl->db) raiseClosed(kAdo);
    if (!m_impl->inTransaction)
        raiseProviderError(nullptr,
                           QStringLiteral("You tried to commit or rollback a transaction without first "
                                          "beginning a transaction."));
    // Cleared first because ROLLBACK itself can fail, for instance when SQLite has already rolled
    // back by itself after an error. The connection can then still begin a new transaction.
    m_impl->inTransaction = false;
    runStatement(m_impl->db, QStringLiteral("ROLLBACK"));
}

Variant Connection::invoke(com::DISPID, com::InvokeKind, const std::vector<Variant>&) { raiseNoMember(); }

// ---- Recordset

Recordset::Recordset() = default;
Recordset::~Recordset() = default;

// Needs no connection: the rows are taken over as given, and the count is known.
std::shared_ptr<Recordset> Recordset::fromRows(const QStringList& fieldNames,
                                               std::vector<std::vector<Variant>> rows) {
    auto recordset = std::make_shared<Recordset>();
    recordset->m_cursorLocation = adUseClient;
    recordset->m_cursorType = adOpenStatic;
    recordset->setResult(fieldNames, std::move(rows), false);
    return recordset;
}

// Tries the object itself first, then asks it for the interface, so an object that merely hands
// out a recordset works too.
std::shared_ptr<Recordset> Recordset::fromDispatch(const com::DispatchRef& ref) {
    if (auto direct = std::dynamic_pointer_cast<Recordset>(ref.shared())) return direct;
    return std::dynamic_pointer_cast<Recordset>(ref.queryInterface(QStringLiteral("_Recordset")).shared());
}

// Replaces whatever the recordset held and opens it; it does not check for an open state, which
// Open does before running its statement.
void Recordset::setResult(QStringList names, std::vector<std::vector<Variant>> rows, bool unknownCount) {
    m_names = std::move(names);
    m_rows = std::move(rows);
    // Gives each row exactly one value per name. With two names, a row of one value gains a
    // default Variant and a row of three loses its last, so GetCollect needs to check a column
    // only against the names.
    for (auto& row : m_rows) row.resize(std::size_t(m_names.size()));
    // Position 0 is the first row, or already the end when there are no rows.
    m_position = 0;
    m_unknownCount = unknownCount;
    m_editMode = adEditNone;
    m_open = true;
}

void Recordset::Open(const QString& source, const std::shared_ptr<Connection>& connection, long cursorType,
                     long, long options) {
    if (m_open) raiseOpen(kAdoRecordset);
    if (!connection || connection->State() != adStateOpen)
        throw ComError(
            adErrInvalidConnection,
            QStringLiteral("The connection cannot be used to perform this operation. It is either closed "
                           "or invalid in this context."),
            kAdoRecordset);
    QString text = source;
    // The command type is in the low byte; 258 (0x102), for example, gives 2, which is adCmdTable.
    const long commandType = options & 0xFF;
    // Tables and views are read by the same SELECT. Quoting makes the source a single name, so
    // spaces in it do no harm.
    if (commandType == adCmdTable || commandType == adCmdStoredProc)
        text = QStringLiteral("SELECT * FROM ") + quoteIdentifier(source);
    // The argument replaces a type set earlier through PutCursorType.
    m_cursorType = cursorType;
    QueryResult result = runStatement(connection->impl()->db, text);
    if (!result.returnsRows) return;  // a statement without rows leaves the recordset closed
    // The rows are all in memory, yet these cursor types still report an unknown count, so callers
    // must walk to the end.
    const bool unknown = connection->reportsUnknownRecordCount() || cursorType == adOpenForwardOnly ||
                         cursorType == adOpenDynamic;
    setResult(std::move(result.names), std::move(result.rows), unknown);
}

// Leaves the object reusable: Open may be called again afterwards.
void Recordset::Close() {
    requireOpen();
    m_open = false;
    m_rows.clear();
    m_names.clear();
    m_position = 0;
}

void Recordset::requireOpen() const {
    if (!m_open) raiseClosed(kAdoRecordset);
}

// A position equal to the row count means past the end, which also covers an empty recordset.
// Callers check requireOpen first.
void Recordset::requireCurrent() const {
    if (m_position >= m_rows.size())
        throw ComError(
            adErrNoCurrentRecord,
            QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. Requested "
                           "operation requires a current record."),
            kAdoRecordset);
}

long Recordset::RecordCount() const {
    requireOpen();
    return m_unknownCount ? -1 : long(m_rows.size());
}

bool Recordset::IsEOF() const {
    requireOpen();
    return m_position >= m_rows.size();
}

// Nothing moves the position before the first row, so only an empty recordset is at BOF.
bool Recordset::IsBOF() const {
    requireOpen();
    return m_rows.empty();
}

// On an empty recordset this does not raise; the position simply stays at the end.
void Recordset::MoveFirst() {
    requireOpen();
    m_position = 0;
}

// With three rows, the first two calls return S_OK, the third returns S_FALSE and the fourth
// raises. S_FALSE is a success code in COM, so a loop must compare with S_OK to notice the end.
HRESULT Recordset::MoveNext() {
    requireOpen();
    requireCurrent();
    ++m_position;
    return m_position < m_rows.size() ? com::S_OK : S_FALSE;
}

long Recordset::FieldCount() const {
    requireOpen();
    return long(m_names.size());
}

QString Recordset::FieldName(long index) const {
    requireOpen();
    if (index < 0 || index >= m_names.size())
        throw ComError(
            adErrItemNotFound,
            QStringLiteral("Item cannot be found in the collection corresponding to the requested name or "
                           "ordinal."),
            kAdoRecordset);
    return m_names.at(index);
}

// A string is taken as a field name even if it holds digits; any other variant must convert to a
// whole number and counts from 0.
Variant Recordset::GetCollect(const Variant& index) const {
    requireOpen();
    // Stays -1 for an unknown name or an index that does not convert, which the range check in
    // FieldName then refuses.
    qsizetype column = -1;
    if (index.isString()) {
        for (qsizetype i = 0; i < m_names.size(); ++i)
            if (m_names.at(i).compare(index.rawString(), Qt::CaseInsensitive) == 0) {
                // The first of several fields with the same name wins.
                column = i;
                break;
            }
    } else if (auto number = index.changeType(com::VarType::I4)) {
        column = number->rawInt();
    }
    // Checked before the row, so a wrong field raises adErrItemNotFound even when the recordset is
    // at its end.
    FieldName(long(column));  // raises for a field that is not there
    requireCurrent();
    return m_rows[m_position][std::size_t(column)];
}

void Recordset::CancelUpdate() {
    requireOpen();
    m_editMode = adEditNone;
}

void Recordset::PutSort(const QString& sort) {
    requireOpen();
    m_sort = sort;
}

Variant Recordset::invoke(com::DISPID, com::InvokeKind, const std::vector<Variant>&) { raiseNoMember(); }

// Only for recordsets held by a shared_ptr; on one that is a plain local variable,
// shared_from_this would throw.
std::shared_ptr<com::Dispatch> Recordset::queryInterface(const QString& iid) {
    if (iid == QLatin1String("_Recordset")) return shared_from_this();
    return {};
}

// ---- Command

std::shared_ptr<Recordset> Command::Execute(long cursorLocation) {
    // The recordset is static, so its count is known unless the connection reports unknown counts.
    // A missing or closed connection raises from Recordset::Open.
    auto recordset = std::make_shared<Recordset>();
    recordset->PutCursorLocation(cursorLocation);
    recordset->Open(m_text, m_connection, adOpenStatic, adLockReadOnly, m_type);
    return recordset;
}

Variant Command::invoke(com::DISPID, com::InvokeKind, const std::vector<Variant>&) { raiseNoMember(); }

}  // namespace platform::ado
