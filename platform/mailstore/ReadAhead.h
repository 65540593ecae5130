// Reading a folder's messages ahead of their use: worker threads read, parse and decode the next
// messages of a listing while the caller works on the current one, within a bound of messages
// and bytes, so memory does not grow with the folder. The caller gets each message as
// Folder::openMessage would give it at that moment: one changed or gone on disk since it was
// read ahead is read again (or reported gone). Only reading happens ahead; every change is the
// caller's, on its own thread, in its own order.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace platform::mailstore {

class Folder;
class Message;

struct ReadAheadLimits {
    int messages = 12;                       // messages read ahead at most; 0: none
    qint64 bytes = qint64(4) * 1024 * 1024;  // of message files held ahead (one is always allowed)
    int threads = 0;                         // workers; 0: six, fewer on fewer cores
};

// The limits the session's item collections read ahead with; process-wide.
ReadAheadLimits defaultReadAheadLimits();
void setDefaultReadAheadLimits(const ReadAheadLimits& limits);

class MessageReadAhead {
public:
    // The names as the folder listed them last (Folder::messageNames); reading starts with the
    // first call of open().
    MessageReadAhead(std::shared_ptr<Folder> folder, const QStringList& uniqueNames,
                     const ReadAheadLimits& limits = defaultReadAheadLimits());
    // Stops the workers and waits for them; a message being read is read to its end first.
    ~MessageReadAhead();
    MessageReadAhead(const MessageReadAhead&) = delete;
    MessageReadAhead& operator=(const MessageReadAhead&) = delete;

    // Message `index` (from 0) of the listing; raises as Folder::openMessage does. While the
    // calls go in order, the messages after it are read ahead; any other order reads directly.
    std::shared_ptr<Message> open(int index);

    struct Data;

private:
    static void work(Data& data);
    static std::shared_ptr<Message> readAhead(Data& data, int index);
    std::unique_ptr<Data> d;
};

}  // namespace platform::mailstore
