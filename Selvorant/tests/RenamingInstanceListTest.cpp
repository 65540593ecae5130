/*
 * Checks the dialog in which a user picks and orders the variables of a file name. Names move
 * between an available and a chosen list, and the buttons are enabled by what is chosen and
 * selected. A list goes in through SetVariables, the script acts while DoModal runs, and the
 * result comes out through GetVariables. The subject without prefixes is a special case: it is
 * shown as the plain subject plus a ticked box, and put together again on the way out.
 */
#include <QTest>

#include "RuleWindowsFixture.h"
#include "Selvorant/DlgRenamingInstanceList.h"
#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoDateFormat.h"

using namespace platform::ui;

namespace {

// This name occurs only in the lists passed in and out. Inside the dialog it appears as "Message
// Subject" with the box ticked.
const QString kSubjectWithout = QStringLiteral("Message Subject Without RE or FW");

QStringList listed(const ListBox* list) {
    QStringList texts;
    for (int i = 0; i < list->GetCount(); ++i) texts << list->GetText(i);
    return texts;
}

// The name must be in the list and its row in view, since the click goes to the middle of the
// row's visible rectangle.
void select(ListBox* list, const QString& name) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(list->FindStringExact(-1, name))).center());
}

// Shows the chooser with the user's script; its end code.
int show(CDlgRenamingInstanceList& chooser, std::function<void(CDlgRenamingInstanceList&)> user,
         std::vector<Dialog::ModalScript> nested = {}) {
    // The chooser's own script comes first and the nested ones follow, because scripts are used in
    // the order in which the dialogs open.
    std::vector<Dialog::ModalScript> steps;
    steps.push_back([&](Dialog& d) {
        d.show();
        user(static_cast<CDlgRenamingInstanceList&>(d));
    });
    for (auto& step : nested) steps.push_back(std::move(step));
    ScriptedModalRuns runs(std::move(steps));
    return chooser.DoModal();
}

// Reads the control's own enabled state by its ID.
bool enabled(Dialog& d, int id) { return ownEnabled(d.GetDlgItem(id)); }

}  // namespace

// An empty list opens with "Message Folder" chosen, so the chosen list is not empty. The subject
// without prefixes is shown as "Message Subject" with a tick and returned under its full name. An
// unknown name such as "Custom" is kept and returned unchanged.
TEST(RenamingInstanceList, OpensOnTheGivenListAndReturnsItOnOk) {
    struct Case {
        const char* name;
        QStringList given;
        QStringList chosen;
        bool ticked;
        QStringList returned;
    };
    const Case cases[] = {
        {"an empty list", {}, {QStringLiteral("Message Folder")}, false, {QStringLiteral("Message Folder")}},
        {"the subject without prefixes",
         {QStringLiteral("File Name"), kSubjectWithout},
         {QStringLiteral("File Name"), QStringLiteral("Message Subject")},
         true,
         {QStringLiteral("File Name"), kSubjectWithout}},
        {"a name the chooser does not offer",
         {QStringLiteral("Custom")},
         {QStringLiteral("Custom")},
         false,
         {QStringLiteral("Custom")}},
    };
    for (const Case& c : cases) {
        CDlgRenamingInstanceList chooser;
        chooser.SetVariables(c.given);
        const int result = show(chooser, [&](CDlgRenamingInstanceList& d) {
            EXPECT_EQ(listed(d.m_listChosen), c.chosen) << c.name;
            // The dialog offers eight variables, split between the two lists: one chosen leaves
            // seven. "Custom" is not one of them, so there all eight stay available and the sum is
            // nine.
            EXPECT_EQ(listed(d.m_listAvailable).size() + c.chosen.size(),
                      c.name == std::string("a name the chooser does not offer") ? 9 : 8)
                << c.name;
            EXPECT_EQ(d.IsDlgButtonChecked(IDC_REMOVE_RE_FW) == BST_CHECKED, c.ticked) << c.name;
            // The box means something only while the subject is among the chosen names.
            EXPECT_EQ(enabled(d, IDC_REMOVE_RE_FW), c.chosen.contains(QStringLiteral("Message Subject")))
                << c.name;
            press(d, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        QStringList returned;
        chooser.GetVariables(returned);
        EXPECT_EQ(returned, c.returned) << c.name;
    }
}

// Follows one session from the start state, where "Message Folder" alone is chosen and so cannot
// be excluded. The steps build on each other: a button acts on the selection that the step before
// has left.
TEST(RenamingInstanceList, ButtonsFollowTheLists) {
    CDlgRenamingInstanceList chooser;
    show(chooser, [&](CDlgRenamingInstanceList& d) {
        EXPECT_FALSE(enabled(d, IDC_EXCLUDE)) << "the last chosen variable stays";
        EXPECT_FALSE(enabled(d, IDC_EXCLUDE_ALL));
        EXPECT_FALSE(enabled(d, IDC_DATE_FORMAT));
        select(d.m_listAvailable, QStringLiteral("Message Date"));
        // The included name goes to the end of the chosen list and becomes selected, hence no Move
        // Down.
        press(d, IDC_INCLUDE);
        EXPECT_TRUE(enabled(d, IDC_DATE_FORMAT));
        EXPECT_TRUE(enabled(d, IDC_EXCLUDE));
        EXPECT_FALSE(enabled(d, IDC_MOVE_DOWN)) << "the last is selected";
        EXPECT_TRUE(enabled(d, IDC_MOVE_UP));
        press(d, IDC_MOVE_UP);
        EXPECT_EQ(listed(d.m_listChosen),
                  QStringList({QStringLiteral("Message Date"), QStringLiteral("Message Folder")}));
        EXPECT_FALSE(enabled(d, IDC_MOVE_UP));
        // The date is still selected after its move, so it is the one that goes.
        press(d, IDC_EXCLUDE);
        EXPECT_FALSE(enabled(d, IDC_DATE_FORMAT)) << "excluding the date disables it again";
        press(d, IDC_INCLUDE_ALL);
        EXPECT_EQ(listed(d.m_listChosen), CDlgRenamingInstanceList::Variables()) << "the standard order";
        EXPECT_FALSE(enabled(d, IDC_INCLUDE));
        press(d, IDC_EXCLUDE_ALL);
        EXPECT_EQ(listed(d.m_listChosen), QStringList{QStringLiteral("Message Folder")});
        // One of the eight variables stays chosen, which leaves seven.
        EXPECT_EQ(listed(d.m_listAvailable).size(), 7);
        press(d, IDCANCEL);
    });
}

// The second script answers the date format dialog, which opens while the chooser's script is
// still running.
TEST(RenamingInstanceList, UntickingTheBoxReturnsThePlainSubjectAndTheDateComesBack) {
    CDlgRenamingInstanceList chooser;
    chooser.SetVariables({QStringLiteral("Message Date"), kSubjectWithout});
    const int result = show(chooser,
                            [&](CDlgRenamingInstanceList& d) {
                                // The box starts ticked because of the list given, so one click
                                // clears it.
                                QTest::mouseClick(d.GetDlgItem(IDC_REMOVE_RE_FW), Qt::LeftButton);
                                press(d, IDC_DATE_FORMAT);
                                press(d, IDOK);
                            },
                            {[](Dialog& d) {
                                // Entry 2 is the pattern expected from the chooser at the end.
                                static_cast<CVelkoDateFormat&>(d).m_comboDatePattern->SetCurSel(2);
                                press(d, IDOK);
                            }});
    EXPECT_EQ(result, IDOK);
    QStringList returned;
    chooser.GetVariables(returned);
    // Only the subject's name changes; its place after the date is kept.
    EXPECT_EQ(returned, QStringList({QStringLiteral("Message Date"), QStringLiteral("Message Subject")}));
    EXPECT_EQ(chooser.GetDatePattern(), "mm/dd/yyyy");
}

// One chooser object serves two lists in turn. The tick that the first list sets must not carry
// over to the second.
TEST(RenamingInstanceList, TheReplyPrefixFlagFollowsTheListItIsGiven) {
    CDlgRenamingInstanceList chooser;
    chooser.SetVariables({kSubjectWithout});
    show(chooser, [](CDlgRenamingInstanceList& d) {
        EXPECT_TRUE(d.IsDlgButtonChecked(IDC_REMOVE_RE_FW));
        press(d, IDCANCEL);
    });
    // Another rule's list: the plain subject.
    chooser.SetVariables({QStringLiteral("Message Subject")});
    // Giving the same list twice shows that SetVariables replaces the names: had it added to them,
    // the subject would be listed twice.
    chooser.SetVariables({QStringLiteral("Message Subject")});
    const int result = show(chooser, [](CDlgRenamingInstanceList& d) {
        EXPECT_FALSE(d.IsDlgButtonChecked(IDC_REMOVE_RE_FW)) << "no tick from the rule before";
        EXPECT_EQ(listed(d.m_listChosen), QStringList{QStringLiteral("Message Subject")}) << "shown once";
        press(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    QStringList returned;
    chooser.GetVariables(returned);
    EXPECT_EQ(returned, QStringList{QStringLiteral("Message Subject")});
}
