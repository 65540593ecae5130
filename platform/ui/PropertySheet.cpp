/*
 * Builds and runs dialogs made of several pages, as a wizard or as tabs. AddPage collects the
 * pages, createWindow lays out the frame and OnInitDialog shows the start page; later page changes
 * also end in activate, which creates a page's window on first use. Button clicks arrive in
 * OnCommand and go to the press methods, which consult the active page's virtual hooks before
 * moving or closing. An index into m_pages is also the tab index, and m_active has to match the
 * page on show, because a refused tab change is undone from it.
 */
#include "platform/ui/PropertySheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/ui/Controls.h"
#include "platform/ui/Resources.h"

namespace platform::ui {

namespace {
constexpr int kButtonRowHeight = 44;
constexpr int kWatermarkWidth = 165;
}  // namespace

// ---- page

PropertyPage::PropertyPage(int templateId, const QString& caption) : Dialog(templateId), m_caption(caption) {
    // An empty caption falls back to the template's; if the template isn't found either, it stays
    // empty.
    if (m_caption.isEmpty()) {
        if (const DialogTemplate* t = findTemplate(templateId)) m_caption = t->caption;
    }
}

bool PropertyPage::OnSetActive() { return true; }
bool PropertyPage::OnKillActive() { return true; }
LRESULT PropertyPage::OnWizardNext() { return 0; }
LRESULT PropertyPage::OnWizardBack() { return 0; }
bool PropertyPage::OnWizardFinish() { return true; }
bool PropertyPage::OnQueryCancel() { return true; }
void PropertyPage::OnReset() {}
bool PropertyPage::OnApply() {
    m_modified = false;
    return true;
}

// This can switch Apply on but never off: SetModified(false) leaves the button as it is, because
// another page may still have changes. pressApply is what disables it again.
void PropertyPage::SetModified(bool changed) {
    m_modified = changed;
    if (m_sheet && !m_sheet->isWizard())
        if (QWidget* apply = m_sheet->GetDlgItem(ID_APPLY_NOW))
            apply->setEnabled(changed || apply->isEnabled());
}

// ---- sheet

PropertySheet::PropertySheet(const QString& caption, QWidget* parent, int selectPage)
    : Dialog(0, parent), m_startPage(selectPage) {
    setWindowTitle(caption);
}

PropertySheet::~PropertySheet() {
    // The pages belong to their owner; take their windows back before ours go.
    for (const QPointer<PropertyPage>& page : m_pages) {
        if (page && page->parentWidget()) page->setParent(nullptr);
    }
}

// Before the window exists the page is only recorded, and createWindow makes its tab. Once the
// tabs exist, an empty holder is added here so that tab and page indexes stay equal.
void PropertySheet::AddPage(PropertyPage* page) {
    page->m_sheet = this;
    m_pages.push_back(page);
    if (m_tabs) {
        auto* holder = new QWidget;
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        m_tabs->addTab(holder, page->caption());
    }
}

PropertyPage* PropertySheet::GetPage(int index) const {
    // The result is also null for a valid index whose page has been destroyed, since the QPointer
    // clears itself. Callers have to check it.
    return index >= 0 && index < int(m_pages.size()) ? m_pages[index] : nullptr;
}

int PropertySheet::GetPageIndex(const PropertyPage* page) const {
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i].data() == page) return int(i);
    return -1;
}

int PropertySheet::indexOfTemplate(int templateId) const {
    for (std::size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i] && m_pages[i]->templateId() == templateId) return int(i);
    return -1;
}

bool PropertySheet::hasWindow(int index) const {
    PropertyPage* page = GetPage(index);
    return page && page->windowCreated();
}

void PropertySheet::createWindow() {
    const bool wizard = isWizard() && !m_child;
    // This is the minimum page area; it grows to the largest template, so the frame never has to
    // resize when pages change.
    QSize pageSize(675, 426);
    for (const QPointer<PropertyPage>& page : m_pages)
        if (const DialogTemplate* t = findTemplate(page->templateId()); t && t->dlu.isValid()) {
            pageSize = pageSize.expandedTo(dluToPixels(t->dlu));
        }
    if (m_psh.watermarkBitmap) m_watermark = Resources::bitmap(m_psh.watermarkBitmap);
    if (m_psh.headerBitmap) m_header = Resources::bitmap(m_psh.headerBitmap);

    if (wizard) {
        m_stack = new QStackedWidget(this);
        m_stack->setGeometry(0, 0, pageSize.width(), pageSize.height());
    } else {
        m_tabs = new QTabWidget(this);
        for (const QPointer<PropertyPage>& page : m_pages) {
            // Each tab starts as an empty holder with a layout. ensurePageWindow puts the real
            // page in when the tab is first activated.
            auto* holder = new QWidget;
            auto* layout = new QVBoxLayout(holder);
            layout->setContentsMargins(0, 0, 0, 0);
            m_tabs->addTab(holder, page->caption());
        }
        // Connected after the tabs are added, because adding the first one changes the current
        // index and would activate a page too early.
        connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
            if (index == m_active || index < 0) return;
            PropertyPage* old = GetActivePage();
            if (old && !old->OnKillActive()) {
                // The tab has already switched when the signal arrives, so a refusal means
                // switching back. Without the blocker that would enter this handler again.
                const QSignalBlocker block(m_tabs);
                m_tabs->setCurrentIndex(m_active);
                return;
            }
            activate(index);
        });
    }
    if (m_child) return;

    // With the minimum page of 675 by 426, a wizard's line sits at 426 and a tabbed sheet's at
    // 456. Adding the button row gives fixed sizes of 675 by 470 and 689 by 500.
    const int top = wizard ? pageSize.height() : pageSize.height() + 30;
    if (!wizard) m_tabs->setGeometry(7, 7, pageSize.width(), pageSize.height() + 24);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(0, top, pageSize.width() + (wizard ? 0 : 14), 2);
    struct Spec {
        int id;
        const char* text;
    };
    const std::vector<Spec> buttons =
        wizard ? std::vector<Spec>{{ID_WIZBACK, "< &Back"},
                                   {ID_WIZNEXT, "&Next >"},
                                   {ID_WIZFINISH, "Finish"},
                                   {IDCANCEL, "Cancel"},
                                   {IDHELP, "&Help"}}
               : std::vector<Spec>{
                     {IDOK, "OK"}, {IDCANCEL, "Cancel"}, {ID_APPLY_NOW, "&Apply"}, {IDHELP, "Help"}};
    const int width = wizard ? pageSize.width() : pageSize.width() + 14;
    int x = width - 8;
    // Buttons are placed from right to left, and hidden ones take no room. In a wizard 675 wide
    // without Help, x starts at 667; Cancel lands at 587, Finish and Next at 501, and Back at 421.
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
        auto* b = new Button;
        b->setText(QString::fromLatin1(it->text));
        const bool hidden = (it->id == IDHELP && !(m_psh.dwFlags & PSH_HASHELP)) ||
                            (it->id == ID_APPLY_NOW && (m_psh.dwFlags & PSH_NOAPPLYNOW));
        // Finish shares Next's place; only one of them shows at a time.
        if (!hidden && it->id != ID_WIZFINISH) x -= 80;
        addControl(it->id, b, QRect(x, top + 10, 75, 24));
        if (it->id == ID_WIZFINISH) b->setGeometry(x - 80, top + 10, 75, 24);
        if (it->id == IDCANCEL || it->id == ID_WIZBACK) x -= 6;
        if (hidden) b->hide();
    }
    if (wizard) {
        if (QWidget* finish = GetDlgItem(ID_WIZFINISH))
            finish->setGeometry(GetDlgItem(ID_WIZNEXT)->geometry());
        // m_mask may already hold a mask applied before the buttons existed; this brings it into
        // effect.
        applyWizardButtons(m_mask);
    } else if (QWidget* apply = GetDlgItem(ID_APPLY_NOW)) {
        // Nothing has changed yet; a page's SetModified(true) enables it.
        apply->setEnabled(false);
        if (auto* ok = qobject_cast<QPushButton*>(GetDlgItem(IDOK))) ok->setDefault(true);
    }
    setFixedSize(width, top + kButtonRowHeight);
}

bool PropertySheet::OnInitDialog() {
    if (!m_pages.empty()) {
        // An out-of-range start page is clamped: with three pages, 7 becomes 2.
        const int start = qBound(0, m_startPage, int(m_pages.size()) - 1);
        if (m_tabs) {
            // m_active is still -1 here, so an unblocked signal would activate the page once
            // through the handler and again below, calling OnSetActive twice.
            const QSignalBlocker block(m_tabs);
            m_tabs->setCurrentIndex(start);
        }
        activate(start);
    }
    return true;
}

bool PropertySheet::CreateAsChild(QWidget* parent, const QRect& pixels) {
    // Must be set before Create, because createWindow reads it to choose tabs even for a wizard
    // sheet and to leave out the button row.
    m_child = true;
    setWindowFlags(Qt::Widget);
    if (!Create(parent)) return false;
    setGeometry(pixels);
    m_tabs->setGeometry(0, 0, pixels.width(), pixels.height());
    show();
    return true;
}

void PropertySheet::ensurePageWindow(int index) {
    PropertyPage* page = GetPage(index);
    if (!page || page->windowCreated()) return;
    if (m_stack) {
        page->Create(m_stack);
        m_stack->addWidget(page);
    } else if (m_tabs) {
        QWidget* holder = m_tabs->widget(index);
        page->Create(holder);
        holder->layout()->addWidget(page);
    }
}

// Makes the page current without asking the outgoing one; the tab handler and pressNext call
// OnKillActive beforehand. The window is created first, so OnSetActive can rely on the page's
// controls. Its return value is not used.
bool PropertySheet::activate(int index) {
    PropertyPage* page = GetPage(index);
    if (!page) return false;
    ensurePageWindow(index);
    m_active = index;
    if (m_stack)
        m_stack->setCurrentWidget(page);
    else if (m_tabs && m_tabs->currentIndex() != index) {
        // m_active is already the new index, and the blocker keeps the tab handler out of a change
        // made by the program.
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
    page->show();
    page->OnSetActive();
    update();
    return true;
}

bool PropertySheet::SetActivePage(int index) {
    if (!GetPage(index)) return false;
    // Before the window exists, the index is only stored as the start page, and OnInitDialog
    // activates it.
    if (!windowCreated()) {
        m_startPage = index;
        return true;
    }
    return activate(index);
}

// The mask travels in lParam and is applied when the queue is next run, so wizardButtons() returns
// the old mask until then.
void PropertySheet::SetWizardButtons(unsigned mask) { PostMessage(this, PSM_SETWIZBUTTONS, 0, LPARAM(mask)); }

// Finish and Next are never shown together. PSWIZB_BACK | PSWIZB_FINISH hides Next and makes an
// enabled Finish the default button; PSWIZB_DISABLEDFINISH alone shows Finish greyed.
void PropertySheet::applyWizardButtons(unsigned mask) {
    m_mask = mask;
    QWidget* back = GetDlgItem(ID_WIZBACK);
    QWidget* next = GetDlgItem(ID_WIZNEXT);
    QWidget* finish = GetDlgItem(ID_WIZFINISH);
    // Without the wizard buttons only the mask is remembered, for createWindow to apply later.
    if (!back || !next || !finish) return;
    back->setEnabled(mask & PSWIZB_BACK);
    const bool finishShown = mask & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH);
    finish->setVisible(finishShown);
    finish->setEnabled(mask & PSWIZB_FINISH);
    next->setVisible(!finishShown);
    next->setEnabled(mask & PSWIZB_NEXT);
    SetDefID(finishShown ? ID_WIZFINISH : ID_WIZNEXT);
}

void PropertySheet::SetFinishText(const QString& text) {
    if (auto* finish = item<QPushButton>(ID_WIZFINISH)) finish->setText(text);
    // Takes effect at once, keeping only the Back bit: Back and Next becomes Back and Finish.
    applyWizardButtons(PSWIZB_FINISH | (m_mask & PSWIZB_BACK));
}

LRESULT PropertySheet::WindowProc(unsigned message, WPARAM wParam, LPARAM lParam) {
    if (message == PSM_SETWIZBUTTONS) {
        applyWizardButtons(unsigned(lParam));
        return 0;
    }
    return Dialog::WindowProc(message, wParam, lParam);
}

bool PropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    // The base class takes anything that is not a click, any command with a handler of its own,
    // and commands sent by a control (lParam is not 0) while inUpdateData() holds. The first check
    // on handlers lets a subclass replace a button's standard action and still call the press
    // method itself.
    if (code != BN_CLICKED || hasCommandHandler(id, code) || (lParam != 0 && inUpdateData()))
        return Dialog::OnCommand(wParam, lParam);
    switch (id) {
        case ID_WIZBACK:
            pressBack();
            return true;
        case ID_WIZNEXT:
            pressNext();
            return true;
        case ID_WIZFINISH:
            pressFinish();
            return true;
        case IDCANCEL:
            pressCancel();
            return true;
        case IDOK:
            pressOk();
            return true;
        case ID_APPLY_NOW:
            pressApply();
            return true;
        case IDHELP:
            pressHelp();
            return true;
        default:
            return Dialog::OnCommand(wParam, lParam);
    }
}

void PropertySheet::pressBack() {
    PropertyPage* page = GetActivePage();
    if (!page) return;
    // The press methods are public and can be called without a click, so the disabled state is
    // checked here too.
    if (QWidget* b = GetDlgItem(ID_WIZBACK); b && !b->isEnabled()) return;
    const LRESULT r = page->OnWizardBack();
    if (r == -1) return;
    // On the first page a reply of 0 gives -1, and so does an unknown template id; both leave the
    // page where it is.
    const int target = r == 0 ? m_active - 1 : indexOfTemplate(int(r));
    if (target < 0) return;
    activate(target);
}

void PropertySheet::pressNext() {
    PropertyPage* page = GetActivePage();
    if (!page) return;
    if (QWidget* b = GetDlgItem(ID_WIZNEXT); b && !b->isEnabled()) return;
    const LRESULT r = page->OnWizardNext();
    if (r == -1) return;
    // With three pages, 0 from the last one gives 3, which is out of range, so nothing happens.
    // OnKillActive is asked only once a valid target is known.
    const int target = r == 0 ? m_active + 1 : indexOfTemplate(int(r));
    if (target < 0 || target >= GetPageCount()) return;
    if (!page->OnKillActive()) return;
    activate(target);
}

void PropertySheet::pressFinish() {
    PropertyPage* page = GetActivePage();
    if (!page) return;
    if (QWidget* b = GetDlgItem(ID_WIZFINISH); b && !b->isEnabled()) return;
    if (!page->OnWizardFinish()) return;
    EndDialog(ID_WIZFINISH);
}

void PropertySheet::pressCancel() {
    // Only the active page can veto, but OnReset then goes to each page whose window was created.
    // Pages never shown have no input to discard.
    if (PropertyPage* page = GetActivePage(); page && !page->OnQueryCancel()) return;
    for (const QPointer<PropertyPage>& page : m_pages)
        if (page && page->windowCreated()) page->OnReset();
    EndDialog(IDCANCEL);
}

void PropertySheet::pressOk() {
    if (PropertyPage* page = GetActivePage(); page && !page->OnKillActive()) return;
    // Pages apply in order and the first refusal keeps the sheet open; pages before it have
    // already applied by then.
    for (const QPointer<PropertyPage>& page : m_pages)
        if (page && page->windowCreated() && !page->OnApply()) return;
    EndDialog(IDOK);
}

void PropertySheet::pressApply() {
    if (PropertyPage* page = GetActivePage(); page && !page->OnKillActive()) return;
    for (const QPointer<PropertyPage>& page : m_pages)
        if (page && page->windowCreated() && !page->OnApply()) return;
    // Reached only when no page refused, so after a refusal Apply stays enabled for another try.
    if (QWidget* apply = GetDlgItem(ID_APPLY_NOW)) apply->setEnabled(false);
}

void PropertySheet::pressHelp() { showHelp(); }

unsigned PropertySheet::helpContext() const {
    PropertyPage* page = GetActivePage();
    return page ? page->helpContext() : Dialog::helpContext();
}

void PropertySheet::paintEvent(QPaintEvent* event) {
    Dialog::paintEvent(event);
    PropertyPage* page = GetActivePage();
    // The watermark is for wizards only, on pages with PSP_HIDEHEADER. The flag is read at each
    // paint, and the update() in activate makes the picture follow the page.
    if (!m_stack || !page) return;
    QPainter painter(this);
    if ((page->m_psp.dwFlags & PSP_HIDEHEADER) && !m_watermark.isNull())
        painter.drawPixmap(0, 0, m_watermark.scaled(kWatermarkWidth, m_stack->height()));
}

}  // namespace platform::ui
