#pragma once

// The GUI kit the suite's windows stand on: dialogs, property sheets, data exchange, the
// controls and their notifications, message boxes and resources, over Qt Widgets. Windows,
// messages and processes are the win layer's; this layer only hands its windows to it.

#include <QColor>
#include <cstdint>

#include "platform/win/Window.h"

namespace platform::ui {

// Dialog end codes and the command ids the windows use.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDHELP = 9;
constexpr int ID_APPLY_NOW = 0x3021;
constexpr int ID_WIZBACK = 0x3023;
constexpr int ID_WIZNEXT = 0x3024;
constexpr int ID_WIZFINISH = 0x3025;  // 12325

// Message box styles: buttons in the low nibble, the icon in the next.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_RETRYCANCEL = 0x5;
constexpr unsigned MB_ICONSTOP = 0x10;
constexpr unsigned MB_ICONERROR = MB_ICONSTOP;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONEXCLAMATION = 0x30;
constexpr unsigned MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_TYPEMASK = 0xF;
constexpr unsigned MB_ICONMASK = 0xF0;

// Wizard button masks.
constexpr unsigned PSWIZB_BACK = 0x1;
constexpr unsigned PSWIZB_NEXT = 0x2;
constexpr unsigned PSWIZB_FINISH = 0x4;
constexpr unsigned PSWIZB_DISABLEDFINISH = 0x8;

// Control notification codes as the windows' handlers test them.
constexpr int BN_CLICKED = 0;
constexpr int BN_DOUBLECLICKED = 5;
constexpr int EN_CHANGE = 0x300;
constexpr int EN_MAXTEXT = 0x501;
constexpr int EN_KILLFOCUS = 0x200;
constexpr int EN_SETFOCUS = 0x100;
constexpr int CBN_SELCHANGE = 1;
constexpr int CBN_DROPDOWN = 7;
constexpr int LBN_SELCHANGE = 1;
constexpr int LBN_DBLCLK = 2;
constexpr int LVN_ITEMCHANGED = -101;
constexpr int NM_CLICK = -2;
constexpr int NM_DBLCLK = -3;
constexpr int TVN_SELCHANGED = -451;
constexpr int DTN_DATETIMECHANGE = -759;
constexpr int UDN_DELTAPOS = -722;

constexpr int CB_ERR = -1;
constexpr int LB_ERR = -1;

// The window layer's names, so code that uses both layers sees one of each.
using platform::win::HWND;
using platform::win::LPARAM;
using platform::win::LRESULT;
using platform::win::WM_CLOSE;
using platform::win::WM_COPYDATA;
using platform::win::WM_TIMER;
using platform::win::WM_USER;
using platform::win::WPARAM;

// A colour as the original kept it: 0x00BBGGRR.
using COLORREF = std::uint32_t;
constexpr COLORREF RGB(int r, int g, int b) {
    return COLORREF(r & 0xFF) | (COLORREF(g & 0xFF) << 8) | (COLORREF(b & 0xFF) << 16);
}

inline QColor toQColor(COLORREF c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}
inline COLORREF toColorRef(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

}  // namespace platform::ui
