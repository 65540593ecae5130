// Draws the rule wizard's last three steps, with a rule that uses them, into PNG files of the
// build folder, so anyone can look at them.
#include <QDir>

#include "Selvorant/VelkoRuleActionOnMessagePage.h"
#include "WizardPageFixture.h"
#include "platform/ui/VisualManager.h"

using namespace platform::ui;
using platform::com::OleDateTime;

namespace {

// Both checks are non-fatal, so one picture that can't be written doesn't stop the later ones.
// mkpath also succeeds when the folder is already there, so repeated calls do no harm.
void save(QWidget& window, const QString& name) {
    const QString dir = QStringLiteral(TAVRIN_RENDER_DIR) + QStringLiteral("/ui-render");
    QDir().mkpath(dir);
    const QImage image = window.grab().toImage();
    EXPECT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(dir + QLatin1Char('/') + name)) << name.toStdString();
}

}  // namespace

TEST_F(WizardPageTest, RendersTheActionSchedulingAndOtherPages) {
    applyVisualManagerLook();
    ST_RULE_INFO rule;
    rule.generalPage.ruleName = QStringLiteral("Invoices");
    rule.actionPage.flagColour = 3;
    rule.actionPage.markRead = 1;
    rule.actionPage.moveToFolderPath = QStringLiteral("Personal Folders\\Inbox\\Processed");
    rule.actionPage.deleteAttachments = 1;
    rule.actionPage.leaveShortcut = 1;
    ST_SCHEDULING_PAGE& s = rule.schedulingPage;
    s.isScheduled = 1;
    // 0x1F is 1 + 2 + 4 + 8 + 16, so the lowest five day bits are set and the higher ones stay
    // clear.
    s.weekDays = 0x1F;
    s.messageSelection = QStringLiteral("Unread Messages");
    // 30 December 1899 is day zero of an OLE date, so this value carries just the time of day,
    // 7:30.
    s.startTime = OleDateTime(1899, 12, 30, 7, 30, 0);
    s.startDate = OleDateTime(2025, 3, 3, 7, 30, 0);
    s.noEndDate = 0;
    s.endDate = OleDateTime(2025, 12, 19, 7, 30, 0);
    rule.otherPage.folderNameToken = QStringLiteral("$$$");
    // The wizard opens at index 6 and two presses of Next take it to 7 and 8. Each picture has to
    // be taken before the next press, which leaves the page.
    runOnPage(6, rule, [&](CVelkoRuleSheet& wizard) {
        save(wizard, QStringLiteral("rule-wizard-action-on-message.png"));
        press(wizard, ID_WIZNEXT);
        save(wizard, QStringLiteral("rule-wizard-scheduling.png"));
        press(wizard, ID_WIZNEXT);
        save(wizard, QStringLiteral("rule-wizard-additional-settings.png"));
    });
}
