/*
 * Checks the kit's controls by their own state and by what their parent window is told. A typical
 * test puts a control on a Recorder, acts on it through program calls or QTest mouse and key
 * events, and then counts the notifications the Recorder kept. Posted messages arrive only when
 * the queue is drained, so drainPosted() comes before the checks that depend on them. Tray, popup
 * menu and shell calls are answered by Scripted objects, which also record the requests for the
 * test to read.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/Menu.h"
#include "platform/ui/RichEdit.h"
#include "platform/ui/Shell.h"
#include "platform/ui/ShortcutBar.h"
#include "platform/ui/TrayIcon.h"

using namespace platform::ui;
using platform::com::OleDateTime;

namespace {

// A parent window that records every notification its controls send: (id, code).
class Recorder : public QWidget, public MessageTarget {
public:
    Recorder() { resize(500, 400); }
    // Sorts messages into three records: WM_COMMAND and WM_NOTIFY both end up in `seen` as (id,
    // code), and anything else is kept whole in `messages`. A test can therefore count a
    // notification without knowing which of the two messages carried it.
    LRESULT WindowProc(unsigned message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND)
            seen.push_back({LOWORD(wParam), HIWORD(wParam)});
        else if (message == WM_NOTIFY) {
            auto* h = reinterpret_cast<NMHDR*>(lParam);
            seen.push_back({int(h->idFrom), h->code});
            // Copied by value, so a test can still read the old and new state after the sender's
            // structure is gone. The cast is valid only for this code, whose header is the start
            // of an NMLISTVIEW.
            if (h->code == LVN_ITEMCHANGED) changes.push_back(*reinterpret_cast<NMLISTVIEW*>(lParam));
        } else {
            messages.push_back({message, wParam, lParam});
        }
        // One nonzero reply for every message, so a sender that looks at the reply never sees 0
        // here.
        return 1;
    }
    // Counts since the Recorder was made, as nothing resets `seen`; later expectations in a test
    // therefore include the earlier notifications.
    int count(int id, int code) const {
        return int(std::count(seen.begin(), seen.end(), std::make_pair(id, code)));
    }
    // Makes the control a child with an id and a place, and returns it with its own type. The
    // Recorder owns it from then on through Qt's parent link, so tests never delete it. Controls
    // are added before parent.show(), which then shows them too.
    template <class T>
    T* add(int id, T* control, QRect at = QRect(10, 10, 200, 24)) {
        control->setParent(this);
        setControlId(control, id);
        control->setGeometry(at);
        return control;
    }
    struct Message {
        unsigned message;
        WPARAM wParam;
        LPARAM lParam;
    };
    // In order of arrival, which the popup menu test relies on when it compares the whole vector.
    std::vector<std::pair<int, int>> seen;
    std::vector<NMLISTVIEW> changes;
    std::vector<Message> messages;
};

}  // namespace

// The limit of 5 holds for typed and pasted text but not for setText(). A refused key or paste
// changes nothing in the text and gives one EN_MAXTEXT.
TEST(Edit, LimitBindsTypingOnlyAndTypingPastItGivesMaxText) {
    Recorder parent;
    Edit* edit = parent.add(1007, new Edit);
    parent.show();
    edit->SetLimitText(5);
    edit->setText(QStringLiteral("a preset longer than five"));  // shown whole
    EXPECT_EQ(edit->text(), "a preset longer than five");
    EXPECT_EQ(parent.count(1007, EN_CHANGE), 1);  // the program's own change notifies
    edit->setFocus();
    // The text is already longer than the limit, so even one more character is refused.
    QTest::keyClicks(edit, QStringLiteral("x"));
    drainPosted();
    EXPECT_EQ(edit->text(), "a preset longer than five");
    EXPECT_EQ(parent.count(1007, EN_MAXTEXT), 1);

    edit->setText(QString());
    // Seven keys against a limit of five: "f" and "g" are refused, which raises the EN_MAXTEXT
    // count from 1 to 3.
    QTest::keyClicks(edit, QStringLiteral("abcdefg"));
    drainPosted();
    EXPECT_EQ(edit->text(), "abcde");
    EXPECT_EQ(parent.count(1007, EN_MAXTEXT), 3);
    // Deleting makes room again: "abcde" becomes "abcd", and "z" is taken as the fifth character.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QStringLiteral("z"));
    EXPECT_EQ(edit->text(), "abcdz");

    // Pasting past the limit is refused too.
    edit->setText(QStringLiteral("ab"));
    // There is room for three more characters, but the paste is refused as a whole and not cut to
    // "ab012". It counts as one refusal, so the total goes from 3 to 4.
    QApplication::clipboard()->setText(QStringLiteral("0123456789"));
    edit->paste();
    drainPosted();
    EXPECT_EQ(edit->text(), "ab");
    EXPECT_EQ(parent.count(1007, EN_MAXTEXT), 4);
}

TEST(Edit, DigitsOnlyRefusesOtherCharactersAndPasswordHidesThem) {
    Recorder parent;
    Edit* number = parent.add(1203, new Edit);
    Edit* password = parent.add(1163, new Edit, QRect(10, 40, 100, 24));
    parent.show();
    number->SetDigitsOnly(true);
    number->setFocus();
    // Each key is judged alone: the letter, the minus sign and the space are dropped and the
    // digits around them stay.
    QTest::keyClicks(number, QStringLiteral("1a2-3 "));
    EXPECT_EQ(number->text(), "123");
    password->SetPassword(true);
    password->setText(QStringLiteral("secret"));
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // Compares with six copies of the first shown character, one for each letter, so the test does
    // not depend on which mask character the style uses.
    EXPECT_EQ(password->displayText(), QString(6, password->displayText().at(0)));
    EXPECT_NE(password->displayText(), "secret");
}

// The position shows up as the buddy's text, and the arrow keys pressed in the buddy step it. Both
// ways of changing it are held to the range 0 to 99999.
TEST(UpDown, WritesTheBuddyAndStepsWithinTheRange) {
    Recorder parent;
    Edit* buddy = parent.add(1126, new Edit, QRect(10, 10, 60, 22));
    UpDown* spin = parent.add(1127, new UpDown, QRect(70, 10, 17, 22));
    parent.show();
    spin->SetBuddy(buddy);
    spin->SetRange32(0, 99999);
    spin->SetPos32(12345);
    EXPECT_EQ(buddy->text(), "12345");  // no thousands separator
    // Only SetPos32() has written to the buddy so far; attaching it and setting the range gave no
    // notification.
    EXPECT_EQ(parent.count(1126, EN_CHANGE), 1);
    buddy->setFocus();
    QTest::keyClick(buddy, Qt::Key_Up);
    EXPECT_EQ(buddy->text(), "12346");
    // At the upper end a step up has no effect; it neither passes the range nor wraps to 0.
    spin->SetPos32(99999);
    QTest::keyClick(buddy, Qt::Key_Up);
    EXPECT_EQ(buddy->text(), "99999");
    // A position below the range is moved to its lower end, so -5 becomes 0.
    spin->SetPos32(-5);
    EXPECT_EQ(buddy->text(), "0");
    QTest::keyClick(buddy, Qt::Key_Down);
    EXPECT_EQ(spin->GetPos32(), 0);
    // Text that is no number reads as position 0.
    buddy->setText(QStringLiteral("abc"));
    EXPECT_EQ(spin->GetPos32(), 0);
}

// Searches start after the given index, with -1 meaning from the top, and wrap round.
// FindStringExact() needs the whole text, while SelectString() accepts a prefix and changes the
// selection only when it finds one.
TEST(ComboBox, LookupsIgnoreCaseAndPrefixSelectKeepsTheSelectionWhenNothingMatches) {
    Recorder parent;
    ComboBox* combo = parent.add(1188, new ComboBox);
    for (const char* t : {"Daily", "Weekly", "Monthly", "weekly report"})
        combo->AddString(QString::fromLatin1(t));
    EXPECT_EQ(combo->GetCurSel(), -1);
    EXPECT_EQ(combo->FindStringExact(-1, QStringLiteral("WEEKLY")), 1);
    // Looks at 2, 3, 0 and last at 1. "weekly report" at 3 is passed over because only its
    // beginning matches.
    EXPECT_EQ(combo->FindStringExact(1, QStringLiteral("weekly")), 1);  // wraps round to itself
    EXPECT_EQ(combo->FindStringExact(-1, QStringLiteral("Week")), CB_ERR);
    EXPECT_EQ(combo->SelectString(-1, QStringLiteral("mon")), 2);
    EXPECT_EQ(combo->SelectString(-1, QStringLiteral("Yearly")), CB_ERR);
    EXPECT_EQ(combo->GetCurSel(), 2);
    // Starting after 1 skips "Weekly" itself: "Monthly" at 2 does not match, so "weekly report" at
    // 3 is selected.
    EXPECT_EQ(combo->SelectString(1, QStringLiteral("week")), 3);
    // Unlike a failed SelectString(), an index out of range clears the selection as well as
    // returning CB_ERR.
    EXPECT_EQ(combo->SetCurSel(9), CB_ERR);
    EXPECT_EQ(combo->GetCurSel(), -1);
    // All the selection changes above came from the program, and none of them notified the parent.
    EXPECT_EQ(parent.count(1188, CBN_SELCHANGE), 0);

    ComboBox sorted;
    sorted.SetSorted(true);
    sorted.AddString(QStringLiteral("b"));
    sorted.AddString(QStringLiteral("a"));
    // AddString() has put "a" before "b"; the insert by position then gives "z", "a", "b".
    sorted.InsertString(0, QStringLiteral("z"));  // by position, sorted style or not
    EXPECT_EQ(sorted.GetLBText(0), "z");
    EXPECT_EQ(sorted.GetLBText(1), "a");
}

TEST(ListBox, SelectionChangeNotifiesForTheUserOnly) {
    Recorder parent;
    ListBox* list = parent.add(1088, new ListBox, QRect(10, 10, 200, 120));
    parent.show();
    for (const char* t : {"one", "two", "three"}) list->AddString(QString::fromLatin1(t));
    list->SetCurSel(1);
    // Removing the row above moves the selected "two" from index 1 to 0. The selection follows the
    // item, and the shift is not reported as a change.
    list->DeleteString(0);
    EXPECT_EQ(parent.count(1088, LBN_SELCHANGE), 0);
    EXPECT_EQ(list->GetCurSel(), 0);
    // Two rows are left, so index 1 is now "three". The click is the first change made by the user
    // and the first to notify.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(parent.count(1088, LBN_SELCHANGE), 1);
    EXPECT_EQ(list->GetCurSel(), 1);
    EXPECT_EQ(list->FindStringExact(-1, QStringLiteral("TWO")), 0);
}

namespace {
// The rule list of the windows: a locked column, a minimum width, header clicks swallowed,
// button face while disabled.
class RuleList : public ListCtrl {
public:
    // -1 matches no column, so nothing is locked until a test sets this.
    int locked = -1;
    int minimum = 30;
    QColor OnGetCellBkColor(int, int) const override {
        return ownEnabled(this) ? QColor(Qt::white) : palette().color(QPalette::Button);
    }

protected:
    // Sees the header's notifications before the parent does. `*handled` is set first and taken
    // back at the end, so the two codes dealt with here stop at the list and all others go on as
    // usual.
    LRESULT OnChildNotify(NMHDR* header, bool* handled) override {
        *handled = true;
        if (header->code == HDN_ITEMCHANGINGW) {
            auto* nm = reinterpret_cast<NMHEADER*>(header);
            // A true result refuses the new width. It is returned for the locked column whatever
            // the width, and for other columns when the width is below `minimum`; exactly 30 is
            // allowed.
            return nm->iItem == locked || nm->cxy < minimum;
        }
        if (header->code == HDN_ITEMCLICKW) return 1;
        *handled = false;
        return 0;
    }
};
}  // namespace

// A column inserted with width 0 becomes a hidden section and reports width 0. Later width changes
// pass through RuleList, and a refused one leaves the column at its last accepted width.
TEST(ListCtrl, ZeroWidthColumnIsHiddenAndHeaderRulesHoldWidths) {
    Recorder parent;
    RuleList* list = parent.add(1199, new RuleList, QRect(10, 10, 400, 200));
    parent.show();
    list->InsertColumn(0, QStringLiteral("Rule Id"), LVCFMT_LEFT, 0);
    list->InsertColumn(1, QStringLiteral("Rule Name"), LVCFMT_LEFT, 150);
    list->InsertColumn(2, QStringLiteral("Target"), LVCFMT_RIGHT, 120);
    list->locked = 0;
    EXPECT_TRUE(list->header()->isSectionHidden(0));
    EXPECT_EQ(list->GetColumnWidth(0), 0);
    EXPECT_EQ(list->GetColumnWidth(1), 150);

    struct Case {
        int column, width, expected;
    };
    // The rows build on each other: 29 is refused and leaves column 1 at 150, then 30 is accepted.
    // Column 2 has no lock and takes 200.
    const Case drags[] = {{1, 29, 150}, {1, 30, 30}, {2, 200, 200}};
    for (const Case& d : drags) {
        list->header()->resizeSection(d.column, d.width);  // as a drag of the divider does
        EXPECT_EQ(list->GetColumnWidth(d.column), d.expected) << d.column << " " << d.width;
    }
    // 90 is above the minimum, so it is the lock alone that refuses it; column 1 stays at the 30
    // set by the loop.
    list->locked = 1;
    list->header()->resizeSection(1, 90);
    EXPECT_EQ(list->GetColumnWidth(1), 30);

    // Emits the header's signal directly, so the check does not depend on hitting the right pixel.
    Q_EMIT list->header()->sectionClicked(1);
    EXPECT_EQ(parent.count(1199, -108), 0);  // swallowed: no column click reaches the parent
}

// The mark belongs to a row and not to an index: it moves with its row when rows above come or go,
// and becomes -1 when that row is deleted.
TEST(ListCtrl, SelectionMarkFollowsClicksInsertsAndDeletes) {
    Recorder parent;
    ListCtrl* list = parent.add(1200, new ListCtrl, QRect(10, 10, 400, 250));
    parent.show();
    list->InsertColumn(0, QStringLiteral("Name"), LVCFMT_LEFT, 200);
    for (int i = 0; i < 5; ++i) list->InsertItem(i, QStringLiteral("row %1").arg(i));
    EXPECT_EQ(list->GetSelectionMark(), -1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->topLevelItem(2)).center());
    EXPECT_EQ(list->GetSelectionMark(), 2);
    // A row inserted above moves the marked "row 2" from index 2 to 3.
    list->InsertItem(0, QStringLiteral("new first"));
    EXPECT_EQ(list->GetSelectionMark(), 3);
    // Index 5 is below the mark, so the mark stays.
    list->InsertItem(5, QStringLiteral("after"));
    EXPECT_EQ(list->GetSelectionMark(), 3);
    // Removes "row 0", which is above the mark. The mark goes from 3 to 2, and the text check
    // proves that it is still on "row 2".
    list->DeleteItem(1);
    EXPECT_EQ(list->GetSelectionMark(), 2);
    EXPECT_EQ(list->GetItemText(2, 0), "row 2");
    list->DeleteItem(2);
    EXPECT_EQ(list->GetSelectionMark(), -1);
    // Sets a mark again, as the delete has just cleared it and DeleteAllItems() would otherwise
    // have nothing to reset.
    list->SetSelectionMark(1);
    list->DeleteAllItems();
    EXPECT_EQ(list->GetSelectionMark(), -1);
    EXPECT_EQ(list->GetItemCount(), 0);
}

TEST(ListCtrl, ItemChangedForProgramAndUserChangesAndCheckBoxesRead) {
    Recorder parent;
    ListCtrl* list = parent.add(1201, new ListCtrl, QRect(10, 10, 400, 250));
    parent.show();
    list->InsertColumn(0, QStringLiteral("Type"), LVCFMT_LEFT, 200);
    list->SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    for (int i = 0; i < 3; ++i) list->InsertItem(i, QStringLiteral("t%1").arg(i));
    // Drops whatever was reported while the rows were inserted, so the indexes into `changes`
    // below start at 0.
    parent.changes.clear();
    EXPECT_FALSE(list->GetCheck(1));
    list->SetCheck(1, true);
    EXPECT_TRUE(list->GetCheck(1));
    ASSERT_EQ(parent.changes.size(), 1u);
    EXPECT_EQ(parent.changes[0].iItem, 1);
    // The check box is a state image number kept from bit 12 up: 1 is unchecked and 2 is checked.
    // Ticking row 1 thus reports 1 << 12 (0x1000) as the old state and 2 << 12 (0x2000) as the new
    // one.
    EXPECT_EQ(parent.changes[0].uNewState & LVIS_STATEIMAGEMASK, 2u << 12);
    EXPECT_EQ(parent.changes[0].uOldState & LVIS_STATEIMAGEMASK, 1u << 12);

    // The third argument is the mask of bits to change. Selecting a row from the program is
    // reported just as ticking one is.
    list->SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    ASSERT_EQ(parent.changes.size(), 2u);
    EXPECT_EQ(parent.changes[1].iItem, 2);
    EXPECT_TRUE(parent.changes[1].uNewState & LVIS_SELECTED);
    EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), 2);
    EXPECT_EQ(list->GetSelectedCount(), 1);
}

TEST(ListCtrl, BackgroundFollowsTheListsOwnEnabledState) {
    Recorder parent;
    RuleList* list = parent.add(1202, new RuleList, QRect(10, 10, 300, 150));
    list->InsertColumn(0, QStringLiteral("Name"), LVCFMT_LEFT, 200);
    list->InsertItem(0, QStringLiteral("x"));
    parent.show();
    // Reads the colour that was really painted. The pixel is 20 in from the row's right edge at
    // mid height, well clear of the short text at the left.
    auto cellColour = [&] {
        const QImage shot = list->viewport()->grab().toImage();
        const QRect r = list->visualItemRect(list->topLevelItem(0));
        return QColor(shot.pixel(r.right() - 20, r.center().y()));
    };
    EXPECT_EQ(cellColour(), QColor(Qt::white));
    list->setEnabled(false);
    EXPECT_EQ(cellColour(), list->palette().color(QPalette::Button));
    list->setEnabled(true);
    // Disabling the parent makes Qt treat its children as disabled too, so isEnabled() could not
    // tell the two cases apart. ownEnabled() does, and the cells stay white.
    parent.setEnabled(false);  // the parent's state is not the list's own
    EXPECT_TRUE(ownEnabled(list));
    EXPECT_EQ(cellColour(), QColor(Qt::white));
}

// The picker shows only the date but holds a full value, so 13:45:10 must survive both SetTime()
// and a later change of the date.
TEST(DateTimeCtrl, ADateOnlyPickerKeepsTheTimePartAndProgramSetsDoNotNotify) {
    Recorder parent;
    auto* picker = parent.add(1063, new DateTimeCtrl(nullptr, DateTimeCtrl::ShortDate));
    const OleDateTime value(2024, 2, 29, 13, 45, 10);
    ASSERT_TRUE(picker->SetTime(value));
    OleDateTime back;
    ASSERT_TRUE(picker->GetTime(back));
    EXPECT_EQ(back, value);
    EXPECT_EQ(parent.count(1063, DTN_DATETIMECHANGE), 0);
    // Only the day changes, from 29 February to 1 March. This is the first notification, since
    // SetTime() gave none.
    picker->setDate(QDate(2024, 3, 1));  // as the calendar sets it
    EXPECT_EQ(parent.count(1063, DTN_DATETIMECHANGE), 1);
    EXPECT_EQ(picker->value(), OleDateTime(2024, 3, 1, 13, 45, 10));
    // A null date is refused, and the return value says so.
    EXPECT_FALSE(picker->SetTime(OleDateTime::null()));

    auto* time = parent.add(1075, new DateTimeCtrl(nullptr, DateTimeCtrl::Time), QRect(10, 40, 100, 24));
    // 30 December 1899 is day zero of OLE dates, so this value is a bare time of day.
    ASSERT_TRUE(time->SetTime(OleDateTime(1899, 12, 30, 6, 30, 0)));
    EXPECT_EQ(time->value().hour(), 6);
    EXPECT_EQ(time->value().minute(), 30);
}

TEST(Button, IconAndToolTipChangeAtRunTime) {
    Recorder parent;
    Button* button = parent.add(1090, new Button, QRect(10, 10, 24, 24));
    parent.show();
    button->SetImage(202);
    button->SetTooltip(QStringLiteral("Add"));
    EXPECT_FALSE(button->icon().isNull());
    EXPECT_EQ(button->toolTip(), "Add");
    // The second image and tip replace the first on a button that is already visible.
    button->SetImage(226);
    button->SetTooltip(QStringLiteral("Edit"));
    EXPECT_EQ(button->toolTip(), "Edit");
    QTest::mouseClick(button, Qt::LeftButton);
    // The one click is all that was reported; changing the image and the tip did not count as one.
    EXPECT_EQ(parent.count(1090, BN_CLICKED), 1);
}

// Add() succeeds only while a notification area is available and the icon is not already in it.
// After that, mouse messages on the icon reach the owner as the message number given to the
// constructor.
TEST(TrayIcon, AddFailsWithoutANotificationAreaAndReportsClicksInOne) {
    Recorder owner;
    TrayIcon icon(&owner, 1, WM_USER + 1);
    EXPECT_FALSE(icon.Add(QIcon(), QStringLiteral("tip")))
        << "the offscreen desktop has no notification area";
    EXPECT_FALSE(icon.isShown());

    // From here on the test decides whether there is an area; it starts out unavailable.
    ScriptedNotificationArea area(false);
    EXPECT_FALSE(icon.Add(QIcon(), QStringLiteral("tip")));
    area.setAvailable(true);
    EXPECT_TRUE(icon.Add(QIcon(), QStringLiteral("Tavrin Scheduler for Attachment Management")));
    EXPECT_FALSE(icon.Add(QIcon(), QStringLiteral("again"))) << "an icon is added once";
    // Three Add() calls were made since the scripted area exists, but only two count as attempts.
    EXPECT_EQ(area.addAttempts(), 2);
    ASSERT_EQ(area.icons().size(), 1u);
    EXPECT_EQ(icon.tip(), QStringLiteral("Tavrin Scheduler for Attachment Management"));
    // The report is posted, so it is not there until the queue is drained. wParam carries the
    // icon's id (1) and lParam the mouse message.
    icon.simulate(WM_LBUTTONDBLCLK);
    drainPosted();
    ASSERT_EQ(owner.messages.size(), 1u);
    EXPECT_EQ(owner.messages[0].message, WM_USER + 1);
    EXPECT_EQ(owner.messages[0].wParam, 1u);
    EXPECT_EQ(owner.messages[0].lParam, LPARAM(WM_LBUTTONDBLCLK));
    EXPECT_TRUE(icon.Remove());
    EXPECT_FALSE(icon.Remove());
    EXPECT_TRUE(area.icons().empty());
    icon.simulate(WM_LBUTTONDBLCLK);  // a removed icon reports nothing
    drainPosted();
    EXPECT_EQ(owner.messages.size(), 1u);
}

TEST(PopupMenu, ShowsAtAPointAndPostsTheChosenCommand) {
    // One popup with three positions: 0 is "Open", 1 the separator with id 0, and 2 is "Other".
    // Position 3, used below, is therefore just past the end.
    registerMenu({9129,
                  {{QStringLiteral("Popup"),
                    {{32773, QStringLiteral("Open")}, {0, {}}, {32774, QStringLiteral("Other")}}}}});
    Menu menu;
    EXPECT_FALSE(menu.LoadMenu(9999));
    ASSERT_TRUE(menu.LoadMenu(9129));
    PopupMenu* popup = menu.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(menu.GetSubMenu(1), nullptr);
    EXPECT_EQ(popup->GetMenuItemID(0), 32773);
    EXPECT_EQ(popup->GetMenuItemID(3), -1);
    EXPECT_FALSE(popup->SetDefaultItem(3));
    EXPECT_TRUE(popup->SetDefaultItem(0));

    Recorder owner;
    // One answer for each TrackPopupMenu() call, in order; 0 means the menu was closed without a
    // choice.
    ScriptedPopupMenus answers({32773, 0, 32774});
    EXPECT_EQ(popup->TrackPopupMenu(TPM_RIGHTBUTTON | TPM_BOTTOMALIGN, 40, 50, &owner), 1);
    EXPECT_EQ(popup->TrackPopupMenu(0, 1, 2, &owner), 0) << "dismissed";
    // With TPM_RETURNCMD the result is the chosen id itself and the owner is told nothing. Without
    // it the result is only 1 or 0, and the id is posted as a command.
    EXPECT_EQ(popup->TrackPopupMenu(TPM_RETURNCMD, 1, 2, &owner), 32774);
    drainPosted();
    EXPECT_EQ(owner.seen, (std::vector<std::pair<int, int>>{{32773, 0}}))
        << "only a chosen item without TPM_RETURNCMD is posted";
    ASSERT_EQ(answers.shown().size(), 3u);
    // The separator is recorded as an empty text, so recorded positions match those of the menu.
    EXPECT_EQ(answers.shown()[0].items, QStringList({"Open", "", "Other"}));
    EXPECT_EQ(answers.shown()[0].defaultItem, 0);
    EXPECT_EQ(answers.shown()[0].at, QPoint(40, 50));
    EXPECT_EQ(answers.shown()[0].flags, TPM_RIGHTBUTTON | TPM_BOTTOMALIGN);
}

TEST(HiddenDialog, RunsItsLoopWithoutEverShowing) {
    struct Main : HiddenDialog {
        Main() {
            onMessage(WM_USER + 5, [this](WPARAM, LPARAM) {
                // Asks to be shown while the modal loop is running, when a normal dialog would
                // become visible, and notes the result before the loop ends.
                show();
                shownWhenAsked = isVisible();
                EndDialog(IDOK);
                return LRESULT(1);
            });
        }
        // Starts as true, so the test also fails if the handler never runs.
        bool shownWhenAsked = true;
    } dlg;
    // Fires once DoModal() has started its loop; the message is then handled inside that loop.
    QTimer::singleShot(0, &dlg, [&] { PostMessage(&dlg, WM_USER + 5); });
    // If the message never ended the dialog, DoModal() would return IDABORT after ten seconds and
    // fail the test instead of hanging it.
    QTimer::singleShot(10000, &dlg, [&] { dlg.EndDialog(IDABORT); });  // bound the test
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FALSE(dlg.shownWhenAsked);
    EXPECT_FALSE(dlg.isVisible());
}

TEST(Shell, SeamsRecordAndAnswerEveryCall) {
    // The answers are used up in order by the three calls that ask for a path. open() needs none
    // of them, but is recorded as the fourth call.
    ScriptedShell shell(
        {QStringLiteral("/home/user/Attachments"), QString(), QStringLiteral("/tmp/list.csv")});
    EXPECT_EQ(Shell::browseForFolder(nullptr, QStringLiteral("Select folder")), "/home/user/Attachments");
    EXPECT_EQ(
        Shell::getOpenFileName(nullptr, QStringLiteral("Open"), QString(), QStringLiteral("CSV (*.csv)")),
        "");
    EXPECT_EQ(Shell::getSaveFileName(nullptr, QStringLiteral("Save"), QStringLiteral("report.htm"), {}),
              "/tmp/list.csv");
    EXPECT_TRUE(Shell::open(QStringLiteral("mailto:support@example.com")));
    ASSERT_EQ(shell.calls().size(), 4u);
    EXPECT_EQ(shell.calls()[0].kind, Shell::Kind::BrowseFolder);
    EXPECT_EQ(shell.calls()[3].kind, Shell::Kind::Open);
    // For an Open call the record keeps the target in `caption`.
    EXPECT_EQ(shell.calls()[3].caption, "mailto:support@example.com");
}

TEST(ShortcutBar, ButtonsSendTheirCommandToTheWindow) {
    Recorder parent;
    auto* bar = parent.add(171, new ShortcutBar, QRect(0, 0, 150, 450));
    bar->SetTitle(QStringLiteral("Shortcuts"));
    ImageList images;
    images.Create(186, 32, 0, RGB(255, 0, 255));
    const int page = bar->AddPage(QStringLiteral("Log Manager"));
    // The last argument is the button's command id, so the three buttons get 172, 173 and 174.
    for (int i = 0; i < 3; ++i) bar->AddButton(page, QStringLiteral("Kind %1").arg(i), &images, i, 172 + i);
    EXPECT_EQ(bar->buttonCount(page), 3);
    bar->clickButton(page, 1);
    // Button 1 sends 173, its own command id and not the bar's 171, with code 0.
    EXPECT_EQ(parent.count(173, 0), 1);
}

TEST(RichEdit, RunsKeepTheirColours) {
    RichEdit edit;
    edit.AppendRun(QStringLiteral("General\r\n"), RGB(0, 0, 255), true);
    edit.AppendRun(QStringLiteral("Name: Rule"), RGB(128, 0, 0));
    // The "\r\n" of the first run counts as one line break and reads back as a single "\n".
    EXPECT_EQ(edit.GetWindowText(), "General\nName: Rule");
    EXPECT_TRUE(edit.isReadOnly());
    QTextCursor c(edit.document());
    // A cursor's charFormat() describes the character before it, so position 1 tests the "G"; at
    // position 0 there would be none.
    c.setPosition(1);
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
    // "General" and its line break take positions 0 to 7 and the second run starts at 8, so 12
    // looks at the last letter of "Name".
    c.setPosition(12);
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(128, 0, 0));
}
