// The mail watcher TavrinProcessExe: the hidden program that processes new mail of the folders
// that rules marked for automatic processing watch. The application object starts it, keeps the
// rules and the watched-folder lists, and rebuilds them at start and on every rules-changed
// notice: every watched folder gets one polling sink, kept across reloads while it stays watched.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ProcessExe/ActivatedRuleStorePathData.h"
#include "ProcessExe/ItemsEventSink.h"
#include "ProcessExe/OutlookConnection.h"
#include "common/rules/RuleRecord.h"

class CProcessExeDlg;
class CRuleDatabase;

class CProcessExeApp {
public:
    CProcessExeApp();
    ~CProcessExeApp();
    CProcessExeApp(const CProcessExeApp&) = delete;
    CProcessExeApp& operator=(const CProcessExeApp&) = delete;

    // The application object of this process (the last one constructed and alive).
    static CProcessExeApp* Running();

    // The program's body once the program start has made the application: names the program
    // to the engine, connects to the mail system and runs the hidden dialog until it is closed. False always
    // (the program ends when it returns); a failed connection ends it after its message.
    bool InitInstance();
    // Deletes the connection (and with it every sink), the rules and both folder lists; safe
    // to repeat.
    void Cleanup();

    // Reads the rules marked for automatic processing again and rebuilds the watched folders:
    // hooks every folder that has no sink, rebinds the others to the new rules, unhooks those
    // that dropped out. Errors of the hooking are not caught here. Always 0.
    std::int32_t ReloadRules();
    void RebuildActivatedFolders();
    void FillActivatedFolders(ActivatedFolderList& list);
    void HookActivatedFolders();
    void UnhookDroppedFolders();
    void SnapshotActivatedFolders();

    SharedRuleList rules;
    std::unique_ptr<COutlookConnection> connection;
    std::unique_ptr<ActivatedFolderList> activatedFolders;
    std::unique_ptr<ActivatedFolderList> previousFolders;
    CProcessExeDlg* mainWindow = nullptr;  // while the dialog lives

private:
    CProcessExeApp* m_previous = nullptr;
};

// Appends one row per rule marked for automatic processing, in priority order. 0 when the rule
// store cannot be opened (it has shown its error), else 1, also when the query did not run.
std::int32_t LoadProcessingRules(CRuleDatabase& database, std::vector<ST_ALL_RULE_TREE_INFO>& list);
