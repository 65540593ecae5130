// The mail client's application object, "Outlook.Application", in the mail watcher's process:
// created by ProgID over the user's one mail profile, it offers the client's application events
// through a connection point. Creating it fails as it does where the client is not installed
// (REGDB_E_CLASSNOTREG, "Class not registered") when the profile cannot be read, since there is
// then no client to talk to.
//
// Registration: linking `platform_outlook` registers the ProgID before main() runs, as the
// session library's layer does, so callers only name the class.
#pragma once

namespace platform::outlook {

inline constexpr const char* ApplicationProgId = "Outlook.Application";
// The outgoing interface of the application events (ItemSend among them).
inline constexpr const char* ApplicationEventsIid = "{0006304E-0000-0000-C000-000000000046}";
// Asked of the application before its event connection point is looked up.
inline constexpr const char* ConnectionPointContainerIid = "{B196B284-BAB4-101A-B69C-00AA00341D07}";

}  // namespace platform::outlook
