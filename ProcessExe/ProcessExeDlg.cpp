/*
 * Runs the mail watcher's life as a chain of window messages. The opening of the dialog and each
 * later rules-changed notice go through the running application's ReloadRules, and a timer starts
 * the zip archiver again when no window bears its caption. WM_CLOSE stops that timer and cleans up
 * before it ends the dialog. The destructor asks for the same cleanup again, which covers an end
 * by another way and costs nothing after a normal one. A ComError from a reload is caught in the
 * handler that asked for it and shown in a box.
 */
#include "ProcessExe/ProcessExeDlg.h"

#include "ProcessExe/ProcessExeApp.h"
#include "common/control/ControlProtocol.h"
#include "common/control/ProgramControl.h"
#include "platform/com/ComError.h"
#include "platform/ui/MessageBox.h"

using namespace platform::ui;

namespace {

int RegisterTemplate() {
    DialogTemplate t;
    t.id = IDD_PROCESSEXE_DIALOG;
    t.caption = CAPTION_MAIL_WATCHER;
    t.dlu = QSize(320, 200);
    t.controls = {
        {IDOK, ControlKind::DefPushButton, QStringLiteral("OK"), QRect(263, 7, 50, 14), 0},
        {IDCANCEL, ControlKind::PushButton, QStringLiteral("Cancel"), QRect(263, 23, 50, 14), 0},
        {-1, ControlKind::Static, QStringLiteral("Processes new mail of the watched folders."),
         QRect(10, 96, 240, 8), 0},
        {1000, ControlKind::PushButton, QStringLiteral("Start"), QRect(10, 7, 50, 14), 0},
        {1001, ControlKind::PushButton, QStringLiteral("Stop"), QRect(65, 7, 50, 14), 0},
    };
    registerTemplate(t);
    return t.id;
}

bool ZipArchiverRuns() { return platform::win::FindWindowW(QString(), CAPTION_ZIP_COMPRESSION) != 0; }

}  // namespace

CProcessExeDlg::CProcessExeDlg()
    : HiddenDialog([] {
          // The base class needs the template id before this object has members, and the static
          // keeps the registration to one per process.
          static const int id = RegisterTemplate();
          return id;
      }()) {
    onMessage(WM_APP_RULES_CHANGED,
              [this](WPARAM wParam, LPARAM lParam) { return OnRulesChanged(wParam, lParam); });
    onMessage(platform::win::WM_CLOSE, [this](WPARAM, LPARAM) {
        StopAndCleanup();
        EndDialog(IDCANCEL);
        return LRESULT(0);
    });
}

CProcessExeDlg::~CProcessExeDlg() {
    if (CProcessExeApp* app = CProcessExeApp::Running()) app->Cleanup();
}

bool CProcessExeDlg::OnInitDialog() {
    HiddenDialog::OnInitDialog();
    try {
        if (CProcessExeApp* app = CProcessExeApp::Running()) app->ReloadRules();
    } catch (const platform::com::ComError& e) {
        ReportHandlerError(e);
        // Leaves before the archiver check and SetTimer, so after a failed first reload there is
        // no watchdog. The dialog stays open, and a later rules-changed message can still load the
        // rules.
        return true;
    }
    if (!ZipArchiverRuns()) StartZipArchiver();
    SetTimer(IDT_ZIP_WATCHDOG, ZIP_WATCHDOG_INTERVAL);
    return true;
}

void CProcessExeDlg::OnTimer(unsigned) {
    if (!ZipArchiverRuns()) StartZipArchiver();
}

LRESULT CProcessExeDlg::OnRulesChanged(WPARAM, LPARAM) {
    try {
        if (CProcessExeApp* app = CProcessExeApp::Running()) app->ReloadRules();
    } catch (const platform::com::ComError& e) {
        ReportHandlerError(e);
    }
    return 0;
}

void CProcessExeDlg::StopAndCleanup() {
    // The flag keeps a second call from killing the timer again, while Cleanup runs on every call.
    if (watchdogStopped == 0) KillTimer(IDT_ZIP_WATCHDOG);
    watchdogStopped = 1;
    if (CProcessExeApp* app = CProcessExeApp::Running()) app->Cleanup();
}

void CProcessExeDlg::ReportHandlerError(const platform::com::ComError& error) {
    AfxMessageBox(error.description(), MB_ICONSTOP);
}
