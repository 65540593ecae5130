/*
 * Builds a toolbar and menu items from registry entries and starts programs from them.
 * OnConnection walks the entries and gives each complete one a number n, which selects its
 * ButtonSet and its toolbar and menu sinks. The program's path travels in the control's Tag:
 * building a button writes it and startTagOf reads it back on a click. Calls from outside arrive
 * through invoke, which turns failed results into a ComError. The sinks connected on the way are
 * ended by OnDisconnection, by a failed connection or by the destructor.
 */
#include "OrbanelAddin/MyCtrl.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/com/InprocServer.h"
#include "platform/outlook/AddinInterface.h"
#include "platform/win/Ansi.h"
#include "platform/win/Process.h"

using namespace platform::com;
using namespace platform::outlook;
using namespace platform::win;

namespace {

const QByteArray kButtonsKey = QByteArrayLiteral("SOFTWARE\\Orbanel Atl\\");
// The limit covers the whole path under the root: the prefix above takes 21 bytes, which leaves
// 234 for an entry's own name.
constexpr int kMaxKeyPath = 255;
constexpr DWORD kValueBufferSize = 256;

Variant text(const QString& s) { return Variant::fromString(s); }

}  // namespace

// A missing key or value, a type other than REG_SZ and a value too long for the buffer all give
// false, and `out` is then left untouched.
bool ReadRegistryString(const HKEY& root, const QByteArray& subKeyPath, const QByteArray& valueName,
                        QByteArray& out) {
    QByteArray buffer(kValueBufferSize, '\0');
    HKEY key;
    if (RegOpenKeyExA(root, subKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0;
    DWORD size = kValueBufferSize;
    const LONG error = RegQueryValueExA(key, valueName, &type, buffer.data(), &size);
    RegCloseKey(key);
    if (error != ERROR_SUCCESS || type != REG_SZ) return false;
    // Stored text need not end in a zero, so the search for one stops at the size read. The bytes
    // "abc" and a zero have size 4 and give 3 characters; without the zero, size 3 gives the same.
    out = QByteArray(buffer.constData(), qsizetype(qstrnlen(buffer.constData(), size)));
    return true;
}

// Slot i carries number i + 1, so slots 0 to 19 serve the toolbar and 20 to 39 the menu. All sinks
// exist from here on, which lets the other methods use them without a null check.
MyCtrl::MyCtrl() {
    for (std::size_t i = 0; i < m_sinks.size(); ++i)
        m_sinks[i] = std::make_shared<ButtonEventSink>(int(i) + 1);
}

// Connections must not outlive the object: a source that refused to end one at disconnection
// is asked again here.
MyCtrl::~MyCtrl() { endSinkConnections(); }

// When the application, explorer, command bars, toolbar or menu bar is absent, this returns S_OK
// without setting m_connected, and nothing has been connected to a sink by then.
HRESULT MyCtrl::OnConnection(const Variant& application, int, const Variant&, const Variant&) {
    DispatchRef given;
    if (application.type() == VarType::Dispatch) given = application.rawDispatch();
    DispatchRef outlook = given.queryInterface(IID_OutlookApplication);
    if (!outlook) return S_OK;
    m_application = outlook;

    // The command-bar calls are not guarded one by one: the first failure ends the connection
    // with its code, and what was built so far stays.
    try {
        DispatchRef explorer;
        m_application.getProperty(DISPID_APPLICATION_ACTIVEEXPLORER, explorer);
        if (!explorer) return S_OK;
        DispatchRef bars;
        explorer.getProperty(DISPID_EXPLORER_COMMANDBARS, bars);
        if (!bars) return S_OK;

        Variant added;
        // The last argument makes the bar temporary, so the client drops it on closing and the
        // next connection builds it anew.
        bars.invoke(DISPID_COMMANDBARS_ADD, InvokeKind::Method,
                    {text(QStringLiteral("Orbanel Plugin")), Variant::fromI4(msoBarTop), Variant::omitted(),
                     Variant::fromBool(true)},
                    added);
        DispatchRef toolbar = added.toDispatch();
        if (!toolbar) return S_OK;
        m_toolbar = toolbar;
        m_toolbar.getProperty(DISPID_COMMANDBAR_CONTROLS, m_toolbarControls);

        DispatchRef menuBar;
        bars.getProperty(DISPID_COMMANDBARS_ACTIVEMENUBAR, menuBar);
        if (!menuBar) return S_OK;
        try {
            DispatchRef menuBarControls;
            menuBar.getProperty(DISPID_COMMANDBAR_CONTROLS, menuBarControls);
            DispatchRef fifth;
            // Office collections count from 1, so this is the fifth menu of the bar, not the
            // sixth.
            menuBarControls.getProperty(DISPID_CONTROLS_ITEM, fifth, {Variant::fromI4(5)});
            DispatchRef popup = fifth.queryInterface(IID_CommandBarPopup);
            popup.getProperty(DISPID_POPUP_CONTROLS, m_menuControls);
        } catch (const ComError&) {
            // Any step failing means there is no menu to add items to; the toolbar still comes.
            m_menuControls.release();
        }

        const QImage face = LoadButtonFace();
        m_faceLoaded = !face.isNull();
        if (m_faceLoaded) {
            // PasteFace takes its picture from the clipboard, so the face must be there before the
            // first button is built.
            if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setImage(face);
        }

        HKEY base;
        // Without the base key there are no entries. The add-in still counts as connected, with a
        // toolbar that was not made visible.
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kButtonsKey, 0, KEY_READ, &base) != ERROR_SUCCESS) {
            m_connected = true;
            return S_OK;
        }
        int n = 0;
        QByteArray subKey;
        // The index counts subkeys, while n counts complete entries. If the second of three
        // subkeys lacks its ToolTip, the first and third become buttons 1 and 2.
        for (DWORD index = 0; RegEnumKeyExA(base, index, &subKey) == ERROR_SUCCESS; ++index) {
            const QByteArray path = kButtonsKey + subKey;
            // A path the key buffer cannot hold is skipped, as a missing value is.
            if (path.size() > kMaxKeyPath) continue;
            QByteArray icon, caption, toolTip, exeName, cmdLine;
            if (!ReadRegistryString(HKEY_LOCAL_MACHINE, path, "Icon", icon) ||
                !ReadRegistryString(HKEY_LOCAL_MACHINE, path, "Caption", caption) ||
                !ReadRegistryString(HKEY_LOCAL_MACHINE, path, "ToolTip", toolTip) ||
                !ReadRegistryString(HKEY_LOCAL_MACHINE, path, "ExeName", exeName))
                continue;
            // Only the presence of CmdLine is tested, so an empty one starts the program too. This
            // comes before the button limit, and the loop goes on past it: a 21st entry gets no
            // button but is still started.
            if (ReadRegistryString(HKEY_LOCAL_MACHINE, path, "CmdLine", cmdLine))
                ShellExecuteA(0, "open", exeName.constData(), cmdLine.constData(), nullptr, SW_SHOWNORMAL);
            ++n;
            if (n > MAX_ADDIN_BUTTONS) continue;
            buildToolbarButton(n, AnsiToString(caption), AnsiToString(toolTip), AnsiToString(exeName));
            buildMenuItem(n, AnsiToString(caption), AnsiToString(exeName));
            const HRESULT hr = connectSinks(n);
            if (Failed(hr)) {
                RegCloseKey(base);
                // m_connected is not set on this path, so OnDisconnection would return early; the
                // sinks of earlier buttons have to be ended here.
                endSinkConnections();
                return hr;
            }
        }
        RegCloseKey(base);
        m_connected = true;
        return S_OK;
    } catch (const ComError& e) {
        endSinkConnections();
        return e.code();
    }
}

// Expects OnConnection to have put the face on the clipboard. If none was loaded, the button shows
// its caption alone.
void MyCtrl::applyFace(const DispatchRef& button) {
    if (m_faceLoaded) {
        button.putProperty(DISPID_BUTTON_STYLE, Variant::fromI4(msoButtonIconAndCaption));
        button.call(DISPID_BUTTON_PASTEFACE, InvokeKind::Method);
    } else {
        button.putProperty(DISPID_BUTTON_STYLE, Variant::fromI4(msoButtonCaption));
    }
}

void MyCtrl::buildToolbarButton(int n, const QString& caption, const QString& toolTip,
                                const QString& exeName) {
    // The bar is shown with its first button, so a registry without complete entries leaves no
    // empty bar on screen.
    if (n == 1) m_toolbar.putProperty(DISPID_COMMANDBAR_VISIBLE, Variant::fromBool(true));
    ButtonSet& set = m_buttons[std::size_t(n - 1)];
    Variant added;
    m_toolbarControls.invoke(DISPID_CONTROLS_ADD, InvokeKind::Method,
                             {Variant::fromI4(msoControlButton), Variant::omitted(), Variant::omitted(),
                              Variant::omitted(), Variant::fromBool(true)},
                             added);
    set.toolbarControl = added.toDispatch();
    // This is the same control seen through its button interface, which applyFace needs for the
    // style and the face and connectSinks for the click events.
    set.toolbarButton = set.toolbarControl.queryInterface(IID_CommandBarButton);
    applyFace(set.toolbarButton);
    set.toolbarControl.putProperty(DISPID_CONTROL_VISIBLE, Variant::fromBool(true));
    set.toolbarControl.putProperty(DISPID_CONTROL_CAPTION, text(caption));
    set.toolbarControl.putProperty(DISPID_CONTROL_ENABLED, Variant::fromBool(true));
    set.toolbarControl.putProperty(DISPID_CONTROL_TOOLTIPTEXT, text(toolTip));
    // The tag is the only place the path is kept for a click; startTagOf reads it from there.
    set.toolbarControl.putProperty(DISPID_CONTROL_TAG, text(exeName));
    set.toolbarControl.putProperty(DISPID_CONTROL_VISIBLE, Variant::fromBool(true));
}

void MyCtrl::buildMenuItem(int n, const QString& caption, const QString& exeName) {
    // Without a menu the slot's menuButton stays empty, and connectSinks then skips the menu sink.
    if (!m_menuControls) return;
    ButtonSet& set = m_buttons[std::size_t(n - 1)];
    Variant added;
    m_menuControls.invoke(DISPID_CONTROLS_ADD, InvokeKind::Method,
                          {Variant::fromI4(msoControlButton), Variant::omitted(), Variant::omitted(),
                           Variant::omitted(), Variant::fromBool(true)},
                          added);
    set.menuControl = added.toDispatch();
    if (!set.menuControl) return;
    set.menuControl.putProperty(DISPID_CONTROL_CAPTION, text(caption));
    set.menuControl.putProperty(DISPID_CONTROL_ENABLED, Variant::fromBool(true));
    set.menuControl.putProperty(DISPID_CONTROL_VISIBLE, Variant::fromBool(true));
    set.menuControl.putProperty(DISPID_CONTROL_TAG, text(exeName));
    set.menuButton = set.menuControl.queryInterface(IID_CommandBarButton);
    if (set.menuButton) {
        set.menuButton.putProperty(DISPID_CONTROL_TAG, text(exeName));
        applyFace(set.menuButton);
        set.menuControl.putProperty(DISPID_CONTROL_VISIBLE, Variant::fromBool(true));
    }
}

// For n = 3 the toolbar button uses slot 2 and the menu item slot 20 + 3 - 1 = 22, whose sinks
// have the numbers 3 and 23. The sinks keep only a weak reference to this object, so they do not
// hold it alive. If the second Advise fails, the first connection stays open until the caller ends
// it.
HRESULT MyCtrl::connectSinks(int n) {
    const ButtonSet& set = m_buttons[std::size_t(n - 1)];
    const auto self = std::static_pointer_cast<MyCtrl>(shared_from_this());
    if (set.toolbarButton) {
        const HRESULT hr = m_sinks[std::size_t(n - 1)]->Advise(set.toolbarButton, self);
        if (Failed(hr)) return hr;
    }
    if (set.menuButton) {
        const HRESULT hr = m_sinks[std::size_t(MAX_ADDIN_BUTTONS + n - 1)]->Advise(set.menuButton, self);
        if (Failed(hr)) return hr;
    }
    return S_OK;
}

// A sink without a connection answers S_OK, so this can run again after a partial failure and
// touches only what is still open.
HRESULT MyCtrl::endSinkConnections() {
    HRESULT first = S_OK;
    for (const auto& sink : m_sinks) {
        const HRESULT hr = sink->Unadvise();
        if (Failed(hr) && first == S_OK) first = hr;
    }
    return first;
}

HRESULT MyCtrl::OnDisconnection(int, const Variant&) {
    if (!m_connected) return S_OK;
    const HRESULT hr = endSinkConnections();
    // m_connected stays true after a refusal, so a repeated call tries the remaining sinks again
    // instead of returning early.
    if (Failed(hr)) return hr;
    m_connected = false;
    return S_OK;
}

HRESULT MyCtrl::OnAddInsUpdate(const Variant&) { return E_NOTIMPL; }
HRESULT MyCtrl::OnStartupComplete(const Variant&) { return E_NOTIMPL; }
HRESULT MyCtrl::OnBeginShutdown(const Variant&) { return E_NOTIMPL; }

HRESULT MyCtrl::InterfaceSupportsErrorInfo(const QString& iid) const {
    return iid.compare(IID_IMyCtrl, Qt::CaseInsensitive) == 0 ? S_OK : S_FALSE;
}

// An empty tag, or one that cannot be converted to the 8-bit code page, starts nothing. No
// parameters are passed, since CmdLine serves only the start at connection.
void MyCtrl::startTagOf(const DispatchRef& control) {
    try {
        const DispatchRef button = control.queryInterface(IID_CommandBarButton);
        QString tag;
        button.getProperty(DISPID_CONTROL_TAG, tag);
        QByteArray file;
        if (tag.isEmpty() || !StringToAnsi(tag, file)) return;
        ShellExecuteA(0, "open", file.constData(), nullptr, nullptr, SW_SHOWNORMAL);
    } catch (const ComError&) {
        // A click whose program cannot be found shows nothing.
    }
}

void MyCtrl::OnButton1Click(const DispatchRef& control) { startTagOf(control); }
void MyCtrl::OnButton2Click(const DispatchRef& control) { startTagOf(control); }

Variant MyCtrl::invoke(DISPID id, InvokeKind kind, const std::vector<Variant>& args) {
    if (kind != InvokeKind::Method) throw ComError(DISP_E_MEMBERNOTFOUND);
    // Missing trailing arguments read as omitted, and an omitted mode becomes 0, so a call with
    // fewer arguments still reaches its handler.
    const auto arg = [&](std::size_t i) { return i < args.size() ? args[i] : Variant::omitted(); };
    HRESULT hr = S_OK;
    switch (id) {
        case DISPID_ONCONNECTION:
            hr = OnConnection(arg(0), arg(1).isOmitted() ? 0 : arg(1).toI4(), arg(2), arg(3));
            break;
        case DISPID_ONDISCONNECTION:
            hr = OnDisconnection(arg(0).isOmitted() ? 0 : arg(0).toI4(), arg(1));
            break;
        case DISPID_ONADDINSUPDATE:
            hr = OnAddInsUpdate(arg(0));
            break;
        case DISPID_ONSTARTUPCOMPLETE:
            hr = OnStartupComplete(arg(0));
            break;
        case DISPID_ONBEGINSHUTDOWN:
            hr = OnBeginShutdown(arg(0));
            break;
        case DISPID_INTERFACESUPPORTSERRORINFO:
            // The answer goes back as a value. S_FALSE is not a failure code, so below it would
            // end as an empty result, the same as S_OK.
            return Variant::fromI4(InterfaceSupportsErrorInfo(arg(0).toString()));
        default:
            throw ComError(DISP_E_MEMBERNOTFOUND);
    }
    // The handlers that return E_NOTIMPL therefore reach the caller as an exception that carries
    // that code and the project name.
    if (Failed(hr)) throw ComError(hr, {}, IDS_PROJNAME);
    return {};
}

std::shared_ptr<Dispatch> MyCtrl::queryInterface(const QString& iid) {
    for (const QString& offered :
         {IID_IUnknown, IID_IDispatch, IID_IMyCtrl, IID_ISupportErrorInfo, IID_IDTExtensibility2}) {
        if (iid.compare(offered, Qt::CaseInsensitive) == 0) return shared_from_this();
    }
    return nullptr;
}
