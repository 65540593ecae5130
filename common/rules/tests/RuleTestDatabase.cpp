/*
 * Builds a SQLite file from the schema and runs SQL on it. Creation and failure injection both go
 * through ExecuteOnTestDatabase, which opens and closes its own connection, so none stays open
 * between calls.
 */
#include "common/rules/tests/RuleTestDatabase.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>

bool ExecuteOnTestDatabase(const QString& path, const QString& sql, QString* error) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        // The message belongs to the handle, which SQLite usually supplies even when opening
        // fails, so it is read before the close.
        if (error) *error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return false;
    }
    char* message = nullptr;
    const bool ok = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK;
    if (!ok && error) *error = QString::fromUtf8(message);
    sqlite3_free(message);
    sqlite3_close(db);
    return ok;
}

QString CreateRuleTestDatabase(const QString& folder) {
    QFile schema(QStringLiteral(TAVRIN_RULE_SCHEMA));
    if (!schema.open(QIODevice::ReadOnly)) return {};
    const QString path = QDir(folder).filePath(QStringLiteral("Tavrindb.mdb"));
    // Tables left from an earlier run would make the schema's statements fail.
    QFile::remove(path);
    return ExecuteOnTestDatabase(path, QString::fromUtf8(schema.readAll())) ? path : QString();
}

bool FailWritesOnTable(const QString& path, const QString& table, const QString& kind) {
    // The trigger is stored in the file, so it also stops writes from connections opened later.
    return ExecuteOnTestDatabase(path,
                                 QStringLiteral("CREATE TRIGGER fail_%1_%2 BEFORE %2 ON %1 BEGIN SELECT "
                                                "RAISE(ABORT, 'injected failure'); END;")
                                     .arg(table, kind));
}
