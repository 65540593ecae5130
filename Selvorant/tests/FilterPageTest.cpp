/*
 * Takes the rule wizard to its filter page, works the general tab there as a user would and checks
 * the rule left in the sheet; two tests also read it back from the database. A wizard test opens a
 * SessionFixture for the folder ids, stores a rule, loads it by id into a CVelkoRuleSheet and acts
 * inside the callback of runWizard. Tests that look at m_ruleInfo afterwards press Next first,
 * which carries the tab's state into it. Dialogs opened on the way are played by scripts queued
 * beforehand and used in the order in which the dialogs open.
 */
#include <QDir>
#include <QTest>

#include "RuleWindowsFixture.h"
#include "Selvorant/ArchiveFilterTemplates.h"
#include "Selvorant/DlgFileSize.h"
#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoFilterGeneralPage.h"
#include "Selvorant/VelkoFilterSheet.h"
#include "Selvorant/VelkoRuleFilterPage.h"
#include "common/rules/RuleDatabase.h"
#include "common/rules/tests/RuleTestDatabase.h"

using namespace platform::ui;

namespace {

using FilterPage = RuleWindowsTest;

const QString kInbox = QStringLiteral("Personal Folders\\Inbox");

// The session has to exist before this is called, since the ids of the source folder are looked up
// in it.
ST_RULE_INFO inboxRule(const QString& target, const SessionFixture& session,
                       const ST_FILTER_PAGE& filter = {}) {
    ST_RULE_INFO rule;
    rule.generalPage.ruleName = QStringLiteral("Filter rule");
    rule.generalPage.ruleType = RULE_TYPE_INCOMING;
    rule.sourceFolders = {session.sourceFolder(kInbox)};
    rule.targetPage.targetFolder = target;
    rule.filterPage = filter;
    return rule;
}

// Steps to index 5, the filter page, and hands back a reference into the running wizard, so use it
// only within the runWizard callback. The unchecked cast to CVelkoRuleFilterPage holds only while
// that page stays at index 5.
CVelkoFilterGeneralPage& toGeneralTab(CVelkoRuleSheet& wizard) {
    // The limit of five presses ends the loop when a page refuses Next; the check below then
    // reports where the wizard stopped.
    for (int i = 0; i < 5 && wizard.GetActiveIndex() < 5; ++i) press(wizard, ID_WIZNEXT);
    EXPECT_EQ(wizard.GetActiveIndex(), 5);
    auto* page = static_cast<CVelkoRuleFilterPage*>(wizard.GetPage(5));
    return *page->GetFilterSheet()->GetGeneralPage();
}

// Clicks near the top left corner, because the default point is the widget's centre, which in a
// wide check box with short text can lie outside the part that reacts. Posted work is run before
// returning, so callers can check the outcome at once.
void click(Dialog& page, int id) {
    QTest::mouseClick(page.GetDlgItem(id), Qt::LeftButton, {}, QPoint(6, 6));
    drainPosted();
}

// The file-size dialog's user: types both sizes and presses OK.
Dialog::ModalScript sizeDialog(const char* minimum, const char* maximum) {
    // The script runs later and keeps only the two pointers, so the texts must live until then, as
    // string literals do.
    return [minimum, maximum](Dialog& dialog) {
        dialog.show();
        // Typed over the selected text: an emptied field of this dialog turns back into a number.
        for (auto [id, text] : {std::pair{IDC_MIN_SIZE, minimum}, std::pair{IDC_MAX_SIZE, maximum}}) {
            QWidget* edit = dialog.GetDlgItem(id);
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(edit, QString::fromLatin1(text));
        }
        press(dialog, IDOK);
    };
}

QStringList rows(const CVelkoFilterGeneralPage& tab) {
    QStringList out;
    for (int row = 0; row < tab.m_listSizes.GetItemCount(); ++row)
        out << tab.m_listSizes.GetItemText(row, 0) + QLatin1Char('-') + tab.m_listSizes.GetItemText(row, 1);
    return out;
}

}  // namespace

TEST(FilterGeneralSplit, ItemsSplitAtTheSeparator) {
    struct Case {
        const char* text;
        QStringList items;
    };
    // Blanks at the end of the whole text are dropped, the others stay. A separator counts only
    // when text stands before it: in a<orb><orb>b the first one ends a, and the rest, which starts
    // with a separator, is taken whole as <orb>b. For the same reason <orb>a<orb>b stays one item.
    // Empty or blank text gives no items.
    const Case cases[] = {
        {"Invoice<orb>Order", {"Invoice", "Order"}},
        {"Invoice<orb>Order  ", {"Invoice", "Order"}},
        {"a<orb><orb>b", {"a", "<orb>b"}},
        {"<orb>a<orb>b", {"<orb>a<orb>b"}},
        {"a<orb>", {"a"}},
        {"  a <orb> b", {"  a ", " b"}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CVelkoFilterGeneralPage::SplitItems(QString::fromLatin1(c.text)), c.items) << c.text;
}

TEST_F(FilterPage, FlagBitsFollowTheGeneralTab) {
    struct Case {
        const char* name;
        std::int32_t stored;
        bool uncheckOptions;
        std::int32_t saved;
        bool optionsShown;
    };
    // Bit 0x01 goes with the options box, 0x02 with subjects and 0x20 with sizes, while 0x40 and
    // 0x80 stand for senders and recipients on other tabs. Unchecking the options clears the low
    // six bits, so 0xFF is saved as 0xC0. In 0x13 the bit 0x10 belongs to a hidden switch and must
    // still come back.
    const Case cases[] = {
        {"sender filtering alone", 0x40, false, 0x40, false},
        {"everything, options unchecked", 0xFF, true, 0xC0, true},
        {"subjects with the hidden secured switch", 0x13, false, 0x13, true},
        {"recipients and sizes kept on", 0xA1 | 0x20, false, 0xA1 | 0x20, true},
        {"nothing", 0, false, 0, false},
    };
    for (const Case& c : cases) {
        // gtest has already called SetUp once; it is called again for each case, as every case
        // adds a rule with the same name.
        SetUp();
        SessionFixture session;
        ST_FILTER_PAGE filter;
        filter.filterFlags = c.stored;
        filter.subjects = QStringLiteral("Invoice<orb>Order");
        filter.nameParts = QStringLiteral("report");
        filter.senders = QStringLiteral("a@example.com");
        filter.sizeRanges = {{10, 100}};
        CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
        ASSERT_EQ(sheet.LoadRule(addRule(inboxRule(m_folder.path(), session, filter))), 1);
        runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
            CVelkoFilterGeneralPage& tab = toGeneralTab(wizard);
            EXPECT_EQ(tab.IsDlgButtonChecked(IDC_FILTER_BY_OPTIONS), c.optionsShown ? 1 : 0) << c.name;
            // The stored separator is shown as a comma, and the field is empty while bit 0x02 is
            // off, although the rule holds subjects.
            EXPECT_EQ(tab.GetDlgItemText(IDC_FILTER_SUBJECT_TEXT),
                      c.stored & 0x02 ? QStringLiteral("Invoice,Order") : QString())
                << c.name;
            // The click toggles, so it unchecks only because this case is stored with 0x01 set.
            if (c.uncheckOptions) click(tab, IDC_FILTER_BY_OPTIONS);
            press(wizard, ID_WIZNEXT);
            EXPECT_EQ(wizard.GetActiveIndex(), 6);
        });
        const ST_FILTER_PAGE& saved = sheet.m_ruleInfo.filterPage;
        EXPECT_EQ(saved.filterFlags, c.saved) << c.name;
        EXPECT_EQ(saved.subjects, filter.subjects) << c.name << ": the text comes back or is kept";
        EXPECT_EQ(saved.nameParts, filter.nameParts) << c.name;
        EXPECT_EQ(saved.senders, filter.senders) << c.name;
        ASSERT_EQ(saved.sizeRanges.size(), 1u) << c.name;
        EXPECT_EQ(saved.sizeRanges.front().maxSize, 100) << c.name;
    }
}

// The six size dialogs scripted at the end are used up one per press of Add or Edit, in this
// order: add 10-100, add it again, add 20-30, then edit that row to 20-30, 10-100 and 40-50.
// Another press in between needs its own script at the matching place.
TEST_F(FilterPage, SizeRangesAreAddedEditedAndRemoved) {
    SessionFixture session;
    CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    ASSERT_EQ(sheet.LoadRule(addRule(inboxRule(m_folder.path(), session))), 1);
    ScriptedMessageBoxes boxes;
    runWizard(sheet,
              [&](CVelkoRuleSheet& wizard) {
                  CVelkoFilterGeneralPage& tab = toGeneralTab(wizard);
                  const auto enabled = [&](int id) { return ownEnabled(tab.GetDlgItem(id)); };
                  EXPECT_FALSE(enabled(IDC_FILTER_SIZE_ADD));
                  // Add needs both the options box and the size box checked; with the options
                  // alone it stays off.
                  click(tab, IDC_FILTER_BY_OPTIONS);
                  EXPECT_FALSE(enabled(IDC_FILTER_SIZE_ADD));
                  click(tab, IDC_FILTER_SIZE);
                  EXPECT_TRUE(enabled(IDC_FILTER_SIZE_ADD));
                  EXPECT_FALSE(enabled(IDC_FILTER_SIZE_EDIT));
                  press(tab, IDC_FILTER_SIZE_ADD);
                  EXPECT_EQ(rows(tab), QStringList({"10-100"}));
                  EXPECT_EQ(tab.m_listSizes.GetSelectionMark(), 0);
                  EXPECT_TRUE(enabled(IDC_FILTER_SIZE_EDIT));
                  press(tab, IDC_FILTER_SIZE_ADD);
                  ASSERT_EQ(boxes.calls().size(), 1u);
                  EXPECT_EQ(boxes.calls()[0].text, QStringLiteral("File size range already exist."));
                  EXPECT_EQ(rows(tab), QStringList({"10-100"}));
                  press(tab, IDC_FILTER_SIZE_ADD);
                  EXPECT_EQ(rows(tab), QStringList({"10-100", "20-30"}));
                  EXPECT_EQ(tab.m_listSizes.GetSelectionMark(), 1);
                  // The row just added is the marked one, so the three edits and the removal act
                  // on row 1.
                  press(tab, IDC_FILTER_SIZE_EDIT);
                  EXPECT_EQ(rows(tab), QStringList({"10-100", "20-30"})) << "a row edited to its own values";
                  EXPECT_EQ(boxes.calls().size(), 1u);
                  // 10-100 already stands in row 0, so this edit is refused with a second box and
                  // the row keeps 20-30.
                  press(tab, IDC_FILTER_SIZE_EDIT);
                  EXPECT_EQ(boxes.calls().size(), 2u) << "a row edited into another";
                  EXPECT_EQ(rows(tab), QStringList({"10-100", "20-30"}));
                  press(tab, IDC_FILTER_SIZE_EDIT);
                  EXPECT_EQ(rows(tab), QStringList({"10-100", "40-50"}));
                  press(tab, IDC_FILTER_SIZE_REMOVE);
                  EXPECT_EQ(rows(tab), QStringList({"10-100"}));
                  EXPECT_EQ(tab.m_listSizes.GetSelectionMark(), 0)
                      << "the first row when the last was removed";
                  press(wizard, ID_WIZNEXT);
              },
              {sizeDialog("10", "100"), sizeDialog("10", "100"), sizeDialog("20", "30"),
               sizeDialog("20", "30"), sizeDialog("10", "100"), sizeDialog("40", "50")});
    const ST_FILTER_PAGE& saved = sheet.m_ruleInfo.filterPage;
    // 0x21 is 0x01 for the options box and 0x20 for sizes.
    EXPECT_EQ(saved.filterFlags, 0x21);
    ASSERT_EQ(saved.sizeRanges.size(), 1u);
    EXPECT_EQ(saved.sizeRanges.front().minSize, 10);
    EXPECT_EQ(saved.sizeRanges.front().maxSize, 100);

    CRuleDatabase database(m_folder.path());
    // The rule is stored from a copy, and the id that copy holds after AddRule finds the rule to
    // read back.
    ST_RULE_INFO edited = sheet.m_ruleInfo;
    ASSERT_EQ(database.AddRule(edited), 1);
    expectSameRule(readRule(edited.generalPage.ruleId), edited);
}

namespace {

// The list editor's user: adds each item through the entry box and presses OK; the entry
// boxes' steps follow the editor's own.
std::vector<Dialog::ModalScript> listEditor(const QStringList& items) {
    std::vector<Dialog::ModalScript> steps;
    // The editor's step is still running when each press of Add opens an entry box, which takes
    // the next step in the queue; two items thus make three steps. The count is captured by value,
    // because the list may be gone when the step runs.
    steps.push_back([n = items.size()](Dialog& editor) {
        editor.show();
        for (qsizetype i = 0; i < n; ++i) press(editor, IDC_ITEM_ADD);
        press(editor, IDOK);
    });
    for (const QString& text : items)
        steps.push_back([text](Dialog& entry) {
            entry.show();
            typeInto(entry.GetDlgItem(IDC_ADD_TEXT), text);
            press(entry, IDOK);
        });
    return steps;
}

}  // namespace

TEST_F(FilterPage, SubjectAndNamePartListsSurviveTheStoreAndShowAgain) {
    SessionFixture session;
    CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    ASSERT_EQ(sheet.LoadRule(addRule(inboxRule(m_folder.path(), session))), 1);
    std::vector<Dialog::ModalScript> steps =
        listEditor({QStringLiteral("Invoice"), QStringLiteral("Order  ")});
    // The subject editor is opened first, so its three steps stand before the three for the name
    // parts.
    for (Dialog::ModalScript& step : listEditor({QStringLiteral("report "), QStringLiteral("a,b")}))
        steps.push_back(std::move(step));
    runWizard(
        sheet,
        [&](CVelkoRuleSheet& wizard) {
            CVelkoFilterGeneralPage& tab = toGeneralTab(wizard);
            click(tab, IDC_FILTER_BY_OPTIONS);
            click(tab, IDC_FILTER_SUBJECT);
            press(tab, IDC_FILTER_SUBJECT_EDIT);
            // The tab shows the items as entered, with the blanks after Order; they go only when
            // the rule is read from the store.
            EXPECT_EQ(tab.GetDlgItemText(IDC_FILTER_SUBJECT_TEXT), QStringLiteral("Invoice,Order  "));
            click(tab, IDC_FILTER_NAME_PART);
            press(tab, IDC_FILTER_NAME_PART_EDIT);
            // The item a,b holds a comma itself, so two items look like three here; the stored
            // text keeps them apart with its own separator.
            EXPECT_EQ(tab.GetDlgItemText(IDC_FILTER_NAME_PART_TEXT), QStringLiteral("report ,a,b"));
            press(wizard, ID_WIZNEXT);
            EXPECT_EQ(wizard.GetActiveIndex(), 6);
        },
        std::move(steps));
    ST_RULE_INFO edited = sheet.m_ruleInfo;
    // 0x07 joins 0x01 for options, 0x02 for subjects and 0x04 for name parts.
    EXPECT_EQ(edited.filterPage.filterFlags, 0x07);
    EXPECT_EQ(edited.filterPage.subjects, QStringLiteral("Invoice<orb>Order  "));
    EXPECT_EQ(edited.filterPage.nameParts, QStringLiteral("report <orb>a,b"));
    CRuleDatabase database(m_folder.path());
    ASSERT_EQ(database.AddRule(edited), 1);
    ST_RULE_INFO expected = edited;
    expected.filterPage.subjects = QStringLiteral("Invoice<orb>Order");  // trailing blanks go on read
    expectSameRule(readRule(edited.generalPage.ruleId), expected);

    // A second sheet loads the stored rule and goes through the page without a change, which shows
    // that display and Next give back what was read.
    CVelkoRuleSheet again(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    ASSERT_EQ(again.LoadRule(edited.generalPage.ruleId), 1);
    runWizard(again, [&](CVelkoRuleSheet& wizard) {
        CVelkoFilterGeneralPage& tab = toGeneralTab(wizard);
        for (int id : {IDC_FILTER_BY_OPTIONS, IDC_FILTER_SUBJECT, IDC_FILTER_NAME_PART})
            EXPECT_EQ(tab.IsDlgButtonChecked(id), 1) << id;
        EXPECT_EQ(tab.IsDlgButtonChecked(IDC_FILTER_SIZE), 0);
        EXPECT_EQ(tab.GetDlgItemText(IDC_FILTER_SUBJECT_TEXT), QStringLiteral("Invoice,Order"));
        EXPECT_EQ(tab.GetDlgItemText(IDC_FILTER_NAME_PART_TEXT), QStringLiteral("report ,a,b"));
        EXPECT_EQ(tab.GetDlgItemText(IDC_FILTER_SUBJECT_EDIT), QStringLiteral("Edit"));
        press(wizard, ID_WIZNEXT);
    });
    expectSameRule(again.m_ruleInfo, expected);
}

TEST_F(FilterPage, TabsNeverShownKeepTheirPartOfTheRule) {
    SessionFixture session;
    ST_FILTER_PAGE filter;
    filter.filterFlags = 0x40 | 0x80;
    filter.senders = QStringLiteral("a@example.com<orb>b@example.com");
    filter.recipients = QStringLiteral("c@example.com");
    CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    ASSERT_EQ(sheet.LoadRule(addRule(inboxRule(m_folder.path(), session, filter))), 1);
    runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
        toGeneralTab(wizard);
        press(wizard, ID_WIZNEXT);
        EXPECT_EQ(wizard.GetActiveIndex(), 6);
        const CVelkoFilterSheet& tabs =
            *static_cast<CVelkoRuleFilterPage*>(wizard.GetPage(5))->GetFilterSheet();
        EXPECT_EQ(tabs.GetPageCount(), 4);
        // Tab 0 is the general one just visited. The other three never got a window, so the
        // senders, recipients and flags checked below can only come from the loaded rule.
        for (int i = 1; i < tabs.GetPageCount(); ++i) EXPECT_FALSE(tabs.hasWindow(i)) << i;
    });
    const ST_FILTER_PAGE& saved = sheet.m_ruleInfo.filterPage;
    EXPECT_EQ(saved.filterFlags, 0x40 | 0x80);
    EXPECT_EQ(saved.senders, filter.senders);
    EXPECT_EQ(saved.recipients, filter.recipients);
}

TEST_F(FilterPage, RendersTheGeneralTab) {
    SessionFixture session;
    ST_FILTER_PAGE filter;
    // Name parts are left out, so their button is captioned Add, beside the Edit of the filled
    // subjects.
    filter.filterFlags = 0x01 | 0x02 | 0x08 | 0x20;
    filter.subjects = QStringLiteral("Invoice<orb>Order");
    filter.sizeRanges = {{10, 100}, {500, 2000}};
    CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    ASSERT_EQ(sheet.LoadRule(addRule(inboxRule(m_folder.path(), session, filter))), 1);
    runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
        CVelkoFilterGeneralPage& tab = toGeneralTab(wizard);
        EXPECT_EQ(tab.GetDlgItemText(IDC_FILTER_SUBJECT_EDIT), QStringLiteral("Edit"));
        EXPECT_EQ(tab.GetDlgItemText(IDC_FILTER_NAME_PART_EDIT), QStringLiteral("Add"));
        const QString dir = QStringLiteral(TAVRIN_RENDER_DIR) + QStringLiteral("/ui-render");
        // Saving an image does not create folders, so the path is made first. The picture is not
        // compared with another one; the test only requires that it could be written.
        QDir().mkpath(dir);
        EXPECT_TRUE(wizard.grab().toImage().save(dir + QStringLiteral("/rule-wizard-filter-general.png")));
    });
}
