// Start-at-login values of the registry and the desktop autostart entries that mirror them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/win/Autostart_p.h"
#include "platform/win/Registry.h"

using namespace platform::win;

namespace {

const QString kRun = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");

QString autostartFolder() { return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart"); }

QString entryText(RegistryHive hive, const QString& name) {
    QFile f(detail::AutostartEntryPath(hive, name));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<none>");
}

LONG setText(const HKEY& key, const QString& name, const QString& text) {
    // The size is in bytes and includes the terminating null: "abc" gives (3 + 1) * 2 = 8.
    return RegSetValueExW(key, name, REG_SZ, text.utf16(), DWORD((text.size() + 1) * 2));
}

}  // namespace

TEST(Autostart, RunValuesOfBothHivesWriteAndRemoveOneEntryEach) {
    // Stops before anything is written unless the configuration folder is a temporary one;
    // otherwise the test would change the real login entries of whoever runs it.
    ASSERT_TRUE(autostartFolder().startsWith(QDir::tempPath())) << "tests keep their entries private";
    QTemporaryDir programs;
    const QString built = programs.filePath(QStringLiteral("TavrinScheduler"));
    QFile exe(built);
    ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
    exe.close();
    exe.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    HKEY machine, user, other;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRun, &machine), LONG(ERROR_SUCCESS));
    // Another letter case and a trailing backslash must still lead to the Run key, or the user
    // entry checked below would not appear.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER,
                              QStringLiteral("software\\microsoft\\windows\\currentversion\\run\\"), &user),
              LONG(ERROR_SUCCESS));
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Tavrin"), &other),
              LONG(ERROR_SUCCESS));

    // The value names TavrinScheduler.exe while only TavrinScheduler exists on disk, so the
    // expected Exec line has the suffix removed.
    ASSERT_EQ(setText(machine, QStringLiteral("VQ"), QLatin1Char('"') + built + QStringLiteral(".exe\"")),
              LONG(ERROR_SUCCESS));
    EXPECT_EQ(entryText(RegistryHive::LocalMachine, QStringLiteral("VQ")),
              QStringLiteral("[Desktop Entry]\nType=Application\nName=VQ\nExec=\"") + built +
                  QStringLiteral("\"\nX-GNOME-Autostart-enabled=true\n"))
        << "the .exe name starts the program as built";
    EXPECT_EQ(entryText(RegistryHive::CurrentUser, QStringLiteral("VQ")), QStringLiteral("<none>"));

    ASSERT_EQ(setText(user, QStringLiteral("VQ"), QStringLiteral("/opt/a b/run.sh --x")),
              LONG(ERROR_SUCCESS));
    // The value was set as VQ and is looked up as vq, so the entry's path must not depend on the
    // case of the name.
    EXPECT_TRUE(entryText(RegistryHive::CurrentUser, QStringLiteral("vq"))
                    .contains(QStringLiteral("Exec=\"/opt/a\" \"b/run.sh\" \"--x\"")))
        << "an unquoted blank ends the program, as Windows reads it";
    ASSERT_EQ(setText(other, QStringLiteral("VQ"), QStringLiteral("/bin/true")), LONG(ERROR_SUCCESS));
    // The two files are the VQ entries of the two hives; the value just set under SOFTWARE\Tavrin
    // must not add a third.
    EXPECT_EQ(QDir(autostartFolder()).entryList(QDir::Files).size(), 2) << "only the Run keys start at login";

    ASSERT_EQ(RegDeleteValueW(machine, QStringLiteral("vq")), LONG(ERROR_SUCCESS));
    EXPECT_EQ(entryText(RegistryHive::LocalMachine, QStringLiteral("VQ")), QStringLiteral("<none>"));
    // Deletes an ancestor of the Run key rather than the value itself, so the entry must also go
    // when its value disappears along with a whole tree.
    ASSERT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, QStringLiteral("Software\\Microsoft\\Windows")),
              LONG(ERROR_SUCCESS));
    EXPECT_EQ(entryText(RegistryHive::CurrentUser, QStringLiteral("VQ")), QStringLiteral("<none>"));
}

TEST(Autostart, ExecLinesQuoteWhatTheFormatReserves) {
    // A dollar sign or backquote gets two backslashes in the file because a desktop entry is
    // unescaped twice, first as a string and then as a quoted argument. A percent sign is doubled
    // since a single one starts a field code. Text touching a closing quote joins the same
    // argument, so "/opt/back\slash"x becomes /opt/back/slashx, and a blank command gives an empty
    // line.
    struct Case {
        QString command;
        QString exec;
    } cases[] = {
        {QStringLiteral("\"/opt/My Apps/prog\""), QStringLiteral("\"/opt/My Apps/prog\"")},
        {QStringLiteral("\"/opt/p$x`y\" 100%"), QStringLiteral("\"/opt/p\\\\$x\\\\`y\" \"100%%\"")},
        {QStringLiteral("C:\\Tavrin\\prog.exe \"two words\""),
         QStringLiteral("\"C:/Tavrin/prog.exe\" \"two words\"")},
        {QStringLiteral("\"/opt/back\\slash\"x"), QStringLiteral("\"/opt/back/slashx\"")},
        {QStringLiteral("   "), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detail::DesktopExecLine(c.command), c.exec) << c.command.toStdString();
}

TEST(Autostart, ACommandWithALineBreakGetsNoEntry) {
    HKEY machine;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRun, &machine), LONG(ERROR_SUCCESS));
    // A valid entry is made first, so the check below proves that the bad command removes an
    // existing entry and not merely that it writes none.
    ASSERT_EQ(setText(machine, QStringLiteral("VQ"), QStringLiteral("/bin/true")), LONG(ERROR_SUCCESS));
    // Copied as it stands, the text after the break would become a second Exec line. Setting the
    // value still succeeds; only the desktop entry is withheld.
    ASSERT_EQ(setText(machine, QStringLiteral("VQ"), QStringLiteral("/bin/true\nExec=/bin/evil")),
              LONG(ERROR_SUCCESS));
    EXPECT_EQ(entryText(RegistryHive::LocalMachine, QStringLiteral("VQ")), QStringLiteral("<none>"));
    // A value name with slashes and dots still gets an entry, and its path must start with the
    // autostart folder and the hive's prefix.
    ASSERT_EQ(setText(machine, QStringLiteral("../../x"), QStringLiteral("/bin/true")), LONG(ERROR_SUCCESS));
    EXPECT_TRUE(detail::AutostartEntryPath(RegistryHive::LocalMachine, QStringLiteral("../../x"))
                    .startsWith(autostartFolder() + QStringLiteral("/tavrin-hklm-")));
    EXPECT_TRUE(
        QFile::exists(detail::AutostartEntryPath(RegistryHive::LocalMachine, QStringLiteral("../../x"))));
}
