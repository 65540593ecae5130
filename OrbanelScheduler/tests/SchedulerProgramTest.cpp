// The real scheduler program, started and driven from this process.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "common/control/ControlProtocol.h"
#include "platform/win/Registry.h"
#include "platform/win/Window.h"

using namespace platform::win;

namespace {

// Starts a copy of the built scheduler as a separate process and drives it from outside, through
// its window, its start-at-login value and its process state. The steps build on each other: the
// second start is judged by the window the first one made and by the login value deleted in
// between. kQuit has to come last, since it ends the program, which closing the window does not.
constexpr UINT kQuit = 0x8006;
const QString kRun = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");

// The environment variable names the build folder; without it the program is looked for in bin,
// next to the test's own folder.
QString BuiltProgram() {
    const QString folder = qEnvironmentVariable(
        "TAVRIN_PROGRAM_DIR", QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"));
    return folder + QStringLiteral("/TavrinScheduler");
}

QString StartValue() {
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRun, 0, KEY_READ, &key) != LONG(ERROR_SUCCESS))
        return QStringLiteral("<none>");
    char16_t buffer[1024] = {};
    DWORD size = sizeof(buffer);
    DWORD type = 0;
    const LONG rc = RegQueryValueExW(key, QStringLiteral("VQ"), &type, buffer, &size);
    RegCloseKey(key);
    return rc == LONG(ERROR_SUCCESS) ? QString::fromUtf16(buffer) : QStringLiteral("<none>");
}

// Looks every 20 ms for up to 20 s and returns 0 if no window with the caption turned up.
HWND WaitForWindow() {
    QDeadlineTimer deadline(20000);
    HWND hwnd = 0;
    while ((hwnd = FindWindowW(QString(), CAPTION_SCHEDULER)) == 0 && !deadline.hasExpired())
        QThread::msleep(20);
    return hwnd;
}

}  // namespace

TEST(SchedulerProgram, OneInstanceNamesItsFolderForLoginAndEndsOnlyWhenAsked) {
    // A program folder of its own, the program under another file name.
    QTemporaryDir folder;
    // The new file name shows that the login value is made from the folder and the fixed name
    // TavrinScheduler.exe, not from the name of the file started.
    const QString copy = folder.filePath(QStringLiteral("RenamedScheduler"));
    ASSERT_TRUE(QFile::copy(BuiltProgram(), copy));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without the variable the program takes the folder it was started from as its own.
    env.remove(QStringLiteral("TAVRIN_PROGRAM_DIR"));

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(copy, {});
    ASSERT_TRUE(first.waitForStarted(10000));
    const HWND hwnd = WaitForWindow();
    ASSERT_NE(hwnd, 0);

    const QString expected = QLatin1Char('"') + folder.path() + QStringLiteral("/TavrinScheduler.exe\"");
    EXPECT_EQ(StartValue(), expected);
    // The Run value also appears as an autostart entry, whose Exec line holds the same quoted
    // path.
    QFile entry(qEnvironmentVariable("XDG_CONFIG_HOME") +
                QStringLiteral("/autostart/tavrin-hklm-vq.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(entry.readAll())
                    .contains(QStringLiteral("\nExec=\"") + folder.path() +
                              QStringLiteral("/TavrinScheduler.exe\"\n")));

    HKEY key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRun, 0, KEY_ALL_ACCESS, &key), LONG(ERROR_SUCCESS));
    // Deleted so that a value written by the second start would show.
    ASSERT_EQ(RegDeleteValueW(key, QStringLiteral("VQ")), LONG(ERROR_SUCCESS));
    RegCloseKey(key);
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(copy, {});
    ASSERT_TRUE(second.waitForFinished(20000)) << "a second start ends at once";
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(StartValue(), QStringLiteral("<none>")) << "without writing the registry";
    EXPECT_EQ(FindWindowW(QString(), CAPTION_SCHEDULER), hwnd) << "nor making a window";

    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    SendMessageW(hwnd, WM_NULL, 0, 0);
    EXPECT_EQ(first.state(), QProcess::Running) << "closing the window does not end it";
    EXPECT_TRUE(IsWindow(hwnd));

    EXPECT_EQ(SendMessageW(hwnd, kQuit, 0, 0), 1);
    EXPECT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    // Still running here means that the wait above timed out.
    if (first.state() != QProcess::NotRunning) first.kill();
}
