// One rule run over every message of one opened folder, with its per-message gate and the
// progress it reports to the run-now window's grids.
#include "common/engine/FolderRun.h"

#include <optional>
#include <vector>

#include "common/control/HandOverFile.h"
#include "common/engine/MessageMarkers.h"
#include "common/engine/OutlookMailProcessor.h"
#include "common/engine/RdoMail.h"
#include "common/outlook/OrbanelOutlookFile.h"
#include "common/outlook/RdoDispatch.h"
#include "platform/redemption/RdoDispIds.h"
#include "platform/ui/Grid.h"

using platform::com::ComError;
using platform::com::DispatchRef;
using platform::com::InvokeKind;
using platform::com::Variant;
using platform::com::VarType;
using platform::ui::CBCGPGridCtrl;
using platform::ui::CBCGPGridItem;
using platform::ui::CBCGPGridRow;
using namespace platform::redemption;

namespace {

void SetText(CBCGPGridRow* row, int cell, const QString& text) {
    if (!row) return;
    if (CBCGPGridItem* item = row->GetItem(cell)) item->SetValue(Variant::fromString(text));
}

void SetInt(CBCGPGridRow* row, int cell, int value) {
    if (!row) return;
    platform::ui::SetGridItemInt(row->GetItem(cell), value);
}

int GetInt(CBCGPGridRow* row, int cell) {
    if (!row) return 0;
    const CBCGPGridItem* item = row->GetItem(cell);
    if (!item) return 0;
    try {
        return item->GetValue().toI4();
    } catch (const ComError&) {
        return 0;
    }
}

// A message's line in the details grid, read when it was processed.
struct ProcessedRow {
    QString sender;
    QString subject;
    Variant received;
};

// Empty when a read fails or the message has no received time: it gets no line.
std::optional<ProcessedRow> ReadProcessedRow(const DispatchRef& message) {
    ProcessedRow row;
    try {
        row.sender = CRdoMail::GetSenderName(message);
        row.subject = CRdoDispatch::GetString0(message);
        message.getProperty(DISPID_MESSAGE_RECEIVEDTIME, row.received);
    } catch (const ComError&) {
        return std::nullopt;
    }
    if (row.received.type() != VarType::Date) return std::nullopt;
    return row;
}

void AddRow(const QString& folderPath, CBCGPGridCtrl* grid, const ProcessedRow& processed) {
    std::unique_ptr<CBCGPGridRow> row = grid->CreateRow(grid->GetColumnCount());
    const Variant values[] = {Variant::fromI4(grid->GetRowCount() + 1), Variant::fromString(folderPath),
                              Variant::fromString(processed.sender), Variant::fromString(processed.subject),
                              processed.received};
    for (int cell = 0; cell < 5; ++cell)
        if (CBCGPGridItem* item = row->GetItem(cell)) item->SetValue(values[cell], false);
    grid->AddRow(std::move(row));
}

// Messages per group commit: enough that a group's syncs cost little per message, few enough
// that a crash redoes little and the grids follow closely.
constexpr std::int32_t kMessagesPerCommit = 100;

bool CallItems(const DispatchRef& items, platform::com::DISPID id) {
    try {
        items.call(id, InvokeKind::Method);
        return true;
    } catch (const ComError&) {
        return false;  // a collection without groups saves each message as it goes
    }
}

}  // namespace

QString GetStorePartOfPath(const QString& path) {
    const qsizetype at = path.indexOf(QLatin1Char('\\'));
    return at >= 1 ? path.left(at) : path;
}

QString GetFolderPartOfPath(const QString& path) {
    const qsizetype at = path.indexOf(QLatin1Char('\\'));
    if (at < 1) return path;
    QString folder = path.mid(at + 1);
    if (folder.size() > 1 && !folder.endsWith(QLatin1Char('\\'))) folder += QLatin1Char('\\');
    return folder;
}

void COrbanelOutlookFile::SetCurrentFolderPath(const QString& path) {
    QString trimmed = path;
    while (trimmed.endsWith(QLatin1Char('\\'))) trimmed.chop(1);
    currentFolderPath = trimmed;
}

void COrbanelOutlookFile::ProcessFolder(COrbanelOutlookFile* session, const DispatchRef& folder,
                                        CBCGPGridCtrl* detailsGrid, CBCGPGridRow* summaryRow) {
    if (!session) return;
    try {
        QString path = CRdoDispatch::GetFolderPath(folder);
        while (path.startsWith(QLatin1Char('\\'))) path.remove(0, 1);
        if (!folder.isNull()) session->currentFolderPath = path;
    } catch (const ComError&) {
        // The display path stays as it was.
    }

    DispatchRef items;
    std::int32_t count = 0;
    try {
        folder.getProperty(DISPID_FOLDER_ITEMS, items);
        items.getProperty(DISPID_ITEMS_COUNT, count);
    } catch (const ComError&) {
        count = 0;
    }
    SetText(summaryRow, 2, QString::number(count) + QStringLiteral(" Message Found"));

    // Each target folder is made once in this run.
    QSet<QString> targetFoldersMade;
    COutlookMailProcessor* processor = session->processor;
    struct RunScope {
        COutlookMailProcessor* processor;
        ~RunScope() {
            if (processor) processor->targetFoldersMade = nullptr;
        }
    } scope{processor};
    if (processor) processor->targetFoldersMade = &targetFoldersMade;

    // The run's saves are made durable in groups, each committed while the run goes on; what a
    // group did is shown once it is durable: at the next commit, which waits for it, or at the end.
    const bool batched = !items.isNull() && CallItems(items, DISPID_ITEMS_BEGINSAVEBATCH);
    std::vector<std::optional<ProcessedRow>> unshown, committing;
    auto showRows = [&](std::vector<std::optional<ProcessedRow>>& rows) {
        for (const std::optional<ProcessedRow>& row : rows) {
            if (row && detailsGrid) AddRow(session->currentFolderPath, detailsGrid, *row);
            if (summaryRow) SetInt(summaryRow, 4, GetInt(summaryRow, 4) + 1);
        }
        rows.clear();
    };
    auto show = [&](platform::com::DISPID commit) {
        if (batched) CallItems(items, commit);
        showRows(committing);
        if (batched && commit == DISPID_ITEMS_COMMITSAVES)
            std::swap(committing, unshown);
        else
            showRows(unshown);
    };

    bool goOn = true;
    for (std::int32_t i = 1; i <= count; ++i) {
        DispatchRef message;
        try {
            Variant fetched;
            items.invoke(DISPID_ITEMS_ITEM, InvokeKind::Method, {Variant::fromI4(i)}, fetched);
            if (fetched.type() == VarType::Dispatch) message = fetched.toDispatch();
        } catch (const ComError&) {
            // A message that vanished is passed over; the gate still polls the abort flag.
            message.release();
        }
        std::int32_t result = 0;
        // Processing saves what it changes; a save after it would find nothing to write.
        try {
            goOn = ProcessMessageIfEligible(session, message, result);
        } catch (const ComError&) {
            result = 0;  // an unguarded step inside processing passes over this message
        }
        SetText(summaryRow, 2,
                QString::number(i) + QStringLiteral(" of ") + QString::number(count) +
                    QStringLiteral(" Message Process"));
        if (result == 1)
            unshown.push_back(detailsGrid && !message.isNull() ? ReadProcessedRow(message) : std::nullopt);
        if (!batched || i % kMessagesPerCommit == 0) show(DISPID_ITEMS_COMMITSAVES);
        if (!goOn) break;
        if (summaryRow) {
            const int p = int(qint64(i) * 100 / count);
            const int c = GetInt(summaryRow, 3);
            if (c < 100 && p < 100 && p > c) SetInt(summaryRow, 3, p);
        }
    }
    show(DISPID_ITEMS_ENDSAVEBATCH);
    if (goOn && summaryRow) SetInt(summaryRow, 3, 100);
}

bool COrbanelOutlookFile::ProcessMessageIfEligible(COrbanelOutlookFile* session, const DispatchRef& message,
                                                   std::int32_t& result) {
    COutlookMailProcessor* processor = session ? session->processor : nullptr;
    if (!processor || !processor->runContext) return false;
    const ST_RUN_CONTEXT& run = *processor->runContext;
    if (run.IsAbortRequested()) return false;
    if (message.isNull()) return true;
    if (!run.runOptions) return false;
    const ST_RUN_OPTIONS& options = *run.runOptions;

    QString status;
    ReadProcStatus(message, status);
    if (status == kProcessedFlagSuccess && options.ignoreProcessed == 1) {
        result = 0;
        return true;
    }
    if (status == kProcessedRollBack && options.skipRollback == 1) {
        result = 0;
        return true;
    }

    bool eligible = false;
    switch (options.messageScope) {
        case 0:
            eligible = true;
            break;
        case 1:
        case 2: {
            std::int32_t unread = -1;
            try {
                unread = CRdoMail::GetUnRead(message);
            } catch (const ComError&) {
                unread = -1;  // unknown: counts as read
            }
            eligible = options.messageScope == 1 ? unread != 1 : unread == 1;
            break;
        }
        default:
            eligible = false;
            break;
    }
    result = eligible ? processor->ProcessMessage(message) : 0;
    return true;
}

void COrbanelOutlookFile::AddProcessedMessageRow(COrbanelOutlookFile* session, CBCGPGridCtrl* grid,
                                                 const DispatchRef& message) {
    if (!session || !grid || message.isNull()) return;
    if (const std::optional<ProcessedRow> row = ReadProcessedRow(message))
        AddRow(session->currentFolderPath, grid, *row);
}
