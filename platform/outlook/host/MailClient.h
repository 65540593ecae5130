// The least stand-in for the mail client's add-in host: an explorer window with its menu bar
// and toolbar area, the application, explorer and command-bar objects an add-in drives, and the
// loading, connecting and releasing of the add-ins registered for the current user. Every call
// an add-in makes on the command bars is recorded, and tests may have the host refuse one event
// connection or the end of one.
#pragma once

#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "platform/com/Dispatch.h"

class QAction;
class QToolBar;

namespace platform::outlook {

struct MailClientOptions {
    bool withExplorer = true;      // false: the client runs without a window
    bool fifthMenuIsPopup = true;  // false: the fifth top-level menu is a plain command
    int refuseAdvise = 0;          // the n-th event connection asked for is refused (0: none)
    int refuseUnadvise = 0;        // the n-th end of a connection is refused, once (0: none)
};

class HostControl;
class HostCommandBar;

class MailClient {
public:
    explicit MailClient(MailClientOptions options = {});
    ~MailClient();
    MailClient(const MailClient&) = delete;
    MailClient& operator=(const MailClient&) = delete;

    // The explorer window; null when the client runs without one.
    QMainWindow* explorerWindow() const;
    platform::com::DispatchRef application() const;

    // Creates every add-in registered under HKCU's Addins key with LoadBehavior 3 by its ProgID
    // and connects it; a failing one is recorded and the others go on.
    void connectAddins();
    // Disconnects and releases them, then unloads the libraries that allow it.
    void disconnectAddins();
    // Connects one add-in object, as at start; false when it refused (its code in the log).
    bool connectAddin(const platform::com::DispatchRef& addin);

    // The toolbars the add-ins added, in order, and the top-level menu actions.
    QList<QToolBar*> toolbars() const;
    QList<QAction*> menuActions() const;
    // Every command-bar call, one line each, and the add-ins' connection results.
    QStringList callLog() const;
    // Event connections open now, over all buttons.
    int openConnections() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

}  // namespace platform::outlook
