/*
 * Exercises COrbanelOutlookFile's folder and store opening against scripted dispatch objects, so
 * no Outlook is involved. Tree plays a store: it answers lookups by identifier, hands out
 * sub-folder collections and records folders in creation order, which lets a test tell what an
 * opening added. The tests plug fakes into the session's public members or pass them as arguments,
 * then compare object pointers, identifiers and call counts. Several plant stale objects first,
 * because a failed opening has to clear them.
 */
#include <gtest/gtest.h>

#include "common/outlook/OrbanelOutlookFile.h"
#include "platform/redemption/RdoDispIds.h"
#include "testsupport/FakeDispatch.h"

namespace {

using platform::com::ComError;
using platform::com::DispatchRef;
using platform::com::InvokeKind;
using platform::com::Variant;
using namespace platform::redemption;

QString q(const char* text) { return QString::fromUtf8(text); }

// A store of nested folders that answers the members the folder opening calls. Adding a folder
// fails for the names in `refused` and for a name that differs from a sibling's only in case.
class Tree {
public:
    struct Node {
        QString name;
        QString id;
        QString folderClass;
        std::vector<std::shared_ptr<Node>> children;
        std::shared_ptr<fake::Object> object;
    };

    // The handlers capture `this` and raw nodes, so a Tree must stay in place, uncopied, for as
    // long as its store is used. The root comes first because the store's answer takes a reference
    // to its object.
    Tree() {
        root = node(q("Top of Personal Folders"), q("IPF.Note"));
        store = fake::make();
        store->get(DISPID_STORE_ROOTFOLDER, Variant::fromDispatch(fake::ref(root->object)));
        store->on(DISPID_STORE_GETFOLDERFROMID, InvokeKind::Method, [this](const std::vector<Variant>& args) {
            ++lookups;
            const QString id = args.at(0).toString();
            if (args.at(1).toI4() != 16) throw ComError(platform::com::E_INVALIDARG);
            for (const auto& n : all) {
                if (n->id == id) return Variant::fromDispatch(fake::ref(n->object));
            }
            // An unknown identifier such as F9999 raises an error instead of giving an empty
            // object, so the opening has to catch it before it can fall back to the path.
            throw ComError(platform::com::MAPI_E_NOT_FOUND);
        });
    }

    // Goes around the checks in the collection's Add, so `refused` has no effect on fixtures.
    std::shared_ptr<Node> add(const std::shared_ptr<Node>& parent, const QString& name) {
        auto child = node(name, q("IPF.Note"));
        parent->children.push_back(child);
        return child;
    }

    // Searches all levels in creation order and with exact case, so a name should occur once in
    // the whole tree.
    std::shared_ptr<Node> find(const QString& name) const {
        for (const auto& n : all) {
            if (n->name == name) return n;
        }
        return nullptr;
    }

    std::shared_ptr<Node> root;
    std::shared_ptr<fake::Object> store;
    // Keeps the nodes alive behind the raw pointers in the handlers. Entries past a remembered
    // size are the folders added since.
    std::vector<std::shared_ptr<Node>> all;
    QStringList refused;
    int lookups = 0;

private:
    // Registers a folder but attaches it to no parent; callers do that. Identifiers follow the
    // registry size: in the parameterised test the root, Inbox, Projects and Sent Items get F0001
    // to F0004, and the first created folder F0005.
    std::shared_ptr<Node> node(const QString& name, const QString& folderClass) {
        auto n = std::make_shared<Node>();
        n->name = name;
        n->id = QStringLiteral("F%1").arg(all.size() + 1, 4, 10, QLatin1Char('0'));
        n->folderClass = folderClass;
        n->object = fake::make();
        n->object->getText(DISPID_FOLDER_NAME, name);
        n->object->getText(DISPID_FOLDER_ENTRYID, n->id);
        // A shared pointer captured here would make node and object own each other, and neither
        // would be freed.
        Node* raw = n.get();
        n->object->on(DISPID_FOLDER_FOLDERS, InvokeKind::PropertyGet,
                      [this, raw](const std::vector<Variant>&) {
                          return Variant::fromDispatch(fake::ref(folders(raw)));
                      });
        all.push_back(n);
        return n;
    }

    // A fresh collection with its own cursor, as each read of a folder's sub-folders gives.
    std::shared_ptr<fake::Object> folders(Node* parent) {
        auto collection = fake::make();
        // Both enumeration handlers share this position. With Inbox and Sent Items below the root,
        // GetFirst gives Inbox, GetNext gives Sent Items, and another GetNext gives an empty
        // object, not an error.
        auto cursor = std::make_shared<std::size_t>(0);
        auto member = [parent, cursor]() {
            if (*cursor >= parent->children.size()) return Variant::fromDispatch({});
            return Variant::fromDispatch(fake::ref(parent->children[(*cursor)++]->object));
        };
        collection->on(DISPID_FOLDERS_GETFIRST, InvokeKind::Method,
                       [cursor, member](const std::vector<Variant>&) {
                           *cursor = 0;
                           return member();
                       });
        collection->on(DISPID_FOLDERS_GETNEXT, InvokeKind::Method,
                       [member](const std::vector<Variant>&) { return member(); });
        collection->on(DISPID_FOLDERS_ADD, InvokeKind::Method,
                       [this, parent](const std::vector<Variant>& args) {
                           const QString name = args.at(0).toString();
                           // Decided before anything is created, so a refused Add leaves the
                           // parent and `all` as they were.
                           bool clash = refused.contains(name);
                           for (const auto& c : parent->children)
                               clash = clash || c->name.compare(name, Qt::CaseInsensitive) == 0;
                           if (clash) throw ComError(platform::com::E_FAIL, QStringLiteral("cannot add"));
                           auto child = node(name, args.at(1).toString());
                           parent->children.push_back(child);
                           return Variant::fromDispatch(fake::ref(child->object));
                       });
        return collection;
    }
};

struct OpenCase {
    const char* label;
    const char* folderPath;
    const char* folderEntryId;  // "@name" stands for the entry identifier of that folder
    QStringList refused;
    // 1 does not mean that a folder was opened: the cases with a path expect 1 even when no folder
    // comes back.
    int result;
    const char* opened;        // the folder handed back, empty for none
    const char* entryIdAfter;  // "@name" as above; "=" for unchanged
    QStringList created;       // folders added, in order
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.label; }

class FolderOpening : public ::testing::TestWithParam<OpenCase> {};

TEST_P(FolderOpening, OpensByIdentifierElseWalksThePathCreatingWhatIsMissing) {
    const OpenCase& c = GetParam();
    Tree tree;
    auto inbox = tree.add(tree.root, q("Inbox"));
    tree.add(inbox, q("Projects"));
    tree.add(tree.root, q("Sent Items"));
    tree.refused = c.refused;
    const std::size_t before = tree.all.size();
    // Looks the name up at the time of the call. "@Acme" can be resolved only after OpenFolder,
    // since that folder does not exist before.
    auto resolve = [&](const char* text) {
        const QString t = q(text);
        return t.startsWith(QLatin1Char('@')) ? tree.find(t.mid(1))->id : t;
    };

    COrbanelOutlookFile session;
    session.currentStore = fake::ref(tree.store);
    // What an earlier walk left behind must never come back.
    auto earlier = fake::make();
    session.currentFolder = fake::ref(earlier);
    // Starts as an unrelated object, so a null result shows that OpenFolder cleared it.
    DispatchRef folder = fake::ref(fake::make());
    QString entryId = resolve(c.folderEntryId);
    const QString entryIdBefore = entryId;

    EXPECT_EQ(session.OpenFolder(q(c.folderPath), folder, QString(), entryId), c.result);

    if (*c.opened) {
        const auto opened = tree.find(q(c.opened));
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(folder.get(), opened->object.get());
    } else {
        EXPECT_TRUE(folder.isNull());
    }
    // A folder found by path replaces the identifier with its own, while a failed walk leaves even
    // a stale one as it was.
    EXPECT_EQ(entryId, q(c.entryIdAfter) == q("=") ? entryIdBefore : resolve(c.entryIdAfter));
    QStringList created;
    for (std::size_t i = before; i < tree.all.size(); ++i) {
        created.append(tree.all[i]->name);
        EXPECT_EQ(tree.all[i]->folderClass, q("IPF.Note")) << "a created folder is a mail folder";
    }
    EXPECT_EQ(created, c.created);
}

// Nowhere, in the first case, would be created if the path were walked, so the empty list shows
// that the identifier wins. A level counts only when a backslash closes it, hence "Inbox" alone
// opens nothing. "inbox\" matches no folder, and adding it is then refused as a clash with Inbox.
// Once Refused fails, Below must not be made under Inbox instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, FolderOpening,
    ::testing::Values(
        OpenCase{
            "IdentifierStillOpensTheFolder", "Inbox\\Nowhere\\", "@Projects", {}, 1, "Projects", "=", {}},
        OpenCase{"MovedFolderFoundByPath", "Inbox\\Projects\\", "F9999", {}, 1, "Projects", "@Projects", {}},
        OpenCase{"NoIdentifierFoundByPath", "Sent Items\\", "", {}, 1, "Sent Items", "@Sent Items", {}},
        OpenCase{"MissingLevelsAreCreated",
                 "Inbox\\Clients\\Acme\\",
                 "F9999",
                 {},
                 1,
                 "Acme",
                 "@Acme",
                 {"Clients", "Acme"}},
        OpenCase{"NamesAreComparedWithTheirCase", "inbox\\", "F9999", {}, 1, "", "=", {}},
        OpenCase{
            "LevelThatCannotBeAddedEndsTheWalk", "Inbox\\Refused\\Below\\", "", {"Refused"}, 1, "", "=", {}},
        OpenCase{"LastLevelThatCannotBeAddedGivesNoFolder",
                 "Inbox\\Projects\\Refused\\",
                 "F9999",
                 {"Refused"},
                 1,
                 "",
                 "=",
                 {}},
        OpenCase{"PathWithoutLevel", "Inbox", "F9999", {}, 1, "", "=", {}},
        OpenCase{"PathBeginningWithABackslash", "\\Inbox\\", "F9999", {}, 1, "", "=", {}},
        OpenCase{"EmptyPathAndStaleIdentifier", "", "F9999", {}, 0, "", "=", {}},
        OpenCase{"NothingToOpenBy", "", "", {}, 0, "", "=", {}}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.label); });

TEST(FolderOpeningWalk, AnIdentifierThatOpensTheFolderWalksNothing) {
    Tree tree;
    auto inbox = tree.add(tree.root, q("Inbox"));
    COrbanelOutlookFile session;
    session.currentStore = fake::ref(tree.store);
    DispatchRef folder;
    QString entryId = inbox->id;
    EXPECT_EQ(session.OpenFolder(q("Inbox\\"), folder, QString(), entryId), 1);
    EXPECT_EQ(tree.store->callCount(DISPID_STORE_ROOTFOLDER, InvokeKind::PropertyGet), 0);
    EXPECT_TRUE(session.currentFolder.isNull());  // opening by identifier leaves the current folder
}

TEST(FolderOpeningWalk, TheWalkLeavesTheLastLevelAsTheCurrentFolder) {
    Tree tree;
    auto inbox = tree.add(tree.root, q("Inbox"));
    auto projects = tree.add(inbox, q("Projects"));
    // Reads a new collection each time, because enumerating one moves its cursor.
    auto subFolders = [](const std::shared_ptr<Tree::Node>& node) {
        DispatchRef folders;
        fake::ref(node->object).getProperty(DISPID_FOLDER_FOLDERS, folders);
        return folders;
    };
    COrbanelOutlookFile session;
    const DispatchRef folders = subFolders(tree.root);

    const DispatchRef below = session.OpenFolderByPath(q("Inbox\\Projects\\"), QString(), folders);
    EXPECT_EQ(session.currentFolder.get(), projects->object.get());
    EXPECT_FALSE(below.isNull());
    EXPECT_TRUE(session.FolderNameExists(q("Projects"), subFolders(inbox)));
    EXPECT_FALSE(session.FolderNameExists(q("projects"), folders));

    // A walk that has lost its collection finds and creates nothing and ends with no folder.
    const DispatchRef lost = session.OpenFolderByPath(q("Inbox\\"), QString(), DispatchRef());
    EXPECT_TRUE(lost.isNull());
    // The session still held Projects from the first walk, so null here shows that a failed walk
    // clears the current folder.
    EXPECT_TRUE(session.currentFolder.isNull());
}

TEST(StoreOpening, OpensByEntryIdentifierAloneAndDropsTheStoreBefore) {
    auto sessionObject = fake::make();
    auto store = fake::make();
    sessionObject->on(DISPID_SESSION_GETSTOREFROMID, InvokeKind::Method,
                      [store](const std::vector<Variant>& args) {
                          // Accepts exactly an identifier and the flag 16, so the store name given
                          // to OpenStore cannot be part of the lookup.
                          if (args.size() != 2 || args.at(1).toI4() != 16)
                              throw ComError(platform::com::E_INVALIDARG);
                          if (args.at(0).toString() == QLatin1String("S0001"))
                              return Variant::fromDispatch(fake::ref(store));
                          // A lookup can also succeed and give no object; that has to count as a
                          // failed opening, just like the error below.
                          if (args.at(0).toString() == QLatin1String("S0002"))
                              return Variant::fromDispatch({});
                          throw ComError(platform::com::MAPI_E_NOT_FOUND);
                      });

    struct Case {
        const char* id;
        bool opened;
        int calls;
    };
    const Case cases[] = {{"S0001", true, 1}, {"S9999", false, 1}, {"S0002", false, 1}, {"", false, 0}};
    for (const Case& c : cases) {
        COrbanelOutlookFile session;
        session.session = fake::ref(sessionObject);
        // A store is already open in each case, so the null expected after a failure shows that it
        // was dropped, even for the empty identifier, which makes no call.
        session.currentStore = fake::ref(fake::make());
        // The session object is shared by all cases, and its call counts would otherwise add up.
        sessionObject->clearCalls();
        EXPECT_EQ(session.OpenStore(q(c.id), q("Personal"), q("{00000000-0000-0000-0000-000000000000}")),
                  c.opened)
            << c.id;
        EXPECT_EQ(session.currentStore.get(), c.opened ? store.get() : nullptr) << c.id;
        EXPECT_EQ(sessionObject->callCount(DISPID_SESSION_GETSTOREFROMID, InvokeKind::Method), c.calls)
            << c.id;
    }

    // Without a session nothing can be opened, and nothing fails.
    COrbanelOutlookFile loggedOff;
    EXPECT_FALSE(loggedOff.OpenStore(q("S0001")));
}

}  // namespace
