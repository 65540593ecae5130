// The mail client's add-in interface as its host and its add-ins both see it: the interfaces by
// identifier and the dispatch identifiers of the client objects an add-in drives (application,
// explorer, command bars, controls, button events). Include-only; the numbers are ours.
#pragma once

#include <QString>

#include "platform/com/ComError.h"

namespace platform::outlook {

using platform::com::DISPID;

inline const QString IID_OutlookApplication = QStringLiteral("{00063001-0000-0000-C000-000000000046}");
inline const QString IID_IDTExtensibility2 = QStringLiteral("{B65AD801-ABAF-11D0-BB8B-00A0C90F2744}");
inline const QString IID_CommandBarButtonEvents = QStringLiteral("{000C0351-0000-0000-C000-000000000046}");
inline const QString IID_CommandBarButton = QStringLiteral("{000C030E-0000-0000-C000-000000000046}");
inline const QString IID_CommandBarPopup = QStringLiteral("{000C030A-0000-0000-C000-000000000046}");

// The add-in interface (methods; arguments in the order listed).
constexpr DISPID DISPID_ONCONNECTION = 1;     // application, connect mode, add-in instance, custom
constexpr DISPID DISPID_ONDISCONNECTION = 2;  // remove mode, custom
constexpr DISPID DISPID_ONADDINSUPDATE = 3;   // custom
constexpr DISPID DISPID_ONSTARTUPCOMPLETE = 4;
constexpr DISPID DISPID_ONBEGINSHUTDOWN = 5;

constexpr int ext_cm_Startup = 1;
constexpr int ext_dm_HostShutdown = 0;

// Application
constexpr DISPID DISPID_APPLICATION_ACTIVEEXPLORER = 0x100;  // get: the explorer, or none
// Explorer
constexpr DISPID DISPID_EXPLORER_COMMANDBARS = 0x200;  // get
// Command bar collection
constexpr DISPID DISPID_COMMANDBARS_ADD = 0x300;            // method: name, position, menu bar, temporary
constexpr DISPID DISPID_COMMANDBARS_ACTIVEMENUBAR = 0x301;  // get
// Command bar
constexpr DISPID DISPID_COMMANDBAR_NAME = 0x400;      // get
constexpr DISPID DISPID_COMMANDBAR_VISIBLE = 0x401;   // get, put
constexpr DISPID DISPID_COMMANDBAR_CONTROLS = 0x402;  // get
// Control collection
constexpr DISPID DISPID_CONTROLS_ADD = 0x500;    // method: type, id, parameter, before, temporary
constexpr DISPID DISPID_CONTROLS_ITEM = 0x501;   // get: index from 1
constexpr DISPID DISPID_CONTROLS_COUNT = 0x502;  // get
// Control (every kind)
constexpr DISPID DISPID_CONTROL_CAPTION = 0x600;
constexpr DISPID DISPID_CONTROL_ENABLED = 0x601;
constexpr DISPID DISPID_CONTROL_VISIBLE = 0x602;
constexpr DISPID DISPID_CONTROL_TAG = 0x603;
constexpr DISPID DISPID_CONTROL_TOOLTIPTEXT = 0x604;
constexpr DISPID DISPID_CONTROL_TYPE = 0x605;  // get
// Button (IID_CommandBarButton)
constexpr DISPID DISPID_BUTTON_STYLE = 0x700;      // get, put
constexpr DISPID DISPID_BUTTON_PASTEFACE = 0x701;  // method: the clipboard's image becomes the face
// Popup (IID_CommandBarPopup)
constexpr DISPID DISPID_POPUP_CONTROLS = 0x800;  // get
// Button events (IID_CommandBarButtonEvents)
constexpr DISPID DISPID_BUTTONEVENTS_CLICK = 1;  // control, cancel default (BOOL by reference)

constexpr int msoBarTop = 1;
constexpr int msoControlButton = 1;
constexpr int msoControlPopup = 10;
constexpr int msoButtonCaption = 2;
constexpr int msoButtonIconAndCaption = 3;

}  // namespace platform::outlook
