// The Rules page driven as a person would, over a rule database of the test's own: the button
// states, new, edited, imported, deleted and moved rules, what Apply and Cancel store, the
// notices to the background programs and the rule files.
#include <QDir>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "MainWindowFixture.h"
#include "Selvorant/MainWindowResources.h"
#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoGriedCtrl.h"
#include "Selvorant/VelkoMainRulePage.h"
#include "Selvorant/VelkoMainSheet.h"
#include "Selvorant/VelkoRuleGeneralPage.h"
#include "Selvorant/VelkoRuleSourcePage.h"
#include "common/control/ControlProtocol.h"
#include "common/control/HandOverFile.h"
#include "common/rules/RuleDatabase.h"
#include "common/rules/RuleFile.h"
#include "common/rules/tests/RuleTestDatabase.h"
#include "platform/ui/RichEdit.h"
#include "platform/ui/Shell.h"
#include "platform/win/Window.h"

using namespace platform::ui;

namespace {

// The id must belong to a control of this dialog, since the result is used without a check. Qt
// also reports a control as disabled when one of its parents is.
bool enabled(const Dialog& dialog, int id) { return dialog.GetDlgItem(id)->isEnabled(); }

// Apply belongs to the sheet and not to the page, so it needs the sheet's own lookup.
bool applyEnabled(const CVelkoMainSheet& sheet) { return sheet.GetDlgItem(ID_APPLY_NOW)->isEnabled(); }

// Joins the coloured runs into plain text, which is why the tests can search for a label and its
// value as one string.
QString detailsText(const CVelkoMainRulePage& page) { return page.details()->toPlainText(); }

// Ends the sheet with Cancel and a Yes, storing nothing.
void cancelSheet(CVelkoMainSheet& sheet) {
    // The answer must be waiting before the press, because the press itself brings up the
    // question.
    ScriptedMessageBoxes boxes({IDYES});
    press(sheet, IDCANCEL);
}

}  // namespace

// Runs the page once per table row, each time over a new database, and compares the buttons with
// the number of rules and the selected row.
TEST_F(MainWindowTest, ButtonsFollowTheRowsAndTheSelection) {
    struct Case {
        int rules;
        int select;  // -1: as the page starts
        // The edit value covers Edit, Delete and Export, which need nothing more than a selected
        // rule.
        bool edit, up, down, run;
    };
    // The rows with -1 also test the starting selection: with three rules, Up off and Down on are
    // only right if the first row is selected without a click.
    const Case cases[] = {
        {0, -1, false, false, false, false},                                   // only New and Import
        {1, -1, true, false, false, true},                                     // a single row moves nowhere
        {3, -1, true, false, true, true},                                      // the first row
        {3, 1, true, true, true, true},      {3, 2, true, true, false, true},  // the last row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rules << " rules, row " << c.select);
        // A folder for each case keeps the rules of the previous one out, so the row count is
        // exactly the one in the table.
        QTemporaryDir folder;
        CreateRuleTestDatabase(folder.path());
        // The variable holds for the whole process and must name this case's folder before the
        // sheet is built over it.
        qputenv("TAVRIN_PROGRAM_DIR", folder.path().toUtf8());
        for (int i = 0; i < c.rules; ++i) {
            ST_RULE_INFO rule;
            rule.generalPage.ruleName = QStringLiteral("Rule %1").arg(i + 1);
            CRuleDatabase(folder.path()).AddRule(rule);
        }
        CVelkoMainSheet sheet;
        runSheet(sheet, [&](CVelkoMainSheet& s) {
            CVelkoMainRulePage& page = *s.GetRulePage();
            // A negative value skips the click, leaving whatever the page selected on its own.
            if (c.select >= 0) clickGridCell(*page.grid(), c.select, CVelkoGriedCtrl::COLUMN_RULE_NAME);
            for (int id : {IDC_EDIT_RULE, IDC_DELETE_RULE, IDC_EXPORT_RULE})
                EXPECT_EQ(enabled(page, id), c.edit) << id;
            EXPECT_EQ(enabled(page, IDC_PRIORITY_UP), c.up);
            EXPECT_EQ(enabled(page, IDC_PRIORITY_DOWN), c.down);
            EXPECT_EQ(enabled(page, IDC_RUN_NOW), c.run);
            EXPECT_TRUE(enabled(page, IDC_NEW_RULE));
            EXPECT_TRUE(enabled(page, IDC_IMPORT_RULE));
            // The details are empty exactly when there are no rules; a page with rules shows one
            // from the start.
            EXPECT_EQ(detailsText(page).isEmpty(), c.rules == 0);
            // Choosing a row is no change to the rules, so Apply must stay off.
            EXPECT_FALSE(applyEnabled(s));
            cancelSheet(s);
        });
    }
}

// The order in which the rules are added is their priority order, so the first one added is
// expected in row 0.
TEST_F(MainWindowTest, GridShowsTheRulesInPriorityOrderWithTheirModes) {
    addRuleWithMode(QStringLiteral("Invoices"), true, QStringLiteral("/srv/invoices"));
    addRuleWithMode(QStringLiteral("Reports"), false);
    CVelkoMainSheet sheet;
    runSheet(sheet, [&](CVelkoMainSheet& s) {
        CVelkoGriedCtrl& grid = *s.GetRulePage()->grid();
        EXPECT_EQ(gridNames(grid), (QStringList{"Invoices", "Reports"}));
        EXPECT_EQ(CVelkoGriedCtrl::RowMode(grid.GetRow(0)), CVelkoGriedCtrl::MODE_AUTOMATIC);
        EXPECT_EQ(CVelkoGriedCtrl::RowMode(grid.GetRow(1)), CVelkoGriedCtrl::MODE_MANUAL);
        EXPECT_EQ(CVelkoGriedCtrl::RowText(grid.GetRow(0), CVelkoGriedCtrl::COLUMN_TARGET), "/srv/invoices");
        // The id column is part of the grid but kept out of sight, so code that counts columns
        // must still include it.
        EXPECT_TRUE(grid.view()->isColumnHidden(CVelkoGriedCtrl::COLUMN_RULE_ID));
        // Checked before the first click: the details of row 0 appear by themselves.
        EXPECT_TRUE(detailsText(*s.GetRulePage()).contains("Rule name : Invoices"));
        // The click lands in the target column, showing that the row can be selected from a cell
        // other than its name.
        clickGridCell(grid, 1, CVelkoGriedCtrl::COLUMN_TARGET);
        EXPECT_TRUE(detailsText(*s.GetRulePage()).contains("Rule name : Reports"));
        EXPECT_EQ(s.GetRulePage()->lastShownRow(), 1);
        cancelSheet(s);
    });
}

TEST_F(MainWindowTest, ModeChangeByTheUserEnablesApplyAndApplyStoresIt) {
    addRuleWithMode(QStringLiteral("Invoices"), true);
    addRuleWithMode(QStringLiteral("Reports"), false);
    CVelkoMainSheet sheet;
    runSheet(sheet, [&](CVelkoMainSheet& s) {
        CVelkoGriedCtrl& grid = *s.GetRulePage()->grid();
        // Row 1 starts as manual, so the switch is a real change and makes it automatic.
        switchMode(grid, 1);
        EXPECT_EQ(CVelkoGriedCtrl::RowMode(grid.GetRow(1)), CVelkoGriedCtrl::MODE_AUTOMATIC);
        EXPECT_TRUE(applyEnabled(s));
        press(s, ID_APPLY_NOW);
        // Once the change is stored, Apply goes off again until the next one.
        EXPECT_FALSE(applyEnabled(s));
        cancelSheet(s);
    });
    // Read after the sheet was cancelled, so the new mode can only come from Apply. The order
    // numbers 1 and 2 show that storing a mode leaves the priorities alone.
    EXPECT_EQ(storedOrder(), (std::vector<StoredRule>{{"Invoices", 1, true}, {"Reports", 2, true}}));
}

// Makes the same moves twice and ends the sheet once with Cancel and once with OK, comparing what
// the database holds afterwards.
TEST_F(MainWindowTest, MovesLiveInTheGridUntilApply) {
    for (const char* name : {"A", "B", "C"}) addRuleWithMode(QString::fromLatin1(name), true);
    const std::vector<StoredRule> before = storedOrder();
    // The cancelled run has to come first: it must leave A, B, C in the database, which the second
    // run then starts from.
    for (bool apply : {false, true}) {
        SCOPED_TRACE(apply ? "applied" : "cancelled");
        CVelkoMainSheet sheet;
        runSheet(sheet, [&](CVelkoMainSheet& s) {
            CVelkoMainRulePage& page = *s.GetRulePage();
            clickGridCell(*page.grid(), 0, CVelkoGriedCtrl::COLUMN_RULE_NAME);
            // A moves down one row per press, from A, B, C to B, A, C and then to B, C, A. The
            // selection goes with the rule, otherwise the second press would move B.
            press(page, IDC_PRIORITY_DOWN);
            press(page, IDC_PRIORITY_DOWN);
            EXPECT_EQ(gridNames(*page.grid()), (QStringList{"B", "C", "A"}));
            // A is now in the last row, so it can't go further down.
            EXPECT_FALSE(enabled(page, IDC_PRIORITY_DOWN));
            EXPECT_TRUE(page.GetDlgItem(IDC_EXPORT_RULE)->hasFocus())
                << "the focus leaves the disabled button";
            // Takes A back to the middle row, where Up still works, so the focus stays on that
            // button.
            press(page, IDC_PRIORITY_UP);
            EXPECT_EQ(gridNames(*page.grid()), (QStringList{"B", "A", "C"}));
            EXPECT_TRUE(page.GetDlgItem(IDC_PRIORITY_UP)->hasFocus());
            EXPECT_TRUE(applyEnabled(s));
            ScriptedMessageBoxes boxes({IDYES});
            press(s, apply ? IDOK : IDCANCEL);
            // OK and Cancel ask different questions, and comparing the whole list also proves that
            // just one was asked.
            EXPECT_EQ(boxes.texts(),
                      QStringList{apply ? "Are you sure, you want to apply changes and close Tavrin for "
                                          "Attachment Management?"
                                        : "Are you sure to close Tavrin for Attachment Management?"});
        });
        // Both ways end the sheet, so the difference checked below lies only in what was stored.
        EXPECT_TRUE(sheet.ended());
        if (apply)
            EXPECT_EQ(storedOrder(),
                      (std::vector<StoredRule>{{"B", 1, true}, {"A", 2, true}, {"C", 3, true}}));
        else
            EXPECT_EQ(storedOrder(), before);
    }
}

// Makes the store fail partway through and checks that neither the database nor the user's order
// in the grid is lost.
TEST_F(MainWindowTest, AFailingRowLeavesTheStoredOrderAsItWas) {
    for (const char* name : {"A", "B", "C"}) addRuleWithMode(QString::fromLatin1(name), true);
    const std::vector<StoredRule> before = storedOrder();
    // The third rule's row refuses every write.
    ASSERT_TRUE(ExecuteOnTestDatabase(
        m_database,
        QStringLiteral("CREATE TRIGGER refuse_c BEFORE UPDATE ON Tavrin_Rule_Info WHEN OLD.Rule_ID = 3 "
                       "BEGIN SELECT RAISE(ABORT, 'disk full'); END;")));
    CVelkoMainSheet sheet;
    runSheet(sheet, [&](CVelkoMainSheet& s) {
        CVelkoMainRulePage& page = *s.GetRulePage();
        // Moves A below B, giving B, A, C. C keeps its place, so the failure expected below also
        // shows that Apply writes the rows of rules that didn't move.
        press(page, IDC_PRIORITY_DOWN);
        // No answers are scripted, because the press should bring up only an error message, which
        // is recorded here.
        ScriptedMessageBoxes boxes;
        press(s, ID_APPLY_NOW);
        // An ASSERT, since the next line reads the first recorded box.
        ASSERT_EQ(boxes.calls().size(), 1u) << "the store says why";
        EXPECT_TRUE(boxes.calls()[0].style & MB_ICONSTOP);
        EXPECT_TRUE(applyEnabled(s)) << "nothing was applied";
        // Forgets the recorded error and lets OK's question be answered with Yes, so the second
        // attempt gets as far as the store.
        boxes.clear();
        boxes.answer(IDYES);
        press(s, IDOK);
        EXPECT_FALSE(s.ended()) << "the sheet keeps the order the user made";
        // The grid still has the moved order, so the user can try again without repeating the
        // moves.
        EXPECT_EQ(gridNames(*page.grid()), (QStringList{"B", "A", "C"}));
        cancelSheet(s);
    });
    // In SQLite, ABORT undoes only the statement that failed, not earlier ones of the same
    // transaction. This check therefore covers the rows of A and B as well as the refused one.
    EXPECT_EQ(storedOrder(), before);
}

// Refuses and then confirms a deletion for each table row, while a window with the scheduler's
// caption records the ids it is told about.
TEST_F(MainWindowTest, DeleteSelectsTheRowThatTookItsPlaceAndNotifiesTheScheduler) {
    struct Case {
        // The deleted value is a row index from 0, while the rule names count from 1, so row 2
        // holds "R3".
        int rules, deleted;
        QStringList left;
        QString shown;
    };
    const Case cases[] = {
        {3, 2, {"R1", "R2"}, "R1"},  // the last row: the first is shown
        {3, 1, {"R1", "R3"}, "R3"},  // the middle row: the one that took its place
        {1, 0, {}, ""},              // the only row: no details
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.deleted << " of " << c.rules);
        QTemporaryDir folder;
        CreateRuleTestDatabase(folder.path());
        qputenv("TAVRIN_PROGRAM_DIR", folder.path().toUtf8());
        std::vector<int> ids;
        for (int i = 0; i < c.rules; ++i) {
            ST_RULE_INFO rule;
            rule.generalPage.ruleName = QStringLiteral("R%1").arg(i + 1);
            CRuleDatabase(folder.path()).AddRule(rule);
            // AddRule fills in the new id. It is kept because the notice to the scheduler carries
            // the id and not the row.
            ids.push_back(rule.generalPage.ruleId);
        }
        std::vector<std::int32_t> notices;
        // Notices are addressed by window class and caption, so this window must exist before
        // anything is deleted.
        platform::win::Window scheduler(QStringLiteral("#32770"), CAPTION_SCHEDULER);
        scheduler.setHandler([&](platform::win::HWND, platform::win::UINT message, platform::win::WPARAM,
                                 platform::win::LPARAM lParam) -> platform::win::LRESULT {
            if (message != platform::win::WM_COPYDATA) return 0;
            // The data belongs to the sender and is valid only while the message is handled, so
            // the id is copied out at once.
            const auto* data = reinterpret_cast<const platform::win::COPYDATASTRUCT*>(lParam);
            ST_RULE_ID_NOTICE notice;
            // Data that can't be read as a rule notice is left out of the list and can't pass for
            // a deletion.
            if (ST_RULE_ID_NOTICE::fromBytes(data->lpData, data->cbData, notice))
                notices.push_back(notice.ruleId);
            // For WM_COPYDATA a nonzero result tells the sender that the data was accepted.
            return 1;
        });
        CVelkoMainSheet sheet;
        runSheet(sheet, [&](CVelkoMainSheet& s) {
            CVelkoMainRulePage& page = *s.GetRulePage();
            clickGridCell(*page.grid(), c.deleted, CVelkoGriedCtrl::COLUMN_RULE_NAME);
            {
                // The inner block ends this script before the one with Yes begins, so the two
                // answers can't mix.
                ScriptedMessageBoxes boxes({IDNO});
                press(page, IDC_DELETE_RULE);
                EXPECT_EQ(boxes.texts(),
                          QStringList{QStringLiteral("Are you sure you want to delete the rule \"R%1\"?")
                                          .arg(c.deleted + 1)});
                EXPECT_EQ(page.grid()->GetRowCount(), c.rules) << "No keeps the rule";
            }
            ScriptedMessageBoxes boxes({IDYES});
            press(page, IDC_DELETE_RULE);
            EXPECT_EQ(gridNames(*page.grid()), c.left);
            if (c.shown.isEmpty())
                EXPECT_TRUE(detailsText(page).isEmpty());
            else
                EXPECT_TRUE(detailsText(page).contains("Rule name : " + c.shown));
            // The change counts as pending for Apply, although the rule itself is already gone
            // from the database, as the check after the sheet shows.
            EXPECT_TRUE(applyEnabled(s));
            // Without rows Delete is disabled and can't hold the focus, which goes to Import
            // instead.
            EXPECT_TRUE(page.GetDlgItem(c.left.isEmpty() ? IDC_IMPORT_RULE : IDC_DELETE_RULE)->hasFocus());
            cancelSheet(s);
        });
        // Exactly one id is expected, so the deletion answered with No must not have sent a
        // notice.
        EXPECT_EQ(notices, std::vector<std::int32_t>{ids[c.deleted]});
        std::vector<ST_ALL_RULE_TREE_INFO> stored;
        CRuleDatabase(folder.path()).LoadRuleList(stored);
        // The sheet ended with Cancel and the rule is still missing from the database, so deleting
        // doesn't wait for Apply.
        EXPECT_EQ(int(stored.size()), c.left.size());
    }
}

// Two windows with the captions of the background programs write into one list, which keeps the
// order in which the notices reached them.
TEST_F(MainWindowTest, ApplyTellsTheMailWatcherBeforeTheScheduler) {
    addRuleWithMode(QStringLiteral("A"), true);
    addRuleWithMode(QStringLiteral("B"), true);
    QStringList reloads;
    const auto listener = [&](const QString& who) {
        // The name is copied, because the reference passed to the outer lambda is gone by the time
        // a message arrives. The list outlives both windows and is held by reference.
        return [&reloads, who](platform::win::HWND, platform::win::UINT message, platform::win::WPARAM,
                               platform::win::LPARAM) -> platform::win::LRESULT {
            if (message == WM_APP_RULES_CHANGED) reloads << who;
            return 0;
        };
    };
    platform::win::Window watcher(QStringLiteral("#32770"), CAPTION_MAIL_WATCHER);
    watcher.setHandler(listener(QStringLiteral("watcher")));
    platform::win::Window scheduler(QStringLiteral("#32770"), CAPTION_SCHEDULER);
    scheduler.setHandler(listener(QStringLiteral("scheduler")));
    CVelkoMainSheet sheet;
    runSheet(sheet, [&](CVelkoMainSheet& s) {
        // Apply needs something to store, so the first rule is moved below the second.
        press(*s.GetRulePage(), IDC_PRIORITY_DOWN);
        press(s, ID_APPLY_NOW);
        // The notices may arrive after the press has returned, so the test waits for both before
        // it ends the sheet.
        EXPECT_TRUE(WaitUntil([&] { return reloads.size() == 2; }));
        cancelSheet(s);
    });
    EXPECT_EQ(reloads, (QStringList{"watcher", "scheduler"}));
    EXPECT_EQ(storedOrder(), (std::vector<StoredRule>{{"B", 1, true}, {"A", 2, true}}));
}

// Adds a rule, edits it and then cancels a second new one, each through its own wizard script, all
// within one sheet.
TEST_F(MainWindowTest, NewAndEditRunTheWizardAndStoreTheRule) {
    SessionFixture session;
    addRuleWithMode(QStringLiteral("Older rule"), false);
    CVelkoMainSheet sheet;
    const auto finishWizard = [](const QString& name, bool tickInbox) -> Dialog::ModalScript {
        // The values are copied into the script, which runs only later, when the page opens the
        // wizard.
        return [name, tickInbox](Dialog& dialog) {
            // The cast is unchecked, so this script may only be queued for a rule wizard.
            auto& wizard = static_cast<CVelkoRuleSheet&>(dialog);
            wizard.show();
            drainPosted();
            typeInto(wizard.GetGeneralPage()->GetDlgItem(IDC_RULE_NAME), name);
            // The click toggles the box. The edit passes false, since another click would switch
            // the rule back to manual.
            if (tickInbox)
                QTest::mouseClick(wizard.GetGeneralPage()->GetDlgItem(IDC_AUTOMATIC_PROCESSING),
                                  Qt::LeftButton);
            press(wizard, ID_WIZNEXT);
            if (tickInbox) {
                CVelkoRuleSourcePage& source = *wizard.GetSourcePage();
                // The same holds for the folder: a second click on its icon would take the tick
                // away.
                clickStateIcon(source.m_treeCtrl,
                               findItem(source.m_treeCtrl, QStringLiteral("Personal Folders\\Inbox")));
            }
            press(wizard, ID_WIZNEXT);
            // The system's temporary folder is a path that exists on the machine running the test.
            if (tickInbox) typeInto(wizard.GetActivePage()->GetDlgItem(IDC_TARGET_FOLDER), QDir::tempPath());
            while (wizard.GetActiveIndex() < 8) press(wizard, ID_WIZNEXT);
            // Finish is pressed on page index 8, where the loop above stops.
            press(wizard, ID_WIZFINISH);
        };
    };
    // The scripts at the end of this call are used up in order, so they must match the New, Edit
    // and New presses below.
    runSheet(sheet,
             [&](CVelkoMainSheet& s) {
                 CVelkoMainRulePage& page = *s.GetRulePage();
                 press(page, IDC_NEW_RULE);
                 // The new rule goes below the existing one and becomes the selected row, so the
                 // older rule keeps its priority.
                 EXPECT_EQ(gridNames(*page.grid()), (QStringList{"Older rule", "Project mail"}));
                 EXPECT_EQ(page.lastShownRow(), 1);
                 EXPECT_EQ(CVelkoGriedCtrl::RowMode(page.grid()->GetCurSel()),
                           CVelkoGriedCtrl::MODE_AUTOMATIC);
                 EXPECT_TRUE(detailsText(page).contains("Personal Folders\\Inbox"));
                 EXPECT_TRUE(applyEnabled(s));
                 // No row is clicked first: Edit works on the rule just added because it is still
                 // selected.
                 press(page, IDC_EDIT_RULE);
                 EXPECT_EQ(gridNames(*page.grid()), (QStringList{"Older rule", "Project mail 2024"}));
                 EXPECT_TRUE(detailsText(page).contains("Rule name : Project mail 2024"));
                 press(page, IDC_NEW_RULE);
                 EXPECT_EQ(page.grid()->GetRowCount(), 2) << "a cancelled wizard adds nothing";
                 cancelSheet(s);
             },
             {finishWizard(QStringLiteral("Project mail"), true),
              finishWizard(QStringLiteral("Project mail 2024"), false),
              [](Dialog& wizard) { wizard.EndDialog(IDCANCEL); }});
    // Cancelling the sheet takes nothing back, so the wizard's Finish had already stored both the
    // new rule and its new name. The mode is still automatic, as the edit left it alone.
    EXPECT_EQ(storedOrder(),
              (std::vector<StoredRule>{{"Older rule", 1, false}, {"Project mail 2024", 2, true}}));
}

// Uses the files written by the exports as input for the imports, so the steps depend on their
// order.
TEST_F(MainWindowTest, ExportNamesTheFileAsDataAndImportAsksOnlyForAnExactName) {
    addRuleWithMode(QStringLiteral("Invoices"), true, QStringLiteral("/srv/invoices"));
    QTemporaryDir files;
    struct ExportCase {
        QString chosen, written;
    };
    // A name without the data suffix gets ".dat" added, even behind another suffix: "rules.xls"
    // becomes "rules.xls.dat". A suffix in capitals is accepted and kept as typed.
    const ExportCase exports[] = {
        {files.filePath("rules.xls"), files.filePath("rules.xls.dat")},
        {files.filePath("rules.DAT"), files.filePath("rules.DAT")},
        {files.filePath("invoices"), files.filePath("invoices.dat")},
    };
    CVelkoMainSheet sheet;
    runSheet(
        sheet,
        [&](CVelkoMainSheet& s) {
            CVelkoMainRulePage& page = *s.GetRulePage();
            for (const ExportCase& e : exports) {
                // The scripted shell returns this path in place of a file chosen by a person, one
                // for each export.
                ScriptedShell shell({e.chosen});
                ScriptedMessageBoxes boxes;
                press(page, IDC_EXPORT_RULE);
                EXPECT_TRUE(QFile::exists(e.written)) << e.written.toStdString();
                EXPECT_TRUE(boxes.calls().empty()) << "export is silent";
            }
            // Written by the last export above; it holds a rule with exactly the name of the one
            // in the grid.
            const QString file = files.filePath("invoices.dat");
            {
                // Another letter case is another name: no question.
                ST_RULE_INFO renamed;
                // The exported rule is read back and written under a name in capitals, giving a
                // valid file that differs only in the name.
                CRuleFile in;
                ASSERT_TRUE(in.OpenForImport(file));
                ASSERT_EQ(in.ImportRule(renamed), 1);
                in.Close();
                renamed.generalPage.ruleName = QStringLiteral("INVOICES");
                CRuleFile out;
                ASSERT_TRUE(out.OpenForExport(files.filePath("upper.dat")));
                ASSERT_EQ(out.ExportRule(renamed), 1);
                // The file must be closed before the page imports it, and the result shows whether
                // the writing was finished properly.
                ASSERT_TRUE(out.Close());
            }
            {
                ScriptedShell shell({files.filePath("upper.dat")});
                ScriptedMessageBoxes boxes;
                press(page, IDC_IMPORT_RULE);
                EXPECT_TRUE(boxes.calls().empty());
                EXPECT_EQ(gridNames(*page.grid()), (QStringList{"Invoices", "INVOICES"}));
            }
            {
                // This file's name matches a row exactly, so the question comes up, and No leaves
                // both rows as they were.
                ScriptedShell shell({file});
                ScriptedMessageBoxes boxes({IDNO});
                press(page, IDC_IMPORT_RULE);
                EXPECT_EQ(
                    boxes.texts(),
                    QStringList{"A rule with this name already exist. Do you want to replace rule name."});
                EXPECT_EQ(page.grid()->GetRowCount(), 2) << "No ends the import";
            }
            {
                // Yes leads on to the name dialog, answered by the script at the end of this call.
                ScriptedShell shell({file});
                ScriptedMessageBoxes boxes({IDYES});
                press(page, IDC_IMPORT_RULE);
                // The rule already in the grid is kept, and the import becomes a third row under
                // the name that was typed.
                EXPECT_EQ(gridNames(*page.grid()), (QStringList{"Invoices", "INVOICES", "Invoices of 2024"}));
                EXPECT_EQ(page.lastShownRow(), 2);
                // The target folder comes from the file, so the import carried over more than the
                // name.
                EXPECT_TRUE(detailsText(page).contains("/srv/invoices"));
            }
            cancelSheet(s);
        },
        {[](Dialog& dialog) {
            // Needed for one import only: the first raises no question and the second stops at No,
            // so neither opens this dialog.
            dialog.show();
            typeInto(dialog.GetDlgItem(IDC_RULE_NAME), QStringLiteral("Invoices of 2024"));
            press(dialog, IDOK);
        }});
    const std::vector<StoredRule> order = storedOrder();
    // Guards the access to index 2 below.
    ASSERT_EQ(order.size(), 3u);
    // The import is stored although the sheet was cancelled. It has the next free priority, 3, and
    // the automatic mode survived both the export and the import.
    EXPECT_EQ(order[2], (StoredRule{"Invoices of 2024", 3, true}));
}
