// The SQLite side of the ADO objects: opening the file, running one statement and turning its
// columns into variants by their declared types.
#pragma once

#include <sqlite3.h>

#include <QString>
#include <QStringList>
#include <vector>

#include "platform/ado/Ado.h"

namespace platform::ado {

struct Connection::Impl {
    sqlite3* db = nullptr;
    bool inTransaction = false;
    QString path;
};

struct QueryResult {
    bool returnsRows = false;
    QStringList names;
    std::vector<std::vector<Variant>> rows;
    int changes = 0;
};

// Runs exactly one statement; raises ComError on any failure (a second statement included).
QueryResult runStatement(sqlite3* db, const QString& text);

// The value of a column of the current row, typed by the column's declared type.
Variant columnValue(sqlite3_stmt* statement, int column);

// A table or view name quoted for SQLite.
QString quoteIdentifier(const QString& name);

// Raises the provider's error for a failed SQLite call.
[[noreturn]] void raiseProviderError(sqlite3* db, const QString& what = {});

}  // namespace platform::ado
