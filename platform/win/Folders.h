// The per-user folders and the running executable's path. Each folder is private to the user
// (mode 0700) and refused when another user owns it, so fixed file names inside cannot be
// planted or read by others.
#pragma once

#include <QString>

namespace platform::win {

// The runtime folder for window sockets, the window registry and lock files, without a
// trailing "/": $TAVRIN_RUNTIME_DIR, else $XDG_RUNTIME_DIR/tavrin, else /tmp/tavrin-<uid>.
// Created when missing. Empty (last error ERROR_ACCESS_DENIED or the creation's error) when it
// is owned by another user, is not a folder, or cannot be created.
QString RuntimeFolder();

// The configuration folder for the profile and the registry, without a trailing "/":
// $TAVRIN_CONFIG_DIR, else $XDG_CONFIG_HOME/tavrin, else ~/.config/tavrin. Created when missing;
// empty on the same failures as the runtime folder.
QString ConfigFolder();

// The user's temporary folder as the system reports it: $XDG_CACHE_HOME/tavrin/tmp/ (default
// ~/.cache/tavrin/tmp/), ending with "/". Created again whenever it is missing. Empty when it
// cannot be made or is owned by another user.
QString GetTempPath();

// The full path of the running executable. When TAVRIN_PROGRAM_DIR is set (tests, which run
// from another folder than the programs), the executable's name in that folder instead.
QString GetModuleFileName();

// Makes `path` (and its missing parents) and checks it: a folder owned by the user, mode 0700
// (a looser mode of the user's own folder is tightened). False with the last error set.
bool EnsurePrivateFolder(const QString& path);

}  // namespace platform::win
