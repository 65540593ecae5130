// The mail watcher's listener on the mail client's application events: advised on the
// application object's event connection point, it takes the one event it cares for, ItemSend,
// and hands the outgoing item to the send-time restore. Its reference count is its shared
// ownership; the connection point keeps one reference for as long as the process runs.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/com/Dispatch.h"

constexpr platform::com::DISPID DISPID_ITEMSEND = 0xF002;

class COutlookEventListener : public platform::com::Dispatch {
public:
    // Always succeeds: an event the listener does not know, or a failed restore, is not the
    // client's business.
    platform::com::Variant invoke(platform::com::DISPID id, platform::com::InvokeKind kind,
                                  const std::vector<platform::com::Variant>& args) override;
    // Itself for the unknown and dispatch interfaces and the application events; else nothing.
    std::shared_ptr<platform::com::Dispatch> queryInterface(const QString& iid) override;

    // ItemSend: the arguments come in reverse order (Cancel, then the item). Cancel is never
    // touched, so the item is always sent. A block without an item object does nothing.
    void OnItemSend(platform::com::DISPID id, const std::vector<platform::com::Variant>& args);
    // Connects to the event source's application events: S_OK, or the failure of the step that
    // failed (no connection-point container, no such connection point).
    platform::com::HRESULT Advise(const platform::com::DispatchRef& source);

    std::uint32_t Cookie() const { return m_cookie; }

    platform::com::DispatchRef session;  // the connection's session; no call goes through it

private:
    std::uint32_t m_cookie = 0;
};
