/*
 * Answers the address book's calls through tables that map a member id and invoke kind to a
 * handler. Showing the book loads the entries, has the user pick among them and returns the picked
 * ones as a collection, whose items in turn give a name and an address. The collection holds its
 * own list, so it does not depend on the book afterwards.
 */
#include "platform/redemption/AddressBookDialog_p.h"
#include "platform/redemption/Rdo_p.h"

namespace platform::redemption {

RdoAddressBook::Table RdoAddressBook::table() {
    return {
        // ShowAddressBook: nine arguments; the preset recipients, the title, the label and
        // the owner window matter here, the others are passed through by the caller unread.
        {{DISPID_ADDRESSBOOK_SHOWADDRESSBOOK, InvokeKind::Method},
         [](RdoAddressBook& book, const Args& a) {
             AddressBookRequest request;
             // Names are separated by semicolons and trimmed: "Ann; Bob;" gives "Ann" and "Bob",
             // with the empty part after the last semicolon dropped.
             for (const QString& name : argString(a, 0).split(QLatin1Char(';'), Qt::SkipEmptyParts))
                 request.presetNames.append(name.trimmed());
             request.title = argString(a, 1);
             request.label = argString(a, 5);
             request.ownerWindow = argInt(a, 8);
             request.entries = mailstore::loadAddressBook(book.path);
             const auto picked = askAddressBook(request);
             // A cancelled dialog raises an error, whereas accepting with nothing selected returns
             // an empty collection.
             if (!picked) raise(MAPI_E_USER_CANCEL, QStringLiteral("The address book was cancelled"));
             auto entries = std::make_shared<RdoAddressEntries>();
             // The picks are positions in request.entries, so that list must not change in
             // between; positions outside it are skipped.
             for (int i : *picked)
                 if (i >= 0 && i < request.entries.size()) entries->entries.append(request.entries[i]);
             return dispatchOf(entries);
         }},
    };
}

RdoAddressEntries::Table RdoAddressEntries::table() {
    return {
        {{DISPID_ADDRESSENTRIES_COUNT, InvokeKind::PropertyGet},
         [](RdoAddressEntries& e, const Args&) { return Variant::fromI4(std::int32_t(e.entries.size())); }},
        {{DISPID_ADDRESSENTRIES_ITEM, InvokeKind::PropertyGet},
         [](RdoAddressEntries& e, const Args& a) {
             // Callers count from 1: with three entries, 1 reads entries[0], while 0 and 4 raise a
             // bad index error.
             const std::int32_t i = argInt(a, 0);
             if (i < 1 || i > e.entries.size())
                 raise(com::DISP_E_BADINDEX, QStringLiteral("No entry %1").arg(i));
             auto entry = std::make_shared<RdoAddressEntry>();
             entry->entry = e.entries[i - 1];
             return dispatchOf(entry);
         }},
    };
}

RdoAddressEntry::Table RdoAddressEntry::table() {
    return {
        {{DISPID_ADDRESSENTRY_NAME, InvokeKind::PropertyGet},
         [](RdoAddressEntry& e, const Args&) { return Variant::fromString(e.entry.name); }},
        {{DISPID_ADDRESSENTRY_ADDRESS, InvokeKind::PropertyGet},
         [](RdoAddressEntry& e, const Args&) { return Variant::fromString(e.entry.address); }},
    };
}

}  // namespace platform::redemption
