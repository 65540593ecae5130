/*
 * Drives the rule wizard as a user would and compares what its pages show, and the rule it holds
 * afterwards, with expected values. A test puts rules in the fixture's database, calls LoadRule on
 * a CVelkoRuleSheet (0 for a new rule, an id for a stored one), then passes runWizard a function
 * that works the open pages. LoadRule has to come before runWizard, because the pages show what it
 * loaded. The edits end up in the sheet's m_ruleInfo, which stays readable after the wizard
 * closes.
 */
#include <QTest>

#include "RuleWindowsFixture.h"
#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoRuleGeneralPage.h"
#include "Selvorant/VelkoRuleSourcePage.h"
#include "common/rules/tests/RuleTestDatabase.h"

using namespace platform::ui;
using platform::com::OleDateTime;

namespace {

// The store's display name, a backslash, then the folder. It has to match a folder that
// SessionFixture creates, because sourceFolder and findItem look it up by this text.
const QString kInbox = QStringLiteral("Personal Folders\\Inbox");

// A stored rule with every part away from its defaults.
ST_RULE_INFO storedRule(const SessionFixture& session, const QString& targetFolder) {
    // The cancel test needs these values: if a part already equalled its defaults, resetting it
    // would change nothing and a missing reset would go unnoticed.
    ST_RULE_INFO r;
    r.generalPage.ruleName = QStringLiteral("Invoices");
    r.generalPage.ruleType = RULE_TYPE_INCOMING;
    r.generalPage.automaticProcessing = 1;
    r.sourceFolders = {session.sourceFolder(kInbox)};
    r.targetPage = {1, targetFolder, QStringLiteral("yyyy"), {QStringLiteral("Message Date")}};
    r.fileRenamingPage = {2, {QStringLiteral("File Name")}, QStringLiteral("dd"), QStringLiteral("%04d"), 0};
    r.archivePage = {1,
                     QStringLiteral("Message Received Date"),
                     QStringLiteral("pw1"),
                     12,
                     QStringLiteral("<*.zip>"),
                     QStringLiteral("mm")};
    r.filterPage.filterFlags = 0x43;
    r.filterPage.subjects = QStringLiteral("Invoice");
    r.filterPage.senders = QStringLiteral("billing@example.com");
    r.filterPage.recipients = QStringLiteral("me@example.com");
    r.filterPage.sizeRanges = {{1, 500}};
    r.schedulingPage.isScheduled = 1;
    r.schedulingPage.messageSelection = QStringLiteral("Unread Messages");
    r.schedulingPage.startDate = OleDateTime(2024, 3, 5, 8, 0, 0);
    r.schedulingPage.endDate = OleDateTime(2025, 3, 5, 8, 0, 0);
    // 30 December 1899 is day zero of an OLE date, so this value is a pure time of day: 9:30 is
    // 9.5 / 24, about 0.396.
    r.schedulingPage.startTime = OleDateTime(1899, 12, 30, 9, 30, 0);
    r.schedulingPage.weekDays = 0x1F;
    r.schedulingPage.noEndDate = 0;  // so the end date is stored and read back
    r.actionPage.markRead = 1;
    r.actionPage.flagColour = 2;
    r.actionPage.deleteAttachments = 1;
    r.otherPage = {QStringLiteral("F"), QStringLiteral("N"), QStringLiteral("Z"), 0, 0, 0, 0};
    return r;
}

// What cancelling on a page leaves of the rule.
void resetPart(ST_RULE_INFO& r, int page) {
    // The cases follow the order of the wizard's pages, so Archive (3) comes before File Renaming
    // (4). An index outside 0 to 8 leaves the rule as it is.
    switch (page) {
        case 0:
            r.generalPage = ST_GENERAL_PAGE();
            break;
        case 1:
            r.sourceFolders.clear();
            break;
        case 2:
            r.targetPage = ST_TARGET_PAGE();
            break;
        case 3:
            r.archivePage = ST_ARCHIVE_PAGE();
            break;
        case 4:
            r.fileRenamingPage = ST_FILE_RENAMING_PAGE();
            break;
        case 5: {
            ST_FILTER_PAGE kept;
            kept.senders = r.filterPage.senders;
            kept.recipients = r.filterPage.recipients;
            r.filterPage = kept;
            break;
        }
        case 6:
            r.actionPage = ST_ACTION_ON_MESSAGE_PAGE();
            break;
        case 7:
            r.schedulingPage.Reset();
            break;
        case 8:
            r.otherPage = ST_OTHER_PAGE();
            break;
    }
}

}  // namespace

TEST_F(RuleWindowsTest, NewRuleWizardProposesTheFirstFreeName) {
    struct Case {
        QStringList stored;
        const char* proposed;
    };
    // The plain name is tried first, then suffixes from 1 upwards, whatever order the stored names
    // are in. The last row shows that the comparison is case-sensitive: "new rule" does not occupy
    // "New Rule".
    const Case cases[] = {
        {{}, "New Rule"},
        {{QStringLiteral("New Rule")}, "New Rule 1"},
        {{QStringLiteral("New Rule 1"), QStringLiteral("New Rule")}, "New Rule 2"},
        {{QStringLiteral("new rule")}, "New Rule"},
    };
    for (const Case& c : cases) {
        // Called again for each case because the expected names hold only if rules from earlier
        // cases are gone. Otherwise "New Rule" from the second case would still be taken in the
        // fourth.
        SetUp();
        for (const QString& name : c.stored) addRule(name);
        CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
        ASSERT_EQ(sheet.LoadRule(0), 1);
        EXPECT_EQ(sheet.m_nRuleId, 0);
        runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
            EXPECT_EQ(wizard.windowTitle(), "New Rule Wizard");
            EXPECT_EQ(wizard.GetGeneralPage()->GetDlgItemText(IDC_RULE_NAME),
                      QString::fromLatin1(c.proposed));
            EXPECT_EQ(wizard.wizardButtons(), PSWIZB_NEXT);
        });
    }
}

TEST_F(RuleWindowsTest, EditedRuleWizardShowsTheStoredRule) {
    // With a second rule in the database, a sheet that ignored the id and loaded the first rule
    // would show "First" and fail.
    const int first = addRule(QStringLiteral("First"));
    const int id = addRule(QStringLiteral("Invoices"), QStringLiteral("/srv/invoices"));
    CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    ASSERT_EQ(sheet.LoadRule(id), 1);
    EXPECT_EQ(sheet.m_nRuleId, id);
    EXPECT_EQ(sheet.m_nPriority, readRule(id).generalPage.priority);
    EXPECT_NE(first, id);
    runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
        EXPECT_EQ(wizard.windowTitle(), "Edit Rule Wizard");
        EXPECT_EQ(wizard.GetGeneralPage()->GetDlgItemText(IDC_RULE_NAME), "Invoices");
    });
}

TEST_F(RuleWindowsTest, RuleThatCannotBeLoadedGivesNoWizard) {
    const int id = addRule(QStringLiteral("Invoices"));
    CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    // The database holds a single rule, so the id after it belongs to none.
    EXPECT_EQ(sheet.LoadRule(id + 1), 0) << "no such rule";
    // LoadRule(0) succeeds while the database exists, as the other tests show, so the 0 returned
    // below comes from the deleted file. The message boxes are scripted before the call, so that
    // the error is recorded there.
    removeDatabase();
    ScriptedMessageBoxes boxes;
    EXPECT_EQ(sheet.LoadRule(0), 0);
    ASSERT_EQ(boxes.calls().size(), 1u) << "the store's own message";
    EXPECT_EQ(boxes.calls()[0].style & MB_ICONMASK, MB_ICONSTOP);
}

TEST_F(RuleWindowsTest, EachPageSetsItsButtonsAndShowsItsStep) {
    SessionFixture session;
    // Sums of the Windows PSWIZB flags: back is 1, next is 2, finish is 4. The first page has next
    // alone (2), the middle ones back and next (3), the last back and finish (5).
    const unsigned expected[] = {2, 3, 3, 3, 3, 3, 3, 3, 5};
    CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    ASSERT_EQ(sheet.LoadRule(0), 1);
    const int result = runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
        for (int page = 0; page < 9; ++page) {
            // A failed ASSERT inside this lambda leaves the lambda, not the test, so the checks
            // after runWizard still run.
            ASSERT_EQ(wizard.GetActiveIndex(), page);
            EXPECT_EQ(wizard.wizardButtons(), expected[page]) << "page " << page;
            auto* base = static_cast<CPropertyPageExGen*>(wizard.GetActivePage());
            EXPECT_EQ(base->m_nCurrentStep, page + 1);
            ASSERT_EQ(base->stepLabels().size(), 9u);
            // The step labels have control ids 1 to 9 while pages count from 0, hence page + 1. On
            // page 2, label 3 must have the current colour and the other eight the normal one.
            for (int n = 1; n <= 9; ++n) {
                auto* label = base->item<StaticText>(n);
                ASSERT_NE(label, nullptr) << page << " " << n;
                const QColor colour = label->palette().color(QPalette::WindowText);
                EXPECT_EQ(colour, n == page + 1 ? CPropertyPageExGen::CurrentStepTextColour()
                                                : CPropertyPageExGen::StepTextColour())
                    << page << " " << n;
            }
            // Target folder and Inbox are filled in when their page is reached, before Next is
            // pressed. The Inbox tick made on page 1 is the one source folder expected after
            // Finish.
            if (page == 2) typeInto(wizard.GetActivePage()->GetDlgItem(IDC_TARGET_FOLDER), m_folder.path());
            if (page == 1)
                clickStateIcon(wizard.GetSourcePage()->m_treeCtrl,
                               findItem(wizard.GetSourcePage()->m_treeCtrl, kInbox));
            if (page < 8) press(wizard, ID_WIZNEXT);
        }
        // Back from Archive to Target and on again keeps the Source page's buttons.
        for (int i = 0; i < 5; ++i) press(wizard, ID_WIZBACK);
        // Five steps back from page 8 lead to page 3, Archive. One more leads to Target, where the
        // buttons are checked again.
        ASSERT_EQ(wizard.GetActiveIndex(), 3);
        press(wizard, ID_WIZBACK);
        EXPECT_EQ(wizard.wizardButtons(), 3u);
        press(wizard, ID_WIZNEXT);
        EXPECT_EQ(wizard.GetActiveIndex(), 3);
        EXPECT_EQ(wizard.wizardButtons(), 3u);
        for (int i = 0; i < 5; ++i) press(wizard, ID_WIZNEXT);
        ASSERT_EQ(wizard.GetActiveIndex(), 8);
        press(wizard, ID_WIZFINISH);
    });
    EXPECT_EQ(result, ID_WIZFINISH);
    ASSERT_EQ(sheet.m_ruleInfo.sourceFolders.size(), 1u);
    EXPECT_EQ(sheet.m_ruleInfo.sourceFolders[0].folderPath, kInbox);
}

TEST_F(RuleWindowsTest, CancelOnAPageResetsOnlyThatPagesPart) {
    SessionFixture session;
    const ST_RULE_INFO stored = storedRule(session, m_folder.path());
    const int id = addRule(stored);
    // Read back through the database rather than taken from stored, since addRule works on a copy
    // and the id given by the database is missing from stored.
    const ST_RULE_INFO before = readRule(id);
    enum How { CancelButton, EscapeKey, CloseBox };
    for (int page = 0; page < 9; ++page) {
        // Spreads the three ways of cancelling over the pages: 0, 3 and 6 use the button, 1, 4 and
        // 7 Escape, 2, 5 and 8 the close box.
        const How how = How(page % 3);
        CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
        ASSERT_EQ(sheet.LoadRule(id), 1);
        // Copied before the wizard runs, so it holds the rule as loaded. resetPart later applies
        // the one change that cancelling should make.
        ST_RULE_INFO expected = sheet.m_ruleInfo;
        const int result = runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
            for (int i = 0; i < page; ++i) press(wizard, ID_WIZNEXT);
            ASSERT_EQ(wizard.GetActiveIndex(), page);
            switch (how) {
                case CancelButton:
                    press(wizard, IDCANCEL);
                    break;
                case EscapeKey:
                    // Escape goes to the widget with the focus, as from a real keyboard, and to
                    // the wizard itself if the page has none.
                    QTest::keyClick(wizard.GetActivePage()->focusWidget()
                                        ? wizard.GetActivePage()->focusWidget()
                                        : static_cast<QWidget*>(&wizard),
                                    Qt::Key_Escape);
                    break;
                case CloseBox:
                    wizard.close();
                    break;
            }
        });
        EXPECT_EQ(result, IDCANCEL) << "page " << page;
        resetPart(expected, page);
        SCOPED_TRACE(testing::Message() << "page " << page << " how " << how);
        expectSameRule(expected, sheet.m_ruleInfo);
    }
    expectSameRule(before, readRule(id));  // the caller stores nothing after a cancel
}
