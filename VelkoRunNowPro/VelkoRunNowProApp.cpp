/*
 * Splits the command line into a mode word and an argument and runs the job that the mode names.
 * Run and restore first turn their hand-over file into a member list, then open a modal window
 * that works on that list through a pointer; the link update opens its dialog directly. The rule
 * store serves the run mode alone and is dropped once the rules are loaded.
 */
#include "VelkoRunNowPro/VelkoRunNowProApp.h"

#include "VelkoRunNowPro/AttachmentRestorDlg.h"
#include "VelkoRunNowPro/RunNowCommandLine.h"
#include "VelkoRunNowPro/SelectStoreDlg.h"
#include "VelkoRunNowPro/VelkoRunNowProDlg.h"
#include "common/control/ControlProtocol.h"
#include "common/rules/RuleDatabase.h"
#include "platform/ui/Dialog.h"
#include "platform/win/Process.h"
#include "platform/win/Window.h"

using platform::win::HWND;

CVelkoRunNowProApp::CVelkoRunNowProApp(const QString& programFolder)
    : m_ruleStore(programFolder.isEmpty() ? std::make_unique<CRuleDatabase>()
                                          : std::make_unique<CRuleDatabase>(programFolder)) {}

CVelkoRunNowProApp::~CVelkoRunNowProApp() = default;

bool CVelkoRunNowProApp::InitInstance() { return InitInstance(platform::win::GetCommandLineW()); }

bool CVelkoRunNowProApp::InitInstance(const QString& commandLine) {
    RegisterRunNowResources();
    const RunNowCommandLine parts = SplitRunNowCommandLine(commandLine);
    // A mode word that matches none of the three opens no window, and the start simply ends.
    if (parts.mode == RUN_NOW_MODE_RUN)
        RunNow();
    else if (parts.mode == RUN_NOW_MODE_RESTORE)
        RestoreAttachments();
    else if (parts.mode == RUN_NOW_MODE_UPDATE_LINK)
        UpdateLinks(parts.argument.isEmpty() ? 0 : ParseDecimalArgument(parts.argument));
    return false;
}

int CVelkoRunNowProApp::LoadRuleById(std::int32_t ruleId) { return LoadRule(QString::number(ruleId)); }

int CVelkoRunNowProApp::LoadRule(const QString& ruleId) {
    // RunNow drops the store after loading, so a later call gives 0 and adds nothing.
    if (!m_ruleStore) return 0;
    auto rule = std::make_unique<ST_RULE_INFO>();
    // The store reports an id that names no rule like an unreadable database; such an id still
    // gives a record (with no source folders) as long as the database can be read.
    int result = m_ruleStore->LoadRule(ruleId, *rule);
    // With a readable database, ids 3 and 7 leave two records even if 7 names no rule.
    if (result != 1 && m_ruleStore->EnsureOpen() == 1) result = 1;
    if (result == 1) m_ruleList.push_back(std::move(rule));
    return result;
}

void CVelkoRunNowProApp::RunNow() {
    QList<std::int32_t> ids;
    ReadRunHandOverFile(m_runOptions, ids);
    for (std::int32_t id : ids) LoadRuleById(id);
    m_ruleStore.reset();
    // Tests the ids, not the loaded rules: when ids were given but none could be loaded, the
    // window still opens and its end message tells the user.
    if (ids.isEmpty()) return;
    // The handle was read from a file and its window may be gone by now; the dialog then gets 0,
    // no owner.
    ShowRunNowWindow(platform::win::IsWindow(m_runOptions.ownerWindow) ? m_runOptions.ownerWindow : 0);
}

void CVelkoRunNowProApp::ShowRunNowWindow(HWND owner) {
    CVelkoRunNowProDlg dlg(&m_ruleList, &m_runOptions, owner);
    platform::ui::Dialog::setMainWindow(&dlg);
    dlg.DoModal();
    // Cleared while dlg still exists, so the main window pointer does not outlive this local
    // dialog.
    platform::ui::Dialog::setMainWindow(nullptr);
}

void CVelkoRunNowProApp::RestoreAttachments() {
    QList<ST_HANDOVER_FOLDER> folders;
    ReadRestoreHandOverFile(m_restoreHeader, folders);
    for (const ST_HANDOVER_FOLDER& f : folders) {
        ST_SELECTED_STORE_PATH_DEAILS entry;
        entry.SetFolderPath(f.folderPath);
        entry.SetStoreEntryID(f.storeEntryId);
        entry.SetFolderEntryID(f.folderEntryId);
        m_restoreList.push_back(entry);
    }
    // A hand-over file that yields no folder ends the mode without a window.
    if (m_restoreList.empty()) return;
    ShowRestoreWindow(platform::win::IsWindow(m_restoreHeader.ownerWindow) ? m_restoreHeader.ownerWindow : 0);
}

void CVelkoRunNowProApp::ShowRestoreWindow(HWND owner) {
    CAttachmentRestorDlg dlg(&m_restoreList, m_restoreHeader.restoreKind, owner);
    platform::ui::Dialog::setMainWindow(&dlg);
    dlg.DoModal();
    platform::ui::Dialog::setMainWindow(nullptr);
}

void CVelkoRunNowProApp::UpdateLinks(HWND owner) {
    CSelectStoreDlg dlg(owner);
    platform::ui::Dialog::setMainWindow(&dlg);
    dlg.DoModal();
    platform::ui::Dialog::setMainWindow(nullptr);
}
