/*
 * Exercises the address selection against scripted objects: a session yields an address book,
 * whose dialog yields a collection of picked entries that is read by count and index. The
 * successful cases check the order of the appended addresses and the arguments given to the
 * dialog. The parameterised cases break one link of that chain at a time and expect 0 with the
 * caller's list unchanged.
 */
#include <gtest/gtest.h>

#include "FakeSession.h"
#include "common/outlook/OrbanelOutlookFile.h"
#include "platform/redemption/RdoDispIds.h"

using platform::com::DispatchRef;
using platform::com::InvokeKind;
using platform::com::Variant;
using namespace platform::redemption;

namespace {

// Builds the collection a dialog would return, holding one entry object per address, in the given
// order and with duplicates kept.
std::shared_ptr<fake::Object> entries(const QStringList& addresses) {
    auto collection = fake::make();
    collection->get(DISPID_ADDRESSENTRIES_COUNT,
                    Variant::fromI4(static_cast<std::int32_t>(addresses.size())));
    std::vector<std::shared_ptr<fake::Object>> items;
    for (const QString& address : addresses) {
        auto entry = fake::make();
        entry->getText(DISPID_ADDRESSENTRY_ADDRESS, address);
        items.push_back(entry);
    }
    // Indexes are 1-based: with three addresses, index 1 gives items[0] and index 3 gives
    // items[2], while 0 and 4 raise. The handler holds its own copy of the vector, which keeps the
    // entries alive after this function returns.
    collection->on(DISPID_ADDRESSENTRIES_ITEM, InvokeKind::PropertyGet,
                   [items](const std::vector<Variant>& args) {
                       const int i = args.at(0).toI4();
                       if (i < 1 || i > static_cast<int>(items.size()))
                           throw platform::com::ComError(platform::com::DISP_E_BADINDEX);
                       return Variant::fromDispatch(DispatchRef(items[i - 1]));
                   });
    return collection;
}

// Wires the chain from session to address book to dialog result. The failure cases register a
// member again to change its answer, so they rely on the later handler taking the place of the one
// set here.
struct Book {
    std::shared_ptr<fake::Object> session = fake::make();
    std::shared_ptr<fake::Object> addressBook = fake::make();

    explicit Book(const std::shared_ptr<fake::Object>& picked) {
        session->getObject(DISPID_SESSION_ADDRESSBOOK, fake::ref(addressBook));
        addressBook->on(
            DISPID_ADDRESSBOOK_SHOWADDRESSBOOK, InvokeKind::Method,
            [picked](const std::vector<Variant>&) { return Variant::fromDispatch(DispatchRef(picked)); });
    }
};

// The same address is picked twice on purpose: both copies must arrive, after the text the list
// already held, so the selection neither removes duplicates nor clears the list.
TEST(AddressBook, AppendsEveryPickedAddressInOrderAfterTheCallersTexts) {
    Book book(entries(
        {QStringLiteral("a@example.org"), QStringLiteral("b@example.org"), QStringLiteral("a@example.org")}));
    COrbanelOutlookFile outlook;
    outlook.session = fake::ref(book.session);
    QStringList list{QStringLiteral("kept@example.org")};
    EXPECT_EQ(outlook.SelectAddresses(0x1234, list), 1);
    EXPECT_EQ(list, (QStringList{QStringLiteral("kept@example.org"), QStringLiteral("a@example.org"),
                                 QStringLiteral("b@example.org"), QStringLiteral("a@example.org")}));

    // The object records every call made to it, so a size of one shows that the dialog was opened
    // once and that no other member of the address book was used.
    ASSERT_EQ(book.addressBook->calls().size(), 1u);
    const auto& args = book.addressBook->calls().front().args;
    ASSERT_EQ(args.size(), 9u);
    EXPECT_TRUE(args[0].rawString().startsWith(QStringLiteral("Administrator; ")));
    // Four pieces mean exactly three "; " separators in the first argument.
    EXPECT_EQ(args[0].rawString().split(QStringLiteral("; ")).size(), 4);
    EXPECT_EQ(args[1], Variant::fromString(QStringLiteral("Select allowed addresses")));
    EXPECT_EQ(args[2], Variant::fromString(QStringLiteral("tpgaolur")));
    EXPECT_EQ(args[3], Variant::fromString(QStringLiteral("yhythz")));
    EXPECT_EQ(args[4], Variant::fromI4(1));
    EXPECT_EQ(args[5], Variant::fromString(QStringLiteral("Addresses")));
    EXPECT_EQ(args[6], Variant::fromString(QStringLiteral("yrcjfzdjhfdymfh")));
    EXPECT_EQ(args[7], Variant::fromString(QStringLiteral("qmjxupoyifkc")));
    // The window handle travels last, as a 32-bit integer. The object's own ownerWindow field
    // stays 0 in this test, so the value can only come from the parameter.
    EXPECT_EQ(args[8], Variant::fromI4(0x1234));
}

// A count of 0 is still a selection: the result is 1, which sets it apart from the failures below,
// and no entry may be requested because every index would raise.
TEST(AddressBook, EmptySelectionSucceedsWithNothingAppended) {
    Book book(entries({}));
    COrbanelOutlookFile outlook;
    outlook.session = fake::ref(book.session);
    QStringList list{QStringLiteral("kept")};
    EXPECT_EQ(outlook.SelectAddresses(0, list), 1);
    EXPECT_EQ(list, QStringList{QStringLiteral("kept")});
}

// One way to break the chain. The name becomes part of the test's name, so it must be unique and
// made of letters and digits.
struct Failure {
    const char* name;
    std::function<void(Book&)> breakIt;
};
// GoogleTest finds this by argument type and prints the case's name instead of the raw bytes of
// the structure.
void PrintTo(const Failure& c, std::ostream* os) { *os << c.name; }

class AddressBookFailure : public ::testing::TestWithParam<Failure> {};

TEST_P(AddressBookFailure, GivesZeroAndLeavesTheListAsItWas) {
    Book book(entries({QStringLiteral("a@example.org"), QStringLiteral("b@example.org")}));
    // The break has to come before the session is handed over, since one case drops the session
    // pointer itself and would otherwise have no effect on the object under test.
    GetParam().breakIt(book);
    COrbanelOutlookFile outlook;
    outlook.session = fake::ref(book.session);
    QStringList list{QStringLiteral("kept")};
    EXPECT_EQ(outlook.SelectAddresses(0, list), 0);
    EXPECT_EQ(list, QStringList{QStringLiteral("kept")});
}

INSTANTIATE_TEST_SUITE_P(
    Outlook, AddressBookFailure,
    ::testing::Values(
        Failure{"NoSession", [](Book& b) { b.session.reset(); }},
        Failure{"NoAddressBook", [](Book& b) { b.session->get(DISPID_SESSION_ADDRESSBOOK, Variant()); }},
        Failure{"AddressBookRaises",
                [](Book& b) { b.session->fail(DISPID_SESSION_ADDRESSBOOK, InvokeKind::PropertyGet); }},
        Failure{"DialogRaises",
                [](Book& b) { b.addressBook->fail(DISPID_ADDRESSBOOK_SHOWADDRESSBOOK, InvokeKind::Method); }},
        Failure{"DialogGivesNothing",
                [](Book& b) {
                    // The call succeeds but returns an empty value instead of a collection, which
                    // counts as a failure, unlike a collection with no entries.
                    b.addressBook->on(DISPID_ADDRESSBOOK_SHOWADDRESSBOOK, InvokeKind::Method,
                                      [](const auto&) { return Variant(); });
                }},
        Failure{"CountRaises",
                [](Book& b) {
                    auto picked = entries({});
                    picked->fail(DISPID_ADDRESSENTRIES_COUNT, InvokeKind::PropertyGet);
                    b.addressBook->on(
                        DISPID_ADDRESSBOOK_SHOWADDRESSBOOK, InvokeKind::Method,
                        [picked](const auto&) { return Variant::fromDispatch(DispatchRef(picked)); });
                }},
        Failure{"SecondEntryMissing",
                [](Book& b) {
                    auto picked = entries({QStringLiteral("a@example.org")});
                    // The count claims two entries while only one exists: the first address reads
                    // well, then index 2 raises. The list must still hold only "kept", so
                    // addresses read before a failure may not leak into it.
                    picked->get(DISPID_ADDRESSENTRIES_COUNT, Variant::fromI4(2));
                    b.addressBook->on(
                        DISPID_ADDRESSBOOK_SHOWADDRESSBOOK, InvokeKind::Method,
                        [picked](const auto&) { return Variant::fromDispatch(DispatchRef(picked)); });
                }},
        Failure{"EntryAddressRaises",
                [](Book& b) {
                    auto picked = fake::make();
                    auto entry = fake::make();
                    // Here the entry itself is delivered and only the read of its address raises.
                    entry->fail(DISPID_ADDRESSENTRY_ADDRESS, InvokeKind::PropertyGet);
                    picked->get(DISPID_ADDRESSENTRIES_COUNT, Variant::fromI4(1))
                        .getObject(DISPID_ADDRESSENTRIES_ITEM, fake::ref(entry));
                    b.addressBook->on(
                        DISPID_ADDRESSBOOK_SHOWADDRESSBOOK, InvokeKind::Method,
                        [picked](const auto&) { return Variant::fromDispatch(DispatchRef(picked)); });
                }}),
    [](const ::testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

}  // namespace
