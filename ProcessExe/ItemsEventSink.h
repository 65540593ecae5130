// The polling sink of one watched folder: a zero-size child window of the watcher's hidden
// dialog whose own timer compares the folder's item count with the last one, lists the entry
// identifiers of the folder's items when it changed, and hands every item it has not seen
// before to the processing of new items. Items present when the folder became watched count
// as seen and are never processed.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

#include "common/engine/RunContext.h"
#include "platform/com/Dispatch.h"
#include "platform/win/WinTypes.h"

namespace platform::win {
class Window;
}
class COutlookMailProcessor;

constexpr platform::win::ULONG_PTR IDT_FOLDER_POLL = 2000;
constexpr platform::win::UINT FOLDER_POLL_INTERVAL = 4000;  // ms, counted from the end of a poll

// Shared by the sinks: a reload replaces the application's list, and a sink keeps the one it
// was bound to until it is rebound or destroyed.
using SharedRuleList = std::shared_ptr<RuleInfoList>;

class CItemsEventSink : public std::enable_shared_from_this<CItemsEventSink> {
public:
    CItemsEventSink();
    ~CItemsEventSink();
    CItemsEventSink(const CItemsEventSink&) = delete;
    CItemsEventSink& operator=(const CItemsEventSink&) = delete;

    // Binds the sink to the folder and to the application's current rules with a new processing
    // context. Asked during this sink's own poll (from a loop running inside it), the rebinding
    // waits until the poll has returned, since the poll still uses the context.
    void SetFolder(const QString& folderPath, const QString& folderEntryId, const QString& storeEntryId);
    // Creates the sink's window: class "Edit", no size, a child of `parent`.
    void CreateWindow(platform::win::HWND parent);
    platform::win::HWND GetSafeHwnd() const;
    void SetTimer();

    // The poll, on IDT_FOLDER_POLL.
    void OnTimer(platform::win::ULONG_PTR timerId);
    // Replaces the known identifiers by those of the folder's items. False when the listing
    // failed, even part-way: the known identifiers then stay as they were. The item table's
    // own read is not guarded.
    bool TakeSnapshot();
    // Processes, in item-table order, the items whose identifiers are not yet known, recording
    // each before it is opened. With `dropGone`, afterwards forgets the known identifiers that
    // are no longer listed (only when the listing was complete).
    void ProcessNewItems(bool dropGone);
    void ProcessNewItem(const platform::com::DispatchRef& item);

    // Unhooked: the sink does nothing more, and a poll under way stops at its next item.
    void Stop() { stopping = 1; }

    QString GetFolderPath() const { return m_folderPath; }
    QString GetFolderEntryId() const { return m_folderEntryId; }
    QString GetStoreEntryId() const { return m_storeEntryId; }
    bool IsPolling() const { return m_polling; }
    bool HasSnapshot() const { return m_hasSnapshot; }
    const QStringList& KnownIds() const { return m_knownIds; }
    COutlookMailProcessor* ProcessingContext() const { return m_context.get(); }
    const SharedRuleList& BoundRules() const { return m_rules; }

    platform::com::DispatchRef items;  // the folder's Items object
    std::int32_t lastCount = 0;
    std::int32_t stopping = 0;
    std::int32_t timerStopped = 1;

private:
    struct Binding {
        QString folderPath;
        QString folderEntryId;
        QString storeEntryId;
        SharedRuleList rules;
    };
    void Bind(Binding binding);
    void Poll();
    // The entry identifiers the item table lists for the query; nullopt when the query gave
    // nothing or its rows could not be walked. `complete` is false when a row's identifier
    // could not be read.
    std::optional<QStringList> ListIds(const QString& query, bool& complete) const;

    QString m_folderPath;
    QString m_folderEntryId;
    QString m_storeEntryId;
    SharedRuleList m_rules;
    std::unique_ptr<COutlookMailProcessor> m_context;
    QStringList m_knownIds;
    bool m_hasSnapshot = false;
    bool m_polling = false;
    std::optional<Binding> m_pendingBinding;
    std::unique_ptr<platform::win::Window> m_window;
};
