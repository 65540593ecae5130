// The registry: one file-backed tree per hive (HKLM, HKCU, HKCR) in the configuration folder,
// shared by the user's processes under a file lock and rewritten atomically. Keys and value
// names compare without regard to case and keep the case they were created with; sub-keys
// enumerate in the order they were created. Values are text (REG_SZ, stored as UTF-16 with a
// terminating zero), 32-bit numbers (REG_DWORD) or bytes. The W calls take UTF-16 text, the A
// calls Windows-1252 bytes. Every call returns ERROR_SUCCESS or the failure's error code.
#pragma once

#include <QByteArray>
#include <QString>

#include "platform/win/WinTypes.h"

namespace platform::win {

enum class RegistryHive { None, LocalMachine, CurrentUser, ClassesRoot };

// An open key: a hive and the path below it. The predefined roots have an empty path.
struct HKEY {
    RegistryHive hive = RegistryHive::None;
    QString path;
    explicit operator bool() const { return hive != RegistryHive::None; }
};

inline const HKEY HKEY_LOCAL_MACHINE{RegistryHive::LocalMachine, {}};
inline const HKEY HKEY_CURRENT_USER{RegistryHive::CurrentUser, {}};
inline const HKEY HKEY_CLASSES_ROOT{RegistryHive::ClassesRoot, {}};

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

constexpr DWORD KEY_READ = 0x20019;
constexpr DWORD KEY_WRITE = 0x20006;
constexpr DWORD KEY_ALL_ACCESS = 0xF003F;

// Opens an existing key (sub-key path with "\" between names; empty opens `root` itself):
// ERROR_FILE_NOT_FOUND when it does not exist.
LONG RegOpenKeyExW(const HKEY& root, const QString& subKey, DWORD options, DWORD samDesired, HKEY* result);
// Opens the key, creating every missing level.
LONG RegCreateKeyExW(const HKEY& root, const QString& subKey, HKEY* result);
LONG RegCloseKey(HKEY& key);

// `cbData` bytes of `data`; a REG_SZ value is UTF-16 and should hold its terminating zero
// (one is added when missing).
LONG RegSetValueExW(const HKEY& key, const QString& valueName, DWORD type, const void* data, DWORD cbData);
// Copies the value into `data` (capacity *cbData bytes) and sets *cbData to its size; with
// `data` null only the size is given. ERROR_MORE_DATA when it does not fit,
// ERROR_FILE_NOT_FOUND when there is no such value, ERROR_KEY_DELETED when the key is gone.
LONG RegQueryValueExW(const HKEY& key, const QString& valueName, DWORD* type, void* data, DWORD* cbData);
// The index-th sub-key's name in creation order; ERROR_NO_MORE_ITEMS past the last.
LONG RegEnumKeyExW(const HKEY& key, DWORD index, QString* name);
LONG RegDeleteValueW(const HKEY& key, const QString& valueName);
// Deletes the sub-key and everything below it (`subKey` empty: everything below `key`).
LONG RegDeleteTreeW(const HKEY& key, const QString& subKey);

// 8-bit forms. Text values are converted between Windows-1252 and UTF-16; a name or text that
// Windows-1252 cannot hold gives ERROR_NO_UNICODE_TRANSLATION.
LONG RegOpenKeyExA(const HKEY& root, const QByteArray& subKey, DWORD options, DWORD samDesired, HKEY* result);
LONG RegCreateKeyExA(const HKEY& root, const QByteArray& subKey, HKEY* result);
LONG RegSetValueExA(const HKEY& key, const QByteArray& valueName, DWORD type, const void* data, DWORD cbData);
LONG RegQueryValueExA(const HKEY& key, const QByteArray& valueName, DWORD* type, void* data, DWORD* cbData);
LONG RegEnumKeyExA(const HKEY& key, DWORD index, QByteArray* name);

}  // namespace platform::win
