// A new rule walked through every step of the wizard, every filter tab included, stored as the
// Rules page stores it, read back, and then edited once on every step and stored again.
#include <QDir>
#include <QTabBar>
#include <QTest>

#include "Selvorant/ActionSchedulingOtherTemplates.h"
#include "Selvorant/ArchiveFilterTemplates.h"
#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoFilterBlockPage.h"
#include "Selvorant/VelkoFilterGeneralPage.h"
#include "Selvorant/VelkoFilterSenderPage.h"
#include "Selvorant/VelkoFilterSheet.h"
#include "Selvorant/VelkoMessageFolder.h"
#include "Selvorant/VelkoRuleActionOnMessagePage.h"
#include "Selvorant/VelkoRuleArchivePage.h"
#include "Selvorant/VelkoRuleFileRenamingPage.h"
#include "Selvorant/VelkoRuleFilterPage.h"
#include "Selvorant/VelkoRuleGeneralPage.h"
#include "Selvorant/VelkoRuleOtherPage.h"
#include "Selvorant/VelkoRuleSchedulingPage.h"
#include "Selvorant/VelkoRuleSourcePage.h"
#include "Selvorant/VelkoRuleTargetPage.h"
#include "WizardPageFixture.h"
#include "common/rules/RuleDatabase.h"
#include "common/rules/tests/RuleTestDatabase.h"
#include "platform/redemption/Redemption.h"
#include "platform/ui/Shell.h"

using namespace platform::ui;

namespace {

// A backslash separates the levels of a folder path. The projects folder lies inside the inbox,
// while the old mail sits under another root.
const QString kInbox = QStringLiteral("Personal Folders\\Inbox");
const QString kOld = QStringLiteral("Archive\\Old Mail");
const QString kProjects = QStringLiteral("Personal Folders\\Inbox\\Projects");

// The values are the page positions in the wizard, so their order has to follow the order of its
// pages.
enum Step { General, Source, Target, Archive, FileRenaming, Filter, Action, Scheduling, Other };

template <class Page>
Page& at(CVelkoRuleSheet& wizard, Step step) {
    // Checks that the last Next really led here: a page that refused to be left is noticed at the
    // following step. It is an EXPECT because an ASSERT cannot leave a function that returns a
    // value.
    EXPECT_EQ(wizard.GetActiveIndex(), int(step));
    return pageAt<Page>(wizard, step);
}

// The folder picker's user: clicks the folder and OK.
Dialog::ModalScript pickFolder(const QString& path) {
    // The path is captured by copy, since the script is played long after this function has
    // returned.
    return [path](Dialog& dialog) {
        auto& picker = static_cast<CVelkoMessageFolder&>(dialog);
        picker.show();
        TreeCtrl& tree = *picker.m_treeFolders;
        HTREEITEM folder = findItem(tree, path);
        // If the folder is missing, this leaves the script before OK is pressed.
        ASSERT_NE(folder, nullptr);
        // The click needs a point inside the visible part of the tree, so the folder is scrolled
        // into view before its rectangle is asked for.
        tree.scrollToItem(folder);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(folder).center());
        press(picker, IDOK);
    };
}

// Clicks a filter tab's caption, as a person shows a tab.
template <class Tab>
Tab& showTab(CVelkoFilterSheet& filters, Tab* tab) {
    auto* bar = filters.findChild<QTabBar*>();
    EXPECT_NE(bar, nullptr);
    // The tab is found through the page's index, so the click does not depend on the order of the
    // tabs.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(filters.GetPageIndex(tab)).center());
    drainPosted();
    EXPECT_EQ(filters.GetActivePage(), tab);
    return *tab;
}

// The category dialog's user: names a category of two types and presses OK.
Dialog::ModalScript addCategory() {
    return [](Dialog& dialog) {
        dialog.show();
        typeInto(dialog.GetDlgItem(IDC_CATEGORY_NAME), QStringLiteral("Documents"));
        QWidget* types = dialog.GetDlgItem(IDC_FILE_TYPES);
        typeInto(types, QStringLiteral("<*.pdf>"));
        // Return puts the second type on its own line; the category later holds both as
        // "<*.pdf><*.doc>".
        QTest::keyClick(types, Qt::Key_Return);
        QTest::keyClicks(types, QStringLiteral("<*.doc>"));
        press(dialog, IDOK);
    };
}

// The address book's user: picks its first entry.
struct AddressBookUser {
    AddressBookUser() {
        // The answer is a list of chosen positions, here just position 0. The hook applies to the
        // whole process while this object lives.
        platform::redemption::setAddressBookHook(
            [](const platform::redemption::AddressBookRequest&) { return std::optional<QList<int>>{{0}}; });
    }
    // Being a destructor, this also removes the hook when an ASSERT leaves the test early.
    ~AddressBookUser() { platform::redemption::setAddressBookHook({}); }
};

// Keeps the order of the rule's folders, so a comparison also checks that order.
QStringList sourcePaths(const ST_RULE_INFO& rule) {
    QStringList paths;
    for (const ST_SELECTED_STORE_PATH_DEAILS& folder : rule.sourceFolders) paths << folder.folderPath;
    return paths;
}

}  // namespace

TEST_F(WizardPageTest, ANewRuleGoesThroughEveryStepAndIsEditedOnEach) {
    SessionFixture session({{QStringLiteral("Ann Archer"), QStringLiteral("ann@example.com")}});
    AddressBookUser addressBook;
    // The inner blank, the quote and above all the trailing blank show whether the password is
    // kept exactly, without trimming, in the rule, in the database and on the page when it is
    // edited.
    const QString password = QStringLiteral("pa ss\"1 ");
    const QString target = m_folder.filePath(QStringLiteral("invoices"));
    const QString otherTarget = m_folder.filePath(QStringLiteral("paid"));
    ASSERT_TRUE(QDir().mkpath(target) && QDir().mkpath(otherTarget));
    // Answers the target page's Browse button with the folder, so that no path is typed in this
    // pass.
    ScriptedShell shell({target});
    CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    // Number 0 starts a new rule; the later edit passes the stored rule's number instead.
    ASSERT_EQ(sheet.LoadRule(0), 1);
    const int finished = runWizard(
        sheet,
        [&](CVelkoRuleSheet& wizard) {
            auto& general = at<CVelkoRuleGeneralPage>(wizard, General);
            typeInto(general.GetDlgItem(IDC_RULE_NAME), QStringLiteral("Supplier invoices"));
            // The click toggles the box. It turns automatic processing on here, and the same click
            // in the second pass turns it off.
            clickButton(general.GetDlgItem(IDC_AUTOMATIC_PROCESSING));
            press(wizard, ID_WIZNEXT);

            auto& source = at<CVelkoRuleSourcePage>(wizard, Source);
            clickStateIcon(source.m_treeCtrl, findItem(source.m_treeCtrl, kInbox));
            press(wizard, ID_WIZNEXT);

            press(at<CVelkoRuleTargetPage>(wizard, Target), IDC_BROWSE);
            press(wizard, ID_WIZNEXT);

            auto& archive = at<CVelkoRuleArchivePage>(wizard, Archive);
            clickButton(archive.GetDlgItem(IDC_COMPRESS));
            // No name is chosen for the single zip, so the "Message Sender Name" expected below is
            // what the page supplies by itself.
            clickButton(archive.GetDlgItem(IDC_SINGLE_ZIP));
            clickButton(archive.GetDlgItem(IDC_PROTECT));
            typeInto(archive.GetDlgItem(IDC_PASSWORD), password);
            // The password has to be given twice, in the field and in its confirmation.
            typeInto(archive.GetDlgItem(IDC_CONFIRM_PASSWORD), password);
            press(wizard, ID_WIZNEXT);
            clickButton(
                at<CVelkoRuleFileRenamingPage>(wizard, FileRenaming).GetDlgItem(IDC_MODE_MESSAGE_VALUE));
            press(wizard, ID_WIZNEXT);

            // The filter step holds a sheet of its own. Its tabs are changed by clicking their
            // captions, while Next still belongs to the wizard around it.
            CVelkoFilterSheet& filters = *at<CVelkoRuleFilterPage>(wizard, Filter).GetFilterSheet();
            auto& conditions = showTab(filters, filters.GetGeneralPage());
            clickButton(conditions.GetDlgItem(IDC_FILTER_BY_OPTIONS));
            clickButton(conditions.GetDlgItem(IDC_FILTER_EMBEDDED));
            auto& senders = showTab(filters, filters.GetSenderPage());
            clickButton(senders.GetDlgItem(IDC_FILTER_SENDERS));
            // This opens the address book, which the hook answers, so it uses up none of the
            // queued dialog scripts.
            press(senders, IDC_FILTER_SENDER_ADD);
            // Opens the category dialog and thereby plays the first queued script. The filter step
            // comes before the action step, so addCategory() must stand before pickFolder() in the
            // list.
            press(showTab(filters, filters.GetBlockPage()), IDC_BLOCK_ADD);
            press(wizard, ID_WIZNEXT);

            auto& action = at<CVelkoRuleActionOnMessagePage>(wizard, Action);
            clickButton(action.GetDlgItem(IDC_ACTION_COPY_MOVE));
            clickButton(action.GetDlgItem(IDC_ACTION_MOVE));
            // Plays the second queued script, which picks the projects folder.
            press(action, IDC_ACTION_BROWSE);
            clickButton(action.GetDlgItem(IDC_ACTION_FLAG));
            // Position 4 in the list is stored as flag colour 4 and is shown as "Orange flag" when
            // the rule is edited.
            chooseEntry(*action.item<ComboBox>(IDC_ACTION_FLAG_LIST), 4);
            clickButton(action.GetDlgItem(IDC_ACTION_MARK));
            clickButton(action.GetDlgItem(IDC_ACTION_ATTACHMENTS));
            clickButton(action.GetDlgItem(IDC_ACTION_SHORTCUT));
            press(wizard, ID_WIZNEXT);

            auto& schedule = at<CVelkoRuleSchedulingPage>(wizard, Scheduling);
            clickButton(schedule.GetDlgItem(IDC_SCHEDULE_ON));
            // The days start ticked, so these two clicks switch off the sixth and seventh. The
            // button numbers have to run on from Monday's without a gap.
            for (int day : {5, 6}) clickButton(schedule.GetDlgItem(IDC_SCHEDULE_MONDAY + day));
            pickTime(schedule.GetDlgItem(IDC_SCHEDULE_START_TIME), QTime(22, 15, 0));
            pickDate(schedule.GetDlgItem(IDC_SCHEDULE_START_DATE), QDate(2026, 1, 5));
            chooseEntry(*schedule.item<ComboBox>(IDC_SCHEDULE_SELECTION), 1);
            press(wizard, ID_WIZNEXT);

            auto& other = at<CVelkoRuleOtherPage>(wizard, Other);
            chooseEntry(*other.item<ComboBox>(IDC_OTHER_FOLDER_TOKEN), 3);
            chooseEntry(*other.item<ComboBox>(IDC_OTHER_FILE_TOKEN), 4);
            // Logging starts switched on, so this click turns it off; the rule then has enableLog
            // 0, while failureOnlyLog stays 1.
            clickButton(other.GetDlgItem(IDC_OTHER_ENABLE_LOG));
            press(wizard, ID_WIZFINISH);
        },
        {addCategory(), pickFolder(kProjects)});
    // The checks below would mean little for a wizard that was not finished, so the test stops
    // here.
    ASSERT_EQ(finished, ID_WIZFINISH);

    // As entered.
    const ST_RULE_INFO& made = sheet.m_ruleInfo;
    EXPECT_EQ(made.generalPage.ruleName, "Supplier invoices");
    EXPECT_EQ(made.generalPage.automaticProcessing, 1);
    EXPECT_EQ(sourcePaths(made), QStringList{kInbox});
    EXPECT_EQ(made.targetPage.targetFolder, target);
    EXPECT_EQ(made.archivePage.compress, 1);
    EXPECT_EQ(made.archivePage.zipNameVariable, "Message Sender Name");
    EXPECT_EQ(made.archivePage.zipPassword, password);
    EXPECT_EQ(made.fileRenamingPage.renamingMode, 1);
    // The flags add up to 0x49. The part 0x40 belongs to the senders: it disappears when their box
    // is cleared in the second pass.
    EXPECT_EQ(made.filterPage.filterFlags, 0x01 | 0x08 | 0x40);
    EXPECT_EQ(made.filterPage.senders, "ann@example.com");
    ASSERT_EQ(made.filterPage.categories.size(), 1u);
    EXPECT_EQ(made.filterPage.categories[0].categoryName, "Documents");
    // The two types form one joined entry, not a list of two.
    EXPECT_EQ(made.filterPage.categories[0].fileTypes, QStringList{"<*.pdf><*.doc>"});
    const ST_SELECTED_STORE_PATH_DEAILS projects = session.sourceFolder(kProjects);
    EXPECT_EQ(made.actionPage.moveToFolderPath, kProjects);
    // The rule holds the identifiers without the trailing blanks they may have in the session, so
    // the expected values are trimmed first.
    EXPECT_EQ(made.actionPage.targetStoreEntryId, TrimmedTrailingWhiteSpace(projects.storeEntryId));
    EXPECT_EQ(made.actionPage.targetFolderEntryId, TrimmedTrailingWhiteSpace(projects.folderEntryId));
    EXPECT_EQ(made.actionPage.flagColour, 4);
    EXPECT_EQ(made.actionPage.markRead, 1);
    EXPECT_EQ(made.actionPage.deleteAttachments, 1);
    EXPECT_EQ(made.actionPage.leaveShortcut, 1);
    EXPECT_EQ(made.schedulingPage.isScheduled, 1);
    // One bit for each day: all seven would be 0x7F, and without the sixth (0x20) and seventh
    // (0x40) 0x1F remains, Monday to Friday.
    EXPECT_EQ(made.schedulingPage.weekDays, 0x1F);
    // Time and date are two separate fields, so just the half that matters is taken from each.
    EXPECT_EQ(made.schedulingPage.startTime.toDateTime().time(), QTime(22, 15, 0));
    EXPECT_EQ(made.schedulingPage.startDate.toDateTime().date(), QDate(2026, 1, 5));
    EXPECT_EQ(made.schedulingPage.messageSelection, "Read Messages");
    // No end date was touched, so the rule runs without one until the second pass sets it.
    EXPECT_EQ(made.schedulingPage.noEndDate, 1);
    EXPECT_EQ(made.otherPage.folderNameToken, "~~~");
    EXPECT_EQ(made.otherPage.fileNameToken, "^^^");
    EXPECT_EQ(made.otherPage.enableLog, 0);
    EXPECT_EQ(made.otherPage.failureOnlyLog, 1);

    // AddRule works on a copy, which also receives the new rule's number; the sheet's own rule
    // stays as it was entered and serves for comparison later.
    ST_RULE_INFO stored = made;
    {
        // The block closes this database object before the rule is read back, so the comparison
        // does not depend on it being open.
        CRuleDatabase database(m_folder.path());
        ASSERT_EQ(database.AddRule(stored), 1);
    }
    const int id = stored.generalPage.ruleId;
    expectSameRule(stored, readRule(id));

    // Every step shows what was entered; one change on each.
    CVelkoRuleSheet edit(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    // A fresh sheet, so whatever its pages show must have come from the database and not from the
    // first wizard.
    ASSERT_EQ(edit.LoadRule(id), 1);
    // No dialog scripts are queued for this pass, so it avoids buttons that open one: the target
    // folder, for example, is typed instead of browsed for.
    const int edited = runWizard(edit, [&](CVelkoRuleSheet& wizard) {
        auto& general = at<CVelkoRuleGeneralPage>(wizard, General);
        EXPECT_EQ(general.GetDlgItemText(IDC_RULE_NAME), "Supplier invoices");
        EXPECT_TRUE(general.IsDlgButtonChecked(IDC_AUTOMATIC_PROCESSING));
        clickButton(general.GetDlgItem(IDC_AUTOMATIC_PROCESSING));
        press(wizard, ID_WIZNEXT);

        auto& source = at<CVelkoRuleSourcePage>(wizard, Source);
        ASSERT_EQ(source.m_listCtrl.GetItemCount(), 1);
        EXPECT_EQ(source.m_listCtrl.GetItemText(0, 0), kInbox);
        // The inbox stays ticked, so the rule now has two source folders, with the new one second.
        clickStateIcon(source.m_treeCtrl, findItem(source.m_treeCtrl, kOld));
        press(wizard, ID_WIZNEXT);

        auto& targetPage = at<CVelkoRuleTargetPage>(wizard, Target);
        EXPECT_EQ(targetPage.GetDlgItemText(IDC_TARGET_FOLDER), target);
        typeInto(targetPage.GetDlgItem(IDC_TARGET_FOLDER), otherTarget);
        press(wizard, ID_WIZNEXT);

        auto& archive = at<CVelkoRuleArchivePage>(wizard, Archive);
        EXPECT_TRUE(archive.IsDlgButtonChecked(IDC_SINGLE_ZIP));
        EXPECT_EQ(archive.GetDlgItemText(IDC_PASSWORD), password);
        // Switching protection off must also empty the stored password, while the single zip and
        // its name stay.
        clickButton(archive.GetDlgItem(IDC_PROTECT));
        press(wizard, ID_WIZNEXT);
        auto& renaming = at<CVelkoRuleFileRenamingPage>(wizard, FileRenaming);
        EXPECT_TRUE(renaming.IsDlgButtonChecked(IDC_MODE_MESSAGE_VALUE));
        // Choosing to overwrite is stored as ifFileExists 2.
        clickButton(renaming.GetDlgItem(IDC_OVERWRITE));
        press(wizard, ID_WIZNEXT);

        CVelkoFilterSheet& filters = *at<CVelkoRuleFilterPage>(wizard, Filter).GetFilterSheet();
        EXPECT_TRUE(filters.GetGeneralPage()->IsDlgButtonChecked(IDC_FILTER_EMBEDDED));
        auto& senders = showTab(filters, filters.GetSenderPage());
        ASSERT_EQ(senders.m_listAddresses.GetItemCount(), 1);
        EXPECT_EQ(senders.m_listAddresses.GetItemText(0, 0), "ann@example.com");
        // Clearing this box drops 0x40 from the flags, so 0x49 becomes 0x09, and the address does
        // not remain in the rule either.
        clickButton(senders.GetDlgItem(IDC_FILTER_SENDERS));
        auto& types = showTab(filters, filters.GetBlockPage());
        ASSERT_EQ(types.m_listCategories.GetItemCount(), 1);
        EXPECT_EQ(types.m_listCategories.GetItemText(0, 1), "<*.pdf><*.doc>");
        // Excluding is stored with the category itself, so its single entry must come out with
        // exclude set to 1.
        clickButton(types.GetDlgItem(IDC_BLOCK_EXCLUDE));
        press(wizard, ID_WIZNEXT);

        auto& action = at<CVelkoRuleActionOnMessagePage>(wizard, Action);
        EXPECT_EQ(action.GetDlgItemText(IDC_ACTION_FOLDER), kProjects);
        EXPECT_TRUE(action.IsDlgButtonChecked(IDC_ACTION_MOVE));
        EXPECT_EQ(action.GetDlgItemText(IDC_ACTION_FLAG_LIST), "Orange flag");
        EXPECT_TRUE(action.IsDlgButtonChecked(IDC_ACTION_MARK));
        EXPECT_TRUE(action.IsDlgButtonChecked(IDC_ACTION_MARK_READ));
        EXPECT_TRUE(action.IsDlgButtonChecked(IDC_ACTION_SHORTCUT));
        // The text description takes the place of the shortcut: afterwards leaveShortcut is 0 and
        // leaveTextDescription is 1.
        clickButton(action.GetDlgItem(IDC_ACTION_DESCRIPTION));
        press(wizard, ID_WIZNEXT);

        auto& schedule = at<CVelkoRuleSchedulingPage>(wizard, Scheduling);
        EXPECT_TRUE(schedule.IsDlgButtonChecked(IDC_SCHEDULE_ON));
        // Offset 5 is Saturday, one of the two days switched off in the first pass.
        EXPECT_FALSE(schedule.IsDlgButtonChecked(IDC_SCHEDULE_MONDAY + 5));
        EXPECT_EQ(schedule.item<DateTimeCtrl>(IDC_SCHEDULE_START_TIME)->time(), QTime(22, 15, 0));
        EXPECT_EQ(schedule.item<DateTimeCtrl>(IDC_SCHEDULE_START_DATE)->date(), QDate(2026, 1, 5));
        EXPECT_EQ(schedule.GetDlgItemText(IDC_SCHEDULE_SELECTION), "Read Messages");
        // The box means the opposite of the stored field: ticked, it gives noEndDate 0. It is
        // ticked before the date is picked.
        clickButton(schedule.GetDlgItem(IDC_SCHEDULE_HAS_END_DATE));
        pickDate(schedule.GetDlgItem(IDC_SCHEDULE_END_DATE), QDate(2026, 6, 30));
        press(wizard, ID_WIZNEXT);

        auto& other = at<CVelkoRuleOtherPage>(wizard, Other);
        EXPECT_EQ(other.GetDlgItemText(IDC_OTHER_FOLDER_TOKEN), "~~~");
        EXPECT_EQ(other.GetDlgItemText(IDC_OTHER_FILE_TOKEN), "^^^");
        EXPECT_FALSE(other.IsDlgButtonChecked(IDC_OTHER_ENABLE_LOG));
        // Position 6 of the zip token list stands for ";;;". The two tokens checked above are not
        // touched.
        chooseEntry(*other.item<ComboBox>(IDC_OTHER_ZIP_TOKEN), 6);
        press(wizard, ID_WIZFINISH);
    });
    ASSERT_EQ(edited, ID_WIZFINISH);
    ST_RULE_INFO changed = edit.m_ruleInfo;
    EXPECT_EQ(changed.generalPage.automaticProcessing, 0);
    EXPECT_EQ(changed.targetPage.targetFolder, otherTarget);
    // An empty QString equals a null one, so either form of a removed password passes.
    EXPECT_EQ(changed.archivePage.zipPassword, QString());
    EXPECT_EQ(changed.archivePage.zipNameVariable, "Message Sender Name");
    EXPECT_EQ(changed.fileRenamingPage.ifFileExists, 2);
    EXPECT_EQ(changed.filterPage.filterFlags, 0x01 | 0x08);
    EXPECT_EQ(changed.filterPage.senders, QString());
    ASSERT_EQ(changed.filterPage.categories.size(), 1u);
    EXPECT_EQ(changed.filterPage.categories[0].exclude, 1);
    EXPECT_EQ(changed.actionPage.moveToFolderPath, kProjects);
    // The folder was not picked again, so its identifier has to survive loading and a second trip
    // through the action page.
    EXPECT_EQ(changed.actionPage.targetFolderEntryId, made.actionPage.targetFolderEntryId);
    EXPECT_EQ(sourcePaths(changed), (QStringList{kInbox, kOld}));
    EXPECT_EQ(changed.actionPage.leaveShortcut, 0);
    EXPECT_EQ(changed.actionPage.leaveTextDescription, 1);
    EXPECT_EQ(changed.schedulingPage.noEndDate, 0);
    EXPECT_EQ(changed.schedulingPage.endDate.toDateTime().date(), QDate(2026, 6, 30));
    EXPECT_EQ(changed.otherPage.zipNameToken, ";;;");
    {
        CRuleDatabase database(m_folder.path());
        // The rule to replace is named by its number, passed as text.
        ASSERT_EQ(database.UpdateRule(QString::number(edit.m_nRuleId), changed), 1);
    }
    // The comparison reads back under the first number, so it also shows that the edit changed the
    // existing rule instead of adding another.
    expectSameRule(changed, readRule(id));
}
