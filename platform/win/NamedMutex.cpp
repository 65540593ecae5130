#include "platform/win/NamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <QUrl>
#include <cerrno>

#include "platform/win/Folders.h"

namespace platform::win {

NamedMutex::~NamedMutex() {
    if (m_fd >= 0) ::close(m_fd);  // closing the descriptor drops the flock
}

MutexHandle CreateMutexW(const QString& name) {
    const QString folder = RuntimeFolder();
    if (folder.isEmpty()) return nullptr;
    // Percent-encoding keeps names such as "Global\{...}" one file each, apart from each other.
    const QString file = folder + QStringLiteral("/mutex-") +
                         QString::fromLatin1(QUrl::toPercentEncoding(name, "{}-_.")) +
                         QStringLiteral(".lock");
    // Close-on-exec: a started program must not keep its starter's mutex alive.
    const int fd =
        ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        SetLastError(ErrorFromErrno(errno));
        return nullptr;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        SetLastError(ERROR_SUCCESS);
        return MutexHandle(new NamedMutex(name, fd, true));
    }
    if (errno == EWOULDBLOCK) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return MutexHandle(new NamedMutex(name, fd, false));
    }
    SetLastError(ErrorFromErrno(errno));
    ::close(fd);
    return nullptr;
}

}  // namespace platform::win
