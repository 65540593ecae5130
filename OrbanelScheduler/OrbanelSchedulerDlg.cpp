/*
 * Keeps a tray window whose timer looks for due rules, queues their ids and starts a worker thread
 * for each batch. Messages reload the schedule list, update one rule in it or end the window.
 * Workers are detached and counted under a mutex, and the destructor waits for the count to reach
 * zero before it frees the queue they share. One grid shows the loaded schedules, the other the
 * folders of a run.
 */
#include "OrbanelScheduler/OrbanelSchedulerDlg.h"

#include <QCursor>
#include <QResizeEvent>
#include <thread>

#include "OrbanelScheduler/SchedulerClock.h"
#include "OrbanelScheduler/SchedulerIds.h"
#include "common/control/ControlProtocol.h"
#include "common/control/HandOverFile.h"
#include "common/control/ProgramControl.h"
#include "platform/ui/Resources.h"
#include "platform/win/Process.h"
#include "platform/win/Window.h"

using namespace platform::ui;
using platform::com::Variant;

namespace {

struct Column {
    const char* heading;
    int width;
};

// The order here fixes the cell numbers that ReloadScheduleList writes, 0 to 5. A column put in
// between shifts all cells after it.
constexpr Column kScheduleColumns[] = {{"S.No", 40},
                                       {"Rule Name", 65},
                                       {"Scheduling", 100},
                                       {"Apply Rule to", 80},
                                       {"Ignore messages that have been processed earlier", 50},
                                       {"Skip Rollback information", 50}};
// FillRunStatusGrid relies on these positions: 3 is the status text, 4 the progress bar and 5 the
// message count.
constexpr Column kRunStatusColumns[] = {{"S.No", 40},        {"Rule Name", 65},
                                        {"Folder Name", 70}, {"Message Process Status", 90},
                                        {"Progress", 100},   {"Message Process Count", 80}};

// The grid starts with no size and gets its place from OnSize. Both grids carry the same control
// id, so they are reached through their members and not by id.
CBCGPGridCtrl* makeGrid(QWidget* parent) {
    auto* grid = new CBCGPGridCtrl(parent);
    setControlId(grid, IDC_SCHEDULE_GRID);
    grid->setGeometry(0, 0, 0, 0);
    grid->show();
    grid->EnableHeader(true, 1);
    return grid;
}

// The grids only show what the program writes.
void setCell(CBCGPGridRow* row, int cell, const Variant& value) {
    // A cell number the row does not have is passed over without an error.
    if (CBCGPGridItem* item = row->GetItem(cell)) {
        item->AllowEdit(false);
        item->SetValue(value, false);
    }
}

// Only the value 1 counts as yes; any other number, not just 0, gives "No".
QString yesNo(std::int32_t flag) { return flag == 1 ? QStringLiteral("Yes") : QStringLiteral("No"); }

}  // namespace

// Builds the text of the Scheduling column. With weekDays 5 (bits 0 and 2), a start at 09:30 and
// no end date, the middle reads "09:30:00 on  Mon , Wed  Start date is : ". A start time or start
// date of zero or less leaves its place blank but keeps the words around it.
QString FormatScheduleDescription(const ST_SCHEDULING_PAGE& schedule) {
    if (schedule.isScheduled != 1) return {};
    QString text = QStringLiteral("Rule scheduled at ");
    if (schedule.startTime.value() > 0)
        text += schedule.startTime.toDateTime().toString(QStringLiteral("HH:mm:ss"));
    text += QStringLiteral(" on ");
    static const char* const days[] = {"Mon", "Tue", "Wed", "Thur", "Fri", "Sat", "Sun"};
    bool first = true;
    // Bit 0 is Monday and bit 6 Sunday; higher bits are ignored.
    for (int bit = 0; bit < 7; ++bit) {
        if (((schedule.weekDays >> bit) & 1) == 0) continue;
        text += (first ? QStringLiteral(" ") : QStringLiteral(" , ")) + QLatin1String(days[bit]);
        first = false;
    }
    text += QStringLiteral(" ");
    text += QStringLiteral(" Start date is : ");
    if (schedule.startDate.value() > 0)
        text += schedule.startDate.toDateTime().toString(QStringLiteral("dd/MM/yy"));
    text += QStringLiteral(" ");
    text += QStringLiteral(" End date is : ");
    // An end date is shown only if the flag is 0 and the date is set. A flag of 0 with an empty
    // date still reads "No End Date".
    if (schedule.noEndDate == 0 && schedule.endDate.value() > 0)
        text += schedule.endDate.toDateTime().toString(QStringLiteral("dd/MM/yy"));
    else
        text += QStringLiteral("No End Date");
    text += QStringLiteral(" ");
    return text;
}

COrbanelSchedulerDlg::COrbanelSchedulerDlg(QWidget* parent)
    : CTrayDialog(IDD_ORBANELSCHEDULER_DIALOG, parent),
      m_scheduleList(std::make_unique<CScheduleList>()),
      m_runEvent(platform::win::CreateAutoResetEvent(false)) {
    // Comes first because the dialog template and the icon are looked up right after it.
    RegisterSchedulerResources();
    if (const platform::ui::DialogTemplate* t = findTemplate(IDD_ORBANELSCHEDULER_DIALOG)) {
        setWindowTitle(t->caption);
        setFixedSize(dluToPixels(t->dlu));
    }
    m_icon = Resources::icon(IDR_MAINFRAME);
    m_enabled = 1;
    // Signalled once at the start so that the first worker gets its turn at once. The event resets
    // itself, so one signal lets one waiting worker through.
    platform::win::SetEvent(m_runEvent);
    m_idle = 1;
    // OK and Cancel get empty handlers; here the dialog is ended only by OnQuitRequest.
    onClicked(IDOK, [] {});
    onClicked(IDCANCEL, [] {});
    onMessage(WM_APP_RULES_CHANGED, [this](WPARAM, LPARAM) { return OnRulesChanged(); });
    onMessage(platform::win::WM_COPYDATA, [this](WPARAM, LPARAM l) { return OnCopyData(l); });
    onMessage(WM_APP_SCHEDULER_QUIT, [this](WPARAM, LPARAM) { return OnQuitRequest(); });
    onClicked(ID_TRAY_OPEN, [this] { OnTrayOpen(); });
}

COrbanelSchedulerDlg::~COrbanelSchedulerDlg() {
    {
        // The flag is set before the event is signalled, so a worker woken by it can already see
        // that the window is closing.
        std::lock_guard lock(m_workerMutex);
        m_closing = true;
    }
    // A worker waiting for its turn must not wait for a batch that will never come.
    platform::win::SetEvent(m_runEvent);
    WaitForWorkers(platform::win::INFINITE);
    // The queue is shared with the workers and may be freed only after the last one has ended.
    FreeDueRuleQueue(m_dueQueue);
    m_trayMenu.DestroyMenu();
}

void COrbanelSchedulerDlg::createWindow() {
    CTrayDialog::createWindow();
    m_scheduledRules = makeGrid(this);
    m_runStatus = makeGrid(this);
}

bool COrbanelSchedulerDlg::OnInitDialog() {
    CTrayDialog::OnInitDialog();
    if (m_iconShown == 1) RemoveTrayIcon();
    ZipArchiverWatchdog();
    setWindowIcon(m_icon);
    SetTimer(IDT_SCHEDULE_TICK, kScheduleTickMilliseconds);
    // The columns must exist before ReloadScheduleList runs, because it creates its rows with the
    // grid's column count.
    if (m_scheduledRules && m_runStatus) {
        int c = 0;
        for (const Column& col : kScheduleColumns)
            m_scheduledRules->InsertColumn(c++, QString::fromLatin1(col.heading), col.width);
        c = 0;
        for (const Column& col : kRunStatusColumns)
            m_runStatus->InsertColumn(c++, QString::fromLatin1(col.heading), col.width);
    }
    ReloadScheduleList();
    m_trayIconImage = m_icon;
    m_trayTip = kTrayTip;
    m_trayMenu.LoadMenu(IDR_TRAY_MENU);
    // Posted and not sent, so it is handled after this method has returned, when the tray image,
    // tip and menu are in place.
    PostMessage(this, WM_APP_TRAY_NOTIFY, 1, LPARAM(platform::win::WM_CLOSE));
    OnSize(width(), height());
    return true;
}

void COrbanelSchedulerDlg::resizeEvent(QResizeEvent* event) {
    CTrayDialog::resizeEvent(event);
    OnSize(event->size().width(), event->size().height());
}

// For a height of 400 the upper grid runs from 32 to 190 and the lower one from 253 to 385. The
// null checks cover a resize that arrives before createWindow has made the grids.
void COrbanelSchedulerDlg::OnSize(int cx, int cy) {
    if (m_scheduledRules) {
        m_scheduledRules->setGeometry(20, 32, cx - 40, cy / 2 - 42);
        m_scheduledRules->show();
        m_scheduledRules->update();
    }
    if (m_runStatus) {
        m_runStatus->setGeometry(20, cy / 2 + 53, cx - 40, 132);
        m_runStatus->show();
        m_runStatus->update();
    }
}

// The archiver is recognised by its window title alone. Since every tick calls this, one that has
// gone is started again at the next tick, even while schedule checks are switched off.
void COrbanelSchedulerDlg::ZipArchiverWatchdog() {
    if (platform::win::FindWindowW(QString(), CAPTION_ZIP_COMPRESSION) == 0) StartZipArchiver();
}

// Replaces the whole list, so pointers to its entries and the hasRun marks set on them do not
// survive the call. The list is loaded even when there is no grid, because the timer works from
// the list and not from the display.
void COrbanelSchedulerDlg::ReloadScheduleList() {
    if (m_scheduledRules) m_scheduledRules->RemoveAll();
    m_scheduleList = std::make_unique<CScheduleList>();
    m_scheduleList->Load();
    if (!m_scheduledRules) return;
    const int columns = m_scheduledRules->GetColumnCount();
    int n = 1;
    for (const auto& entry : m_scheduleList->entries) {
        std::unique_ptr<CBCGPGridRow> row = m_scheduledRules->CreateRow(columns);
        setCell(row.get(), 0, Variant::fromI4(n++));
        setCell(row.get(), 1, Variant::fromString(entry->ruleName));
        setCell(row.get(), 2, Variant::fromString(FormatScheduleDescription(*entry)));
        setCell(row.get(), 3, Variant::fromString(entry->GetMessageSelection()));
        setCell(row.get(), 4, Variant::fromString(yesNo(entry->ignoreProcessed)));
        setCell(row.get(), 5, Variant::fromString(yesNo(entry->skipRollback)));
        m_scheduledRules->AddRow(std::move(row), true);
        m_scheduledRules->AdjustLayout();
    }
}

// The timer is stopped and m_enabled is 0 during the reload, so no tick walks the list while it is
// being replaced. A notice that arrives while m_enabled is 0 is dropped and not kept for later.
LRESULT COrbanelSchedulerDlg::OnRulesChanged() {
    if (m_enabled == 0) return 0;
    KillTimer(IDT_SCHEDULE_TICK);
    m_enabled = 0;
    ReloadScheduleList();
    m_enabled = 1;
    SetTimer(IDT_SCHEDULE_TICK, kScheduleTickMilliseconds);
    return 0;
}

LRESULT COrbanelSchedulerDlg::OnCopyData(LPARAM lParam) {
    // Any process may send it: only a notice with at least its rule id is taken.
    const auto* cds = reinterpret_cast<const platform::win::COPYDATASTRUCT*>(lParam);
    ST_RULE_ID_NOTICE notice;
    // The data is used within this call, as WM_COPYDATA lends it only until the handler returns.
    // The answer is 0 either way, so the sender does not learn whether the notice was taken.
    if (cds && cds->lpData && ST_RULE_ID_NOTICE::fromBytes(cds->lpData, cds->cbData, notice))
        UpdateRuleSchedule(notice.ruleId, *m_scheduleList);
    return 0;
}

LRESULT COrbanelSchedulerDlg::OnQuitRequest() {
    if (m_iconShown == 1) RemoveTrayIcon();
    EndDialog(0);
    return 1;
}

void COrbanelSchedulerDlg::OnTrayOpen() { OnTrayLButtonDblClk(QCursor::pos()); }

void COrbanelSchedulerDlg::OnTimer(unsigned) {
    ZipArchiverWatchdog();
    if (m_enabled == 0) return;
    // Read once, so that all entries are compared with the same moment.
    const platform::com::OleDateTime now = SchedulerNow();
    if (m_idle == 1 && m_scheduleList && m_enabled == 1) {
        m_idle = 0;
        std::vector<std::int32_t> dueIds;
        if (CheckDueSchedules(*m_scheduleList, now, dueIds) == 1) {
            PurgeTakenDueRules(m_dueQueue);
            for (std::int32_t id : dueIds) {
                QueueDueRule(id, m_dueQueue);
                // There is no break, so every entry with this id is marked. The mark is set when
                // the rule is queued, not when its run has finished.
                for (auto& entry : m_scheduleList->entries)
                    if (entry->ruleId == id) entry->hasRun = 1;
            }
            // One worker serves the whole batch, however many rules are due.
            if (!dueIds.empty()) StartWorker();
        }
    }
    // The tick does not wait for the worker, so later ticks can queue more rules while a run is
    // still going on.
    m_idle = 1;
}

// The count goes up before the thread exists. If the thread counted itself, the destructor could
// find zero workers and destroy the window under one that is just starting.
void COrbanelSchedulerDlg::StartWorker() {
    {
        std::lock_guard lock(m_workerMutex);
        ++m_workers;
    }
    std::thread([this] { ScheduledRunThreadProc(this); }).detach();
}

// This has to be a worker's last use of the window, as the destructor may go on once the count is
// zero.
void COrbanelSchedulerDlg::WorkerEnded() {
    // Notified under the lock: the window may be gone as soon as it sees no worker left.
    std::lock_guard lock(m_workerMutex);
    --m_workers;
    m_workersChanged.notify_all();
}

// True means no worker is left; false means the time ran out with some still running. INFINITE is
// a marker and not a length of time, so it takes the wait without a limit.
bool COrbanelSchedulerDlg::WaitForWorkers(unsigned milliseconds) {
    std::unique_lock lock(m_workerMutex);
    if (milliseconds == platform::win::INFINITE) {
        m_workersChanged.wait(lock, [this] { return m_workers == 0; });
        return true;
    }
    return m_workersChanged.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                     [this] { return m_workers == 0; });
}

// Takes the lock because the destructor sets the flag while workers may be reading it.
bool COrbanelSchedulerDlg::closing() const {
    std::lock_guard lock(m_workerMutex);
    return m_closing;
}

// Writes one row for each pair of rule and source folder, numbered straight through: rules with
// two and three folders give rows 1 to 5. A rule without source folders gets no row. It changes
// widgets, so it belongs on the window's thread.
void COrbanelSchedulerDlg::FillRunStatusGrid(const RuleInfoList& rules) {
    CBCGPGridCtrl* grid = m_runStatus;
    if (!grid) return;
    grid->RemoveAll();
    const int columns = grid->GetColumnCount();
    int k = 1;
    for (const auto& rule : rules) {
        for (const auto& folder : rule->sourceFolders) {
            std::unique_ptr<CBCGPGridRow> row = grid->CreateRow(columns);
            setCell(row.get(), 0, Variant::fromI4(k++));
            setCell(row.get(), 1, Variant::fromString(rule->generalPage.ruleName));
            setCell(row.get(), 2, Variant::fromString(folder.GetFolderPath()));
            setCell(row.get(), 3, Variant::fromString(QStringLiteral("Waiting...")));
            row->ReplaceItem(4, std::make_unique<CProgressItem>(), false);
            grid->AddRow(std::move(row), true);
            // The row pointer has been moved into the grid and is empty by now, so the new last
            // row is fetched from the grid to set its count.
            if (CBCGPGridRow* added = grid->GetRow(grid->GetRowCount() - 1))
                setCell(added, 5, Variant::fromI4(0));
            grid->AdjustLayout();
        }
    }
}
