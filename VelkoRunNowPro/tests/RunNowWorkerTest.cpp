// The Run Now worker over fixture stores: one summary row per source folder, the sessions it
// logs on, the folders it opens by identifier or path, and the stops it honours.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "VelkoRunNowPro/VelkoRunNowProDlg.h"
#include "VelkoRunNowPro/tests/RunNowFixture.h"
#include "common/engine/OutlookMailProcessor.h"
#include "platform/ui/Grid.h"

using platform::ui::CBCGPGridCtrl;

namespace {

// What the test does to a source's identifiers before the run: nothing, a replaced folder
// identifier, a replaced store identifier or an emptied one. The path is left as it is in every
// case, so the worker can still find a folder by it.
enum class Ids { Valid, StaleFolder, UnopenableStore, EmptyStore };
struct Source {
    const char* path;
    Ids ids = Ids::Valid;
};

// One run of the worker. The rules nest their sources, while the statuses are flat, one for each
// source in the same order: two rules with two sources and one source need three statuses.
struct Case {
    const char* name;
    std::vector<std::vector<Source>> rules;
    int abortAtLogon;  // 0: no stop
    int logons;
    std::vector<const char*> statuses;
    // Counted over the whole run. In these cases it is the sum of the processed messages, so 2 + 1
    // + 1 gives 4.
    int detailsRows;
};

class RunNowWorker : public ::testing::TestWithParam<Case> {};

QString Text(CBCGPGridCtrl& grid, int row, int column) {
    return grid.GetRow(row)->GetItem(column)->GetValue().toString();
}

}  // namespace

TEST_P(RunNowWorker, WorksEveryFolderOfEveryRuleInItsOwnRow) {
    const Case& c = GetParam();
    RunNowStores stores;
    QTemporaryDir target;
    RuleInfoList rules;
    int n = 0;
    for (const auto& sources : c.rules) {
        SourceFolderList list;
        for (const Source& s : sources) {
            ST_SELECTED_STORE_PATH_DEAILS entry = stores.source(QString::fromLatin1(s.path));
            if (s.ids == Ids::StaleFolder)
                entry.SetFolderEntryID(QStringLiteral("00112233445566778899AABBCCDDEEFF"));
            if (s.ids == Ids::UnopenableStore)
                entry.SetStoreEntryID(QStringLiteral("0000000000000000DEADBEEF00000000"));
            if (s.ids == Ids::EmptyStore) entry.SetStoreEntryID(QString());
            list.push_back(entry);
        }
        rules.push_back(SaveRule(QStringLiteral("Rule %1").arg(++n), target.path(), list));
    }
    ST_RUN_OPTIONS options;
    options.ignoreProcessed = 0;
    COutlookMailProcessor processor;
    // The processor is given plain addresses, so the rules and options are declared before it and
    // outlive it.
    processor.runContext->ruleList = &rules;
    processor.runContext->runOptions = &options;
    CBCGPGridCtrl summary, details;
    // Columns 0 to 2 are read back below: row number, source path and status.
    for (int col = 0; col < 5; ++col) {
        summary.InsertColumn(col, QString::number(col), 100);
        details.InsertColumn(col, QString::number(col), 100);
    }
    processor.summaryGrid = &summary;
    processor.detailsGrid = &details;
    // The stop is requested from inside a logon, so a case can choose the exact point where the
    // run is cut.
    LogonCounter counter([&](int logon) {
        if (logon == c.abortAtLogon) processor.runContext->RequestAbort();
    });

    // Called directly, not on a thread of its own, so the grids can be read on return. Stopped
    // runs and failed stores must return 1 too.
    EXPECT_EQ(CVelkoRunNowProDlg::RunThreadProc(&processor), 1u);

    EXPECT_EQ(counter.logons(), c.logons);
    // Fatal on a mismatch, because the loop below reads rows and statuses by index.
    ASSERT_EQ(summary.GetRowCount(), int(c.statuses.size()));
    // Runs on across the rules: in the first case the second rule's only folder is row 2 and shows
    // the number 3.
    int row = 0;
    for (const auto& sources : c.rules)
        for (const Source& s : sources) {
            SCOPED_TRACE(row);
            EXPECT_EQ(summary.GetRow(row)->GetItem(0)->GetValue().toI4(), row + 1);
            EXPECT_EQ(Text(summary, row, 1), QString::fromLatin1(s.path));
            EXPECT_EQ(Text(summary, row, 2), QString::fromLatin1(c.statuses[size_t(row)]));
            ++row;
        }
    EXPECT_EQ(details.GetRowCount(), c.detailsRows);
}

// The logon counts follow one pattern: a rule starts with a logon, and so does each change of
// store within it. Sources in A, A, B, A give 3, and two rules in the same store give 2. A store
// that fails to open still counts, and going back to A afterwards counts again. In the last case
// the stop comes at logon 2, so the second rule's rows and the third rule's row exist but keep
// "Waiting...".
INSTANTIATE_TEST_SUITE_P(
    Cases, RunNowWorker,
    ::testing::Values(
        Case{"TwoRulesInOneStoreLogOnOncePerRule",
             {{{"Mailbox A\\Inbox"}, {"Mailbox A\\Sent"}}, {{"Mailbox A\\Drafts"}}},
             0,
             2,
             {"2 of 2 Message Process", "1 of 1 Message Process", "1 of 1 Message Process"},
             4},
        Case{"AnotherStoreLogsOnAfreshEachTime",
             {{{"Mailbox A\\Inbox"}, {"Mailbox A\\Sent"}, {"Mailbox B\\Inbox"}, {"Mailbox A\\Drafts"}}},
             0,
             3,
             {"2 of 2 Message Process", "1 of 1 Message Process", "1 of 1 Message Process",
              "1 of 1 Message Process"},
             5},
        Case{"AStoreThatCannotBeOpenedLeavesItsRowWaiting",
             {{{"Mailbox A\\Inbox"}, {"Mailbox B\\Inbox", Ids::UnopenableStore}, {"Mailbox A\\Sent"}}},
             0,
             3,
             {"2 of 2 Message Process", "Waiting...", "1 of 1 Message Process"},
             3},
        Case{"AStaleFolderIdIsFoundByItsPath",
             {{{"Mailbox A\\Inbox", Ids::StaleFolder}}},
             0,
             1,
             {"2 of 2 Message Process"},
             2},
        Case{"AnEmptyStoreIdGetsASessionOfItsOwnAndFails",
             {{{"Mailbox A\\Inbox", Ids::EmptyStore}, {"Mailbox A\\Sent"}}},
             0,
             2,
             {"Waiting...", "1 of 1 Message Process"},
             1},
        Case{"ADeletedSourceFolderIsMadeAgainAndFoundEmpty",
             {{{"Mailbox A\\Deleted Reports", Ids::StaleFolder}, {"Mailbox A\\Projects"}}},
             0,
             1,
             {"0 Message Found", "0 Message Found"},
             0},
        Case{"AStopInTheSecondRuleEndsTheRun",
             {{{"Mailbox A\\Inbox"}}, {{"Mailbox A\\Sent"}, {"Mailbox B\\Inbox"}}, {{"Mailbox A\\Drafts"}}},
             2,
             2,
             {"2 of 2 Message Process", "Waiting...", "Waiting...", "Waiting..."},
             2}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Only the rule list and the summary grid are set here, so an empty run must get by without
// options or a details grid.
TEST(RunNowWorkerEdges, NoRulesGiveNoRowsAndNoSession) {
    LogonCounter counter;
    RuleInfoList rules;
    COutlookMailProcessor processor;
    processor.runContext->ruleList = &rules;
    CBCGPGridCtrl summary;
    processor.summaryGrid = &summary;
    EXPECT_EQ(CVelkoRunNowProDlg::RunThreadProc(&processor), 1u);
    EXPECT_EQ(summary.GetRowCount(), 0);
    EXPECT_EQ(counter.logons(), 0);
    QStringList paths;
    // A null first argument counts as no folders.
    EXPECT_EQ(ListSourceFolderPaths(nullptr, paths), 0);
}
