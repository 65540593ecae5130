/*
 * Ties one listener to one command-bar button and hands its clicks to the add-in object. Advise
 * stores the cookie that the button's event source returns, and the cookie alone decides whether
 * the sink counts as connected; Unadvise gives it back to end the connection. In between, the
 * source calls invoke, which chooses the owner's handler by the sink's number.
 */
#include "OrbanelAddin/ButtonEventSink.h"

#include "OrbanelAddin/MyCtrl.h"
#include "platform/com/InprocServer.h"
#include "platform/outlook/AddinInterface.h"

using namespace platform::com;
using namespace platform::outlook;

namespace {
constexpr HRESULT CONNECT_E_NOCONNECTION = static_cast<HRESULT>(0x80040200u);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = static_cast<HRESULT>(0x80040202u);
}  // namespace

HRESULT ButtonEventSink::Advise(const DispatchRef& button, const std::weak_ptr<MyCtrl>& owner) {
    if (!button) return E_POINTER;
    if (isConnected()) {
        // A sink holds one connection, so the old one must end first. If its source refuses, the
        // old button and cookie stay and the new button is not taken.
        const HRESULT ended = Unadvise();
        if (Failed(ended)) return ended;
    }
    ConnectionPoint* source = button.get()->findConnectionPoint(IID_CommandBarButtonEvents);
    if (source == nullptr) return CONNECT_E_CANNOTCONNECT;
    try {
        // The sink must be owned by a shared_ptr here. When advise throws, the cookie is not
        // assigned and the sink stays unconnected.
        m_cookie = source->advise(DispatchRef(shared_from_this()));
    } catch (const ComError& e) {
        return e.code();
    }
    m_button = button;
    m_owner = owner;
    return S_OK;
}

HRESULT ButtonEventSink::Unadvise() {
    if (!isConnected()) return S_OK;
    ConnectionPoint* source =
        m_button ? m_button.get()->findConnectionPoint(IID_CommandBarButtonEvents) : nullptr;
    // Button and cookie are kept on failure, so a later call can try again.
    if (source == nullptr || !source->unadvise(m_cookie)) return CONNECT_E_NOCONNECTION;
    m_cookie = SINK_NOT_CONNECTED;
    m_button.release();
    return S_OK;
}

Variant ButtonEventSink::invoke(DISPID id, InvokeKind kind, const std::vector<Variant>& args) {
    if (id != DISPID_BUTTONEVENTS_CLICK || kind != InvokeKind::Method) throw ComError(DISP_E_MEMBERNOTFOUND);
    if (std::shared_ptr<MyCtrl> owner = m_owner.lock()) {
        const DispatchRef control = args.empty() ? DispatchRef() : args[0].toDispatch();
        if (m_number == 1)
            owner->OnButton1Click(control);
        else if (m_number == 2)
            owner->OnButton2Click(control);
        // The other buttons and every menu item have no handling.
    }
    return {};
}

std::shared_ptr<Dispatch> ButtonEventSink::queryInterface(const QString& iid) {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_CommandBarButtonEvents)
        return shared_from_this();
    return nullptr;
}
