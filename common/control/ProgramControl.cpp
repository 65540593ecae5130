/*
 * Starts the suite's programs and passes messages to their windows. The launcher functions only
 * fill an ST_LAUNCHER; RunLauncher then blocks its thread until the started program ends and
 * reports to the window. The message box hook is shared between threads and guarded by
 * g_hookMutex. The notices find their receivers by window caption and skip those not found.
 */
#include "common/control/ProgramControl.h"

#include <QMutex>
#include <cstdio>

#include "common/control/ControlProtocol.h"
#include "common/control/HandOverFile.h"
#include "platform/win/Folders.h"
#include "platform/win/Process.h"
#include "platform/win/Window.h"

using namespace platform::win;

namespace {

QMutex g_hookMutex;
ControlMessageBoxHook g_hook;

void showMessage(HWND owner, const QString& text, const QString& caption) {
    ControlMessageBoxHook hook;
    {
        // Copied under the lock but called outside it: the hook may wait until a box is dismissed,
        // and SetControlMessageBoxHook would block for that long.
        QMutexLocker lock(&g_hookMutex);
        hook = g_hook;
    }
    if (hook) {
        hook(owner, text, caption);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
}

}  // namespace

QString GetProgramFolder() {
    QString path = GetModuleFileName();
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) path.truncate(slash);
    // Cutting removes the slash as well, so "/opt/suite/app" becomes "/opt/suite" and gets it back
    // here; a program in the root gives "/".
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}

void SetControlMessageBoxHook(ControlMessageBoxHook hook) {
    QMutexLocker lock(&g_hookMutex);
    g_hook = std::move(hook);
}

bool StartSuiteProgram(const QString& fileName, const QString& parameters, bool wait) {
    // SEE_MASK_NOCLOSEPROCESS hands back the process handle, which the wait needs and which must
    // be closed here in either case. Closing it does not end the program.
    SHELLEXECUTEINFOW info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.hwnd = 0;
    info.lpVerb = QStringLiteral("open");
    info.lpFile = GetProgramFolder() + fileName;
    info.lpParameters = parameters;
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) return false;
    if (wait) WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hProcess);
    return true;
}

ST_LAUNCHER RunNowLauncher(HWND runNowDialog) {
    return {EXE_RUN_NOW, RUN_NOW_MODE_RUN, runNowDialog, WM_CLOSE};
}

ST_LAUNCHER RestoreLauncher(HWND toolsPage) {
    return {EXE_RUN_NOW, RUN_NOW_MODE_RESTORE, toolsPage, WM_APP_WORK_DONE};
}

ST_LAUNCHER UpdateLinkLauncher(HWND toolsPage) {
    return {EXE_RUN_NOW, RUN_NOW_MODE_UPDATE_LINK + QLatin1Char('"') + QString::number(toolsPage), toolsPage,
            WM_APP_WORK_DONE};
}

ST_LAUNCHER CompactStorageLauncher(HWND toolsPage) {
    return {EXE_COMPACT_STORAGE, QLatin1Char('"') + QString::number(toolsPage), toolsPage, WM_APP_WORK_DONE};
}

void RunLauncher(const ST_LAUNCHER& launcher) {
    if (!StartSuiteProgram(launcher.fileName, launcher.parameters, true)) {
        // The last error belongs to the calling thread, so it is read here, before showing the box
        // can change it.
        const QString text =
            QLatin1Char('"') + launcher.fileName + QStringLiteral("\" ") + FormatMessage(GetLastError());
        showMessage(launcher.window, text, PRODUCT_TITLE);
    }
    // Comes after the box, because the message may be WM_CLOSE to the very window that owns it.
    PostMessageW(launcher.window, launcher.completionMessage, 0, 0);
}

void StartLauncherThread(const ST_LAUNCHER& launcher) {
    // The launcher is captured by copy, since the detached thread can outlive the caller's object.
    std::thread([launcher] { RunLauncher(launcher); }).detach();
}

void StartSchedulerProgram() { StartSuiteProgram(EXE_SCHEDULER, QString(), false); }

void StartZipArchiver() { StartSuiteProgram(EXE_ZIP_COMPRESSION, QString(), false); }

void PostRulesChangedNotice() {
    for (const QString& caption : {CAPTION_MAIL_WATCHER, CAPTION_SCHEDULER}) {
        const HWND hwnd = FindWindowW(QString(), caption);
        if (hwnd != 0) PostMessageW(hwnd, WM_APP_RULES_CHANGED, 0, 0);
    }
}

void NotifySchedulerRuleDeleted(std::int32_t ruleId) {
    const HWND scheduler = FindWindowW(QString(), CAPTION_SCHEDULER);
    if (scheduler == 0) return;
    const QByteArray notice = ST_RULE_ID_NOTICE{ruleId}.toBytes();
    COPYDATASTRUCT cds;
    cds.dwData = 0;
    cds.cbData = DWORD(notice.size());
    // Points into the local notice, which is enough because SendMessageW returns only after the
    // receiver handled it; a posted message would outlive the bytes.
    cds.lpData = notice.constData();
    SendMessageW(scheduler, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
}
