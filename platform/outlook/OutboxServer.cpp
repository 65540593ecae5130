#include "platform/outlook/OutboxServer.h"

#include <QTimer>

#include "platform/mailstore/Submission.h"
#include "platform/outlook/MailItem.h"

namespace platform::outlook {
namespace {
const QString kOutbox = QStringLiteral("Outbox");
const QString kSentItems = QStringLiteral("Sent Items");
}  // namespace

OutboxServer::OutboxServer(const mailstore::Profile& profile, const QString& profilePath,
                           com::ConnectionPoint& events)
    : m_events(events) {
    for (const mailstore::ProfileStore& info : profile.stores) {
        try {
            auto store = mailstore::Store::open(info, profilePath);
            auto folder = store->folderByNames({kOutbox});
            if (!folder) continue;
            m_watch.addPath(folder->directory() + QStringLiteral("/new"));
            m_watch.addPath(folder->directory() + QStringLiteral("/cur"));
            m_outboxes.push_back({std::move(store), std::move(folder)});
        } catch (const mailstore::MailError&) {
            // A store that cannot be opened has no Outbox to serve.
        }
    }
    connect(&m_watch, &QFileSystemWatcher::directoryChanged, this, &OutboxServer::schedule);
    schedule();
}

void OutboxServer::schedule() {
    if (m_serving) {
        m_again = true;
        return;
    }
    if (m_scheduled) return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        serve();
    });
}

// Sinks run modal windows inside the event; files arriving meanwhile are served after it.
void OutboxServer::serve() {
    m_serving = true;
    do {
        m_again = false;
        for (const Outbox& outbox : m_outboxes) {
            QStringList names;
            try {
                names = outbox.folder->messageNames();
            } catch (const mailstore::MailError&) {
                continue;  // an Outbox that went away is served again when files arrive
            }
            for (const QString& unique : names)
                if (!m_failed.contains(unique) && mailstore::IsSubmitted(*outbox.folder, unique) &&
                    !send(outbox, unique))
                    return;
        }
    } while (m_again);
    m_serving = false;
}

bool OutboxServer::send(Outbox outbox, const QString& uniqueName) {
    std::shared_ptr<mailstore::Message> message;
    try {
        message = outbox.folder->openMessage(uniqueName);
    } catch (const mailstore::MailError&) {
        message.reset();  // gone meanwhile: its record goes below
    }
    if (!message) {
        mailstore::ClearSubmitted(*outbox.folder, uniqueName);
        return true;
    }
    const std::weak_ptr<int> alive = m_alive;
    com::Variant cancel = com::Variant::fromBool(false);
    // The event's arguments in reverse order: Cancel first, then the item.
    m_events.fire(DISPID_ITEMSEND,
                  {com::Variant::byRef(&cancel), com::Variant::fromDispatch(MailItemFor(message))});
    // The mail stays submitted: the next server raises it again.
    if (alive.expired()) return false;
    try {
        if (cancel.toBool()) {
            // Stays in the Outbox unsent, as the sink asked.
            mailstore::ClearSubmitted(*outbox.folder, uniqueName);
            return true;
        }
        auto sent = outbox.store->folderByNames({kSentItems});
        if (!sent) sent = outbox.store->rootFolder()->addChild(kSentItems, QStringLiteral("IPF.Note"));
        auto moved = message->moveTo(*sent);
        mailstore::ClearSubmitted(*outbox.folder, uniqueName);
        moved->setUnread(false);
        moved->save();
    } catch (const mailstore::MailError&) {
        // Not moved: it stays submitted for the next start, not raised again now.
        m_failed.insert(uniqueName);
    } catch (const com::ComError&) {
        m_failed.insert(uniqueName);  // a Cancel that is no Boolean: kept for the next start
    }
    return true;
}

}  // namespace platform::outlook
