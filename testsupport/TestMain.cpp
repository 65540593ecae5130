// Shared main for every test binary: a QApplication (offscreen unless a display is asked for)
// and private per-user folders, so tests never touch the user's own profile, registry or
// temporary folder and can run in parallel.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

namespace {
// True when this process chose the folder.
bool sandboxFolder(const char* variable, const QString& root, const char* sub) {
    if (qEnvironmentVariableIsSet(variable)) return false;  // a parent test process chose it already
    const QString path = root + QLatin1Char('/') + QLatin1String(sub);
    QDir().mkpath(path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv(variable, QFile::encodeName(path));
    return true;
}

// Programs a failed test left running, started by the code under test and so no children of
// this process, would hold ctest's output pipe open and the run would never end. They are
// known by the sandbox folder they inherited.
void endLeftPrograms(const QByteArray& marker) {
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const pid_t pid = entry.toInt(&isPid);
        if (!isPid || pid == getpid()) continue;
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!environment.open(QIODevice::ReadOnly)) continue;
        if (environment.readAll().split('\0').contains(marker)) kill(pid, SIGKILL);
    }
}
}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir sandbox(QDir::tempPath() + QStringLiteral("/tavrin-test-XXXXXX"));
    const bool ownSandbox = sandboxFolder("TAVRIN_CONFIG_DIR", sandbox.path(), "config");
    const QByteArray marker = "TAVRIN_CONFIG_DIR=" + qgetenv("TAVRIN_CONFIG_DIR");
    sandboxFolder("TAVRIN_RUNTIME_DIR", sandbox.path(), "run");
    sandboxFolder("XDG_CACHE_HOME", sandbox.path(), "cache");
    // Start-at-login entries go below XDG_CONFIG_HOME.
    sandboxFolder("XDG_CONFIG_HOME", sandbox.path(), "xdg-config");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (ownSandbox) endLeftPrograms(marker);
    return result;
}
