// What tests see of the read-ahead workers.
#pragma once

#include <QString>
#include <functional>

namespace platform::mailstore::detail {

// Read-ahead worker threads running now, in the whole process.
int readAheadWorkers();
// Called on the worker with a message's unique name once it was read ahead, before its caller
// can take it, so a test can change the disk in between. An empty observer stops the watch.
void setReadAheadObserver(std::function<void(const QString& unique)> observer);

}  // namespace platform::mailstore::detail
