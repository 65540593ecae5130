/*
 * Serves profile and message-service administration from the profile file and the stores it lists.
 * A caller initialises the thread, then goes from the profile admin object to the service admin
 * object, which hands out tables and sections as finished copies of the data. Both admin objects
 * keep just a path and load the profile again for each request, so no service list is cached. The
 * calls that return an HRESULT first consult a process-wide, mutex-guarded set of test settings
 * that can make them fail; the same set can alter section properties or hook into compaction.
 */
#include "platform/mapi/Mapi.h"

#include <QMap>
#include <mutex>

#include "platform/mailstore/MailStore.h"
#include "platform/mapi/Mapi_p.h"
#include "platform/win/Ansi.h"

namespace platform::mapi {

namespace detail {

namespace {

// One pending failure for a call: `skip` is used up first, then `count`.
struct Fault {
    HRESULT code = 0;
    int count = 0;
    int skip = 0;
};

// Shared by all threads; `mutex` guards the other three members. Faults are keyed by the call's
// enum value, section properties by store display name, so stores with equal names share them.
struct Seams {
    std::mutex mutex;
    QMap<int, Fault> faults;
    QMap<QString, std::vector<SPropValue>> sectionProperties;
    std::function<void()> stepHook;
};

// The reference comes back unlocked, so a caller must take `mutex` before touching the other
// members.
Seams& seams() {
    static Seams s;
    return s;
}

// A nesting depth, separate for each thread: initialising one thread does nothing for another.
thread_local int t_initialised = 0;

}  // namespace

// Uses up one step of the call's fault, if it has one. With skip 2 and count 1, the first two
// calls lower skip to 0 and return false, the third returns true and erases the fault, and the
// fourth finds none. `code` is written only when the result is true.
bool injectedFailure(seams::Call call, HRESULT& code) {
    Seams& s = seams();
    std::lock_guard lock(s.mutex);
    auto it = s.faults.find(int(call));
    if (it == s.faults.end()) return false;
    if (it->skip > 0) {
        --it->skip;
        return false;
    }
    code = it->code;
    if (--it->count <= 0) s.faults.erase(it);
    return true;
}

bool threadInitialised() { return t_initialised > 0; }

// Matches on the whole tag, so replacing the Unicode form of a text leaves its 8-bit form as it
// was.
void overrideSectionProperties(const QString& storeDisplayName, std::vector<SPropValue>& props) {
    Seams& s = seams();
    std::lock_guard lock(s.mutex);
    for (const SPropValue& v : s.sectionProperties.value(storeDisplayName)) {
        auto it = std::find_if(props.begin(), props.end(),
                               [&](const SPropValue& p) { return p.ulPropTag == v.ulPropTag; });
        if (it != props.end())
            *it = v;
        else
            props.push_back(v);
    }
}

void runCompactionStepHook() {
    // The hook is copied under the lock and run after its release. The mutex is not recursive, so
    // a hook that called FailCall or Reset while it was held would deadlock; the copy also
    // survives a replacement made meanwhile.
    std::function<void()> hook;
    {
        Seams& s = seams();
        std::lock_guard lock(s.mutex);
        hook = s.stepHook;
    }
    if (hook) hook();
}

// Opens every store of the profile to learn its identifier, so each lookup costs that much.
// Without a profile the list is empty.
QList<Service> readServices(const QString& profilePath) {
    QList<Service> services;
    const auto profile = platform::mailstore::Profile::load(profilePath);
    if (!profile) return services;
    for (const auto& store : profile->stores) {
        QByteArray id;
        try {
            id = QByteArray::fromHex(
                platform::mailstore::Store::open(store, profilePath)->entryId().toLatin1());
        } catch (const platform::mailstore::MailError&) {
            continue;  // a store whose data cannot be read has no service to administer
        }
        // The copy below fills a fixed array of 16 bytes, so an identifier of another length must
        // not reach it; 32 hex digits give exactly 16.
        if (id.size() != 16) continue;
        Service service;
        service.store = store;
        std::copy(id.begin(), id.end(), service.uid.ab);
        service.dllName = store.personalFolders ? PST_SERVICE_DLL : QStringLiteral("mailbox.dll");
        services.append(service);
    }
    return services;
}

// The first service with an equal UID wins; `out` is left alone when there is none.
bool findService(const QString& profilePath, const MAPIUID& uid, Service& out) {
    for (const Service& s : readServices(profilePath)) {
        if (std::equal(std::begin(s.uid.ab), std::end(s.uid.ab), std::begin(uid.ab))) {
            out = s;
            return true;
        }
    }
    return false;
}

}  // namespace detail

namespace {

// A call's common start: MAPI initialised on this thread, and no failure asked for.
HRESULT enter(seams::Call call) {
    // Checked before the faults, so a call on an uninitialised thread uses up neither skip nor
    // count.
    if (!detail::threadInitialised()) return MAPI_E_NOT_INITIALIZED;
    HRESULT code = S_OK;
    if (detail::injectedFailure(call, code)) return code;
    return S_OK;
}

SPropValue notFound(ULONG tag) {
    SPropValue v;
    // Keeps the id and swaps the type, so the caller can still tell which column was missing:
    // 0x3001001E becomes 0x3001000A.
    v.ulPropTag = CHANGE_PROP_TYPE(tag, PT_ERROR);
    v.Value.err = MAPI_E_NOT_FOUND;
    return v;
}

SPropValue unicode(ULONG tag, const QString& text) {
    SPropValue v;
    v.ulPropTag = tag;
    v.Value.lpszW = text;
    return v;
}

// The 8-bit form, or none when Windows-1252 cannot hold the text.
void addText(std::vector<SPropValue>& props, ULONG id, const QString& text) {
    // The Unicode form goes in first, so a lookup by id alone (PT_UNSPECIFIED) finds it before the
    // 8-bit one.
    props.push_back(unicode(PROP_TAG(PT_UNICODE, id), text));
    QByteArray bytes;
    if (platform::win::StringToAnsi(text, bytes)) {
        SPropValue v;
        v.ulPropTag = PROP_TAG(PT_STRING8, id);
        v.Value.lpszA = bytes;
        props.push_back(v);
    }
}

SPropValue binary(ULONG tag, const MAPIUID& uid) {
    SPropValue v;
    v.ulPropTag = tag;
    v.Value.bin = QByteArray(reinterpret_cast<const char*>(uid.ab), 16);
    return v;
}

QString profilePath() { return platform::mailstore::Profile::defaultPath(); }

}  // namespace

// The result points into `props` and is valid only while that vector lives unchanged.
const SPropValue* PpropFindProp(const std::vector<SPropValue>& props, ULONG tag) {
    for (const SPropValue& p : props) {
        if (p.ulPropTag == tag) return &p;
        if (PROP_TYPE(tag) == PT_UNSPECIFIED && PROP_ID(p.ulPropTag) == PROP_ID(tag)) return &p;
    }
    return nullptr;
}

MapiTable::MapiTable(std::vector<SRow> rows) : m_rows(std::move(rows)) {}

HRESULT HrQueryAllRows(MapiTable* table, const SPropTagArray& columns, std::unique_ptr<SRowSet>& rows) {
    rows.reset();
    if (table == nullptr) return MAPI_E_INVALID_PARAMETER;
    if (const HRESULT hr = enter(seams::Call::HrQueryAllRows); FAILED(hr)) return hr;
    auto set = std::make_unique<SRowSet>();
    for (const SRow& source : table->rows()) {
        SRow row;
        for (ULONG column : columns) {
            const SPropValue* p = PpropFindProp(source.lpProps, column);
            // A placeholder keeps the row as long as `columns`, so callers can index values by
            // column position.
            row.lpProps.push_back(p ? *p : notFound(column));
        }
        set->aRow.push_back(std::move(row));
    }
    rows = std::move(set);
    return S_OK;
}

HRESULT HrGetOneProp(ProfileSection* section, ULONG tag, std::unique_ptr<SPropValue>& value) {
    value.reset();
    if (section == nullptr) return MAPI_E_INVALID_PARAMETER;
    if (const HRESULT hr = enter(seams::Call::HrGetOneProp); FAILED(hr)) return hr;
    const SPropValue* p = PpropFindProp(section->props(), tag);
    // An error value counts as absent, even when a PT_UNSPECIFIED tag matched it by id.
    if (!p || PROP_TYPE(p->ulPropTag) == PT_ERROR) return MAPI_E_NOT_FOUND;
    value = std::make_unique<SPropValue>(*p);
    return S_OK;
}

HRESULT MsgServiceAdmin::GetMsgServiceTable(ULONG, std::unique_ptr<MapiTable>& table) {
    table.reset();
    if (const HRESULT hr = enter(seams::Call::GetMsgServiceTable); FAILED(hr)) return hr;
    std::vector<SRow> rows;
    for (const detail::Service& s : detail::readServices(m_profilePath)) {
        SRow row;
        row.lpProps.push_back(binary(PR_SERVICE_UID, s.uid));
        addText(row.lpProps, PROP_ID(PR_DISPLAY_NAME_W), s.store.displayName);
        rows.push_back(std::move(row));
    }
    table = std::make_unique<MapiTable>(std::move(rows));
    return S_OK;
}

HRESULT MsgServiceAdmin::OpenProfileSection(const MAPIUID& uid, ULONG,
                                            std::unique_ptr<ProfileSection>& section) {
    section.reset();
    if (const HRESULT hr = enter(seams::Call::OpenProfileSection); FAILED(hr)) return hr;
    detail::Service service;
    if (!detail::findService(m_profilePath, uid, service)) return MAPI_E_NOT_FOUND;
    std::vector<SPropValue> props;
    props.push_back(binary(PR_SERVICE_UID, service.uid));
    addText(props, PROP_ID(PR_DISPLAY_NAME_W), service.store.displayName);
    addText(props, PROP_ID(PR_SERVICE_DLL_NAME_W), service.dllName);
    // Comes last so that test values win over the ones built above.
    detail::overrideSectionProperties(service.store.displayName, props);
    section = std::make_unique<ProfileSection>(std::move(props));
    return S_OK;
}

HRESULT MsgServiceAdmin::ConfigureMsgService(const MAPIUID& uid, ULONG_PTR, ULONG flags,
                                             const std::vector<SPropValue>&) {
    if (const HRESULT hr = enter(seams::Call::ConfigureMsgService); FAILED(hr)) return hr;
    detail::Service service;
    if (!detail::findService(m_profilePath, uid, service)) return MAPI_E_NOT_FOUND;
    // Tests the service's own library name, which section overrides do not change. An unknown UID
    // is reported before this, and the flags matter only after it.
    if (service.dllName != PST_SERVICE_DLL) return MAPI_E_NO_SUPPORT;
    if (!(flags & SERVICE_UI_ALWAYS)) return S_OK;  // nothing to configure without the window
    return detail::configurePersonalFolders(service, m_profilePath);
}

HRESULT ProfileAdmin::GetProfileTable(ULONG, std::unique_ptr<MapiTable>& table) {
    table.reset();
    if (const HRESULT hr = enter(seams::Call::GetProfileTable); FAILED(hr)) return hr;
    std::vector<SRow> rows;
    if (const auto profile = platform::mailstore::Profile::load(m_profilePath)) {
        SRow row;
        addText(row.lpProps, PROP_ID(PR_DISPLAY_NAME_W), profile->name);
        SPropValue isDefault;
        isDefault.ulPropTag = PR_DEFAULT_PROFILE;
        isDefault.Value.b = true;
        row.lpProps.push_back(isDefault);
        rows.push_back(std::move(row));
    }
    table = std::make_unique<MapiTable>(std::move(rows));
    return S_OK;
}

HRESULT ProfileAdmin::AdminServices(const QByteArray& profileName, const QByteArray&, ULONG_PTR, ULONG,
                                    std::unique_ptr<MsgServiceAdmin>& admin) {
    admin.reset();
    if (const HRESULT hr = enter(seams::Call::AdminServices); FAILED(hr)) return hr;
    const auto profile = platform::mailstore::Profile::load(m_profilePath);
    QByteArray name;
    // A profile whose name has no Windows-1252 form cannot match any 8-bit name, so it is not
    // found.
    if (!profile || profileName.isEmpty() || !platform::win::StringToAnsi(profile->name, name) ||
        name != profileName)
        return MAPI_E_NOT_FOUND;
    admin = std::make_unique<MsgServiceAdmin>(m_profilePath);
    return S_OK;
}

HRESULT MAPIInitialize(void*) {
    HRESULT code = S_OK;
    // Asks for the fault directly, since enter() would refuse a thread that is not yet
    // initialised. A failure leaves the depth unchanged.
    if (detail::injectedFailure(seams::Call::MAPIInitialize, code)) return code;
    ++detail::t_initialised;
    return S_OK;
}

void MAPIUninitialize() {
    // Surplus calls are ignored; a negative depth would make the next MAPIInitialize ineffective.
    if (detail::t_initialised > 0) --detail::t_initialised;
}

HRESULT MAPIAdminProfiles(ULONG, std::unique_ptr<ProfileAdmin>& admin) {
    admin.reset();
    if (const HRESULT hr = enter(seams::Call::MAPIAdminProfiles); FAILED(hr)) return hr;
    admin = std::make_unique<ProfileAdmin>(profilePath());
    return S_OK;
}

namespace seams {

void FailCall(Call call, HRESULT code, int count, int skip) {
    detail::Seams& s = detail::seams();
    std::lock_guard lock(s.mutex);
    // Replaces any fault still pending for the same call; the two do not add up.
    s.faults.insert(int(call), {code, count, skip});
}

void SetSectionProperty(const QString& storeDisplayName, const SPropValue& value) {
    detail::Seams& s = detail::seams();
    std::lock_guard lock(s.mutex);
    std::vector<SPropValue>& props = s.sectionProperties[storeDisplayName];
    // Removing the old value first keeps one entry per tag, so the latest setting holds.
    std::erase_if(props, [&](const SPropValue& p) { return p.ulPropTag == value.ulPropTag; });
    props.push_back(value);
}

void SetCompactionStepHook(std::function<void()> hook) {
    detail::Seams& s = detail::seams();
    std::lock_guard lock(s.mutex);
    s.stepHook = std::move(hook);
}

// Leaves the threads' initialisation depths as they are.
void Reset() {
    detail::Seams& s = detail::seams();
    std::lock_guard lock(s.mutex);
    s.faults.clear();
    s.sectionProperties.clear();
    s.stepHook = nullptr;
}

}  // namespace seams

}  // namespace platform::mapi
