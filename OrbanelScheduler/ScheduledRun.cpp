// The batch worker of the scheduler window.
#include "OrbanelScheduler/OrbanelSchedulerDlg.h"
#include "common/engine/FolderRun.h"
#include "common/engine/MessageMarkers.h"
#include "common/engine/OutlookMailProcessor.h"
#include "common/engine/RdoMail.h"
#include "common/outlook/OrbanelOutlookFile.h"
#include "common/rules/RuleDatabase.h"
#include "platform/com/ComError.h"
#include "platform/redemption/RdoDispIds.h"
#include "platform/ui/Grid.h"
#include "platform/win/Process.h"

using platform::com::CoInitializer;
using platform::com::ComError;
using platform::com::DispatchRef;
using platform::com::InvokeKind;
using platform::com::Variant;
using platform::com::VarType;
using platform::redemption::DISPID_FOLDER_ITEMS;
using platform::redemption::DISPID_FOLDER_SAVE;
using platform::redemption::DISPID_ITEMS_COUNT;
using platform::redemption::DISPID_ITEMS_ITEM;
using platform::ui::CBCGPGridItem;
using platform::ui::CBCGPGridRow;

namespace {

// These texts are compared exactly with the schedule's message selection; a selection that is none
// of the three lets no message with a known read state through.
const QString kAllMessages = QStringLiteral("All Messages");
const QString kReadMessages = QStringLiteral("Read Messages");
const QString kUnreadMessages = QStringLiteral("Unread Messages");

void setText(CBCGPGridRow* row, int cell, const QString& text) {
    if (!row) return;
    if (CBCGPGridItem* item = row->GetItem(cell)) item->SetValue(Variant::fromString(text));
}

int getInt(CBCGPGridRow* row, int cell) {
    const CBCGPGridItem* item = row ? row->GetItem(cell) : nullptr;
    if (!item) return 0;
    try {
        return item->GetValue().toI4();
    } catch (const ComError&) {
        return 0;  // a cell that holds no number counts from 0
    }
}

void setInt(CBCGPGridRow* row, int cell, int value) {
    if (row) platform::ui::SetGridItemInt(row->GetItem(cell), value);
}

// Whether the worker hands the message to the engine, by the rule's schedule options.
bool wantsMessage(const DispatchRef& message, const ST_SCHEDULING_PAGE& schedule) {
    QString status;
    try {
        ReadProcStatus(message, status);
    } catch (const ComError&) {
        status.clear();  // an unreadable status counts as none
    }
    // Each option rejects just its own status, so a message with another status, or none, goes on
    // to the selection test.
    if (status == kProcessedFlagSuccess && schedule.ignoreProcessed == 1) return false;
    if (status == kProcessedRollBack && schedule.skipRollback == 1) return false;
    const QString selection = schedule.GetMessageSelection();
    if (selection == kAllMessages) return true;
    try {
        const bool unread = CRdoMail::GetUnRead(message) == 1;
        return unread ? selection == kUnreadMessages : selection == kReadMessages;
    } catch (const ComError&) {
        return true;  // the read state is unknown: the message is taken
    }
}

// One rule over one opened folder, writing its row.
void runFolder(COrbanelSchedulerDlg* window, COutlookMailProcessor& processor, ST_RULE_INFO& rule,
               const DispatchRef& folder, CBCGPGridRow* row) {
    DispatchRef items;
    std::int32_t count = 0;
    // A failure of either call leaves a count of 0, so the row reports 0 messages found and still
    // ends at 100.
    try {
        folder.getProperty(DISPID_FOLDER_ITEMS, items);
        items.getProperty(DISPID_ITEMS_COUNT, count);
    } catch (const ComError&) {
        count = 0;
    }
    setText(row, 3, QString::number(count) + QStringLiteral(" Message Found"));
    for (std::int32_t i = 1; i <= count; ++i) {
        // Leaving here skips the folder's save and the final 100, so the row keeps its last
        // progress.
        if (window->closing()) return;
        DispatchRef message;
        try {
            Variant fetched;
            items.invoke(DISPID_ITEMS_ITEM, InvokeKind::Method, {Variant::fromI4(i)}, fetched);
            if (fetched.type() == VarType::Dispatch) message = fetched.toDispatch();
        } catch (const ComError&) {
            message.release();  // every later call on the missing message fails and is passed over
        }
        std::int32_t result = 0;
        if (wantsMessage(message, rule.schedulingPage)) {
            processor.rule = &rule;
            try {
                result = processor.ProcessMessage(message);
            } catch (const ComError&) {
                result = 0;  // an unguarded step inside processing passes over this message
            }
        }
        setText(row, 3,
                QString::number(i) + QStringLiteral(" of ") + QString::number(count) +
                    QStringLiteral(" Message Process"));
        // Adds to the number already in the cell, so the total is right when the cell starts at 0
        // or without a number.
        if (result == 1) setInt(row, 5, getInt(row, 5) + 1);
        // The 64-bit product keeps i * 100 from overflowing above about 21 million messages. 3 of
        // 8 gives 37; 8 of 8 gives 100, which is not written here but left to the end, after the
        // folder's save.
        const int pct = int(qint64(i) * 100 / count);
        const int shown = getInt(row, 4);
        if (shown < 100 && pct < 100 && pct > shown) setInt(row, 4, pct);
    }
    try {
        Variant ignored;
        folder.invoke(DISPID_FOLDER_SAVE, InvokeKind::Method, {}, ignored);
    } catch (const ComError&) {
        // The folder's own save is a courtesy; the messages were saved one by one.
    }
    setInt(row, 4, 100);
}

void runBatch(COrbanelSchedulerDlg* window) {
    std::vector<std::int32_t> ids;
    TakeDueRuleIds(window->dueQueue(), ids);
    // Dropping the taken records at once lets a rule that falls due again be queued while this
    // batch is still running.
    PurgeTakenDueRules(window->dueQueue());

    RuleInfoList rules;
    {
        CRuleDatabase database;
        for (std::int32_t id : ids) {
            auto rule = std::make_unique<ST_RULE_INFO>();
            // A rule that cannot be loaded is left out, though its id has already been taken from
            // the queue.
            if (database.LoadRule(QString::number(id), *rule) == 1) rules.push_back(std::move(rule));
        }
    }

    COrbanelOutlookFile session;
    QString error;
    // The ids are already out of the queue, so after a failed logon these rules wait until they
    // are queued again.
    if (!session.Logon(error)) {
        session.Logoff();
        return;
    }
    window->FillRunStatusGrid(rules);

    COutlookMailProcessor processor;
    // Counts source folders across all rules, so the grid needs one row per folder in this same
    // order: two folders in the first rule take rows 0 and 1, and the next rule starts at 2.
    int rowIndex = 0;
    for (auto& rule : rules) {
        for (ST_SELECTED_STORE_PATH_DEAILS& source : rule->sourceFolders) {
            if (window->closing()) break;
            CBCGPGridRow* row = window->runStatusGrid() ? window->runStatusGrid()->GetRow(rowIndex) : nullptr;
            // Advanced before any continue, so a folder that fails to open keeps its own row and
            // later ones stay aligned.
            ++rowIndex;
            setText(row, 3, QStringLiteral("Processing..."));
            const QString storeId = source.GetStoreEntryID();
            QString folderId = source.GetFolderEntryID();
            const QString path = source.GetFolderPath();
            if (!session.OpenStore(storeId, GetStorePartOfPath(path), QString())) {
                setText(row, 3, QStringLiteral("Failed..."));
                continue;
            }
            DispatchRef folder;
            if (session.OpenFolder(GetFolderPartOfPath(path), folder, QString(), folderId) != 1 ||
                folder.isNull()) {
                setText(row, 3, QStringLiteral("Failed..."));
                continue;
            }
            processor.SetLocation(path, folderId, storeId);
            runFolder(window, processor, *rule, folder, row);
        }
    }
    processor.rule = nullptr;
    session.Logoff();
}

}  // namespace

int ScheduledRunThreadProc(COrbanelSchedulerDlg* window) {
    platform::win::WaitForSingleObject(window->runEvent(), platform::win::INFINITE);
    // Checked after the wait, because the window may have begun to close while this worker stood
    // in line.
    if (!window->closing()) {
        // Declared before the batch starts and destroyed after it returns, so COM stays set up on
        // this thread for as long as the batch uses its objects.
        CoInitializer com;
        runBatch(window);
    }
    // The next batch may start, whichever way this one ended.
    platform::win::SetEvent(window->runEvent());
    // This must be the last use of the window: its destructor waits for the workers, so it may be
    // gone once this one is counted out.
    window->WorkerEnded();
    return 1;
}
