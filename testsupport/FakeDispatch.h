// Scriptable stand-ins for late-bound objects, for tests that need a call to fail or an object to
// answer what no real store holds. Each object answers the members a test gives it, records every
// call, and raises for any other, as a real object does for a member it lacks.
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

    Object& on(DISPID id, InvokeKind kind, Handler handler) {
        m_handlers[{id, kind}] = std::move(handler);
        return *this;
    }
    // A property get that answers `value` whatever the arguments.
    Object& get(DISPID id, Variant value) {
        return on(id, InvokeKind::PropertyGet, [value](const std::vector<Variant>&) { return value; });
    }
    Object& getText(DISPID id, const QString& text) { return get(id, Variant::fromString(text)); }
    Object& getObject(DISPID id, const DispatchRef& object) { return get(id, Variant::fromDispatch(object)); }
    // A member that raises with `code`.
    Object& fail(DISPID id, InvokeKind kind, platform::com::HRESULT code = platform::com::E_FAIL) {
        return on(id, kind,
                  [code](const std::vector<Variant>&) -> Variant { throw platform::com::ComError(code); });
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
        m_calls.push_back({id, kind, args});
        const auto found = m_handlers.find({id, kind});
        if (found == m_handlers.end()) throw platform::com::ComError(platform::com::DISP_E_MEMBERNOTFOUND);
        return found->second(args);
    }

    int callCount(DISPID id, InvokeKind kind) const {
        int n = 0;
        for (const Call& call : m_calls) n += (call.id == id && call.kind == kind) ? 1 : 0;
        return n;
    }
    const std::vector<Call>& calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

private:
    std::map<std::pair<DISPID, InvokeKind>, Handler> m_handlers;
    std::vector<Call> m_calls;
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
        for (int f : failing)
            if (f == i) throw platform::com::ComError(platform::com::E_FAIL);
        if (i < 1 || i > int(members.size())) throw platform::com::ComError(platform::com::DISP_E_BADINDEX);
        return Variant::fromDispatch(members[std::size_t(i - 1)]);
    });
    return object;
}

}  // namespace fake
