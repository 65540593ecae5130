/*
 * Tests the address-book dialog reached through a logged-on session, from the raw argument list to
 * the collection of picked entries. Two tests answer the request through the hook, which also lets
 * them inspect what the dialog would be asked to show; the third lets the Qt dialog open and
 * operates it from a timer. All work on the same four-entry book.
 */
#include <QApplication>
#include <QListWidget>
#include <QTimer>

#include "platform/redemption/Redemption.h"
#include "platform/redemption/tests/RdoTestSupport.h"

using namespace rdotest;
using namespace platform::mailstore::testing;
using platform::redemption::AddressBookRequest;
namespace com = platform::com;

namespace {
// The order matters, since picks are indexes into this list: 0 is Åsa and 3 is Dan. The third
// entry has its address as its name.
const QList<platform::mailstore::AddressEntry> Book = {
    {QStringLiteral("Åsa Lindqvist"), QStringLiteral("asa@nordvik.example")},
    {QStringLiteral("Bob Baker"), QStringLiteral("bob@example.com")},
    {QStringLiteral("carol@example.com"), QStringLiteral("carol@example.com")},
    {QStringLiteral("Dan Dole"), QStringLiteral("dan@example.com")},
};

// Of the nine arguments, the first test finds 0 again as the preset names, 1 as the title, 5 as
// the label and 8 as the owner window. The other values appear in no expectation.
std::vector<Variant> dialogArgs() {
    return {str(QStringLiteral("Administrator; Guest; Operator; Backup")),
            str(QStringLiteral("Select allowed addresses")),
            str(QStringLiteral("tpgaolur")),
            str(QStringLiteral("yhythz")),
            i4(1),
            str(QStringLiteral("Addresses")),
            str(QStringLiteral("yrcjfzdjhfdymfh")),
            str(QStringLiteral("qmjxupoyifkc")),
            i4(77)};
}

// Reads the result as a client does: member 80 is the count, member 0 the entry at a one-based
// index, and member 7 of an entry its address.
QStringList pickedAddresses(const DispatchRef& entries) {
    QStringList out;
    const int n = get(entries, 80).toI4();
    for (int i = 1; i <= n; ++i) out.append(get(get(entries, 0, {i4(i)}).toDispatch(), 7).toString());
    return out;
}

class AddressBook : public ::testing::Test {
protected:
    // The hook outlives a test unless it is cleared. A leftover one would answer in place of the
    // Qt dialog the last test needs, and could refer to locals that are gone.
    void TearDown() override { platform::redemption::setAddressBookHook({}); }
};

TEST_F(AddressBook, HookSeesTheRequestAndPicksComeBackInOrder) {
    StoreFixture fx({FixtureStore{}}, Book);
    AddressBookRequest seen;
    platform::redemption::setAddressBookHook([&](const AddressBookRequest& r) -> std::optional<QList<int>> {
        seen = r;
        // Deliberately unsorted: 3, 0, 2 must come back as Dan, Åsa, Carol, which fails if the
        // picks are put into book order.
        return QList<int>{3, 0, 2};
    });
    DispatchRef book = get(logon(), 8).toDispatch();
    DispatchRef entries = call(book, 10, dialogArgs()).toDispatch();
    EXPECT_EQ(pickedAddresses(entries),
              (QStringList{QStringLiteral("dan@example.com"), QStringLiteral("asa@nordvik.example"),
                           QStringLiteral("carol@example.com")}));
    EXPECT_EQ(seen.title, QStringLiteral("Select allowed addresses"));
    EXPECT_EQ(seen.label, QStringLiteral("Addresses"));
    EXPECT_EQ(seen.ownerWindow, 77);
    // value(0) gives an empty string for an empty list, so a failed split shows as a mismatch
    // instead of an out-of-range access.
    EXPECT_EQ(seen.presetNames.value(0), QStringLiteral("Administrator"));
    EXPECT_EQ(seen.entries.size(), 4);
    EXPECT_EQ(seen.entries[0].name, QStringLiteral("Åsa Lindqvist"));
}

TEST_F(AddressBook, EmptyPickGivesAnEmptyCollectionAndCancelRaises) {
    StoreFixture fx({FixtureStore{}}, Book);
    DispatchRef book = get(logon(), 8).toDispatch();
    platform::redemption::setAddressBookHook(
        [](const AddressBookRequest&) { return std::optional<QList<int>>(QList<int>{}); });
    DispatchRef entries = call(book, 10, dialogArgs()).toDispatch();
    ASSERT_FALSE(entries.isNull());
    EXPECT_EQ(get(entries, 80).toI4(), 0);
    EXPECT_EQ(raised([&] { get(entries, 0, {i4(1)}); }), com::DISP_E_BADINDEX);
    platform::redemption::setAddressBookHook(
        [](const AddressBookRequest&) { return std::optional<QList<int>>(); });
    // Cancel must raise, but the test leaves open which code.
    EXPECT_NE(raised([&] { call(book, 10, dialogArgs()); }), 0);
}

TEST_F(AddressBook, TheDialogListsTheBookAndReturnsTheSelectedRows) {
    StoreFixture fx({FixtureStore{}}, Book);
    DispatchRef book = get(logon(), 8).toDispatch();
    QString title;
    int rows = 0;
    // Should the dialog not be found, the second timer still ends it, so the test cannot hang.
    QTimer::singleShot(10000, [] {
        if (QWidget* w = QApplication::activeModalWidget()) QMetaObject::invokeMethod(w, "reject");
    });
    // Queued before the call because the call blocks while the modal dialog runs; the timer fires
    // inside the dialog's event loop. A failed ASSERT leaves only this lambda, and the dialog then
    // stays until the ten-second timer rejects it.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_TRUE(dialog);
        title = dialog->windowTitle();
        auto* list = dialog->findChild<QListWidget*>();
        ASSERT_TRUE(list);
        rows = list->count();
        // Rows count from zero in book order, so 1 and 3 are Bob and Dan; the list must allow more
        // than one selected row.
        list->item(1)->setSelected(true);
        list->item(3)->setSelected(true);
        // Invoked by name, so the test needs no knowledge of the dialog's class.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    DispatchRef entries = call(book, 10, dialogArgs()).toDispatch();
    EXPECT_EQ(title, QStringLiteral("Select allowed addresses"));
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(pickedAddresses(entries),
              (QStringList{QStringLiteral("bob@example.com"), QStringLiteral("dan@example.com")}));
}
}  // namespace
