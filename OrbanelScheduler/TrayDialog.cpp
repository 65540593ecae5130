/*
 * Lets a dialog live in the notification area: with m_hideToTray set, a minimise or close command
 * shows the icon and hides the window, and a double click on the icon reverses this. m_iconShown
 * records which state holds, so the icon is not added twice. The modal loop runs until
 * endModalLoop, whether or not the window is visible.
 */
#include "OrbanelScheduler/TrayDialog.h"

#include <QCursor>
#include <QEventLoop>

#include "OrbanelScheduler/SchedulerIds.h"
#include "platform/win/Window.h"

using namespace platform::ui;

namespace {
constexpr unsigned SC_MINIMIZE = 0xF020;
constexpr unsigned WM_CONTEXTMENU = 0x007B;
constexpr unsigned WM_RBUTTONDBLCLK = 0x0206;
}  // namespace

CTrayDialog::CTrayDialog(int templateId, QWidget* parent)
    : Dialog(templateId, parent), m_tray(this, 1, WM_APP_TRAY_NOTIFY) {
    onMessage(WM_APP_TRAY_NOTIFY, [this](WPARAM w, LPARAM l) { return OnTrayNotify(w, l); });
}

// From a destructor the call reaches this class's own OnDestroy, never an override.
CTrayDialog::~CTrayDialog() { OnDestroy(); }

bool CTrayDialog::ShowTrayIcon() {
    if (m_iconShown == 1) return false;
    if (!m_tray.Add(m_trayIconImage, m_trayTip)) return false;
    m_iconShown = 1;
    return true;
}

bool CTrayDialog::RemoveTrayIcon() {
    // When the removal fails the flag stays 1, so it can be tried again.
    if (m_iconShown != 1 || !m_tray.Remove()) return false;
    m_iconShown = 0;
    return true;
}

LRESULT CTrayDialog::OnTrayNotify(WPARAM wParam, LPARAM lParam) {
    if (wParam != 1) return 1;
    const QPoint cursor = QCursor::pos();
    switch (unsigned(lParam)) {
        case platform::win::WM_CLOSE:
            // The window is hidden only once the icon is there, as the icon is the way back to it.
            if (m_hideToTray == 1 && ShowTrayIcon()) hide();
            break;
        case WM_LBUTTONDOWN:
            OnTrayLButtonDown(cursor);
            break;
        case WM_LBUTTONDBLCLK:
            OnTrayLButtonDblClk(cursor);
            break;
        case WM_RBUTTONDOWN:
        case WM_CONTEXTMENU:
            OnTrayRButtonDown(cursor);
            break;
        case WM_RBUTTONDBLCLK:
            OnTrayRButtonDblClk(cursor);
            break;
        case WM_MOUSEMOVE:
            OnTrayMouseMove(cursor);
            break;
        default:
            break;
    }
    return 0;
}

void CTrayDialog::OnTrayLButtonDblClk(QPoint) {
    if (m_hideToTray != 1 || !RemoveTrayIcon()) return;
    show();
    raise();
    activateWindow();
}

void CTrayDialog::OnTrayRButtonDown(QPoint at) {
    PopupMenu* popup = m_trayMenu.GetSubMenu(0);
    if (!popup) return;
    popup->TrackPopupMenu(TPM_RIGHTBUTTON | TPM_BOTTOMALIGN, at.x(), at.y(), this);
    popup->SetDefaultItem(m_defaultMenuItem);
}

void CTrayDialog::OnSysCommand(unsigned command) {
    // Windows uses the low four bits itself, so 0xF023 has to match SC_MINIMIZE, 0xF020.
    const unsigned kind = command & 0xFFF0;
    if (m_hideToTray == 1 && (kind == SC_MINIMIZE || kind == SC_CLOSE)) {
        if (m_iconShown != 1 && ShowTrayIcon()) hide();
        return;
    }
    Dialog::OnSysCommand(command);
}

void CTrayDialog::runModalLoop() {
    show();
    QEventLoop loop;
    m_loop = &loop;
    loop.exec();
    // The loop is a local object, so the pointer must not outlive it.
    m_loop = nullptr;
}

void CTrayDialog::endModalLoop(int) {
    hide();
    if (m_loop) m_loop->exit();
}

void CTrayDialog::OnDestroy() {
    if (m_iconShown == 1) RemoveTrayIcon();
}
