/*
 * Drives the wizard's file type tab as a user would, by clicks and keys, and checks what ends up
 * in the rule. Most tests follow one path: a rule is put in the database, loaded into a wizard
 * sheet, changed inside a runWizard callback while scripted dialogs answer, and then read back
 * from the sheet's m_ruleInfo once the wizard has ended. The tab must be shown before its list can
 * be used, and pressing Next on the filter page is what carries its contents into the rule. The
 * splitting of a type text at commas is tested alone, without a wizard.
 */
#include <QDir>
#include <QTabBar>
#include <QTest>

#include "RuleWindowsFixture.h"
#include "Selvorant/ArchiveFilterTemplates.h"
#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoAddCategory.h"
#include "Selvorant/VelkoFilterBlockPage.h"
#include "Selvorant/VelkoFilterSheet.h"
#include "Selvorant/VelkoRuleFilterPage.h"
#include "common/rules/RuleDatabase.h"
#include "common/rules/tests/RuleTestDatabase.h"

using namespace platform::ui;

namespace {

using FilterBlockTab = RuleWindowsTest;

// The escaped pair is one backslash at run time, so the path has two levels.
const QString kInbox = QStringLiteral("Personal Folders\\Inbox");

// An exclude of 0 selects the include button on the tab and 1 the exclude button; the default is
// therefore an include category.
ST_FILTER_BLOCK_PAGE category(const char* name, QStringList types, std::int32_t exclude = 0) {
    ST_FILTER_BLOCK_PAGE c;
    c.SetFields(QString::fromLatin1(name), types, exclude);
    return c;
}

// Builds a complete incoming rule, so that the wizard can be walked with Next alone up to the
// filter page. With no categories given, the tab opens with an empty list.
ST_RULE_INFO inboxRule(const QString& target, const SessionFixture& session,
                       const BlockPageList& categories = {}) {
    ST_RULE_INFO rule;
    rule.generalPage.ruleName = QStringLiteral("Type rule");
    rule.generalPage.ruleType = RULE_TYPE_INCOMING;
    rule.sourceFolders = {session.sourceFolder(kInbox)};
    rule.targetPage.targetFolder = target;
    // Stored as they are given, not through the copy that evens out the exclude choice.
    rule.filterPage.categories = categories;
    return rule;
}

// Walks forward to page index 5. The expectations here do not stop the helper, because gtest's
// ASSERT macros need a function returning void; a wizard stuck on an earlier page is reported and
// the page is still returned.
CVelkoRuleFilterPage& toFilterPage(CVelkoRuleSheet& wizard) {
    // The loop is bounded by five presses as well as by the index, so a page that refuses Next
    // gives a failed expectation and not an endless loop.
    for (int i = 0; i < 5 && wizard.GetActiveIndex() < 5; ++i) press(wizard, ID_WIZNEXT);
    EXPECT_EQ(wizard.GetActiveIndex(), 5);
    return *static_cast<CVelkoRuleFilterPage*>(wizard.GetPage(5));
}

// Clicks the tab's title, as a person shows a tab.
CVelkoFilterBlockPage& showBlockTab(CVelkoRuleSheet& wizard) {
    CVelkoFilterSheet& sheet = *toFilterPage(wizard).GetFilterSheet();
    auto* bar = sheet.findChild<QTabBar*>();
    EXPECT_NE(bar, nullptr);
    // The index is asked from the sheet, so the helper follows the tab if the pages are reordered;
    // the title check then proves that the tab bar and the sheet agree on it.
    const int index = sheet.GetPageIndex(sheet.GetBlockPage());
    EXPECT_EQ(bar->tabText(index), QStringLiteral("Include/Exclude file types"));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    drainPosted();
    EXPECT_EQ(sheet.GetActivePage(), sheet.GetBlockPage());
    return *sheet.GetBlockPage();
}

// Clicks 6 pixels in from the top left corner, so the hit does not depend on how wide the control
// is laid out. Posted messages are drained before the caller looks at the result.
void click(Dialog& page, int id) {
    QTest::mouseClick(page.GetDlgItem(id), Qt::LeftButton, {}, QPoint(6, 6));
    drainPosted();
}

// The category dialog's user: types the name and the patterns (null leaves a text as it is)
// and presses OK, or Cancel when `cancel` is set.
Dialog::ModalScript categoryDialog(const char* name, const char* types, bool cancel = false,
                                   std::function<void(Dialog&)> look = {}) {
    // The lambda copies the two pointers, not the text, so name and types must outlive the script;
    // string literals do. The look callback runs before any typing and therefore sees the values
    // the dialog was opened with.
    return [=](Dialog& d) {
        d.show();
        if (look) look(d);
        if (name) typeInto(d.GetDlgItem(IDC_CATEGORY_NAME), QString::fromLatin1(name));
        if (types) {
            QWidget* edit = d.GetDlgItem(IDC_FILE_TYPES);
            // The field is emptied first, so the preset patterns are replaced and not added to.
            // The lines are then typed with Return between them: "<*.png>\n<*.jpg>" gives two
            // lines in the field.
            typeInto(edit, QString());
            const QStringList lines = QString::fromLatin1(types).split(QLatin1Char('\n'));
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (i > 0) QTest::keyClick(edit, Qt::Key_Return);
                QTest::keyClicks(edit, lines[i]);
            }
        }
        press(d, cancel ? IDCANCEL : IDOK);
    };
}

// Gives one "name|types" string per row, so names, types and row order are compared in a single
// expectation.
QStringList rows(const CVelkoFilterBlockPage& tab) {
    QStringList out;
    for (int row = 0; row < tab.m_listCategories.GetItemCount(); ++row)
        out << tab.m_listCategories.GetItemText(row, 0) + QLatin1Char('|') +
                   tab.m_listCategories.GetItemText(row, 1);
    return out;
}

// Edit and Remove must be enabled or disabled together; a difference fails here, and the Edit
// state stands for both.
bool buttonsOn(CVelkoFilterBlockPage& tab) {
    const bool edit = ownEnabled(tab.GetDlgItem(IDC_BLOCK_EDIT));
    EXPECT_EQ(edit, ownEnabled(tab.GetDlgItem(IDC_BLOCK_REMOVE)));
    return edit;
}

// What the rule store makes of a rule's categories: names without trailing blanks, the first
// category's exclude for all, an empty type list read back as one empty type.
ST_RULE_INFO asStored(ST_RULE_INFO rule) {
    // A new list is filled because the loop walks copies of the old one, which is replaced after
    // it. The emptiness test comes first in the trimming loop, so a name made of blanks ends as an
    // empty string without back() being called on it.
    BlockPageList categories;
    for (ST_FILTER_BLOCK_PAGE c : rule.filterPage.categories) {
        while (!c.categoryName.isEmpty() && c.categoryName.back().isSpace()) c.categoryName.chop(1);
        if (c.fileTypes.isEmpty()) c.fileTypes = QStringList{QString()};
        categories.push_back(c);
    }
    // SetBlockPages is used here, unlike in inboxRule, because the levelling of the exclude value
    // is wanted: 1, 0 becomes 1, 1.
    rule.filterPage.SetBlockPages(&categories);
    return rule;
}

}  // namespace

TEST(FilterBlockSplit, TypesSplitAtCommasUntrimmed) {
    struct Case {
        const char* text;
        QStringList types;
    };
    // The expected lists fix the odd cases. Patterns without a comma between them stay one type,
    // and a trailing comma adds no empty type. A comma at the start of the remaining text does not
    // split, and that remainder is kept whole: after "<*.doc>" is taken from "<*.doc>,,<*.xls>",
    // what is left is ",<*.xls>". An empty text gives an empty list, not one empty type.
    const Case cases[] = {
        {"<*.doc>,<*.xls>", {"<*.doc>", "<*.xls>"}},
        {"<*.doc><*.xls>", {"<*.doc><*.xls>"}},
        {"<*.doc> , <*.xls> ", {"<*.doc> ", " <*.xls> "}},
        {"<*.doc>,", {"<*.doc>"}},
        {"<*.doc>,,<*.xls>", {"<*.doc>", ",<*.xls>"}},
        {",<*.doc>,<*.xls>", {",<*.doc>,<*.xls>"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CVelkoFilterBlockPage::SplitFileTypes(QString::fromLatin1(c.text)), c.types) << c.text;
}

// The scripts at the end of runWizard are used in the order in which the dialogs open: three for
// Add, two for Edit, one for Add. A press added or removed in the callback needs the same change
// in that list.
TEST_F(FilterBlockTab, CategoriesAreAddedEditedAndRemovedWithTheMarkKept) {
    SessionFixture session;
    CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    ASSERT_EQ(sheet.LoadRule(addRule(inboxRule(m_folder.path(), session))), 1);
    ScriptedMessageBoxes boxes;
    // Checks that Edit opens on the marked second row, Images, and not on the first one, before
    // the script types the new values.
    const auto lookAtPreset = [](Dialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit category"));
        EXPECT_EQ(d.GetDlgItemText(IDC_CATEGORY_NAME), QStringLiteral("Images"));
        EXPECT_EQ(d.GetDlgItemText(IDC_FILE_TYPES), QStringLiteral("<*.png>"));
    };
    runWizard(
        sheet,
        [&](CVelkoRuleSheet& wizard) {
            CVelkoFilterBlockPage& tab = showBlockTab(wizard);
            EXPECT_EQ(tab.m_listCategories.headerItem()->text(0), QStringLiteral("Category Name"));
            EXPECT_EQ(tab.m_listCategories.headerItem()->text(1), QStringLiteral("File Type"));
            EXPECT_EQ(tab.item<Button>(IDC_BLOCK_ADD)->toolTip(), QStringLiteral("Add category"));
            EXPECT_EQ(tab.item<Button>(IDC_BLOCK_EDIT)->toolTip(), QStringLiteral("Edit selected category"));
            EXPECT_EQ(tab.item<Button>(IDC_BLOCK_REMOVE)->toolTip(),
                      QStringLiteral("Remove selected category"));
            EXPECT_EQ(tab.IsDlgButtonChecked(IDC_BLOCK_INCLUDE), 1);
            EXPECT_FALSE(buttonsOn(tab));

            press(tab, IDC_BLOCK_ADD);
            // The blank typed between the two patterns is gone as well: "<*.doc> <*.pdf>" is
            // listed as "<*.doc><*.pdf>".
            EXPECT_EQ(rows(tab), QStringList{"Documents|<*.doc><*.pdf>"}) << "the name's trailing blanks cut";
            EXPECT_EQ(tab.m_listCategories.GetSelectionMark(), 0) << "the first category is marked";
            EXPECT_TRUE(buttonsOn(tab));
            press(tab, IDC_BLOCK_ADD);
            EXPECT_EQ(rows(tab), QStringList({"Documents|<*.doc><*.pdf>", "Images|<*.png>"}));
            EXPECT_EQ(tab.m_listCategories.GetSelectionMark(), 0) << "a mark stays where it was";
            press(tab, IDC_BLOCK_ADD);
            EXPECT_EQ(tab.m_listCategories.GetItemCount(), 2) << "cancelled";

            // Moves the mark to the second row; the two edits and the first removal below all
            // depend on it.
            clickListRow(tab.m_listCategories, 1);
            press(tab, IDC_BLOCK_EDIT);
            EXPECT_EQ(rows(tab), QStringList({"Documents|<*.doc><*.pdf>", "Photos|<*.png><*.jpg>"}));
            press(tab, IDC_BLOCK_EDIT);
            EXPECT_EQ(rows(tab).at(1), "Photos|<*.png><*.jpg>") << "cancelled";

            // Removes the marked last row, so the mark has to move to a row that still exists. The
            // next removal empties the list, which leaves nothing to mark and turns both buttons
            // off.
            press(tab, IDC_BLOCK_REMOVE);
            EXPECT_EQ(rows(tab), QStringList{"Documents|<*.doc><*.pdf>"});
            EXPECT_EQ(tab.m_listCategories.GetSelectionMark(), 0) << "the first row when the last went";
            EXPECT_TRUE(tab.m_listCategories.topLevelItem(0)->isSelected());
            EXPECT_TRUE(buttonsOn(tab));
            press(tab, IDC_BLOCK_REMOVE);
            EXPECT_EQ(tab.m_listCategories.GetItemCount(), 0);
            EXPECT_FALSE(buttonsOn(tab));
            press(tab, IDC_BLOCK_ADD);
            EXPECT_EQ(rows(tab), QStringList{"Archives|<*.zip>"});
            EXPECT_EQ(tab.m_listCategories.GetSelectionMark(), 0);
            // Chosen after the category was added, yet the saved category must carry it: the
            // choice is read from the buttons when the tab is saved.
            click(tab, IDC_BLOCK_EXCLUDE);
            press(wizard, ID_WIZNEXT);
            EXPECT_EQ(wizard.GetActiveIndex(), 6);
        },
        {categoryDialog("Documents  ", "<*.doc> <*.pdf>"), categoryDialog("Images", "<*.png>"),
         categoryDialog("Music", "<*.mp3>", true),
         categoryDialog("Photos", "<*.png>\n<*.jpg>", false, lookAtPreset),
         categoryDialog("Nothing", "<*.txt>", true), categoryDialog("Archives", "<*.zip>")});
    // No message box may have appeared, neither for the cancelled dialogs nor on Next.
    EXPECT_TRUE(boxes.calls().empty());
    const BlockPageList& saved = sheet.m_ruleInfo.filterPage.categories;
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].categoryName, QStringLiteral("Archives"));
    EXPECT_EQ(saved[0].fileTypes, QStringList{"<*.zip>"});
    EXPECT_EQ(saved[0].exclude, 1);
}

// The exclude choice is kept inside the categories, so once the last one is removed there is no
// place left for it, even though the rule was loaded with 1.
TEST_F(FilterBlockTab, EmptyingTheListStoresNoCategoryAndNoChoice) {
    SessionFixture session;
    CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    ASSERT_EQ(sheet.LoadRule(addRule(inboxRule(m_folder.path(), session, {category("Old", {"<*.tmp>"}, 1)}))),
              1);
    runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
        CVelkoFilterBlockPage& tab = showBlockTab(wizard);
        EXPECT_EQ(tab.IsDlgButtonChecked(IDC_BLOCK_EXCLUDE), 1);
        press(tab, IDC_BLOCK_REMOVE);
        press(wizard, ID_WIZNEXT);
    });
    EXPECT_TRUE(sheet.m_ruleInfo.filterPage.categories.empty());
}

TEST_F(FilterBlockTab, ALoadedCategoryOfTwoTypesIsConfirmedUnchangedAndAllTakeTheFirstChoice) {
    // Both directions are run, with the second category always given the opposite value: 1, 0 must
    // be saved as 1, 1 and 0, 1 as 0, 0. A result fixed to either value would fail one of the
    // passes.
    for (const std::int32_t first : {1, 0}) {
        // gtest calls SetUp once per test, not per pass, so it is called here to prepare the
        // fixture again for each value.
        SetUp();
        SessionFixture session;
        const BlockPageList stored = {category("Office", {"<*.doc>", "<*.xls>"}, first),
                                      category("Images", {"<*.png>"}, 1 - first)};
        CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
        ASSERT_EQ(sheet.LoadRule(addRule(inboxRule(m_folder.path(), session, stored))), 1);
        ScriptedMessageBoxes boxes;
        // Runs the dialog's button rule without changing a text, as a person's click into a
        // field and a typed and deleted letter do, and confirms.
        const Dialog::ModalScript confirm = [](Dialog& d) {
            d.show();
            EXPECT_EQ(d.GetDlgItemText(IDC_CATEGORY_NAME), QStringLiteral("Office"));
            // The dialog shows the two types without the comma that the list puts between them.
            EXPECT_EQ(d.GetDlgItemText(IDC_FILE_TYPES), QStringLiteral("<*.doc><*.xls>"));
            QWidget* name = d.GetDlgItem(IDC_CATEGORY_NAME);
            name->setFocus();
            // End puts the cursor behind the text and drops any selection, so the typed letter is
            // appended and Backspace takes away just that letter.
            QTest::keyClick(name, Qt::Key_End);
            QTest::keyClick(name, Qt::Key_X);
            QTest::keyClick(name, Qt::Key_Backspace);
            press(d, IDOK);
            EXPECT_TRUE(d.ended()) << "the preset patterns pass the dialog's check";
            // If OK was refused, the dialog is cancelled, so the failure is reported and the modal
            // dialog does not stay open.
            if (!d.ended()) press(d, IDCANCEL);
        };
        runWizard(sheet,
                  [&](CVelkoRuleSheet& wizard) {
                      CVelkoFilterBlockPage& tab = showBlockTab(wizard);
                      EXPECT_EQ(rows(tab), QStringList({"Office|<*.doc>,<*.xls>", "Images|<*.png>"}));
                      EXPECT_EQ(tab.m_listCategories.GetSelectionMark(), 0);
                      EXPECT_TRUE(buttonsOn(tab));
                      EXPECT_EQ(tab.IsDlgButtonChecked(first ? IDC_BLOCK_EXCLUDE : IDC_BLOCK_INCLUDE), 1);
                      press(tab, IDC_BLOCK_EDIT);
                      // Confirming without a change still rewrites the row: the comma is gone, so
                      // what was loaded as two types is now one text, and it is saved below as a
                      // single type.
                      EXPECT_EQ(rows(tab), QStringList({"Office|<*.doc><*.xls>", "Images|<*.png>"}));
                      press(wizard, ID_WIZNEXT);
                      EXPECT_EQ(wizard.GetActiveIndex(), 6);
                  },
                  {confirm});
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(QLatin1Char('\n')).toStdString();
        const BlockPageList& saved = sheet.m_ruleInfo.filterPage.categories;
        ASSERT_EQ(saved.size(), 2u);
        EXPECT_EQ(saved[0].fileTypes, QStringList{"<*.doc><*.xls>"}) << "patterns one after the other";
        EXPECT_EQ(saved[1].fileTypes, QStringList{"<*.png>"});
        for (const ST_FILTER_BLOCK_PAGE& c : saved) EXPECT_EQ(c.exclude, first);
    }
}

// Makes two round trips: the edited rule is written and read back, then loaded into a second
// wizard, shown and saved again. Both results must match the same expected rule.
TEST_F(FilterBlockTab, EditedCategoriesSurviveTheStoreAndShowAgain) {
    SessionFixture session;
    const BlockPageList stored = {category("Office", {"<*.doc>", "<*.xls>"}),
                                  category("Spaced", {"<*.a> ", " <*.b>"})};
    CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    ASSERT_EQ(sheet.LoadRule(addRule(inboxRule(m_folder.path(), session, stored))), 1);
    runWizard(sheet,
              [&](CVelkoRuleSheet& wizard) {
                  CVelkoFilterBlockPage& tab = showBlockTab(wizard);
                  press(tab, IDC_BLOCK_ADD);
                  click(tab, IDC_BLOCK_EXCLUDE);
                  press(wizard, ID_WIZNEXT);
              },
              {categoryDialog("Pictures", "<*.png><*.gif>")});
    ST_RULE_INFO edited = sheet.m_ruleInfo;
    ASSERT_EQ(edited.filterPage.categories.size(), 3u);
    // The blanks around the comma belong to the types. The row reads "<*.a> , <*.b>", and
    // splitting it at the comma gives "<*.a> " and " <*.b>" again.
    EXPECT_EQ(edited.filterPage.categories[1].fileTypes, QStringList({"<*.a> ", " <*.b>"})) << "untrimmed";
    CRuleDatabase database(m_folder.path());
    ASSERT_EQ(database.AddRule(edited), 1);
    // Built after AddRule, so that anything the call changed in the edited rule, such as its id,
    // is part of the expectation too.
    const ST_RULE_INFO expected = asStored(edited);
    expectSameRule(readRule(edited.generalPage.ruleId), expected);

    CVelkoRuleSheet again(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    ASSERT_EQ(again.LoadRule(edited.generalPage.ruleId), 1);
    runWizard(again, [&](CVelkoRuleSheet& wizard) {
        CVelkoFilterBlockPage& tab = showBlockTab(wizard);
        EXPECT_EQ(rows(tab),
                  QStringList({"Office|<*.doc>,<*.xls>", "Spaced|<*.a> , <*.b>", "Pictures|<*.png><*.gif>"}));
        EXPECT_EQ(tab.IsDlgButtonChecked(IDC_BLOCK_EXCLUDE), 1);
        EXPECT_EQ(tab.m_listCategories.GetSelectionMark(), 0);
        press(wizard, ID_WIZNEXT);
    });
    // Showing the tab and pressing Next without an edit must leave the rule as it was read; a
    // second save changes nothing further.
    expectSameRule(again.m_ruleInfo, expected);
}

TEST_F(FilterBlockTab, NeverShownItIsNeitherLoadedNorSaved) {
    SessionFixture session;
    const BlockPageList stored = {category("Office", {"<*.doc>", "<*.xls>"}, 1),
                                  category("Images", {"<*.png>"}, 1)};
    CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    ASSERT_EQ(sheet.LoadRule(addRule(inboxRule(m_folder.path(), session, stored))), 1);
    // A record the store could never give, so that any save of the tab would show.
    sheet.m_ruleInfo.filterPage.categories[1].exclude = 0;
    // A copy, not a reference, because the wizard works on m_ruleInfo itself and a reference would
    // compare the list with itself.
    const BlockPageList before = sheet.m_ruleInfo.filterPage.categories;
    runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
        // Goes to the filter page without clicking the tab's title, so the block page stays
        // without a window.
        CVelkoFilterSheet& filters = *toFilterPage(wizard).GetFilterSheet();
        press(wizard, ID_WIZNEXT);
        EXPECT_EQ(wizard.GetActiveIndex(), 6);
        // Back and Next leave the filter page a second time, so a load or save tied to returning
        // to the page would show as well.
        press(wizard, ID_WIZBACK);
        press(wizard, ID_WIZNEXT);
        EXPECT_FALSE(filters.hasWindow(filters.GetPageIndex(filters.GetBlockPage())));
        EXPECT_EQ(filters.GetBlockPage()->m_listCategories.GetItemCount(), 0);
    });
    const BlockPageList& after = sheet.m_ruleInfo.filterPage.categories;
    ASSERT_EQ(after.size(), before.size());
    // The exclude values 1, 0 are the telling part: a save of the tab would level them to the
    // first value, and the second would no longer be 0.
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].categoryName, before[i].categoryName);
        EXPECT_EQ(after[i].fileTypes, before[i].fileTypes);
        EXPECT_EQ(after[i].exclude, before[i].exclude) << i;
    }
}

// Writes a picture of the wizard with the tab in front. The picture is not compared with anything;
// the test fails if the tab cannot be shown or the file cannot be saved.
TEST_F(FilterBlockTab, RendersWithACategoryOfTwoTypes) {
    SessionFixture session;
    const BlockPageList stored = {category("Office", {"<*.doc>", "<*.xls>"}, 1),
                                  category("Images", {"<*.png>"}, 1)};
    CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    ASSERT_EQ(sheet.LoadRule(addRule(inboxRule(m_folder.path(), session, stored))), 1);
    runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
        showBlockTab(wizard);
        // QStringLiteral needs a literal, so TAVRIN_RENDER_DIR must be defined as a quoted string
        // and not as a variable.
        const QString dir = QStringLiteral(TAVRIN_RENDER_DIR) + QStringLiteral("/ui-render");
        // Creates missing parent folders too; save() does not create folders and would return
        // false.
        QDir().mkpath(dir);
        EXPECT_TRUE(wizard.grab().toImage().save(dir + QStringLiteral("/rule-wizard-filter-file-types.png")));
    });
}
