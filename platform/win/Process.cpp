/*
 * Starts children with posix_spawn and translates their wait status into Windows-style wait
 * results and exit codes. ShellExecuteA fills the structure for ShellExecuteExW, which chooses
 * between running the file itself and handing it to xdg-open, then calls spawn and wraps the new
 * pid in a ProcessHandle. The waiting and exit code calls go through that handle. A child can be
 * reaped just once, so whichever call reaps it stores the result, and later calls answer from the
 * stored result. GetCommandLineW stands apart and reads the calling process's own arguments.
 */
#include "platform/win/Process.h"

#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win/Ansi.h"
#include "platform/win/Folders.h"

extern char** environ;

namespace platform::win {

class ProcessHandle {
public:
    // Where the kernel gives no pidfd, m_pidfd is -1 and timed waits fall back to
    // pollWithoutPidfd.
    explicit ProcessHandle(pid_t pid) : m_pid(pid), m_pidfd(int(::syscall(SYS_pidfd_open, pid, 0))) {}

    // An ended child stays a zombie until its parent waits for it, so a handle dropped early
    // leaves that to a detached thread. The thread takes a copy of the pid because this object is
    // gone by the time it runs.
    ~ProcessHandle() {
        if (m_pidfd >= 0) ::close(m_pidfd);
        if (!m_reaped) {
            const pid_t pid = m_pid;
            std::thread([pid] {
                int status = 0;
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
            }).detach();
        }
    }

    pid_t pid() const { return m_pid; }

    // Reaps the process when it has ended within the time; true once it has.
    bool wait(DWORD milliseconds) {
        // Held through the whole wait, so two threads cannot both reap the pid; the later one
        // finds m_reaped set and returns at once.
        std::lock_guard lock(m_mutex);
        if (m_reaped) return true;
        if (m_pidfd >= 0 && milliseconds != INFINITE) {
            // The pidfd becomes readable when the process ends, so poll supplies the timeout that
            // waitpid lacks. Its timeout is an int, hence the cap at 0x7FFFFFFF; 0 just tests the
            // state.
            pollfd p{m_pidfd, POLLIN, 0};
            int rc;
            do {
                rc = ::poll(&p, 1, int(std::min<DWORD>(milliseconds, 0x7FFFFFFF)));
            } while (rc < 0 && errno == EINTR);
            if (rc == 0) return false;
        } else if (milliseconds != INFINITE) {
            return pollWithoutPidfd(milliseconds);
        }
        int status = 0;
        pid_t rc;
        do {
            rc = ::waitpid(m_pid, &status, 0);
        } while (rc < 0 && errno == EINTR);
        record(rc, status);
        return true;
    }

    // Does not block on the child: WNOHANG makes waitpid return 0 while it runs. Recorded codes
    // stay within 0 to 255, so STILL_ACTIVE (259) cannot be mistaken for a real exit code.
    bool exitCode(DWORD* code) {
        std::lock_guard lock(m_mutex);
        if (!m_reaped) {
            int status = 0;
            const pid_t rc = ::waitpid(m_pid, &status, WNOHANG);
            if (rc == 0) {
                *code = STILL_ACTIVE;
                return true;
            }
            record(rc, status);
        }
        *code = m_exitCode;
        return true;
    }

private:
    // Tests before it sleeps, so a time of 0 still checks once. The time is rounded up to steps of
    // 10 ms: 25 ms gives checks at 0, 10, 20 and 30, then false.
    bool pollWithoutPidfd(DWORD milliseconds) {
        for (DWORD waited = 0;; waited += 10) {
            int status = 0;
            const pid_t rc = ::waitpid(m_pid, &status, WNOHANG);
            if (rc != 0) {
                record(rc, status);
                return true;
            }
            if (waited >= milliseconds) return false;
            ::usleep(10000);
        }
    }

    // Callers hold m_mutex. A failed waitpid has no status to decode and counts as ended with code
    // 0; a child killed by signal 9 gives 128 + 9 = 137.
    void record(pid_t rc, int status) {
        m_reaped = true;
        if (rc < 0)
            m_exitCode = 0;
        else if (WIFEXITED(status))
            m_exitCode = DWORD(WEXITSTATUS(status));
        else if (WIFSIGNALED(status))
            m_exitCode = DWORD(128 + WTERMSIG(status));
    }

    // Guards m_reaped and m_exitCode; the pid and the pidfd are fixed at construction.
    std::mutex m_mutex;
    const pid_t m_pid;
    const int m_pidfd;
    bool m_reaped = false;
    DWORD m_exitCode = 0;
};

namespace {

bool spawn(const QString& program, const QStringList& args, const QString& directory, pid_t* pid) {
    // Owns the bytes that argv points into, so it must stay unchanged until posix_spawn has
    // returned.
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(program));
    for (const QString& a : args) storage.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray dir = QFile::encodeName(directory);
    // The folder change happens in the child before the program is loaded, so a relative program
    // path would be looked up from the new folder. ShellExecuteExW therefore passes absolute
    // paths.
    if (!directory.isEmpty()) posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with default signal handling, whatever its starter changed.
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    // Without these flags the signal set and mask stored in attr would be ignored.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const int rc = posix_spawn(pid, storage.front().constData(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so rc is translated here and not errno.
    if (rc != 0) {
        SetLastError(ErrorFromErrno(rc));
        return false;
    }
    return true;
}

bool isAddress(const QString& file) {
    // The scheme needs at least two characters before the colon, which keeps drive letters out:
    // "mailto:x" matches, "C:\Docs" does not.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(file).hasMatch() && !file.startsWith(QLatin1Char('/'));
}

}  // namespace

bool ShellExecuteExW(SHELLEXECUTEINFOW* info) {
    if (info == nullptr || info->cbSize != sizeof(SHELLEXECUTEINFOW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // Cleared before anything can fail, so a reused structure does not keep the handle of an
    // earlier start.
    info->hProcess.reset();
    if (!info->lpVerb.isEmpty() && info->lpVerb.compare(QLatin1String("open"), Qt::CaseInsensitive) != 0) {
        SetLastError(ERROR_NO_ASSOCIATION);
        return false;
    }
    QString program;
    QStringList args;
    if (isAddress(info->lpFile)) {
        program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        args << info->lpFile;
    } else {
        QFileInfo fi(info->lpFile);
        // The suite names its programs as Windows does ("TavrinScheduler.exe"); here they are
        // built without the extension.
        if (!fi.exists() && fi.suffix().compare(QLatin1String("exe"), Qt::CaseInsensitive) == 0) {
            // Dropping four characters turns "TavrinScheduler.exe" into "TavrinScheduler"; fi
            // changes only if that is a program that can run, otherwise the error below concerns
            // the name as given.
            const QFileInfo bare(info->lpFile.chopped(4));
            if (bare.isFile() && bare.isExecutable()) fi = bare;
        }
        if (info->lpFile.isEmpty() || !fi.exists()) {
            SetLastError(info->lpFile.isEmpty() || fi.dir().exists() ? ERROR_FILE_NOT_FOUND
                                                                     : ERROR_PATH_NOT_FOUND);
            return false;
        }
        // Folders usually carry the execute bit too, so isFile is needed to send them to the
        // opener.
        if (fi.isFile() && fi.isExecutable()) {
            program = fi.absoluteFilePath();
            if (!info->lpParameters.isEmpty()) args << info->lpParameters;
        } else {
            program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
            args << fi.absoluteFilePath();
        }
    }
    // Empty only when xdg-open was not found.
    if (program.isEmpty()) {
        SetLastError(ERROR_NO_ASSOCIATION);
        return false;
    }
    pid_t pid = 0;
    if (!spawn(program, args, info->lpDirectory, &pid)) return false;
    // Made even when the caller wants no handle: its destructor then reaps the child in the
    // background.
    auto handle = std::make_shared<ProcessHandle>(pid);
    if ((info->fMask & SEE_MASK_NOCLOSEPROCESS) != 0) info->hProcess = std::move(handle);
    SetLastError(ERROR_SUCCESS);
    return true;
}

std::intptr_t ShellExecuteA(HWND hwnd, const char* verb, const char* file, const char* parameters,
                            const char* directory, int show) {
    // A null pointer becomes an empty string, which ShellExecuteExW takes as the "open" verb, no
    // parameters or the caller's folder.
    const auto text = [](const char* s) { return s == nullptr ? QString() : AnsiToString(QByteArray(s)); };
    SHELLEXECUTEINFOW info;
    info.hwnd = hwnd;
    info.lpVerb = text(verb);
    info.lpFile = text(file);
    info.lpParameters = text(parameters);
    info.lpDirectory = text(directory);
    info.nShow = show;
    if (ShellExecuteExW(&info)) return 33;
    return std::intptr_t(GetLastError());
}

DWORD WaitForSingleObject(const HANDLE& process, DWORD milliseconds) {
    if (!process) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return process->wait(milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

bool GetExitCodeProcess(const HANDLE& process, DWORD* exitCode) {
    if (!process || exitCode == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return process->exitCode(exitCode);
}

int GetProcessId(const HANDLE& process) { return process ? int(process->pid()) : 0; }

QString GetCommandLineW() {
    QFile f(QStringLiteral("/proc/self/cmdline"));
    QStringList args;
    if (f.open(QIODevice::ReadOnly)) {
        // Arguments are separated by zero bytes, and piece 0 is the program name, which
        // GetModuleFileName replaces below. The pieces "prog", "-x 1" and "" thus give the quoted
        // path, a blank and -x 1.
        const QList<QByteArray> parts = f.readAll().split('\0');
        for (qsizetype i = 1; i < parts.size(); ++i) {
            // The list ends with an empty piece after the last terminating zero.
            if (i == parts.size() - 1 && parts[i].isEmpty()) break;
            args << QString::fromUtf8(parts[i]);
        }
    }
    QString line = QLatin1Char('"') + GetModuleFileName() + QLatin1Char('"');
    if (!args.isEmpty()) line += QLatin1Char(' ') + args.join(QLatin1Char(' '));
    return line;
}

}  // namespace platform::win
