// Small scriptable stand-ins for the session library's objects: each answers the members a test
// gives it, records every call, and raises for anything else, as a real object does for an
// unknown member.
#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/com/Com.h"

namespace fake {

using platform::com::DispatchRef;
using platform::com::DISPID;
using platform::com::InvokeKind;
using platform::com::Variant;

class Object : public platform::com::Dispatch {
public:
    using Handler = std::function<Variant(const std::vector<Variant>&)>;
    struct Call {
        DISPID id;
        InvokeKind kind;
        std::vector<Variant> args;
    };

    Object& on(DISPID id, InvokeKind kind, Handler handler);
    // A property get that answers `value` whatever the arguments.
    Object& get(DISPID id, Variant value);
    Object& getText(DISPID id, const QString& text) { return get(id, Variant::fromString(text)); }
    Object& getObject(DISPID id, const DispatchRef& object) { return get(id, Variant::fromDispatch(object)); }
    // A member that raises with `code`.
    Object& fail(DISPID id, InvokeKind kind, platform::com::HRESULT code = platform::com::E_FAIL);

    Variant invoke(DISPID id, InvokeKind kind, const std::vector<Variant>& args) override;

    int callCount(DISPID id, InvokeKind kind) const;
    const std::vector<Call>& calls() const { return m_calls; }

private:
    std::map<std::pair<DISPID, InvokeKind>, Handler> m_handlers;
    std::vector<Call> m_calls;
};

std::shared_ptr<Object> makeObject();
inline DispatchRef ref(const std::shared_ptr<Object>& object) { return DispatchRef(object); }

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
