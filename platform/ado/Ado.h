// ADO's Connection, Recordset and Command over SQLite. The provider a connection string names
// ("Microsoft.Jet.OLEDB.4.0") is served by SQLite on the file named by "Data Source"; a missing
// file is not created and a file that is not a database fails at open. Column values come back
// as the variant types of the columns' declared types, so readers see what the original provider
// gave them. Result sets are materialised (a static client-side cursor). Every failure raises
// platform::com::ComError with an ADO or provider code and a description; nothing is shown.
//
// The objects are created by ProgID ("ADODB.Connection", "ADODB.Recordset", "ADODB.Command")
// once registerClasses() has run, and reached through their ordinary methods below
// (Recordset::fromDispatch turns a dispatch reference back into a recordset).
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/com/Variant.h"

namespace platform::ado {

using com::HRESULT;
using com::Variant;

// Object states, cursor locations and types, lock types, command types and options as ADO
// numbers them.
enum : long {
    adStateClosed = 0,
    adStateOpen = 1,
    adUseServer = 2,
    adUseClient = 3,
    adOpenForwardOnly = 0,
    adOpenKeyset = 1,
    adOpenDynamic = 2,
    adOpenStatic = 3,
    adLockReadOnly = 1,
    adLockOptimistic = 3,
    adCmdText = 1,
    adCmdTable = 2,
    adCmdStoredProc = 4,
    adCmdUnknown = 8,
    adExecuteNoRecords = 128,
    adEditNone = 0,
};

constexpr HRESULT S_FALSE = 1;
// ADO's own failure codes.
constexpr HRESULT adErrItemNotFound = static_cast<HRESULT>(0x800A0CC1u);
constexpr HRESULT adErrNoCurrentRecord = static_cast<HRESULT>(0x800A0BCDu);
constexpr HRESULT adErrObjectClosed = static_cast<HRESULT>(0x800A0E78u);
constexpr HRESULT adErrObjectOpen = static_cast<HRESULT>(0x800A0E79u);
constexpr HRESULT adErrProviderNotFound = static_cast<HRESULT>(0x800A0E7Au);
constexpr HRESULT adErrInvalidConnection = static_cast<HRESULT>(0x800A0E7Du);
constexpr HRESULT adErrFeatureNotAvailable = static_cast<HRESULT>(0x800A0CB3u);
constexpr HRESULT adErrInvalidArgument = static_cast<HRESULT>(0x800A0BB9u);

// Registers the three ProgIDs (again, when a test replaced one).
void registerClasses();

class Recordset;

class Connection : public com::Dispatch {
public:
    Connection();
    ~Connection() override;

    long State() const;
    // Opens the file named by "Data Source" with the provider named by "Provider". Raises when
    // the provider is unknown, the file is missing or is not a database, or the object is open.
    HRESULT Open(const QString& connectionString, const QString& user, const QString& password, long options);
    // Raises adErrObjectClosed when the connection is not open.
    void Close();
    void PutConnectionTimeout(long seconds);
    long GetConnectionTimeout() const { return m_timeout; }
    void PutCursorLocation(long location) { m_cursorLocation = location; }
    long GetCursorLocation() const { return m_cursorLocation; }
    const QString& ConnectionString() const { return m_connectionString; }

    // Runs one SQL text (a second statement in the same text is refused). With
    // adExecuteNoRecords nothing is returned; otherwise an open recordset of its rows.
    std::shared_ptr<Recordset> Execute(const QString& text, Variant* recordsAffected, long options);

    // One level of transaction: BeginTrans returns 1; commit and rollback raise when none is open.
    long BeginTrans();
    void CommitTrans();
    void RollbackTrans();

    // The provider's behaviour for row counts: when set, recordsets opened here report -1 as
    // their record count (as a forward-only provider does), so callers must count by walking.
    void setReportsUnknownRecordCount(bool unknown) { m_unknownCount = unknown; }
    bool reportsUnknownRecordCount() const { return m_unknownCount; }

    Variant invoke(com::DISPID id, com::InvokeKind kind, const std::vector<Variant>& args) override;

    struct Impl;
    Impl* impl() const { return m_impl.get(); }

private:
    std::unique_ptr<Impl> m_impl;
    QString m_connectionString;
    long m_timeout = 15;
    long m_cursorLocation = adUseServer;
    bool m_unknownCount = false;
};

// A materialised result set. Also the disconnected in-memory recordset of fromRows.
class Recordset : public com::Dispatch {
public:
    Recordset();
    ~Recordset() override;

    // An open recordset over given rows, on its first row; fields are found by name or index.
    static std::shared_ptr<Recordset> fromRows(const QStringList& fieldNames,
                                               std::vector<std::vector<Variant>> rows);
    // The recordset behind a dispatch reference (directly or through its "_Recordset"
    // interface); null when the object is no recordset.
    static std::shared_ptr<Recordset> fromDispatch(const com::DispatchRef& ref);

    long State() const { return m_open ? adStateOpen : adStateClosed; }
    void PutCursorLocation(long location) { m_cursorLocation = location; }
    long GetCursorLocation() const { return m_cursorLocation; }
    void PutCursorType(long type) { m_cursorType = type; }
    long GetCursorType() const { return m_cursorType; }

    // Runs the source on the connection; adCmdTable opens the table named by the source and
    // adCmdStoredProc the stored query (view) of that name. A text that returns no rows leaves
    // the recordset closed.
    void Open(const QString& source, const std::shared_ptr<Connection>& connection, long cursorType,
              long lockType, long options);
    // Raises adErrObjectClosed when not open.
    void Close();

    long RecordCount() const;  // -1 when the provider does not know
    bool IsEOF() const;
    bool IsBOF() const;
    void MoveFirst();
    // S_OK on a row, S_FALSE when it moved past the last row; raises when already at the end.
    HRESULT MoveNext();
    long FieldCount() const;
    QString FieldName(long index) const;
    // The current row's value of the field given by index (an integer variant) or by name.
    Variant GetCollect(const Variant& index) const;
    long GetEditMode() const { return m_editMode; }
    void CancelUpdate();
    void PutSort(const QString& sort);

    Variant invoke(com::DISPID id, com::InvokeKind kind, const std::vector<Variant>& args) override;
    std::shared_ptr<com::Dispatch> queryInterface(const QString& iid) override;

    // Filled by the connection's query runner.
    void setResult(QStringList names, std::vector<std::vector<Variant>> rows, bool unknownCount);

private:
    void requireOpen() const;
    void requireCurrent() const;

    bool m_open = false;
    bool m_unknownCount = false;
    long m_cursorLocation = adUseServer;
    long m_cursorType = adOpenForwardOnly;
    long m_editMode = adEditNone;
    QString m_sort;
    QStringList m_names;
    std::vector<std::vector<Variant>> m_rows;
    std::size_t m_position = 0;
};

class Command : public com::Dispatch {
public:
    void PutActiveConnection(const std::shared_ptr<Connection>& connection) { m_connection = connection; }
    void PutCommandText(const QString& text) { m_text = text; }
    void PutCommandType(long type) { m_type = type; }
    // Runs the command text: a stored procedure is the stored query (view) of that name.
    std::shared_ptr<Recordset> Execute(long cursorLocation);

    Variant invoke(com::DISPID id, com::InvokeKind kind, const std::vector<Variant>& args) override;

private:
    std::shared_ptr<Connection> m_connection;
    QString m_text;
    long m_type = adCmdText;
};

}  // namespace platform::ado
