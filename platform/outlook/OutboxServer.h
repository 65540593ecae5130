// Serves the profile's Outboxes for the application object: each message submitted there is
// raised as ItemSend to the advised sinks on the thread that made the server, then, unless a
// sink cancelled it, moved read to its store's "Sent Items". There is no mail transport here:
// Sent Items holds what would have gone out. Messages are served at creation and whenever a file
// arrives in an Outbox; one whose event did not end (the process died) is still submitted and is
// raised again by the next server.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <memory>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/mailstore/MailStore.h"

namespace platform::outlook {

inline constexpr com::DISPID DISPID_ITEMSEND = 0xF002;

class OutboxServer : public QObject {
public:
    OutboxServer(const mailstore::Profile& profile, const QString& profilePath, com::ConnectionPoint& events);

private:
    struct Outbox {
        std::shared_ptr<mailstore::Store> store;
        std::shared_ptr<mailstore::Folder> folder;
    };
    void schedule();
    void serve();
    // False when a sink ended the application, and so this server, during the event.
    bool send(Outbox outbox, const QString& uniqueName);

    com::ConnectionPoint& m_events;
    std::vector<Outbox> m_outboxes;
    QFileSystemWatcher m_watch;
    QSet<QString> m_failed;  // moves that failed: not raised again by this server
    bool m_scheduled = false;
    bool m_serving = false;
    bool m_again = false;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

}  // namespace platform::outlook
