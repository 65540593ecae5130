// What the message and folder code hand to the batch open on their thread.
#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QString>
#include <functional>
#include <optional>

#include "platform/mailstore/Fs_p.h"
#include "platform/mailstore/MailError.h"
#include "platform/mailstore/Message_p.h"
#include "platform/mailstore/SaveBatch.h"

namespace platform::mailstore::detail {

// One message's save, written aside and waiting for the commit.
struct StagedSave {
    QString dir;
    QString unique;
    QString current;               // the message's file when it was staged
    const void* source = nullptr;  // the object that saved it
    // What the disk held when the message was read, for the checks at the commit.
    FileIdentity identity;
    // Of the text read, for a file its identity alone cannot vouch for: a fast hash, as it is
    // taken of every message saved and only tells what another program changed.
    std::optional<size_t> bytesHash;
    QByteArray recordsHash;
    bool checkText = false;
    bool checkRecords = false;
    fs::StagedFile textFile;  // in tmp/; none when the text stays
    QByteArray text;
    bool recordsChanged = false;
    fs::StagedFile recordsFile;  // beside the records; none with recordsChanged: they go
    QByteArray records;
    std::optional<bool> unread, flagged;  // the info letters to set
    // Told the outcome (no failure: the file now at `path` holds the save).
    std::function<void(const StagedSave& save, const std::optional<MailError>& failure, const QString& path)>
        done;
};

inline size_t textHash(const QByteArray& bytes) { return qHashBits(bytes.constData(), size_t(bytes.size())); }

// The batch open on the calling thread, or null.
SaveBatch::State* openBatch();
// Joins an earlier staged save of the same message, which it supersedes where it wrote.
void stage(SaveBatch::State& batch, StagedSave save);
// A saved copy whose data and name wait for the commit.
void stageCopy(SaveBatch::State& batch, const fs::OpenFile& file);
// Commits the calling thread's batch when it holds a save of that message, so whoever reads
// the message reads it as saved; one made through source itself is left to join the next.
void commitIfStaged(const QString& dir, const QString& unique, const void* source = nullptr);
void commitOpenBatch();

}  // namespace platform::mailstore::detail
