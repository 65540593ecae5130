#pragma once

#include <QPixmap>

#include "platform/ui/Dialog.h"

class QStackedWidget;
class QTabWidget;
class QLabel;

namespace platform::ui {

class PropertySheet;

constexpr unsigned PSH_WIZARD = 0x20;
constexpr unsigned PSH_HASHELP = 0x200;
constexpr unsigned PSH_NOAPPLYNOW = 0x80;
constexpr unsigned PSH_WIZARD97 = 0x01000000;
constexpr unsigned PSH_WATERMARK = 0x8000;
constexpr unsigned PSH_HEADER = 0x80000;
constexpr unsigned PSP_HIDEHEADER = 0x800;
constexpr unsigned PSM_SETWIZBUTTONS = WM_USER + 112;

// A page of a property sheet: a dialog whose window the sheet creates at its first showing
// (OnInitDialog runs before its first OnSetActive). Activation moves no data: the controls
// keep what the user typed when the user goes Back and on again.
class PropertyPage : public Dialog {
    Q_OBJECT
public:
    explicit PropertyPage(int templateId = 0, const QString& caption = {});

    struct PageHeader {
        unsigned dwFlags = 0;
    } m_psp;

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption) { m_caption = caption; }
    // The sheet the page belongs to (its parent window); null before it was added.
    PropertySheet* GetParentSheet() const { return m_sheet; }

    virtual bool OnSetActive();
    virtual bool OnKillActive();
    // 0 goes on to the next page, -1 stays, any other value shows the page of that template.
    virtual LRESULT OnWizardNext();
    virtual LRESULT OnWizardBack();
    // True ends the wizard with ID_WIZFINISH.
    virtual bool OnWizardFinish();
    virtual bool OnQueryCancel();
    virtual void OnReset();
    virtual bool OnApply();
    void SetModified(bool changed = true);
    bool isModified() const { return m_modified; }

private:
    friend class PropertySheet;
    PropertySheet* m_sheet = nullptr;
    QString m_caption;
    bool m_modified = false;
};

// A property sheet: as a wizard (Back, Next, Finish, Cancel, Help; the button masks), as a
// tabbed dialog (OK, Cancel, Apply, Help), or as a child window with tabs and no buttons.
// The pages are not owned. Buttons are found by their ids like any control.
class PropertySheet : public Dialog {
    Q_OBJECT
public:
    explicit PropertySheet(const QString& caption = {}, QWidget* parent = nullptr, int selectPage = 0);
    ~PropertySheet() override;

    struct SheetHeader {
        unsigned dwFlags = 0;
        int watermarkBitmap = 0;
        int headerBitmap = 0;
    } m_psh;

    void AddPage(PropertyPage* page);
    int GetPageCount() const { return int(m_pages.size()); }
    PropertyPage* GetPage(int index) const;
    int GetPageIndex(const PropertyPage* page) const;
    int GetActiveIndex() const { return m_active; }
    PropertyPage* GetActivePage() const { return GetPage(m_active); }
    bool SetActivePage(int index);
    bool SetActivePage(PropertyPage* page) { return SetActivePage(GetPageIndex(page)); }
    // Whether a page's window exists (it was shown at least once).
    bool hasWindow(int index) const;
    bool isWizard() const { return m_psh.dwFlags & PSH_WIZARD; }

    // Posts the button mask to the sheet, as pages do; the buttons change when it is taken.
    void SetWizardButtons(unsigned mask);
    void applyWizardButtons(unsigned mask);
    unsigned wizardButtons() const { return m_mask; }
    void SetFinishText(const QString& text);

    // Makes the sheet a child window with tabs at a pixel rectangle of parent; pages' windows
    // are created when their tab is first shown.
    bool CreateAsChild(QWidget* parent, const QRect& pixels);

    bool OnInitDialog() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(unsigned message, WPARAM wParam, LPARAM lParam) override;
    unsigned helpContext() const override;

    // The standard handling of the sheet's commands, for subclasses that hook them.
    void pressBack();
    void pressNext();
    void pressFinish();
    void pressCancel();
    void pressOk();
    void pressApply();
    void pressHelp();

protected:
    void createWindow() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ensurePageWindow(int index);
    bool activate(int index);
    int indexOfTemplate(int templateId) const;

    // Pages may be destroyed by their owner before the sheet.
    std::vector<QPointer<PropertyPage>> m_pages;
    int m_active = -1;
    int m_startPage = 0;
    unsigned m_mask = PSWIZB_BACK | PSWIZB_NEXT;
    bool m_child = false;
    QStackedWidget* m_stack = nullptr;
    QTabWidget* m_tabs = nullptr;
    QWidget* m_buttonRow = nullptr;
    QPixmap m_watermark;
    QPixmap m_header;
};

}  // namespace platform::ui
