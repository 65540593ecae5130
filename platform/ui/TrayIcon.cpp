/*
 * Shows an icon in the scripted area when one exists, else on the desktop, and posts mouse actions
 * on it to the owner. Scripted areas form a stack: g_area is the newest and each remembers the one
 * before, so they must be destroyed in reverse order.
 */
#include "platform/ui/TrayIcon.h"

#include <QSystemTrayIcon>

namespace platform::ui {

TrayIcon::TrayIcon(MessageTarget* owner, unsigned id, unsigned callbackMessage)
    : m_owner(owner), m_id(id), m_callback(callbackMessage) {}

namespace {
ScriptedNotificationArea* g_area = nullptr;
}  // namespace

ScriptedNotificationArea::ScriptedNotificationArea(bool available)
    : m_available(available), m_previous(g_area) {
    g_area = this;
}

ScriptedNotificationArea::~ScriptedNotificationArea() { g_area = m_previous; }

ScriptedNotificationArea* ScriptedNotificationArea::current() { return g_area; }

TrayIcon::~TrayIcon() { Remove(); }

bool TrayIcon::Add(const QIcon& icon, const QString& tip) {
    if (m_shown) return false;
    if (ScriptedNotificationArea* area = g_area) {
        // Counted before the availability check, so refused attempts are included.
        ++area->m_attempts;
        if (!area->m_available) return false;
        area->m_icons.push_back(this);
        m_tip = tip;
        m_shown = true;
        return true;
    }
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
    m_tip = tip;
    m_shown = true;
    // The desktop icon is made once and reused after Remove; connecting again at each Add would
    // post every click several times.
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
    // An icon that has only been in a scripted area has no desktop icon to update.
    if (m_icon) {
        m_icon->setIcon(icon);
        m_icon->setToolTip(tip);
    }
    return true;
}

bool TrayIcon::Remove() {
    if (!m_shown) return false;
    m_shown = false;
    // A newer area may have opened since Add, so the whole stack is searched. The destructor comes
    // through here too, which keeps dead pointers out of the lists.
    for (ScriptedNotificationArea* area = g_area; area; area = area->m_previous)
        std::erase(area->m_icons, this);
    if (m_icon) m_icon->hide();
    return true;
}

bool TrayIcon::isOnDesktop() const { return m_shown && m_icon && m_icon->isVisible(); }

void TrayIcon::simulate(unsigned mouseMessage) {
    // A removed icon reports nothing.
    if (!m_shown) return;
    PostMessage(m_owner, m_callback, WPARAM(m_id), LPARAM(mouseMessage));
}

}  // namespace platform::ui
