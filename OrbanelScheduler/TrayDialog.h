// A dialog that lives in the notification area: it hides itself to a tray icon when closed or
// minimised, and comes back, without the icon, on a double click or the icon menu's "Open".
// Where no icon can be added it stays visible. It runs its own modal loop, so hiding it does
// not end the program.
#pragma once

#include <QIcon>
#include <QPoint>
#include <cstdint>

#include "platform/ui/Dialog.h"
#include "platform/ui/Menu.h"
#include "platform/ui/TrayIcon.h"

class CTrayDialog : public platform::ui::Dialog {
    Q_OBJECT
public:
    explicit CTrayDialog(int templateId, QWidget* parent = nullptr);
    ~CTrayDialog() override;

    // Adds the icon unless it is shown: true when it was added now.
    bool ShowTrayIcon();
    bool iconShown() const { return m_iconShown == 1; }
    platform::ui::TrayIcon& trayIcon() { return m_tray; }

    // WM_APP_TRAY_NOTIFY.
    platform::ui::LRESULT OnTrayNotify(platform::ui::WPARAM wParam, platform::ui::LPARAM lParam);
    virtual void OnTrayLButtonDown(QPoint) {}
    virtual void OnTrayLButtonDblClk(QPoint at);
    virtual void OnTrayRButtonDown(QPoint at);
    virtual void OnTrayRButtonDblClk(QPoint) {}
    virtual void OnTrayMouseMove(QPoint) {}

protected:
    void OnSysCommand(unsigned command) override;
    void runModalLoop() override;
    void endModalLoop(int code) override;
    // Removes the icon when it is shown (the window is going).
    void OnDestroy();
    // Removes the icon; true when it was shown and is gone now.
    bool RemoveTrayIcon();

    std::int32_t m_hideToTray = 1;
    std::int32_t m_iconShown = 0;
    QIcon m_trayIconImage;
    QString m_trayTip;
    platform::ui::Menu m_trayMenu;
    std::int32_t m_defaultMenuItem = 0;

private:
    platform::ui::TrayIcon m_tray;
    QEventLoop* m_loop = nullptr;
};
