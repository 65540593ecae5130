// A read-only query of the ADO wrapper, bound to the connection of a CADODatabase: its columns
// are read by index with fixed conversion rules. Copies share the underlying ADO objects.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "platform/com/Com.h"

class CADODatabase;

namespace platform::ado {
class Connection;
class Recordset;
class Command;
}  // namespace platform::ado

class CADORecordset {
public:
    enum cadoOpenEnum { openUnknown = 0, openQuery = 1, openTable = 2, openStoredProc = 3 };

    CADORecordset();
    explicit CADORecordset(CADODatabase* database);
    CADORecordset(const CADORecordset&) = default;
    CADORecordset& operator=(const CADORecordset&) = default;
    virtual ~CADORecordset();

    // Runs a query (an empty text reruns the previous one); 1 when it ran, else 0 with the
    // error fields filled. The connection given is taken only when none is bound yet.
    int Open(const QString& text, const std::shared_ptr<platform::ado::Connection>& connection = {},
             int option = openUnknown);
    // Not guarded: an error raised here goes to the caller.
    void Close();
    // Counts by walking the rows when the provider reports -1. Not guarded.
    std::uint32_t GetRecordCount();
    // Not guarded: raises platform::com::ComError when the provider fails.
    void MoveNext();

    // Column readers by zero-based index: 1 when read, 0 when the read failed.
    int GetFieldValue(int index, long& value);  // a 32-bit value
    int GetFieldValue(int index, int& value);   // a 16-bit value widened with its sign
    // An empty format means "%Y-%m-%d %H:%M:%S" for dates.
    int GetFieldValue(int index, QString& value, const QString& format = QString());
    int GetFieldValue(int index, platform::com::OleDateTime& value);
    int GetFieldValue(int index, bool& value);

    const QString& GetQuery() const { return m_strQuery; }
    const QString& GetLastErrorText() const { return m_strLastError; }
    std::uint32_t GetLastErrorCode() const { return m_dwLastError; }
    const QString& GetLastErrorDescription() const { return m_strErrorDescription; }

    void DumpComError(const platform::com::ComError& e);

private:
    bool fetch(int index, platform::com::Variant& value);

    std::shared_ptr<platform::ado::Recordset> m_recordset;
    std::shared_ptr<platform::ado::Command> m_command;
    std::shared_ptr<platform::ado::Connection> m_connection;
    int m_nEditStatus = 0;
    QString m_strLastError;
    std::uint32_t m_dwLastError = 0;
    QString m_strErrorDescription;
    QString m_strQuery;
};

// The text a date reads as through CADORecordset, in the strftime notation ("%Y-%m-%d" ...);
// an invalid date gives "Invalid DateTime" and a null one an empty text.
QString FormatOleDateTime(const platform::com::OleDateTime& date, const QString& format);
