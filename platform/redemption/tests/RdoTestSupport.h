// Small helpers for driving the session objects late-bound, as the suite does.
#pragma once

#include <gtest/gtest.h>

#include "platform/com/Com.h"
#include "platform/mailstore/testing/StoreFixture.h"
#include "platform/redemption/RdoDispIds.h"

namespace rdotest {

using platform::com::DispatchRef;
using platform::com::InvokeKind;
using platform::com::Variant;

// Returns the out value of a property read; args carries the index of an indexed property, such as
// a property tag or a one-based position.
inline Variant get(const DispatchRef& o, int id, std::vector<Variant> args = {}) {
    Variant out;
    o.invoke(id, InvokeKind::PropertyGet, args, out);
    return out;
}
inline Variant call(const DispatchRef& o, int id, std::vector<Variant> args = {}) {
    Variant out;
    o.invoke(id, InvokeKind::Method, args, out);
    return out;
}
// The value goes last, after any index: {tag, text} for a field, {text} alone for a plain
// property.
inline void put(const DispatchRef& o, int id, std::vector<Variant> argsThenValue) {
    o.putProperty(id, argsThenValue);
}
inline Variant str(const QString& s) { return Variant::fromString(s); }
inline Variant i4(int v) { return Variant::fromI4(v); }

// A logged-on session as the outlook session logs on (four omitted arguments, 0, 1).
inline DispatchRef logon() {
    DispatchRef session;
    platform::com::HRESULT error = 0;
    // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
    EXPECT_TRUE(platform::com::CreateDispatch(QStringLiteral("Redemption.RDOSession"), session, &error));
    call(session, platform::redemption::DISPID_SESSION_LOGON,
         {Variant::omitted(), Variant::omitted(), Variant::omitted(), Variant::omitted(), i4(0), i4(1)});
    return session;
}

// The raised code of a call, 0 when it did not raise.
template <class F>
platform::com::HRESULT raised(F&& f) {
    try {
        // Only a ComError becomes a code; any other exception passes through and fails the test.
        f();
    } catch (const platform::com::ComError& e) {
        return e.code();
    }
    return 0;
}

inline DispatchRef folderOf(const DispatchRef& session, const platform::mailstore::testing::StoreFixture& fx,
                            const QString& path) {
    // The part before the first backslash names the store: "Personal Folders\\Inbox" gives
    // "Personal Folders". The fixture still gets the full path for the folder's id.
    const QString store = path.section(QLatin1Char('\\'), 0, 0);
    using namespace platform::redemption;
    return call(session, DISPID_SESSION_GETFOLDERFROMID,
                {str(fx.folderEntryId(path)), str(fx.storeEntryId(store)), i4(MAPI_BEST_ACCESS)})
        .toDispatch();
}

// The index is one-based, so the default 1 is the first message and 2 the one after it.
inline DispatchRef firstMessage(const DispatchRef& session,
                                const platform::mailstore::testing::StoreFixture& fx, const QString& path,
                                int index = 1) {
    using namespace platform::redemption;
    DispatchRef items = get(folderOf(session, fx, path), DISPID_FOLDER_ITEMS).toDispatch();
    get(items, DISPID_ITEMS_COUNT);
    return call(items, DISPID_ITEMS_ITEM, {i4(index)}).toDispatch();
}

}  // namespace rdotest
