/*
 * Receives the mail client's application events and passes the item of a send event to the
 * restore, which runs to its end before the client gets control back. Advise starts this: it finds
 * the event connection point and registers the listener there, after which the client's side
 * reaches it through queryInterface and invoke.
 */
#include "ProcessExe/OutlookEventListener.h"

#include "ProcessExe/OutgoingRestore.h"
#include "platform/com/Com.h"
#include "platform/outlook/Application.h"

using platform::com::DispatchRef;
using platform::com::HRESULT;
using platform::com::Variant;
using platform::com::VarType;

namespace {
// The standard identifiers of IUnknown and IDispatch.
const QString kUnknownIid = QStringLiteral("{00000000-0000-0000-C000-000000000046}");
const QString kDispatchIid = QStringLiteral("{00020400-0000-0000-C000-000000000046}");
constexpr HRESULT CONNECT_E_NOCONNECTION = static_cast<HRESULT>(0x80040200u);
}  // namespace

Variant COutlookEventListener::invoke(platform::com::DISPID id, platform::com::InvokeKind,
                                      const std::vector<Variant>& args) {
    OnItemSend(id, args);
    return {};
}

std::shared_ptr<platform::com::Dispatch> COutlookEventListener::queryInterface(const QString& iid) {
    for (const QString& offered :
         {kUnknownIid, kDispatchIid, QString::fromLatin1(platform::outlook::ApplicationEventsIid)})
        if (iid.compare(offered, Qt::CaseInsensitive) == 0) return shared_from_this();
    return {};
}

void COutlookEventListener::OnItemSend(platform::com::DISPID id, const std::vector<Variant>& args) {
    // The item is read at index 1, so a block of fewer than two arguments is turned away first.
    if (id != DISPID_ITEMSEND || args.size() < 2) return;
    const Variant& item = args[1];
    if (item.type() != VarType::Dispatch) return;
    const DispatchRef outgoing = item.toDispatch();
    if (outgoing.isNull()) return;
    RestoreOriginalAttachments(outgoing);
}

HRESULT COutlookEventListener::Advise(const DispatchRef& source) {
    const DispatchRef container =
        source.queryInterface(QString::fromLatin1(platform::outlook::ConnectionPointContainerIid));
    if (container.isNull()) return platform::com::E_NOINTERFACE;
    platform::com::ConnectionPoint* point =
        container.get()->findConnectionPoint(QString::fromLatin1(platform::outlook::ApplicationEventsIid));
    if (!point) return CONNECT_E_NOCONNECTION;
    // shared_from_this raises an error unless a shared pointer already owns the listener.
    m_cookie = point->advise(DispatchRef(shared_from_this()));
    return platform::com::S_OK;
}
