/*
 * Supplies what the main window tests share: rules put into a temporary store, a scripted run of
 * the modal main sheet, mouse and key input for the rule grid, and waiting for a condition. Input
 * helpers drain posted messages before they return, so a test can check the result straight away.
 * Stored rules are read through a new database object, independent of what the sheet holds.
 */
#include "MainWindowFixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTest>
#include <QThread>

#include "Selvorant/VelkoGriedCtrl.h"
#include "Selvorant/VelkoMainSheet.h"
#include "common/rules/RuleDatabase.h"
#include "platform/ui/Messages.h"

using namespace platform::ui;

void MainWindowTest::SetUp() { RuleWindowsTest::SetUp(); }

void MainWindowTest::TearDown() { RuleWindowsTest::TearDown(); }

int MainWindowTest::addRuleWithMode(const QString& name, bool automatic, const QString& target) {
    ST_RULE_INFO rule;
    rule.generalPage.ruleName = name;
    rule.generalPage.ruleType = RULE_TYPE_INCOMING;
    rule.generalPage.automaticProcessing = automatic ? 1 : 0;
    rule.targetPage.targetFolder = target;
    return addRule(rule);
}

// Reads the order from the store and not from the grid, so moves that were not applied don't show.
// The check is an EXPECT because ASSERT cannot be used in a function that returns a value.
std::vector<StoredRule> MainWindowTest::storedOrder() {
    std::vector<ST_ALL_RULE_TREE_INFO> list;
    CRuleDatabase database(m_folder.path());
    EXPECT_EQ(database.LoadRuleList(list), 1);
    std::vector<StoredRule> order;
    for (const ST_ALL_RULE_TREE_INFO& rule : list)
        order.push_back({rule.ruleName, rule.priority, rule.automaticProcessing != 0});
    return order;
}

// Shows the sheet modally and returns its end code. The first step runs the user's actions on the
// sheet; the nested ones follow in order for dialogs opened from it. DoModal returns before user
// goes out of scope, so capturing it by reference is sound.
int MainWindowTest::runSheet(CVelkoMainSheet& sheet, const std::function<void(CVelkoMainSheet&)>& user,
                             std::vector<Dialog::ModalScript> nested) {
    std::vector<Dialog::ModalScript> steps;
    steps.push_back([&user](Dialog& dialog) {
        auto& main = static_cast<CVelkoMainSheet&>(dialog);
        main.show();
        // Messages posted while the sheet opens are handled first, so the user's actions meet a
        // sheet that is ready.
        drainPosted();
        user(main);
    });
    for (Dialog::ModalScript& step : nested) steps.push_back(std::move(step));
    ScriptedModalRuns runs(std::move(steps));
    return sheet.DoModal();
}

void MainWindowTest::linkPrograms(const QStringList& programs) {
    const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/");
    for (const QString& program : programs)
        ASSERT_TRUE(QFile::link(QDir::cleanPath(built + program), m_folder.filePath(program)))
            << program.toStdString();
}

void clickGridCell(CBCGPGridCtrl& grid, int row, int column) {
    QTableView* view = grid.view();
    const QModelIndex index = view->model()->index(row, column);
    // The cell must be scrolled into view before its rectangle is taken, or the click could land
    // outside the viewport.
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    drainPosted();
}

void switchMode(CBCGPGridCtrl& grid, int row) {
    // The single click makes the cell current before the double click opens its editor.
    clickGridCell(grid, row, CVelkoGriedCtrl::COLUMN_MODE);
    QTableView* view = grid.view();
    const QModelIndex index = view->model()->index(row, CVelkoGriedCtrl::COLUMN_MODE);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    // Qt places a cell's editor inside the viewport, so the open drop-down is found there.
    auto* combo = view->viewport()->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr) << "the mode cell opens its drop-down";
    // Steps away from the current entry: from index 0 down to 1, from any other one up. Return
    // then confirms the choice.
    QTest::keyClick(combo, combo->currentIndex() == 0 ? Qt::Key_Down : Qt::Key_Up);
    QTest::keyClick(combo, Qt::Key_Return);
    drainPosted();
}

QStringList gridNames(const CBCGPGridCtrl& grid) {
    QStringList names;
    for (int i = 0; i < grid.GetRowCount(); ++i)
        names << CVelkoGriedCtrl::RowText(grid.GetRow(i), CVelkoGriedCtrl::COLUMN_RULE_NAME);
    return names;
}

// Returns true as soon as the condition holds, without handling events if it holds at once.
// Otherwise it handles events in slices of up to 20 ms with short sleeps between. The condition is
// tested before the clock, so one that comes true in the last slice still counts.
bool WaitUntil(const std::function<bool()>& condition, int milliseconds) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > milliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// The checks are non-fatal, so a picture that fails to save doesn't end the calling test's other
// work.
void renderWindow(QWidget& window, const QString& name) {
    const QString dir = QStringLiteral(TAVRIN_RENDER_DIR) + QStringLiteral("/ui-render");
    QDir().mkpath(dir);
    const QImage image = window.grab().toImage();
    EXPECT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(dir + QLatin1Char('/') + name)) << name.toStdString();
}
