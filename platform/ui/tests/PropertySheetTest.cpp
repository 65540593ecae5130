/*
 * Runs wizard and tab sheets and checks when pages get their windows, which hooks run in which
 * order, and how the buttons follow. A page gets its window at its first activation, so pages that
 * are never visited are neither built, applied nor reset. LoggingPage writes its hooks to a log
 * shared by all pages of a test, and the tests clear that log between steps to compare one step at
 * a time. Button masks are posted, so the queue has to be drained before buttons are compared.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "platform/ui/Controls.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/PropertySheet.h"

using namespace platform::ui;

namespace {

constexpr int kField = 1100;

// A page that logs its hooks and answers Next as told.
class LoggingPage : public PropertyPage {
public:
    // The page keeps a reference to the log, which must therefore outlive it. The default mask of
    // all ones means that the page sets no buttons.
    LoggingPage(int templateId, QStringList& log, unsigned mask = ~0u)
        : PropertyPage(templateId, QStringLiteral("Page %1").arg(templateId)), m_log(log), m_mask(mask) {}
    // Builds the page's one control in code. The log entry makes a second build visible, which
    // would also lose the text typed into the field.
    void createWindow() override {
        addControl(kField, new Edit, QRect(200, 20, 100, 22));
        m_log << QStringLiteral("create %1").arg(templateId());
    }
    bool OnInitDialog() override {
        m_log << QStringLiteral("init %1").arg(templateId());
        return PropertyPage::OnInitDialog();
    }
    bool OnSetActive() override {
        m_log << QStringLiteral("active %1").arg(templateId());
        if (m_mask != ~0u) GetParentSheet()->SetWizardButtons(m_mask);
        return true;
    }
    // The reply steers the sheet: 0 goes on to the following page, -1 stays, and a template id
    // goes to the page with that id.
    LRESULT OnWizardNext() override {
        m_log << QStringLiteral("next %1").arg(templateId());
        return nextReply;
    }
    LRESULT OnWizardBack() override {
        m_log << QStringLiteral("back %1").arg(templateId());
        return backReply;
    }
    // A false reply keeps the sheet open.
    bool OnWizardFinish() override {
        m_log << QStringLiteral("finish %1").arg(templateId());
        return finishReply;
    }
    void OnReset() override { m_log << QStringLiteral("reset %1").arg(templateId()); }

    LRESULT nextReply = 0;
    LRESULT backReply = 0;
    bool finishReply = true;

private:
    QStringList& m_log;
    unsigned m_mask;
};

// The order of the members matters. The log comes first because the pages refer to it, and the
// sheet comes last so that it is destroyed while its pages still exist.
struct Wizard {
    QStringList log;
    LoggingPage first{132, log, PSWIZB_NEXT};
    LoggingPage second{133, log, PSWIZB_BACK | PSWIZB_NEXT};
    // Has no mask of its own, so the buttons of the page before it stay in force.
    LoggingPage third{135, log};
    LoggingPage last{139, log, PSWIZB_BACK | PSWIZB_FINISH};
    PropertySheet sheet;
    Wizard() {
        sheet.m_psh.dwFlags = PSH_WIZARD97 | PSH_WIZARD | PSH_WATERMARK;
        sheet.m_psh.watermarkBitmap = 168;
        for (LoggingPage* p : {&first, &second, &third, &last}) {
            p->m_psp.dwFlags |= PSP_HIDEHEADER;
            sheet.AddPage(p);
        }
    }
    // The page activated by the click posts its button mask, so the queue is drained before the
    // caller looks at the buttons.
    void press(int id) {
        QTest::mouseClick(sheet.item<QPushButton>(id), Qt::LeftButton);
        drainPosted();
    }
    // Needs both tests, because Next and Finish can be hidden as well as disabled.
    bool enabled(int id) { return sheet.GetDlgItem(id)->isEnabled() && ownVisible(sheet.GetDlgItem(id)); }
};

}  // namespace

TEST(WizardSheet, PagesAreBuiltAtFirstActivationAndHooksRunInOrder) {
    Wizard w;
    ScriptedModalRuns runs({[&](Dialog&) {
        // The first page has posted its buttons by now, but they take effect only here.
        drainPosted();
        EXPECT_EQ(w.log, (QStringList{"create 132", "init 132", "active 132"}));
        EXPECT_FALSE(w.sheet.hasWindow(1));
        EXPECT_FALSE(w.enabled(ID_WIZBACK));
        EXPECT_TRUE(w.enabled(ID_WIZNEXT));
        w.log.clear();

        w.press(ID_WIZNEXT);
        // The old page is asked before the new one is built, so a refusal costs no window.
        EXPECT_EQ(w.log, (QStringList{"next 132", "create 133", "init 133", "active 133"}));
        EXPECT_TRUE(w.enabled(ID_WIZBACK));
        w.sheet.GetPage(1)->item<Edit>(kField)->setText(QStringLiteral("typed"));
        w.log.clear();

        // Back neither builds again nor loses what was typed.
        w.press(ID_WIZBACK);
        w.press(ID_WIZNEXT);
        EXPECT_EQ(w.log, (QStringList{"back 133", "active 132", "next 132", "active 133"}));
        EXPECT_EQ(w.sheet.GetPage(1)->item<Edit>(kField)->text(), "typed");
        w.log.clear();

        // -1 stays; a page that posts nothing keeps the buttons of the page before.
        w.second.nextReply = -1;
        w.press(ID_WIZNEXT);
        EXPECT_EQ(w.sheet.GetActiveIndex(), 1);
        w.second.nextReply = 0;
        w.press(ID_WIZNEXT);
        EXPECT_EQ(w.sheet.GetActiveIndex(), 2);
        EXPECT_EQ(w.sheet.wizardButtons(), PSWIZB_BACK | PSWIZB_NEXT);

        // A template id jumps to that page.
        w.third.nextReply = 139;
        w.press(ID_WIZNEXT);
        EXPECT_EQ(w.sheet.GetActivePage(), &w.last);
        // Finish takes the place of Next on this page.
        EXPECT_FALSE(ownVisible(w.sheet.GetDlgItem(ID_WIZNEXT)));
        EXPECT_TRUE(w.enabled(ID_WIZFINISH));

        w.last.finishReply = false;
        w.press(ID_WIZFINISH);
        EXPECT_FALSE(w.sheet.ended());
        w.last.finishReply = true;
        // Cleared so that the check after DoModal sees the last press alone; it also shows that
        // finishing resets no page.
        w.log.clear();
        QTest::keyClick(&w.sheet, Qt::Key_Return);  // Enter presses Finish once it shows
    }});
    // A finished wizard returns the id of its Finish button, not IDOK.
    EXPECT_EQ(w.sheet.DoModal(), ID_WIZFINISH);
    EXPECT_EQ(w.log, QStringList{"finish 139"});
    EXPECT_EQ(ID_WIZFINISH, 12325);
}

TEST(WizardSheet, ButtonMasksArePostedAndApplied) {
    struct Case {
        unsigned mask;
        bool back, next, nextShown, finish;
    };
    // Mask 0 leaves Next on view but disabled, while PSWIZB_FINISH removes it; hence the separate
    // nextShown column.
    const Case cases[] = {
        {0, false, false, true, false},
        {PSWIZB_NEXT, false, true, true, false},
        {PSWIZB_BACK | PSWIZB_NEXT, true, true, true, false},
        {PSWIZB_BACK | PSWIZB_FINISH, true, false, false, true},
    };
    Wizard w;
    w.sheet.Create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        w.sheet.SetWizardButtons(c.mask);
        drainPosted();
        EXPECT_EQ(w.enabled(ID_WIZBACK), c.back);
        EXPECT_EQ(w.enabled(ID_WIZNEXT), c.next);
        EXPECT_EQ(ownVisible(w.sheet.GetDlgItem(ID_WIZNEXT)), c.nextShown);
        EXPECT_EQ(w.enabled(ID_WIZFINISH), c.finish);
    }
    // With no buttons, Next does nothing.
    w.sheet.applyWizardButtons(0);
    // The command is sent directly and not through the disabled button, so the sheet itself has to
    // refuse it.
    w.sheet.dispatchCommand(ID_WIZNEXT);
    EXPECT_EQ(w.sheet.GetActiveIndex(), 0);
}

TEST(WizardSheet, CancelResetsBuiltPagesAndCloseIsRefusedWhileDisabled) {
    Wizard w;
    ScriptedModalRuns runs({[&](Dialog&) {
        // Builds the second page. The third and fourth never get a window, so the cancel below
        // resets only 132 and 133.
        w.press(ID_WIZNEXT);
        // While closing is disabled, close() leaves the sheet running and resets nothing.
        w.sheet.setCloseDisabled(true);
        w.sheet.close();
        EXPECT_FALSE(w.sheet.ended());
        w.sheet.setCloseDisabled(false);
        w.log.clear();
        w.sheet.close();
    }});
    EXPECT_EQ(w.sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(w.log, (QStringList{"reset 132", "reset 133"}));
}

TEST(WizardSheet, ACancelHookRunsBeforeTheStandardClose) {
    struct Sheet : PropertySheet {
        Sheet() {
            // This handler replaces the standard Cancel, so the sheet closes only through its own
            // pressCancel call. It stores 1 if the sheet was still open at that point, -1 if not,
            // and 0 remains if it never ran.
            onClicked(IDCANCEL, [this] {
                resetsBefore = ended() ? -1 : 1;
                pressCancel();
            });
        }
        int resetsBefore = 0;
    };
    QStringList log;
    LoggingPage page(132, log);
    Sheet sheet;
    sheet.m_psh.dwFlags = PSH_WIZARD;
    sheet.AddPage(&page);
    ScriptedModalRuns runs({[&](Dialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }});
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(sheet.resetsBefore, 1);
}

TEST(TabSheet, AChildSheetBuildsATabsWindowOnlyWhenItIsShown) {
    QStringList log;
    LoggingPage general(150, log), senders(151, log), types(153, log);
    // Declared before the sheet so that the sheet is destroyed first. A Qt parent deletes the
    // children it still has, which must not happen to an object on the stack.
    QWidget host;
    host.resize(700, 500);
    PropertySheet sheet;
    sheet.AddPage(&general);
    sheet.AddPage(&senders);
    sheet.AddPage(&types);
    // The first page is active as soon as the child sheet exists, so its window is built here
    // already.
    ASSERT_TRUE(sheet.CreateAsChild(&host, QRect(190, 115, 465, 290)));
    EXPECT_TRUE(sheet.hasWindow(0));
    EXPECT_FALSE(sheet.hasWindow(1));
    EXPECT_FALSE(sheet.hasWindow(2));
    EXPECT_EQ(sheet.geometry(), QRect(190, 115, 465, 290));
    EXPECT_EQ(sheet.GetDlgItem(IDOK), nullptr);  // no buttons of its own
    // Goes straight from the first page to the third, so the one between stays without a window.
    sheet.SetActivePage(2);
    EXPECT_TRUE(sheet.hasWindow(2));
    EXPECT_FALSE(sheet.hasWindow(1));
    EXPECT_EQ(log,
              (QStringList{"create 150", "init 150", "active 150", "create 153", "init 153", "active 153"}));
    EXPECT_EQ(general.GetParentSheet(), &sheet);
}

TEST(TabSheet, ModalTabsApplyEveryBuiltPageOnOk) {
    struct ApplyPage : PropertyPage {
        using PropertyPage::PropertyPage;
        bool OnApply() override {
            ++applied;
            return true;
        }
        int applied = 0;
    };
    struct MainSheet : PropertySheet {
        using PropertySheet::PropertySheet;
        // Records the help request instead of opening a help window.
        void HtmlHelp(quintptr data, unsigned command) override { helped.push_back({data, command}); }
        std::vector<std::pair<quintptr, unsigned>> helped;
    };
    ApplyPage rules(129, QStringLiteral("Rules")), tools(130, QStringLiteral("Tools"));
    MainSheet sheet(QStringLiteral("Tavrin"));
    sheet.m_psh.dwFlags = PSH_HASHELP;
    sheet.AddPage(&rules);
    sheet.AddPage(&tools);
    ScriptedModalRuns runs({[&](Dialog& d) {
        EXPECT_FALSE(d.GetDlgItem(ID_APPLY_NOW)->isEnabled());
        // Marking a page as modified enables Apply, and a successful apply disables it again.
        rules.SetModified(true);
        EXPECT_TRUE(d.GetDlgItem(ID_APPLY_NOW)->isEnabled());
        d.dispatchCommand(ID_APPLY_NOW);
        EXPECT_EQ(rules.applied, 1);
        EXPECT_FALSE(d.GetDlgItem(ID_APPLY_NOW)->isEnabled());
        QTest::keyClick(&d, Qt::Key_F1);
        ASSERT_EQ(sheet.helped.size(), 1u);
        // The help context is 0x20000 plus the template id of the active page: 129 is 0x81, which
        // gives 0x20081.
        EXPECT_EQ(sheet.helped[0].first, 0x20000u + 129);
        EXPECT_EQ(sheet.helped[0].second, HH_HELP_CONTEXT);
        d.dispatchCommand(IDOK);
    }});
    EXPECT_EQ(sheet.DoModal(), IDOK);
    // Once for Apply and once for OK, which applies a built page again even though nothing was
    // modified in between.
    EXPECT_EQ(rules.applied, 2);
    EXPECT_EQ(tools.applied, 0);  // never shown, never built
    EXPECT_FALSE(sheet.hasWindow(1));
}

TEST(WizardSheet, ASheetThatOwnsItsPagesDestroysThemFirst) {
    struct OwningSheet : PropertySheet {
        OwningSheet() {
            m_psh.dwFlags = PSH_WIZARD;
            for (int id : {132, 133}) {
                pages.push_back(std::make_unique<LoggingPage>(id, log));
                AddPage(pages.back().get());
            }
        }
        // Destroys the pages before the base class destructor runs, so that destructor meets page
        // pointers that are no longer valid.
        ~OwningSheet() override { pages.clear(); }
        // Declared before the pages, which hold references to it, so it is also destroyed after
        // them.
        QStringList log;
        std::vector<std::unique_ptr<LoggingPage>> pages;
    };
    auto sheet = std::make_unique<OwningSheet>();
    sheet->Create();
    // Moves on to the second page so that both pages have a window when the sheet is destroyed.
    sheet->dispatchCommand(ID_WIZNEXT);
    EXPECT_TRUE(sheet->hasWindow(1));
    sheet.reset();  // must not touch the pages already gone
}
