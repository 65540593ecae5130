/*
 * Tests named mutexes and program starts against real child processes. Mutex holders run as
 * PeerProcess objects that report the creation error on a line, while the shell tests start the
 * same peer through ShellExecuteExW and follow it by its process handle. Results pass back through
 * exit codes, a file or printed lines, so a test waits for the peer before it reads them.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "PeerProcess.h"
#include "platform/win/NamedMutex.h"
#include "platform/win/Process.h"

using namespace platform::win;
using wintest::peerPath;
using wintest::PeerProcess;

namespace {

// Starts the peer through the shell with a mode in its environment.
bool startPeer(const QString& mode, const QString& parameters, SHELLEXECUTEINFOW& info) {
    // The child inherits this process's environment, so the mode is set just before the start and
    // removed right after, whether or not the start worked.
    qputenv("TAVRIN_WIN_PEER", mode.toUtf8());
    // SEE_MASK_NOCLOSEPROCESS asks for hProcess to be filled in, which the callers need for
    // waiting and for the exit code.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = QStringLiteral("open");
    info.lpFile = peerPath();
    info.lpParameters = parameters;
    const bool ok = ShellExecuteExW(&info);
    qunsetenv("TAVRIN_WIN_PEER");
    return ok;
}

}  // namespace

TEST(NamedMutex, HeldByAnotherProcessIsRefusedUntilItsHolderDies) {
    const QString name = QStringLiteral("Global\\{719967F0-DCC6-49b5-9C61-DE91175C4187}");
    PeerProcess holder(QStringLiteral("mutex:") + name);
    // Reading the line also makes sure the mutex exists before the second process tries the name.
    ASSERT_EQ(holder.readLine(), QStringLiteral("error=0"));

    PeerProcess second(QStringLiteral("mutex:") + name);
    // 183 is the value of ERROR_ALREADY_EXISTS.
    EXPECT_EQ(second.readLine(), QStringLiteral("error=183"));
    second.kill();

    MutexHandle here = CreateMutexW(name);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(here);
    // A taken name still gives a valid handle, so callers have to look at the error or at owns()
    // to learn that they came second.
    EXPECT_FALSE(here->owns());
    // Closed before the holder dies, so no handle of this process is left when the name is created
    // again.
    here.reset();

    // SIGKILL gives the holder no chance to release anything, so the name has to become free
    // through the death of the process alone.
    holder.kill();
    MutexHandle after = CreateMutexW(name);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->owns());
}

TEST(NamedMutex, NamesAreKeptApartAndReleasedOnClose) {
    MutexHandle a = CreateMutexW(QStringLiteral("Global\\one"));
    ASSERT_EQ(GetLastError(), ERROR_SUCCESS);
    // The names differ only in slash and backslash, so a mapping that replaced both with the same
    // character would make them collide.
    MutexHandle b = CreateMutexW(QStringLiteral("Global/one"));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "a different name must not collide";
    MutexHandle again = CreateMutexW(QStringLiteral("Global\\one"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS) << "the same process sees it too";
    again.reset();
    CloseHandle(a);
    MutexHandle reopened = CreateMutexW(QStringLiteral("Global\\one"));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
}

TEST(ShellExecute, StartedProgramIsWaitedForAndGivesItsExitCode) {
    SHELLEXECUTEINFOW info;
    ASSERT_TRUE(startPeer(QStringLiteral("exit:7"), QString(), info));
    ASSERT_TRUE(info.hProcess);
    EXPECT_GT(GetProcessId(info.hProcess), 0);
    ASSERT_EQ(WaitForSingleObject(info.hProcess, 20000), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 7u);
}

TEST(ShellExecute, AWindowsProgramNameFindsTheProgramBuiltWithoutItsExtension) {
    QTemporaryDir dir;
    const QString bare = dir.filePath(QStringLiteral("TavrinScheduler"));
    ASSERT_TRUE(QFile::copy(peerPath(), bare));
    SHELLEXECUTEINFOW info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = QStringLiteral("open");
    // The copy above has no extension, so the start succeeds only if the name is also tried
    // without ".exe".
    info.lpFile = bare + QStringLiteral(".exe");
    info.lpParameters = QStringLiteral("exit:3");
    ASSERT_TRUE(ShellExecuteExW(&info));
    ASSERT_EQ(WaitForSingleObject(info.hProcess, 20000), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 3u);
}

TEST(ShellExecute, ProgramReceivesItsCommandLineInTheOriginalForm) {
    QTemporaryDir dir;
    struct Case {
        QString parameters;
        QString expectedTail;
    };
    // The text after the quoted program path is one space and the parameters unchanged, even with
    // an unpaired quote. Empty parameters add no space.
    const Case cases[] = {
        {QStringLiteral("Run Now"), QStringLiteral(" Run Now")},
        {QStringLiteral("Update Link\"1311"), QStringLiteral(" Update Link\"1311")},
        {QStringLiteral("\"42"), QStringLiteral(" \"42")},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        // All cases use the same file; the peer truncates it on opening, and the wait below
        // ensures that it has finished writing.
        const QString out = dir.filePath(QStringLiteral("cmdline.txt"));
        SHELLEXECUTEINFOW info;
        ASSERT_TRUE(startPeer(QStringLiteral("cmdline:") + out, c.parameters, info));
        ASSERT_EQ(WaitForSingleObject(info.hProcess, 20000), WAIT_OBJECT_0);
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString line = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(line.startsWith(QLatin1Char('"'))) << line.toStdString();
        // Section 1 is the text between the first and second quote, which is the program path.
        EXPECT_TRUE(line.section(QLatin1Char('"'), 1, 1).endsWith(QStringLiteral("/tavrin_win_peer")))
            << line.toStdString();
        // The search from index 1 skips the opening quote and finds the closing one, so
        // "/x/tavrin_win_peer" Run Now leaves " Run Now".
        EXPECT_EQ(line.mid(line.indexOf(QLatin1Char('"'), 1) + 1), c.expectedTail) << line.toStdString();
    }
}

TEST(ShellExecute, FailedStartGivesTheSystemErrorAndItsText) {
    QTemporaryDir dir;
    QFile notExecutable(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(notExecutable.open(QIODevice::WriteOnly));
    notExecutable.close();
    struct Case {
        QString file;
        QString verb;
        DWORD error;
        QString text;
    };
    // A missing file in an existing folder and a missing folder give different errors. The last
    // case names a program that exists, so only the verb can be the cause.
    const Case cases[] = {
        {dir.filePath(QStringLiteral("TavrinRunNowPro.exe")), QStringLiteral("open"), ERROR_FILE_NOT_FOUND,
         QStringLiteral("The system cannot find the file specified.")},
        {dir.filePath(QStringLiteral("gone/TavrinRunNowPro.exe")), QStringLiteral("open"),
         ERROR_PATH_NOT_FOUND, QStringLiteral("The system cannot find the path specified.")},
        {peerPath(), QStringLiteral("print"), ERROR_NO_ASSOCIATION,
         QStringLiteral("No application is associated with the specified file for this operation.")},
    };
    for (const Case& c : cases) {
        SHELLEXECUTEINFOW info;
        info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
        info.lpVerb = c.verb;
        info.lpFile = c.file;
        EXPECT_FALSE(ShellExecuteExW(&info)) << c.file.toStdString();
        // The last error is read straight after the failed start, before another call can replace
        // it.
        EXPECT_EQ(GetLastError(), c.error) << c.file.toStdString();
        EXPECT_EQ(FormatMessage(GetLastError()), c.text);
        EXPECT_FALSE(info.hProcess);
    }
}

TEST(ShellExecute, WaitWithTimeLimitReportsARunningProcess) {
    SHELLEXECUTEINFOW info;
    // The mutex mode is used because that peer stays alive after its work, so the short wait must
    // run out.
    ASSERT_TRUE(startPeer(QStringLiteral("mutex:wait-test"), QString(), info));
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 50), WAIT_TIMEOUT);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    ::kill(GetProcessId(info.hProcess), SIGKILL);
    // The exit code stays STILL_ACTIVE until the process has ended, so this wait must come before
    // the second query.
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 20000), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    // A death by signal is reported as 128 plus the signal number, here 128 + 9 = 137.
    EXPECT_EQ(code, 128u + SIGKILL);
}
