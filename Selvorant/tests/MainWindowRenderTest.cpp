// Draws the main sheet's Rules, Tools and About pages and the Run Now dialog into PNG files of the
// build folder, so anyone can look at them.
#include "MainWindowFixture.h"
#include "Selvorant/MainWindowResources.h"
#include "Selvorant/VelkoGriedCtrl.h"
#include "Selvorant/VelkoMainRulePage.h"
#include "Selvorant/VelkoMainSheet.h"
#include "Selvorant/VelkoRunNow.h"
#include "platform/ui/VisualManager.h"

using namespace platform::ui;

// Nothing here compares pixels: the body holds no expectation, so the pictures are for people to
// judge. Three rules are stored first, so the Rules page and the Run Now list have rows to show.
TEST_F(MainWindowTest, RendersTheMainWindowAndTheRunNowDialog) {
    applyVisualManagerLook();
    SessionFixture session;
    ST_RULE_INFO rule;
    rule.generalPage.ruleName = QStringLiteral("Invoices");
    rule.generalPage.automaticProcessing = 1;
    rule.targetPage.targetFolder = QStringLiteral("/home/ann/Invoices");
    rule.sourceFolders = {session.sourceFolder(QStringLiteral("Personal Folders\\Inbox"))};
    rule.archivePage.compress = 1;
    rule.schedulingPage.isScheduled = 1;
    addRule(rule);
    addRuleWithMode(QStringLiteral("Reports"), false, QStringLiteral("/home/ann/Reports"));
    addRuleWithMode(QStringLiteral("Photos"), true, QStringLiteral("/home/ann/Pictures"));
    CVelkoMainSheet sheet;
    runSheet(sheet, [&](CVelkoMainSheet& s) {
        renderWindow(s, QStringLiteral("main-rules.png"));
        s.SetActivePage(2);
        // Posted events run before the next picture, so work the page switch has queued is done by
        // the time the window is drawn.
        drainPosted();
        renderWindow(s, QStringLiteral("main-about.png"));
        s.SetActivePage(1);
        drainPosted();
        renderWindow(s, QStringLiteral("main-tools.png"));
        // The sheet runs modally; ending it here lets runSheet return so the second dialog can
        // start.
        s.EndDialog(IDCANCEL);
    });
    CVelkoRunNow dialog;
    // The script is only registered here and runs inside DoModal below, so it has to exist before
    // that call.
    ScriptedModalRuns runs({[&](Dialog& d) {
        d.show();
        auto& runNow = static_cast<CVelkoRunNow&>(d);
        // Rows 0 and 2 of the three are ticked and row 1 is not, so the picture shows both states.
        runNow.m_listCtrl.SetCheck(0, true);
        runNow.m_listCtrl.SetCheck(2, true);
        drainPosted();
        renderWindow(d, QStringLiteral("run-now.png"));
    }});
    dialog.DoModal();
}
