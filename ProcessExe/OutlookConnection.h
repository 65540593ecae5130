// The mail watcher's one connection to the mail system: the session library's session, which
// reaches the watched folders and their new items, and the mail client's application object,
// whose events the watcher listens to. It owns one polling sink per watched folder.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/com/Dispatch.h"

class CItemsEventSink;
class COutlookEventListener;
class CProcessExeDlg;

using ItemsEventSinkList = std::vector<std::shared_ptr<CItemsEventSink>>;

class COutlookConnection {
public:
    explicit COutlookConnection(CProcessExeDlg* ownerWindow);
    // Destroys every sink and lets go of both objects; the session is not logged off.
    ~COutlookConnection();
    COutlookConnection(const COutlookConnection&) = delete;
    COutlookConnection& operator=(const COutlookConnection&) = delete;

    // Creates and logs on the session (a failure there is silent: nothing will be watched),
    // then creates the mail client's application object and advises the send listener on its
    // events. 1 when that object exists; 0 after the message saying why it could not be created.
    std::int32_t Connect();

    // 1 when a sink watches the folder; each such sink is bound anew to the current rules.
    std::int32_t FindSink(const QString& folderPath, const QString& folderEntryId,
                          const QString& storeEntryId);
    // 1 when the folder is watched afterwards, 0 when its items cannot be reached. Not guarded:
    // an error of the session raised on the way leaves the call, and the sink being built is
    // dropped.
    std::int32_t HookFolder(const QString& folderPath, const QString& folderEntryId,
                            const QString& storeEntryId);
    // 1 when the folder's sink was removed. A sink whose poll is under way (the call came from
    // a loop inside it) stops, and goes once its poll has returned.
    std::int32_t UnhookFolder(const QString& folderPath, const QString& folderEntryId,
                              const QString& storeEntryId);
    // Removes every sink and the list itself.
    void DeleteAllSinks();

    platform::com::DispatchRef session;  // "Redemption.RDOSession"
    platform::com::DispatchRef outlook;  // "Outlook.Application"
    std::unique_ptr<ItemsEventSinkList> sinks;
    std::int32_t sessionReady = 0;
    std::shared_ptr<COutlookEventListener> listener;  // the connection's reference
    CProcessExeDlg* ownerWindow = nullptr;            // parent of every sink's window
};
