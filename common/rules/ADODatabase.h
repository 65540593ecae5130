// The thin ADO wrapper under the rule store: one connection opened with a connection string, one
// SQL text executed at a time, and the transaction that makes a whole-rule write all or nothing.
// It shows nothing: every failure is caught, written into the last-error fields and reported
// as 0; the rule store decides what to show. The ADO objects are created by ProgID; the first
// wrapper built registers the platform's ADO classes.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "platform/com/Com.h"

namespace platform::ado {
class Connection;
}

class CADODatabase {
public:
    CADODatabase();
    virtual ~CADODatabase();
    CADODatabase(const CADODatabase&) = delete;
    CADODatabase& operator=(const CADODatabase&) = delete;

    void SetConnectionString(const QString& text) { m_strConnection = text; }
    const QString& GetConnectionString() const { return m_strConnection; }

    // 1 when the connection opened; 0 with the error fields filled.
    int Open();
    // Errors of the close call are swallowed.
    void Close();
    // Runs one SQL text that returns no rows; 1 on success, else 0 (records affected then 0).
    int Execute(const QString& text);

    // Transactions of the connection; 1 on success, else 0 with the error fields filled.
    int BeginTransaction();
    int CommitTransaction();
    int RollbackTransaction();

    bool HasConnection() const { return bool(m_connection); }
    // Nonzero when open. Raises platform::com::ComError when there is no connection object.
    long GetState() const;
    bool IsOpen() const { return m_connection && GetState() != 0; }

    std::shared_ptr<platform::ado::Connection> GetActiveConnection() const { return m_connection; }
    const QString& GetLastErrorText() const { return m_strLastError; }
    const QString& GetLastErrorDescription() const { return m_strErrorDescription; }
    std::uint32_t GetLastErrorCode() const { return m_dwLastError; }
    int GetRecordsAffected() const { return m_nRecordsAffected; }
    void SetConnectionTimeout(int seconds) { m_nConnectionTimeout = seconds; }

    void DumpComError(const platform::com::ComError& e);

private:
    platform::com::CoInitializer m_coInit;
    std::shared_ptr<platform::ado::Connection> m_connection;
    QString m_strConnection;
    QString m_strLastError;
    QString m_strErrorDescription;
    std::uint32_t m_dwLastError = 0;
    int m_nRecordsAffected = 0;
    int m_nConnectionTimeout = 0;
};

// Creates an ADO object by ProgID as the wrapper does, registering the classes on first use.
platform::com::DispatchRef CreateAdoObject(const QString& progId);
