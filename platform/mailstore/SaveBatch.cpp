#include "platform/mailstore/SaveBatch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/mailstore/IoStats_p.h"
#include "platform/mailstore/SaveBatch_p.h"
#include "platform/mailstore/Store_p.h"

namespace platform::mailstore {

using Code = MailError::Code;

namespace {
struct Outcome {
    std::optional<MailError> failure;
    QString path;
    QByteArray recordsBefore;  // the records on disk before this commit
    bool hadRecords = false;
};

// What one commit makes durable.
struct Group {
    std::vector<fs::OpenFile> copies;
    std::vector<detail::StagedSave> saves;
    std::vector<Outcome> outcomes;
};
}  // namespace

struct SaveBatch::State {
    std::vector<fs::OpenFile> copies;
    std::vector<detail::StagedSave> saves;
    // The group committed on a thread of its own, its messages' folders and names, and what
    // stopped it; its outcomes are told on the batch's thread.
    std::unique_ptr<Group> inFlight;
    std::set<std::pair<QString, QString>> inFlightMessages;
    std::exception_ptr inFlightError;
    std::thread committer;

    Group take();
    void commit();
    void commitInBackground();
    void finishInFlight();
    // The batch's end has told the group's outcomes; this only keeps the thread from outliving it.
    ~State() {
        if (committer.joinable()) committer.join();
    }
};

namespace {
// Copies stay open until their sync; past this many they are closed and synced by their names,
// so a message with many attachments cannot use up the process's files.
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

// Syncs and closes the copies; whether all of them are durable.
bool syncCopies(std::vector<fs::OpenFile>& copies) {
    std::vector<fs::OpenFile> open;
    for (const fs::OpenFile& copy : copies) {
        const int fd = copy.fd >= 0 ? copy.fd
                                    : ::open(QFile::encodeName(copy.path).constData(),
                                             O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        // A copy already deleted (one handed to the archiver, say) has nothing left to keep.
        if (fd < 0 && errno == ENOENT) continue;
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        open.push_back({fd, copy.path});
    }
    copies.clear();
    const std::vector<bool> durable = fs::syncFiles(open);
    return std::all_of(durable.begin(), durable.end(), [](bool d) { return d; });
}

// Steps two and three for the saves of one folder, under its lock.
void commitFolder(const QString& dir, std::vector<detail::StagedSave*>& saves,
                  std::vector<Outcome*>& outcomes) {
    fs::FileLock lock(detail::lockPath(dir));
    // Another program may have changed a message since it was staged; its save is dropped.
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
        }
    }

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

namespace {
// The staged saves' files, written and synced before any of them takes a name, or their saves fail.
void syncStaged(Group& group) {
    QStringList toSync;
    std::vector<size_t> owners;
    for (size_t i = 0; i < group.saves.size(); ++i) {
        detail::StagedSave& save = group.saves[i];
        Outcome& outcome = group.outcomes[i];
        if (!save.recordsFile.wait())
            outcome.failure = MailError(
                Code::Io, QStringLiteral("Cannot write the records of message %1").arg(save.unique));
        if (!save.textFile.wait())
            outcome.failure =
                MailError(Code::Io, QStringLiteral("Cannot write the message %1").arg(save.unique));
        if (outcome.failure) continue;
        for (const fs::StagedFile* file : {&save.recordsFile, &save.textFile}) {
            if (file->path.isEmpty()) continue;
            toSync.append(file->path);
            owners.push_back(i);
        }
    }
    const std::vector<bool> durable = fs::syncFiles(toSync);
    for (size_t k = 0; k < durable.size(); ++k)
        if (!durable[k] && !group.outcomes[owners[k]].failure)
            group.outcomes[owners[k]].failure = MailError(
                Code::Io, QStringLiteral("Cannot write the message %1").arg(group.saves[owners[k]].unique));
}

void commitGroup(Group& group) {
    group.outcomes.resize(group.saves.size());
    // Step one: the copies' data, then the folders that hold their names.
    const bool copiesDurable = syncCopies(group.copies);
    fs::syncPendingFolders();
    if (!copiesDurable) {
        for (Outcome& outcome : group.outcomes)
            outcome.failure = MailError(Code::Io, QStringLiteral("A saved copy could not be made durable"));
    } else {
        syncStaged(group);
        std::vector<QString> order;
        std::map<QString, std::pair<std::vector<detail::StagedSave*>, std::vector<Outcome*>>> byFolder;
        for (size_t i = 0; i < group.saves.size(); ++i) {
            auto& folder = byFolder[group.saves[i].dir];
            if (folder.first.empty()) order.push_back(group.saves[i].dir);
            folder.first.push_back(&group.saves[i]);
            folder.second.push_back(&group.outcomes[i]);
        }
        for (const QString& dir : order) {
            auto& [saves, results] = byFolder[dir];
            try {
                commitFolder(dir, saves, results);
            } catch (const MailError& e) {
                for (Outcome* outcome : results)
                    if (!outcome->failure) outcome->failure = e;
            }
        }
    }
    for (detail::StagedSave& save : group.saves) discard(save);
}

void tell(Group& group) {
    for (size_t i = 0; i < group.saves.size(); ++i)
        if (group.saves[i].done)
            group.saves[i].done(group.saves[i], group.outcomes[i].failure, group.outcomes[i].path);
}
}  // namespace

Group SaveBatch::State::take() {
    Group group;
    group.copies = std::move(copies);
    group.saves = std::move(saves);
    copies.clear();
    saves.clear();
    return group;
}

void SaveBatch::State::finishInFlight() {
    if (!committer.joinable()) return;
    QElapsedTimer timer;
    timer.start();
    committer.join();
    detail::ioCounters().commitNs += timer.nsecsElapsed();
    const std::unique_ptr<Group> group = std::move(inFlight);
    inFlightMessages.clear();
    if (const std::exception_ptr error = std::exchange(inFlightError, nullptr)) std::rethrow_exception(error);
    tell(*group);
}

void SaveBatch::State::commit() {
    finishInFlight();
    QElapsedTimer timer;
    timer.start();
    Group group = take();
    commitGroup(group);
    detail::ioCounters().commitNs += timer.nsecsElapsed();
    tell(group);
}

void SaveBatch::State::commitInBackground() {
    finishInFlight();
    auto group = std::make_unique<Group>(take());
    for (const detail::StagedSave& save : group->saves) inFlightMessages.emplace(save.dir, save.unique);
    inFlight = std::move(group);
    try {
        committer = std::thread([this] {
            try {
                commitGroup(*inFlight);
            } catch (...) {
                inFlightError = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        // No thread to be had: the group is committed here.
        const std::unique_ptr<Group> here = std::move(inFlight);
        inFlightMessages.clear();
        commitGroup(*here);
        tell(*here);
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
    if (batch.copies.size() < kMaxOpenCopies) return batch.copies.push_back(file);
    // A failed close shows again in the sync by name.
    ::close(file.fd);
    batch.copies.push_back({-1, file.path});
}

void commitIfStaged(const QString& dir, const QString& unique, const void* source) {
    SaveBatch::State* batch = openBatch();
    if (!batch) return;
    // A save being committed may be rewriting the message right now, whoever made it.
    if (batch->inFlightMessages.contains({dir, unique})) batch->finishInFlight();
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

void SaveBatch::commitInBackground() { d->commitInBackground(); }

}  // namespace platform::mailstore
