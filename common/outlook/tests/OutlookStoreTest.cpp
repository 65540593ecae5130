// The session's operations over real fixture stores, through the session library's objects.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <functional>

#include "common/outlook/OrbanelOutlookFile.h"
#include "platform/com/Com.h"
#include "platform/mailstore/testing/StoreFixture.h"
#include "platform/redemption/RdoDispIds.h"
#include "platform/redemption/Redemption.h"
#include "platform/ui/TreeCtrl.h"

using platform::com::ComError;
using platform::com::DispatchRef;
using platform::com::DISPID;
using platform::com::InvokeKind;
using platform::com::Variant;
using platform::mailstore::AddressEntry;
using platform::mailstore::testing::FixtureFolder;
using platform::mailstore::testing::FixtureStore;
using platform::mailstore::testing::StoreFixture;
using platform::ui::HTREEITEM;
using platform::ui::TreeCtrl;
using namespace platform::redemption;

namespace {

const QString kHint = QStringLiteral(". Please make sure Outlook is installed and configured properly.");

// Accepts the braced registry form with upper-case hex digits, 38 characters in all; lower-case
// digits are refused.
bool isRegistryGuid(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    return form.match(text).hasMatch();
}

// The path starts below the store and joins its levels with backslashes; the store's own name is
// not part of it.
FixtureFolder folder(const char* path, const char* folderClass = "IPF.Note") {
    FixtureFolder f;
    f.path = QString::fromUtf8(path);
    f.folderClass = QString::fromUtf8(folderClass);
    return f;
}

// Each store has seven folders, so a full listing has 16 items with the two store items. Between
// them the folders bring out the image indexes 1 to 11 and 13, and the stores bring out 0. The
// second "Inbox" lies two levels down on purpose, to tell a nested folder from a top-level one of
// the same name.
QList<FixtureStore> twoStores() {
    FixtureStore personal;
    personal.displayName = QStringLiteral("Personal Folders");
    personal.folders = {folder("Inbox"),
                        folder("Inbox\\Projects"),
                        folder("Inbox\\Projects\\Inbox"),
                        folder("Inbox\\Projects\\Jobs", "IPF.Task"),
                        folder("Sent Items"),
                        folder("Calendar", "IPF.Appointment"),
                        folder("Tasks", "IPF.Task")};
    FixtureStore archive;
    archive.displayName = QStringLiteral("Archive");
    archive.isDefault = false;
    archive.folders = {folder("Deleted Items"),
                       folder("Junk E-Mail"),
                       folder("Drafts"),
                       folder("Outbox"),
                       folder("Contacts", "IPF.Contact"),
                       folder("Journal", "IPF.Journal"),
                       folder("Notes", "IPF.StickyNote")};
    return {personal, archive};
}

// One line per item, "path [image]", sorted, so the check does not rest on the order in which
// the store lists sibling folders.
QStringList items(const TreeCtrl& tree) {
    QStringList lines;
    // A std::function, because the lambda has to call itself for the children. Each call walks one
    // row of siblings, and at the top level those are the stores.
    std::function<void(HTREEITEM, const QString&)> walk = [&](HTREEITEM item, const QString& parent) {
        for (; item; item = tree.GetNextSiblingItem(item)) {
            int image = -1, selected = -1;
            tree.GetItemImage(item, image, selected);
            const QString path = parent.isEmpty() ? tree.GetItemText(item)
                                                  : parent + QLatin1Char('\\') + tree.GetItemText(item);
            QString line = path + QStringLiteral(" [%1]").arg(image);
            // Deviations are added to the line instead of being asserted here, so a wrong selected
            // image or wrong item data shows up as a difference in the compared list.
            if (selected != image) line += QStringLiteral(" selected %1").arg(selected);
            // Each item must carry its own handle as its data.
            if (tree.GetItemData(item) != reinterpret_cast<quintptr>(item))
                line += QStringLiteral(" (foreign data)");
            lines << line;
            walk(tree.GetChildItem(item), path);
        }
    };
    walk(tree.GetRootItem(), QString());
    // A blank sorts before a backslash, so "Archive [0]" comes ahead of "Archive\Contacts [9]";
    // expected lists must be written in this order.
    lines.sort();
    return lines;
}

// The stamp a store keeps, read afresh through a session of its own.
QString storedStamp(const QString& storeEntryId) {
    DispatchRef session;
    // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a function
    // that returns a QString.
    EXPECT_TRUE(platform::com::CreateDispatch(QStringLiteral("Redemption.RDOSession"), session));
    session.call(DISPID_SESSION_LOGON, InvokeKind::Method,
                 {Variant::omitted(), Variant::omitted(), Variant::omitted(), Variant::omitted(),
                  Variant::fromI4(0), Variant::fromI4(1)});
    Variant store, id, value;
    session.invoke(DISPID_SESSION_GETSTOREFROMID, InvokeKind::Method,
                   {Variant::fromString(storeEntryId), Variant::fromI4(MAPI_BEST_ACCESS)}, store);
    // The stamp is a named property. The number behind such a name can differ from store to store,
    // so it is asked of the store that is about to be read.
    store.toDispatch().invoke(DISPID_STORE_GETIDSFROMNAMES, InvokeKind::Method,
                              {Variant::fromString(QLatin1String(PS_PUBLIC_STRINGS)),
                               Variant::fromString(QStringLiteral("WOLPPstId"))},
                              id);
    // A MAPI property tag has the id in its upper 16 bits and the type in its lower 16. The OR
    // fills in the type: an id of 0x80010000 would become 0x8001001F.
    store.toDispatch().invoke(DISPID_STORE_FIELDS, InvokeKind::PropertyGet,
                              {Variant::fromI4(id.toI4() | PT_UNICODE)}, value);
    // A store without a stamp does not give a string value here, and the result is then a null
    // QString.
    return value.isString() ? value.rawString() : QString();
}

// Plants a stamp through a session of its own, before the object under test opens the store. The
// property is found in the same way as in storedStamp, so both work on the same value. A failing
// ASSERT leaves only this helper, not the calling test.
void writeStamp(const QString& storeEntryId, const QString& stamp) {
    DispatchRef session;
    ASSERT_TRUE(platform::com::CreateDispatch(QStringLiteral("Redemption.RDOSession"), session));
    session.call(DISPID_SESSION_LOGON, InvokeKind::Method,
                 {Variant::omitted(), Variant::omitted(), Variant::omitted(), Variant::omitted(),
                  Variant::fromI4(0), Variant::fromI4(1)});
    Variant store, id;
    session.invoke(DISPID_SESSION_GETSTOREFROMID, InvokeKind::Method,
                   {Variant::fromString(storeEntryId), Variant::fromI4(MAPI_BEST_ACCESS)}, store);
    store.toDispatch().invoke(DISPID_STORE_GETIDSFROMNAMES, InvokeKind::Method,
                              {Variant::fromString(QLatin1String(PS_PUBLIC_STRINGS)),
                               Variant::fromString(QStringLiteral("WOLPPstId"))},
                              id);
    store.toDispatch().putProperty(DISPID_STORE_FIELDS,
                                   {Variant::fromI4(id.toI4() | PT_UNICODE), Variant::fromString(stamp)});
    // Setting the field changes the opened store object; the save commits it, so that another
    // session finds it.
    store.toDispatch().call(DISPID_STORE_SAVE, InvokeKind::Method);
}

// Finds the record of the store itself, whose path is just the display name, and not those of its
// folders. The fallback text is no valid GUID, so a missing record fails the format check and is
// easy to spot in the output.
QString stampOf(const StoreTreeRecordList& records, const QString& store) {
    for (const auto& r : records) {
        if (r.folderPath == store) return r.storeStamp;
    }
    return QStringLiteral("(no record)");
}

// Passes every call through to the session library's objects, except the calls a rule picks,
// which raise as a failing object would. Objects reached through a proxy are proxied too.
class Faulty : public platform::com::Dispatch {
public:
    using Rule = std::function<bool(const DispatchRef& real, DISPID id, InvokeKind kind)>;
    Faulty(DispatchRef real, std::shared_ptr<Rule> rule) : m_real(std::move(real)), m_rule(std::move(rule)) {}

    static DispatchRef wrap(const DispatchRef& real, Rule rule) {
        // One rule object is shared by all proxies that descend from this one, so any state it
        // keeps counts across the whole object tree.
        return DispatchRef(std::make_shared<Faulty>(real, std::make_shared<Rule>(std::move(rule))));
    }

    Variant invoke(DISPID id, InvokeKind kind, const std::vector<Variant>& args) override {
        // The rule is asked before the call goes on, so a picked call never reaches the real
        // object.
        if ((*m_rule)(m_real, id, kind)) throw ComError(platform::com::E_FAIL);
        Variant result;
        m_real.invoke(id, kind, args, result);
        // Without this wrapping the rule would see only calls on the session itself, and never
        // those on the stores, folders or address entries obtained from it. A null object is
        // passed on as it is, so that callers still recognise it as null.
        if (result.type() == platform::com::VarType::Dispatch && !result.toDispatch().isNull())
            return Variant::fromDispatch(DispatchRef(std::make_shared<Faulty>(result.toDispatch(), m_rule)));
        return result;
    }

private:
    DispatchRef m_real;
    std::shared_ptr<Rule> m_rule;
};

QString displayNameOf(const DispatchRef& store) {
    QString name;
    store.getProperty(DISPID_STORE_NAME, name);
    return name;
}

class OutlookStore : public ::testing::Test {
protected:
    // The hook is global to the library and may refer to locals of the finished test, so it is
    // cleared after each one.
    void TearDown() override { platform::redemption::setAddressBookHook({}); }
};

TEST_F(OutlookStore, LogsOnAndOffAndLogoffTwiceIsHarmless) {
    StoreFixture fx(twoStores());
    COrbanelOutlookFile outlook;
    outlook.Logoff();  // never logged on
    QString error = QStringLiteral("kept");
    ASSERT_TRUE(outlook.Logon(error)) << error.toStdString();
    EXPECT_EQ(error, QStringLiteral("kept"));
    bool loggedOn = false;
    outlook.session.getProperty(DISPID_SESSION_LOGGEDON, loggedOn);
    EXPECT_TRUE(loggedOn);

    // A weak pointer watches the first session without owning it; only the object under test
    // decides how long it lives.
    std::weak_ptr<platform::com::Dispatch> first = outlook.session.shared();
    ASSERT_TRUE(outlook.Logon(error));
    EXPECT_TRUE(first.expired()) << "a second logon keeps the old session alive";
    outlook.session.getProperty(DISPID_SESSION_LOGGEDON, loggedOn);
    EXPECT_TRUE(loggedOn);

    outlook.Logoff();
    EXPECT_TRUE(outlook.session.isNull());
    outlook.Logoff();
    EXPECT_TRUE(outlook.session.isNull());
}

// There is deliberately no StoreFixture in this test, so no profile exists to log on to.
TEST_F(OutlookStore, LogonFailureTextsAreOneLine) {
    // No profile at all: the session cannot log on.
    COrbanelOutlookFile outlook;
    QString error;
    EXPECT_FALSE(outlook.Logon(error));
    EXPECT_EQ(error, QStringLiteral("Logon failed") + kHint);
    EXPECT_TRUE(outlook.session.isNull());

    // The session library missing altogether.
    platform::com::unregisterClass(QStringLiteral("Redemption.RDOSession"));
    // The error string still holds the first failure, so the comparison below also shows that a
    // new failure replaces the text and does not append to it.
    EXPECT_FALSE(outlook.Logon(error));
    EXPECT_EQ(error, QStringLiteral("Class not registered") + kHint);
    EXPECT_FALSE(error.contains(QLatin1Char('\r')) || error.contains(QLatin1Char('\n')));
}

TEST_F(OutlookStore, TreeOfTwoStoresWithNestedFoldersImagesAndRecords) {
    StoreFixture fx(twoStores());
    COrbanelOutlookFile outlook;
    TreeCtrl tree;
    StoreTreeRecordList records;
    ASSERT_TRUE(outlook.FillStoreTree(tree, &records));  // logs on by itself

    // The nested Inbox gets the general image 10 where the top-level one gets 3: the folder's name
    // picks the image only directly below the store. The class counts at any depth here, as Jobs
    // gets the task image 8 on the third level.
    EXPECT_EQ(
        items(tree),
        (QStringList{
            "Archive [0]", "Archive\\Contacts [9]", "Archive\\Deleted Items [11]", "Archive\\Drafts [2]",
            "Archive\\Journal [4]", "Archive\\Junk E-Mail [13]", "Archive\\Notes [5]", "Archive\\Outbox [6]",
            "Personal Folders [0]", "Personal Folders\\Calendar [1]", "Personal Folders\\Inbox [3]",
            "Personal Folders\\Inbox\\Projects [10]", "Personal Folders\\Inbox\\Projects\\Inbox [10]",
            "Personal Folders\\Inbox\\Projects\\Jobs [8]", "Personal Folders\\Sent Items [7]",
            "Personal Folders\\Tasks [8]"}));

    // One record for each tree item, the two stores included: 16 of each.
    ASSERT_EQ(static_cast<int>(records.size()), tree.GetCount());
    const QString stampP = stampOf(records, QStringLiteral("Personal Folders"));
    const QString stampA = stampOf(records, QStringLiteral("Archive"));
    EXPECT_TRUE(isRegistryGuid(stampP)) << stampP.toStdString();
    EXPECT_TRUE(isRegistryGuid(stampA)) << stampA.toStdString();
    EXPECT_NE(stampP, stampA);
    // A folder's record repeats the stamp and entry id of its store, so each record can be used
    // without looking up its parent. The part of the path before the first backslash names that
    // store.
    for (const auto& r : records) {
        const QString store = r.folderPath.section(QLatin1Char('\\'), 0, 0);
        EXPECT_EQ(r.storeStamp, store == QLatin1String("Archive") ? stampA : stampP)
            << r.folderPath.toStdString();
        EXPECT_EQ(r.storeEntryId, fx.storeEntryId(store)) << r.folderPath.toStdString();
        // For a store's own record the folder id is not compared with the fixture, only required
        // to be non-empty below.
        if (r.folderPath != store) {
            EXPECT_EQ(r.folderEntryId, fx.folderEntryId(r.folderPath)) << r.folderPath.toStdString();
        }
        EXPECT_FALSE(r.folderEntryId.isEmpty());
        EXPECT_EQ(r.checkState, 0);
        EXPECT_EQ(tree.GetItemData(static_cast<HTREEITEM>(r.treeItem)),
                  reinterpret_cast<quintptr>(r.treeItem));
        // The record's path is the item's place in the tree.
        QString path;
        // Climbs from the item to its root and puts each parent's text in front: "Jobs", then
        // "Projects\Jobs", and at the end "Personal Folders\Inbox\Projects\Jobs".
        for (HTREEITEM item = static_cast<HTREEITEM>(r.treeItem); item; item = tree.GetParentItem(item))
            path =
                path.isEmpty() ? tree.GetItemText(item) : tree.GetItemText(item) + QLatin1Char('\\') + path;
        EXPECT_EQ(path, r.folderPath);
    }
    outlook.Logoff();
}

// The first listing has to create the stamps, as the fixture stores are set up without any. It
// runs in a block of its own, so its session is logged off and gone before the stamps are read
// back; what is found then comes from the stores and not from memory.
TEST_F(OutlookStore, StampsAreCreatedOnceAndKept) {
    StoreFixture fx(twoStores());
    QString first, second;
    {
        COrbanelOutlookFile outlook;
        TreeCtrl tree;
        StoreTreeRecordList records;
        ASSERT_TRUE(outlook.FillStoreTree(tree, &records));
        first = stampOf(records, QStringLiteral("Personal Folders"));
        second = stampOf(records, QStringLiteral("Archive"));
        outlook.Logoff();
    }
    EXPECT_EQ(storedStamp(fx.storeEntryId(QStringLiteral("Personal Folders"))), first);
    EXPECT_EQ(storedStamp(fx.storeEntryId(QStringLiteral("Archive"))), second);

    COrbanelOutlookFile outlook;
    // Two listings with one object: the second must not take the stamps noted by the first for
    // duplicates and renew them. Both stamps stay, and stampsSeen holds two entries after each
    // round.
    for (int listing = 0; listing < 2; ++listing) {
        TreeCtrl tree;
        StoreTreeRecordList records;
        ASSERT_TRUE(outlook.FillStoreTree(tree, &records));
        EXPECT_EQ(stampOf(records, QStringLiteral("Personal Folders")), first);
        EXPECT_EQ(stampOf(records, QStringLiteral("Archive")), second);
        EXPECT_EQ(outlook.stampsSeen.size(), 2);
    }
    outlook.Logoff();
}

// The stamp tells stores apart, so two stores with the same one cannot both keep it. The store
// listed first does, and the later one gets a new stamp that is also written back to it.
TEST_F(OutlookStore, DuplicateStampIsRenewedWithinOneListing) {
    StoreFixture fx(twoStores());
    const QString personalId = fx.storeEntryId(QStringLiteral("Personal Folders"));
    const QString archiveId = fx.storeEntryId(QStringLiteral("Archive"));
    const QString twin = QStringLiteral("{0A1B2C3D-0000-4000-8000-00000000ABCD}");
    writeStamp(personalId, twin);
    writeStamp(archiveId, twin);  // as when a store file was copied

    COrbanelOutlookFile outlook;
    TreeCtrl tree;
    StoreTreeRecordList records;
    ASSERT_TRUE(outlook.FillStoreTree(tree, &records));
    // The order of the stores is not assumed but taken from the first record, which must be that
    // of a store, so its path is a bare store name.
    const QString listedFirst = records.front().folderPath;
    const QString listedSecond = listedFirst == QLatin1String("Archive") ? QStringLiteral("Personal Folders")
                                                                         : QStringLiteral("Archive");
    EXPECT_EQ(stampOf(records, listedFirst), twin);
    const QString renewed = stampOf(records, listedSecond);
    EXPECT_TRUE(isRegistryGuid(renewed));
    EXPECT_NE(renewed, twin);
    // The new stamp must reach the store itself, or the next listing would meet the same duplicate
    // and make up yet another one.
    EXPECT_EQ(storedStamp(fx.storeEntryId(listedSecond)), renewed);
    EXPECT_EQ(storedStamp(fx.storeEntryId(listedFirst)), twin);

    // With the duplicate resolved, a further listing changes nothing.
    TreeCtrl again;
    StoreTreeRecordList kept;
    ASSERT_TRUE(outlook.FillStoreTree(again, &kept));
    EXPECT_EQ(stampOf(kept, listedFirst), twin);
    EXPECT_EQ(stampOf(kept, listedSecond), renewed);
    outlook.Logoff();
}

struct StoreFault {
    const char* name;
    // The identifier whose property read is made to raise, for one of the two stores only.
    DISPID id;
};
void PrintTo(const StoreFault& c, std::ostream* os) { *os << c.name; }

// OutlookStore already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in Test a second time.
class OutlookStoreFault : public OutlookStore, public ::testing::WithParamInterface<StoreFault> {};

// A store that cannot be read is left out whole, with neither an item nor a record, while the
// listing goes on and still reports success.
TEST_P(OutlookStoreFault, StoreWhoseReadsFailGetsNoItem) {
    StoreFixture fx(twoStores());
    COrbanelOutlookFile outlook;
    QString error;
    ASSERT_TRUE(outlook.Logon(error));
    const DISPID failing = GetParam().id;
    // The proxy can go in only after Logon, which sets the session. FillStoreTree has to use the
    // session already present; if it logged on anew, the proxy would be lost and the archive would
    // be listed.
    outlook.session =
        Faulty::wrap(outlook.session, [failing](const DispatchRef& real, DISPID id, InvokeKind kind) {
            // Only the archive store fails, and only the one read.
            return id == failing && kind == InvokeKind::PropertyGet &&
                   displayNameOf(real) == QLatin1String("Archive");
        });
    TreeCtrl tree;
    StoreTreeRecordList records;
    ASSERT_TRUE(outlook.FillStoreTree(tree, &records));
    const QStringList listed = items(tree);
    // The store item and its seven folders.
    EXPECT_EQ(listed.size(), 8);
    for (const QString& line : listed)
        EXPECT_TRUE(line.startsWith(QLatin1String("Personal Folders"))) << line.toStdString();
    ASSERT_EQ(records.size(), 8u);
    for (const auto& r : records) EXPECT_TRUE(r.folderPath.startsWith(QLatin1String("Personal Folders")));
    outlook.Logoff();
}

INSTANTIATE_TEST_SUITE_P(Outlook, OutlookStoreFault,
                         ::testing::Values(StoreFault{"DisplayName", 10}, StoreFault{"RootFolder", 0x68}),
                         [](const ::testing::TestParamInfo<StoreFault>& info) {
                             return std::string(info.param.name);
                         });

// The hooks answer with positions in this list, counted from 0.
const QList<AddressEntry> kAddressBook = {
    {QStringLiteral("Ann Archer"), QStringLiteral("ann@example.com")},
    {QStringLiteral("Bob Baker"), QStringLiteral("bob@example.com")},
    {QStringLiteral("Carol Clark"), QStringLiteral("carol@example.com")}};

// The hook takes the place of the dialog: it keeps the request for the checks below and answers
// with picked positions. The picks 2, 0, 1 come back as Carol, Ann, Bob, so the order of picking
// is kept and not that of the address book. They are added behind the address already in the list.
TEST_F(OutlookStore, SelectsAddressesThroughTheDialog) {
    StoreFixture fx(twoStores(), kAddressBook);
    platform::redemption::AddressBookRequest asked;
    platform::redemption::setAddressBookHook(
        [&asked](const platform::redemption::AddressBookRequest& request) {
            asked = request;
            return std::optional<QList<int>>(QList<int>{2, 0, 1});
        });
    COrbanelOutlookFile outlook;
    QString error;
    ASSERT_TRUE(outlook.Logon(error));
    QStringList list{QStringLiteral("kept@example.com")};
    EXPECT_EQ(outlook.SelectAddresses(4711, list), 1);
    EXPECT_EQ(list,
              (QStringList{"kept@example.com", "carol@example.com", "ann@example.com", "bob@example.com"}));
    EXPECT_EQ(asked.title, QStringLiteral("Select allowed addresses"));
    EXPECT_EQ(asked.label, QStringLiteral("Addresses"));
    ASSERT_EQ(asked.presetNames.size(), 4);
    // Trimmed before comparing, so blanks around the preset name do not matter to this test.
    EXPECT_EQ(asked.presetNames.front().trimmed(), QStringLiteral("Administrator"));
    EXPECT_EQ(asked.ownerWindow, 4711);
    EXPECT_EQ(asked.entries.size(), 3);
    outlook.Logoff();
}

// An empty list means the dialog was confirmed with nobody picked and gives 1; an empty optional
// means it was cancelled and gives 0. The caller's list stays the same both times, so only the
// return value tells the two apart.
TEST_F(OutlookStore, EmptyOrCancelledSelection) {
    StoreFixture fx(twoStores(), kAddressBook);
    COrbanelOutlookFile outlook;
    QString error;
    ASSERT_TRUE(outlook.Logon(error));
    QStringList list{QStringLiteral("kept")};

    platform::redemption::setAddressBookHook([](const platform::redemption::AddressBookRequest&) {
        return std::optional<QList<int>>(QList<int>{});
    });
    EXPECT_EQ(outlook.SelectAddresses(0, list), 1);
    EXPECT_EQ(list, QStringList{QStringLiteral("kept")});

    platform::redemption::setAddressBookHook(
        [](const platform::redemption::AddressBookRequest&) { return std::optional<QList<int>>(); });
    EXPECT_EQ(outlook.SelectAddresses(0, list), 0);
    EXPECT_EQ(list, QStringList{QStringLiteral("kept")});
    outlook.Logoff();
}

// Taking over the picks is all or nothing: two addresses have been read when the third read
// raises, and neither may appear in the caller's list. The error is not passed on; the result is
// 0, as for a cancelled dialog.
TEST_F(OutlookStore, FailingEntryLeavesTheListAsItWas) {
    StoreFixture fx(twoStores(), kAddressBook);
    platform::redemption::setAddressBookHook([](const platform::redemption::AddressBookRequest&) {
        return std::optional<QList<int>>(QList<int>{0, 1, 2});
    });
    COrbanelOutlookFile outlook;
    QString error;
    ASSERT_TRUE(outlook.Logon(error));
    // The third picked entry cannot say its address.
    int reads = 0;
    // The counter goes up only for property reads with this identifier, because the conditions
    // before it are tested first. The entries are reached through the wrapped session, so their
    // reads pass through this rule as well.
    outlook.session = Faulty::wrap(outlook.session, [&reads](const DispatchRef&, DISPID id, InvokeKind kind) {
        return id == 7 && kind == InvokeKind::PropertyGet && ++reads == 3;
    });
    QStringList list{QStringLiteral("kept")};
    EXPECT_EQ(outlook.SelectAddresses(0, list), 0);
    EXPECT_EQ(list, QStringList{QStringLiteral("kept")});
    // Confirms that the failure came at the third read, after two that succeeded, and that no
    // further one followed.
    EXPECT_EQ(reads, 3);
}

}  // namespace
