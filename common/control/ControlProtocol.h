// How the suite's programs start, find and notify each other: the executable names, the
// captions of the background programs' windows, the window messages between and inside
// programs, the codes the hand-over file carries and the single-instance mutex names.
#pragma once

#include <QString>
#include <cstdint>

#include "platform/win/WinTypes.h"

inline const QString PRODUCT_TITLE = QStringLiteral("Tavrin for Attachment Management");

inline const QString EXE_MAIN_PROGRAM = QStringLiteral("TavrinAttachmentManagement.exe");
inline const QString EXE_RUN_NOW = QStringLiteral("TavrinRunNowPro.exe");
inline const QString EXE_SCHEDULER = QStringLiteral("TavrinScheduler.exe");
inline const QString EXE_MAIL_WATCHER = QStringLiteral("TavrinProcessExe.exe");
inline const QString EXE_COMPACT_STORAGE = QStringLiteral("TavrinCompactStorage.exe");
inline const QString EXE_ZIP_COMPRESSION = QStringLiteral("TavrinZipCompression.exe");

inline const QString CAPTION_SCHEDULER = QStringLiteral("Tavrin Scheduler");
inline const QString CAPTION_MAIL_WATCHER = QStringLiteral("Tavrin Process Exe");
inline const QString CAPTION_ZIP_COMPRESSION = QStringLiteral("Tavrin Zip Compression");

inline const QString MUTEX_MAIN_PROGRAM = QStringLiteral("Global\\{719967F0-DCC6-49b5-9C61-DE91175C4187}");
inline const QString MUTEX_RUN_NOW = QStringLiteral("Global\\{719967F0-DCC6-49b5-9C61-DE91175C4188}");
inline const QString MUTEX_COMPACT_STORAGE = QStringLiteral("Global\\{719967F0-DCC6-49b5-9C61-DE91175C4189}");
inline const QString MUTEX_SCHEDULER = QStringLiteral("Global\\{719967F0-DCC6-49b5-9C61-DE91175C418A}");
inline const QString MUTEX_MAIL_WATCHER = QStringLiteral("Global\\{719967F0-DCC6-49b5-9C61-DE91175C418B}");
inline const QString MUTEX_ZIP_COMPRESSION = QStringLiteral("Global\\{719967F0-DCC6-49b5-9C61-DE91175C418C}");

// Mode words of the run-now program's command line.
inline const QString RUN_NOW_MODE_RUN = QStringLiteral("Run Now");
inline const QString RUN_NOW_MODE_RESTORE = QStringLiteral("Restore_Attachment");
inline const QString RUN_NOW_MODE_UPDATE_LINK = QStringLiteral("Update Link");

constexpr platform::win::UINT WM_USER_BASE = 0x0400;
// A launcher thread's program ended or failed to start; also a worker's end inside a program.
constexpr platform::win::UINT WM_APP_WORK_DONE = WM_USER_BASE + 3;
// Rule order or processing modes were saved: reload the rules (posted, wParam and lParam 0).
constexpr platform::win::UINT WM_APP_RULES_CHANGED = WM_USER_BASE + 23;

// Message scope codes of the run options.
constexpr std::int32_t MESSAGE_SCOPE_ALL = 0;     // "All Messages"
constexpr std::int32_t MESSAGE_SCOPE_READ = 1;    // "Read Messages"
constexpr std::int32_t MESSAGE_SCOPE_UNREAD = 2;  // "Unread Messages"

// Restore kinds of the restore hand-over.
constexpr std::int32_t RESTORE_DELETED_ATTACHMENTS = 0;  // "Restore deleted attachment"
constexpr std::int32_t RESTORE_FROM_SHORTCUTS = 1;       // "Restore from shortcuts and text description"
