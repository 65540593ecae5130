// The pattern of the run-now program's progress windows: a summary grid (one row per folder)
// and a details grid (one row per processed message), an Export button that saves both as an
// HTML report once the work has ended, and a Cancel button that asks before it stops the
// worker and reads "Close" afterwards. One worker thread per window writes the grid cells and
// posts WM_APP_WORK_DONE when it ends; the window reads the grids only after that.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <thread>

#include "platform/ui/Dialog.h"
#include "platform/ui/Grid.h"

class CConformationDlg;
namespace platform::ui {
class Button;
}

class CProgressDlg : public platform::ui::Dialog {
    Q_OBJECT
public:
    static constexpr int kGridId = 200;
    static constexpr int kExportId = 1000;

    // `owner`: the window of another program that the window belongs to; a handle that names
    // no window means none. Qt cannot parent a window to another process's, so the window stays
    // top-level and only keeps the handle.
    CProgressDlg(int templateId, platform::win::HWND owner, QWidget* parent = nullptr);
    ~CProgressDlg() override;

    platform::win::HWND ownerWindow() const { return m_owner; }
    platform::ui::CBCGPGridCtrl* summaryGrid() const { return m_summary; }
    platform::ui::CBCGPGridCtrl* detailsGrid() const { return m_details; }
    // The worker has posted its end and the end was shown.
    bool workEnded() const { return m_workEnded; }

    void OnBnClickedCancel();
    void OnBnClickedExport();

    // The closing message for the settled rows: "Process aborted by user." after a stop; with
    // failed folders how many of all failed; else "Process completed successfully.".
    virtual QString EndMessage(bool aborted, int failedFolders, int folders) const;

protected:
    void createWindow() override;
    bool OnInitDialog() override;
    void OnSize(unsigned type, int cx, int cy) override;
    // Enter does nothing while the worker runs and closes the ended window.
    void OnOK() override;

    // The window's stop request and its state, kept by its own context.
    virtual void RequestAbort() = 0;
    virtual bool IsAbortRequested() const = 0;
    // A details cell's text in the report: its value as text (the Run Now window: as shown).
    virtual QString DetailsCellText(const platform::ui::CBCGPGridItem* item) const;
    // The end box: the framework's, exclamation icon and OK.
    virtual void ShowEndMessage(const QString& text);

    // Runs the work on the window's one worker thread.
    void StartWorker(std::function<void()> work);

private:
    platform::win::LRESULT OnWorkDone();
    void InsertColumns(platform::ui::CBCGPGridCtrl& grid, bool details);

    platform::win::HWND m_owner = 0;
    platform::ui::CBCGPGridCtrl* m_summary = nullptr;
    platform::ui::CBCGPGridCtrl* m_details = nullptr;
    CConformationDlg* m_confirmation = nullptr;
    std::thread m_worker;
    bool m_workEnded = false;
};

// The texts the window itself writes into a summary row's status cell.
inline const QString kStatusWaiting = QStringLiteral("Waiting...");
inline const QString kStatusProcessing = QStringLiteral("Processing...");
inline const QString kStatusFailed = QStringLiteral("Failed");
inline const QString kStatusCancelled = QStringLiteral("Cancelled");
