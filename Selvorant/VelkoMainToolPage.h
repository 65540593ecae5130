// The main sheet's Tools page: starts the run-now program for a link update or a restore, starts
// the compaction tool, and opens the log viewer. One program started from here runs at a time;
// while it runs the page is busy, and the sheet neither closes, opens help nor changes pages.
#pragma once

#include "platform/ui/PropertySheet.h"

constexpr int IDD_MAIN_TOOLS = 130;
constexpr int IDC_TOOL_UPDATE_LINK = 1006;
constexpr int IDC_TOOL_RESTORE = 1007;
constexpr int IDC_TOOL_COMPACT = 1008;
constexpr int IDC_TOOL_VIEW_LOGS = 1009;
constexpr int IDI_TOOL_COMPACT = 241;
constexpr int IDI_TOOL_VIEW_LOGS = 242;
constexpr int IDI_TOOL_RESTORE = 243;
constexpr int IDI_TOOL_UPDATE_LINK = 244;

class CVelkoMainToolPage : public platform::ui::PropertyPage {
    Q_OBJECT
public:
    CVelkoMainToolPage();

    bool OnInitDialog() override;
    bool OnKillActive() override;

    void OnBnClickedUpdateLink();
    void OnBnClickedRestoreAttachment();
    void OnBnClickedCompactStorage();
    void OnBnClickedViewLogs();
    platform::ui::LRESULT OnWorkDone();

    // 1 when no program started from this page runs; written on the window thread only, so the
    // launcher threads need no lock.
    int m_bIdle = 1;
};
