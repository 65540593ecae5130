// Group commit of the saves one thread makes: while a batch is open on a thread, the
// attachments it saves as files and the messages it saves are written at once and made durable
// together at each commit, in three steps: the saved copies and their folders; the messages'
// records; the messages' texts, each checked once more against changes by other programs. A
// crash before a commit leaves the batch's messages as they were, beside their saved copies.
// Saves on other threads, and on this one without a batch, are durable as each one returns.
#pragma once

#include <memory>

namespace platform::mailstore {

class SaveBatch {
public:
    // Opens a batch on the calling thread, or joins the one open there.
    SaveBatch();
    // Commits what is left; the last of the joined objects closes the batch.
    ~SaveBatch();
    SaveBatch(const SaveBatch&) = delete;
    SaveBatch& operator=(const SaveBatch&) = delete;

    // Makes every save staged so far durable. A message that cannot be committed (another
    // program changed it, or the disk failed) stays on disk as it is, with its saved copies; its
    // object keeps its changes unsaved, and its next save, copy or move raises as a save would.
    void commit();
    // Hands every save staged so far to a thread of its own to be committed, once the group
    // handed over before is done; the saves staged meanwhile wait for the next commit. Whoever
    // opens a message of the group waits for it; commit() and the batch's end wait for both.
    // Raises what the commit before raised.
    void commitInBackground();

    struct State;

private:
    std::shared_ptr<State> d;
};

}  // namespace platform::mailstore
