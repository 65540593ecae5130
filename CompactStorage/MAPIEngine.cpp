/*
 * Reaches the default profile's message services through MAPI's administration interfaces. Listing
 * and compacting take the same path: profile name, service administration, service table, then one
 * UID per row. EnumeratePstStores opens each service's section to pick out the stores, while
 * CompactStore reads the table afresh and finds its service again by the formatted UID, not by a
 * row number. The constructor and destructor bracket all of this with MAPI's initialisation, and
 * the interfaces are locals of the methods, so they are gone before it ends.
 */
#include "CompactStorage/MAPIEngine.h"

#include "platform/mapi/Mapi.h"
#include "platform/win/Ansi.h"

using namespace platform::mapi;

namespace {

// The profile name administration takes: trailing white space removed, in 8-bit text.
QByteArray AdminProfileName(const QString& name) {
    // Only the end is trimmed: "Work  " becomes "Work", and blanks inside the name stay.
    QString trimmed = name;
    while (!trimmed.isEmpty() && trimmed.back().isSpace()) trimmed.chop(1);
    QByteArray bytes;
    // A name that cannot be converted comes back empty, which the callers treat like a missing
    // default profile.
    if (!platform::win::StringToAnsi(trimmed, bytes)) return {};
    return bytes;
}

// A text property in its UTF-16 form, else its 8-bit form; empty when neither is there.
QString ReadText(ProfileSection* section, ULONG unicodeTag) {
    std::unique_ptr<SPropValue> value;
    // The type is checked before the text is read, so a value of another type leads on to the
    // 8-bit attempt.
    if (SUCCEEDED(HrGetOneProp(section, unicodeTag, value)) && PROP_TYPE(value->ulPropTag) == PT_UNICODE)
        return value->Value.lpszW;
    if (SUCCEEDED(HrGetOneProp(section, CHANGE_PROP_TYPE(unicodeTag, PT_STRING8), value)) &&
        PROP_TYPE(value->ulPropTag) == PT_STRING8)
        return platform::win::AnsiToString(value->Value.lpszA);
    return {};
}

bool ReadUid(const SRow& row, MAPIUID& uid) {
    const SPropValue* p = PpropFindProp(row.lpProps, PR_SERVICE_UID);
    // The length must match exactly, since the copy below fills the fixed array of the UID; on
    // false the caller's uid is not written.
    if (!p || p->Value.bin.size() != qsizetype(sizeof uid.ab)) return false;
    std::copy(p->Value.bin.begin(), p->Value.bin.end(), uid.ab);
    return true;
}

QString ServiceKey(const MAPIUID& uid) {
    return CMAPIEngine::FormatServiceUid(uid.ab, int(sizeof uid.ab)).trimmed();
}

}  // namespace

CMAPIEngine::CMAPIEngine() { MAPIInitialize(nullptr); }

CMAPIEngine::~CMAPIEngine() { MAPIUninitialize(); }

QString CMAPIEngine::GetDefaultProfileName(std::unique_ptr<ProfileAdmin>& admin) {
    QString result;
    // A non-empty name implies that this call has set admin, which is why the callers may use
    // admin once they have tested the name.
    if (FAILED(MAPIAdminProfiles(0, admin))) return result;
    std::unique_ptr<MapiTable> table;
    if (FAILED(admin->GetProfileTable(0, table))) return result;
    std::unique_ptr<SRowSet> rows;
    if (FAILED(HrQueryAllRows(table.get(), {PR_DEFAULT_PROFILE, PR_DISPLAY_NAME_A}, rows))) return result;
    // The loop does not stop at the first match; if several rows were marked as default, the last
    // would count.
    for (const SRow& row : rows->aRow) {
        const SPropValue* isDefault = PpropFindProp(row.lpProps, PR_DEFAULT_PROFILE);
        const SPropValue* name = PpropFindProp(row.lpProps, PR_DISPLAY_NAME_A);
        if (isDefault && isDefault->Value.b && name) result = platform::win::AnsiToString(name->Value.lpszA);
    }
    return result;
}

QString CMAPIEngine::FormatServiceUid(const std::uint8_t* bytes, int count) {
    QString key;
    // The bytes 1, 35 and 200 give "135200". Without separators or padding the key cannot be
    // turned back into bytes.
    for (int i = 0; i < count; ++i) key += QString::number(unsigned(bytes[i]));
    return key;
}

void CMAPIEngine::EnumeratePstStores(CStoreList& stores) {
    // The order of these locals matters: they are destroyed in reverse, so the rows, table and
    // services go before the administration they came from.
    std::unique_ptr<ProfileAdmin> admin;
    const QByteArray profile = AdminProfileName(GetDefaultProfileName(admin));
    if (profile.isEmpty()) return;
    std::unique_ptr<MsgServiceAdmin> services;
    if (FAILED(admin->AdminServices(profile, {}, 0, 0, services))) return;
    std::unique_ptr<MapiTable> table;
    if (FAILED(services->GetMsgServiceTable(0, table))) return;
    std::unique_ptr<SRowSet> rows;
    if (FAILED(HrQueryAllRows(table.get(), {PR_SERVICE_UID}, rows))) return;
    // Counts accepted stores only, so the indexes have no gaps: if the first of three services is
    // skipped, the other two get 0 and 1. Each call starts at 0 again, so the caller should pass
    // an empty list, as LoadStores does.
    std::int32_t listed = 0;
    for (const SRow& row : rows->aRow) {
        MAPIUID uid;
        if (!ReadUid(row, uid)) continue;
        // A section that does not open is skipped: there is no other way in to try.
        std::unique_ptr<ProfileSection> section;
        if (FAILED(services->OpenProfileSection(uid, MAPI_MODIFY | MAPI_FORCE_ACCESS, section))) continue;
        const QString library = ReadText(section.get(), PR_SERVICE_DLL_NAME_W);
        if (library != PST_SERVICE_DLL) continue;
        const QString name = ReadText(section.get(), PR_DISPLAY_NAME_W);
        if (name.isEmpty()) continue;
        auto store = std::make_unique<CStoreData>();
        store->m_strDisplayName = name;
        store->m_strServiceLibrary = library;
        store->m_strServiceKey = ServiceKey(uid);
        store->m_nSelected = 0;
        store->m_nIndex = listed++;
        stores.push_back(std::move(store));
    }
}

std::int32_t CMAPIEngine::CompactStore(const CStoreData& store) {
    std::unique_ptr<ProfileAdmin> admin;
    const QByteArray profile = AdminProfileName(GetDefaultProfileName(admin));
    if (profile.isEmpty()) return 1;
    std::unique_ptr<MsgServiceAdmin> services;
    if (const HRESULT hr = admin->AdminServices(profile, {}, 0, 0, services); FAILED(hr)) return hr;
    std::unique_ptr<MapiTable> table;
    if (const HRESULT hr = services->GetMsgServiceTable(0, table); FAILED(hr)) return hr;
    std::unique_ptr<SRowSet> rows;
    if (const HRESULT hr = HrQueryAllRows(table.get(), {PR_SERVICE_UID}, rows); FAILED(hr)) return hr;
    for (const SRow& row : rows->aRow) {
        MAPIUID uid;
        if (!ReadUid(row, uid)) continue;
        // A store not marked as selected matches no row, and the call ends with 1.
        if (store.m_nSelected != 1 || ServiceKey(uid) != store.m_strServiceKey) continue;
        // The configuration returns when its window has closed, with the compaction's outcome:
        // only a finished one counts as done.
        const HRESULT hr = services->ConfigureMsgService(uid, 0, SERVICE_UI_ALWAYS, {});
        // Success codes other than S_OK are passed on too; S_FALSE, for instance, arrives as 1 and
        // the worker reports a failure.
        return hr == S_OK ? 0 : hr;
    }
    return 1;
}
