/*
 * Picks per-user folders from environment variables with fallbacks, and creates or tightens them
 * on the way. Each folder getter cleans its path and hands it to EnsurePrivateFolder; an empty
 * result means refusal, with the cause in the last error. Nothing is cached, so a deleted folder
 * is made again at the next call.
 */
#include "platform/win/Folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "platform/win/WinTypes.h"

namespace platform::win {

namespace {

QString envPath(const char* name) {
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? QString() : QFile::decodeName(v);
}

QString homePath() {
    const QString home = envPath("HOME");
    return home.isEmpty() ? QDir::homePath() : home;
}

QString privateOrEmpty(const QString& path) { return EnsurePrivateFolder(path) ? path : QString(); }

}  // namespace

bool EnsurePrivateFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // lstat does not follow a link in the last place, so a link fails the folder test below even
    // when it points to a folder.
    if (::lstat(native.constData(), &st) != 0) {
        if (errno != ENOENT) {
            SetLastError(ErrorFromErrno(errno));
            return false;
        }
        const QString parent = QFileInfo(path).absolutePath();
        // The result is not needed: if a parent is still missing, mkdir fails and reports it.
        if (parent != path) QDir().mkpath(parent);
        // EEXIST means that another process made the entry in between; the second lstat then
        // examines whatever is there.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
            SetLastError(ErrorFromErrno(errno));
            return false;
        }
        if (::lstat(native.constData(), &st) != 0) {
            SetLastError(ErrorFromErrno(errno));
            return false;
        }
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // Reached only for the user's own folder: 0755, for instance, is tightened to 0700.
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    return true;
}

QString RuntimeFolder() {
    QString path = envPath("TAVRIN_RUNTIME_DIR");
    if (path.isEmpty()) {
        const QString xdg = envPath("XDG_RUNTIME_DIR");
        path = xdg.isEmpty() ? QStringLiteral("/tmp/tavrin-%1").arg(::geteuid())
                             : xdg + QStringLiteral("/tavrin");
    }
    // cleanPath also drops a trailing slash, which would make lstat follow a link.
    return privateOrEmpty(QDir::cleanPath(path));
}

QString ConfigFolder() {
    QString path = envPath("TAVRIN_CONFIG_DIR");
    if (path.isEmpty()) {
        const QString xdg = envPath("XDG_CONFIG_HOME");
        path = (xdg.isEmpty() ? homePath() + QStringLiteral("/.config") : xdg) + QStringLiteral("/tavrin");
    }
    return privateOrEmpty(QDir::cleanPath(path));
}

QString GetTempPath() {
    const QString xdg = envPath("XDG_CACHE_HOME");
    const QString base =
        (xdg.isEmpty() ? homePath() + QStringLiteral("/.cache") : xdg) + QStringLiteral("/tavrin");
    // The tavrin folder itself is private too, so nobody can swap tmp/ for a link of theirs.
    if (!EnsurePrivateFolder(QDir::cleanPath(base))) return {};
    const QString tmp = QDir::cleanPath(base + QStringLiteral("/tmp"));
    return EnsurePrivateFolder(tmp) ? tmp + QLatin1Char('/') : QString();
}

QString GetModuleFileName() {
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    const QString dir = envPath("TAVRIN_PROGRAM_DIR");
    if (dir.isEmpty()) return exe;
    // With /opt/t set and /build/foo running, the result is /opt/t/foo.
    return QDir::cleanPath(dir) + QLatin1Char('/') + QFileInfo(exe).fileName();
}

}  // namespace platform::win
