#pragma once

#include <QIcon>
#include <QObject>
#include <vector>

#include "platform/ui/Messages.h"

class QSystemTrayIcon;

namespace platform::ui {

constexpr unsigned WM_MOUSEMOVE = 0x0200;
constexpr unsigned WM_LBUTTONDOWN = 0x0201;
constexpr unsigned WM_LBUTTONUP = 0x0202;
constexpr unsigned WM_LBUTTONDBLCLK = 0x0203;
constexpr unsigned WM_RBUTTONDOWN = 0x0204;
constexpr unsigned WM_RBUTTONUP = 0x0205;

// An icon in the notification area that reports mouse actions to its owner window as the
// callback message (wParam the icon id, lParam the mouse message). Where the desktop has no
// notification area, Add fails as the shell's does, so a window that hides itself to the tray
// can stay visible instead. Tests give the icons an area of their own (ScriptedNotificationArea).
class TrayIcon : public QObject {
    Q_OBJECT
public:
    TrayIcon(MessageTarget* owner, unsigned id, unsigned callbackMessage);
    ~TrayIcon() override;

    bool Add(const QIcon& icon, const QString& tip);
    bool Modify(const QIcon& icon, const QString& tip);
    bool Remove();
    bool isShown() const { return m_shown; }
    QString tip() const { return m_tip; }
    // Whether the desktop shows it (false with no notification area).
    bool isOnDesktop() const;

    // What a click on the icon does; tests call it in place of the desktop.
    void simulate(unsigned mouseMessage);

private:
    friend class ScriptedNotificationArea;
    MessageTarget* m_owner;
    unsigned m_id;
    unsigned m_callback;
    bool m_shown = false;
    QString m_tip;
    QSystemTrayIcon* m_icon = nullptr;
};

// Stands in for the desktop's notification area while it exists (tests): icons are added to it,
// not to the desktop, and adding fails while it is set unavailable.
class ScriptedNotificationArea {
public:
    explicit ScriptedNotificationArea(bool available = true);
    ~ScriptedNotificationArea();
    ScriptedNotificationArea(const ScriptedNotificationArea&) = delete;
    ScriptedNotificationArea& operator=(const ScriptedNotificationArea&) = delete;

    void setAvailable(bool available) { m_available = available; }
    bool available() const { return m_available; }
    // Every Add asked of the area, successful or not.
    int addAttempts() const { return m_attempts; }
    // The icons shown in it now.
    const std::vector<TrayIcon*>& icons() const { return m_icons; }

    static ScriptedNotificationArea* current();

private:
    friend class TrayIcon;
    bool m_available;
    int m_attempts = 0;
    std::vector<TrayIcon*> m_icons;
    ScriptedNotificationArea* m_previous;
};

}  // namespace platform::ui
