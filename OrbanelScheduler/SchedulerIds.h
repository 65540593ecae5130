// The scheduler's resource numbers, window messages and fixed texts.
#pragma once

#include <QString>

#include "platform/win/WinTypes.h"

constexpr int IDD_ORBANELSCHEDULER_DIALOG = 102;
constexpr int IDR_MAINFRAME = 128;  // the program's icon
constexpr int IDR_TRAY_MENU = 129;  // "Tray Popup" with "Open"
constexpr int IDC_RUN_STATUS_GROUP = 1004;
constexpr int IDC_SCHEDULE_GRID = 200;  // both grids have this id
constexpr int ID_TRAY_OPEN = 32773;

// Tray icon events (wParam the icon id 1, lParam the mouse message); also posted by the window
// to itself at start with lParam WM_CLOSE, to go to the tray.
constexpr platform::win::UINT WM_APP_TRAY_NOTIFY = 0x0401;
// Ends the scheduler; nothing in its window does.
constexpr platform::win::UINT WM_APP_SCHEDULER_QUIT = 0x8006;
constexpr unsigned IDT_SCHEDULE_TICK = 0xE12B;
constexpr unsigned kScheduleTickMilliseconds = 5000;

inline const QString kTrayTip = QStringLiteral("Tavrin Scheduler for Attachment Management");
inline const QString kRunAtStartupKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
inline const QString kRunAtStartupValue = QStringLiteral("VQ");

// Registers template 102, menu 129 and icon 128 (once).
void RegisterSchedulerResources();
