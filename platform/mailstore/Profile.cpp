/*
 * Reads and writes the mail profile as an INI file and reads the address book, a plain text file.
 * Paths are loaded and saved as stored, so a caller passes them through resolve, with the
 * profile's own path, before opening anything. Failures of load and save come back as return
 * values with an optional error text; the address book reader reports none.
 */
#include "platform/mailstore/Profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <algorithm>

#include "platform/mailstore/Fs_p.h"
#include "platform/win/Folders.h"

namespace platform::mailstore {

QString Profile::configDir() { return platform::win::ConfigFolder(); }

QString Profile::defaultPath() {
    const QString dir = configDir();
    // Without this test a missing config folder would give "/profile.ini", a path at the root of
    // the file system.
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/profile.ini");
}

QString Profile::resolve(const QString& profilePath, const QString& stored) {
    if (stored.isEmpty() || QDir::isAbsolutePath(stored)) return QDir::cleanPath(stored);
    // With the profile at /cfg/profile.ini, "stores/personal" becomes /cfg/stores/personal. The
    // working directory matters only if profilePath is itself relative. An empty stored path stays
    // empty instead of turning into the profile's folder.
    return QDir::cleanPath(QFileInfo(profilePath).absolutePath() + QLatin1Char('/') + stored);
}

std::optional<Profile> Profile::load(const QString& path, QString* error) {
    if (!QFileInfo::exists(path)) {
        if (error) *error = QStringLiteral("No mail profile at %1").arg(path);
        return std::nullopt;
    }
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        if (error) *error = QStringLiteral("The mail profile %1 cannot be read").arg(path);
        return std::nullopt;
    }
    Profile profile;
    profile.name = ini.value(QStringLiteral("Profile/Name")).toString();
    profile.addressBookPath = ini.value(QStringLiteral("Profile/AddressBook")).toString();
    const int count = ini.beginReadArray(QStringLiteral("Stores"));
    // Only the entries the file holds are read: a stated size far beyond them would keep the
    // logon reading empty entries for ever.
    QList<int> present;
    for (const QString& group : ini.childGroups()) {
        bool number = false;
        const int n = group.toInt(&number);
        // With a stated size of 3 and groups 1, 2 and 5, entries 1 and 2 are read. A missing size
        // counts as 0 and gives no stores.
        if (number && n >= 1 && n <= count) present.append(n);
    }
    // Sorted as numbers, so that entry 2 comes before entry 10; as text it would come after.
    std::sort(present.begin(), present.end());
    for (int n : present) {
        // setArrayIndex counts from 0 while the groups in the file count from 1.
        ini.setArrayIndex(n - 1);
        ProfileStore store;
        store.displayName = ini.value(QStringLiteral("DisplayName")).toString();
        store.rootPath = ini.value(QStringLiteral("Path")).toString();
        store.personalFolders = ini.value(QStringLiteral("PersonalFolders"), true).toBool();
        store.isDefault = ini.value(QStringLiteral("Default"), false).toBool();
        store.ownerName = ini.value(QStringLiteral("Owner")).toString();
        if (store.displayName.isEmpty() || store.rootPath.isEmpty()) continue;  // unusable entry
        profile.stores.append(store);
    }
    ini.endArray();
    return profile;
}

bool Profile::save(const QString& path, QString* error) const {
    // QSettings writes in place; build the text in a scratch file and move it over atomically.
    const QString scratch = path + QStringLiteral(".writing");
    // QSettings loads what a file already holds and keeps it, so leftovers of an interrupted save
    // would mix with the new entries.
    QFile::remove(scratch);
    {
        QSettings ini(scratch, QSettings::IniFormat);
        ini.setValue(QStringLiteral("Profile/Name"), name);
        ini.setValue(QStringLiteral("Profile/AddressBook"), addressBookPath);
        // The size is written even for an empty list; load takes its upper bound from it.
        ini.beginWriteArray(QStringLiteral("Stores"), int(stores.size()));
        for (int i = 0; i < stores.size(); ++i) {
            ini.setArrayIndex(i);
            ini.setValue(QStringLiteral("DisplayName"), stores[i].displayName);
            ini.setValue(QStringLiteral("Path"), stores[i].rootPath);
            ini.setValue(QStringLiteral("PersonalFolders"), stores[i].personalFolders);
            ini.setValue(QStringLiteral("Default"), stores[i].isDefault);
            ini.setValue(QStringLiteral("Owner"), stores[i].ownerName);
        }
        ini.endArray();
        // Forces the write now, so that status() reports its outcome; otherwise it could wait
        // until the destructor, after the check. The block ends the QSettings object before the
        // scratch file is read back and removed.
        ini.sync();
        if (ini.status() != QSettings::NoError) {
            QFile::remove(scratch);
            if (error) *error = QStringLiteral("The mail profile %1 cannot be written").arg(path);
            return false;
        }
    }
    QFile file(scratch);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    file.close();
    QFile::remove(scratch);
    try {
        QDir().mkpath(QFileInfo(path).absolutePath());
        fs::writeAtomically(path, bytes);
    } catch (const std::exception& e) {
        if (error) *error = QString::fromLocal8Bit(e.what());
        return false;
    }
    return true;
}

QList<AddressEntry> loadAddressBook(const QString& path) {
    QList<AddressEntry> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return entries;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Trimming also removes the "\r" left by Windows line ends, as the split is on "\n" alone.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        AddressEntry entry;
        // The last brackets count, so a name may hold brackets itself: "Desk <old> <desk>" gives
        // the name "Desk <old>" and the address "desk". Text after the closing bracket is dropped.
        const int open = line.lastIndexOf(QLatin1Char('<'));
        const int close = line.lastIndexOf(QLatin1Char('>'));
        if (open >= 0 && close > open) {
            entry.address = line.mid(open + 1, close - open - 1).trimmed();
            entry.name = line.left(open).trimmed();
            // A lone quote mark both starts and ends the name, so the length test keeps it from
            // being taken for a pair.
            if (entry.name.size() >= 2 && entry.name.startsWith(QLatin1Char('"')) &&
                entry.name.endsWith(QLatin1Char('"')))
                entry.name = entry.name.mid(1, entry.name.size() - 2);
        } else {
            entry.address = line;
        }
        // Covers bare addresses and lines such as "<desk>", so the entry has something to show.
        if (entry.name.isEmpty()) entry.name = entry.address;
        entries.append(entry);
    }
    return entries;
}

}  // namespace platform::mailstore
