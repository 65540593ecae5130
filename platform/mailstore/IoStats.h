// Process-wide counters of where the mail store spends its time and how often it syncs, read
// by the benchmarks and by tests that check what reaches the disk.
#pragma once

#include <QtGlobal>

namespace platform::mailstore {

struct IoStats {
    qint64 parseNs = 0;    // reading and parsing message files
    qint64 decodeNs = 0;   // decoding attachment contents
    qint64 saveNs = 0;     // writing saved copies, syncs left out
    qint64 rewriteNs = 0;  // message saves, syncs left out
    qint64 syncNs = 0;     // every file and folder sync
    qint64 fileSyncs = 0;
    qint64 folderSyncs = 0;
    qint64 messageReads = 0;  // message files read and parsed, by any thread
    qint64 aheadNs = 0;       // reading messages ahead on worker threads, all of them together
    qint64 waitNs = 0;        // waiting for a message still being read ahead
    qint64 commitNs = 0;      // the saving thread in group commits or waiting for one, syncs included
};

IoStats ioStats();
void resetIoStats();

}  // namespace platform::mailstore
