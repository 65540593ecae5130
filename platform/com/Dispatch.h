#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/com/ComError.h"
#include "platform/com/Variant.h"

namespace platform::com {

enum class InvokeKind { Method, PropertyGet, PropertyPut };

class ConnectionPoint;

// An object reachable by late binding. Implementations answer the dispatch identifiers of their
// class; an unknown identifier or kind raises ComError(DISP_E_MEMBERNOTFOUND).
class Dispatch : public std::enable_shared_from_this<Dispatch> {
public:
    virtual ~Dispatch();

    // Raises ComError on any failure. Arguments come in the order the caller lists them.
    virtual Variant invoke(DISPID id, InvokeKind kind, const std::vector<Variant>& args) = 0;

    // Another interface the object offers, by interface name; null when it has none.
    virtual std::shared_ptr<Dispatch> queryInterface(const QString& iid);

    // The event source of the given outgoing interface; null when the object fires none.
    virtual ConnectionPoint* findConnectionPoint(const QString& iid);
};

// A counted reference, as the dispatch driver holds one. A call through an empty reference does
// nothing, raises nothing and leaves the caller's result as it was.
class DispatchRef {
public:
    DispatchRef() = default;
    DispatchRef(std::shared_ptr<Dispatch> object) : m_object(std::move(object)) {}

    bool isNull() const { return !m_object; }
    explicit operator bool() const { return bool(m_object); }
    Dispatch* get() const { return m_object.get(); }
    const std::shared_ptr<Dispatch>& shared() const { return m_object; }
    void release() { m_object.reset(); }

    // Invokes and stores the result in `result`; with an empty reference `result` is untouched.
    void invoke(DISPID id, InvokeKind kind, const std::vector<Variant>& args, Variant& result) const;
    // Invokes and discards the result (no-op on an empty reference).
    void call(DISPID id, InvokeKind kind, const std::vector<Variant>& args = {}) const;

    // Typed helpers in the dispatch driver's manner: the returned variant is changed to the
    // type of `out` (raising ComError(DISP_E_TYPEMISMATCH) when it cannot be); with an empty
    // reference `out` keeps its value.
    void getProperty(DISPID id, QString& out, const std::vector<Variant>& args = {}) const;
    void getProperty(DISPID id, std::int32_t& out, const std::vector<Variant>& args = {}) const;
    void getProperty(DISPID id, bool& out, const std::vector<Variant>& args = {}) const;
    void getProperty(DISPID id, DispatchRef& out, const std::vector<Variant>& args = {}) const;
    void getProperty(DISPID id, Variant& out, const std::vector<Variant>& args = {}) const;
    void putProperty(DISPID id, const Variant& value) const;
    void putProperty(DISPID id, const std::vector<Variant>& argsThenValue) const;

    // Asks the object for another interface; an empty reference where it has none.
    DispatchRef queryInterface(const QString& iid) const;

    friend bool operator==(const DispatchRef& a, const DispatchRef& b) { return a.m_object == b.m_object; }

private:
    std::shared_ptr<Dispatch> m_object;
};

// Creation by ProgID. Layers register their classes; callers only name them.
using ClassFactory = std::function<std::shared_ptr<Dispatch>()>;

void registerClass(const QString& progId, ClassFactory factory);
void unregisterClass(const QString& progId);
// The factory registered under `progId`, empty when none is; lets a test take a class away and
// put it back.
ClassFactory registeredClass(const QString& progId);

// Creates the object registered under `progId` in this process, or else the one an in-process
// server of the registry serves under it (InprocServer.h). On failure returns false and sets
// `error` to REGDB_E_CLASSNOTREG (unknown ProgID), the code the factory raised or the server's
// failure; a factory may also succeed with no object, which the caller sees as true with an
// empty `out`.
bool CreateDispatch(const QString& progId, DispatchRef& out, HRESULT* error = nullptr);

// An event source: sinks are dispatch objects whose invoke receives the event's identifier.
// A source may refuse a connection or its end (a source of its own overrides the two calls).
class ConnectionPoint {
public:
    virtual ~ConnectionPoint() = default;
    // Returns the cookie that Unadvise takes (never 0); raises ComError when the source refuses.
    virtual std::uint32_t advise(const DispatchRef& sink);
    // False when there is no such connection or the source refuses to end it.
    virtual bool unadvise(std::uint32_t cookie);
    bool hasSinks() const;
    // Delivers the event to every sink in order of advice; a sink that raises does not stop
    // the others (its error is dropped, as the source cannot report it to anyone).
    void fire(DISPID id, const std::vector<Variant>& args);

private:
    mutable std::mutex m_mutex;
    std::uint32_t m_nextCookie = 1;
    std::map<std::uint32_t, DispatchRef> m_sinks;
};

// Per-thread COM initialisation: kept as a counted no-op so callers' lifetimes read as they do.
class CoInitializer {
public:
    CoInitializer();
    ~CoInitializer();
    CoInitializer(const CoInitializer&) = delete;
    CoInitializer& operator=(const CoInitializer&) = delete;
    static int depth();  // of the calling thread
};

}  // namespace platform::com
