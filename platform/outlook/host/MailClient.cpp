/*
 * Plays the part of a mail client for add-ins: it builds a Qt window with menus and toolbars and
 * exposes them as dispatch objects. An add-in goes from the application object to the explorer,
 * its command bars and their controls, and gets Click events back from the buttons. MailClient
 * owns one State, which these objects reach through weak references to log calls and count event
 * connections. Add-ins are handed in or created from the registry, and are disconnected while the
 * window and bars still exist.
 */
#include "platform/outlook/host/MailClient.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

#include "platform/com/InprocServer.h"
#include "platform/outlook/AddinInterface.h"
#include "platform/win/Registry.h"

namespace platform::outlook {

using namespace platform::com;

namespace {
constexpr HRESULT CONNECT_E_ADVISELIMIT = static_cast<HRESULT>(0x80040201u);
const QString kAddinsKey = QStringLiteral("Software\\Microsoft\\Office\\Outlook\\Addins");

// Renders one argument for the call log. Strings are put in quotes, which keeps an empty string
// apart from an empty Variant. Types without a case of their own are converted to text, so the
// integer 3 is logged as 3.
QString describe(const Variant& v) {
    switch (v.type()) {
        case VarType::Empty:
            return QStringLiteral("<empty>");
        case VarType::Error:
            return v.isOmitted() ? QStringLiteral("<omitted>") : QStringLiteral("<error>");
        case VarType::Bool:
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case VarType::BStr:
            return QLatin1Char('"') + v.rawString() + QLatin1Char('"');
        case VarType::Dispatch:
            return QStringLiteral("<object>");
        default: {
            const std::optional<Variant> s = v.changeType(VarType::BStr);
            return s ? s->rawString() : QStringLiteral("<value>");
        }
    }
}
}  // namespace

// MailClient holds the owning reference, and the host objects stored in here point back with weak
// ones. Strong references back would make a cycle through application, menuBar and toolbars, and
// the state would never be freed.
struct MailClient::State {
    MailClientOptions options;
    std::unique_ptr<QMainWindow> window;
    QStringList log;
    // Counts attempts over all buttons, refused ones included, because the options name the
    // attempt to refuse by its number.
    int advises = 0;
    int unadvises = 0;
    int openConnections = 0;
    std::vector<std::shared_ptr<HostCommandBar>> toolbars;
    std::shared_ptr<HostCommandBar> menuBar;
    std::shared_ptr<Dispatch> application;
    std::vector<DispatchRef> addins;

    // Adds one line in the form object.member(arguments), with the arguments in the order passed,
    // for example CommandBars.Add("Reports").
    void record(const QString& object, const QString& member, const std::vector<Variant>& args) {
        QStringList parts;
        for (const Variant& a : args) parts << describe(a);
        log << object + QLatin1Char('.') + member + QLatin1Char('(') + parts.join(QStringLiteral(", ")) +
                   QLatin1Char(')');
    }
};

namespace {

// Event source of one button: the host may be told to refuse a connection or its end.
class HostConnectionPoint : public ConnectionPoint {
public:
    explicit HostConnectionPoint(std::weak_ptr<MailClient::State> state) : m_state(std::move(state)) {}
    std::uint32_t advise(const DispatchRef& sink) override {
        // Once the client is gone there is nothing to count or refuse, and the call goes straight
        // to the base class.
        if (auto s = m_state.lock()) {
            // refuseAdvise is the number of the attempt to refuse: with 2, the first advise
            // passes, the second throws and the third passes again. The first attempt is number 1,
            // so 0 refuses none.
            if (++s->advises == s->options.refuseAdvise) throw ComError(CONNECT_E_ADVISELIMIT);
            ++s->openConnections;
        }
        return ConnectionPoint::advise(sink);
    }
    bool unadvise(std::uint32_t cookie) override {
        if (auto s = m_state.lock()) {
            // A refused unadvise returns before the base class is asked, so the sink stays
            // connected and the open count stays as it was.
            if (++s->unadvises == s->options.refuseUnadvise) return false;
            // The count goes down only when the base class really ended a connection; a cookie it
            // does not accept changes nothing.
            if (ConnectionPoint::unadvise(cookie)) {
                --s->openConnections;
                return true;
            }
            return false;
        }
        return ConnectionPoint::unadvise(cookie);
    }

private:
    std::weak_ptr<MailClient::State> m_state;
};

}  // namespace

class HostControls;

// One command-bar control: a button or a popup, shown as an action of its bar or menu.
class HostControl : public Dispatch {
public:
    // The state is copied into m_state and again into m_events. Moving it into the first would
    // leave the second empty, and the button's connections would be neither counted nor refused.
    HostControl(std::weak_ptr<MailClient::State> state, QString label, QAction* action, int type)
        : m_state(state), m_label(std::move(label)), m_action(action), m_type(type), m_events(state) {}

    void bind();  // the action's trigger fires Click

    Variant invoke(DISPID id, InvokeKind kind, const std::vector<Variant>& args) override;
    std::shared_ptr<Dispatch> queryInterface(const QString& iid) override {
        if (iid == IID_IUnknown || iid == IID_IDispatch) return shared_from_this();
        // The type decides which of the two control interfaces is answered, so a caller can tell a
        // button from a popup by asking for one and checking for null.
        if (iid == IID_CommandBarButton && m_type == msoControlButton) return shared_from_this();
        if (iid == IID_CommandBarPopup && m_type == msoControlPopup) return shared_from_this();
        return nullptr;
    }
    ConnectionPoint* findConnectionPoint(const QString& iid) override {
        // Only buttons have a Click to connect to; a popup answers null.
        return iid == IID_CommandBarButtonEvents && m_type == msoControlButton ? &m_events : nullptr;
    }

    QAction* action() const { return m_action; }
    // Set for popups by the MailClient constructor. On a button it stays null, and a get of
    // Controls ends as an unknown member.
    std::shared_ptr<HostControls> popupControls;

private:
    void applyStyle();

    std::weak_ptr<MailClient::State> m_state;
    QString m_label;
    // The action belongs to Qt and is deleted with its parent widget, while an add-in may still
    // hold this object. The pointer then turns null, which invoke and applyStyle check.
    QPointer<QAction> m_action;
    int m_type;
    QString m_tag;
    int m_style = 0;
    HostConnectionPoint m_events;
};

// The controls of a toolbar, a popup menu or the menu bar.
class HostControls : public Dispatch {
public:
    HostControls(std::weak_ptr<MailClient::State> state, QString label, QWidget* container)
        : m_state(std::move(state)), m_label(std::move(label)), m_container(container) {}

    // For controls whose action is already in the container, such as the menu titles. The Add
    // member makes the action and the control together.
    void adopt(std::shared_ptr<HostControl> control) { m_controls.push_back(std::move(control)); }

    Variant invoke(DISPID id, InvokeKind kind, const std::vector<Variant>& args) override {
        auto state = m_state.lock();
        // Logged before the request is checked, so a call that fails below appears in the log too.
        if (state) state->record(m_label, memberName(id, kind), args);
        if (id == DISPID_CONTROLS_COUNT && kind == InvokeKind::PropertyGet)
            return Variant::fromI4(std::int32_t(m_controls.size()));
        if (id == DISPID_CONTROLS_ITEM && kind == InvokeKind::PropertyGet) {
            // Items count from 1, and a missing index becomes 0, which is refused. With three
            // controls, index 3 returns the element at 2 and index 4 throws.
            const int index = args.empty() ? 0 : args[0].toI4();
            if (index < 1 || index > int(m_controls.size())) throw ComError(DISP_E_BADINDEX);
            return Variant::fromDispatch(DispatchRef(m_controls[std::size_t(index - 1)]));
        }
        if (id == DISPID_CONTROLS_ADD && kind == InvokeKind::Method) {
            const int type = args.empty() || args[0].isOmitted() ? msoControlButton : args[0].toI4();
            // An omitted type means a button, and no other type can be added. The container may
            // also be gone already, since the window can be deleted before the last reference to
            // this object.
            if (type != msoControlButton || m_container.isNull()) throw ComError(E_INVALIDARG);
            // The container becomes the action's parent and deletes it; m_controls keeps only the
            // object that wraps it.
            auto* action = new QAction(m_container);
            m_container->addAction(action);
            // The number is the position the control is about to take, so it must be computed
            // before the push_back: the first control added to the fifth menu is
            // MenuBar.Controls[5].Controls[1].
            const QString label = m_label + QStringLiteral("[%1]").arg(m_controls.size() + 1);
            auto control = std::make_shared<HostControl>(m_state, label, action, type);
            control->bind();
            m_controls.push_back(control);
            return Variant::fromDispatch(DispatchRef(control));
        }
        throw ComError(DISP_E_MEMBERNOTFOUND);
    }

private:
    static QString memberName(DISPID id, InvokeKind kind) {
        const QString get = kind == InvokeKind::PropertyGet ? QStringLiteral("get ") : QString();
        switch (id) {
            case DISPID_CONTROLS_ADD:
                return QStringLiteral("Add");
            case DISPID_CONTROLS_ITEM:
                return get + QStringLiteral("Item");
            case DISPID_CONTROLS_COUNT:
                return get + QStringLiteral("Count");
            default:
                return QString::number(id);
        }
    }

    std::weak_ptr<MailClient::State> m_state;
    QString m_label;
    QPointer<QWidget> m_container;
    std::vector<std::shared_ptr<HostControl>> m_controls;
};

void HostControl::bind() {
    // weak_from_this gives a usable pointer only once a shared_ptr owns the control, so bind is
    // called after make_shared and cannot move into the constructor. With the action as context
    // object, the connection ends when the action is deleted.
    QObject::connect(m_action, &QAction::triggered, m_action, [this, weak = weak_from_this()] {
        // The strong reference keeps the control and its event source alive while the sinks run,
        // even if one of them releases the last other reference.
        auto self = weak.lock();
        if (!self) return;
        // Sinks get a reference to this local, valid only until fire returns. What they write into
        // it is not read back.
        Variant cancelDefault = Variant::fromBool(false);
        m_events.fire(DISPID_BUTTONEVENTS_CLICK,
                      {Variant::fromDispatch(DispatchRef(self)), Variant::byRef(&cancelDefault)});
    });
}

void HostControl::applyStyle() {
    if (m_action.isNull()) return;
    // Reaches the tool buttons that show the action at this moment. An action shown in a menu has
    // none, and there the style is only remembered in m_style.
    for (QObject* o : m_action->associatedObjects()) {
        if (auto* button = qobject_cast<QToolButton*>(o))
            button->setToolButtonStyle(m_style == msoButtonIconAndCaption ? Qt::ToolButtonTextBesideIcon
                                                                          : Qt::ToolButtonTextOnly);
    }
}

Variant HostControl::invoke(DISPID id, InvokeKind kind, const std::vector<Variant>& args) {
    auto state = m_state.lock();
    const bool get = kind == InvokeKind::PropertyGet;
    const bool put = kind == InvokeKind::PropertyPut;
    // The new value of a put is its last argument; a put without arguments works with an empty
    // Variant.
    const Variant value = put && !args.empty() ? args.back() : Variant();
    static const std::map<DISPID, QString> names = {
        {DISPID_CONTROL_CAPTION, QStringLiteral("Caption")},
        {DISPID_CONTROL_ENABLED, QStringLiteral("Enabled")},
        {DISPID_CONTROL_VISIBLE, QStringLiteral("Visible")},
        {DISPID_CONTROL_TAG, QStringLiteral("Tag")},
        {DISPID_CONTROL_TOOLTIPTEXT, QStringLiteral("TooltipText")},
        {DISPID_CONTROL_TYPE, QStringLiteral("Type")},
        {DISPID_BUTTON_STYLE, QStringLiteral("Style")},
        {DISPID_BUTTON_PASTEFACE, QStringLiteral("PasteFace")},
        {DISPID_POPUP_CONTROLS, QStringLiteral("Controls")}};
    const auto name = names.find(id);
    // Recorded before any check, so calls on a control that is gone and calls of unknown members
    // are logged as well, the latter by number.
    if (state) {
        const QString prefix = get ? QStringLiteral("get ") : put ? QStringLiteral("put ") : QString();
        state->record(m_label, prefix + (name == names.end() ? QString::number(id) : name->second), args);
    }
    // Must stay ahead of the switch, whose cases use the action without testing it.
    if (m_action.isNull()) throw ComError(E_FAIL, QStringLiteral("The control is gone."));
    const bool button = m_type == msoControlButton;
    switch (id) {
        case DISPID_CONTROL_CAPTION:
            if (get) return Variant::fromString(m_action->text());
            if (put) return m_action->setText(value.toString()), Variant();
            break;
        case DISPID_CONTROL_ENABLED:
            if (get) return Variant::fromBool(m_action->isEnabled());
            if (put) return m_action->setEnabled(value.toBool()), Variant();
            break;
        case DISPID_CONTROL_VISIBLE:
            if (get) return Variant::fromBool(m_action->isVisible());
            if (put) return m_action->setVisible(value.toBool()), Variant();
            break;
        case DISPID_CONTROL_TAG:
            if (get) return Variant::fromString(m_tag);
            if (put) {
                m_tag = value.toString();
                // Stored on the action as well, so that code holding a QAction from menuActions()
                // or from a toolbar can find a button by its tag.
                m_action->setData(m_tag);
                return {};
            }
            break;
        case DISPID_CONTROL_TOOLTIPTEXT:
            if (get) return Variant::fromString(m_action->toolTip());
            if (put) return m_action->setToolTip(value.toString()), Variant();
            break;
        case DISPID_CONTROL_TYPE:
            if (get) return Variant::fromI4(m_type);
            break;
        case DISPID_BUTTON_STYLE:
            // On a popup this leaves the switch and ends as an unknown member, the same as a
            // member that does not exist.
            if (!button) break;
            if (get) return Variant::fromI4(m_style);
            if (put) {
                m_style = value.toI4();
                applyStyle();
                return {};
            }
            break;
        case DISPID_BUTTON_PASTEFACE:
            if (button && kind == InvokeKind::Method) {
                // The picture is taken from the clipboard as it is during this call, so the caller
                // must place it there first. Without a picture the call fails and the earlier icon
                // stays.
                const QClipboard* clipboard = QGuiApplication::clipboard();
                const QImage image = clipboard ? clipboard->image() : QImage();
                if (image.isNull()) throw ComError(E_FAIL, QStringLiteral("The clipboard holds no picture."));
                m_action->setIcon(QIcon(QPixmap::fromImage(image)));
                return {};
            }
            break;
        case DISPID_POPUP_CONTROLS:
            if (get && popupControls) return Variant::fromDispatch(DispatchRef(popupControls));
            break;
        default:
            break;
    }
    // Reached by every break above: an unknown identifier, a kind the member does not support,
    // such as a put of Type, or a button's member asked of a popup.
    throw ComError(DISP_E_MEMBERNOTFOUND);
}

// A toolbar of the add-ins, or the explorer's menu bar.
class HostCommandBar : public Dispatch {
public:
    HostCommandBar(std::weak_ptr<MailClient::State> state, QString name, QWidget* widget,
                   std::shared_ptr<HostControls> controls)
        : m_state(std::move(state)),
          m_name(std::move(name)),
          m_widget(widget),
          m_controls(std::move(controls)) {}

    Variant invoke(DISPID id, InvokeKind kind, const std::vector<Variant>& args) override {
        auto state = m_state.lock();
        const QString label = QStringLiteral("CommandBar \"%1\"").arg(m_name);
        const QString prefix = kind == InvokeKind::PropertyGet   ? QStringLiteral("get ")
                               : kind == InvokeKind::PropertyPut ? QStringLiteral("put ")
                                                                 : QString();
        if (id == DISPID_COMMANDBAR_NAME && kind == InvokeKind::PropertyGet) {
            if (state) state->record(label, prefix + QStringLiteral("Name"), args);
            return Variant::fromString(m_name);
        }
        if (id == DISPID_COMMANDBAR_CONTROLS && kind == InvokeKind::PropertyGet) {
            if (state) state->record(label, prefix + QStringLiteral("Controls"), args);
            return Variant::fromDispatch(DispatchRef(m_controls));
        }
        if (id == DISPID_COMMANDBAR_VISIBLE) {
            if (state) state->record(label, prefix + QStringLiteral("Visible"), args);
            if (m_widget.isNull()) throw ComError(E_FAIL);
            // isHidden reports the bar's own setting. isVisible would also be false while the main
            // window is not shown, and a bar just made visible would read back as hidden.
            if (kind == InvokeKind::PropertyGet) return Variant::fromBool(!m_widget->isHidden());
            // A put without a value, or a call of another kind, falls through to the
            // unknown-member error.
            if (kind == InvokeKind::PropertyPut && !args.empty()) {
                m_widget->setVisible(args.back().toBool());
                return {};
            }
        }
        throw ComError(DISP_E_MEMBERNOTFOUND);
    }

    QWidget* widget() const { return m_widget; }

private:
    std::weak_ptr<MailClient::State> m_state;
    QString m_name;
    QPointer<QWidget> m_widget;
    std::shared_ptr<HostControls> m_controls;
};

namespace {

class HostCommandBars : public Dispatch {
public:
    explicit HostCommandBars(std::weak_ptr<MailClient::State> state) : m_state(std::move(state)) {}

    Variant invoke(DISPID id, InvokeKind kind, const std::vector<Variant>& args) override {
        auto state = m_state.lock();
        // Unlike the objects that use the state only for logging, this one needs it for the menu
        // bar and the window, so it fails once the client is gone.
        if (!state) throw ComError(E_FAIL);
        if (id == DISPID_COMMANDBARS_ACTIVEMENUBAR && kind == InvokeKind::PropertyGet) {
            state->record(QStringLiteral("CommandBars"), QStringLiteral("get ActiveMenuBar"), args);
            return Variant::fromDispatch(DispatchRef(state->menuBar));
        }
        if (id == DISPID_COMMANDBARS_ADD && kind == InvokeKind::Method) {
            state->record(QStringLiteral("CommandBars"), QStringLiteral("Add"), args);
            const QString name = args.empty() || args[0].isOmitted() ? QString() : args[0].toString();
            // The window is the parent and deletes the toolbar. The command bar made below only
            // watches it through a QPointer.
            auto* bar = new QToolBar(name, state->window.get());
            bar->setObjectName(name);
            bar->setIconSize(QSize(23, 23));
            bar->hide();  // a new bar is shown only when asked to
            state->window->addToolBar(Qt::TopToolBarArea, bar);
            auto controls = std::make_shared<HostControls>(
                m_state, QStringLiteral("CommandBar \"%1\".Controls").arg(name), bar);
            auto commandBar = std::make_shared<HostCommandBar>(m_state, name, bar, controls);
            // Keeps the bar's object and its controls alive after the add-in releases its own
            // reference, and lets toolbars() list the bars in the order they were made.
            state->toolbars.push_back(commandBar);
            return Variant::fromDispatch(DispatchRef(commandBar));
        }
        throw ComError(DISP_E_MEMBERNOTFOUND);
    }

private:
    std::weak_ptr<MailClient::State> m_state;
};

class HostExplorer : public Dispatch {
public:
    explicit HostExplorer(std::weak_ptr<MailClient::State> state)
        : m_bars(std::make_shared<HostCommandBars>(std::move(state))) {}
    Variant invoke(DISPID id, InvokeKind kind, const std::vector<Variant>&) override {
        if (id == DISPID_EXPLORER_COMMANDBARS && kind == InvokeKind::PropertyGet)
            return Variant::fromDispatch(DispatchRef(m_bars));
        throw ComError(DISP_E_MEMBERNOTFOUND);
    }

private:
    // Made once, so repeated gets of CommandBars return the same object.
    std::shared_ptr<HostCommandBars> m_bars;
};

class HostApplication : public Dispatch {
public:
    // Without an explorer the pointer stays null, and a get of ActiveExplorer answers with an
    // empty Variant instead of an error. An add-in has to test the result before using it.
    HostApplication(std::weak_ptr<MailClient::State> state, bool withExplorer)
        : m_explorer(withExplorer ? std::make_shared<HostExplorer>(std::move(state)) : nullptr) {}
    Variant invoke(DISPID id, InvokeKind kind, const std::vector<Variant>&) override {
        if (id == DISPID_APPLICATION_ACTIVEEXPLORER && kind == InvokeKind::PropertyGet)
            return m_explorer ? Variant::fromDispatch(DispatchRef(m_explorer)) : Variant();
        throw ComError(DISP_E_MEMBERNOTFOUND);
    }
    std::shared_ptr<Dispatch> queryInterface(const QString& iid) override {
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_OutlookApplication)
            return shared_from_this();
        return nullptr;
    }

private:
    std::shared_ptr<HostExplorer> m_explorer;
};

}  // namespace

MailClient::MailClient(MailClientOptions options) : m_state(std::make_shared<State>()) {
    m_state->options = options;
    m_state->application = std::make_shared<HostApplication>(m_state, options.withExplorer);
    // From here on a client without an explorer has an application object but neither window nor
    // menu bar, so explorerWindow() returns null and menuActions() an empty list.
    if (!options.withExplorer) return;

    m_state->window = std::make_unique<QMainWindow>();
    QMainWindow* window = m_state->window.get();
    window->setWindowTitle(QStringLiteral("Inbox - Tavrin Mail Client"));
    window->resize(760, 480);
    auto* inbox = new QLabel(QStringLiteral("Inbox"), window);
    inbox->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    inbox->setMargin(12);
    window->setCentralWidget(inbox);

    QMenuBar* bar = window->menuBar();
    auto controls = std::make_shared<HostControls>(m_state, QStringLiteral("MenuBar.Controls"), bar);
    const QStringList titles = {QStringLiteral("&File"), QStringLiteral("&Edit"),  QStringLiteral("&View"),
                                QStringLiteral("&Go"),   QStringLiteral("&Tools"), QStringLiteral("&Actions"),
                                QStringLiteral("&Help")};
    for (int i = 0; i < titles.size(); ++i) {
        const QString label = QStringLiteral("MenuBar.Controls[%1]").arg(i + 1);
        // Index 4 is the fifth title, Tools. With the option off it becomes a plain button, so an
        // add-in that takes item 5 and asks it for the popup interface gets null.
        if (i == 4 && !options.fifthMenuIsPopup) {
            QAction* plain = bar->addAction(titles[i]);
            auto control = std::make_shared<HostControl>(m_state, label, plain, msoControlButton);
            control->bind();
            controls->adopt(control);
            continue;
        }
        QMenu* menu = bar->addMenu(titles[i]);
        // The Exit entry is a bare Qt action and is not adopted as a control, so the File popup
        // reports a Controls count of 0 although its menu shows an entry.
        if (i == 0)
            QObject::connect(menu->addAction(QStringLiteral("E&xit")), &QAction::triggered, window,
                             &QWidget::close);
        // The control wraps the menu's title action, so caption, enabled and visible act on the
        // title in the bar, while popupControls adds to the menu's content.
        auto control = std::make_shared<HostControl>(m_state, label, menu->menuAction(), msoControlPopup);
        control->popupControls =
            std::make_shared<HostControls>(m_state, label + QStringLiteral(".Controls"), menu);
        controls->adopt(control);
    }
    m_state->menuBar = std::make_shared<HostCommandBar>(m_state, QStringLiteral("Menu Bar"), bar, controls);
}

MailClient::~MailClient() {
    // Comes first because an add-in may still unadvise its sinks or reach its controls during
    // OnDisconnection, and these need the window to exist.
    disconnectAddins();
    m_state->toolbars.clear();
    m_state->menuBar.reset();
    // Deletes the toolbars, menus and actions. Control and bar objects that an add-in still holds
    // see their pointers turn null, and their calls fail instead of touching deleted widgets.
    m_state->window.reset();
    m_state->application.reset();
    // Sinks an add-in left connected die with the controls above; only then may it go.
    FreeUnusedLibraries();
}

QMainWindow* MailClient::explorerWindow() const { return m_state->window.get(); }

DispatchRef MailClient::application() const { return DispatchRef(m_state->application); }

bool MailClient::connectAddin(const DispatchRef& addin) {
    try {
        // The arguments are the application, the startup connect mode, an omitted add-in instance
        // and an empty custom value.
        addin.call(DISPID_ONCONNECTION, InvokeKind::Method,
                   {Variant::fromDispatch(application()), Variant::fromI4(ext_cm_Startup), Variant::omitted(),
                    Variant()});
        m_state->log << QStringLiteral("OnConnection: S_OK");
        // Kept only after success, so an add-in that refused the connection is not sent
        // OnDisconnection later.
        m_state->addins.push_back(addin);
        return true;
    } catch (const ComError& e) {
        // The client runs on without the add-in that refused its connection.
        m_state->log << QStringLiteral("OnConnection: 0x%1").arg(quint32(e.code()), 8, 16, QLatin1Char('0'));
        return false;
    }
}

void MailClient::connectAddins() {
    using namespace platform::win;
    HKEY addins;
    // No such key means that no add-ins are registered, which is not treated as an error and
    // leaves no trace in the log.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kAddinsKey, 0, KEY_READ, &addins) != ERROR_SUCCESS) return;
    QString progId;
    // Each subkey's name is the ProgID to create. Entries that are skipped still advance the
    // index, so one bad entry does not hide those after it.
    for (DWORD i = 0; RegEnumKeyExW(addins, i, &progId) == ERROR_SUCCESS; ++i) {
        HKEY entry;
        if (RegOpenKeyExW(addins, progId, 0, KEY_READ, &entry) != ERROR_SUCCESS) continue;
        DWORD loadBehavior = 0;
        DWORD size = sizeof(loadBehavior);
        DWORD type = 0;
        // Loads on a REG_DWORD of exactly 3. A missing value, the number 2 or the string "3"
        // leaves the add-in out.
        const bool load = RegQueryValueExW(entry, QStringLiteral("LoadBehavior"), &type, &loadBehavior,
                                           &size) == ERROR_SUCCESS &&
                          type == REG_DWORD && loadBehavior == 3;
        RegCloseKey(entry);
        if (!load) continue;
        DispatchRef addin;
        HRESULT hr = S_OK;
        // A success that yields no object counts as a failure too. The code is logged as eight
        // hexadecimal digits, and the loop goes on with the next add-in.
        if (!CreateDispatch(progId, addin, &hr) || !addin) {
            m_state->log
                << QStringLiteral("Create %1: 0x%2").arg(progId).arg(quint32(hr), 8, 16, QLatin1Char('0'));
            continue;
        }
        // The result can be dropped because connectAddin logs the outcome. A refused add-in is
        // released when the local reference ends with this round.
        connectAddin(addin);
    }
    RegCloseKey(addins);
}

void MailClient::disconnectAddins() {
    for (const DispatchRef& addin : m_state->addins) {
        // Caught for each add-in separately, so one that fails does not keep the others from being
        // told.
        try {
            addin.call(DISPID_ONDISCONNECTION, InvokeKind::Method,
                       {Variant::fromI4(ext_dm_HostShutdown), Variant()});
            m_state->log << QStringLiteral("OnDisconnection: S_OK");
        } catch (const ComError& e) {
            // Released all the same: the client is going.
            m_state->log
                << QStringLiteral("OnDisconnection: 0x%1").arg(quint32(e.code()), 8, 16, QLatin1Char('0'));
        }
    }
    // The references have to go before the libraries behind them can count as unused. The emptied
    // list also means that the destructor's call, after an explicit one, notifies no add-in twice.
    m_state->addins.clear();
    FreeUnusedLibraries();
}

QList<QToolBar*> MailClient::toolbars() const {
    QList<QToolBar*> bars;
    // Bars whose widget has been deleted give null here and are left out.
    for (const auto& bar : m_state->toolbars)
        if (auto* tb = qobject_cast<QToolBar*>(bar->widget())) bars << tb;
    return bars;
}

// The actions in the order of the bar: the menu titles first, then buttons that add-ins added to
// the bar itself.
QList<QAction*> MailClient::menuActions() const {
    return m_state->window ? m_state->window->menuBar()->actions() : QList<QAction*>();
}

QStringList MailClient::callLog() const { return m_state->log; }

// A value above zero after disconnectAddins() means that an accepted connection was not ended by a
// successful unadvise. Sinks that merely die with their control stay in the count.
int MailClient::openConnections() const { return m_state->openConnections; }

}  // namespace platform::outlook
