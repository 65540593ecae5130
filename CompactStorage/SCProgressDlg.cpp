/*
 * Shows how far the compaction has come and lets the user stop it. SetStores must come before
 * DoModal, because OnInitDialog builds the rows from the copied list and then starts a detached
 * worker. The worker's posted messages are handled on the window thread: OnStoreStatus moves
 * through the rows and the bar, and OnWorkDone turns Cancel into Close. That caption decides
 * whether OnCancel asks about stopping or ends the dialog.
 */
#include "CompactStorage/SCProgressDlg.h"

#include <QProgressBar>
#include <thread>

#include "CompactStorage/CompactStorageResources.h"
#include "common/control/ControlProtocol.h"
#include "common/windows/ConformationDlg.h"
#include "common/windows/GenericListCtrl.h"
#include "platform/mapi/Mapi.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/Window.h"

using namespace platform::ui;

namespace {
// Also serves as the "work is done" state: OnCancel compares the button's text with it.
const QString kClose = QStringLiteral("Close");
}

CSCProgressDlg::CSCProgressDlg(QWidget* owner)
    : Dialog((RegisterCompactStorageTemplates(), IDD), owner),
      m_pThreadData(std::make_shared<CCompactThreadData>()) {
    onMessage(WM_APP_STORE_STATUS, [this](WPARAM w, LPARAM l) { return OnStoreStatus(w, l); });
    onMessage(WM_APP_WORK_DONE, [this](WPARAM w, LPARAM l) { return OnWorkDone(w, l); });
}

CSCProgressDlg::~CSCProgressDlg() {
    if (m_pConfirmation) platform::win::PostMessageW(m_pConfirmation->GetSafeHwnd(), WM_CLOSE, 0, 0);
}

void CSCProgressDlg::SetStores(const CStoreList& stores) { m_pThreadData->SetStores(stores); }

bool CSCProgressDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    m_pStatusList = new CGenericListCtrl;
    SubclassDlgItem(IDC_STATUS_LIST, m_pStatusList);
    m_pProgress = new QProgressBar;
    SubclassDlgItem(IDC_PROGRESS, m_pProgress);
    m_pProgress->setRange(0, 100);
    m_pProgress->setValue(0);

    m_pStatusList->SetExtendedStyle(LVS_EX_FULLROWSELECT);
    m_pStatusList->InsertColumn(0, QStringLiteral("Store Name"), LVCFMT_LEFT, 150);
    m_pStatusList->InsertColumn(1, QStringLiteral("Process Status"), LVCFMT_LEFT,
                                m_pStatusList->contentsRect().width() - 150);

    // The step counts every listed store, not only the selected ones.
    const int listed = int(m_pThreadData->m_stores.size());
    // Whole-number division: three listed stores give steps of 33 and reach 99. Five listed with
    // two selected reach 40; OnWorkDone fills the rest. The test avoids dividing by zero for an
    // empty list.
    m_nStep = listed > 0 ? 100 / listed : 0;
    int row = 0;
    for (const auto& store : m_pThreadData->m_stores) {
        // Rows follow the order in which the worker handles the selected stores; m_nRowCounter
        // depends on that, as the messages carry no store index.
        if (store->m_nSelected != 1) continue;
        m_pStatusList->InsertItem(row, store->m_strDisplayName);
        m_pStatusList->SetItemText(row, 1, STATUS_WAITING);
        ++row;
    }

    // Has to be set before the thread starts, because the worker reads the handle once for all its
    // messages.
    m_pThreadData->m_hProgressWindow = GetSafeHwnd();
    std::thread(CompactStoresThreadProc, m_pThreadData).detach();
    return true;
}

LRESULT CSCProgressDlg::OnStoreStatus(WPARAM code, LPARAM) {
    const auto setCurrent = [this](const QString& text) {
        // The counter holds the number of stores begun, so the current row is one less. Before the
        // first "Processing" message this is -1 and nothing is written.
        const int row = m_nRowCounter - 1;
        if (row >= 0 && row < m_pStatusList->GetItemCount()) m_pStatusList->SetItemText(row, 1, text);
    };
    switch (int(code)) {
        case COMPACT_STATUS_PROCESSING:
            ++m_nRowCounter;
            setCurrent(STATUS_PROCESSING);
            break;
        case COMPACT_STATUS_SUCCESS:
            setCurrent(STATUS_SUCCESS);
            m_pProgress->setValue(qMin(100, m_pProgress->value() + m_nStep));
            break;
        case COMPACT_STATUS_FAILED:
            setCurrent(STATUS_FAILED);
            m_pProgress->setValue(qMin(100, m_pProgress->value() + m_nStep));
            break;
        case COMPACT_STATUS_CANCELLED:
            // Finished rows keep their result: Success, Processing, Waiting becomes Success,
            // Cancelled, Cancelled. A repeated message finds nothing left to change.
            for (int row = 0; row < m_pStatusList->GetItemCount(); ++row) {
                const QString text = m_pStatusList->GetItemText(row, 1);
                if (text == STATUS_WAITING || text == STATUS_PROCESSING)
                    m_pStatusList->SetItemText(row, 1, STATUS_CANCELLED);
            }
            break;
        default:
            break;
    }
    return 0;
}

LRESULT CSCProgressDlg::OnWorkDone(WPARAM, LPARAM) {
    if (m_pConfirmation) platform::win::PostMessageW(m_pConfirmation->GetSafeHwnd(), WM_CLOSE, 0, 0);
    m_pProgress->setValue(100);
    const QString text = m_pThreadData->m_nAbort == 1 ? QStringLiteral("Process aborted by user.")
                                                      : QStringLiteral("Process completed successfully.");
    // Cancel is blocked while the message box is open and comes back as Close only afterwards.
    EnableDlgItem(IDCANCEL, false);
    platform::ui::MessageBox(this, text, PRODUCT_TITLE, MB_OK | MB_ICONINFORMATION);
    SetDlgItemText(IDCANCEL, kClose);
    EnableDlgItem(IDCANCEL, true);
    return 0;
}

void CSCProgressDlg::OnCancel() {
    if (GetDlgItemText(IDCANCEL) == kClose) {
        EndDialog(IDCANCEL);
        return;
    }
    CConformationDlg confirmation(nullptr, IDD_CONFORMATION_DIALOG, IDI_CONFIRMATION);
    // Set only while the question is open, so that OnWorkDone can close it if the work ends first.
    m_pConfirmation = &confirmation;
    const int answer = confirmation.DoModal();
    m_pConfirmation = nullptr;
    if (answer != IDOK) return;
    // The flag comes before the closing of the windows, so the worker already sees it when its
    // blocked call returns.
    m_pThreadData->m_nAbort = 1;
    CloseCompactWindows();
    // The work may have ended while the question was open. The button then reads Close and must
    // stay enabled, or the user could not leave this way.
    if (GetDlgItemText(IDCANCEL) != kClose) EnableDlgItem(IDCANCEL, false);
}

void CSCProgressDlg::CloseCompactWindows() {
    using namespace platform::win;
    // Either window may be absent, for instance between two stores; the request is then left out.
    // Posting does not wait for the provider to react.
    if (const HWND progress = FindWindowW({}, platform::mapi::CAPTION_PST_COMPACT_PROGRESS))
        PostMessageW(progress, WM_CLOSE, 0, 0);
    if (const HWND settings = FindWindowW({}, platform::mapi::CAPTION_PST_SETTINGS))
        PostMessageW(settings, WM_CLOSE, 0, 0);
}
