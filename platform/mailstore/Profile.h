#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace platform::mailstore {

// One store listed by the profile.
struct ProfileStore {
    QString displayName{};
    QString rootPath{};  // absolute, or relative to the folder of the profile file
    bool personalFolders = true;
    bool isDefault = false;
    QString ownerName{};  // the received-by name of the store's mail; may be empty
};

// The one default mail profile: `profile.ini` in the per-user config folder.
//
//   [Profile]
//   Name=Tavrin
//   AddressBook=addressbook.txt        (relative to the profile's folder, or absolute)
//   [Stores]
//   size=1
//   1\DisplayName=Personal Folders
//   1\Path=stores/personal
//   1\PersonalFolders=true
//   1\Default=true
//   1\Owner=Dana Reyes
//
// The address-book file holds one entry per line, "Display Name <address>" or a bare address;
// blank lines and lines starting with "#" are skipped.
struct Profile {
    QString name{};
    QString addressBookPath{};  // as stored
    QList<ProfileStore> stores{};

    // The user's private configuration folder, shared with the registry (platform::win::
    // ConfigFolder: TAVRIN_CONFIG_DIR, else $XDG_CONFIG_HOME/tavrin, else ~/.config/tavrin),
    // created with mode 0700 when missing. Empty when it is another user's, a symbolic link or
    // not a folder, or cannot be made.
    static QString configDir();
    // configDir() + "/profile.ini"; empty when there is no config folder.
    static QString defaultPath();

    // nullopt when the file is missing or unreadable (error says why).
    static std::optional<Profile> load(const QString& path, QString* error = nullptr);
    // Written through a temporary file and renamed; false with error on failure.
    bool save(const QString& path, QString* error = nullptr) const;

    // A stored path resolved against the profile file's folder.
    static QString resolve(const QString& profilePath, const QString& stored);
};

struct AddressEntry {
    QString name{};
    QString address{};
};

// The entries of an address-book file in file order; empty when the file is missing.
QList<AddressEntry> loadAddressBook(const QString& path);

}  // namespace platform::mailstore
