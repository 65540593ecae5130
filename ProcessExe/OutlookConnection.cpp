/*
 * Opens the two COM objects the mail watcher works with and keeps the list of polling sinks, one
 * per watched folder. Connect comes first: it creates the session and the sink list, then the
 * client's application object with its listener, and hooking a folder needs both the session and
 * the list. A folder is identified by its path, entry identifier and store identifier together,
 * and the sink lookups compare all three. Teardown stops the sinks before it releases the session
 * that gave them their items.
 */
#include "ProcessExe/OutlookConnection.h"

#include "ProcessExe/ItemsEventSink.h"
#include "ProcessExe/OutlookEventListener.h"
#include "ProcessExe/ProcessExeDlg.h"
#include "common/control/ControlProtocol.h"
#include "platform/com/Com.h"
#include "platform/redemption/RdoDispIds.h"
#include "platform/ui/MessageBox.h"

using platform::com::ComError;
using platform::com::DispatchRef;
using platform::com::InvokeKind;
using platform::com::Variant;
using namespace platform::redemption;

namespace {

const QString kSessionProgId = QStringLiteral("Redemption.RDOSession");
const QString kOutlookProgId = QStringLiteral("Outlook.Application");

// The system's text is cut to 255 characters first and its line breaks taken out next, so the full
// stop follows the words directly and not on a line of its own.
QString CreationFailureText(platform::com::HRESULT code) {
    QString text = platform::com::errorMessage(code).left(255);
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    return text + QStringLiteral(".\nPlease contact ") + QStringLiteral(TAVRIN_SUPPORT_EMAIL) +
           QStringLiteral(" for more information.");
}

const QString kCreateDispatchFailed =
    QStringLiteral("CreateDispatch Failed. Please make sure Outlook is installed and configured properly.");

bool Qualifies(const QString& folderPath, const QString& folderEntryId, const QString& storeEntryId) {
    return !folderPath.isEmpty() && !folderEntryId.isEmpty() && !storeEntryId.isEmpty();
}

}  // namespace

COutlookConnection::COutlookConnection(CProcessExeDlg* owner) : ownerWindow(owner) {}

COutlookConnection::~COutlookConnection() {
    DeleteAllSinks();
    // Only the connection's reference goes: the client's connection point keeps the listener
    // advised until the process ends.
    listener.reset();
    // The session is let go without a logoff, as the watcher always has.
    session.release();
    outlook.release();
}

std::int32_t COutlookConnection::Connect() {
    DispatchRef created;
    // Without the session library `sinks` stays null and `sessionReady` stays 0; Connect still
    // goes on, since its result depends on the client's object alone.
    if (platform::com::CreateDispatch(kSessionProgId, created) && !created.isNull()) {
        session = created;
        sinks = std::make_unique<ItemsEventSinkList>();
        sessionReady = 1;
        const platform::win::HWND parent = ownerWindow ? ownerWindow->GetSafeHwnd() : 0;
        try {
            session.call(DISPID_SESSION_LOGON, InvokeKind::Method,
                         {Variant::fromString(QString()), Variant::fromI4(0), Variant::fromI4(0),
                          Variant::fromI4(1), Variant::fromI4(std::int32_t(parent)), Variant::fromI4(0)});
        } catch (const ComError&) {
            sessionReady = 0;  // no folder will be watched; the program still runs
        }
    }

    // Empty stands for success: a failure code, an exception or a null object each fill it.
    QString message;
    try {
        platform::com::HRESULT code = platform::com::S_OK;
        if (!platform::com::CreateDispatch(kOutlookProgId, outlook, &code))
            message = CreationFailureText(code);
    } catch (const std::exception&) {
        message = kCreateDispatchFailed;
    }
    if (message.isEmpty() && outlook.isNull()) message = kCreateDispatchFailed;  // never an empty box
    if (!message.isEmpty()) {
        platform::ui::MessageBox(nullptr, message, PRODUCT_TITLE, platform::ui::MB_OK);
        return 0;
    }
    // Must be owned by a shared pointer before Advise, which hands out a shared reference to the
    // listener itself.
    listener = std::make_shared<COutlookEventListener>();
    listener->session = session;
    // Not advised, the watcher still watches its folders; only the send-time restore is missing.
    listener->Advise(outlook);
    return 1;
}

std::int32_t COutlookConnection::FindSink(const QString& folderPath, const QString& folderEntryId,
                                          const QString& storeEntryId) {
    std::int32_t found = 0;
    if (!sinks) return found;
    // No early exit: each sink that matches is rebound, not just the first.
    for (const auto& sink : *sinks) {
        if (sink->GetFolderPath() == folderPath && sink->GetFolderEntryId() == folderEntryId &&
            sink->GetStoreEntryId() == storeEntryId) {
            sink->SetFolder(folderPath, folderEntryId, storeEntryId);
            found = 1;
        }
    }
    return found;
}

std::int32_t COutlookConnection::HookFolder(const QString& folderPath, const QString& folderEntryId,
                                            const QString& storeEntryId) {
    // A folder that already has a sink is rebound and not hooked again, which would give it two
    // pollers.
    if (Qualifies(folderPath, folderEntryId, storeEntryId) && sessionReady == 1 && !session.isNull() &&
        sinks) {
        if (const std::int32_t found = FindSink(folderPath, folderEntryId, storeEntryId)) return found;
    }
    auto sink = std::make_shared<CItemsEventSink>();
    sink->SetFolder(folderPath, folderEntryId, storeEntryId);

    DispatchRef folder;
    if (!session.isNull()) {
        Variant result;
        session.invoke(DISPID_SESSION_GETFOLDERFROMID, InvokeKind::Method,
                       {Variant::fromString(folderEntryId), Variant::fromString(storeEntryId),
                        Variant::fromI4(MAPI_BEST_ACCESS)},
                       result);
        folder = result.toDispatch();
    }
    if (!folder.isNull()) folder.getProperty(DISPID_FOLDER_ITEMS, sink->items);
    // No reachable items or no sink list means nothing to poll: the new sink is dropped here,
    // before it has a window or timer.
    if (sink->items.isNull() || !sinks) return 0;

    sink->CreateWindow(ownerWindow ? ownerWindow->GetSafeHwnd() : 0);
    sink->items.getProperty(DISPID_ITEMS_COUNT, sink->lastCount);
    // A listing that fails leaves the sink without a snapshot; it takes one at its first polls
    // and processes nothing until then.
    sink->TakeSnapshot();
    if (sink->timerStopped == 1) sink->SetTimer();
    // Listed last, so an error raised while the count is read never leaves a half-built sink in
    // the list.
    sinks->push_back(std::move(sink));
    return 1;
}

std::int32_t COutlookConnection::UnhookFolder(const QString& folderPath, const QString& folderEntryId,
                                              const QString& storeEntryId) {
    if (!Qualifies(folderPath, folderEntryId, storeEntryId) || sessionReady != 1 || session.isNull() ||
        !sinks)
        return 0;
    for (auto it = sinks->begin(); it != sinks->end(); ++it) {
        if ((*it)->GetFolderPath() == folderPath && (*it)->GetFolderEntryId() == folderEntryId &&
            (*it)->GetStoreEntryId() == storeEntryId) {
            // The local reference keeps the sink alive for Stop after it has left the list.
            // Returning right away matters too, because the erase invalidates the iterator.
            const std::shared_ptr<CItemsEventSink> sink = *it;
            sinks->erase(it);
            sink->Stop();
            return 1;
        }
    }
    return 0;
}

void COutlookConnection::DeleteAllSinks() {
    if (!sinks) return;
    // The front is fetched anew each turn, so no iterator is held across Stop. Once the list is
    // gone, a second call returns at once and HookFolder adds nothing.
    while (!sinks->empty()) {
        const std::shared_ptr<CItemsEventSink> sink = sinks->front();
        sinks->erase(sinks->begin());
        sink->Stop();
    }
    sinks.reset();
}
