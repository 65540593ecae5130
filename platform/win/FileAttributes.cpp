#include "platform/win/FileAttributes.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <QFile>
#include <cerrno>

namespace platform::win {

namespace {

const char kAttributeName[] = "user.tavrin.attributes";

// The modification time and the size: a write within the clock's granularity still changes one
// of them unless it rewrote the same number of bytes.
QByteArray modificationStamp(const struct stat& st) {
    return QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qint64(st.st_mtim.tv_nsec)) + ' ' + QByteArray::number(qint64(st.st_size));
}

}  // namespace

DWORD GetFileAttributesW(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (path.isEmpty() || ::stat(name.constData(), &st) != 0) {
        SetLastError(path.isEmpty() ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    SetLastError(ERROR_SUCCESS);
    if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
    char stored[64];
    const ssize_t size = ::getxattr(name.constData(), kAttributeName, stored, sizeof stored);
    // Cleared only while the file is as it was when cleared.
    if (size > 0 && QByteArray(stored, qsizetype(size)) == modificationStamp(st))
        return FILE_ATTRIBUTE_NORMAL;
    return FILE_ATTRIBUTE_ARCHIVE;
}

bool SetFileAttributesW(const QString& path, DWORD attributes) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (path.isEmpty() || ::stat(name.constData(), &st) != 0) {
        SetLastError(path.isEmpty() ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        SetLastError(ERROR_SUCCESS);
        return true;  // folders and other entries keep what they have
    }
    if ((attributes & FILE_ATTRIBUTE_ARCHIVE) != 0) {
        if (::removexattr(name.constData(), kAttributeName) != 0 && errno != ENODATA) {
            SetLastError(ErrorFromErrno(errno));
            return false;
        }
    } else {
        const QByteArray stamp = modificationStamp(st);
        if (::setxattr(name.constData(), kAttributeName, stamp.constData(), std::size_t(stamp.size()), 0) !=
            0) {
            SetLastError(ErrorFromErrno(errno));
            return false;
        }
    }
    SetLastError(ERROR_SUCCESS);
    return true;
}

}  // namespace platform::win
