// Starting the suite's programs and notifying the background ones: the program folder, the
// start procedure, the launcher threads of the main window program, the scheduler start and
// the rule notices. The failure box of a launcher goes through a replaceable hook, since the
// message boxes themselves belong to the GUI kit.
#pragma once

#include <QString>
#include <functional>
#include <thread>

#include "platform/win/WinTypes.h"

// The folder of the running executable: its module file name cut before the last "/", with
// one "/" appended when the result does not already end in one.
QString GetProgramFolder();

// Shows a launcher's failure: owner window, text, caption; OK button only. Called on the
// launcher thread, and must not return before the box was dismissed (a GUI hook hands the box
// to the GUI thread and waits for it). Without a hook the text goes to standard error.
using ControlMessageBoxHook =
    std::function<void(platform::win::HWND owner, const QString& text, const QString& caption)>;
// Installs the hook; an empty one restores the default.
void SetControlMessageBoxHook(ControlMessageBoxHook hook);

// The start procedure: the executable `fileName` from the program folder, opened by the shell
// with `parameters` (empty for none) and shown normally; with `wait`, returns only after the
// started program has ended. False when the start failed, with the calling thread's last error
// set by the shell.
bool StartSuiteProgram(const QString& fileName, const QString& parameters, bool wait);

// One launcher: the program and parameters it starts and waits for, the window it reports to
// and the message it posts there afterwards, also after a failed start.
struct ST_LAUNCHER {
    QString fileName;
    QString parameters;
    platform::win::HWND window = 0;
    platform::win::UINT completionMessage = 0;
};

// The Run Now dialog's run: "Run Now", then WM_CLOSE to the dialog.
ST_LAUNCHER RunNowLauncher(platform::win::HWND runNowDialog);
// The Tools page's starts, each followed by WM_APP_WORK_DONE to the page: the restore, the
// link update (its parameters carry the page's handle) and the compaction tool.
ST_LAUNCHER RestoreLauncher(platform::win::HWND toolsPage);
ST_LAUNCHER UpdateLinkLauncher(platform::win::HWND toolsPage);
ST_LAUNCHER CompactStorageLauncher(platform::win::HWND toolsPage);

// The launcher thread's work: start with waiting; on failure show the quoted file name, a
// blank and the system's text for the error (owned by the launcher's window, captioned with
// the product title); then post the completion message.
void RunLauncher(const ST_LAUNCHER& launcher);
// Runs RunLauncher on a thread of its own, which ends with it.
void StartLauncherThread(const ST_LAUNCHER& launcher);

// Starts TavrinScheduler.exe without parameters and without waiting; a failure is silent.
void StartSchedulerProgram();

// Starts TavrinZipCompression.exe without parameters and without waiting; a failure is silent,
// since the callers' watchdogs try again on their next tick.
void StartZipArchiver();

// After rule order or processing modes were saved: WM_APP_RULES_CHANGED to the mail watcher's
// window, then to the scheduler's, each only when it is found.
void PostRulesChangedNotice();

// After a rule was deleted: sends the scheduler an ST_RULE_ID_NOTICE as WM_COPYDATA (dwData 0,
// 20 bytes) when its window exists, and waits until it was handled.
void NotifySchedulerRuleDeleted(std::int32_t ruleId);
