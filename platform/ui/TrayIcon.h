#pragma once

#include <QIcon>
#include <QObject>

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
// notification area, Add still succeeds in the icon's own state and nothing is shown; the
// program goes on running.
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
    MessageTarget* m_owner;
    unsigned m_id;
    unsigned m_callback;
    bool m_shown = false;
    QString m_tip;
    QSystemTrayIcon* m_icon = nullptr;
};

}  // namespace platform::ui
