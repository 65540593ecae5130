// The Windows services the suite's code calls, on Linux: per-user folders, named mutexes,
// starting programs, the registry, 8-bit text and little-endian records. Windows and window
// messages have their own header (Window.h); message boxes, the tray, clipboard and dialogs
// belong to the ui layer.
#pragma once

#include "platform/win/Ansi.h"
#include "platform/win/BinaryRecord.h"
#include "platform/win/Folders.h"
#include "platform/win/NamedMutex.h"
#include "platform/win/Process.h"
#include "platform/win/Registry.h"
#include "platform/win/WinTypes.h"
