// Test support for the main window: the rule windows' fixture (a program folder and rule database
// of the test's own, fixture stores and a logged-on session), rules stored with their modes, the
// stored order read back, a person's hands on the rule grid, and PNG renders of windows.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "RuleWindowsFixture.h"
#include "platform/ui/Grid.h"

class CVelkoMainSheet;

// One stored rule as the Rules page's order shows it.
struct StoredRule {
    QString name;
    int priority = 0;
    bool automatic = false;
    friend bool operator==(const StoredRule&, const StoredRule&) = default;
};

class MainWindowTest : public RuleWindowsTest {
public:
    void SetUp() override;
    void TearDown() override;

    int addRuleWithMode(const QString& name, bool automatic, const QString& target = {});
    // The stored rules in priority order.
    std::vector<StoredRule> storedOrder();
    // Runs the main sheet modally with the script acting as the user on the shown sheet; the
    // sheet's end code. Further steps answer the dialogs opened meanwhile, in order.
    int runSheet(CVelkoMainSheet& sheet, const std::function<void(CVelkoMainSheet&)>& user,
                 std::vector<platform::ui::Dialog::ModalScript> nested = {});
    // Links the built programs into the test's program folder.
    void linkPrograms(const QStringList& programs);
};

// The user clicks a cell of the grid.
void clickGridCell(platform::ui::CBCGPGridCtrl& grid, int row, int column);
// The user picks another processing mode in the row's first cell with the keyboard.
void switchMode(platform::ui::CBCGPGridCtrl& grid, int row);
// The names of the grid's rows, top to bottom.
QStringList gridNames(const platform::ui::CBCGPGridCtrl& grid);

// Waits, running the GUI thread's events, until the condition holds or the time is up.
bool WaitUntil(const std::function<bool()>& condition, int milliseconds = 20000);

// Draws the window into build/ui-render/<name>.
void renderWindow(QWidget& window, const QString& name);
