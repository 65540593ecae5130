/*
 * Sets the read-ahead observer for the lifetime of a watch; the destructor sets an empty one, not
 * whichever was there before.
 */
#include "platform/mailstore/testing/ReadAheadWatch.h"

#include "platform/mailstore/ReadAhead_p.h"

namespace platform::mailstore::testing {

ReadAheadWatch::ReadAheadWatch(std::function<void(const QString& unique)> onRead) {
    detail::setReadAheadObserver(std::move(onRead));
}

ReadAheadWatch::~ReadAheadWatch() { detail::setReadAheadObserver({}); }

int ReadAheadWatch::runningWorkers() { return detail::readAheadWorkers(); }

}  // namespace platform::mailstore::testing
