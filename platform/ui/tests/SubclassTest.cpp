// A dialog's own control classes in the place of template controls, and the exchange writing
// back what an edit already shows.
#include <gtest/gtest.h>

#include <QTest>

#include "platform/ui/Controls.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/TreeCtrl.h"

using namespace platform::ui;

namespace {

// One set of ids for the template, the binding and the checks. They need to be unique within this
// template only.
constexpr int kName = 1007, kSize = 1126, kSpin = 1127, kList = 1132, kTree = 1011, kNote = 1235;

// Gives the controls settings that differ from a plain control: a preset with a limit of 12,
// digits aligned right, single selection, hidden and disabled. The first test can thus tell
// whether an own control took them over. Each test registers the template itself, so each can run
// alone.
void registerSubclassTemplate() {
    DialogTemplate t;
    t.id = 9301;
    t.caption = QStringLiteral("Subclassed");
    t.dlu = QSize(220, 160);
    t.controls = {
        {kName, ControlKind::Edit, QStringLiteral("preset"), QRect(10, 10, 100, 12), Group, 12},
        {kSize, ControlKind::Edit, QStringLiteral("1"), QRect(10, 26, 40, 12), Number | RightAlign},
        {kSpin, ControlKind::UpDown, {}, QRect(50, 26, 10, 12), 0},
        {kList, ControlKind::ListCtrl, {}, QRect(10, 42, 100, 60), SingleSelect},
        {kTree, ControlKind::CheckTree, {}, QRect(115, 42, 100, 60), 0},
        {kNote, ControlKind::Static, QStringLiteral("Note"), QRect(10, 106, 60, 10), Hidden | Disabled},
        {IDOK, ControlKind::DefPushButton, QStringLiteral("OK"), QRect(110, 140, 50, 14), Group},
    };
    registerTemplate(t);
}

// The own classes add no behaviour. Q_OBJECT gives each its own meta-object, which qobject_cast
// needs to tell an OwnEdit from a plain Edit.
class OwnEdit : public Edit {
    Q_OBJECT
};
class OwnList : public ListCtrl {
    Q_OBJECT
};
class OwnTree : public CheckTree {
    Q_OBJECT
};
class OwnStatic : public StaticText {
    Q_OBJECT
};

// Binds its own classes to the template's controls in its initialisation, as pages do.
class SubclassDialog : public Dialog {
public:
    SubclassDialog() : Dialog(9301) {}
    bool OnInitDialog() override {
        // Read before the exchange, because afterwards GetDlgItem returns the own control.
        oldGeometry = GetDlgItem(kName)->geometry();
        // The chain stops at the first control that cannot be bound and leaves ok false.
        ok = SubclassDlgItem(kName, &name) && SubclassDlgItem(kSize, &size) &&
             SubclassDlgItem(kList, &list) && SubclassDlgItem(kTree, &tree) && SubclassDlgItem(kNote, &note);
        return Dialog::OnInitDialog();
    }
    // Members destroyed before the dialog, as a page's members are.
    OwnEdit name;
    OwnEdit size;
    OwnList list;
    OwnTree tree;
    OwnStatic note;
    QRect oldGeometry;
    // Starts false, so a dialog whose initialisation never ran fails the test too.
    bool ok = false;
};

// Writes the size back on every keystroke, as the file size dialog does.
class WriteBackDialog : public Dialog {
public:
    WriteBackDialog() : Dialog(9301) {
        // One keystroke reads the edit into value, limits it to 500 and writes it back. The write
        // must leave an unchanged text alone: setting it again would move the caret and could
        // raise EN_CHANGE inside this handler.
        onCommand(kSize, EN_CHANGE, [this] {
            ++changes;
            UpdateData(true);
            if (value > 500) value = 500;
            UpdateData(false);
        });
    }
    // Serves both directions: UpdateData(true) fills value from the edit, UpdateData(false) fills
    // the edit from value.
    void DoDataExchange(DataExchange& dx) override { dx.Text(kSize, value); }
    std::uint32_t value = 1;
    int changes = 0;
};

}  // namespace

TEST(DialogSubclass, OwnClassTakesTheTemplateControlsPlace) {
    registerSubclassTemplate();
    SubclassDialog d;
    ASSERT_TRUE(d.Create());
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.GetDlgItem(kName), &d.name);
    EXPECT_EQ(controlId(&d.name), kName);
    EXPECT_EQ(d.name.geometry(), d.oldGeometry);
    EXPECT_EQ(d.name.text(), "preset");
    EXPECT_EQ(d.name.GetLimitText(), 12);
    EXPECT_TRUE(d.size.digitsOnly());
    EXPECT_TRUE(d.size.alignment() & Qt::AlignRight);
    // The up-down belonged to the template's edit, so the exchange has to point it at the new one.
    EXPECT_EQ(d.item<UpDown>(kSpin)->GetBuddy(), &d.size) << "the up-down follows its buddy";
    EXPECT_EQ(d.list.selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_TRUE(d.tree.HasCheckBoxes());
    EXPECT_TRUE(d.note.isHidden());
    EXPECT_FALSE(ownEnabled(&d.note));
    EXPECT_EQ(d.note.text(), "Note");
    // A widget that joins a window late goes to the end of the focus chain, so the exchange has to
    // put it back in its place.
    EXPECT_EQ(d.name.nextInFocusChain(), &d.size) << "the tab order keeps the template's";

    // An OwnEdit is also an Edit, hence the second cast. A template edit that was merely hidden
    // would still be counted.
    int templateEdits = 0;
    for (QObject* child : d.children())
        if (qobject_cast<Edit*>(child) && !qobject_cast<OwnEdit*>(child)) ++templateEdits;
    EXPECT_EQ(templateEdits, 0) << "the template's controls are gone";

    OwnEdit stray;
    EXPECT_FALSE(d.SubclassDlgItem(4242, &stray)) << "no control of that id";
}

TEST(DialogSubclass, OwnControlReachesTheDialogLikeTheTemplateOne) {
    registerSubclassTemplate();
    SubclassDialog d;
    int changes = 0;
    // Registered by id before Create, when the own edit is not bound yet, so the handler must
    // follow the id and not the widget. The counter is not reset later: filling in "preset" during
    // creation must not count as a change either.
    d.onCommand(kName, EN_CHANGE, [&] { ++changes; });
    ASSERT_TRUE(d.Create());
    d.show();
    d.name.setFocus();
    QTest::keyClick(&d.name, Qt::Key_X);
    EXPECT_EQ(changes, 1);
}

TEST(DataExchange, WritingBackWhatAnEditShowsLeavesItAndItsCaretAlone) {
    registerSubclassTemplate();
    WriteBackDialog d;
    // Set before Create, so the initial exchange puts 12 into the edit in place of the template's
    // 1.
    d.value = 12;
    ASSERT_TRUE(d.Create());
    d.show();
    auto* edit = d.item<Edit>(kSize);
    ASSERT_EQ(edit->text(), "12");
    edit->setFocus();
    edit->setCursorPosition(1);
    // Drops changes counted during creation.
    d.changes = 0;
    // Typed between the digits, 3 turns 12 into 132. That is below 500, so the text written back
    // is equal and the caret stays at 2; setting the text anew would put it at 3. The following 9
    // then makes 1392.
    QTest::keyClick(edit, Qt::Key_3);
    EXPECT_EQ(edit->text(), "132");
    EXPECT_EQ(edit->cursorPosition(), 2) << "the caret stays after the typed digit";
    EXPECT_EQ(d.changes, 1) << "one change for one keystroke";

    QTest::keyClick(edit, Qt::Key_9);  // 1392 is clamped: the new text is written
    EXPECT_EQ(edit->text(), "500");
    EXPECT_EQ(d.value, 500u);
}

#include "SubclassTest.moc"
