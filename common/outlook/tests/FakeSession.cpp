/*
 * Builds stores and folder trees out of scriptable objects whose handlers answer from captured
 * state. A store keeps its stamp in a structure that both the handlers and the test can see, along
 * with counts of writes and saves. Folder trees are built from the leaves up, each folder owning
 * its children and handing them out through first/next collections.
 */
#include "FakeSession.h"

#include "platform/redemption/RdoDispIds.h"

namespace fake {

using platform::com::ComError;
using namespace platform::redemption;

std::shared_ptr<Store> makeStore(const QString& stamp) {
    auto store = std::make_shared<Store>();
    store->object = make();
    store->stamp = stamp;
    // The store owns the object and the object owns its handlers, so a strong pointer in them
    // would form a cycle that is never freed. The caller must therefore keep the returned store
    // alive while its object is in use.
    std::weak_ptr<Store> weak = store;
    // Every name gets the same identifier, with its low 16 bits clear; the handlers below expect
    // the property type PT_UNICODE to be combined into them.
    store->object->on(DISPID_STORE_GETIDSFROMNAMES, InvokeKind::Method,
                      [](const std::vector<Variant>&) { return Variant::fromI4(0x8123 << 16); });
    store->object->on(DISPID_STORE_FIELDS, InvokeKind::PropertyGet, [weak](const std::vector<Variant>& args) {
        auto s = weak.lock();
        // A missing stamp or another tag reads as an empty value, not as an error, whereas a write
        // to another tag raises.
        if (args.size() != 1 || args[0].toI4() != ((0x8123 << 16) | PT_UNICODE) || s->stamp.isEmpty())
            return Variant();
        return Variant::fromString(s->stamp);
    });
    store->object->on(DISPID_STORE_FIELDS, InvokeKind::PropertyPut, [weak](const std::vector<Variant>& args) {
        auto s = weak.lock();
        if (args.size() != 2 || args[0].toI4() != ((0x8123 << 16) | PT_UNICODE))
            throw ComError(platform::com::E_INVALIDARG);
        // The new stamp is readable at once, before any save; writes and saves are counted apart
        // so that a test can check both.
        s->stamp = args[1].toString();
        ++s->writes;
        return Variant();
    });
    store->object->on(DISPID_STORE_SAVE, InvokeKind::Method, [weak](const std::vector<Variant>&) {
        ++weak.lock()->saves;
        return Variant();
    });
    return store;
}

std::shared_ptr<Object> makeFolderCollection(std::vector<std::shared_ptr<Object>> members) {
    auto collection = make();
    // Both handlers share this position, so it must live on the heap and outlast this function.
    auto cursor = std::make_shared<std::size_t>(0);
    auto list = std::make_shared<std::vector<std::shared_ptr<Object>>>(std::move(members));
    collection->on(DISPID_FOLDERS_GETFIRST, InvokeKind::Method, [cursor, list](const std::vector<Variant>&) {
        *cursor = 0;
        if (list->empty()) return Variant();
        return Variant::fromDispatch(DispatchRef((*list)[0]));
    });
    collection->on(DISPID_FOLDERS_GETNEXT, InvokeKind::Method, [cursor, list](const std::vector<Variant>&) {
        // The position moves before the test: with two members, the first call after GetFirst
        // gives index 1 and the next reaches 2, which ends the walk with an empty value.
        if (++*cursor >= list->size()) return Variant();
        return Variant::fromDispatch(DispatchRef((*list)[*cursor]));
    });
    return collection;
}

namespace {
std::shared_ptr<Object> folderObject(const QString& name, const QString& messageClass, const QString& path,
                                     const QString& storeName,
                                     std::vector<std::shared_ptr<Object>> children) {
    auto folder = make();
    folder->getText(DISPID_FOLDER_NAME, name)
        .getText(DISPID_FOLDER_DEFAULTMESSAGECLASS, messageClass)
        .getText(DISPID_FOLDER_ENTRYID, QStringLiteral("F:") + path + QStringLiteral("  "))
        .getText(DISPID_FOLDER_STOREID, QStringLiteral("S:") + storeName + QStringLiteral("  "))
        .getText(DISPID_FOLDER_FOLDERPATH, path);
    // A fresh collection per fetch, each with its own cursor.
    folder->on(DISPID_FOLDER_FOLDERS, InvokeKind::PropertyGet, [children](const std::vector<Variant>&) {
        return Variant::fromDispatch(DispatchRef(makeFolderCollection(children)));
    });
    return folder;
}
}  // namespace

std::shared_ptr<Object> makeFolder(const FolderSpec& spec, const QString& parentPath,
                                   const QString& storeName) {
    // Below "\\Mail", a folder "Inbox" gets the path "\\Mail\Inbox", which its children in turn
    // extend.
    const QString path = parentPath + QLatin1Char('\\') + spec.name;
    std::vector<std::shared_ptr<Object>> children;
    for (const FolderSpec& child : spec.children) children.push_back(makeFolder(child, path, storeName));
    return folderObject(spec.name, spec.messageClass, path, storeName, std::move(children));
}

// The root has an empty name and message class; its path alone carries the store's name.
std::shared_ptr<Object> makeRootFolder(const QString& storeName, const std::vector<FolderSpec>& folders) {
    const QString path = QStringLiteral("\\\\") + storeName;
    std::vector<std::shared_ptr<Object>> children;
    for (const FolderSpec& child : folders) children.push_back(makeFolder(child, path, storeName));
    return folderObject(QString(), QString(), path, storeName, std::move(children));
}

}  // namespace fake
