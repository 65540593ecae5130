/*
 * Runs a window around one worker thread: it lays out the two grids, lets the user ask for a stop,
 * and settles the display when the worker's WM_APP_WORK_DONE message arrives. That message drives
 * the change from running to ended: leftover rows get a final status, the end box is shown, and
 * only then do Export, Close and Enter work. Cancel merely passes a request to the derived class,
 * so the window stays open until the worker posts its end.
 */
#include "VelkoRunNowPro/ProgressDlg.h"

#include "VelkoRunNowPro/HtmlReport.h"
#include "VelkoRunNowPro/UTF16File.h"
#include "common/control/ControlProtocol.h"
#include "common/windows/ConformationDlg.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Shell.h"
#include "platform/win/Window.h"

using namespace platform::ui;
using platform::com::Variant;

namespace {

// The Cancel button's text doubles as the window's state: once it reads this, a click closes the
// window without asking.
const QString kClose = QStringLiteral("Close");

struct Column {
    const char* heading;
    int width;
};
// The order matters elsewhere: OnWorkDone reads the status from column 2, and the report takes
// columns 0, 1, 2 and 4, leaving out Progress at 3.
constexpr Column kSummaryColumns[] = {{"S. No", 30},
                                      {"Folder Name", 100},
                                      {"Message Process Status", 100},
                                      {"Progress", 100},
                                      {"Message Process Count", 100}};
constexpr Column kDetailsColumns[] = {
    {"S. No", 30}, {"Folder Name", 100}, {"Sender Name", 100}, {"Subject", 100}, {"Date", 100}};

}  // namespace

CProgressDlg::CProgressDlg(int templateId, platform::win::HWND owner, QWidget* parent)
    : Dialog(templateId, parent), m_owner(platform::win::IsWindow(owner) ? owner : 0) {
    onClicked(IDCANCEL, [this] { OnBnClickedCancel(); });
    onClicked(kExportId, [this] { OnBnClickedExport(); });
    onMessage(WM_APP_WORK_DONE, [this](WPARAM, LPARAM) { return OnWorkDone(); });
}

CProgressDlg::~CProgressDlg() {
    if (m_confirmation) platform::win::PostMessageW(m_confirmation->GetSafeHwnd(), WM_CLOSE, 0, 0);
    // The worker has posted its end before the window can close; this only lets its thread finish.
    if (m_worker.joinable()) m_worker.join();
}

void CProgressDlg::createWindow() {
    Dialog::createWindow();
    // Both grids get the same control id, so they are told apart by the member pointers. They have
    // no size until OnSize places them.
    for (CBCGPGridCtrl** grid : {&m_summary, &m_details}) {
        *grid = new CBCGPGridCtrl;
        addControl(kGridId, *grid);
        (*grid)->setGeometry(0, 0, 0, 0);
        (*grid)->EnableHeader(true, 1);
    }
}

void CProgressDlg::InsertColumns(CBCGPGridCtrl& grid, bool details) {
    int position = 0;
    for (const Column& c : details ? kDetailsColumns : kSummaryColumns)
        grid.InsertColumn(position++, QString::fromLatin1(c.heading), c.width);
}

bool CProgressDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    EnableDlgItem(kExportId, false);
    InsertColumns(*m_summary, false);
    InsertColumns(*m_details, true);
    return true;
}

void CProgressDlg::OnSize(unsigned, int cx, int cy) {
    if (!m_summary || !m_details) return;
    // With a client area of 500 by 400 each grid is 490 by 150: the summary spans 45 to 195 and
    // the details 205 to 355. The floor of 0 covers windows less than 100 high.
    const int h = qMax(0, cy / 2 - 50);
    const int w = qMax(0, cx - 10);
    m_summary->setGeometry(5, 45, w, h);
    m_summary->show();
    m_details->setGeometry(5, cy / 2 + 5, w, h);
    m_details->show();
    if (QWidget* cancel = GetDlgItem(IDCANCEL)) {
        cancel->move(cx - 7 - cancel->width(), cy - 7 - cancel->height());
        cancel->update();
    }
}

void CProgressDlg::OnOK() {
    if (m_workEnded) EndDialog(IDCANCEL);
}

void CProgressDlg::OnBnClickedCancel() {
    auto* cancel = item<Button>(IDCANCEL);
    if (!cancel) return;
    if (cancel->text() == kClose) {
        EndDialog(IDCANCEL);
        return;
    }
    CConformationDlg confirmation(this);
    // The worker's end may be handled while DoModal runs, and OnWorkDone needs this pointer to
    // close the question; it is cleared before the local dialog goes out of scope.
    m_confirmation = &confirmation;
    const int answer = confirmation.DoModal();
    m_confirmation = nullptr;
    if (answer != IDOK) return;
    RequestAbort();
    // If the work ended during the question, the button already reads Close and must stay usable;
    // otherwise it is disabled, as the stop has been requested.
    if (cancel->text() != kClose) cancel->setEnabled(false);
}

QString CProgressDlg::EndMessage(bool aborted, int failedFolders, int folders) const {
    if (aborted) return QStringLiteral("Process aborted by user.");
    if (failedFolders > 0)
        return QStringLiteral("Process completed with errors: %1 of %2 folders failed.")
            .arg(failedFolders)
            .arg(folders);
    return QStringLiteral("Process completed successfully.");
}

platform::win::LRESULT CProgressDlg::OnWorkDone() {
    if (m_confirmation) platform::win::PostMessageW(m_confirmation->GetSafeHwnd(), WM_CLOSE, 0, 0);
    const bool aborted = IsAbortRequested();
    int failed = 0;
    const int rows = m_summary->GetRowCount();
    for (int r = 0; r < rows; ++r) {
        CBCGPGridRow* row = m_summary->GetRow(r);
        CBCGPGridItem* status = row ? row->GetItem(2) : nullptr;
        if (!status) continue;
        QString text = CellValueText(status);
        // Rows left unfinished get their final status here. After a stop they become Cancelled and
        // do not count as failed; without one they become Failed, so one row already Failed and
        // one still waiting among five give "2 of 5 folders failed".
        if (text == kStatusWaiting || text == kStatusProcessing) {
            text = aborted ? kStatusCancelled : kStatusFailed;
            status->SetValue(Variant::fromString(text));
        }
        if (text == kStatusFailed) ++failed;
    }
    auto* cancel = item<Button>(IDCANCEL);
    if (cancel) cancel->setEnabled(false);
    ShowEndMessage(EndMessage(aborted, failed, rows));
    if (cancel) {
        if (cancel->text() != kClose) cancel->setText(kClose);
        cancel->setEnabled(true);
    }
    EnableDlgItem(kExportId, true);
    // Set after the end box has been closed, so Enter cannot close the window beneath it.
    m_workEnded = true;
    return 0;
}

void CProgressDlg::ShowEndMessage(const QString& text) {
    platform::ui::MessageBox(this, text, programTitle(), MB_OK | MB_ICONEXCLAMATION);
}

QString CProgressDlg::DetailsCellText(const CBCGPGridItem* item) const { return CellValueText(item); }

void CProgressDlg::OnBnClickedExport() {
    QString path =
        Shell::getSaveFileName(this, QString(), QString(), QStringLiteral("Html Files (*.html)|*.html||"));
    if (path.isEmpty()) return;
    // The chosen name is kept as typed: letter case matters on this disk.
    if (!path.contains(QStringLiteral(".html"), Qt::CaseInsensitive)) path += QStringLiteral(".html");
    CUTF16File file;
    const bool written =
        file.Open(path) &&
        WriteHtmlReport(file, *m_summary, *m_details,
                        [this](const CBCGPGridItem* item) { return DetailsCellText(item); }) &&
        file.Close();
    if (!written) {
        platform::ui::MessageBox(this, QStringLiteral("The report could not be saved: ") + file.errorString(),
                                 PRODUCT_TITLE, MB_OK | MB_ICONSTOP);
        return;
    }
    platform::ui::MessageBox(this, QStringLiteral("Information has been saved to HTML file."), PRODUCT_TITLE,
                             MB_OK | MB_ICONEXCLAMATION);
}

// Call it once per window: assigning to a std::thread that is still joinable ends the program.
void CProgressDlg::StartWorker(std::function<void()> work) { m_worker = std::thread(std::move(work)); }
