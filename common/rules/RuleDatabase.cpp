/*
 * Stores and loads mail rules in a Jet database through ADO: one row per rule in Tavrin_Rule_Info,
 * and the rule's pages in further tables tied to it by Rule_ID. Statements are built as SQL text
 * and go through Write, which opens the connection on demand and reports a failure. AddRule,
 * UpdateRule, DeleteRule and SetProcessingAndPriorities run inside InTransaction, so a change is
 * stored whole or not at all. Readers open their own recordset on m_database and address columns
 * by index, so the value order of an INSERT and the indexes of its reader must change together.
 * Ids given as text pass ParseDecimalId before they are pasted into SQL.
 */
#include "common/rules/RuleDatabase.h"

#include <limits>
#include <mutex>

#include "common/rules/ADORecordset.h"
#include "platform/com/ComError.h"
#include "platform/win/Folders.h"

using platform::com::ComError;
using platform::com::OleDateTime;

#ifndef TAVRIN_SUPPORT_EMAIL
// A build may define its own address, but it must be a plain string literal because GetErrorText
// passes the macro to QStringLiteral.
#define TAVRIN_SUPPORT_EMAIL "support@tavrin.example"
#endif

namespace {

// Guards g_display, which SetErrorDisplay may replace while another thread is about to report an
// error.
std::mutex g_displayMutex;
// One display serves all CRuleDatabase objects; while it is empty, errors are recorded but not
// shown.
CRuleDatabase::ErrorDisplay g_display;

// The executable's full path cut before its last "/".
QString programFolder() { return platform::win::GetModuleFileName().section(QLatin1Char('/'), 0, -2); }

// A text value between single quotes, every quote inside doubled.
QString quoted(const QString& text) {
    // Inner quotes are doubled before the outer ones are added, otherwise the delimiters would be
    // doubled too. O'Brien becomes 'O''Brien', which SQL reads back as the original text.
    QString value = text;
    value.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

// QString::number ignores the locale, so no group separators can get into the SQL. The 64-bit
// parameter takes the 32-bit columns and the running priority of DeleteRuleInfo alike.
QString number(std::int64_t value) { return QString::number(value); }

// Exactly 1 counts as yes; other values, including 2 and -1, are written as 0. Flags therefore
// have to hold 1 for true, which is what flagOf produces on reading.
QString yesNo(std::int32_t flag) { return flag == 1 ? QStringLiteral("1") : QStringLiteral("0"); }

// Dates keep their null and invalid status: a null date is NULL, an invalid one a text that no
// date reader takes for a date.
QString dateValue(const OleDateTime& date, const QString& format) {
    // Tested before the validity checks so that a null date becomes the bare SQL word NULL rather
    // than a quoted text.
    if (date.status() == OleDateTime::Null) return QStringLiteral("NULL");
    const QDateTime dt = date.toDateTime();
    // Both the OLE date and the converted QDateTime must be valid, since formatting an invalid
    // QDateTime would give an empty text.
    if (!date.isValid() || !dt.isValid()) return quoted(QStringLiteral("Invalid DateTime"));
    return quoted(dt.toString(format));
}

// Normalises a Yes/No column to 1 or 0. Jet keeps true as -1, and yesNo would write a raw -1 back
// as 0.
std::int32_t flagOf(bool value) { return value ? 1 : 0; }

}  // namespace

// Without a folder, the database is expected beside the executable.
CRuleDatabase::CRuleDatabase() : CRuleDatabase(programFolder()) {}

// Only builds the connection string; the file is opened by the first EnsureOpen. The folder may
// end with a slash or not: "C:/Data" and "C:/Data/" both give "C:/Data/Tavrindb.mdb".
CRuleDatabase::CRuleDatabase(const QString& folder) {
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    m_strConnection = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path +
                      QStringLiteral("Tavrindb.mdb;Persist Security Info=False");
}

CRuleDatabase::~CRuleDatabase() { Close(); }

void CRuleDatabase::Close() { m_database.Close(); }

// Replaces the display for the whole process, not for this object alone; an empty function turns
// the display off.
void CRuleDatabase::SetErrorDisplay(ErrorDisplay display) {
    std::lock_guard lock(g_displayMutex);
    g_display = std::move(display);
}

// Prefers the description of the last error held by m_database. Without one, it falls back to
// advice about the Jet provider, the part that has to be installed before anything here can work.
QString CRuleDatabase::GetErrorText() const {
    const QString description = m_database.GetLastErrorDescription();
    if (!description.isEmpty()) return description;
    return QStringLiteral(
               "Please make sure that Microsoft.Jet.OLEDB.4.0 is installed. If Microsoft.Jet.OLEDB.4.0 is "
               "not installed, then reinstall it and try again. If the problem still persists, please "
               "contact: ") +
           QStringLiteral(TAVRIN_SUPPORT_EMAIL) + QLatin1Char(' ');
}

// Shows whatever error m_database holds at this moment, so an error caught elsewhere has to be put
// there with DumpComError first.
void CRuleDatabase::ShowDatabaseError() {
    ErrorDisplay display;
    {
        // The function is copied under the lock and called after its release. Called under the
        // lock, a display that itself calls SetErrorDisplay would deadlock, and an open message
        // box would block other threads.
        std::lock_guard lock(g_displayMutex);
        display = g_display;
    }
    if (display) display(GetErrorText());
}

// Accepts only the canonical decimal form of a 32-bit integer, because callers put the text
// itself, not the parsed number, into SQL. Converting back and comparing refuses forms that parse
// but differ: "007" gives 7, which prints as "7", so it is rejected, as is "+5". "-3" passes. On
// refusal the output value is left unchanged.
bool CRuleDatabase::ParseDecimalId(const QString& text, std::int32_t& value) {
    bool ok = false;
    const int parsed = text.toInt(&ok, 10);
    if (!ok || QString::number(parsed) != text) return false;
    value = parsed;
    return true;
}

// Called at the start of each database operation; an open connection is reused, a closed or absent
// one is opened. A failure has already been shown when this returns 0, so callers return without
// reporting it again.
int CRuleDatabase::EnsureOpen() {
    try {
        // HasConnection comes first so that the state is asked only of an existing connection. In
        // ADO, state 0 means closed.
        if (m_database.HasConnection() && m_database.GetState() != 0) return 1;
    } catch (const ComError& e) {
        // A connection that cannot even report its state counts as a failure; no reopening is
        // tried on this call.
        m_database.DumpComError(e);
        ShowDatabaseError();
        return 0;
    }
    m_database.SetConnectionString(m_strConnection);
    if (m_database.Open()) return 1;
    ShowDatabaseError();
    return 0;
}

// A failed query leaves its error in the recordset, while ShowDatabaseError reads m_database. The
// error is therefore rebuilt from code and description and handed over before it is shown.
void CRuleDatabase::ReportQueryError(const CADORecordset& rs) {
    m_database.DumpComError(
        ComError(platform::com::HRESULT(rs.GetLastErrorCode()), rs.GetLastErrorDescription()));
    ShowDatabaseError();
}

// Runs one statement, opening the connection if needed. The result 1 tells that the statement ran,
// not that it touched a row; callers that need a row to exist check GetRecordsAffected straight
// afterwards.
int CRuleDatabase::Write(const QString& sql) {
    if (!EnsureOpen()) return 0;
    if (m_database.Execute(sql)) return 1;
    ShowDatabaseError();
    return 0;
}

// Runs the given writes as one unit: a result of 1 commits, anything else rolls back. The callback
// has to return exactly 1 for success, which is why callers turn their conditions into 1 or 0. It
// shows no error of its own for a failed callback, as Write has already reported a failed
// statement.
int CRuleDatabase::InTransaction(const std::function<int()>& write) {
    if (!EnsureOpen()) return 0;
    if (!m_database.BeginTransaction()) {
        ShowDatabaseError();
        return 0;
    }
    if (write() != 1) {
        m_database.RollbackTransaction();
        return 0;
    }
    if (m_database.CommitTransaction()) return 1;
    // Shown before the rollback, so the text describes the failed commit and not whatever follows
    // it.
    ShowDatabaseError();
    m_database.RollbackTransaction();
    return 0;
}

// ---- new rules

int CRuleDatabase::AssignNewIds(ST_GENERAL_PAGE& general) {
    // Runs a query for one aggregate value and reads its first column. Returns false when the
    // query or the read fails; a result without rows gives 0.
    const auto largest = [this](const char* sql, std::int64_t& value) {
        CADORecordset rs(&m_database);
        if (!rs.Open(QString::fromLatin1(sql), {}, CADORecordset::openQuery)) return false;
        long v = 0;
        try {
            // GetRecordCount may raise a ComError, hence the surrounding try; GetFieldValue
            // reports its failure by returning 0.
            if (rs.GetRecordCount() > 0 && !rs.GetFieldValue(0, v)) return false;
        } catch (const ComError& e) {
            rs.DumpComError(e);
            return false;
        }
        value = v;
        return true;
    };
    // Held in 64 bits so that adding 1 cannot overflow before the range has been checked.
    std::int64_t maxId = 0, maxPriority = 0;
    // A failed query must not hand out an id that is already taken.
    if (!largest("SELECT MAX(Rule_ID) AS Largest_Rule_ID FROM Tavrin_Rule_Info", maxId) ||
        !largest("SELECT MAX(Rule_Priority) AS Largest_Rule_ID FROM Tavrin_Rule_Info", maxPriority)) {
        ShowDatabaseError();
        return 0;
    }
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    // A maximum at the 32-bit limit leaves no higher number, and narrowing the sum would wrap
    // round, so the rule is refused.
    if (maxId >= kMax || maxPriority >= kMax) return 0;
    // New rules take the highest id plus one and go last in the priority order. With a maximum of
    // 7 the new id is 8. A negative maximum must not lead to an id of 0 or less: -5 + 1 is -4, so
    // 1 is used.
    general.ruleId = std::int32_t(maxId + 1 <= 0 ? 1 : maxId + 1);
    general.priority = std::int32_t(maxPriority + 1 <= 0 ? 1 : maxPriority + 1);
    return 1;
}

// Writes the new id and priority into the caller's page before the INSERT runs, so the page is
// changed even if the INSERT then fails; AddRule puts the old values back.
int CRuleDatabase::InsertRuleInfo(ST_GENERAL_PAGE& general) {
    if (!EnsureOpen() || !AssignNewIds(general)) return 0;
    // The INSERT names no columns, so the values must follow the table's column order: id, name,
    // priority, type, processing. ReadRuleInfo relies on the same order with indexes 0 to 4.
    return Write(QStringLiteral("INSERT INTO Tavrin_Rule_Info VALUES(") + number(general.ruleId) +
                 QStringLiteral(", ") + quoted(general.ruleName) + QStringLiteral(", ") +
                 number(general.priority) + QStringLiteral(", ") + number(general.ruleType) +
                 QStringLiteral(", ") + yesNo(general.automaticProcessing) + QStringLiteral(")"));
}

// Writes one row per source folder and stops at the first failure; the surrounding transaction
// removes the rows already written.
int CRuleDatabase::InsertStoreFolders(ST_RULE_INFO& rule, const QString& id) {
    for (ST_SELECTED_STORE_PATH_DEAILS& f : rule.sourceFolders) {
        if (!Write(QStringLiteral("INSERT INTO Tavrin_Store_Folder VALUES(") + id + QStringLiteral(", ") +
                   quoted(f.GetStoreStamp()) + QStringLiteral(", ") + quoted(f.GetFolderPath()) +
                   QStringLiteral(", ") + quoted(f.GetStoreEntryID()) + QStringLiteral(", ") +
                   quoted(f.GetFolderEntryID()) + QStringLiteral(")")))
            return 0;
    }
    // An empty list writes nothing and still succeeds, provided the database is open.
    return EnsureOpen();
}

// GetColumns turns the page into its column values, and SetFromColumns in ReadTargetFolder is the
// way back; both have to agree on the form of the variable list.
int CRuleDatabase::InsertTargetFolder(const ST_TARGET_PAGE& target, const QString& id) {
    QString folder, variables, dateFormat;
    std::int32_t create = 0;
    target.GetColumns(folder, create, variables, dateFormat);
    return Write(QStringLiteral("INSERT INTO Tavrin_Target_Folder VALUES(") + id + QStringLiteral(", ") +
                 quoted(folder) + QStringLiteral(", ") + number(create) + QStringLiteral(", ") +
                 quoted(variables) + QStringLiteral(", ") + quoted(dateFormat) + QStringLiteral(")"));
}

// Column order after the id: mode, variables, date format, file-exists choice, counter.
// ReadFileRenaming reads them at indexes 1 to 5.
int CRuleDatabase::InsertFileRenaming(const ST_FILE_RENAMING_PAGE& renaming, const QString& id) {
    std::int32_t mode = 0, exists = 0;
    QString variables, dateFormat, counter;
    renaming.GetColumns(mode, variables, dateFormat, exists, counter);
    return Write(QStringLiteral("INSERT INTO Tavrin_File_Renaming VALUES(") + id + QStringLiteral(", ") +
                 number(mode) + QStringLiteral(", ") + quoted(variables) + QStringLiteral(", ") +
                 quoted(dateFormat) + QStringLiteral(", ") + number(exists) + QStringLiteral(", ") +
                 quoted(counter) + QStringLiteral(")"));
}

// Password and excluded types go through quoted like other texts. Index 4 is the minimum size,
// which ReadZipArchive reads as a 32-bit value, unlike the mode at index 1.
int CRuleDatabase::InsertZipArchive(const ST_ARCHIVE_PAGE& archive, const QString& id) {
    std::int32_t mode = 0, minSize = 0;
    QString zipName, password, excluded, dateFormat;
    archive.GetColumns(mode, zipName, password, minSize, excluded, dateFormat);
    return Write(QStringLiteral("INSERT INTO Tavrin_Zip_Archive VALUES(") + id + QStringLiteral(", ") +
                 number(mode) + QStringLiteral(", ") + quoted(zipName) + QStringLiteral(", ") +
                 quoted(password) + QStringLiteral(", ") + number(minSize) + QStringLiteral(", ") +
                 quoted(excluded) + QStringLiteral(", ") + quoted(dateFormat) + QStringLiteral(")"));
}

// Stores the single filter row of a rule; the size ranges and block pages of the same filter can
// be several and have tables of their own.
int CRuleDatabase::InsertAttachmentFilter(const ST_FILTER_PAGE& filter, const QString& id) {
    return Write(QStringLiteral("INSERT INTO Tavrin_Attachment_Filter VALUES(") + id + QStringLiteral(", ") +
                 number(filter.filterFlags) + QStringLiteral(", ") + quoted(filter.subjects) +
                 QStringLiteral(", ") + quoted(filter.nameParts) + QStringLiteral(", ") +
                 quoted(filter.senders) + QStringLiteral(", ") + quoted(filter.recipients) +
                 QStringLiteral(")"));
}

// One row per range, minimum before maximum. A filter without ranges stores no rows and counts as
// success.
int CRuleDatabase::InsertAttachmentFilterFileSizes(const ST_FILTER_PAGE& filter, const QString& id) {
    for (const ST_FILTER_FILE_SIZE_RANGE& range : filter.sizeRanges) {
        if (!Write(QStringLiteral("INSERT INTO Tavrin_Attachment_Filter_File_Size VALUES(") + id +
                   QStringLiteral(", ") + number(range.minSize) + QStringLiteral(", ") +
                   number(range.maxSize) + QStringLiteral(")")))
            return 0;
    }
    return EnsureOpen();
}

// One row per category page. As with the other list tables, no pages means no rows and still
// success.
int CRuleDatabase::InsertAttachmentFilterBlocks(const ST_FILTER_PAGE& filter, const QString& id) {
    for (const ST_FILTER_BLOCK_PAGE& page : filter.categories) {
        QString name, types;
        std::int32_t exclude = 0;
        page.GetColumns(name, types, exclude);
        if (!Write(QStringLiteral("INSERT INTO Tavrin_Attachment_Filter_Block VALUES(") + id +
                   QStringLiteral(", ") + quoted(name) + QStringLiteral(", ") + quoted(types) +
                   QStringLiteral(", ") + number(exclude) + QStringLiteral(")")))
            return 0;
    }
    return EnsureOpen();
}

// The reserved text and the two entry ids lie outside GetColumns and are placed among its values
// by hand, at indexes 4, 6 and 7. ReadActionOnMessage restores them separately in the same way.
int CRuleDatabase::InsertActionOnMessage(ST_ACTION_ON_MESSAGE_PAGE& action, const QString& id) {
    std::int32_t mark = 0, colour = 0, copyMove = 0, attachmentAction = 0;
    QString path;
    action.GetColumns(mark, colour, copyMove, path, attachmentAction);
    return Write(QStringLiteral("INSERT INTO Tavrin_Action_On_Message VALUES(") + id + QStringLiteral(", ") +
                 number(mark) + QStringLiteral(", ") + number(colour) + QStringLiteral(", ") +
                 number(copyMove) + QStringLiteral(", ") + quoted(action.GetReservedText()) +
                 QStringLiteral(", ") + quoted(path) + QStringLiteral(", ") +
                 quoted(action.GetTargetStoreEntryID()) + QStringLiteral(", ") +
                 quoted(action.GetTargetFolderEntryID()) + QStringLiteral(" ,") + number(attachmentAction) +
                 QStringLiteral(")"));
}

int CRuleDatabase::InsertScheduling(const ST_SCHEDULING_PAGE& s, const QString& id) {
    // The dates go in one locale-independent form, so a change of locale between writing and
    // reading cannot swap day and month.
    const QString dateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    // The end date is stored even when noEndDate is set, though ReadScheduling then skips it. The
    // start time is written without a date part, and null dates go in as NULL.
    return Write(QStringLiteral("INSERT INTO Tavrin_Scheduling VALUES(") + id + QStringLiteral(", ") +
                 yesNo(s.isScheduled) + QStringLiteral(", ") + yesNo(s.ignoreProcessed) +
                 QStringLiteral(", ") + yesNo(s.skipRollback) + QStringLiteral(", ") + number(s.noEndDate) +
                 QStringLiteral(",") + number(s.weekDays) + QStringLiteral(", ") +
                 quoted(s.messageSelection) + QStringLiteral(", ") +
                 dateValue(s.startTime, QStringLiteral("HH:mm:ss")) + QStringLiteral(", ") +
                 dateValue(s.startDate, dateFormat) + QStringLiteral(", ") +
                 dateValue(s.endDate, dateFormat) + QStringLiteral(")"));
}

// Column order after the id: folder, file and zip tokens, then log mode and failure-only flag,
// matching indexes 1 to 5 in ReadOtherOption.
int CRuleDatabase::InsertOtherOption(ST_OTHER_PAGE& other, const QString& id) {
    QString folderToken, fileToken, zipToken;
    std::int32_t logMode = 0, failureOnly = 0;
    other.GetColumns(folderToken, fileToken, zipToken, logMode, failureOnly);
    return Write(QStringLiteral("INSERT INTO Tavrin_Other_Option VALUES(") + id + QStringLiteral(", ") +
                 quoted(folderToken) + QStringLiteral(", ") + quoted(fileToken) + QStringLiteral(", ") +
                 quoted(zipToken) + QStringLiteral(", ") + number(logMode) + QStringLiteral(", ") +
                 number(failureOnly) + QStringLiteral(")"));
}

// Table names come from literals in this code and ids from ParseDecimalId or number, so neither is
// quoted. Deleting from a table that holds no row for the id is a success.
int CRuleDatabase::DeleteRows(const char* table, const QString& id) {
    return Write(QStringLiteral("DELETE FROM ") + QLatin1String(table) + QStringLiteral(" where Rule_ID = ") +
                 id);
}

// Writes all tables of a rule except Tavrin_Rule_Info. An update passes deleteFirst and replaces
// the old rows, which also handles lists that have grown or shrunk; a new rule has no old rows to
// delete. It must run inside InTransaction, since a failure halfway leaves the earlier tables
// already rewritten.
int CRuleDatabase::InsertRuleTables(ST_RULE_INFO& rule, const QString& id, bool deleteFirst) {
    const auto step = [&](const char* table, const std::function<int()>& insert) {
        if (deleteFirst && !DeleteRows(table, id)) return 0;
        return insert();
    };
    // The && chain stops at the first failing table, so no further statements run before the
    // rollback.
    return step("Tavrin_Store_Folder", [&] { return InsertStoreFolders(rule, id); }) &&
           step("Tavrin_Target_Folder", [&] { return InsertTargetFolder(rule.targetPage, id); }) &&
           step("Tavrin_File_Renaming", [&] { return InsertFileRenaming(rule.fileRenamingPage, id); }) &&
           step("Tavrin_Attachment_Filter", [&] { return InsertAttachmentFilter(rule.filterPage, id); }) &&
           step("Tavrin_Attachment_Filter_File_Size",
                [&] { return InsertAttachmentFilterFileSizes(rule.filterPage, id); }) &&
           step("Tavrin_Attachment_Filter_Block",
                [&] { return InsertAttachmentFilterBlocks(rule.filterPage, id); }) &&
           step("Tavrin_Zip_Archive", [&] { return InsertZipArchive(rule.archivePage, id); }) &&
           step("Tavrin_Action_On_Message", [&] { return InsertActionOnMessage(rule.actionPage, id); }) &&
           step("Tavrin_Scheduling", [&] { return InsertScheduling(rule.schedulingPage, id); }) &&
           step("Tavrin_Other_Option", [&] { return InsertOtherOption(rule.otherPage, id); });
}

int CRuleDatabase::AddRule(ST_RULE_INFO& rule) {
    // Kept because AssignNewIds overwrites both fields. After a rollback the caller's rule must
    // not carry an id that was not stored.
    const std::int32_t oldId = rule.generalPage.ruleId, oldPriority = rule.generalPage.priority;
    const int result = InTransaction([&] {
        if (!InsertRuleInfo(rule.generalPage)) return 0;
        // The id is read from the page here, after InsertRuleInfo has assigned it; read earlier,
        // it would be the old one.
        return InsertRuleTables(rule, number(rule.generalPage.ruleId), false) ? 1 : 0;
    });
    if (result != 1) {
        rule.generalPage.ruleId = oldId;
        rule.generalPage.priority = oldPriority;
    }
    return result;
}

// ---- updates

int CRuleDatabase::UpdateRuleInfo(const QString& id, const ST_GENERAL_PAGE& general) {
    // The id goes in unquoted, so the caller must have checked it with ParseDecimalId.
    const QString where = QStringLiteral(" where Rule_ID =  ") + id;
    // Name, type and processing are set here; the priority is left alone, as it changes only with
    // the order of the rules.
    if (!Write(QStringLiteral("UPDATE Tavrin_Rule_Info SET Rule_Name = ") + quoted(general.ruleName) + where))
        return 0;
    // Rewriting the other tables of a rule that is not there would leave orphan rows.
    if (m_database.GetRecordsAffected() != 1) return 0;
    if (!Write(QStringLiteral("UPDATE Tavrin_Rule_Info SET Rule_Type = ") + number(general.ruleType) + where))
        return 0;
    return Write(QStringLiteral("UPDATE Tavrin_Rule_Info SET Rule_Processing = ") +
                 yesNo(general.automaticProcessing) + where);
}

// The text ruleId selects the rule in all tables; the id inside rule.generalPage is not consulted.
// The parsed number serves only to refuse malformed text before a transaction is started.
int CRuleDatabase::UpdateRule(const QString& ruleId, ST_RULE_INFO& rule) {
    std::int32_t id = 0;
    if (!ParseDecimalId(ruleId, id)) return 0;
    return InTransaction([&] {
        if (!UpdateRuleInfo(ruleId, rule.generalPage)) return 0;
        return InsertRuleTables(rule, ruleId, true) ? 1 : 0;
    });
}

// Sets both columns in one statement, so they change together even outside a transaction. Both
// texts must be canonical decimals because they are pasted in as given.
int CRuleDatabase::SetProcessingAndPriority(const QString& ruleId, int processing, const QString& priority) {
    std::int32_t id = 0, value = 0;
    if (!ParseDecimalId(ruleId, id) || !ParseDecimalId(priority, value)) return 0;
    if (!Write(QStringLiteral("UPDATE Tavrin_Rule_Info SET Rule_Processing = ") + yesNo(processing) +
               QStringLiteral(", Rule_Priority = ") + priority + QStringLiteral(" where Rule_ID =  ") +
               ruleId))
        return 0;
    // No rule with that id means nothing was stored.
    return m_database.GetRecordsAffected() == 1 ? 1 : 0;
}

int CRuleDatabase::SetProcessingAndPriorities(const std::vector<ST_RULE_ORDER_ENTRY>& entries) {
    // Half a stored order would leave two rules on one priority.
    return InTransaction([&] {
        // One missing rule or malformed entry rolls back the entries before it as well. An empty
        // list succeeds without changing anything.
        for (const ST_RULE_ORDER_ENTRY& entry : entries)
            if (SetProcessingAndPriority(entry.ruleId, entry.processing, entry.priority) != 1) return 0;
        return 1;
    });
}

// ---- deletion

int CRuleDatabase::DeleteRuleInfo(const QString& id) {
    if (!EnsureOpen()) return 0;
    QStringList order;
    // Stays 0 when the rule is not in the list, and 0 later means that nothing is renumbered.
    long deletedPriority = 0;
    {
        // The order is read before the DELETE, while the rule still has its place in it; the inner
        // block ends the recordset's life before the writes begin.
        CADORecordset rs(&m_database);
        if (rs.Open(
                QStringLiteral("Select Rule_ID , Rule_Priority from Tavrin_Rule_Info order by Rule_Priority"),
                {}, CADORecordset::openQuery)) {
            try {
                const std::uint32_t count = rs.GetRecordCount();
                for (std::uint32_t i = 0; i < count; ++i) {
                    QString rowId;
                    int priority = 0;
                    rs.GetFieldValue(0, rowId);
                    rs.GetFieldValue(1, priority);
                    order << rowId;
                    if (rowId == id) deletedPriority = priority;
                    rs.MoveNext();
                }
            } catch (const ComError& e) {
                // Renumbering from a partial order would give two rules one priority.
                m_database.DumpComError(e);
                ShowDatabaseError();
                return 0;
            }
        }
    }
    if (!DeleteRows("Tavrin_Rule_Info", id)) return 0;
    if (deletedPriority == 0 || order.isEmpty()) return 1;
    // The first rule after the deleted one takes over its priority, and the rest follow without
    // gaps.
    long next = deletedPriority;
    bool passed = false;
    for (const QString& rowId : order) {
        // Rules before the deleted one are passed over, and the deleted one only sets the flag, so
        // it gets no UPDATE itself.
        if (passed) {
            std::int32_t valid = 0;
            // The id read from the row is pasted into SQL as text and gets the same check as an id
            // from a caller.
            if (!ParseDecimalId(rowId, valid)) return 0;
            if (!Write(QStringLiteral("UPDATE Tavrin_Rule_Info SET Rule_Priority = ") + number(next) +
                       QStringLiteral(" where Rule_ID =  ") + rowId))
                return 0;
            ++next;
        } else if (rowId == id) {
            passed = true;
        }
    }
    return 1;
}

// Rows in the other tables go in the same transaction as the rule itself, so no page rows are left
// without a rule. A new table keyed by Rule_ID has to be added to this list and to
// InsertRuleTables.
int CRuleDatabase::DeleteRule(const QString& ruleId) {
    std::int32_t id = 0;
    if (!ParseDecimalId(ruleId, id)) return 0;
    return InTransaction([&] {
        if (!DeleteRuleInfo(ruleId)) return 0;
        for (const char* table : {"Tavrin_Store_Folder", "Tavrin_Target_Folder", "Tavrin_File_Renaming",
                                  "Tavrin_Zip_Archive", "Tavrin_Attachment_Filter",
                                  "Tavrin_Attachment_Filter_File_Size", "Tavrin_Attachment_Filter_Block",
                                  "Tavrin_Action_On_Message", "Tavrin_Scheduling", "Tavrin_Other_Option"})
            if (!DeleteRows(table, ruleId)) return 0;
        return 1;
    });
}

// ---- reading

namespace {
// Opens "Select* from <table> where Rule_ID = <id>"; false when the id is refused or the query
// fails. Single-row readers use only the first row.
bool openRows(CADORecordset& rs, const char* table, const QString& id, std::uint32_t& count) {
    std::int32_t valid = 0;
    // The check sits here so that all the page readers share it; a malformed id looks like a
    // failed query to them.
    if (!CRuleDatabase::ParseDecimalId(id, valid)) return false;
    if (!rs.Open(
            QStringLiteral("Select* from ") + QLatin1String(table) + QStringLiteral(" where Rule_ID = ") + id,
            {}, CADORecordset::openQuery))
        return false;
    try {
        // No rows is still a success with a count of 0, which the list readers need; openFirstRow
        // turns it into a failure for pages that require a row.
        count = rs.GetRecordCount();
    } catch (const ComError& e) {
        rs.DumpComError(e);
        return false;
    }
    return true;
}

bool openFirstRow(CADORecordset& rs, const char* table, const QString& id) {
    std::uint32_t count = 0;
    return openRows(rs, table, id, count) && count > 0;
}

// A Yes/No column as a flag; a failed read leaves the flag as it was.
void readFlag(CADORecordset& rs, int column, std::int32_t& flag) {
    // Read through a bool because that overload handles Yes/No columns; the flag is assigned only
    // after a successful read.
    bool value = false;
    if (rs.GetFieldValue(column, value)) flag = flagOf(value);
}
}  // namespace

int CRuleDatabase::ReadRuleInfo(const QString& id, ST_GENERAL_PAGE& general, bool* found) {
    // Cleared before the first possible return, so that a caller such as LoadRule sees false on
    // each failing path.
    if (found) *found = false;
    if (!EnsureOpen()) return 0;
    CADORecordset rs(&m_database);
    if (!openFirstRow(rs, "Tavrin_Rule_Info", id)) return 0;
    // The variable type picks the conversion: long reads 32 bits, int only 16. The locals start
    // from the current values so that a column that cannot be read keeps what the page had.
    long ruleId = general.ruleId, priority = general.priority, type = general.ruleType;
    rs.GetFieldValue(0, ruleId);
    rs.GetFieldValue(1, general.ruleName);
    rs.GetFieldValue(2, priority);
    rs.GetFieldValue(3, type);
    general.ruleId = std::int32_t(ruleId);
    general.priority = std::int32_t(priority);
    general.ruleType = std::int32_t(type);
    readFlag(rs, 4, general.automaticProcessing);
    if (found) *found = true;
    return 1;
}

int CRuleDatabase::ReadStoreFolders(const QString& id, ST_RULE_INFO& rule) {
    if (!EnsureOpen()) return 0;
    // Rows are collected apart and handed over at the end, whether or not the reading succeeded.
    // An error halfway gives a result of 0 but still passes on the rows read until then.
    SourceFolderList rows;
    int result = 0;
    CADORecordset rs(&m_database);
    std::uint32_t count = 0;
    if (openRows(rs, "Tavrin_Store_Folder", id, count)) {
        try {
            for (std::uint32_t i = 0; i < count; ++i) {
                ST_SELECTED_STORE_PATH_DEAILS f;
                rs.GetFieldValue(1, f.storeStamp);
                rs.GetFieldValue(2, f.folderPath);
                rs.GetFieldValue(3, f.storeEntryId);
                rs.GetFieldValue(4, f.folderEntryId);
                // The path and both entry ids lose trailing white space; the store stamp is kept
                // as read.
                TrimTrailingWhiteSpace(f.folderPath);
                TrimTrailingWhiteSpace(f.storeEntryId);
                TrimTrailingWhiteSpace(f.folderEntryId);
                rows.push_back(std::move(f));
                rs.MoveNext();
            }
            result = 1;
        } catch (const ComError& e) {
            rs.DumpComError(e);
        }
    }
    ST_RULE_INFO::CopySourceFolders(&rows, rule.sourceFolders);
    return result;
}

int CRuleDatabase::ReadTargetFolder(const QString& id, ST_TARGET_PAGE& target) {
    if (!EnsureOpen()) return 0;
    CADORecordset rs(&m_database);
    if (!openFirstRow(rs, "Tavrin_Target_Folder", id)) return 0;
    // Preset from the page, with the variable list joined into its column form, so that an
    // unreadable column passes through SetFromColumns with its old value. Without a row the
    // function has already returned and the page is untouched.
    QString folder = target.targetFolder, variables = JoinVariableList(target.subFolderVariables),
            dateFormat = target.dateFormat;
    bool create = target.createSubFolders == 1;
    rs.GetFieldValue(1, folder);
    rs.GetFieldValue(2, create);
    rs.GetFieldValue(3, variables);
    rs.GetFieldValue(4, dateFormat);
    target.SetFromColumns(folder, create, variables, dateFormat);
    return 1;
}

int CRuleDatabase::ReadFileRenaming(const QString& id, ST_FILE_RENAMING_PAGE& renaming) {
    if (!EnsureOpen()) return 0;
    CADORecordset rs(&m_database);
    if (!openFirstRow(rs, "Tavrin_File_Renaming", id)) return 0;
    // Mode and file-exists choice are read as 16-bit values, hence int; the presets keep the
    // page's values for columns that fail.
    int mode = renaming.renamingMode, exists = renaming.ifFileExists;
    QString variables = JoinVariableList(renaming.nameVariables), dateFormat = renaming.dateFormat,
            counter = renaming.counterFormat;
    rs.GetFieldValue(1, mode);
    rs.GetFieldValue(2, variables);
    rs.GetFieldValue(3, dateFormat);
    rs.GetFieldValue(4, exists);
    rs.GetFieldValue(5, counter);
    renaming.SetFromColumns(mode, variables, dateFormat, exists, counter);
    return 1;
}

int CRuleDatabase::ReadZipArchive(const QString& id, ST_ARCHIVE_PAGE& archive) {
    if (!EnsureOpen()) return 0;
    CADORecordset rs(&m_database);
    if (!openFirstRow(rs, "Tavrin_Zip_Archive", id)) return 0;
    int mode = archive.ZipMode();
    // The size needs the 32-bit reader and is therefore long, while the mode uses the 16-bit one.
    long minSize = archive.minSizeKb;
    QString zipName = archive.zipNameVariable, password = archive.zipPassword,
            excluded = archive.excludedFileTypes, dateFormat = archive.dateFormat;
    rs.GetFieldValue(1, mode);
    rs.GetFieldValue(2, zipName);
    rs.GetFieldValue(3, password);
    rs.GetFieldValue(4, minSize);
    rs.GetFieldValue(5, excluded);
    rs.GetFieldValue(6, dateFormat);
    archive.SetFromColumns(mode, zipName, password, std::int32_t(minSize), excluded, dateFormat);
    return 1;
}

int CRuleDatabase::ReadAttachmentFilter(const QString& id, ST_FILTER_PAGE& filter) {
    if (!EnsureOpen()) return 0;
    CADORecordset rs(&m_database);
    if (!openFirstRow(rs, "Tavrin_Attachment_Filter", id)) return 0;
    // The flags are read at 32 bits; the 16-bit overload would not cover the upper ones.
    long flags = filter.filterFlags;
    QString subjects = filter.subjects, nameParts = filter.nameParts, senders = filter.senders,
            recipients = filter.recipients;
    rs.GetFieldValue(1, flags);
    rs.GetFieldValue(2, subjects);
    rs.GetFieldValue(3, nameParts);
    rs.GetFieldValue(4, senders);
    rs.GetFieldValue(5, recipients);
    filter.SetFromColumns(std::int32_t(flags), subjects, nameParts, senders, recipients);
    return 1;
}

int CRuleDatabase::ReadAttachmentFilterFileSizes(const QString& id, ST_FILTER_PAGE& filter) {
    if (!EnsureOpen()) return 0;
    SizeRangeList rows;
    int result = 0;
    CADORecordset rs(&m_database);
    std::uint32_t count = 0;
    if (openRows(rs, "Tavrin_Attachment_Filter_File_Size", id, count)) {
        try {
            for (std::uint32_t i = 0; i < count; ++i) {
                // Set afresh for each row, so an unreadable column gives 0 or 2 and not the value
                // of the row before.
                long minSize = 0, maxSize = 2;
                rs.GetFieldValue(1, minSize);
                rs.GetFieldValue(2, maxSize);
                rows.push_back({std::int32_t(minSize), std::int32_t(maxSize)});
                rs.MoveNext();
            }
            result = 1;
        } catch (const ComError& e) {
            rs.DumpComError(e);
        }
    }
    // Called on failure too, with the rows read so far, or none if the query failed.
    filter.SetSizeRanges(&rows);
    return result;
}

int CRuleDatabase::ReadAttachmentFilterBlocks(const QString& id, ST_FILTER_PAGE& filter) {
    if (!EnsureOpen()) return 0;
    BlockPageList rows;
    int result = 0;
    CADORecordset rs(&m_database);
    std::uint32_t count = 0;
    if (openRows(rs, "Tavrin_Attachment_Filter_Block", id, count)) {
        try {
            for (std::uint32_t i = 0; i < count; ++i) {
                QString name, types;
                // Declared inside the loop, so a page whose column cannot be read starts from
                // false instead of inheriting the previous page's value.
                bool exclude = false;
                rs.GetFieldValue(1, name);
                rs.GetFieldValue(2, types);
                rs.GetFieldValue(3, exclude);
                ST_FILTER_BLOCK_PAGE page;
                page.SetFromColumns(name, types, flagOf(exclude));
                rows.push_back(std::move(page));
                rs.MoveNext();
            }
            result = 1;
        } catch (const ComError& e) {
            rs.DumpComError(e);
        }
    }
    filter.SetBlockPages(&rows);
    return result;
}

int CRuleDatabase::ReadActionOnMessage(const QString& id, ST_ACTION_ON_MESSAGE_PAGE& action) {
    if (!EnsureOpen()) return 0;
    CADORecordset rs(&m_database);
    if (!openFirstRow(rs, "Tavrin_Action_On_Message", id)) return 0;
    // Unlike most page readers, this one starts from fixed values, so an unreadable column gives
    // these and not what the page held: the colour, for instance, becomes 8.
    int mark = 0, colour = 8, copyMove = 0, attachmentAction = 0;
    QString reserved, path, storeId, folderId;
    rs.GetFieldValue(1, mark);
    rs.GetFieldValue(2, colour);
    rs.GetFieldValue(3, copyMove);
    rs.GetFieldValue(4, reserved);
    rs.GetFieldValue(5, path);
    rs.GetFieldValue(6, storeId);
    rs.GetFieldValue(7, folderId);
    rs.GetFieldValue(8, attachmentAction);
    action.SetFromColumns(mark, colour, copyMove, path, attachmentAction);
    // Reserved text and entry ids are not part of SetFromColumns and are set after it; the ids
    // lose trailing white space as in ReadStoreFolders.
    action.SetReservedText(reserved);
    action.targetStoreEntryId = TrimmedTrailingWhiteSpace(storeId);
    action.targetFolderEntryId = TrimmedTrailingWhiteSpace(folderId);
    return 1;
}

int CRuleDatabase::ReadScheduling(const QString& id, ST_SCHEDULING_PAGE& s) {
    if (!EnsureOpen()) return 0;
    CADORecordset rs(&m_database);
    if (!openFirstRow(rs, "Tavrin_Scheduling", id)) return 0;
    // The whole row is read even when the rule is not scheduled, so that turning the schedule
    // off and on again keeps its settings.
    readFlag(rs, 1, s.isScheduled);
    // readFlag leaves the page's flag as it was when a column cannot be read.
    readFlag(rs, 2, s.ignoreProcessed);
    readFlag(rs, 3, s.skipRollback);
    int noEndDate = s.noEndDate;
    long weekDays = s.weekDays;
    rs.GetFieldValue(4, noEndDate);
    rs.GetFieldValue(5, weekDays);
    s.noEndDate = noEndDate;
    s.weekDays = std::int32_t(weekDays);
    rs.GetFieldValue(6, s.messageSelection);
    rs.GetFieldValue(7, s.startTime);
    rs.GetFieldValue(8, s.startDate);
    // The end date is read only when one applies; otherwise the page keeps the date it had.
    // noEndDate must be assigned before this test.
    if (s.noEndDate == 0) rs.GetFieldValue(9, s.endDate);
    return 1;
}

int CRuleDatabase::ReadOtherOption(const QString& id, ST_OTHER_PAGE& other) {
    if (!EnsureOpen()) return 0;
    CADORecordset rs(&m_database);
    if (!openFirstRow(rs, "Tavrin_Other_Option", id)) return 0;
    QString folderToken = other.folderNameToken, fileToken = other.fileNameToken,
            zipToken = other.zipNameToken;
    // The log mode starts at 3 whatever the page holds, so an unreadable column gives 3; the other
    // values fall back to the page's own.
    int logMode = 3, failureOnly = other.failureOnlyLog;
    rs.GetFieldValue(1, folderToken);
    rs.GetFieldValue(2, fileToken);
    rs.GetFieldValue(3, zipToken);
    rs.GetFieldValue(4, logMode);
    rs.GetFieldValue(5, failureOnly);
    other.SetFromColumns(folderToken, fileToken, zipToken, logMode, failureOnly);
    return 1;
}

int CRuleDatabase::LoadRule(const QString& ruleId, ST_RULE_INFO& rule) {
    // Tested once up front: each reader below calls EnsureOpen itself, and a database that cannot
    // be opened would otherwise be reported for one after the other.
    if (!EnsureOpen()) return 0;
    bool found = false;
    // Only the Tavrin_Rule_Info row decides the result. The other readers' results are ignored, so
    // a rule lacking a page row still loads, and that page keeps what the caller passed in; start
    // from a fresh ST_RULE_INFO to avoid mixing two rules.
    ReadRuleInfo(ruleId, rule.generalPage, &found);
    ReadStoreFolders(ruleId, rule);
    ReadTargetFolder(ruleId, rule.targetPage);
    ReadFileRenaming(ruleId, rule.fileRenamingPage);
    ReadZipArchive(ruleId, rule.archivePage);
    ReadAttachmentFilter(ruleId, rule.filterPage);
    ReadAttachmentFilterFileSizes(ruleId, rule.filterPage);
    ReadAttachmentFilterBlocks(ruleId, rule.filterPage);
    ReadActionOnMessage(ruleId, rule.actionPage);
    ReadScheduling(ruleId, rule.schedulingPage);
    ReadOtherOption(ruleId, rule.otherPage);
    return found ? 1 : 0;
}

int CRuleDatabase::LoadRuleById(int ruleId, ST_RULE_INFO& rule) {
    return LoadRule(QString::number(ruleId), rule);
}

// ---- lists

int CRuleDatabase::LoadRuleList(std::vector<ST_ALL_RULE_TREE_INFO>& list) {
    if (!EnsureOpen()) return 0;
    CADORecordset rs(&m_database);
    // The outer join keeps rules that have no target folder row; an inner join would drop them
    // from the list.
    if (!rs.Open(QStringLiteral(
                     "Select Info.[Rule_ID] ,Info.[Rule_Name] ,Info.[Rule_Priority] ,Info.[Rule_Type] "
                     ",Info.[Rule_Processing] ,Target.[Target_Folder] FROM Tavrin_Rule_Info Info LEFT OUTER "
                     "JOIN Tavrin_Target_Folder Target ON (Info.[Rule_ID] = Target.[Rule_ID]) order by "
                     "Rule_Priority"),
                 {}, CADORecordset::openQuery)) {
        ReportQueryError(rs);
        return 0;
    }
    try {
        const std::uint32_t count = rs.GetRecordCount();
        for (std::uint32_t i = 0; i < count; ++i) {
            ST_ALL_RULE_TREE_INFO row;
            // The 32-bit columns go through long locals, because the int overload reads only 16
            // bits.
            long id = 0, priority = 0, type = 0;
            bool processing = false;
            rs.GetFieldValue(0, id);
            rs.GetFieldValue(1, row.ruleName);
            rs.GetFieldValue(2, priority);
            rs.GetFieldValue(3, type);
            rs.GetFieldValue(4, processing);
            rs.GetFieldValue(5, row.targetFolder);
            row.ruleId = std::int32_t(id);
            row.priority = std::int32_t(priority);
            row.ruleType = std::int32_t(type);
            row.automaticProcessing = processing ? 1 : 0;
            // Rows are appended without clearing the list, and those added before an error stay in
            // it even though the result is 0.
            list.push_back(std::move(row));
            rs.MoveNext();
        }
    } catch (const ComError& e) {
        m_database.DumpComError(e);
        ShowDatabaseError();
        return 0;
    }
    return 1;
}

int CRuleDatabase::LoadRuleNames(QStringList& names) {
    if (!EnsureOpen()) return 0;
    CADORecordset rs(&m_database);
    if (!rs.Open(QStringLiteral("Select Rule_name from Tavrin_Rule_Info"), {}, CADORecordset::openQuery))
        return 1;
    try {
        const std::uint32_t count = rs.GetRecordCount();
        for (std::uint32_t i = 0; i < count; ++i) {
            QString name;
            // A name that cannot be read is skipped, so no empty entry takes part in the
            // comparison.
            if (rs.GetFieldValue(0, name)) names << name;
            rs.MoveNext();
        }
    } catch (const ComError& e) {
        // The names read so far are kept; the result only tells whether the database opened.
        rs.DumpComError(e);
    }
    return 1;
}

// Tries the plain name when n is 0, then the name with a growing number. With "Invoices" and
// "Invoices 1" taken, it returns "Invoices 2". The comparison is case-sensitive, so "invoices"
// would count as free. The loop ends because the list is finite and each candidate differs from
// the last.
QString CRuleDatabase::UniqueName(const QStringList& names, const QString& name, int n) {
    for (;; ++n) {
        const QString candidate = n == 0 ? name : name + QLatin1Char(' ') + QString::number(n);
        if (!names.contains(candidate, Qt::CaseSensitive)) return candidate;
    }
}

int CRuleDatabase::MakeUniqueRuleName(ST_RULE_INFO& rule) {
    QStringList names;
    if (!LoadRuleNames(names)) return 0;
    // With no names to compare against, the rule keeps its name. The name is changed only in
    // memory; storing it is left to AddRule or UpdateRule.
    if (!names.isEmpty()) rule.generalPage.ruleName = UniqueName(names, rule.generalPage.ruleName, 0);
    return 1;
}
