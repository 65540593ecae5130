// The mail watcher's main window: a dialog that never shows itself, whose message loop carries
// the whole program — the rule reloads the main window program asks for, the folder sinks'
// polls and the watchdog that keeps the zip archiver running.
#pragma once

#include <cstdint>

#include "platform/ui/Dialog.h"

constexpr int IDD_PROCESSEXE_DIALOG = 102;
constexpr unsigned IDT_ZIP_WATCHDOG = 0xE12D;
constexpr unsigned ZIP_WATCHDOG_INTERVAL = 5000;  // ms

namespace platform::com {
class ComError;
}

class CProcessExeDlg : public platform::ui::HiddenDialog {
    Q_OBJECT
public:
    CProcessExeDlg();
    // Cleans up the running application once more (nothing is left by then on a normal end).
    ~CProcessExeDlg() override;

    // Loads the rules and hooks the watched folders, then makes sure the zip archiver runs and
    // starts its watchdog. An error raised by the reload ends the start-up there, after its box.
    bool OnInitDialog() override;
    // The watchdog: starts the zip archiver when its window is missing.
    void OnTimer(unsigned id) override;
    platform::ui::LRESULT OnRulesChanged(platform::ui::WPARAM wParam, platform::ui::LPARAM lParam);
    // Kills the watchdog (once) and cleans up the application.
    void StopAndCleanup();
    // F1 never opens help: the window is never seen.
    void HtmlHelp(quintptr, unsigned) override {}

    std::int32_t watchdogStopped = 0;

private:
    // What the framework does with an error that leaves a message handler: its text in a box
    // with the stop icon.
    static void ReportHandlerError(const platform::com::ComError& error);
};
