// The add-in object the mail client creates and connects: it builds the temporary toolbar
// "Orbanel Plugin" and the matching menu items from the button entries of the registry, starts
// the entries that carry a command line, and starts the programs of the first two buttons.
#pragma once

#include <QByteArray>
#include <QImage>
#include <array>
#include <memory>

#include "OrbanelAddin/AddinModule.h"
#include "OrbanelAddin/ButtonEventSink.h"
#include "platform/com/Dispatch.h"
#include "platform/win/Registry.h"

constexpr int MAX_ADDIN_BUTTONS = 20;

// Reads one 8-bit text value (at most 255 characters) into `out`, which the caller has cleared.
bool ReadRegistryString(const platform::win::HKEY& root, const QByteArray& subKeyPath,
                        const QByteArray& valueName, QByteArray& out);

// Bitmap 203: the face every button shows, 23 x 23 pixels.
QImage LoadButtonFace();

class MyCtrl : public platform::com::Dispatch, private CModuleObject {
public:
    MyCtrl();
    ~MyCtrl() override;

    platform::com::HRESULT OnConnection(const platform::com::Variant& application, int connectMode,
                                        const platform::com::Variant& addInInst,
                                        const platform::com::Variant& custom);
    platform::com::HRESULT OnDisconnection(int removeMode, const platform::com::Variant& custom);
    platform::com::HRESULT OnAddInsUpdate(const platform::com::Variant& custom);
    platform::com::HRESULT OnStartupComplete(const platform::com::Variant& custom);
    platform::com::HRESULT OnBeginShutdown(const platform::com::Variant& custom);
    platform::com::HRESULT InterfaceSupportsErrorInfo(const QString& iid) const;

    void OnButton1Click(const platform::com::DispatchRef& control);
    void OnButton2Click(const platform::com::DispatchRef& control);

    bool isConnected() const { return m_connected; }
    const ButtonEventSink& sink(int number) const { return *m_sinks.at(std::size_t(number - 1)); }

    platform::com::Variant invoke(platform::com::DISPID id, platform::com::InvokeKind kind,
                                  const std::vector<platform::com::Variant>& args) override;
    std::shared_ptr<platform::com::Dispatch> queryInterface(const QString& iid) override;

private:
    struct ButtonSet {
        platform::com::DispatchRef toolbarControl;
        platform::com::DispatchRef toolbarButton;
        platform::com::DispatchRef menuControl;
        platform::com::DispatchRef menuButton;
    };

    void buildToolbarButton(int n, const QString& caption, const QString& toolTip, const QString& exeName);
    void buildMenuItem(int n, const QString& caption, const QString& exeName);
    platform::com::HRESULT connectSinks(int n);
    void applyFace(const platform::com::DispatchRef& button);
    void startTagOf(const platform::com::DispatchRef& control);
    // Ends every connection made; the first failure is returned, the others are still tried.
    platform::com::HRESULT endSinkConnections();

    platform::com::DispatchRef m_application;
    platform::com::DispatchRef m_toolbar;
    platform::com::DispatchRef m_toolbarControls;
    platform::com::DispatchRef m_menuControls;
    std::array<ButtonSet, MAX_ADDIN_BUTTONS> m_buttons;
    std::array<std::shared_ptr<ButtonEventSink>, 2 * MAX_ADDIN_BUTTONS> m_sinks;
    bool m_faceLoaded = false;
    bool m_connected = false;
};
