// The watched folders at start and at every rules-changed notice: one sink per watched folder,
// kept and rebound while the folder stays watched, and the failures on the way.
#include <QFile>

#include "ProcessExe/OutlookEventListener.h"
#include "ProcessExe/tests/WatcherFixture.h"
#include "common/control/ControlProtocol.h"
#include "common/engine/OutlookMailProcessor.h"
#include "common/rules/RuleDatabase.h"
#include "common/rules/tests/RuleTestDatabase.h"
#include "platform/com/Com.h"
#include "platform/mailstore/Profile.h"
#include "platform/outlook/Application.h"
#include "platform/ui/Kit.h"
#include "platform/win/Window.h"

using namespace watchertest;
namespace win = platform::win;
namespace ui = platform::ui;

namespace {

// Keeps the order of the sink list and drops no duplicates, so comparing with a list of paths also
// catches a folder hooked twice. A missing connection or sink list gives an empty result too.
QStringList SinkPaths(const CProcessExeApp& app) {
    QStringList paths;
    for (const auto& sink : WatcherTest::Sinks(app)) paths.append(sink->GetFolderPath());
    return paths;
}

// The message is sent, not posted, because the tests look at the sinks straight after this call
// and the reload must be over by then.
void RulesChanged(const CProcessExeDlg& dlg, win::WPARAM wParam = 0, win::LPARAM lParam = 0) {
    win::SendMessageW(dlg.GetSafeHwnd(), WM_APP_RULES_CHANGED, wParam, lParam);
}

using RuleReload = WatcherTest;

// The vectors rules and automatic run in parallel: entry i of one belongs to entry i of the other,
// so they need the same length.
struct HookCase {
    const char* name;
    std::vector<QStringList> rules;  // the source folders of each automatic rule
    std::vector<bool> automatic;     // per rule
    // The expected folder paths, in the order in which the sinks stand in the list.
    QStringList sinks;
};

void PrintTo(const HookCase& c, std::ostream* os) { *os << c.name; }

class RuleReloadTable : public WatcherTest, public ::testing::WithParamInterface<HookCase> {};

TEST_P(RuleReloadTable, EveryWatchedFolderHasOneSink) {
    const HookCase& c = GetParam();
    for (std::size_t i = 0; i < c.rules.size(); ++i) {
        // Rule() switches automatic processing on, so the flag of the case is put in afterwards
        // and before the rule is stored.
        ST_RULE_INFO rule = Rule(QStringLiteral("Rule %1").arg(i), c.rules[i]);
        rule.generalPage.automaticProcessing = c.automatic[i] ? 1 : 0;
        Add(rule);
    }
    RunWatcher([&](CProcessExeApp& app, CProcessExeDlg&) {
        EXPECT_EQ(SinkPaths(app), c.sinks);
        // All sinks share the application's one rule list by pointer, and each has its own window,
        // a child of the main window, which Poll later sends its timer message to.
        for (const auto& sink : Sinks(app)) {
            EXPECT_TRUE(sink->HasSnapshot());
            EXPECT_EQ(sink->BoundRules(), app.rules);
            EXPECT_EQ(win::GetParent(sink->GetSafeHwnd()), app.mainWindow->GetSafeHwnd());
            EXPECT_EQ(win::GetClassNameW(sink->GetSafeHwnd()), QStringLiteral("Edit"));
        }
    });
    EXPECT_TRUE(boxes.calls().empty());
}

// In the second case two rules name the same folder and one sink is expected, not two. In the
// third, the flags false, true, false leave only the middle rule's folder watched.
INSTANTIATE_TEST_SUITE_P(
    Cases, RuleReloadTable,
    ::testing::Values(HookCase{"ThreeFoldersOfOneRule",
                               {{kInbox, kProjects, kReports}},
                               {true},
                               {kInbox, kProjects, kReports}},
                      HookCase{"OneFolderOfTwoRules", {{kInbox}, {kInbox}}, {true, true}, {kInbox}},
                      HookCase{"RulesNotAutomaticWatchNothing",
                               {{kInbox}, {kProjects}, {kReports}},
                               {false, true, false},
                               {kProjects}}),
    [](const auto& info) { return std::string(info.param.name); });

// Projects belongs to both rules and Inbox to Wide alone. Turning Wide off must therefore drop the
// Inbox sink and keep the one for Projects, until Narrow is turned off as well.
TEST_F(RuleReload, ARuleTurnedOffLosesTheSinksNoOtherRuleKeeps) {
    ST_RULE_INFO wide = Rule(QStringLiteral("Wide"), {kInbox, kProjects});
    ST_RULE_INFO narrow = Rule(QStringLiteral("Narrow"), {kProjects});
    Add(wide);
    Add(narrow);
    RunWatcher([&](CProcessExeApp& app, CProcessExeDlg& dlg) {
        ASSERT_EQ(SinkPaths(app), QStringList({kInbox, kProjects}));
        // Inbox is held weakly, so that the test itself does not keep the sink alive and expired()
        // shows its release. Projects is held strongly, so an equal pointer later means the same
        // object and not a new one at a reused address.
        std::weak_ptr<CItemsEventSink> inbox = SinkOf(app, kInbox);
        std::shared_ptr<CItemsEventSink> projects = SinkOf(app, kProjects);

        SetProcessing(wide, false);
        RulesChanged(dlg, 7, 9);  // any parameters
        EXPECT_EQ(SinkPaths(app), QStringList({kProjects}));
        EXPECT_TRUE(inbox.expired());
        EXPECT_EQ(SinkOf(app, kProjects), projects);
        EXPECT_EQ(projects->BoundRules(), app.rules);

        SetProcessing(narrow, false);
        RulesChanged(dlg);
        EXPECT_TRUE(SinkPaths(app).isEmpty());
    });
}

TEST_F(RuleReload, AnUnchangedReloadKeepsEverySinkAndRebindsIt) {
    ST_RULE_INFO rule = Rule(QStringLiteral("Both"), {kInbox, kProjects});
    Add(rule);
    RunWatcher([&](CProcessExeApp& app, CProcessExeDlg& dlg) {
        // A copy of the list, whose shared pointers keep the old sinks alive; comparing it with
        // the list after the reload compares identities, not just paths.
        const ItemsEventSinkList before = Sinks(app);
        ASSERT_EQ(before.size(), 2u);
        // Marks the present processing context. An empty subject after the reload shows that the
        // context was renewed although the sink stayed.
        for (const auto& sink : before) sink->ProcessingContext()->subject = QStringLiteral("old context");
        std::weak_ptr<RuleInfoList> oldRules = app.rules;

        RulesChanged(dlg);
        EXPECT_EQ(Sinks(app), before);
        for (const auto& sink : before) {
            EXPECT_TRUE(sink->ProcessingContext()->subject.isEmpty());
            // The run context refers to the rule list by plain pointer, so it has to move to the
            // new list when the old one is released.
            EXPECT_EQ(sink->ProcessingContext()->runContext->ruleList, app.rules.get());
            EXPECT_EQ(sink->BoundRules(), app.rules);
        }
        // Nothing holds the replaced rules any more.
        EXPECT_TRUE(oldRules.expired());
    });
}

TEST_F(RuleReload, IdentifiersStoredWithTrailingBlanksMatchTheirSinks) {
    ST_RULE_INFO rule = Rule(QStringLiteral("Blanks"), {kInbox});
    Add(rule);
    // Pads the stored identifiers, three blanks for the store and one for the folder, while those
    // of the open folder have none.
    ASSERT_TRUE(
        ExecuteOnTestDatabase(DatabasePath(), QStringLiteral("UPDATE Tavrin_Store_Folder SET "
                                                             "Store_Entry_ID = Store_Entry_ID || '   ', "
                                                             "Folder_Entry_ID = Folder_Entry_ID || ' '")));
    RunWatcher([&](CProcessExeApp& app, CProcessExeDlg& dlg) {
        const std::shared_ptr<CItemsEventSink> sink = SinkOf(app, kInbox);
        ASSERT_TRUE(sink);
        // The sink carries the identifier without the padding. If the reload compared it with the
        // padded text from the database, the folder would look unwatched and its sink would be
        // replaced.
        EXPECT_EQ(sink->GetFolderEntryId(), fx->folderEntryId(kInbox));
        RulesChanged(dlg);
        EXPECT_EQ(Sinks(app), ItemsEventSinkList({sink}));

        // Delivering only puts a file in the store; the poll makes the sink look for it. The saved
        // attachment shows that the padded rule also matches when mail is processed.
        Deliver(kInbox, Mail(QStringLiteral("new"), {File(QStringLiteral("new.pdf"))}));
        Poll(*sink);
        EXPECT_EQ(SavedBy(QStringLiteral("Blanks")), QStringList({QStringLiteral("new.pdf")}));
    });
}

TEST_F(RuleReload, AFolderThatNoLongerOpensStopsTheReloadThere) {
    ST_RULE_INFO rule = Rule(QStringLiteral("Gap"), {kInbox, kProjects, kReports});
    // Spoils the second of three folders. Inbox, before it, gets its sink, while Reports, after
    // it, is not reached although it could be opened.
    rule.sourceFolders[1].folderEntryId = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    Add(rule);
    RunWatcher([&](CProcessExeApp& app, CProcessExeDlg& dlg) {
        // One box comes from the start alone; the reload below brings the count to two.
        ASSERT_EQ(boxes.calls().size(), 1u);
        EXPECT_EQ(boxes.calls()[0].caption, PRODUCT_TITLE);
        EXPECT_EQ(boxes.calls()[0].style & ui::MB_ICONMASK, ui::MB_ICONSTOP);
        EXPECT_TRUE(boxes.calls()[0].text.contains(QStringLiteral("0123456789ABCDEF0123456789ABCDEF")));
        EXPECT_EQ(SinkPaths(app), QStringList({kInbox}));

        // Still missing: the same stop, the folders after it wait.
        RulesChanged(dlg);
        EXPECT_EQ(boxes.calls().size(), 2u);
        EXPECT_EQ(SinkPaths(app), QStringList({kInbox}));

        // Takes out the entry at index 1, the one that cannot be opened. With the rule stored
        // again, the next reload gets through to Reports and the box count stays at two.
        rule.sourceFolders.erase(rule.sourceFolders.begin() + 1);
        CRuleDatabase database(ProgramFolder());
        ASSERT_EQ(database.UpdateRule(QString::number(rule.generalPage.ruleId), rule), 1);
        RulesChanged(dlg);
        EXPECT_EQ(boxes.calls().size(), 2u);
        EXPECT_EQ(SinkPaths(app), QStringList({kInbox, kReports}));
    });
}

TEST_F(RuleReload, WithoutTheSessionObjectNothingIsWatched) {
    ST_RULE_INFO rule = Rule(QStringLiteral("Inbox"), {kInbox});
    Add(rule);
    const QString progId = QStringLiteral("Redemption.RDOSession");
    // The factory is kept so that the class can be registered again below; the registration
    // outlives this test's watcher, and later tests in the process need it.
    const platform::com::ClassFactory session = platform::com::registeredClass(progId);
    ASSERT_TRUE(session);
    platform::com::unregisterClass(progId);
    RunWatcher([&](CProcessExeApp& app, CProcessExeDlg& dlg) {
        // The watcher still reaches its loop, but with no sink list at all instead of an empty
        // one, so a rules-changed notice has to cope with a null list.
        EXPECT_EQ(app.connection->sinks, nullptr);
        EXPECT_EQ(app.connection->sessionReady, 0);
        RulesChanged(dlg);
        EXPECT_TRUE(SinkPaths(app).isEmpty());
    });
    platform::com::registerClass(progId, session);
    EXPECT_TRUE(boxes.calls().empty());
}

TEST_F(RuleReload, TheRuleStoresErrorBoxLeavesNoSinkOnADeletedList) {
    ST_RULE_INFO rule = Rule(QStringLiteral("Inbox"), {kInbox});
    Add(rule);
    RunWatcher([&](CProcessExeApp& app, CProcessExeDlg& dlg) {
        const std::weak_ptr<CItemsEventSink> sink = SinkOf(app, kInbox);
        ASSERT_FALSE(sink.expired());
        std::weak_ptr<RuleInfoList> oldRules = app.rules;
        // With the database file moved away the reload cannot read the rules, which brings up the
        // error box handled below.
        ASSERT_TRUE(QFile::rename(DatabasePath(), DatabasePath() + QStringLiteral(".away")));

        // The error box runs a loop of its own, in which the sink polls with the rules it has.
        int shown = 0;
        const ui::MessageBoxHandler previous = ui::setMessageBoxHandler([&](const ui::MessageBoxCall& call) {
            ++shown;
            EXPECT_EQ(call.style & ui::MB_ICONMASK, ui::MB_ICONSTOP);
            // The application already has another rule list while the box is open, yet the sink
            // must still be alive and work with its old rules: the poll below saves box.pdf
            // through them.
            EXPECT_NE(app.rules, oldRules.lock());
            Deliver(kInbox, Mail(QStringLiteral("during the box"), {File(QStringLiteral("box.pdf"))}));
            Poll(*sink.lock());
            return ui::IDOK;
        });
        RulesChanged(dlg);
        // The handler refers to local variables of this body, so the previous one is put back
        // before they go out of scope.
        ui::setMessageBoxHandler(previous);

        EXPECT_EQ(shown, 1);
        EXPECT_EQ(SavedBy(QStringLiteral("Inbox")), QStringList({QStringLiteral("box.pdf")}));
        // No rules could be read: the folder is no longer watched, and its old rules are gone.
        EXPECT_TRUE(SinkPaths(app).isEmpty());
        // Once the box is closed nothing may hold the sink or the old rules, or a later poll would
        // work with rules the application has dropped.
        EXPECT_TRUE(sink.expired());
        EXPECT_TRUE(oldRules.expired());
        ASSERT_TRUE(QFile::rename(DatabasePath() + QStringLiteral(".away"), DatabasePath()));
    });
}

TEST_F(RuleReload, TheSendListenerIsAdvisedOnTheMailClient) {
    RunWatcher([&](CProcessExeApp& app, CProcessExeDlg&) {
        ASSERT_TRUE(app.connection->listener);
        // A connection point gives out a non-zero cookie for a successful Advise, so zero would
        // mean that the listener is not connected.
        EXPECT_NE(app.connection->listener->Cookie(), 0u);
        EXPECT_EQ(app.connection->listener->session, app.connection->session);
        platform::com::ConnectionPoint* events = app.connection->outlook.get()->findConnectionPoint(
            QString::fromLatin1(platform::outlook::ApplicationEventsIid));
        ASSERT_NE(events, nullptr);
        EXPECT_TRUE(events->hasSinks());
    });
}

TEST_F(RuleReload, WithoutAProfileTheMailClientMessageEndsTheProgram) {
    ST_RULE_INFO rule = Rule(QStringLiteral("Inbox"), {kInbox});
    Add(rule);
    // Without the profile the start fails before the modal loop. RunWatcher expects that loop to
    // run, so this test creates the application and the scripted run itself.
    ASSERT_TRUE(QFile::remove(platform::mailstore::Profile::defaultPath()));
    CProcessExeApp app;
    bool ran = false;
    ui::ScriptedModalRuns runs({[&](ui::Dialog&) { ran = true; }});
    // InitInstance returns false after a normal run as well, so only the flag ran tells that the
    // loop was not entered.
    EXPECT_FALSE(app.InitInstance());
    EXPECT_FALSE(ran);
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.calls()[0].text, QStringLiteral("Class not registered.\nPlease contact ") +
                                         QStringLiteral(TAVRIN_SUPPORT_EMAIL) +
                                         QStringLiteral(" for more information."));
    EXPECT_EQ(boxes.calls()[0].caption, PRODUCT_TITLE);
    EXPECT_EQ(boxes.calls()[0].style, ui::MB_OK);
    // The failed start must leave nothing half built: connection, rules and activated folders are
    // all null.
    EXPECT_EQ(app.connection, nullptr);
    EXPECT_EQ(app.rules, nullptr);
    EXPECT_EQ(app.activatedFolders, nullptr);
}

}  // namespace
