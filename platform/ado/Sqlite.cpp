/*
 * Runs one SQL statement at a time and turns its cells into variants. runStatement prepares the
 * text, refuses a second statement, steps through the rows and gives each cell to columnValue,
 * which goes by the column's declared type first and by the stored value where that type says
 * nothing. SQLite's failures leave as ComError through raiseProviderError, while the Statement
 * guard releases the prepared statement on the way out.
 */
#include <QDateTime>
#include <cmath>
#include <limits>

#include "platform/ado/Sqlite_p.h"

namespace platform::ado {

using com::ComError;
using com::OleDateTime;

namespace {

const QString kSource = QStringLiteral("Microsoft JET Database Engine");

enum class Kind { Long, Short, YesNo, Date, Text, Untyped };

// Compares the whole declared name without regard to case. "VARCHAR" is Text, but "VARCHAR(50)"
// matches no entry and is Untyped, as is a computed column, for which SQLite reports no declared
// type.
Kind kindOf(const char* declared) {
    if (!declared) return Kind::Untyped;
    const QString type = QString::fromUtf8(declared).trimmed().toUpper();
    const auto is = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (type == QLatin1String(n)) return true;
        return false;
    };
    if (is({"LONG", "INTEGER", "INT", "COUNTER", "AUTOINCREMENT"})) return Kind::Long;
    if (is({"SHORT", "SMALLINT"})) return Kind::Short;
    if (is({"YESNO", "BIT", "BOOLEAN", "LOGICAL"})) return Kind::YesNo;
    if (is({"DATETIME", "DATE", "TIME"})) return Kind::Date;
    if (is({"TEXT", "MEMO", "CHAR", "VARCHAR", "LONGTEXT"})) return Kind::Text;
    return Kind::Untyped;
}

// 2147483647 stays an I4, while 2147483648 becomes an R8; beyond 2^53 a double can no longer hold
// each whole number exactly.
Variant wholeNumber(qint64 v) {
    if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
        return Variant::fromI4(std::int32_t(v));
    return Variant::fromR8(double(v));
}

QString textOf(sqlite3_stmt* s, int c) {
    // The text is fetched first because this call converts it to UTF-16, and the byte count below
    // is that of the converted form. SQLite owns the buffer only until the next step or
    // conversion, so QString copies it.
    const void* p = sqlite3_column_text16(s, c);
    const int bytes = sqlite3_column_bytes16(s, c);
    return QString(static_cast<const QChar*>(p), bytes / 2);
}

// Dates are kept as "yyyy-MM-dd HH:mm:ss", a date alone or a time of day alone (which lies on
// the automation epoch day); a value that is none of these reads as an invalid date.
Variant dateFromText(const QString& text) {
    const QString t = text.trimmed();
    // A format must fit the whole text: "2024-03-05 14:07" fails the first two and is read by the
    // third.
    for (const char* format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm"}) {
        const QDateTime dt = QDateTime::fromString(t, QLatin1String(format));
        if (dt.isValid()) return Variant::fromDate(OleDateTime::toAutomationDate(dt.date(), dt.time()));
    }
    const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (d.isValid()) return Variant::fromDate(OleDateTime::toAutomationDate(d, QTime(0, 0)));
    for (const char* format : {"H:mm:ss", "H:mm"}) {
        const QTime time = QTime::fromString(t, QLatin1String(format));
        if (time.isValid())
            return Variant::fromDate(OleDateTime::toAutomationDate(QDate(1899, 12, 30), time));
    }
    // NaN keeps the variant a Date, so readers find an invalid date and not an unexpected string.
    return Variant::fromDate(std::numeric_limits<double>::quiet_NaN());
}

}  // namespace

// NULL and blobs are settled by storage alone; for the rest the declared type leads. A value that
// does not suit its column, such as text in a LONG column, comes back as it is stored and raises
// no error.
Variant columnValue(sqlite3_stmt* s, int c) {
    // Read before any conversion, since SQLite leaves the reported type undefined after one.
    const int storage = sqlite3_column_type(s, c);
    if (storage == SQLITE_NULL) return Variant::null();
    if (storage == SQLITE_BLOB) {
        // An empty blob gives a null pointer and size 0, which QByteArray accepts as an empty
        // array.
        const auto* p = static_cast<const char*>(sqlite3_column_blob(s, c));
        return Variant::fromBytes(QByteArray(p, sqlite3_column_bytes(s, c)));
    }
    const bool integer = storage == SQLITE_INTEGER;
    const bool real = storage == SQLITE_FLOAT;
    switch (kindOf(sqlite3_column_decltype(s, c))) {
        case Kind::Text:
            return Variant::fromString(textOf(s, c));
        case Kind::Date:
            // A number is already an automation date, counted in days from 1899-12-30: 2.5 is noon
            // on 1 January 1900.
            if (integer || real) return Variant::fromDate(sqlite3_column_double(s, c));
            return dateFromText(textOf(s, c));
        case Kind::YesNo:
            // Both 1 and -1 count as true.
            if (integer || real) return Variant::fromBool(sqlite3_column_double(s, c) != 0.0);
            return Variant::fromString(textOf(s, c));
        case Kind::Short:
            if (integer) {
                const qint64 v = sqlite3_column_int64(s, c);
                // A value too large for the column's type is widened, not cut: 40000 comes back as
                // an I4.
                if (v >= -32768 && v <= 32767) return Variant::fromI2(std::int16_t(v));
                return wholeNumber(v);
            }
            if (real) return Variant::fromR8(sqlite3_column_double(s, c));
            return Variant::fromString(textOf(s, c));
        case Kind::Long:
            if (integer) return wholeNumber(sqlite3_column_int64(s, c));
            if (real) return Variant::fromR8(sqlite3_column_double(s, c));
            return Variant::fromString(textOf(s, c));
        case Kind::Untyped:
            break;
    }
    if (integer) return wholeNumber(sqlite3_column_int64(s, c));
    if (real) return Variant::fromR8(sqlite3_column_double(s, c));
    return Variant::fromString(textOf(s, c));
}

// A given text replaces SQLite's own message. Without one, call this before anything else uses the
// handle, since another call may overwrite the message.
void raiseProviderError(sqlite3* db, const QString& what) {
    QString description = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("Unspecified error");
    if (!what.isEmpty()) description = what;
    throw ComError(com::E_FAIL, description, kSource);
}

// Doubles inner quotes, so a"b becomes "a""b" and cannot end the name early.
QString quoteIdentifier(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

namespace {
// Finalizes on every way out, exceptions included; SQLite ignores a null statement, so a failed
// prepare needs no special case.
struct Statement {
    sqlite3_stmt* s = nullptr;
    ~Statement() { sqlite3_finalize(s); }
};

// Semicolons count as blank, so "SELECT 1;  " is one statement; a comment after it is not blank
// and gets refused.
bool onlyBlanks(const char* text) {
    for (; *text; ++text)
        if (!QChar::isSpace(uchar(*text)) && *text != ';') return false;
    return true;
}
}  // namespace

QueryResult runStatement(sqlite3* db, const QString& text) {
    if (!db)
        throw ComError(adErrObjectClosed,
                       QStringLiteral("Operation is not allowed when the object is closed."),
                       QStringLiteral("ADODB.Connection"));
    // Must outlive the tail pointer, which points into this buffer.
    const QByteArray sql = text.toUtf8();
    Statement st;
    const char* tail = nullptr;
    // Compiles only the first statement and runs nothing, so a text refused below has changed
    // nothing in the database.
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st.s, &tail) != SQLITE_OK)
        raiseProviderError(db);
    // SQLite reports success but gives no statement for a text that is empty or only a comment.
    if (!st.s)
        raiseProviderError(db,
                           QStringLiteral("Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', "
                                          "'SELECT', or 'UPDATE'."));
    if (tail && !onlyBlanks(tail))
        raiseProviderError(db, QStringLiteral("Characters found after end of SQL statement."));

    QueryResult result;
    const int columns = sqlite3_column_count(st.s);
    // Columns decide, not rows: a SELECT that finds nothing still returns rows in this sense.
    result.returnsRows = columns > 0;
    for (int c = 0; c < columns; ++c) result.names << QString::fromUtf8(sqlite3_column_name(st.s, c));
    for (;;) {
        const int rc = sqlite3_step(st.s);
        if (rc == SQLITE_DONE) break;
        // An error midway drops the rows collected so far; the caller gets no partial result.
        if (rc != SQLITE_ROW) raiseProviderError(db);
        std::vector<Variant> row;
        row.reserve(std::size_t(columns));
        for (int c = 0; c < columns; ++c) row.push_back(columnValue(st.s, c));
        result.rows.push_back(std::move(row));
    }
    // SQLite's counter still holds an earlier statement's number after a SELECT, so row-returning
    // statements report 0.
    result.changes = result.returnsRows ? 0 : sqlite3_changes(db);
    return result;
}

}  // namespace platform::ado
