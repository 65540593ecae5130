/*
 * Stores each window as a compact JSON file and rebuilds a WindowInfo from it on reading. A handle
 * is claimed by creating its file, so the file system settles races between processes without a
 * lock, and later updates replace the file whole. Reads of an entry go through readEntry, which
 * accepts it only while the recorded pid still has the recorded start time and deletes it
 * otherwise. When the folder is refused, functions that need it give an empty result or do
 * nothing.
 */
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>
#include <cerrno>

#include "platform/win/Folders.h"
#include "platform/win/WindowDirectory_p.h"

namespace platform::win::detail {

namespace {

QString windowsFolder() {
    const QString runtime = RuntimeFolder();
    if (runtime.isEmpty()) return {};
    const QString folder = runtime + QStringLiteral("/windows");
    return EnsurePrivateFolder(folder) ? folder : QString();
}

// The start time of a process in clock ticks since boot; 0 when there is no such process.
qint64 startTimeOf(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray stat = f.readAll();
    // The command name in parentheses may hold blanks; fields are counted after its end.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0) return 0;
    // Skipping two characters passes the parenthesis and the blank, so "7 (a) b) S 1" gives S as
    // fields[0]. Searching from the end keeps a parenthesis inside the name from shifting the
    // count.
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // Field 22 of the file is the 20th after the name (state is the first).
    return fields.size() > 19 ? fields[19].toLongLong() : 0;
}

// The handle is left out because the file name carries it; decode gets it from its caller.
QByteArray encode(const WindowInfo& info) {
    return QJsonDocument(QJsonObject{{QStringLiteral("pid"), info.pid},
                                     {QStringLiteral("start"), info.startTime},
                                     {QStringLiteral("tid"), info.threadId},
                                     {QStringLiteral("parent"), info.parent},
                                     {QStringLiteral("visible"), info.visible},
                                     {QStringLiteral("ready"), info.ready},
                                     {QStringLiteral("class"), info.className},
                                     {QStringLiteral("caption"), info.caption}})
        .toJson(QJsonDocument::Compact);
}

std::optional<WindowInfo> decode(HWND hwnd, const QByteArray& bytes) {
    const QJsonObject o = QJsonDocument::fromJson(bytes).object();
    // Broken JSON and an empty file both end up as an empty object. A key missing from a valid
    // object is not refused: it reads as 0, false or an empty string.
    if (o.isEmpty()) return std::nullopt;
    WindowInfo info;
    info.hwnd = hwnd;
    info.pid = o.value(QLatin1String("pid")).toInteger();
    info.startTime = o.value(QLatin1String("start")).toInteger();
    info.threadId = o.value(QLatin1String("tid")).toInteger();
    info.parent = HWND(o.value(QLatin1String("parent")).toInteger());
    info.visible = o.value(QLatin1String("visible")).toBool();
    info.ready = o.value(QLatin1String("ready")).toBool();
    info.className = o.value(QLatin1String("class")).toString();
    info.caption = o.value(QLatin1String("caption")).toString();
    return info;
}

// Comparing start times keeps a recycled pid from reviving an old entry. Without the pid test an
// entry lacking both numbers would pass, since startTimeOf also gives 0 for no process.
bool alive(const WindowInfo& info) { return info.pid > 0 && startTimeOf(info.pid) == info.startTime; }

void dropStale(const QString& folder, HWND hwnd) {
    QFile::remove(folder + QLatin1Char('/') + QString::number(hwnd));
    QFile::remove(windowSocketPath(hwnd));
}

// Reads one entry; nullopt for a missing or half-written file, and for a stale one (dropped).
std::optional<WindowInfo> readEntry(const QString& folder, HWND hwnd) {
    QFile f(folder + QLatin1Char('/') + QString::number(hwnd));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const std::optional<WindowInfo> info = decode(hwnd, f.read(64 * 1024));
    // The file stays in place here: another process may have just created it in reserveWindow and
    // not written it yet.
    if (!info) return std::nullopt;
    if (!alive(*info)) {
        dropStale(folder, hwnd);
        return std::nullopt;
    }
    return info;
}

}  // namespace

qint64 currentStartTime() {
    static const qint64 start = startTimeOf(::getpid());
    return start;
}

qint64 currentThreadId() { return qint64(::syscall(SYS_gettid)); }

QString windowSocketPath(HWND hwnd) { return RuntimeFolder() + QStringLiteral("/w") + QString::number(hwnd); }

HWND reserveWindow(WindowInfo& info) {
    const QString folder = windowsFolder();
    if (folder.isEmpty()) return 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // The upper bound is exclusive, so handles run from 1 to 0x7FFFFFFE and stay positive as
        // an int, which readWindow and listWindows require.
        const HWND candidate = HWND(QRandomGenerator::global()->bounded(1, 0x7FFFFFFF));
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + QString::number(candidate));
        // O_EXCL makes the call fail when the file exists, so two processes drawing the same
        // number cannot both own it.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno != EEXIST) {
                SetLastError(ErrorFromErrno(errno));
                return 0;
            }
            readEntry(folder, candidate);  // drops it when stale; the next attempt takes another
            continue;
        }
        info.hwnd = candidate;
        const QByteArray bytes = encode(info);
        const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
        ::close(fd);
        // A short write counts as failure too; removing the file frees the handle again.
        if (!written) {
            ::unlink(path.constData());
            return 0;
        }
        return candidate;
    }
    return 0;
}

void writeWindow(const WindowInfo& info) {
    const QString folder = windowsFolder();
    if (folder.isEmpty()) return;
    // QSaveFile writes a temporary file and renames it on commit, so a reader sees the old entry
    // or the new one, not a mixture.
    QSaveFile f(folder + QLatin1Char('/') + QString::number(info.hwnd));
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write(encode(info));
    f.commit();
}

void removeWindow(HWND hwnd) {
    const QString folder = windowsFolder();
    if (!folder.isEmpty()) QFile::remove(folder + QLatin1Char('/') + QString::number(hwnd));
}

std::optional<WindowInfo> readWindow(HWND hwnd) {
    const QString folder = windowsFolder();
    if (folder.isEmpty() || hwnd <= 0) return std::nullopt;
    return readEntry(folder, hwnd);
}

QList<WindowInfo> listWindows() {
    QList<WindowInfo> result;
    const QString folder = windowsFolder();
    if (folder.isEmpty()) return result;
    QList<HWND> handles;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        bool ok = false;
        const int h = name.toInt(&ok);
        // A temporary name such as 57.aBcDeF fails the conversion, so an update in progress is not
        // listed twice.
        if (ok && h > 0) handles.append(HWND(h));
    }
    // Names come sorted as text, which puts 10 before 9; sorting the numbers gives handle order.
    std::sort(handles.begin(), handles.end());
    for (HWND h : handles)
        if (std::optional<WindowInfo> info = readEntry(folder, h); info && info->ready) result.append(*info);
    return result;
}

}  // namespace platform::win::detail
