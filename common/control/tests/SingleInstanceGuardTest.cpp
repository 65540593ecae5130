/*
 * Checks that a named mutex tells a second instance that a first one exists, both across processes
 * and within one. The first test lets a peer process hold the mutex and kills it; the second uses
 * the functions that keep handle and code in the caller's variables. In both, the name must be
 * free again once its last holder is gone.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>

#include "common/control/ControlProtocol.h"
#include "common/control/SingleInstanceGuard.h"

TEST(SingleInstanceGuard, SecondInstanceSeesTheMutexUntilTheFirstDies) {
    QProcess first;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAVRIN_WIN_PEER"), QStringLiteral("mutex:") + MUTEX_RUN_NOW);
    first.setProcessEnvironment(env);
    first.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tavrin_win_peer"), {});
    ASSERT_TRUE(first.waitForStarted(10000));
    // Waits up to 100 times 100 ms for the peer's line, which tells that it has the mutex; a guard
    // made earlier could be the first itself.
    for (int i = 0; i < 100 && !first.canReadLine(); ++i) first.waitForReadyRead(100);
    ASSERT_EQ(first.readLine().trimmed(), QByteArray("error=0"));

    {
        // The inner scope closes these guards before the peer dies, since a handle still open here
        // would keep the mutex in existence for the last check.
        SingleInstanceGuard second(MUTEX_RUN_NOW);
        EXPECT_TRUE(second.IsAlreadyRunning());
        EXPECT_EQ(second.errorCode(), platform::win::ERROR_ALREADY_EXISTS);
        SingleInstanceGuard other(MUTEX_SCHEDULER);
        EXPECT_FALSE(other.IsAlreadyRunning()) << "each program has its own mutex";
    }
    ::kill(pid_t(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(10000));
    SingleInstanceGuard after(MUTEX_RUN_NOW);
    EXPECT_FALSE(after.IsAlreadyRunning());
    EXPECT_EQ(after.errorCode(), platform::win::ERROR_SUCCESS);
}

TEST(SingleInstanceGuard, TheTwoVariableFormKeepsHandleAndCode) {
    platform::win::MutexHandle mutex;
    // Starts as a value other than the expected one, so the check proves that the call wrote it.
    platform::win::DWORD code = 1;
    InitSingleInstanceMutex(MUTEX_ZIP_COMPRESSION, mutex, code);
    EXPECT_TRUE(mutex);
    EXPECT_EQ(code, platform::win::ERROR_SUCCESS);
    platform::win::MutexHandle second;
    platform::win::DWORD secondCode = 0;
    InitSingleInstanceMutex(MUTEX_ZIP_COMPRESSION, second, secondCode);
    EXPECT_EQ(secondCode, platform::win::ERROR_ALREADY_EXISTS);
    CloseSingleInstanceMutex(second);
    CloseSingleInstanceMutex(mutex);
    EXPECT_FALSE(mutex);
    InitSingleInstanceMutex(MUTEX_ZIP_COMPRESSION, mutex, code);
    EXPECT_EQ(code, platform::win::ERROR_SUCCESS);
}
