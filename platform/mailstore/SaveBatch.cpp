#include "platform/mailstore/SaveBatch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/mailstore/SaveBatch_p.h"
#include "platform/mailstore/Store_p.h"

namespace platform::mailstore {

using Code = MailError::Code;

struct SaveBatch::State {
    std::vector<fs::OpenFile> copies;
    std::vector<detail::StagedSave> saves;
    void commit();
};

namespace {
// Copies stay open until their sync; past this many they are synced at once, so a message with
// many attachments cannot use up the process's files.
constexpr size_t kMaxOpenCopies = 256;

std::mutex registryMutex;
std::map<std::thread::id, std::weak_ptr<SaveBatch::State>>& registry() {
    static std::map<std::thread::id, std::weak_ptr<SaveBatch::State>> batches;
    return batches;
}

// Removes a staged file once its write is done, so the writer cannot make it after.
void removeFile(fs::StagedFile& file) {
    if (file.path.isEmpty()) return;
    if (file.wait()) ::unlink(QFile::encodeName(file.path).constData());
    file = {};
}

void discard(detail::StagedSave& save) {
    removeFile(save.textFile);
    removeFile(save.recordsFile);
}

QByteArray sha1(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1); }

QString withFlags(QString flags, const detail::StagedSave& save) {
    auto set = [&flags](QChar letter, bool on) {
        flags.remove(letter);
        if (on) flags += letter;
    };
    if (save.unread) set(QLatin1Char('S'), !*save.unread);
    if (save.flagged) set(QLatin1Char('F'), *save.flagged);
    std::sort(flags.begin(), flags.end());
    flags.erase(std::unique(flags.begin(), flags.end()), flags.end());
    return flags;
}

// Whether the message's file still holds what was read: a settled file by its identity, any
// other (one renamed meanwhile, say) by its text.
bool unchangedSince(const QString& path, const detail::StagedSave& save) {
    const FileIdentity now = detail::identityOf(path);
    if (!save.identity.known || !now.known || now.size != save.identity.size) return false;
    if (save.identity.settled && now.sameFileAs(save.identity)) return true;
    return detail::textHash(fs::readFile(path)) == save.bytesHash;
}

MailError gone(const detail::StagedSave& save) {
    return MailError(Code::NotFound,
                     QStringLiteral("The message %1 is no longer in its folder").arg(save.unique));
}

MailError changed(const detail::StagedSave& save) {
    return MailError(Code::Conflict,
                     QStringLiteral("The message %1 was changed by another program").arg(save.unique));
}

// Syncs and closes the copies; the ones that failed, to fail the messages of the batch.
std::vector<fs::OpenFile> syncCopies(std::vector<fs::OpenFile>& copies) {
    std::vector<fs::OpenFile> open;
    for (const fs::OpenFile& copy : copies) {
        // A copy already deleted (one handed to the archiver, say) has nothing left to keep.
        struct stat st {};
        if (copy.fd >= 0 && ::fstat(copy.fd, &st) == 0 && st.st_nlink == 0)
            ::close(copy.fd);
        else
            open.push_back(copy);
    }
    copies.clear();
    std::vector<fs::OpenFile> failed;
    for (size_t i = 0; const bool durable : fs::syncFiles(open)) {
        if (!durable) failed.push_back({-1, open[i].path});
        ++i;
    }
    return failed;
}

struct Outcome {
    std::optional<MailError> failure;
    QString path;
    QByteArray recordsBefore;  // the records on disk before this commit
    bool hadRecords = false;
};

// Steps two and three for the saves of one folder, under its lock.
void commitFolder(const QString& dir, std::vector<detail::StagedSave*>& saves,
                  std::vector<Outcome*>& outcomes) {
    fs::FileLock lock(detail::lockPath(dir));
    // Another program may have changed a message since it was staged; its save is dropped.
    QStringList toSync;
    std::vector<size_t> synced;
    for (size_t i = 0; i < saves.size(); ++i) {
        detail::StagedSave& save = *saves[i];
        Outcome& outcome = *outcomes[i];
        if (outcome.failure) continue;
        try {
            outcome.path = detail::locateMessage(dir, save.unique, save.current);
            if (outcome.path.isEmpty()) throw gone(save);
            if (save.checkText && !unchangedSince(outcome.path, save)) throw changed(save);
            if (save.recordsChanged || save.checkRecords)
                outcome.hadRecords =
                    fs::readFileIfExists(detail::metaPath(dir, save.unique), outcome.recordsBefore);
            if (save.checkRecords &&
                (outcome.hadRecords ? sha1(outcome.recordsBefore) : QByteArray()) != save.recordsHash)
                throw MailError(Code::Conflict,
                                QStringLiteral("The records of message %1 were changed by another program")
                                    .arg(save.unique));
        } catch (const MailError& e) {
            outcome.failure = e;
            continue;
        }
        for (const fs::StagedFile* file : {&save.recordsFile, &save.textFile}) {
            if (file->path.isEmpty()) continue;
            toSync.append(file->path);
            synced.push_back(i);
        }
    }
    const std::vector<bool> durable = fs::syncFiles(toSync);
    for (size_t k = 0; k < durable.size(); ++k)
        if (!durable[k] && !outcomes[synced[k]]->failure)
            outcomes[synced[k]]->failure = MailError(
                Code::Io, QStringLiteral("Cannot write the message %1").arg(saves[synced[k]]->unique));

    // Files renamed over are freed together at the end (see fs::closeFiles).
    std::vector<int> replaced;
    auto holdOld = [&replaced](const QString& path) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0) replaced.push_back(fd);
    };

    // The records, before any text that relies on them.
    bool recordsMoved = false;
    for (size_t i = 0; i < saves.size(); ++i) {
        detail::StagedSave& save = *saves[i];
        if (outcomes[i]->failure || !save.recordsChanged) continue;
        const QString metaFile = detail::metaPath(dir, save.unique);
        holdOld(metaFile);
        const bool none = save.recordsFile.path.isEmpty();
        const int rc = none ? ::unlink(QFile::encodeName(metaFile).constData())
                            : ::rename(QFile::encodeName(save.recordsFile.path).constData(),
                                       QFile::encodeName(metaFile).constData());
        if (rc != 0 && !(none && errno == ENOENT)) {
            outcomes[i]->failure = MailError(
                Code::Io, QStringLiteral("Cannot write the records of message %1").arg(save.unique));
            continue;
        }
        save.recordsFile = {};
        recordsMoved = true;
    }
    if (recordsMoved) fs::syncFolder(detail::dataDir(dir) + QStringLiteral("/meta"));

    // The texts, each checked once more: a message changed meanwhile keeps what the other
    // program wrote, and gets its records back.
    std::set<QString> folders;
    for (size_t i = 0; i < saves.size(); ++i) {
        detail::StagedSave& save = *saves[i];
        Outcome& outcome = *outcomes[i];
        if (outcome.failure) continue;
        bool textIn = save.textFile.path.isEmpty();
        try {
            QString current = detail::locateMessage(dir, save.unique, outcome.path);
            if (current.isEmpty()) throw gone(save);
            if (save.checkText && !unchangedSince(current, save)) throw changed(save);
            if (!textIn) {
                holdOld(current);
                if (::rename(QFile::encodeName(save.textFile.path).constData(),
                             QFile::encodeName(current).constData()) != 0)
                    throw MailError(Code::Io, QStringLiteral("Cannot write the message %1").arg(save.unique));
                save.textFile = {};
                textIn = true;
            }
            folders.insert(QFileInfo(current).absolutePath());
            if (save.unread.has_value() || save.flagged.has_value()) {
                const QString target = dir + QStringLiteral("/cur/") + save.unique + QStringLiteral(":2,") +
                                       withFlags(detail::infoFlagsOf(QFileInfo(current).fileName()), save);
                if (target != current) {
                    if (::rename(QFile::encodeName(current).constData(),
                                 QFile::encodeName(target).constData()) != 0)
                        throw MailError(Code::Io, QStringLiteral("Cannot move %1").arg(current));
                    current = target;
                    folders.insert(QFileInfo(target).absolutePath());
                }
            }
            outcome.path = current;
        } catch (const MailError& e) {
            outcome.failure = e;
            if (textIn || !save.recordsChanged) continue;
            try {
                const QString metaFile = detail::metaPath(dir, save.unique);
                if (outcome.hadRecords)
                    fs::writeAtomically(metaFile, outcome.recordsBefore);
                else
                    fs::removeFile(metaFile);
            } catch (const MailError&) {
                // The records stay one step ahead of the text, as after a crash between them.
            }
        }
    }
    for (const QString& folder : folders) fs::syncFolder(folder);
    fs::closeFiles(std::move(replaced));
}
}  // namespace

void SaveBatch::State::commit() {
    std::vector<detail::StagedSave> staged = std::move(saves);
    saves.clear();
    // Step one: the copies' data, then the folders that hold their names.
    const bool copiesDurable = syncCopies(copies).empty();
    fs::syncPendingFolders();

    std::vector<Outcome> outcomes(staged.size());
    // The staged files are written by now, or their saves fail.
    for (size_t i = 0; i < staged.size(); ++i) {
        if (!staged[i].recordsFile.wait())
            outcomes[i].failure = MailError(
                Code::Io, QStringLiteral("Cannot write the records of message %1").arg(staged[i].unique));
        if (!staged[i].textFile.wait())
            outcomes[i].failure =
                MailError(Code::Io, QStringLiteral("Cannot write the message %1").arg(staged[i].unique));
    }
    if (!copiesDurable) {
        for (Outcome& outcome : outcomes)
            outcome.failure = MailError(Code::Io, QStringLiteral("A saved copy could not be made durable"));
    } else {
        std::vector<QString> order;
        std::map<QString, std::pair<std::vector<detail::StagedSave*>, std::vector<Outcome*>>> byFolder;
        for (size_t i = 0; i < staged.size(); ++i) {
            auto& group = byFolder[staged[i].dir];
            if (group.first.empty()) order.push_back(staged[i].dir);
            group.first.push_back(&staged[i]);
            group.second.push_back(&outcomes[i]);
        }
        for (const QString& dir : order) {
            auto& [group, results] = byFolder[dir];
            try {
                commitFolder(dir, group, results);
            } catch (const MailError& e) {
                for (Outcome* outcome : results)
                    if (!outcome->failure) outcome->failure = e;
            }
        }
    }
    for (size_t i = 0; i < staged.size(); ++i) {
        discard(staged[i]);
        if (staged[i].done) staged[i].done(staged[i], outcomes[i].failure, outcomes[i].path);
    }
}

namespace detail {

SaveBatch::State* openBatch() {
    const std::lock_guard lock(registryMutex);
    const auto it = registry().find(std::this_thread::get_id());
    if (it == registry().end()) return nullptr;
    return it->second.lock().get();  // the owners keep it alive while it is registered
}

void stage(SaveBatch::State& batch, StagedSave save) {
    for (StagedSave& earlier : batch.saves) {
        if (earlier.dir != save.dir || earlier.unique != save.unique) continue;
        if (!save.textFile.path.isEmpty()) {
            removeFile(earlier.textFile);
            earlier.textFile = save.textFile;
            earlier.text = save.text;
        }
        if (save.recordsChanged) {
            removeFile(earlier.recordsFile);
            earlier.recordsChanged = true;
            earlier.recordsFile = save.recordsFile;
            earlier.records = save.records;
        }
        if (save.unread) earlier.unread = save.unread;
        if (save.flagged) earlier.flagged = save.flagged;
        if (!earlier.bytesHash) earlier.bytesHash = save.bytesHash;
        earlier.checkText = earlier.checkText || save.checkText;
        earlier.checkRecords = earlier.checkRecords || save.checkRecords;
        earlier.current = save.current;
        earlier.done = std::move(save.done);
        return;
    }
    batch.saves.push_back(std::move(save));
}

void stageCopy(SaveBatch::State& batch, const fs::OpenFile& file) {
    batch.copies.push_back(file);
    // One that failed is kept for the commit, which then fails the batch's messages.
    if (batch.copies.size() >= kMaxOpenCopies) batch.copies = syncCopies(batch.copies);
}

void commitIfStaged(const QString& dir, const QString& unique, const void* source) {
    SaveBatch::State* batch = openBatch();
    if (!batch) return;
    for (const StagedSave& save : batch->saves)
        if (save.dir == dir && save.unique == unique && (!source || save.source != source))
            return batch->commit();
}

void commitOpenBatch() {
    if (SaveBatch::State* batch = openBatch()) batch->commit();
}

}  // namespace detail

SaveBatch::SaveBatch() {
    const std::lock_guard lock(registryMutex);
    std::weak_ptr<State>& slot = registry()[std::this_thread::get_id()];
    d = slot.lock();
    if (!d) {
        d = std::make_shared<State>();
        slot = d;
    }
}

SaveBatch::~SaveBatch() {
    commit();
    const std::lock_guard lock(registryMutex);
    for (auto it = registry().begin(); it != registry().end(); ++it) {
        if (it->second.lock() != d) continue;
        if (d.use_count() == 1) registry().erase(it);
        break;
    }
}

void SaveBatch::commit() { d->commit(); }

}  // namespace platform::mailstore
