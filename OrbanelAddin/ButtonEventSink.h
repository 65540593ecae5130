// One listener of a command-bar button's events: its number (1 to 20 for the toolbar buttons,
// 21 to 40 for the menu items), the button it listens to and its connection cookie.
#pragma once

#include <cstdint>
#include <memory>

#include "OrbanelAddin/AddinModule.h"
#include "platform/com/Dispatch.h"

class MyCtrl;

constexpr std::uint32_t SINK_NOT_CONNECTED = 0xFEFEFEFE;

class ButtonEventSink : public platform::com::Dispatch, private CModuleObject {
public:
    explicit ButtonEventSink(int number) : m_number(number) {}

    int number() const { return m_number; }
    std::uint32_t cookie() const { return m_cookie; }
    bool isConnected() const { return m_cookie != SINK_NOT_CONNECTED; }

    // Connects to the button's event source; the owner gets the clicks while it lives.
    platform::com::HRESULT Advise(const platform::com::DispatchRef& button,
                                  const std::weak_ptr<MyCtrl>& owner);
    // Ends the connection (S_OK when there is none); the cookie is kept when the source refuses.
    platform::com::HRESULT Unadvise();

    platform::com::Variant invoke(platform::com::DISPID id, platform::com::InvokeKind kind,
                                  const std::vector<platform::com::Variant>& args) override;
    std::shared_ptr<platform::com::Dispatch> queryInterface(const QString& iid) override;

private:
    int m_number;
    platform::com::DispatchRef m_button;
    std::weak_ptr<MyCtrl> m_owner;
    std::uint32_t m_cookie = SINK_NOT_CONNECTED;
};
