// The engine's line to the zip archiver: its window, found by caption, and a request sent to
// it as WM_COPYDATA, the sender waiting for the reply.
#pragma once

#include <QByteArray>
#include <cstdint>

#include "platform/win/WinTypes.h"

// The archiver's window; 0 when it is not running.
platform::win::HWND FindZipArchiverWindow();

// The archiver's reply to the request (dwData `code`, the bytes as data); 0 when the window is
// gone or the archiver died before it answered.
std::intptr_t SendZipArchiverRequest(platform::win::HWND window, std::uint32_t code, const QByteArray& data);
