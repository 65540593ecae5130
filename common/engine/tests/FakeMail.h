// Scriptable stand-ins for the mail session's objects, for the engine's tests that need a call
// to fail or an object to answer what no real store holds. Each object answers the members a
// test gives it and raises for any other, as a real object does for a member it lacks.
#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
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

    Object& on(DISPID id, InvokeKind kind, Handler handler) {
        m_handlers[{id, kind}] = std::move(handler);
        return *this;
    }
    Object& get(DISPID id, Variant value) {
        return on(id, InvokeKind::PropertyGet, [value](const std::vector<Variant>&) { return value; });
    }
    Object& getText(DISPID id, const QString& text) { return get(id, Variant::fromString(text)); }
    Object& fail(DISPID id, InvokeKind kind) {
        return on(id, kind, [](const std::vector<Variant>&) -> Variant {
            throw platform::com::ComError(platform::com::E_FAIL, QStringLiteral("injected"));
        });
    }
    // A property get with one name or tag argument, answered from a table; names not in the
    // table give an empty variant, as an absent property does.
    Object& fields(DISPID id, std::map<QString, Variant> values) {
        return on(id, InvokeKind::PropertyGet, [values](const std::vector<Variant>& args) {
            const QString key =
                args.at(0).isString() ? args.at(0).rawString() : QString::number(args.at(0).toI4());
            const auto found = values.find(key);
            return found == values.end() ? Variant() : found->second;
        });
    }

    Variant invoke(DISPID id, InvokeKind kind, const std::vector<Variant>& args) override {
        ++calls[{id, kind}];
        const auto found = m_handlers.find({id, kind});
        if (found == m_handlers.end()) throw platform::com::ComError(platform::com::DISP_E_MEMBERNOTFOUND);
        return found->second(args);
    }

    std::map<std::pair<DISPID, InvokeKind>, int> calls;

private:
    std::map<std::pair<DISPID, InvokeKind>, Handler> m_handlers;
};

inline std::shared_ptr<Object> make() { return std::make_shared<Object>(); }
inline DispatchRef ref(const std::shared_ptr<Object>& object) { return DispatchRef(object); }

// A collection with a count (`countId`, property get) and 1-based members fetched by a method
// (`itemId`); a null member stands for one whose fetch gives nothing, and `failing` holds the
// positions whose fetch raises.
inline std::shared_ptr<Object> collection(std::vector<DispatchRef> members, DISPID countId, DISPID itemId,
                                          std::vector<int> failing = {}) {
    auto object = make();
    object->get(countId, Variant::fromI4(std::int32_t(members.size())));
    object->on(itemId, InvokeKind::Method, [members, failing](const std::vector<Variant>& args) {
        const int i = args.at(0).toI4();
        for (int f : failing) {
            if (f == i) throw platform::com::ComError(platform::com::E_FAIL, QStringLiteral("injected"));
        }
        if (i < 1 || i > int(members.size())) throw platform::com::ComError(platform::com::DISP_E_BADINDEX);
        return Variant::fromDispatch(members[std::size_t(i - 1)]);
    });
    return object;
}

}  // namespace fake
