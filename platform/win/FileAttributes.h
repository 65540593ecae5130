// File attributes as the system's code asks for them, with one meaning here: a regular file has
// the archive attribute unless it was cleared, and clearing records the file's modification
// time in the extended attribute "user.tavrin.attributes"; any later change of the file sets
// the archive attribute again, as writing does on the original system. Folders have the
// directory attribute and never the archive attribute.
#pragma once

#include <QString>

#include "platform/win/WinTypes.h"

namespace platform::win {

constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// The attributes of the file or folder (a symbolic link is followed); INVALID_FILE_ATTRIBUTES
// with the last error set when there is none. A file without the archive attribute reads
// FILE_ATTRIBUTE_NORMAL.
DWORD GetFileAttributesW(const QString& path);

// Sets or clears the archive attribute of a regular file; the other bits have no meaning here
// and are ignored. False with the last error when the file is missing or the file system
// refuses extended attributes (nothing is changed then).
bool SetFileAttributesW(const QString& path, DWORD attributes);

}  // namespace platform::win
