/*
 * Carries late-bound calls to objects, creates those objects by name and passes events to their
 * sinks. A DispatchRef forwards to the object it holds and converts what comes back, while a
 * ComError raised on the way passes through to the caller. Creation looks first in a process-wide
 * table of factories and then among the in-process servers. The table and each connection point
 * have their own mutex, which is released before a factory or a sink runs.
 */
#include "platform/com/Dispatch.h"

#include "platform/com/InprocServer.h"

namespace platform::com {

Dispatch::~Dispatch() = default;

std::shared_ptr<Dispatch> Dispatch::queryInterface(const QString&) { return {}; }

ConnectionPoint* Dispatch::findConnectionPoint(const QString&) { return nullptr; }

void DispatchRef::invoke(DISPID id, InvokeKind kind, const std::vector<Variant>& args,
                         Variant& result) const {
    if (!m_object) return;
    result = m_object->invoke(id, kind, args);
}

void DispatchRef::call(DISPID id, InvokeKind kind, const std::vector<Variant>& args) const {
    if (!m_object) return;
    m_object->invoke(id, kind, args);
}

void DispatchRef::getProperty(DISPID id, Variant& out, const std::vector<Variant>& args) const {
    invoke(id, InvokeKind::PropertyGet, args, out);
}

void DispatchRef::getProperty(DISPID id, QString& out, const std::vector<Variant>& args) const {
    if (!m_object) return;
    // The conversion runs before the assignment, so `out` keeps its old value when the object
    // raises or the result cannot be converted. The other typed overloads work the same way.
    out = m_object->invoke(id, InvokeKind::PropertyGet, args).toString();
}

void DispatchRef::getProperty(DISPID id, std::int32_t& out, const std::vector<Variant>& args) const {
    if (!m_object) return;
    out = m_object->invoke(id, InvokeKind::PropertyGet, args).toI4();
}

void DispatchRef::getProperty(DISPID id, bool& out, const std::vector<Variant>& args) const {
    if (!m_object) return;
    out = m_object->invoke(id, InvokeKind::PropertyGet, args).toBool();
}

void DispatchRef::getProperty(DISPID id, DispatchRef& out, const std::vector<Variant>& args) const {
    if (!m_object) return;
    out = m_object->invoke(id, InvokeKind::PropertyGet, args).toDispatch();
}

void DispatchRef::putProperty(DISPID id, const Variant& value) const {
    if (!m_object) return;
    m_object->invoke(id, InvokeKind::PropertyPut, {value});
}

void DispatchRef::putProperty(DISPID id, const std::vector<Variant>& argsThenValue) const {
    if (!m_object) return;
    m_object->invoke(id, InvokeKind::PropertyPut, argsThenValue);
}

DispatchRef DispatchRef::queryInterface(const QString& iid) const {
    if (!m_object) return {};
    return DispatchRef(m_object->queryInterface(iid));
}

namespace {
struct ClassTable {
    std::mutex mutex;
    std::map<QString, ClassFactory> factories;
};

// Built on first use, so a registration made during static initialisation in another source file
// finds the table ready.
ClassTable& classTable() {
    static ClassTable table;
    return table;
}
}  // namespace

void registerClass(const QString& progId, ClassFactory factory) {
    ClassTable& t = classTable();
    std::lock_guard lock(t.mutex);
    t.factories[progId] = std::move(factory);
}

void unregisterClass(const QString& progId) {
    ClassTable& t = classTable();
    std::lock_guard lock(t.mutex);
    t.factories.erase(progId);
}

ClassFactory registeredClass(const QString& progId) {
    ClassTable& t = classTable();
    std::lock_guard lock(t.mutex);
    const auto it = t.factories.find(progId);
    return it == t.factories.end() ? ClassFactory() : it->second;
}

bool CreateDispatch(const QString& progId, DispatchRef& out, HRESULT* error) {
    // The factory is copied out and run after the lock is gone. The mutex is not recursive, so a
    // factory that itself creates or registers a class would deadlock under it.
    ClassFactory factory;
    {
        ClassTable& t = classTable();
        std::lock_guard lock(t.mutex);
        auto it = t.factories.find(progId);
        if (it != t.factories.end()) factory = it->second;
    }
    if (!factory) {
        const HRESULT hr = CreateInprocInstance(progId, out);
        if (error) *error = hr;
        return !Failed(hr);
    }
    try {
        // Only a ComError becomes a false return; other exceptions leave the function. `out` is
        // assigned after the factory returns, so a raised error leaves its old object in place.
        out = DispatchRef(factory());
    } catch (const ComError& e) {
        if (error) *error = e.code();
        return false;
    }
    if (error) *error = S_OK;
    return true;
}

std::uint32_t ConnectionPoint::advise(const DispatchRef& sink) {
    std::lock_guard lock(m_mutex);
    // Cookies count up from 1 and the map sorts by them, which gives fire() its order. A sink
    // advised twice gets two cookies and hears each event twice.
    const std::uint32_t cookie = m_nextCookie++;
    m_sinks[cookie] = sink;
    return cookie;
}

bool ConnectionPoint::unadvise(std::uint32_t cookie) {
    std::lock_guard lock(m_mutex);
    return m_sinks.erase(cookie) > 0;
}

bool ConnectionPoint::hasSinks() const {
    std::lock_guard lock(m_mutex);
    return !m_sinks.empty();
}

void ConnectionPoint::fire(DISPID id, const std::vector<Variant>& args) {
    // Sinks are called from a copy with the mutex free, so a handler may advise or unadvise. A
    // sink removed during delivery may still get this event; one added meanwhile waits for the
    // next.
    std::vector<DispatchRef> sinks;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [cookie, sink] : m_sinks) sinks.push_back(sink);
    }
    for (const DispatchRef& sink : sinks) {
        try {
            sink.call(id, InvokeKind::Method, args);
        } catch (const ComError&) {
            // An event source has nobody to report a sink's failure to.
        }
    }
}

namespace {
// Each thread has its own count, so a CoInitializer must be destroyed on the thread that made it,
// or both counts go wrong.
thread_local int t_comDepth = 0;
}

CoInitializer::CoInitializer() { ++t_comDepth; }
CoInitializer::~CoInitializer() { --t_comDepth; }
int CoInitializer::depth() { return t_comDepth; }

}  // namespace platform::com
