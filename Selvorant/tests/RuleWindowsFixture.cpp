/*
 * Gives the rule window tests a database in a temporary folder, mail stores with a logged-on
 * session, and helpers that send real mouse and key events. SetUp creates the database and directs
 * the program to its folder; addRule and readRule open it anew on each call, so they see what was
 * really stored. runWizard blocks in DoModal and calls the test's function from inside it, which
 * is where press, typeInto and the click helpers are meant to be used.
 */
#include "RuleWindowsFixture.h"

#include <QFile>
#include <QTest>

#include "common/outlook/OrbanelOutlookFile.h"
#include "common/rules/RuleDatabase.h"
#include "common/rules/tests/RuleTestDatabase.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/TreeCtrl.h"

using namespace platform::ui;
using platform::mailstore::testing::FixtureFolder;
using platform::mailstore::testing::FixtureStore;
using platform::mailstore::testing::StoreFixture;

void RuleWindowsTest::SetUp() {
    ASSERT_TRUE(m_folder.isValid());
    m_database = CreateRuleTestDatabase(m_folder.path());
    ASSERT_FALSE(m_database.isEmpty());
    qputenv("TAVRIN_PROGRAM_DIR", m_folder.path().toUtf8());
    // As the main window program shows a rule database that cannot be opened.
    CRuleDatabase::SetErrorDisplay([](const QString& text) { AfxMessageBox(text, MB_ICONSTOP); });
}

// The error display is set on the class, not on an object, so it would outlast this test if it
// were not cleared.
void RuleWindowsTest::TearDown() { CRuleDatabase::SetErrorDisplay({}); }

// The rule is taken by value: AddRule writes the new id into this copy, and the caller learns it
// only from the return value.
int RuleWindowsTest::addRule(ST_RULE_INFO rule) {
    CRuleDatabase database(m_folder.path());
    EXPECT_EQ(database.AddRule(rule), 1);
    return rule.generalPage.ruleId;
}

int RuleWindowsTest::addRule(const QString& name, const QString& target) {
    ST_RULE_INFO rule;
    rule.generalPage.ruleName = name;
    rule.generalPage.ruleType = RULE_TYPE_INCOMING;
    rule.targetPage.targetFolder = target;
    return addRule(rule);
}

ST_RULE_INFO RuleWindowsTest::readRule(int id) {
    ST_RULE_INFO rule;
    CRuleDatabase database(m_folder.path());
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // After a failed load the test is marked as failed and the record is still returned.
    EXPECT_EQ(database.LoadRuleById(id, rule), 1);
    return rule;
}

void RuleWindowsTest::removeDatabase() { ASSERT_TRUE(QFile::remove(m_database)); }

namespace {
FixtureFolder folder(const char* path) {
    FixtureFolder f;
    f.path = QString::fromUtf8(path);
    return f;
}
}  // namespace

SessionFixture::SessionFixture(const QList<platform::mailstore::AddressEntry>& addressBook) {
    FixtureStore personal;
    personal.displayName = QStringLiteral("Personal Folders");
    personal.folders = {folder("Inbox"), folder("Inbox\\Projects"), folder("Sent Items")};
    FixtureStore archive;
    archive.displayName = QStringLiteral("Archive");
    archive.isDefault = false;
    archive.folders = {folder("Old Mail")};
    // The stores have to exist before Logon, which opens the session on them.
    stores = std::make_unique<StoreFixture>(QList<FixtureStore>{personal, archive}, addressBook);
    app.m_pOutlookFile = std::make_unique<COrbanelOutlookFile>();
    EXPECT_TRUE(app.m_pOutlookFile->Logon(app.m_strLogonMessage)) << app.m_strLogonMessage.toStdString();
}

SessionFixture::~SessionFixture() {
    // Logs off and drops the session while the stores are still alive; the members are destroyed
    // only after this body has run.
    app.m_pOutlookFile->Logoff();
    app.m_pOutlookFile.reset();
}

ST_SELECTED_STORE_PATH_DEAILS SessionFixture::sourceFolder(const QString& path) const {
    // FillStoreTree needs a tree to fill, so a throwaway one is used; the wanted data is in the
    // records.
    TreeCtrl scratch;
    scratch.SetCheckBoxes(true);
    StoreTreeRecordList records;
    app.m_pOutlookFile->FillStoreTree(scratch, &records);
    for (const ST_TREE_STORE_PATH_DEAILS& node : records)
        if (node.folderPath == path) return node;
    ADD_FAILURE() << "no folder " << path.toStdString();
    return {};
}

int runWizard(CVelkoRuleSheet& sheet, const std::function<void(CVelkoRuleSheet&)>& user,
              std::vector<Dialog::ModalScript> nested) {
    std::vector<Dialog::ModalScript> steps;
    // Holding user by reference is fine here, since DoModal returns before runWizard does.
    steps.push_back([&user](Dialog& dialog) {
        auto& wizard = static_cast<CVelkoRuleSheet&>(dialog);
        wizard.show();
        drainPosted();
        user(wizard);
    });
    // The wizard's own step must stay first, because it is the first dialog to run; the nested
    // steps follow it.
    for (Dialog::ModalScript& step : nested) steps.push_back(std::move(step));
    ScriptedModalRuns runs(std::move(steps));
    sheet.m_psh.dwFlags |= PSH_WIZARD;
    return sheet.DoModal();
}

void press(Dialog& dialog, int id) {
    QWidget* button = dialog.GetDlgItem(id);
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
    // Handles what the click posted, so the caller sees its effects as soon as press returns.
    drainPosted();
}

void typeInto(QWidget* edit, const QString& text) {
    edit->setFocus();
    // Selects and deletes the old text first, so the typed text replaces it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

void clickStateIcon(TreeCtrl& tree, HTREEITEM item) {
    // Scrolls first, because an item out of view has no clickable spot. The rectangle is in
    // viewport coordinates, so the click goes to the viewport.
    tree.scrollToItem(item);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.stateIconRect(item).center());
    drainPosted();
}

void clickListRow(ListCtrl& list, int row, Qt::KeyboardModifiers modifiers) {
    QTreeWidgetItem* item = list.topLevelItem(row);
    ASSERT_NE(item, nullptr) << row;
    list.scrollToItem(item);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, list.visualItemRect(item).center());
}

HTREEITEM findItem(TreeCtrl& tree, const QString& path) {
    const QStringList parts = path.split(QLatin1Char('\\'));
    HTREEITEM item = tree.GetRootItem();
    HTREEITEM found = nullptr;
    for (const QString& part : parts) {
        // Searches one level of siblings for each part. For "Personal Folders\Inbox" it finds the
        // store among the roots, expands it, then looks for Inbox among its children. A missing
        // part gives null.
        for (found = nullptr; item; item = tree.GetNextSiblingItem(item))
            if (tree.GetItemText(item) == part) {
                found = item;
                break;
            }
        if (!found) return nullptr;
        tree.Expand(found, TVE_EXPAND);
        item = tree.GetChildItem(found);
    }
    return found;
}
