// Compacting a store: removing what the store holds that is no longer mail. A message is
// rewritten whole on every save, so removed attachments free their space at once; what is left
// are messages flagged deleted (the Maildir "T" letter other mail programs set) and temporary
// files of writes that were interrupted. Everything else stays as it is, byte for byte.
#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

#include "platform/mailstore/MailStore.h"

namespace platform::mailstore {

// A temporary file is stale once it has not been written for this long, the Maildir rule: a
// write in progress is never that old.
constexpr qint64 kStaleTemporarySeconds = 36 * 3600;

// One removal, told before it is made. Every removal is a single unlink.
struct CompactionStep {
    enum Kind {
        DeletedMessageRecords,  // the suite's records of a message flagged deleted (before the file)
        DeletedMessage,         // the file of a message flagged deleted
        StaleTemporary,         // a stale file in tmp/, or a stale ".tmp-*" of the folder data
    };
    Kind kind = DeletedMessage;
    QString path;
};

// Called before each removal, under the lock of the step's folder; false stops the compaction
// there, that removal not made.
using CompactionCallback = std::function<bool(const CompactionStep& step)>;

struct CompactionResult {
    int messagesExpunged = 0;
    int temporariesRemoved = 0;
    bool stopped = false;  // the callback said stop
};

// Compacts every folder of the store, its root included, each under the folder's lock that
// saves and moves take: the messages flagged deleted go, their records first, then the file
// (records shared with a copy of the same message that is not flagged deleted stay); files in
// tmp/ and ".tmp-*" files in the folder data (".tavrin/" and ".tavrin/meta/") go when they are
// stale at `now`. A compaction killed at any point has lost nothing that was to stay, and the
// next one finishes the work.
// Raises MailError NotFound when the store's root is gone, Io when a folder cannot be listed or
// locked or a file cannot be removed (what was removed before stays removed).
CompactionResult compactStore(Store& store, const CompactionCallback& beforeStep = {},
                              const QDateTime& now = QDateTime::currentDateTimeUtc());

}  // namespace platform::mailstore
