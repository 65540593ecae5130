/*
 * Exercises the dialog layer without a user: one registered template, one dialog class that ties
 * its controls to members, and tests that load, save, dispatch and end it. Data goes from members
 * to controls in UpdateData(false) and back in UpdateData(true), both through the same
 * DoDataExchange, whose recorded order shows how far a pass came. Modal runs and message boxes are
 * answered by scripted objects, which have to exist before the call they answer. The fixture
 * registers the template once for the suite and sets the program title before each test, because
 * box captions are compared with it.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include "platform/ui/Controls.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"

using namespace platform::ui;

namespace {

constexpr int kName = 1007, kCount = 1203, kFlag = 1010, kRadio1 = 1020, kRadio2 = 1021, kRadio3 = 1022,
              kOther1 = 1030, kOther2 = 1031, kKind = 1079, kHidden = 1040;

void registerTestTemplate() {
    DialogTemplate t;
    t.id = 9001;
    t.caption = QStringLiteral("Options");
    t.dlu = QSize(200, 120);
    // Group opens a new run of controls and a 0 continues it: kRadio1 to kRadio3 are one radio
    // group, kOther1 and kOther2 the next. Dropping the flag on kOther1 would join the two runs,
    // and the radio indexes the tests expect would no longer hold.
    t.controls = {
        {kName, ControlKind::Edit, {}, QRect(10, 10, 100, 12), Group},
        {kCount, ControlKind::Edit, {}, QRect(10, 26, 40, 12), Number | RightAlign},
        {kFlag, ControlKind::CheckBox, QStringLiteral("Flag"), QRect(10, 42, 60, 10), Group},
        {kRadio1, ControlKind::Radio, QStringLiteral("One"), QRect(10, 56, 40, 10), Group},
        {kRadio2, ControlKind::Radio, QStringLiteral("Two"), QRect(50, 56, 40, 10), 0},
        {kRadio3, ControlKind::Radio, QStringLiteral("Three"), QRect(90, 56, 40, 10), 0},
        {kOther1, ControlKind::Radio, QStringLiteral("A"), QRect(10, 70, 40, 10), Group},
        {kOther2, ControlKind::Radio, QStringLiteral("B"), QRect(50, 70, 40, 10), 0},
        {kKind, ControlKind::ComboDropList, {}, QRect(10, 84, 80, 60), Group},
        {kHidden, ControlKind::Static, QStringLiteral("hidden"), QRect(100, 84, 40, 10), Hidden},
        {IDOK, ControlKind::DefPushButton, QStringLiteral("OK"), QRect(90, 100, 50, 14), Group},
        {IDCANCEL, ControlKind::PushButton, QStringLiteral("Cancel"), QRect(145, 100, 50, 14), 0},
    };
    registerTemplate(t);
}

// A dialog with members exchanged in a fixed order, counting the notifications it takes.
class OptionsDialog : public Dialog {
public:
    // The handlers are attached before any window exists, so a notification let through during the
    // first load would already be counted.
    OptionsDialog() : Dialog(9001) {
        onCommand(kName, EN_CHANGE, [this] {
            ++nameChanges;
            // A handler that writes back would recurse if the exchange let it through.
            if (writeBackOnChange) UpdateData(true);
        });
        onClicked(kFlag, [this] { ++flagClicks; });
        onCommand(kKind, CBN_SELCHANGE, [this] { ++kindChanges; });
    }
    // The entries must be in the combo before the base call, because that call loads the members
    // and can only select an entry that is already there.
    bool OnInitDialog() override {
        item<ComboBox>(kKind)->AddString(QStringLiteral("Daily"));
        item<ComboBox>(kKind)->AddString(QStringLiteral("Weekly"));
        item<ComboBox>(kKind)->AddString(QStringLiteral("Monthly"));
        ++inits;
        return Dialog::OnInitDialog();
    }
    // Runs for loading and for saving alike. Each label is added before its field is exchanged,
    // and a field that fails ends the pass, so the last label names the field that stopped it; a
    // blank count leaves "count" at the end.
    void DoDataExchange(DataExchange& dx) override {
        order.clear();
        order << QStringLiteral("name");
        dx.Text(kName, name);
        // The length check follows the exchange of the same control. Ten characters pass; "Eleven
        // char" has eleven and fails.
        dx.MaxChars(kName, name, 10);
        order << QStringLiteral("count");
        dx.Text(kCount, count);
        order << QStringLiteral("flag");
        dx.Check(kFlag, flag);
        order << QStringLiteral("radio");
        // The exchange names only the first button of a group and the member is a zero-based index
        // within it: radio 2 checks kRadio3, other 0 checks kOther1.
        dx.Radio(kRadio1, radio);
        dx.Radio(kOther1, other);
        order << QStringLiteral("kind");
        dx.CBString(kKind, kind);
    }

    QString name = QStringLiteral("Preset");
    std::uint32_t count = 5;
    int flag = 1;
    int radio = 2;
    int other = 0;
    // A lower-case beginning of "Weekly", so loading it shows that the combo matches by prefix and
    // ignores case.
    QString kind = QStringLiteral("week");
    QStringList order;
    int nameChanges = 0, flagClicks = 0, kindChanges = 0, inits = 0;
    bool writeBackOnChange = false;
};

class DialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerTestTemplate(); }
    void SetUp() override { setProgramTitle(QStringLiteral("Tavrin for Attachment Management")); }
};

}  // namespace

TEST_F(DialogTest, LoadShowsMembersAndPrefixSelectsTheCombo) {
    OptionsDialog dlg;
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.inits, 1);
    EXPECT_EQ(dlg.GetDlgItemText(kName), "Preset");
    EXPECT_EQ(dlg.GetDlgItemText(kCount), "5");
    EXPECT_EQ(dlg.IsDlgButtonChecked(kFlag), BST_CHECKED);
    EXPECT_EQ(dlg.IsDlgButtonChecked(kRadio3), BST_CHECKED);
    EXPECT_EQ(dlg.IsDlgButtonChecked(kOther1), BST_CHECKED);  // groups are separate runs
    EXPECT_EQ(dlg.item<ComboBox>(kKind)->GetCurSel(), 1);
    EXPECT_EQ(dlg.windowTitle(), "Options");
    EXPECT_EQ(dlg.GetDlgItem(kName)->objectName(), QString::number(kName));
    // QWidget::isVisible also depends on the parents being shown, so the control's own state is
    // asked instead.
    EXPECT_FALSE(ownVisible(dlg.GetDlgItem(kHidden)));

    // No entry begins with the text: the selection stays.
    dlg.kind = QStringLiteral("Yearly");
    dlg.UpdateData(false);
    EXPECT_EQ(dlg.item<ComboBox>(kKind)->GetCurSel(), 1);
    // Saving takes the text of the selected entry, which replaces the member's "Yearly" that
    // matched nothing.
    dlg.UpdateData(true);
    EXPECT_EQ(dlg.kind, "Weekly");
}

TEST_F(DialogTest, NoNotificationIsDispatchedWhileTheExchangeRuns) {
    OptionsDialog dlg;
    // Set before Create, so a notification during the first load would start a second exchange
    // inside the running one.
    dlg.writeBackOnChange = true;
    dlg.Create();
    EXPECT_EQ(dlg.nameChanges, 0);  // the load in OnInitDialog set the text
    dlg.name = QStringLiteral("Other");
    dlg.UpdateData(false);
    EXPECT_EQ(dlg.nameChanges, 0);
    // Outside the exchange the program's own change notifies, and the handler's own exchange
    // does not notify again.
    dlg.SetDlgItemText(kName, QStringLiteral("Third"));
    // The count is exactly one: the text change notifies, the handler saves with UpdateData(true),
    // and that save raises nothing further.
    EXPECT_EQ(dlg.nameChanges, 1);
    EXPECT_EQ(dlg.name, "Third");
}

TEST_F(DialogTest, SaveStopsAtTheFirstBadFieldWithTheFrameworkText) {
    // A null message means the save succeeds. lastField is the last label DoDataExchange recorded,
    // and a countAfter of 5 is the member's initial value, left alone because the save stopped at
    // or before the count.
    struct Case {
        const char* name;
        const char* nameText;
        const char* countText;
        const char* message;
        const char* lastField;
        std::uint32_t countAfter;
    };
    // 4294967296 is 2 to the 32nd, one more than a std::uint32_t can hold. Blanks around a number
    // are accepted. The long name stops the pass before the count, so 42 stays in the control and
    // the member keeps 5.
    const Case cases[] = {
        {"good", "Short", "42", nullptr, "kind", 42},
        {"blank count", "Short", "", "Enter a positive integer.", "count", 5},
        {"negative count", "Short", "-1", "Enter a positive integer.", "count", 5},
        {"count too big", "Short", "4294967296", "Enter a positive integer.", "count", 5},
        {"count with blanks", "Short", " 17 ", nullptr, "kind", 17},
        {"name too long", "Eleven char", "42", "Enter no more than 10 characters.", "name", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMessageBoxes boxes;
        // A new dialog for each case brings the members back to their initial values, on which the
        // expected 5 and 1 depend.
        OptionsDialog dlg;
        dlg.Create();
        dlg.SetDlgItemText(kName, QString::fromLatin1(c.nameText));
        dlg.SetDlgItemText(kCount, QString::fromLatin1(c.countText));
        // The member starts at 1, so it turns to 0 only if the save gets as far as the flag.
        dlg.CheckDlgButton(kFlag, BST_UNCHECKED);
        const bool ok = dlg.UpdateData(true);
        EXPECT_EQ(ok, c.message == nullptr);
        EXPECT_EQ(dlg.order.back(), QString::fromLatin1(c.lastField));
        EXPECT_EQ(dlg.count, c.countAfter);
        if (c.message) {
            ASSERT_EQ(boxes.calls().size(), 1u);
            EXPECT_EQ(boxes.calls()[0].text, QString::fromLatin1(c.message));
            EXPECT_EQ(boxes.calls()[0].caption, "Tavrin for Attachment Management");
            EXPECT_EQ(boxes.calls()[0].style & MB_ICONMASK, MB_ICONEXCLAMATION);
            EXPECT_EQ(dlg.flag, 1);  // fields after the bad one keep their members
        } else {
            EXPECT_TRUE(boxes.calls().empty());
            EXPECT_EQ(dlg.flag, 0);
        }
    }
}

TEST_F(DialogTest, OkEndsOnlyWhenTheExchangeSucceedsAndEscCancelsWithoutIt) {
    ScriptedMessageBoxes boxes;
    {
        // The step runs inside DoModal. The first Return fails on "x", which shows one message box
        // and leaves the dialog open; the second saves 9 and ends it.
        ScriptedModalRuns runs({[](Dialog& d) {
            d.SetDlgItemText(kCount, QStringLiteral("x"));
            QTest::keyClick(&d, Qt::Key_Return);
            EXPECT_FALSE(d.ended());
            d.SetDlgItemText(kCount, QStringLiteral("9"));
            QTest::keyClick(&d, Qt::Key_Return);
        }});
        OptionsDialog dlg;
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.count, 9u);
        EXPECT_EQ(runs.templates(), std::vector<int>{9001});
    }
    {
        // Escape ends the run without an exchange, so 77 stays in the control and the member keeps
        // 5.
        ScriptedModalRuns runs({[](Dialog& d) {
            d.SetDlgItemText(kCount, QStringLiteral("77"));
            QTest::keyClick(&d, Qt::Key_Escape);
        }});
        OptionsDialog dlg;
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(dlg.count, 5u);
    }
    {
        // The close box cancels even with the Cancel button hidden.
        ScriptedModalRuns runs({[](Dialog& d) {
            d.ShowDlgItem(IDCANCEL, false);
            d.close();
        }});
        OptionsDialog dlg;
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_TRUE(dlg.ended());
    }
    {
        ScriptedModalRuns runs;  // no step: the run ends as cancelled
        OptionsDialog dlg;
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
    // Over all four runs the only box is the one for "x"; cancelling never checks the fields.
    EXPECT_EQ(boxes.calls().size(), 1u);
}

TEST_F(DialogTest, UserClicksNotifyButProgramChangesOfButtonsAndListsDoNot) {
    OptionsDialog dlg;
    dlg.Create();
    dlg.show();
    // Setting a button or a list selection from code is silent, unlike SetDlgItemText on an edit,
    // which notifies.
    dlg.CheckDlgButton(kFlag, BST_UNCHECKED);
    dlg.item<ComboBox>(kKind)->SetCurSel(2);
    EXPECT_EQ(dlg.flagClicks, 0);
    EXPECT_EQ(dlg.kindChanges, 0);
    // The flag was unchecked just above, so one click checks it again.
    QTest::mouseClick(dlg.item<CheckBox>(kFlag), Qt::LeftButton);
    EXPECT_EQ(dlg.flagClicks, 1);
    EXPECT_EQ(dlg.IsDlgButtonChecked(kFlag), BST_CHECKED);
    // QComboBox emits activated only for a choice made by the user, so raising it by hand takes
    // the place of picking an entry.
    Q_EMIT dlg.item<ComboBox>(kKind)->activated(0);
    EXPECT_EQ(dlg.kindChanges, 1);
}

TEST_F(DialogTest, TimersReachTheirWindowById) {
    struct TimerDialog : Dialog {
        // Stopping the timer at its first tick keeps the list at a single entry, however long the
        // event loop goes on.
        void OnTimer(unsigned id) override {
            ticks.push_back(id);
            KillTimer(id);
        }
        std::vector<unsigned> ticks;
    } dlg;
    dlg.Create();
    dlg.SetTimer(7, 1);
    // Stopping an id that was never started reports false and leaves timer 7 running.
    EXPECT_FALSE(dlg.KillTimer(8));
    QElapsedTimer bound;
    bound.start();
    // Timers fire only while events are processed. The limit of five seconds makes a lost tick
    // fail the assertion below instead of hanging the run.
    while (dlg.ticks.empty() && bound.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(dlg.ticks, std::vector<unsigned>{7});
}

TEST_F(DialogTest, ADialogOpenedFromAScriptedDialogTakesTheNextStep) {
    struct Outer : Dialog {
        Outer() : Dialog(9001) {
            // This handler takes the place of the standard OK, so it has to call EndDialog itself;
            // the picker runs its whole modal loop before that.
            onClicked(IDOK, [this] {
                OptionsDialog picker;
                // Differs from both the default 5 and the scripted 31, so the result can only be
                // 31 if the picker saved its field.
                picker.count = 1;
                if (picker.DoModal() == IDOK) chosen = picker.count;
                EndDialog(IDOK);
            });
        }
        std::uint32_t chosen = 0;
    } outer;
    // Steps are used in the order in which modal runs start. The first presses OK in the outer
    // dialog, which opens the picker, and the second step runs to its end before the first
    // returns.
    ScriptedModalRuns runs({[](Dialog& d) { d.dispatchCommand(IDOK); },
                            [](Dialog& d) {
                                d.SetDlgItemText(kCount, QStringLiteral("31"));
                                d.dispatchCommand(IDOK);
                            }});
    EXPECT_EQ(outer.DoModal(), IDOK);
    EXPECT_EQ(outer.chosen, 31u);
    EXPECT_EQ(runs.templates(), (std::vector<int>{9001, 9001}));
}
