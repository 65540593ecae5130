// The registry's start-at-login values mirrored as desktop autostart entries: every value of the
// Run key of HKLM or HKCU has one entry in $XDG_CONFIG_HOME/autostart/, so the session starts
// the command at login as Windows would.
#pragma once

#include <QString>

#include "platform/win/Registry.h"

namespace platform::win::detail {

// True when the key is SOFTWARE\Microsoft\Windows\CurrentVersion\Run of HKLM or HKCU.
bool IsRunKey(const HKEY& key);
// True when deleting `subKey` below `key` removes a Run key.
bool TreeHoldsRunKey(const HKEY& key, const QString& subKey);

// The entry file of one value (the folder is made when written).
QString AutostartEntryPath(RegistryHive hive, const QString& valueName);
// Writes the value's entry for a command line in the Windows form (a quoted or bare program path,
// then its arguments); a program named "….exe" that is built without the extension is started
// as built. A command with a line break or another control character gets no entry (any old one
// is removed), since it cannot be a command line. ERROR_SUCCESS or the failure's code.
LONG WriteAutostartEntry(RegistryHive hive, const QString& valueName, const QString& command);
void RemoveAutostartEntry(RegistryHive hive, const QString& valueName);
void RemoveAutostartEntries(RegistryHive hive);

// The Exec line of a desktop entry for a Windows command line, escaped as that format wants.
QString DesktopExecLine(const QString& command);

}  // namespace platform::win::detail
