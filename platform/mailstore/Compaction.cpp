/*
 * Walks a store's folder tree from the root down and unlinks leftovers, holding one folder's lock
 * at a time. In a folder the files are first grouped by message, then the deleted messages go,
 * then the stale temporaries. Each removal passes through Run::remove, which asks the callback
 * first; a refusal travels back up as false and ends the walk, with the counts made so far still
 * in the result.
 */
#include "platform/mailstore/Compaction.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include "platform/mailstore/Fs_p.h"
#include "platform/mailstore/Store_p.h"

namespace platform::mailstore {

namespace {

struct Run {
    const CompactionCallback& beforeStep;
    qint64 now = 0;
    CompactionResult result;

    // False once the callback said stop.
    bool remove(CompactionStep::Kind kind, const QString& path) {
        // An empty callback never stops the run. Counting is left to the callers, after a true
        // return, so a refused removal is not counted.
        if (beforeStep && !beforeStep({kind, path})) {
            result.stopped = true;
            return false;
        }
        fs::removeFile(path);
        return true;
    }
};

QStringList filesIn(const QString& dir) {
    // Hidden is needed to see the .tmp- names, and sorting by name fixes the order of the steps.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// lstat, so a link is judged (and removed) itself, never what it points at.
bool isStale(const QString& path, qint64 now) {
    struct stat st {};
    // A file that cannot be examined counts as not stale and stays.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    // Strictly more: at exactly 129600 seconds, or with a time in the future, the file stays.
    return now - qint64(st.st_mtim.tv_sec) > kStaleTemporarySeconds;
}

bool compactFolder(const QString& dir, Run& run) {
    fs::FileLock lock(detail::lockPath(dir));

    // Every file of each unique name, and which of them are flagged deleted.
    struct Files {
        QStringList deleted;
        bool kept = false;
    };
    QHash<QString, Files> byUnique;
    // QHash has no fixed iteration order, so this keeps the names in the order found.
    QStringList order;
    // Both directories are read before anything goes, because an unflagged copy in one keeps the
    // records that its flagged twin in the other shares.
    for (const char* sub : {"cur", "new"}) {
        const QString subDir = dir + QLatin1Char('/') + QLatin1String(sub);
        for (const QString& name : filesIn(subDir)) {
            if (name.startsWith(QLatin1Char('.'))) continue;
            const QString unique = detail::uniqueOf(name);
            if (!byUnique.contains(unique)) order.append(unique);
            Files& files = byUnique[unique];
            if (detail::infoFlagsOf(name).contains(QLatin1Char('T')))
                files.deleted.append(subDir + QLatin1Char('/') + name);
            else
                files.kept = true;
        }
    }
    for (const QString& unique : order) {
        const Files& files = byUnique[unique];
        if (files.deleted.isEmpty()) continue;
        // Records first: a compaction stopped in between leaves a deleted message without
        // records, which the next one removes; never records of a message that is gone.
        const QString records = detail::metaPath(dir, unique);
        if (!files.kept && QFileInfo::exists(records) &&
            !run.remove(CompactionStep::DeletedMessageRecords, records))
            return false;
        for (const QString& file : files.deleted) {
            if (!run.remove(CompactionStep::DeletedMessage, file)) return false;
            // Counts files, not unique names: two flagged copies of a message add 2.
            ++run.result.messagesExpunged;
        }
    }

    const QString tmp = dir + QStringLiteral("/tmp");
    for (const QString& name : filesIn(tmp)) {
        const QString path = tmp + QLatin1Char('/') + name;
        if (!isStale(path, run.now)) continue;
        if (!run.remove(CompactionStep::StaleTemporary, path)) return false;
        ++run.result.temporariesRemoved;
    }
    const QString data = detail::dataDir(dir);
    for (const QString& place : {data, data + QStringLiteral("/meta")}) {
        for (const QString& name : filesIn(place)) {
            if (!name.startsWith(QLatin1String(".tmp-"))) continue;
            const QString path = place + QLatin1Char('/') + name;
            if (!isStale(path, run.now)) continue;
            if (!run.remove(CompactionStep::StaleTemporary, path)) return false;
            ++run.result.temporariesRemoved;
        }
    }
    return true;
}

bool compactTree(const std::shared_ptr<Folder>& folder, Run& run) {
    // The folder's lock is released when this returns, before a child's is taken.
    if (!compactFolder(folder->directory(), run)) return false;
    for (const auto& child : folder->children())
        if (!compactTree(child, run)) return false;
    return true;
}

}  // namespace

CompactionResult compactStore(Store& store, const CompactionCallback& beforeStep, const QDateTime& now) {
    if (!QFileInfo(store.rootPath()).isDir())
        throw MailError(MailError::Code::NotFound,
                        QStringLiteral("The store folder %1 is gone").arg(store.rootPath()));
    Run run{beforeStep, now.toSecsSinceEpoch(), {}};
    // The return value adds nothing here, since a stop is already noted in run.result.
    compactTree(store.rootFolder(), run);
    return run.result;
}

}  // namespace platform::mailstore
