/*
 * Lists fake stores into a TreeCtrl through FillStoreTree and checks the tree, the records and the
 * stamps. Session builds the object chain that the listing walks, from session to stores, root
 * folders and nested folders; outline() turns the resulting tree into text that can be compared in
 * one step. The broken cases change one call of that chain before the listing runs and state which
 * items must remain. Most tests hand the session over directly, while the two logon tests go
 * through the class registration instead.
 */
#include <gtest/gtest.h>

#include "FakeSession.h"
#include "common/outlook/OrbanelOutlookFile.h"
#include "platform/redemption/RdoDispIds.h"
#include "platform/ui/TreeCtrl.h"

using platform::com::DispatchRef;
using platform::com::InvokeKind;
using platform::com::Variant;
using platform::ui::HTREEITEM;
using platform::ui::TreeCtrl;
using namespace platform::redemption;

namespace {

// An empty stamp stands for a store that has none yet, so the listing has to write one.
struct StoreSpec {
    QString name;
    QString stamp;
    std::vector<fake::FolderSpec> folders;
};

// A logged-on session over fake stores; the stores' objects stay reachable for the test.
struct Session {
    // The vectors store and root run in parallel: store[i] and root[i] come from the same spec.
    // The tests reach through them to break single calls or to read back what was written.
    std::shared_ptr<fake::Object> object = fake::make();
    std::shared_ptr<fake::Object> stores = fake::make();
    std::vector<std::shared_ptr<fake::Store>> store;
    std::vector<std::shared_ptr<fake::Object>> root;

    explicit Session(const std::vector<StoreSpec>& specs) {
        object->get(DISPID_SESSION_LOGGEDON, Variant::fromBool(true))
            .getObject(DISPID_SESSION_STORES, fake::ref(stores));
        for (const StoreSpec& spec : specs) {
            auto s = fake::makeStore(spec.stamp);
            auto r = fake::makeRootFolder(spec.name, spec.folders);
            s->object->getObject(DISPID_STORE_ROOTFOLDER, fake::ref(r)).getText(DISPID_STORE_NAME, spec.name);
            store.push_back(s);
            root.push_back(r);
        }
        stores->get(DISPID_STORES_COUNT, Variant::fromI4(static_cast<std::int32_t>(specs.size())));
        // The handler captures this and looks into the vector at call time, so a Session must stay
        // where it was built: a copy's collection would still answer from the original.
        stores->on(DISPID_STORES_ITEM, InvokeKind::PropertyGet, [this](const std::vector<Variant>& args) {
            // Item numbers start at 1, as in Outlook collections: with two stores, 1 gives
            // store[0], 2 gives store[1], and 0 or 3 raises DISP_E_BADINDEX.
            const int i = args.at(0).toI4();
            if (i < 1 || i > static_cast<int>(store.size()))
                throw platform::com::ComError(platform::com::DISP_E_BADINDEX);
            return Variant::fromDispatch(fake::ref(store[i - 1]->object));
        });
    }
};

// The tree as indented lines "text [image]", each item checked to carry its own handle as data.
QString outline(const TreeCtrl& tree) {
    QString text;
    // The function captures itself by reference in order to recurse. Siblings are handled by the
    // loop and children by the call, so an item at depth 2 is indented by four blanks.
    std::function<void(HTREEITEM, int)> walk = [&](HTREEITEM item, int depth) {
        for (; item; item = tree.GetNextSiblingItem(item)) {
            // Starting at -1 makes an image that was never filled in visible as [-1] instead of
            // passing for image 0.
            int image = -1, selected = -1;
            tree.GetItemImage(item, image, selected);
            text += QString(depth * 2, QLatin1Char(' ')) + tree.GetItemText(item) +
                    QStringLiteral(" [%1]").arg(image);
            // Printed only when the two images differ, so an expected outline without this word
            // also asserts that they are equal.
            if (selected != image) text += QStringLiteral(" selected %1").arg(selected);
            if (tree.GetItemData(item) != reinterpret_cast<quintptr>(item))
                text += QStringLiteral(" (foreign data)");
            text += QLatin1Char('\n');
            walk(tree.GetChildItem(item), depth + 1);
        }
    };
    walk(tree.GetRootItem(), 0);
    return text;
}

QStringList recordPaths(const StoreTreeRecordList& records) {
    QStringList paths;
    for (const auto& r : records) paths << r.folderPath;
    return paths;
}

using fake::FolderSpec;

const QString kStampA = QStringLiteral("{11111111-2222-3333-4444-555555555555}");

// The data mixes the ways a folder gets its image. Directly under a store the name counts,
// whatever its letter case: INBOX gives 3 and drafts gives 2. Deeper down the name Inbox gives the
// plain 10, while the message class still counts, so Jobs with ipm.task gives 8. A class that is
// not known, as in Odd, gives 10 as well.
std::vector<StoreSpec> twoStores() {
    return {
        {QStringLiteral("Personal"),
         kStampA,
         {FolderSpec{QStringLiteral("INBOX"),
                     QStringLiteral("IPM.Note"),
                     {FolderSpec{QStringLiteral("Projects"),
                                 QStringLiteral("IPM.Note"),
                                 {FolderSpec{QStringLiteral("Inbox")},
                                  FolderSpec{QStringLiteral("Jobs"), QStringLiteral("ipm.task")}}}}},
          FolderSpec{QStringLiteral("Sent Items")},
          FolderSpec{QStringLiteral("Calendar"), QStringLiteral("IPM.Appointment")},
          FolderSpec{QStringLiteral("Tasks"), QStringLiteral("ipm.task")}}},
        {QStringLiteral("Archive"),
         QString(),
         {FolderSpec{QStringLiteral("Deleted Items")}, FolderSpec{QStringLiteral("Junk E-Mail")},
          FolderSpec{QStringLiteral("drafts")}, FolderSpec{QStringLiteral("Outbox")},
          FolderSpec{QStringLiteral("Contacts"), QStringLiteral("IPM.Contact")},
          FolderSpec{QStringLiteral("Journal"), QStringLiteral("IPM.Activity")},
          FolderSpec{QStringLiteral("Notes"), QStringLiteral("IPM.StickyNote")},
          FolderSpec{QStringLiteral("Odd"), QStringLiteral("IPM.Something")}}},
    };
}

TEST(StoreTree, ListsTwoStoresWithNestedFoldersImagesAndRecords) {
    Session session(twoStores());
    COrbanelOutlookFile outlook;
    outlook.session = fake::ref(session.object);
    // This leftover must be gone after the listing; the exact comparison of stampsSeen further
    // down would fail if it stayed.
    outlook.stampsSeen << QStringLiteral("left from before");
    TreeCtrl tree;
    StoreTreeRecordList records;
    ASSERT_TRUE(outlook.FillStoreTree(tree, &records));

    EXPECT_EQ(outline(tree), QStringLiteral("Personal [0]\n"
                                            "  INBOX [3]\n"
                                            "    Projects [10]\n"
                                            "      Inbox [10]\n"
                                            "      Jobs [8]\n"
                                            "  Sent Items [7]\n"
                                            "  Calendar [1]\n"
                                            "  Tasks [8]\n"
                                            "Archive [0]\n"
                                            "  Deleted Items [11]\n"
                                            "  Junk E-Mail [13]\n"
                                            "  drafts [2]\n"
                                            "  Outbox [6]\n"
                                            "  Contacts [9]\n"
                                            "  Journal [4]\n"
                                            "  Notes [5]\n"
                                            "  Odd [10]\n"));

    EXPECT_EQ(
        recordPaths(records),
        (QStringList{"Personal", "Personal\\INBOX", "Personal\\INBOX\\Projects",
                     "Personal\\INBOX\\Projects\\Inbox", "Personal\\INBOX\\Projects\\Jobs",
                     "Personal\\Sent Items", "Personal\\Calendar", "Personal\\Tasks", "Archive",
                     "Archive\\Deleted Items", "Archive\\Junk E-Mail", "Archive\\drafts", "Archive\\Outbox",
                     "Archive\\Contacts", "Archive\\Journal", "Archive\\Notes", "Archive\\Odd"}));

    // Records follow insertion order, so the n-th record is the n-th item of a walk.
    std::vector<HTREEITEM> items;
    // Visits a parent, then its children, then the next sibling, which is the order in which the
    // listing inserts. That is what lets items[i] and records[i] be compared by index.
    std::function<void(HTREEITEM)> walk = [&](HTREEITEM item) {
        for (; item; item = tree.GetNextSiblingItem(item)) {
            items.push_back(item);
            walk(tree.GetChildItem(item));
        }
    };
    walk(tree.GetRootItem());
    ASSERT_EQ(items.size(), records.size());

    // Read only after the listing, because Archive started without a stamp and got its own during
    // the run.
    const QString stampB = session.store[1]->stamp;
    EXPECT_EQ(stampB.size(), 38);
    EXPECT_EQ(outlook.stampsSeen, (QStringList{kStampA, stampB}));
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto& r = records[i];
        // The part before the first backslash is the store's name: Archive\drafts gives Archive.
        // It selects the stamp and the store identifier expected for the record.
        const QString store = r.folderPath.section(QLatin1Char('\\'), 0, 0);
        EXPECT_EQ(r.treeItem, items[i]) << i;
        EXPECT_EQ(r.checkState, 0);
        EXPECT_EQ(r.storeStamp, store == QLatin1String("Personal") ? kStampA : stampB) << i;
        EXPECT_EQ(r.storeEntryId, QStringLiteral("S:") + store) << "trailing blanks are cut";
        // The literal is F: followed by two backslashes, so the identifier expected for
        // Personal\INBOX is F:\\Personal\INBOX, whereas folderPath itself carries no leading
        // backslashes.
        EXPECT_EQ(r.folderEntryId, QStringLiteral("F:\\\\") + r.folderPath);
    }
    // The listing must not hold on to the last store it visited.
    EXPECT_TRUE(outlook.currentStore.isNull());
}

TEST(StoreTree, ListingTwiceGivesTheSameStampsAndWithoutRecordsOnlyTheTree) {
    auto specs = twoStores();
    specs[1].stamp = kStampA;  // a copied store file: both carry the same stamp
    Session session(specs);
    COrbanelOutlookFile outlook;
    outlook.session = fake::ref(session.object);
    TreeCtrl first;
    StoreTreeRecordList records;
    ASSERT_TRUE(outlook.FillStoreTree(first, &records));
    // The first store is listed first and keeps the shared stamp; the second gets a new one, which
    // is also written into the store. That write is what makes the next listing come out the same.
    const QString renewed = session.store[1]->stamp;
    EXPECT_NE(renewed, kStampA);
    EXPECT_EQ(session.store[0]->writes, 0);
    EXPECT_EQ(session.store[1]->writes, 1);
    // Stores are listed in order, so the last record belongs to the second store and must carry
    // the new stamp, not the one it was read with.
    EXPECT_EQ(records.back().storeStamp, renewed);

    TreeCtrl second;
    // A null record list is allowed. The tree and the stamps come out as before, and the write
    // count stays at 1 because the stamps no longer clash.
    ASSERT_TRUE(outlook.FillStoreTree(second, nullptr));
    EXPECT_EQ(outline(second), outline(first));
    EXPECT_EQ(outlook.stampsSeen, (QStringList{kStampA, renewed}));
    EXPECT_EQ(session.store[1]->writes, 1);
}

// One fault and what it leaves behind: breakIt changes the session before the listing, and outline
// is the whole tree expected afterwards.
struct Broken {
    const char* name;
    std::function<void(Session&)> breakIt;
    QString outline;
};
// Gives failures a readable case name; the suite below is instantiated without a name generator,
// so its tests are only numbered.
void PrintTo(const Broken& c, std::ostream* os) { *os << c.name; }

class StoreTreeBroken : public ::testing::TestWithParam<Broken> {};

// A fault inside one store does not fail the listing, which still returns true. The last check
// ties the two outputs together: a folder left out of the tree must not leave a record behind.
TEST_P(StoreTreeBroken, LeavesOutWhatCannotBeReadAndListsTheRest) {
    Session session(
        {{QStringLiteral("First"),
          QString(),
          {FolderSpec{
               QStringLiteral("Inbox"), QStringLiteral("IPM.Note"), {FolderSpec{QStringLiteral("Sub")}}},
           FolderSpec{QStringLiteral("Later")}}},
         {QStringLiteral("Second"), QString(), {FolderSpec{QStringLiteral("Inbox")}}}});
    GetParam().breakIt(session);
    COrbanelOutlookFile outlook;
    outlook.session = fake::ref(session.object);
    TreeCtrl tree;
    StoreTreeRecordList records;
    ASSERT_TRUE(outlook.FillStoreTree(tree, &records));
    EXPECT_EQ(outline(tree), GetParam().outline);
    EXPECT_EQ(static_cast<int>(records.size()), tree.GetCount());
}

// The folder of the first store at `path` (indexes of the first/next walk).
std::shared_ptr<fake::Object> firstStoreFolder(Session& s, std::initializer_list<int> path) {
    // Each index goes one level down from the root: {0} is Inbox, and {0, 0} is Sub inside it. An
    // empty path would give the root folder itself.
    DispatchRef folder = fake::ref(s.root[0]);
    for (int index : path) {
        DispatchRef folders;
        folder.getProperty(DISPID_FOLDER_FOLDERS, folders);
        Variant member;
        folders.invoke(DISPID_FOLDERS_GETFIRST, InvokeKind::Method, {}, member);
        // Index 0 stays on the folder GetFirst gave; index 1 takes one GetNext, which here leads
        // to Later.
        for (int i = 0; i < index; ++i)
            folders.invoke(DISPID_FOLDERS_GETNEXT, InvokeKind::Method, {}, member);
        folder = member.toDispatch();
    }
    // The cast is unchecked and holds because a Session is built from fake objects alone.
    return std::static_pointer_cast<fake::Object>(folder.shared());
}

// The cases fall into groups. A fault in the store's own data or its root folder removes that
// store entirely. An unreadable folder name or class removes only that folder's item. An
// unreadable folder path or identifier ends the store at that point, keeping what was already
// inserted. A fault in a folder collection costs no more than the folders it would still have
// given. Second is listed in each case, so no fault may reach beyond its store.
INSTANTIATE_TEST_SUITE_P(
    Outlook, StoreTreeBroken,
    ::testing::Values(
        Broken{"StoreDisplayNameRaises",
               [](Session& s) { s.store[0]->object->fail(DISPID_STORE_NAME, InvokeKind::PropertyGet); },
               QStringLiteral("Second [0]\n  Inbox [3]\n")},
        Broken{"RootPathRaises",
               [](Session& s) { s.root[0]->fail(DISPID_FOLDER_FOLDERPATH, InvokeKind::PropertyGet); },
               QStringLiteral("Second [0]\n  Inbox [3]\n")},
        Broken{"RootIdentifierRaises",
               [](Session& s) { s.root[0]->fail(DISPID_FOLDER_STOREID, InvokeKind::PropertyGet); },
               QStringLiteral("Second [0]\n  Inbox [3]\n")},
        Broken{"RootFolderRaises",
               [](Session& s) { s.store[0]->object->fail(DISPID_STORE_ROOTFOLDER, InvokeKind::PropertyGet); },
               QStringLiteral("Second [0]\n  Inbox [3]\n")},
        Broken{"NoRootFolder",
               [](Session& s) { s.store[0]->object->get(DISPID_STORE_ROOTFOLDER, Variant()); },
               QStringLiteral("Second [0]\n  Inbox [3]\n")},
        Broken{"StoreFetchRaises",
               [](Session& s) {
                   // Takes the place of the handler set up by Session: item 1 raises, while item 2
                   // still answers. The captured reference is to the test's own Session, which
                   // outlives the listing.
                   s.stores->on(DISPID_STORES_ITEM, InvokeKind::PropertyGet,
                                [&s](const std::vector<Variant>& args) {
                                    if (args.at(0).toI4() == 1)
                                        throw platform::com::ComError(platform::com::E_FAIL);
                                    return Variant::fromDispatch(fake::ref(s.store[1]->object));
                                });
               },
               QStringLiteral("Second [0]\n  Inbox [3]\n")},
        Broken{
            "FolderNameRaises",
            [](Session& s) { firstStoreFolder(s, {0})->fail(DISPID_FOLDER_NAME, InvokeKind::PropertyGet); },
            QStringLiteral("First [0]\n  Later [10]\nSub [10]\nSecond [0]\n  Inbox [3]\n")},
        Broken{"FolderClassRaises",
               [](Session& s) {
                   // As with an unreadable name, Inbox gets no item but its sub-folders are still
                   // visited. With no parent item to hang on, Sub is expected at the top level,
                   // after First and before Second.
                   firstStoreFolder(s, {0})->fail(DISPID_FOLDER_DEFAULTMESSAGECLASS, InvokeKind::PropertyGet);
               },
               QStringLiteral("First [0]\n  Later [10]\nSub [10]\nSecond [0]\n  Inbox [3]\n")},
        Broken{"FolderPathRaisesEndsTheStore",
               [](Session& s) {
                   // The fault sits in Sub, two levels down, yet Later is missing too although it
                   // is a sibling of Inbox: the error ends the whole store, not just the level.
                   // Inbox stays because it was inserted before Sub was reached.
                   firstStoreFolder(s, {0, 0})->fail(DISPID_FOLDER_FOLDERPATH, InvokeKind::PropertyGet);
               },
               QStringLiteral("First [0]\n  Inbox [3]\nSecond [0]\n  Inbox [3]\n")},
        Broken{"FolderIdentifierRaisesEndsTheStore",
               [](Session& s) {
                   // Here the very first folder fails, so only the store's own item is left.
                   firstStoreFolder(s, {0})->fail(DISPID_FOLDER_ENTRYID, InvokeKind::PropertyGet);
               },
               QStringLiteral("First [0]\nSecond [0]\n  Inbox [3]\n")},
        Broken{"SubFoldersRaise",
               [](Session& s) {
                   // Inbox is already in the tree when its collection is asked for, so only Sub is
                   // lost and the walk goes on with Later.
                   firstStoreFolder(s, {0})->fail(DISPID_FOLDER_FOLDERS, InvokeKind::PropertyGet);
               },
               QStringLiteral("First [0]\n  Inbox [3]\n  Later [10]\nSecond [0]\n  Inbox [3]\n")},
        Broken{"NextFolderRaisesEndsTheLevel",
               [](Session& s) {
                   // Inbox is fetched through the old collection and becomes the only member of
                   // the new one. GetFirst still gives it and its children are listed; the raise
                   // on GetNext then ends the level.
                   auto folders = fake::makeFolderCollection({firstStoreFolder(s, {0})});
                   folders->fail(DISPID_FOLDERS_GETNEXT, InvokeKind::Method);
                   s.root[0]->getObject(DISPID_FOLDER_FOLDERS, fake::ref(folders));
               },
               QStringLiteral("First [0]\n  Inbox [3]\n    Sub [10]\nSecond [0]\n  Inbox [3]\n")},
        Broken{"FirstFolderRaises",
               [](Session& s) {
                   // A bare object whose GetFirst raises, placed under the second store this time:
                   // Second keeps its own item and has no children.
                   auto folders = fake::make();
                   folders->fail(DISPID_FOLDERS_GETFIRST, InvokeKind::Method);
                   s.root[1]->getObject(DISPID_FOLDER_FOLDERS, fake::ref(folders));
               },
               QStringLiteral("First [0]\n  Inbox [3]\n    Sub [10]\n  Later [10]\nSecond [0]\n")}));

TEST(StoreTree, FailedLogonLeavesTheTreeUntouched) {
    // No session is assigned to the outlook object, so it has to create one by this name, and with
    // the class unregistered that must fail.
    platform::com::unregisterClass(QStringLiteral("Redemption.RDOSession"));
    COrbanelOutlookFile outlook;
    TreeCtrl tree;
    // An item from before the call shows that the tree is not cleared until the logon has worked.
    // The test never sets its item data, hence the foreign data mark in the expected line.
    tree.InsertItem(QStringLiteral("kept"));
    StoreTreeRecordList records;
    EXPECT_FALSE(outlook.FillStoreTree(tree, &records));
    EXPECT_EQ(outline(tree), QStringLiteral("kept [0] (foreign data)\n"));
    EXPECT_TRUE(records.empty());
}

TEST(StoreTree, LogsOnWhenTheSessionIsNotLoggedOn) {
    Session session({{QStringLiteral("Only"), QString(), {}}});
    // Shared by both handlers: Logon sets the flag, and a later read of LoggedOn sees it, as with
    // a real session that changes state.
    auto loggedOn = std::make_shared<bool>(false);
    session.object->on(DISPID_SESSION_LOGGEDON, InvokeKind::PropertyGet,
                       [loggedOn](const auto&) { return Variant::fromBool(*loggedOn); });
    session.object->on(DISPID_SESSION_LOGON, InvokeKind::Method, [loggedOn](const auto&) {
        *loggedOn = true;
        return Variant();
    });
    // The session is reached by its class name here, not assigned, so the creation step is tested
    // as well. The factory refers to the local session, which is why the class is unregistered
    // again before the test ends.
    platform::com::registerClass(QStringLiteral("Redemption.RDOSession"),
                                 [&session] { return session.object; });
    COrbanelOutlookFile outlook;
    TreeCtrl tree;
    EXPECT_TRUE(outlook.FillStoreTree(tree, nullptr));
    platform::com::unregisterClass(QStringLiteral("Redemption.RDOSession"));
    EXPECT_EQ(session.object->callCount(DISPID_SESSION_LOGON, InvokeKind::Method), 1);
    EXPECT_EQ(outline(tree), QStringLiteral("Only [0]\n"));
}

// The result field separates a listing that failed from one that worked and found nothing; the
// tree is empty in both.
struct NoStores {
    const char* name;
    std::function<void(Session&)> breakIt;
    bool result;
};
void PrintTo(const NoStores& c, std::ostream* os) { *os << c.name; }

class StoreTreeNoStores : public ::testing::TestWithParam<NoStores> {};

TEST_P(StoreTreeNoStores, ListsNothing) {
    Session session({{QStringLiteral("Only"), QString(), {}}});
    GetParam().breakIt(session);
    COrbanelOutlookFile outlook;
    outlook.session = fake::ref(session.object);
    TreeCtrl tree;
    EXPECT_EQ(outlook.FillStoreTree(tree, nullptr), GetParam().result);
    EXPECT_EQ(tree.GetCount(), 0);
}

// Raising on the collection or on its count makes the listing fail. An empty value in place of the
// collection counts as having no stores, so that case returns true.
INSTANTIATE_TEST_SUITE_P(
    Outlook, StoreTreeNoStores,
    ::testing::Values(
        NoStores{"StoresRaise",
                 [](Session& s) { s.object->fail(DISPID_SESSION_STORES, InvokeKind::PropertyGet); }, false},
        NoStores{"CountRaises",
                 [](Session& s) { s.stores->fail(DISPID_STORES_COUNT, InvokeKind::PropertyGet); }, false},
        NoStores{"NoStoreCollection", [](Session& s) { s.object->get(DISPID_SESSION_STORES, Variant()); },
                 true}),
    [](const ::testing::TestParamInfo<NoStores>& info) { return std::string(info.param.name); });

}  // namespace
