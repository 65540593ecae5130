/*
 * Exercises the registry functions on keys and values: loading a stored hive, round trips,
 * enumeration, deletion and the 8-bit variants. Keys are created or opened first, then values are
 * written and read through the handles. Sizes are byte counts passed in and out, so they are set
 * to the buffer size before a read. Several tests use the same branch of HKEY_LOCAL_MACHINE, and
 * their enumeration checks count on finding only their own keys there.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include "platform/win/Folders.h"
#include "platform/win/Registry.h"

using namespace platform::win;

namespace {

QString queryText(const HKEY& key, const QString& name) {
    char16_t buffer[300] = {};
    DWORD size = sizeof(buffer);
    DWORD type = 0;
    if (RegQueryValueExW(key, name, &type, buffer, &size) != LONG(ERROR_SUCCESS) || type != REG_SZ)
        return QStringLiteral("<none>");
    return QString::fromUtf16(buffer);
}

// Every key below `key`, depth first, as "parent\child" paths.
QStringList keyTree(const HKEY& key, const QString& prefix = {}) {
    QStringList paths;
    QString name;
    // Indexes run from 0 until the call stops succeeding, which is also how the end of the list is
    // told.
    for (DWORD i = 0; RegEnumKeyExW(key, i, &name) == LONG(ERROR_SUCCESS); ++i) {
        paths.append(prefix + name);
        HKEY child;
        // A child that cannot be opened stays in the list but is not descended into.
        if (RegOpenKeyExW(key, name, 0, KEY_READ, &child) == LONG(ERROR_SUCCESS))
            paths += keyTree(child, prefix + name + QLatin1Char('\\'));
    }
    return paths;
}

}  // namespace

// QFile::copy does not replace an existing file, so the configuration folder must not hold an HKCU
// hive file yet. The copy is made before this test opens its first key.
TEST(Registry, AHiveFileWithKeysNoPathCanNameListsOnlyTheOthers) {
    // A key stored without a name opened its own parent again, so walking the tree never ended.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRIN_WIN_TEST_DATA "/registry-unnamed-key.json"),
                            ConfigFolder() + QStringLiteral("/registry-HKCU.json")));
    HKEY tavrin;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, QStringLiteral("Software\\Tavrin"), 0, KEY_READ, &tavrin),
              LONG(ERROR_SUCCESS));
    // Comparing the whole tree shows both that the walk ends and that the named key is still
    // listed.
    EXPECT_EQ(keyTree(tavrin), QStringList{QStringLiteral("Settings")});
    HKEY settings;
    ASSERT_EQ(RegOpenKeyExW(tavrin, QStringLiteral("Settings"), 0, KEY_READ, &settings), LONG(ERROR_SUCCESS));
    DWORD version = 0;
    DWORD size = sizeof version;
    EXPECT_EQ(RegQueryValueExW(settings, QStringLiteral("Version"), nullptr, &version, &size),
              LONG(ERROR_SUCCESS));
    EXPECT_EQ(version, 3u);
}

TEST(Registry, TextAndNumberValuesRoundTrip) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                              QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"), &key),
              LONG(ERROR_SUCCESS));
    const QString path = QStringLiteral("\"/opt/tavrin/TavrinScheduler.exe\"");
    // The size is in bytes and includes the terminating zero, hence (length + 1) * 2.
    ASSERT_EQ(RegSetValueExW(key, QStringLiteral("VQ"), REG_SZ, path.utf16(), DWORD((path.size() + 1) * 2)),
              LONG(ERROR_SUCCESS));
    const std::uint32_t three = 3;
    ASSERT_EQ(RegSetValueExW(key, QStringLiteral("LoadBehavior"), REG_DWORD, &three, 4), LONG(ERROR_SUCCESS));
    RegCloseKey(key);

    HKEY read;
    // The path is in lower case here, and the value name below too, because lookups must ignore
    // case.
    ASSERT_EQ(
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, QStringLiteral("software\\microsoft\\windows\\currentversion\\run"),
                      0, KEY_READ, &read),
        LONG(ERROR_SUCCESS));
    EXPECT_EQ(queryText(read, QStringLiteral("vq")), path);
    std::uint32_t number = 0;
    DWORD size = 4;
    DWORD type = 0;
    ASSERT_EQ(RegQueryValueExW(read, QStringLiteral("LoadBehavior"), &type, &number, &size),
              LONG(ERROR_SUCCESS));
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(number, 3u);

    const QString replaced = QStringLiteral("other");
    // The count leaves out the zero: "other" is passed as 10 bytes.
    ASSERT_EQ(
        RegSetValueExW(read, QStringLiteral("VQ"), REG_SZ, replaced.utf16(), DWORD(replaced.size() * 2)),
        LONG(ERROR_SUCCESS));
    EXPECT_EQ(queryText(read, QStringLiteral("VQ")), replaced) << "a missing terminating zero is added";

    HKEY otherHive;
    // The key was created under HKEY_LOCAL_MACHINE, so finding it here would mean that the two
    // hives share their keys.
    EXPECT_EQ(
        RegOpenKeyExW(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\Microsoft"), 0, KEY_READ, &otherHive),
        LONG(ERROR_FILE_NOT_FOUND));
}

TEST(Registry, SubKeysEnumerateInCreationOrder) {
    HKEY base;
    // The trailing backslash must not create a further key without a name.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Orbanel Atl\\"), &base),
              LONG(ERROR_SUCCESS));
    // The names are out of alphabetical order, so a sorted store would fail the comparison below.
    const QStringList names = {QStringLiteral("Zeta"), QStringLiteral("alpha"), QStringLiteral("Mid"),
                               QStringLiteral("10")};
    for (const QString& n : names) {
        HKEY sub;
        ASSERT_EQ(RegCreateKeyExW(base, n, &sub), LONG(ERROR_SUCCESS));
    }
    HKEY again;
    // Differs from "alpha" only in case, so it must open that key; the handle is used again after
    // the deletion.
    ASSERT_EQ(RegCreateKeyExW(base, QStringLiteral("ALPHA"), &again), LONG(ERROR_SUCCESS))
        << "opening an existing key adds none";
    QStringList seen;
    QString name;
    for (DWORD i = 0; RegEnumKeyExW(base, i, &name) == LONG(ERROR_SUCCESS); ++i) seen << name;
    EXPECT_EQ(seen, names);
    EXPECT_EQ(RegEnumKeyExW(base, DWORD(names.size()), &name), LONG(ERROR_NO_MORE_ITEMS));

    ASSERT_EQ(RegDeleteTreeW(base, QStringLiteral("alpha")), LONG(ERROR_SUCCESS));
    // A handle that was open before the deletion stays usable for calls but reports that its key
    // is gone.
    EXPECT_EQ(RegQueryValueExW(again, QStringLiteral("x"), nullptr, nullptr, nullptr),
              LONG(ERROR_KEY_DELETED));
    // The indexes close up after a deletion: "Mid" moves from 2 to 1.
    ASSERT_EQ(RegEnumKeyExW(base, 1, &name), LONG(ERROR_SUCCESS));
    EXPECT_EQ(name, QStringLiteral("Mid"));
}

TEST(Registry, EightBitAccessConvertsAndRefuses) {
    HKEY key;
    // The 8-bit text is in the Windows-1252 code page, where 0xE9 is é and 0x80 is the euro sign.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, QByteArray("SOFTWARE\\Orbanel Atl\\Caf\xE9"), &key),
              LONG(ERROR_SUCCESS));
    const char caption[] = "Run \x80 now";
    ASSERT_EQ(RegSetValueExA(key, "Caption", REG_SZ, caption, sizeof(caption)), LONG(ERROR_SUCCESS));
    EXPECT_EQ(queryText(key, QStringLiteral("Caption")), QStringLiteral("Run \u20AC now"))
        << "stored as UTF-16";

    char buffer[256] = {};
    DWORD size = sizeof(buffer);
    DWORD type = 0;
    ASSERT_EQ(RegQueryValueExA(key, "Caption", &type, buffer, &size), LONG(ERROR_SUCCESS));
    // The size counts 8-bit characters with the zero, 10 here, and not the 20 bytes of the UTF-16
    // form.
    EXPECT_EQ(size, DWORD(sizeof(caption)));
    EXPECT_STREQ(buffer, caption);

    char small[4] = {};
    DWORD smallSize = sizeof(small);
    EXPECT_EQ(RegQueryValueExA(key, "Caption", &type, small, &smallSize), LONG(ERROR_MORE_DATA));
    // When the buffer is too small, the size comes back as the number of bytes needed, so a caller
    // can retry with enough room.
    EXPECT_EQ(smallSize, DWORD(sizeof(caption)));

    const QString cyrillic = QStringLiteral("\u0436");
    // One unit and its zero make 4 bytes. The letter has no place in the 8-bit code page, so the
    // 8-bit read must fail and not substitute a character.
    ASSERT_EQ(RegSetValueExW(key, QStringLiteral("ExeName"), REG_SZ, cyrillic.utf16(), 4),
              LONG(ERROR_SUCCESS));
    // The earlier read left the length of its value in size, so it has to be set to the full
    // buffer again.
    size = sizeof(buffer);
    EXPECT_EQ(RegQueryValueExA(key, "ExeName", &type, buffer, &size), LONG(ERROR_NO_UNICODE_TRANSLATION));

    HKEY base;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orbanel Atl", 0, KEY_READ, &base),
              LONG(ERROR_SUCCESS));
    QByteArray name;
    // Index 0 is this key only if nothing else was created before it under the same parent, where
    // SubKeysEnumerateInCreationOrder also adds keys.
    ASSERT_EQ(RegEnumKeyExA(base, 0, &name), LONG(ERROR_SUCCESS));
    EXPECT_EQ(name, QByteArray("Caf\xE9"));
    EXPECT_EQ(RegQueryValueExA(key, "Icon", &type, buffer, &size), LONG(ERROR_FILE_NOT_FOUND));
}
