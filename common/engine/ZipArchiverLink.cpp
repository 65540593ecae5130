/*
 * Finds the archiver's window by its caption and hands it one request as a WM_COPYDATA record.
 */
#include "common/engine/ZipArchiverLink.h"

#include "common/control/ControlProtocol.h"
#include "platform/win/Window.h"

platform::win::HWND FindZipArchiverWindow() {
    return platform::win::FindWindowW(QString(), CAPTION_ZIP_COMPRESSION);
}

std::intptr_t SendZipArchiverRequest(platform::win::HWND window, std::uint32_t code, const QByteArray& data) {
    platform::win::COPYDATASTRUCT copy;
    copy.dwData = code;
    copy.cbData = platform::win::DWORD(data.size());
    // Only a pointer goes into the record, so `data` must stay unchanged until the send returns.
    copy.lpData = data.constData();
    return platform::win::SendMessageW(window, platform::win::WM_COPYDATA, 0,
                                       reinterpret_cast<platform::win::LPARAM>(&copy));
}
