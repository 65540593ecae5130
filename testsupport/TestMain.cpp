// Shared main for every test binary: a QApplication (offscreen unless a display is asked for)
// and private per-user folders, so tests never touch the user's own profile, registry or
// temporary folder and can run in parallel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

namespace {
void sandboxFolder(const char* variable, const QString& root, const char* sub) {
    if (qEnvironmentVariableIsSet(variable)) return;  // a parent test process chose it already
    const QString path = root + QLatin1Char('/') + QLatin1String(sub);
    QDir().mkpath(path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv(variable, QFile::encodeName(path));
}
}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir sandbox(QDir::tempPath() + QStringLiteral("/tavrin-test-XXXXXX"));
    sandboxFolder("TAVRIN_CONFIG_DIR", sandbox.path(), "config");
    sandboxFolder("TAVRIN_RUNTIME_DIR", sandbox.path(), "run");
    sandboxFolder("XDG_CACHE_HOME", sandbox.path(), "cache");
    // Start-at-login entries go below XDG_CONFIG_HOME.
    sandboxFolder("XDG_CONFIG_HOME", sandbox.path(), "xdg-config");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
