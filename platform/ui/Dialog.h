#pragma once

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QRect>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/ui/Kit.h"
#include "platform/ui/Messages.h"

namespace platform::win {
class Window;
}

class QEventLoop;
class QMenu;
class QResizeEvent;
class QTimer;

namespace platform::ui {

class DataExchange;

// What a control of a dialog template is.
enum class ControlKind {
    Static,
    GroupBox,
    Edit,
    MultiEdit,
    PushButton,
    DefPushButton,
    CheckBox,
    Radio,
    ComboDropList,
    ListBox,
    ListCtrl,
    Tree,
    CheckTree,
    DateTime,
    Time,
    UpDown,
    RichEdit,
    Frame,  // an empty static that marks a place (a grid or sheet is made there)
};

// Style bits of a template control.
enum ControlStyle : unsigned {
    Hidden = 0x1,
    Disabled = 0x2,
    Group = 0x4,  // starts a group (radio runs end at the next one)
    ReadOnly = 0x8,
    Password = 0x10,
    Number = 0x20,
    RightAlign = 0x40,
    Sorted = 0x80,
    MultiSelect = 0x100,
    Center = 0x200,
    CheckBoxes = 0x400,
    SingleSelect = 0x800,
    AlwaysShowSelection = 0x1000,
};

// One control of a template; its rectangle in dialog units.
struct ControlSpec {
    int id = 0;
    ControlKind kind = ControlKind::Static;
    QString text;
    QRect dlu;
    unsigned style = 0;
    int limit = 0;  // edits: character limit
};

// A dialog template: caption, size in dialog units and its controls in tab order.
struct DialogTemplate {
    int id = 0;
    QString caption;
    QSize dlu;
    std::vector<ControlSpec> controls;
};

// Templates by number, registered by the windows that own them.
void registerTemplate(const DialogTemplate& dialogTemplate);
const DialogTemplate* findTemplate(int id);

// Dialog units to pixels, with the base units of the dialogs' font (6 x 13).
QRect dluToPixels(const QRect& dlu);
QSize dluToPixels(const QSize& dlu);

// The kit's dialog. Controls are found by their numeric ids; every control notification and
// window message reaches the dialog through WindowProc, the one dispatch point, where the
// handlers registered with on...() run. While UpdateData runs, control notifications are dropped.
class Dialog : public QDialog, public MessageTarget {
    Q_OBJECT
public:
    // templateId 0: no template (controls are added in code).
    explicit Dialog(int templateId = 0, QWidget* parent = nullptr);
    ~Dialog() override;

    int templateId() const { return m_templateId; }

    // Creates the window (its template's controls), runs OnInitDialog and the modal loop, and
    // returns the end code. Under a modal-run script (tests) no loop runs: the script acts on the
    // initialised dialog and the code it ended with is returned (IDCANCEL if none).
    virtual int DoModal();
    // Creates the window as a child or modeless window (no loop); OnInitDialog runs. False when
    // it already exists.
    bool Create(QWidget* parent = nullptr);
    bool windowCreated() const { return m_created; }
    void EndDialog(int code);
    int endCode() const { return m_endCode; }
    bool ended() const { return m_ended; }

    virtual bool OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(DataExchange& dx);
    // Saves (true: controls to members, with validation) or loads (false); false when a field
    // failed, after its message was shown and its control focused.
    bool UpdateData(bool saveAndValidate = true);
    bool inUpdateData() const { return m_exchangeDepth > 0; }

    // The window's handle in the window layer (0 before the window exists): posted and sent
    // messages, WM_COPYDATA and WM_CLOSE from any thread or process reach WindowProc on the GUI
    // thread; FindWindow finds a top-level dialog by its caption.
    HWND GetSafeHwnd() const;

    // Controls.
    QWidget* GetDlgItem(int id) const;
    template <class T>
    T* item(int id) const {
        return qobject_cast<T*>(GetDlgItem(id));
    }
    // Adopts a control made in code under the id; the dialog becomes its parent.
    QWidget* addControl(int id, QWidget* control, const QRect& pixels = {});
    QWidget* createControl(const ControlSpec& spec);
    // Puts a control of the dialog's own class in the place of the template control of that id,
    // as subclassing does: the same id, rectangle, tab place, text, own enabled and shown state,
    // and the styles of its kind (list selection, tree check boxes, edit limit and modes). The
    // template's control is destroyed; false when the dialog has no control of that id.
    bool SubclassDlgItem(int id, QWidget* control);
    // Puts radio buttons firstId..lastId (in id order) in one exclusive run.
    void groupRadios(const std::vector<int>& ids);
    QString GetDlgItemText(int id) const;
    void SetDlgItemText(int id, const QString& text);
    void CheckDlgButton(int id, int check);
    int IsDlgButtonChecked(int id) const;
    void CheckRadioButton(int firstId, int lastId, int checkId);
    void EnableDlgItem(int id, bool enable);
    void ShowDlgItem(int id, bool show);
    QString GetWindowText() const { return windowTitle(); }
    void SetWindowText(const QString& text) { setWindowTitle(text); }
    int MessageBox(const QString& text, const QString& caption = QString(), unsigned style = MB_OK);

    // The message map.
    using CommandHandler = std::function<void()>;
    using NotifyHandler = std::function<LRESULT(NMHDR*)>;
    using MessageHandler = std::function<LRESULT(WPARAM, LPARAM)>;
    void onCommand(int id, int code, CommandHandler handler);
    void onClicked(int id, CommandHandler handler) { onCommand(id, BN_CLICKED, std::move(handler)); }
    void onNotify(int id, int code, NotifyHandler handler);
    void onMessage(unsigned message, MessageHandler handler);

    LRESULT WindowProc(unsigned message, WPARAM wParam, LPARAM lParam) override;
    virtual bool OnCommand(WPARAM wParam, LPARAM lParam);
    virtual bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // Runs a command as if its button had been pressed.
    void dispatchCommand(int id, int code = BN_CLICKED);

    // Timers per window: WM_TIMER (0x113) with the id reaches WindowProc and OnTimer.
    unsigned SetTimer(unsigned id, unsigned milliseconds);
    bool KillTimer(unsigned id);
    virtual void OnTimer(unsigned id);

    // While set, the close box and Alt+F4 do nothing (the system menu's Close is greyed).
    void setCloseDisabled(bool disabled);
    bool closeDisabled() const { return m_closeDisabled; }

    // The id of the default button Enter presses (IDOK unless changed).
    void SetDefID(int id) { m_defaultId = id; }
    int GetDefID() const { return m_defaultId; }

    // Help: F1 (and a sheet's Help button) asks the program's main window, else this dialog,
    // for the topic of the help context: 0x20000 plus the template of the dialog or active page.
    virtual unsigned helpContext() const { return 0x20000u + unsigned(m_templateId); }
    virtual void HtmlHelp(quintptr data, unsigned command);
    // The framework's help call: opens the help file at a topic for the window; a file that is
    // missing or cannot be opened gives "Failed to launch help.". False when it failed.
    static bool CallHtmlHelp(QWidget* window, const QString& file, unsigned command, quintptr topic);
    // The seam tests replace: every help call goes through the handler while one is installed
    // (its result says whether help opened). Returns the handler it replaced.
    using HelpHandler =
        std::function<bool(QWidget* window, const QString& file, unsigned command, quintptr topic)>;
    static HelpHandler setHelpHandler(HelpHandler handler);
    void showHelp();
    static void setMainWindow(Dialog* window);
    static Dialog* mainWindow();
    // The help file the framework opens; a missing file gives its message instead.
    static void setHelpFile(const QString& path);
    static QString helpFile();

    // The window's own system menu (Alt+Space): "Close" first, then what the window appends.
    // Choosing an entry runs OnSysCommand with its id, as WM_SYSCOMMAND does.
    QMenu* GetSystemMenu();
    void AppendSystemMenu(unsigned id, const QString& text);
    void AppendSystemMenuSeparator();
    // Opens the system menu under the caption (what Alt+Space does); it stays open, not modal.
    void ShowSystemMenu();

    // The modal-run seam: while a script is installed, DoModal hands each initialised dialog
    // to it instead of running a loop. Returns the script it replaced.
    using ModalScript = std::function<void(Dialog&)>;
    static ModalScript setModalScript(ModalScript script);

Q_SIGNALS:
    void initialised();

protected:
    bool hasCommandHandler(int id, int code) const { return m_commands.count({id, code}) > 0; }
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void accept() override;
    // Builds the controls of the template (or nothing); called once at creation.
    virtual void createWindow();
    // The modal loop (exec by default) and its end; a window that is never shown runs its own.
    virtual void runModalLoop();
    virtual void endModalLoop(int code);
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // The close box: OnSysCommand(SC_CLOSE).
    virtual void onCloseBox();
    // SC_CLOSE runs the Cancel command by default.
    virtual void OnSysCommand(unsigned command);
    // The client area's new size in pixels after every resize (type SIZE_RESTORED, or
    // SIZE_MINIMIZED / SIZE_MAXIMIZED by the window's state); nothing by default.
    virtual void OnSize(unsigned type, int cx, int cy);
    void resizeEvent(QResizeEvent* event) override;

private:
    void registerWindow();

    int m_templateId;
    std::unique_ptr<platform::win::Window> m_window;
    bool m_created = false;
    bool m_ended = false;
    bool m_inLoop = false;
    int m_endCode = IDCANCEL;
    int m_exchangeDepth = 0;
    int m_defaultId = IDOK;
    bool m_closeDisabled = false;
    QHash<int, QPointer<QWidget>> m_controls;
    std::map<std::pair<int, int>, CommandHandler> m_commands;
    std::map<std::pair<int, int>, NotifyHandler> m_notifies;
    std::map<unsigned, MessageHandler> m_messages;
    std::map<unsigned, QTimer*> m_timers;
    std::vector<int> m_groupRun;
    QMenu* m_systemMenu = nullptr;
};

constexpr unsigned SC_CLOSE = 0xF060;
constexpr unsigned WM_SIZE = 0x0005;
constexpr unsigned WM_SYSCOMMAND = 0x0112;
constexpr unsigned SIZE_RESTORED = 0;
constexpr unsigned SIZE_MINIMIZED = 1;
constexpr unsigned SIZE_MAXIMIZED = 2;
constexpr unsigned HH_HELP_CONTEXT = 0x000F;
inline const QString kHelpFailedText = QStringLiteral("Failed to launch help.");

// A dialog that is the program's main loop and is never shown, however it is asked to show:
// it receives its messages and timers while DoModal runs, until EndDialog.
class HiddenDialog : public Dialog {
    Q_OBJECT
public:
    explicit HiddenDialog(int templateId = 0, QWidget* parent = nullptr);
    void setVisible(bool visible) override;

protected:
    void runModalLoop() override;
    void endModalLoop(int code) override;

private:
    QEventLoop* m_loop = nullptr;
};

// Installs a modal-run script for its lifetime: each DoModal in turn takes the next step
// (a step that leaves the dialog not ended returns IDCANCEL); once the steps run out, dialogs
// end with IDCANCEL. Records the template id of every dialog run.
class ScriptedModalRuns {
public:
    explicit ScriptedModalRuns(std::vector<Dialog::ModalScript> steps = {});
    ~ScriptedModalRuns();
    ScriptedModalRuns(const ScriptedModalRuns&) = delete;
    ScriptedModalRuns& operator=(const ScriptedModalRuns&) = delete;
    void add(Dialog::ModalScript step) { m_steps.push_back(std::move(step)); }
    const std::vector<int>& templates() const { return m_templates; }
    const std::vector<QString>& captions() const { return m_captions; }

private:
    std::vector<Dialog::ModalScript> m_steps;
    std::size_t m_next = 0;
    std::vector<int> m_templates;
    std::vector<QString> m_captions;
    Dialog::ModalScript m_previous;
};

}  // namespace platform::ui
