// The rule store: the only way into the rule database "Tavrindb.mdb" beside the running program.
// It adds, updates, deletes and loads whole rules over the eleven Tavrin_* tables, lists the
// rules and their names, makes a rule name unique and saves the processing flag and priority.
// Every whole-rule write is one transaction: on any failure nothing of it stays. Rule ids and
// priorities reach SQL only as validated plain decimal integers. Whether a database error is
// shown is the program's choice (SetErrorDisplay); the library itself shows nothing.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "common/rules/ADODatabase.h"
#include "common/rules/ADORecordset.h"
#include "common/rules/RuleRecord.h"

class CRuleDatabase {
public:
    // The database in the folder of the running program's executable.
    CRuleDatabase();
    // The database "Tavrindb.mdb" in the given folder (tests and tools use their own).
    explicit CRuleDatabase(const QString& programFolder);
    ~CRuleDatabase();
    CRuleDatabase(const CRuleDatabase&) = delete;
    CRuleDatabase& operator=(const CRuleDatabase&) = delete;

    void Close();
    // 1 when the connection is open or could be opened, else 0 after reporting the error.
    int EnsureOpen();

    // Inserts the rule as a new rule and sets its ruleId and priority (left as they were when
    // the write fails). 1 when every row was written, else 0 and nothing was written.
    int AddRule(ST_RULE_INFO& rule);
    // Replaces the stored rule with that id; its priority stays as stored. 0 when the rule does
    // not exist or a row fails, and then nothing changed.
    int UpdateRule(const QString& ruleId, ST_RULE_INFO& rule);
    // Removes the rule from every table and closes the gap in the priorities, all or nothing.
    int DeleteRule(const QString& ruleId);
    // Reads the rule's rows into the record (not reset first). 0 when the database cannot be
    // opened (record unchanged) or no rule has that id (the parts stay as they were and the
    // source-folder, size-range and category lists become empty).
    int LoadRule(const QString& ruleId, ST_RULE_INFO& rule);
    int LoadRuleById(int ruleId, ST_RULE_INFO& rule);
    // Appends one row per rule in priority order; 0 (reported) when the query fails.
    int LoadRuleList(std::vector<ST_ALL_RULE_TREE_INFO>& list);
    // Appends the name of every stored rule; 1 whenever the database could be opened.
    int LoadRuleNames(QStringList& names);
    // Gives the record a name that no stored rule has.
    int MakeUniqueRuleName(ST_RULE_INFO& rule);
    // 1 when the rule's row took both values; 0 when there is no such rule or the write failed.
    int SetProcessingAndPriority(const QString& ruleId, int processing, const QString& priority);
    // One rule's processing flag and priority, as the Rules page saves its order.
    struct ST_RULE_ORDER_ENTRY {
        QString ruleId;
        int processing = 0;
        QString priority;
    };
    // Sets every entry's processing flag and priority in one transaction: 1 when each rule took
    // its values; on any failure (a rule that is gone included) nothing changed and 0.
    int SetProcessingAndPriorities(const std::vector<ST_RULE_ORDER_ENTRY>& entries);
    // The first of name, "name 1", "name 2", ... (from n on) that is not among the names.
    static QString UniqueName(const QStringList& names, const QString& name, int n);

    // The program's way of showing a database error (a message box with the stop icon and the
    // program's title); without one the text is only built. Set once at program start.
    using ErrorDisplay = std::function<void(const QString& text)>;
    static void SetErrorDisplay(ErrorDisplay display);
    // Reports the last error through the program's display, if it has one.
    void ShowDatabaseError();
    // The provider's description of the last failure, or the provider hint text.
    QString GetErrorText() const;

    // The plain decimal form of a 32-bit integer, exactly as "%d" writes it ("07", " 7" and
    // "1 or 1=1" are refused).
    static bool ParseDecimalId(const QString& text, std::int32_t& value);

    CADODatabase* GetDatabase() { return &m_database; }
    const QString& GetConnectionString() const { return m_strConnection; }

    // The table operations; each opens the database first and returns 1 or 0.
    int ReadRuleInfo(const QString& id, ST_GENERAL_PAGE& general, bool* found = nullptr);
    int ReadStoreFolders(const QString& id, ST_RULE_INFO& rule);
    int ReadTargetFolder(const QString& id, ST_TARGET_PAGE& target);
    int ReadFileRenaming(const QString& id, ST_FILE_RENAMING_PAGE& renaming);
    int ReadZipArchive(const QString& id, ST_ARCHIVE_PAGE& archive);
    int ReadAttachmentFilter(const QString& id, ST_FILTER_PAGE& filter);
    int ReadAttachmentFilterFileSizes(const QString& id, ST_FILTER_PAGE& filter);
    int ReadAttachmentFilterBlocks(const QString& id, ST_FILTER_PAGE& filter);
    int ReadActionOnMessage(const QString& id, ST_ACTION_ON_MESSAGE_PAGE& action);
    int ReadScheduling(const QString& id, ST_SCHEDULING_PAGE& scheduling);
    int ReadOtherOption(const QString& id, ST_OTHER_PAGE& other);

private:
    struct Table;
    int AssignNewIds(ST_GENERAL_PAGE& general);
    int InsertRuleInfo(ST_GENERAL_PAGE& general);
    int UpdateRuleInfo(const QString& id, const ST_GENERAL_PAGE& general);
    int DeleteRuleInfo(const QString& id);
    int InsertStoreFolders(ST_RULE_INFO& rule, const QString& id);
    int InsertTargetFolder(const ST_TARGET_PAGE& target, const QString& id);
    int InsertFileRenaming(const ST_FILE_RENAMING_PAGE& renaming, const QString& id);
    int InsertZipArchive(const ST_ARCHIVE_PAGE& archive, const QString& id);
    int InsertAttachmentFilter(const ST_FILTER_PAGE& filter, const QString& id);
    int InsertAttachmentFilterFileSizes(const ST_FILTER_PAGE& filter, const QString& id);
    int InsertAttachmentFilterBlocks(const ST_FILTER_PAGE& filter, const QString& id);
    int InsertActionOnMessage(ST_ACTION_ON_MESSAGE_PAGE& action, const QString& id);
    int InsertScheduling(const ST_SCHEDULING_PAGE& scheduling, const QString& id);
    int InsertOtherOption(ST_OTHER_PAGE& other, const QString& id);
    int InsertRuleTables(ST_RULE_INFO& rule, const QString& id, bool deleteFirst);
    int DeleteRows(const char* table, const QString& id);
    void ReportQueryError(const CADORecordset& rs);
    // Runs a write; reports and returns 0 on failure.
    int Write(const QString& sql);
    // Runs a whole-rule write inside one transaction.
    int InTransaction(const std::function<int()>& write);

    CADODatabase m_database;
    QString m_strConnection;
};
