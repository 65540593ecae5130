// The session library's late-bound objects ("Redemption.RDOSession" and everything reached from
// it) over the mail store of platform/mailstore. Callers only create the session by ProgID and
// drive it by dispatch identifier; this header offers what tests and tools need besides.
//
// Registration: linking `platform_redemption` registers the ProgID before main() runs (the
// target makes the linker keep its registrar even from a static library), so the system's code
// never calls anything of this layer by name.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/mailstore/Profile.h"

namespace platform::redemption {

inline constexpr const char* SessionProgId = "Redemption.RDOSession";
// Adds files to the mail client's item: works on the store message the item offers through
// mailstore::StoreMessageSource.
inline constexpr const char* SafePostItemProgId = "Redemption.SafePostItem";

// What the address-book dialog is asked to show.
struct AddressBookRequest {
    QString title;
    QString label;
    QStringList presetNames;                 // the preset recipients, split at ";"
    QList<mailstore::AddressEntry> entries;  // the profile's address book, in file order
    qint32 ownerWindow = 0;
};

// Answers the dialog instead of showing it: the indexes (into entries) picked, in order, or
// nullopt for Cancel. An empty hook shows the Qt dialog again.
using AddressBookHook = std::function<std::optional<QList<int>>(const AddressBookRequest&)>;
void setAddressBookHook(AddressBookHook hook);

}  // namespace platform::redemption
