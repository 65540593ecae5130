#include "ProcessExe/ItemsEventSink.h"

#include <QSet>

#include "ProcessExe/NewItemProcessing.h"
#include "ProcessExe/OutlookConnection.h"
#include "ProcessExe/ProcessExeApp.h"
#include "common/engine/OutlookMailProcessor.h"
#include "platform/ado/Ado.h"
#include "platform/com/Com.h"
#include "platform/redemption/RdoDispIds.h"
#include "platform/win/Window.h"

using platform::com::ComError;
using platform::com::DispatchRef;
using platform::com::InvokeKind;
using platform::com::Variant;
using platform::com::VarType;
using namespace platform::redemption;
namespace win = platform::win;

namespace {

const QString kSnapshotQuery = QStringLiteral("SELECT \"DAV:id\"from Folder");
const QString kNewItemsQuery = QStringLiteral("SELECT \"DAV:id\", from Folder");
const QString kIdField = QStringLiteral("\"DAV:id\"");

}  // namespace

CItemsEventSink::CItemsEventSink() = default;

CItemsEventSink::~CItemsEventSink() {
    stopping = 1;
    // No wait for the poll: polls run only on this thread, and a poll holds its sink until it
    // has returned, so none can be under way here.
    if (timerStopped == 0 && GetSafeHwnd() != 0) win::KillTimer(GetSafeHwnd(), IDT_FOLDER_POLL);
    timerStopped = 1;
    m_context.reset();
}

void CItemsEventSink::SetFolder(const QString& folderPath, const QString& folderEntryId,
                                const QString& storeEntryId) {
    CProcessExeApp* app = CProcessExeApp::Running();
    Binding binding{folderPath, folderEntryId, storeEntryId, app ? app->rules : SharedRuleList()};
    if (m_polling) {
        m_pendingBinding = std::move(binding);
        return;
    }
    Bind(std::move(binding));
}

void CItemsEventSink::Bind(Binding binding) {
    m_folderPath = binding.folderPath;
    m_folderEntryId = binding.folderEntryId;
    m_storeEntryId = binding.storeEntryId;
    m_context.reset();
    m_rules = std::move(binding.rules);
    m_context = std::make_unique<COutlookMailProcessor>();
    m_context->runContext->ruleList = m_rules.get();
    m_context->SetLocation(m_folderPath, m_folderEntryId, m_storeEntryId);
}

void CItemsEventSink::CreateWindow(win::HWND parent) {
    m_window = std::make_unique<win::Window>(QStringLiteral("Edit"), QString(), parent);
    m_window->setHandler([this](win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
        if (message != win::WM_TIMER) return win::DefWindowProcW(hwnd, message, wParam, lParam);
        OnTimer(win::ULONG_PTR(wParam));
        return win::LRESULT(0);
    });
}

win::HWND CItemsEventSink::GetSafeHwnd() const { return m_window ? m_window->handle() : 0; }

void CItemsEventSink::SetTimer() {
    if (win::SetTimer(GetSafeHwnd(), IDT_FOLDER_POLL, FOLDER_POLL_INTERVAL) != 0) timerStopped = 0;
}

void CItemsEventSink::OnTimer(win::ULONG_PTR timerId) {
    if (timerId != IDT_FOLDER_POLL || stopping != 0 || m_polling) return;
    // A loop running inside the poll may unhook this sink; it is destroyed once the poll is over.
    const std::shared_ptr<CItemsEventSink> self = weak_from_this().lock();
    m_polling = true;
    Poll();
    m_polling = false;
    if (m_pendingBinding) {
        if (stopping == 0) Bind(std::move(*m_pendingBinding));
        m_pendingBinding.reset();
    }
}

void CItemsEventSink::Poll() {
    if (timerStopped == 0) {
        win::KillTimer(GetSafeHwnd(), IDT_FOLDER_POLL);
        timerStopped = 1;
    }
    std::int32_t count = 0;
    try {
        items.getProperty(DISPID_ITEMS_COUNT, count);
    } catch (const ComError&) {
        count = 0;
    }
    try {
        if (!m_hasSnapshot)
            TakeSnapshot();  // without a sound first listing nothing can be told new
        else if (count > lastCount)
            ProcessNewItems(false);
        else if (count < lastCount)
            ProcessNewItems(true);  // an arrival may hide behind the fall
    } catch (const ComError&) {
        // The item table could not be read: what is recorded stays, the next poll tries again.
    }
    lastCount = count;
    if (timerStopped == 1 && stopping == 0) SetTimer();
}

std::optional<QStringList> CItemsEventSink::ListIds(const QString& query, bool& complete) const {
    DispatchRef table;
    items.getProperty(DISPID_ITEMS_ITEMTABLE, table);
    if (table.isNull()) return std::nullopt;
    std::shared_ptr<platform::ado::Recordset> recordset;
    try {
        Variant result;
        table.invoke(DISPID_ITEMTABLE_EXECSQL, InvokeKind::Method, {Variant::fromString(query)}, result);
        recordset = platform::ado::Recordset::fromDispatch(
            result.toDispatch().queryInterface(QStringLiteral("_Recordset")));
    } catch (const ComError&) {
        return std::nullopt;  // the query failed: nothing is listed
    }
    if (!recordset) return std::nullopt;

    QStringList ids;
    complete = true;
    try {
        if (recordset->RecordCount() > 0) {
            if (!recordset->IsEOF()) recordset->MoveFirst();
            while (!recordset->IsEOF()) {
                try {
                    const Variant id = recordset->GetCollect(Variant::fromString(kIdField));
                    if (!id.isString())
                        complete = false;
                    else if (!id.rawString().isEmpty())
                        ids.append(id.rawString());
                } catch (const ComError&) {
                    complete = false;  // this row is passed over; the others are still listed
                }
                if (recordset->MoveNext() == platform::ado::S_FALSE) break;
            }
        }
    } catch (const ComError&) {
        return std::nullopt;  // the rows could not be walked to their end
    }
    return ids;
}

bool CItemsEventSink::TakeSnapshot() {
    bool complete = false;
    const std::optional<QStringList> ids = ListIds(kSnapshotQuery, complete);
    // A partial listing would make the unlisted items look new at the next poll.
    if (!ids || !complete) return false;
    m_knownIds = *ids;
    m_hasSnapshot = true;
    return true;
}

void CItemsEventSink::ProcessNewItems(bool dropGone) {
    bool complete = false;
    const std::optional<QStringList> listed = ListIds(kNewItemsQuery, complete);
    if (!listed) return;

    QSet<QString> seen(m_knownIds.cbegin(), m_knownIds.cend());
    QStringList fresh;
    for (const QString& id : *listed)
        if (!seen.contains(id)) {
            seen.insert(id);
            fresh.append(id);
        }

    const Variant storeId = Variant::fromString(m_storeEntryId);
    const Variant access = Variant::fromI4(MAPI_BEST_ACCESS);
    for (const QString& id : fresh) {
        CProcessExeApp* app = CProcessExeApp::Running();
        if (stopping != 0 || !app || !app->connection) return;
        // Recorded before it is opened: an item that cannot be opened is not tried again.
        m_knownIds.append(id);
        DispatchRef item;
        try {
            Variant opened;
            app->connection->session.invoke(DISPID_SESSION_GETMESSAGEFROMID, InvokeKind::Method,
                                            {Variant::fromString(id), storeId, access}, opened);
            if (opened.type() == VarType::Dispatch) item = opened.toDispatch();
        } catch (const ComError&) {
            continue;  // gone again, or not readable: passed over for good
        }
        ProcessNewItem(item);
    }

    if (dropGone && complete) {
        const QSet<QString> present(listed->cbegin(), listed->cend());
        m_knownIds.removeIf([&present](const QString& id) { return !present.contains(id); });
    }
}

void CItemsEventSink::ProcessNewItem(const DispatchRef& item) {
    if (item.isNull()) return;
    try {
        ProcessNewMessage(*m_context, item);
    } catch (const ComError&) {
        // The processing of this item ends where it failed; the item is still saved.
    }
    try {
        item.call(DISPID_MESSAGE_SAVE, InvokeKind::Method);
    } catch (const ComError&) {
        // A message moved or changed by someone else since it was read keeps its state on disk.
    }
}
