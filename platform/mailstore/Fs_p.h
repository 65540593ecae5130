// File-system helpers of the mail store: atomic writes, folder syncs, locks and names.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <future>
#include <vector>

namespace platform::mailstore::fs {

// Writes bytes to a fresh file in tmpDir (default: the target's folder), syncs it, renames it
// over path and syncs the target's folder. Raises MailError Io; the old file is then untouched. The
// file gets `mode` less the process's umask.
void writeAtomically(const QString& path, const QByteArray& bytes, const QString& tmpDir = {},
                     int mode = 0600);
// As writeAtomically, but the folder's sync waits for syncPendingFolders: several files written
// into one folder share one sync.
void writeFolderSyncDeferred(const QString& path, const QByteArray& bytes, int mode = 0600);
// Syncs every folder a deferred write left unsynced (also done at process exit).
void syncPendingFolders();
// A file written but not yet synced, still open.
struct OpenFile {
    int fd = -1;
    QString path;
};
// As writeFolderSyncDeferred, but the file's data is not synced either (unless it replaces a
// file): a free name is written in place, its writeback is started and the file stays open for
// syncFiles. `written`, unless -1, is a nameless file already holding bytes, made with mode,
// which takes the name where it can; it is the callee's to close.
OpenFile writeUnsynced(const QString& path, const QByteArray& bytes, int mode = 0600, int written = -1);
// A nameless file in dir holding bytes, open, or -1 where none can be made or dir passes
// something on to its files.
int writeNameless(const QString& dir, const QByteArray& bytes, int mode);
// A fresh file being written on the store's writer thread.
struct StagedFile {
    QString path;  // empty: no file
    std::shared_future<bool> written;
    // Waits for the write: false when it failed, and the file is then gone.
    bool wait() const;
};
// Names a fresh file in dir and returns at once; the writer thread writes bytes there and
// starts its writeback. The file waits for syncFiles and a rename.
StagedFile writeStaged(const QString& dir, QByteArray bytes);
// Syncs the files all at once, so the disk serves them together, and closes them; per file,
// whether it is durable.
std::vector<bool> syncFiles(const std::vector<OpenFile>& files);
std::vector<bool> syncFiles(const QStringList& paths);
// Closes the files together, on threads of their own, and returns at once. A file replaced by
// a rename, held open across it, is freed when it is closed; where the file system discards
// freed blocks at once, each freeing waits for the disk, which the renames then need not do.
void closeFiles(std::vector<int> fds);
// Renames and syncs both folders; raises MailError Io (NotFound when from is missing).
void renameFile(const QString& from, const QString& to);
// Creates path with bytes only when it does not exist yet; false when it already did.
bool createExclusively(const QString& path, const QByteArray& bytes);
void syncFolder(const QString& dir);
// Removes and syncs the folder; a missing file is not an error.
void removeFile(const QString& path);

// Raises MailError NotFound when missing, Io when unreadable.
QByteArray readFile(const QString& path);
// False when the file is missing; raises Io when it exists but cannot be read.
bool readFileIfExists(const QString& path, QByteArray& bytes);

// An exclusive advisory lock on a lock file, held for the object's life. Raises Io.
class FileLock {
public:
    explicit FileLock(const QString& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int m_fd = -1;
};

QString randomHexId(int bytes = 16);
// A Maildir unique name: "<seconds>.M<micro>P<pid>Q<n>R<random>.<host>".
QString newUniqueName(qint64 seconds = -1);

}  // namespace platform::mailstore::fs
