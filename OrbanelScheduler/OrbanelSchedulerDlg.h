// The scheduler's one window: two grids, the scheduled rules and the run status of the latest
// batch, in a dialog that lives in the notification area. Its five-second timer keeps the zip
// archiver running and hands due rules to a batch worker; the main window program's notices
// reload the schedules. Nothing in the window ends the program; WM_APP_SCHEDULER_QUIT does.
#pragma once

#include <QIcon>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "OrbanelScheduler/ScheduleList.h"
#include "OrbanelScheduler/ScheduledRuleData.h"
#include "OrbanelScheduler/TrayDialog.h"
#include "common/engine/RunContext.h"
#include "platform/ui/Grid.h"
#include "platform/win/Event.h"

// The text of the "Scheduling" column; empty for an entry that is not scheduled.
QString FormatScheduleDescription(const ST_SCHEDULING_PAGE& schedule);

class COrbanelSchedulerDlg : public CTrayDialog {
    Q_OBJECT
public:
    explicit COrbanelSchedulerDlg(QWidget* parent = nullptr);
    // Waits for the batch workers first: a running batch ends after its current message, and
    // workers still waiting for their turn end without running.
    ~COrbanelSchedulerDlg() override;

    bool OnInitDialog() override;
    void OnTimer(unsigned id) override;
    void ReloadScheduleList();
    platform::ui::LRESULT OnRulesChanged();
    platform::ui::LRESULT OnCopyData(platform::ui::LPARAM lParam);
    platform::ui::LRESULT OnQuitRequest();
    void OnTrayOpen();
    // Called by the batch worker, on its thread.
    void FillRunStatusGrid(const RuleInfoList& rules);

    platform::ui::CBCGPGridCtrl* scheduledRulesGrid() const { return m_scheduledRules; }
    platform::ui::CBCGPGridCtrl* runStatusGrid() const { return m_runStatus; }
    CScheduleList& scheduleList() { return *m_scheduleList; }
    CDueRuleQueue& dueQueue() { return m_dueQueue; }
    // The event that lets one batch run at a time.
    const platform::win::EventHandle& runEvent() const { return m_runEvent; }
    // True once no batch worker is left (waits at most `milliseconds`).
    bool WaitForWorkers(unsigned milliseconds);
    // True once the window is going: a batch stops between messages.
    bool closing() const;

protected:
    void createWindow() override;
    void resizeEvent(QResizeEvent* event) override;
    void OnSize(int cx, int cy);

private:
    friend int ScheduledRunThreadProc(COrbanelSchedulerDlg* window);
    void StartWorker();
    void WorkerEnded();
    void ZipArchiverWatchdog();

    platform::ui::CBCGPGridCtrl* m_scheduledRules = nullptr;
    platform::ui::CBCGPGridCtrl* m_runStatus = nullptr;
    QIcon m_icon;
    std::unique_ptr<CScheduleList> m_scheduleList;
    std::int32_t m_enabled = 1;
    std::int32_t m_idle = 1;
    CDueRuleQueue m_dueQueue;
    platform::win::EventHandle m_runEvent;

    mutable std::mutex m_workerMutex;
    std::condition_variable m_workersChanged;
    int m_workers = 0;
    bool m_closing = false;
};

// One batch: waits for its turn, takes every waiting rule id, loads those rules, logs on once
// and applies each rule to each of its source folders, message by message. Always 1.
int ScheduledRunThreadProc(COrbanelSchedulerDlg* window);
