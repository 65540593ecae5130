#include "platform/ui/TrayIcon.h"

#include <QSystemTrayIcon>

namespace platform::ui {

TrayIcon::TrayIcon(MessageTarget* owner, unsigned id, unsigned callbackMessage)
    : m_owner(owner), m_id(id), m_callback(callbackMessage) {}

TrayIcon::~TrayIcon() { Remove(); }

bool TrayIcon::Add(const QIcon& icon, const QString& tip) {
    m_tip = tip;
    m_shown = true;
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return true;
    if (!m_icon) {
        m_icon = new QSystemTrayIcon(this);
        connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            switch (reason) {
                case QSystemTrayIcon::DoubleClick:
                    simulate(WM_LBUTTONDBLCLK);
                    break;
                case QSystemTrayIcon::Context:
                    simulate(WM_RBUTTONDOWN);
                    break;
                case QSystemTrayIcon::Trigger:
                    simulate(WM_LBUTTONDOWN);
                    break;
                default:
                    break;
            }
        });
    }
    m_icon->setIcon(icon);
    m_icon->setToolTip(tip);
    m_icon->show();
    return true;
}

bool TrayIcon::Modify(const QIcon& icon, const QString& tip) {
    if (!m_shown) return false;
    m_tip = tip;
    if (m_icon) {
        m_icon->setIcon(icon);
        m_icon->setToolTip(tip);
    }
    return true;
}

bool TrayIcon::Remove() {
    if (!m_shown) return false;
    m_shown = false;
    if (m_icon) m_icon->hide();
    return true;
}

bool TrayIcon::isOnDesktop() const { return m_shown && m_icon && m_icon->isVisible(); }

void TrayIcon::simulate(unsigned mouseMessage) {
    if (!m_shown) return;
    PostMessage(m_owner, m_callback, WPARAM(m_id), LPARAM(mouseMessage));
}

}  // namespace platform::ui
