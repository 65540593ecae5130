// The compaction's progress window: one status row per selected store and a progress bar,
// while a worker compacts the stores one after the other.
#pragma once

#include <memory>

#include "CompactStorage/CompactThreadData.h"
#include "platform/ui/Dialog.h"

class QProgressBar;
class CGenericListCtrl;
class CConformationDlg;

// Worker → progress window, posted: wParam a CompactStatus code, lParam 0.
constexpr platform::win::UINT WM_APP_STORE_STATUS = platform::win::WM_USER + 2;

enum CompactStatus : int {
    COMPACT_STATUS_SUCCESS = 1028,
    COMPACT_STATUS_FAILED = 1029,
    COMPACT_STATUS_CANCELLED = 1030,
    COMPACT_STATUS_PROCESSING = 1031,
};

inline const QString STATUS_WAITING = QStringLiteral("Waiting");
inline const QString STATUS_PROCESSING = QStringLiteral("Processing...");
inline const QString STATUS_SUCCESS = QStringLiteral("Success");
inline const QString STATUS_FAILED = QStringLiteral("Failed");
inline const QString STATUS_CANCELLED = QStringLiteral("Cancelled");

class CSCProgressDlg : public platform::ui::Dialog {
    Q_OBJECT
public:
    static constexpr int IDD = 129;
    explicit CSCProgressDlg(QWidget* owner = nullptr);
    ~CSCProgressDlg() override;

    // A copy of the list goes to the worker's data.
    void SetStores(const CStoreList& stores);

    bool OnInitDialog() override;
    void OnCancel() override;
    platform::ui::LRESULT OnStoreStatus(platform::ui::WPARAM code, platform::ui::LPARAM);
    platform::ui::LRESULT OnWorkDone(platform::ui::WPARAM, platform::ui::LPARAM);
    // WM_CLOSE to the provider's compaction progress window, then to its settings window.
    static void CloseCompactWindows();

    CGenericListCtrl* statusList() const { return m_pStatusList; }
    QProgressBar* progressBar() const { return m_pProgress; }
    int step() const { return m_nStep; }

private:
    std::shared_ptr<CCompactThreadData> m_pThreadData;
    CGenericListCtrl* m_pStatusList = nullptr;
    QProgressBar* m_pProgress = nullptr;
    int m_nRowCounter = 0;
    int m_nStep = 0;
    CConformationDlg* m_pConfirmation = nullptr;
};
