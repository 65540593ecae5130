// The demo's "forward" command: queues a forward of a message for sending, as a mail client's
// Send would, so the mail watcher's send path can be tried by hand.
#pragma once

#include <QString>
#include <QTextStream>

// Forwards the newest message of `folderPath` (folder names below the default store, "\"
// between them) that holds a link or description the suite recorded, else its newest message:
// written as "FW: <subject>" into the store's "Drafts" and submitted from there into its
// "Outbox" (both made when missing). 0 when queued, 1 with the reason on `err`.
int QueueForward(const QString& profilePath, const QString& folderPath, QTextStream& out, QTextStream& err);
