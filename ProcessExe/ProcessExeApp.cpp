/*
 * Runs the mail watcher from start to end and keeps its watched folders in step with the rule
 * store. InitInstance connects to the mail system and then stays in the modal dialog until that
 * closes. ReloadRules loads the active rules into a new shared list, derives the folders they read
 * from, hooks those and unhooks the ones no rule names any more. It compares the current folders
 * with a snapshot from the previous load, so the order of its steps matters.
 */
#include "ProcessExe/ProcessExeApp.h"

#include "ProcessExe/ProcessExeDlg.h"
#include "common/engine/EngineVariant.h"
#include "common/rules/RuleDatabase.h"
#include "platform/com/Com.h"

namespace {
CProcessExeApp* g_running = nullptr;
}  // namespace

// Instances stack: the newest is the running one, and its destructor puts back the one before it.
CProcessExeApp::CProcessExeApp() : m_previous(g_running) { g_running = this; }

CProcessExeApp::~CProcessExeApp() {
    Cleanup();
    if (g_running == this) g_running = m_previous;
}

CProcessExeApp* CProcessExeApp::Running() { return g_running; }

bool CProcessExeApp::InitInstance() {
    // Declared before the dialog, so COM is still initialized while the dialog is destroyed.
    const platform::com::CoInitializer ole;
    SetEngineProgram(EngineProgram::MailWatcher);

    CProcessExeDlg dlg;
    mainWindow = &dlg;
    platform::ui::Dialog::setMainWindow(&dlg);
    if (!connection) connection = std::make_unique<COutlookConnection>(&dlg);
    if (connection->Connect() == 0) {
        Cleanup();
    } else {
        dlg.DoModal();
        dlg.StopAndCleanup();
    }
    platform::ui::Dialog::setMainWindow(nullptr);
    mainWindow = nullptr;
    // False on both paths: the dialog has already run by now, so the result says nothing about
    // success.
    return false;
}

void CProcessExeApp::Cleanup() {
    connection.reset();
    rules.reset();
    activatedFolders.reset();
    previousFolders.reset();
}

std::int32_t CProcessExeApp::ReloadRules() {
    if (!connection) connection = std::make_unique<COutlookConnection>(mainWindow);
    // The replaced list lives on in the sinks not yet rebound, which may poll while the rule
    // store shows an error below.
    rules = std::make_shared<RuleInfoList>();
    {
        std::vector<ST_ALL_RULE_TREE_INFO> rows;
        CRuleDatabase database;
        LoadProcessingRules(database, rows);
        for (const ST_ALL_RULE_TREE_INFO& row : rows) {
            auto rule = std::make_unique<ST_RULE_INFO>();
            database.LoadRule(QString::asprintf("%d", row.ruleId), *rule);
            rules->push_back(std::move(rule));
        }
    }
    // With A and B watched before and B and C in the rules now, B is rebound, C hooked and A
    // unhooked. The snapshot must come after the unhooking, which still needs the old list.
    RebuildActivatedFolders();
    HookActivatedFolders();
    UnhookDroppedFolders();
    SnapshotActivatedFolders();
    return 0;
}

std::int32_t LoadProcessingRules(CRuleDatabase& database, std::vector<ST_ALL_RULE_TREE_INFO>& list) {
    if (database.EnsureOpen() == 0) return 0;
    CADORecordset rs(database.GetDatabase());
    if (rs.Open(QStringLiteral(
            "Select* from Tavrin_Rule_Info where Rule_Processing = true order by Rule_Priority ")) != 0) {
        const std::uint32_t count = rs.GetRecordCount();
        for (std::uint32_t i = 0; i < count; ++i) {
            ST_ALL_RULE_TREE_INFO row;
            long ruleId = 0;
            long priority = 0;
            long ruleType = 0;
            bool processing = false;
            // Fields are read by position, so the table's column order counts. The priority only
            // sorts the rows and is not kept.
            rs.GetFieldValue(0, ruleId);
            rs.GetFieldValue(1, row.ruleName);
            rs.GetFieldValue(2, priority);
            rs.GetFieldValue(3, ruleType);
            rs.GetFieldValue(4, processing);
            row.ruleId = std::int32_t(ruleId);
            row.ruleType = std::int32_t(ruleType);
            row.automaticProcessing = processing ? 1 : 0;
            list.push_back(std::move(row));
            rs.MoveNext();
        }
        rs.Close();
    }
    // 1 says only that the database was open; a failed or empty query also ends here, with nothing
    // added.
    return 1;
}

void CProcessExeApp::RebuildActivatedFolders() {
    activatedFolders = std::make_unique<ActivatedFolderList>();
    FillActivatedFolders(*activatedFolders);
}

void CProcessExeApp::FillActivatedFolders(ActivatedFolderList& list) {
    if (!rules) return;
    for (const auto& rule : *rules) {
        // A folder used by two rules is listed twice. Hooking copes with that, as the second entry
        // finds the sink made for the first.
        for (ST_SELECTED_STORE_PATH_DEAILS& source : rule->sourceFolders) {
            ST_ACTIVATED_RULE_STORE_PATH_DATA entry;
            entry.ruleId = rule->generalPage.ruleId;
            entry.folderPath = source.GetFolderPath();
            entry.storeEntryId = source.GetStoreEntryID();
            entry.folderEntryId = source.GetFolderEntryID();
            list.push_back(std::move(entry));
        }
    }
}

void CProcessExeApp::HookActivatedFolders() {
    if (!activatedFolders) return;
    if (!connection) connection = std::make_unique<COutlookConnection>(mainWindow);
    for (const ST_ACTIVATED_RULE_STORE_PATH_DATA& entry : *activatedFolders) {
        if (connection->FindSink(entry.folderPath, entry.folderEntryId, entry.storeEntryId) == 0)
            connection->HookFolder(entry.folderPath, entry.folderEntryId, entry.storeEntryId);
    }
}

void CProcessExeApp::UnhookDroppedFolders() {
    if (!previousFolders || !connection) return;
    for (const ST_ACTIVATED_RULE_STORE_PATH_DATA& entry : *previousFolders)
        if (!entry.IsActivated(*this))
            connection->UnhookFolder(entry.folderPath, entry.folderEntryId, entry.storeEntryId);
}

void CProcessExeApp::SnapshotActivatedFolders() {
    previousFolders = std::make_unique<ActivatedFolderList>();
    FillActivatedFolders(*previousFolders);
}

bool ST_ACTIVATED_RULE_STORE_PATH_DATA::IsActivated(const CProcessExeApp& app) const {
    if (!app.activatedFolders) return false;
    // The rule is left out of the comparison: a folder dropped by one rule stays watched while
    // another still names it.
    for (const ST_ACTIVATED_RULE_STORE_PATH_DATA& entry : *app.activatedFolders)
        if (entry.SameFolder(folderPath, folderEntryId, storeEntryId)) return true;
    return false;
}
