// Scripted stores and folders of the session library, built from the shared scriptable objects.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "testsupport/FakeDispatch.h"

namespace fake {

// A store whose stamp property lives in the object; `stamp` empty means no stamp yet.
struct Store {
    std::shared_ptr<Object> object;
    QString stamp;
    int writes = 0;
    int saves = 0;
};
std::shared_ptr<Store> makeStore(const QString& stamp = {});

// A folder with its sub-folders, walked by first/next with its own cursor per collection fetch.
struct FolderSpec {
    QString name;
    QString messageClass = QStringLiteral("IPM.Note");
    std::vector<FolderSpec> children = {};
};
// Builds the folder objects below a store named `storeName`: paths are "\\" + store + "\" +
// names, entry identifiers "F:" + path and the store identifier "S:" + store, each followed by
// two blanks, as the session library pads them.
std::shared_ptr<Object> makeFolder(const FolderSpec& spec, const QString& parentPath,
                                   const QString& storeName);
// A store's root folder (path "\\" + store) with the given folders below it.
std::shared_ptr<Object> makeRootFolder(const QString& storeName, const std::vector<FolderSpec>& folders);
std::shared_ptr<Object> makeFolderCollection(std::vector<std::shared_ptr<Object>> members);

}  // namespace fake
