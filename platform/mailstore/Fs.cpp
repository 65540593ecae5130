#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/mailstore/Fs_p.h"
#include "platform/mailstore/IoStats_p.h"
#include "platform/mailstore/MailError.h"

namespace platform::mailstore::fs {

namespace {
QString sysError() { return QString::fromLocal8Bit(std::strerror(errno)); }

[[noreturn]] void fail(const QString& what, const QString& path) {
    const int err = errno;
    throw MailError(err == ENOENT ? MailError::Code::NotFound : MailError::Code::Io,
                    QStringLiteral("%1 %2: %3").arg(what, path, sysError()));
}

bool writeAll(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

int timedSync(int fd, const QString& path, std::atomic<qint64>& count) {
    QElapsedTimer timer;
    timer.start();
    const int rc = ::fsync(fd);
    detail::addSyncTime(timer.nsecsElapsed());
    ++count;
    detail::noteSync(path);
    return rc;
}

// A folder as its name found it: a number freed by a folder removed may be given to one made
// next, so its birth tells them apart where the file system records it.
struct FolderIdentity {
    quint64 device = 0, inode = 0;
    qint64 bornSeconds = 0;
    quint32 bornNs = 0;
    bool operator==(const FolderIdentity&) const = default;
};

std::optional<FolderIdentity> folderIdentity(const QString& dir) {
    struct statx st {};
    if (::statx(AT_FDCWD, QFile::encodeName(dir).constData(), 0, STATX_INO | STATX_BTIME, &st) != 0)
        return std::nullopt;
    FolderIdentity id{.device = (quint64(st.stx_dev_major) << 32) | st.stx_dev_minor, .inode = st.stx_ino};
    if (st.stx_mask & STATX_BTIME) {
        id.bornSeconds = st.stx_btime.tv_sec;
        id.bornNs = st.stx_btime.tv_nsec;
    }
    return id;
}

// Folders whose new names are not yet durable, synced before the next change that relies on them.
struct PendingFolders {
    std::mutex mutex;
    std::set<QString> dirs;
    // Folders whose own names are known durable, with the folder each name held: each level
    // above a saved copy is synced once, and again when a folder is made anew under its name.
    std::map<QString, FolderIdentity> durableNames;
    ~PendingFolders() { syncPendingFolders(); }
};
PendingFolders& pending() {
    static PendingFolders folders;
    return folders;
}

// Jobs done on a thread of its own, which is woken for several at once, since each wake costs
// whoever queues a job a system call; kick() wakes it for what is left. Where no thread can be
// had, a job is done by whoever queues it.
template <class Job>
class QueueWorker {
public:
    explicit QueueWorker(void (*perform)(Job&)) : m_perform(perform) {}
    void push(Job job) {
        std::unique_lock lock(m_mutex);
        if (!m_worker.joinable()) {
            try {
                m_worker = std::thread([this] { run(); });
            } catch (const std::system_error&) {
                lock.unlock();
                m_perform(job);
                return;
            }
        }
        m_queue.push_back(std::move(job));
        if (m_queue.size() >= kJobsPerWake) m_wake.notify_one();
    }
    void kick() {
        const std::lock_guard lock(m_mutex);
        if (!m_queue.empty()) m_wake.notify_one();
    }
    ~QueueWorker() {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_wake.notify_one();
        }
        if (m_worker.joinable()) m_worker.join();
    }

private:
    static constexpr size_t kJobsPerWake = 16;
    void run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty()) return;
            // All that is queued at once, so whoever queues seldom finds the lock taken.
            std::deque<Job> jobs = std::exchange(m_queue, {});
            lock.unlock();
            for (Job& job : jobs) m_perform(job);
            lock.lock();
        }
    }
    void (*m_perform)(Job&);
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_queue;
    std::thread m_worker;
    bool m_stopping = false;
};

// Starts the writeback of files: starting it can wait for the disk (blocks are placed then),
// which the writer need not do. A failure here only leaves the work to the file's later sync.
class WritebackStarter {
public:
    // Takes a descriptor of its own for the file, closed once its writeback is started.
    void start(int fd) {
        const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (own >= 0) m_queue.push(own);
    }
    void kick() { m_queue.kick(); }

private:
    static void perform(int& fd) {
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        ::close(fd);
    }
    QueueWorker<int> m_queue{&perform};
};

WritebackStarter& writeback() {
    static WritebackStarter starter;
    return starter;
}

bool writeNew(const QByteArray& name, const QByteArray& bytes, int mode, int& fd) {
    fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(mode));
    if (fd < 0) return false;
    if (writeAll(fd, bytes)) return true;
    const int err = errno;
    ::close(fd);
    ::unlink(name.constData());
    errno = err;
    return false;
}

// Writes the files staged for a commit: nothing reads them before the commit, which waits for
// them, so their creation and writing need not hold up the saver.
class StagedWriter {
public:
    // The starter it hands files to outlives it.
    StagedWriter() { writeback(); }
    std::shared_future<bool> write(const QString& path, QByteArray bytes) {
        Job job{QFile::encodeName(path), std::move(bytes), {}};
        std::shared_future<bool> written = job.written.get_future().share();
        m_queue.push(std::move(job));
        return written;
    }
    void kick() { m_queue.kick(); }

private:
    struct Job {
        QByteArray name, bytes;
        std::promise<bool> written;
    };
    static void perform(Job& job) {
        int fd = -1;
        bool written = writeNew(job.name, job.bytes, 0600, fd);
        if (written) {
            writeback().start(fd);
            if (::close(fd) != 0) {
                ::unlink(job.name.constData());
                written = false;
            }
        }
        job.written.set_value(written);
    }
    QueueWorker<Job> m_queue{&perform};
};

StagedWriter& stagedWriter() {
    static StagedWriter writer;
    return writer;
}

// Whether files made in dir get nothing from it beyond the process's ids and umask: no group
// from a set-group-ID folder, no inherited access list.
bool inheritsNothing(const QString& dir) {
    struct stat st {};
    if (::stat(QFile::encodeName(dir).constData(), &st) != 0 || (st.st_mode & S_ISGID)) return false;
    const ssize_t acl =
        ::getxattr(QFile::encodeName(dir).constData(), "system.posix_acl_default", nullptr, 0);
    return acl < 0 && (errno == ENODATA || errno == ENOTSUP);
}

// Gives a nameless file its name; fails with EEXIST when the name is taken.
bool linkIn(int fd, const QByteArray& name) {
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0;
}

// A fresh temporary file in dir holding bytes, synced and open. On failure it is gone and
// MailError raised.
OpenFile writeTemporary(const QString& dir, const QByteArray& bytes, int mode) {
    const QString tmp = dir + QStringLiteral("/.tmp-") + randomHexId(8);
    const QByteArray tmpName = QFile::encodeName(tmp);
    int fd = -1;
    if (!writeNew(tmpName, bytes, mode, fd))
        fail(fd < 0 ? QStringLiteral("Cannot create") : QStringLiteral("Cannot write"), tmp);
    if (timedSync(fd, tmp, detail::ioCounters().fileSyncs) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(tmpName.constData());
        errno = err;
        fail(QStringLiteral("Cannot write"), tmp);
    }
    return {fd, tmp};
}

void renameInto(const OpenFile& file, const QString& path) {
    const QByteArray tmpName = QFile::encodeName(file.path);
    if (::rename(tmpName.constData(), QFile::encodeName(path).constData()) != 0) {
        const int err = errno;
        ::close(file.fd);
        ::unlink(tmpName.constData());
        errno = err;
        fail(QStringLiteral("Cannot replace"), path);
    }
}

void writeSynced(const QString& path, const QByteArray& bytes, const QString& dir, int mode) {
    const OpenFile file = writeTemporary(dir, bytes, mode);
    if (::close(file.fd) != 0) {
        ::unlink(QFile::encodeName(file.path).constData());
        fail(QStringLiteral("Cannot write"), file.path);
    }
    renameInto({-1, file.path}, path);
}

// The folder holds a new name; it may have been made just before, so its own name, and those
// of the levels made with it, live in the levels above.
void folderNeedsSync(const QString& dir) {
    PendingFolders& folders = pending();
    const std::lock_guard lock(folders.mutex);
    folders.dirs.insert(dir);
    for (QString level = dir;;) {
        if (const std::optional<FolderIdentity> folder = folderIdentity(level)) {
            const auto [known, added] = folders.durableNames.try_emplace(level, *folder);
            if (!added && known->second == *folder) break;
            known->second = *folder;
        }
        const QString parent = QFileInfo(level).path();
        if (parent == level) break;
        folders.dirs.insert(parent);
        level = parent;
    }
}
}  // namespace

void syncFolder(const QString& dir) {
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;  // the rename itself stands; a folder we cannot open we cannot sync
    timedSync(fd, dir, detail::ioCounters().folderSyncs);
    ::close(fd);
}

void writeFolderSyncDeferred(const QString& path, const QByteArray& bytes, int mode) {
    const QString dir = QFileInfo(path).absolutePath();
    writeSynced(path, bytes, dir, mode);
    folderNeedsSync(dir);
}

OpenFile writeUnsynced(const QString& path, const QByteArray& bytes, int mode, int written) {
    const QString dir = QFileInfo(path).absolutePath();
    const QByteArray name = QFile::encodeName(path);
    // A file written ahead with the bytes only needs its name (on another file system, or under
    // a taken name, it cannot have it); made elsewhere, it would miss what this folder gives.
    if (written >= 0) {
        if (inheritsNothing(dir) && linkIn(written, name)) {
            writeback().start(written);
            folderNeedsSync(dir);
            return {written, path};
        }
        ::close(written);
    }
    // A free name is written in place: no link can name it yet, and a failed write takes it
    // away again.
    int fd = -1;
    if (writeNew(name, bytes, mode, fd)) {
        writeback().start(fd);
        folderNeedsSync(dir);
        return {fd, path};
    }
    if (fd >= 0 || errno != EEXIST)
        fail(fd < 0 ? QStringLiteral("Cannot create") : QStringLiteral("Cannot write"), path);
    // A file it replaces may be what an earlier link names: it gives way only to whole data.
    const OpenFile file = writeTemporary(dir, bytes, mode);
    renameInto(file, path);
    folderNeedsSync(dir);
    return {file.fd, path};
}

int writeNameless(const QString& dir, const QByteArray& bytes, int mode) {
    if (!inheritsNothing(dir)) return -1;
    const int fd = ::open(QFile::encodeName(dir).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode_t(mode));
    if (fd < 0) return -1;
    if (writeAll(fd, bytes)) return fd;
    ::close(fd);
    return -1;
}

StagedFile writeStaged(const QString& dir, QByteArray bytes) {
    const QString path = dir + QStringLiteral("/.tmp-") + randomHexId(8);
    return {path, stagedWriter().write(path, std::move(bytes))};
}

bool StagedFile::wait() const {
    if (!written.valid()) return true;
    stagedWriter().kick();
    return written.get();
}

namespace {
// Calls that wait for the disk, waited for one after another, cost a round trip each; issued
// together they share them.
void inParallel(size_t count, const std::function<void(size_t)>& call) {
    constexpr size_t kThreads = 8;
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next++) < count;) call(i);
    };
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < std::min(kThreads, count); ++t) helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers) helper.join();
}
}  // namespace

std::vector<bool> syncFiles(const std::vector<OpenFile>& files) {
    writeback().kick();
    std::vector<char> durable(files.size(), 0);
    QElapsedTimer timer;
    timer.start();
    inParallel(files.size(), [&](size_t i) { durable[i] = files[i].fd >= 0 && ::fsync(files[i].fd) == 0; });
    detail::addSyncTime(timer.nsecsElapsed());
    detail::ioCounters().fileSyncs += qint64(files.size());
    std::vector<bool> out;
    for (size_t i = 0; i < files.size(); ++i) {
        detail::noteSync(files[i].path);
        if (files[i].fd >= 0 && ::close(files[i].fd) != 0) durable[i] = 0;
        out.push_back(durable[i] != 0);
    }
    return out;
}

void closeFiles(std::vector<int> fds) {
    if (fds.empty()) return;
    // Nothing waits on the freeing: it goes on beside the caller's next steps.
    std::thread([fds = std::move(fds)] {
        inParallel(fds.size(), [&](size_t i) { ::close(fds[i]); });
    }).detach();
}

std::vector<bool> syncFiles(const QStringList& paths) {
    std::vector<OpenFile> files;
    for (const QString& path : paths)
        files.push_back(
            {::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW), path});
    return syncFiles(files);
}

void syncPendingFolders() {
    PendingFolders& folders = pending();
    const std::lock_guard lock(folders.mutex);
    for (const QString& dir : folders.dirs) syncFolder(dir);
    folders.dirs.clear();
}

void writeAtomically(const QString& path, const QByteArray& bytes, const QString& tmpDir, int mode) {
    const QString targetDir = QFileInfo(path).absolutePath();
    const QString dir = tmpDir.isEmpty() ? targetDir : tmpDir;
    writeSynced(path, bytes, dir, mode);
    // Only the new name needs to last: a temporary name that outlives a crash names a file
    // already renamed, in a folder no reader lists.
    syncFolder(targetDir);
}

bool createExclusively(const QString& path, const QByteArray& bytes) {
    // Written aside, then linked in: link() fails when the name exists, so two processes that
    // race to create the same file agree on one content.
    const QString dir = QFileInfo(path).absolutePath();
    const QString tmp = dir + QStringLiteral("/.tmp-") + randomHexId(8);
    writeAtomically(tmp, bytes);
    const int rc = ::link(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData());
    const int err = errno;
    ::unlink(QFile::encodeName(tmp).constData());
    if (rc != 0) {
        if (err == EEXIST) return false;
        errno = err;
        fail(QStringLiteral("Cannot create"), path);
    }
    syncFolder(dir);
    return true;
}

void renameFile(const QString& from, const QString& to) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        fail(QStringLiteral("Cannot move"), from);
    const QString a = QFileInfo(from).absolutePath();
    const QString b = QFileInfo(to).absolutePath();
    syncFolder(b);
    if (a != b) syncFolder(a);
}

void removeFile(const QString& path) {
    if (::unlink(QFile::encodeName(path).constData()) != 0) {
        if (errno == ENOENT) return;
        fail(QStringLiteral("Cannot remove"), path);
    }
    syncFolder(QFileInfo(path).absolutePath());
}

QByteArray readFile(const QString& path) {
    QByteArray bytes;
    if (!readFileIfExists(path, bytes)) {
        errno = ENOENT;
        fail(QStringLiteral("Cannot read"), path);
    }
    return bytes;
}

bool readFileIfExists(const QString& path, QByteArray& bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return false;
        fail(QStringLiteral("Cannot read"), path);
    }
    struct stat st {};
    QByteArray read;
    // One byte more than the file holds, so its end is met without growing.
    read.resize(::fstat(fd, &st) == 0 && st.st_size > 0 ? qsizetype(st.st_size) + 1 : 0);
    qsizetype used = 0;
    // Read to the end, which another program appending may move.
    for (;;) {
        if (used == read.size()) read.resize(std::max<qsizetype>(4096, read.size() * 2));
        const ssize_t n = ::read(fd, read.data() + used, size_t(read.size() - used));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            errno = err;
            fail(QStringLiteral("Cannot read"), path);
        }
        if (n == 0) break;
        used += n;
    }
    ::close(fd);
    read.truncate(used);
    bytes = std::move(read);
    return true;
}

FileLock::FileLock(const QString& path) {
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) fail(QStringLiteral("Cannot open lock"), path);
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        const int err = errno;
        ::close(m_fd);
        errno = err;
        fail(QStringLiteral("Cannot lock"), path);
    }
}

FileLock::~FileLock() {
    if (m_fd >= 0) ::close(m_fd);  // closing releases the lock
}

QString randomHexId(int bytes) {
    // Drawn in one call: each call on the system's generator may be a system call.
    std::vector<quint32> words(size_t(bytes + 3) / 4);
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    const QByteArray raw(reinterpret_cast<const char*>(words.data()), bytes);
    return QString::fromLatin1(raw.toHex().toUpper());
}

QString newUniqueName(qint64 seconds) {
    static std::atomic<int> counter{0};
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (seconds < 0) seconds = now / 1000;
    QString host = QSysInfo::machineHostName();
    host.replace(QLatin1Char('/'), QStringLiteral("\\057"))
        .replace(QLatin1Char(':'), QStringLiteral("\\072"));
    if (host.isEmpty()) host = QStringLiteral("localhost");
    return QStringLiteral("%1.M%2P%3Q%4R%5.%6")
        .arg(seconds)
        .arg((now % 1000) * 1000)
        .arg(::getpid())
        .arg(++counter)
        .arg(randomHexId(4).toLower())
        .arg(host);
}

}  // namespace platform::mailstore::fs
