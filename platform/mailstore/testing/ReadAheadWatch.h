// Test helper: watches the store's read-ahead workers, which read the messages of a folder's
// listing before their callers ask for them. Link target `platform_mailstore_fixture`.
#pragma once

#include <QString>
#include <functional>

namespace platform::mailstore::testing {

class ReadAheadWatch {
public:
    // `onRead` runs on the worker with the message's unique name right after the message was
    // read ahead and before its caller can take it: a change it makes on disk comes between
    // the reading and the use. One watch at a time.
    explicit ReadAheadWatch(std::function<void(const QString& unique)> onRead);
    ~ReadAheadWatch();
    ReadAheadWatch(const ReadAheadWatch&) = delete;
    ReadAheadWatch& operator=(const ReadAheadWatch&) = delete;

    // Read-ahead worker threads running now, in the whole process.
    static int runningWorkers();
};

}  // namespace platform::mailstore::testing
