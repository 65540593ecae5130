// Profile and message-service administration of the default mail profile, over the profile
// file, and the personal-folders provider's configuration window. Every store of the profile is
// one message service: its UID is the 16 bytes of the store's entry identifier, its provider
// library "mspst.dll" for a personal-folders store (another name otherwise), its display name
// the store's. 8-bit texts are Windows-1252. Logging on and the mail itself are the mail
// store's; this layer only administers.
//
// Calls run on a thread that initialised MAPI (MAPIInitialize, counted per thread); objects are
// used on the thread that got them. Every failure is an HRESULT, as the callers test it.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform::mapi {

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using ULONG_PTR = std::uintptr_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT MAPI_W_ERRORS_RETURNED = 0x00040380;
constexpr HRESULT MAPI_E_CALL_FAILED = HRESULT(0x80004005);
constexpr HRESULT MAPI_E_NO_ACCESS = HRESULT(0x80070005);
constexpr HRESULT MAPI_E_NOT_ENOUGH_MEMORY = HRESULT(0x8007000E);
constexpr HRESULT MAPI_E_INVALID_PARAMETER = HRESULT(0x80070057);
constexpr HRESULT MAPI_E_NO_SUPPORT = HRESULT(0x80040102);
constexpr HRESULT MAPI_E_NOT_FOUND = HRESULT(0x8004010F);
constexpr HRESULT MAPI_E_LOGON_FAILED = HRESULT(0x80040111);
constexpr HRESULT MAPI_E_USER_CANCEL = HRESULT(0x80040113);
constexpr HRESULT MAPI_E_DISK_ERROR = HRESULT(0x80040116);
constexpr HRESULT MAPI_E_NOT_INITIALIZED = HRESULT(0x80040605);
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }

// Property types and tags.
constexpr ULONG PT_UNSPECIFIED = 0x0000;
constexpr ULONG PT_ERROR = 0x000A;
constexpr ULONG PT_BOOLEAN = 0x000B;
constexpr ULONG PT_STRING8 = 0x001E;
constexpr ULONG PT_UNICODE = 0x001F;
constexpr ULONG PT_BINARY = 0x0102;
constexpr ULONG PROP_TAG(ULONG type, ULONG id) { return (id << 16) | type; }
constexpr ULONG PROP_TYPE(ULONG tag) { return tag & 0xFFFF; }
constexpr ULONG PROP_ID(ULONG tag) { return tag >> 16; }
constexpr ULONG CHANGE_PROP_TYPE(ULONG tag, ULONG type) { return (tag & 0xFFFF0000u) | type; }

constexpr ULONG PR_DISPLAY_NAME_A = PROP_TAG(PT_STRING8, 0x3001);
constexpr ULONG PR_DISPLAY_NAME_W = PROP_TAG(PT_UNICODE, 0x3001);
constexpr ULONG PR_DEFAULT_PROFILE = PROP_TAG(PT_BOOLEAN, 0x3D04);
constexpr ULONG PR_SERVICE_DLL_NAME_A = PROP_TAG(PT_STRING8, 0x3D0A);
constexpr ULONG PR_SERVICE_DLL_NAME_W = PROP_TAG(PT_UNICODE, 0x3D0A);
constexpr ULONG PR_SERVICE_UID = PROP_TAG(PT_BINARY, 0x3D0C);

// Flags.
constexpr ULONG MAPI_MODIFY = 0x00000001;
constexpr ULONG MAPI_FORCE_ACCESS = 0x00080000;
constexpr ULONG SERVICE_UI_ALWAYS = 0x00000002;

// The provider library of a personal-folders store.
inline const QString PST_SERVICE_DLL = QStringLiteral("mspst.dll");
// The personal-folders provider's windows, found by their captions.
inline const QString CAPTION_PST_SETTINGS = QStringLiteral("Personal Folders");
inline const QString CAPTION_PST_COMPACT_BUTTON = QStringLiteral("&Compact Now");
inline const QString CAPTION_PST_COMPACT_PROGRESS = QStringLiteral("Compact Now");

// One property value; the member that the tag's type names holds it.
struct SPropValue {
    ULONG ulPropTag = 0;
    struct {
        bool b = false;
        QByteArray bin;
        QByteArray lpszA;
        QString lpszW;
        HRESULT err = 0;
    } Value;
};

// A service UID: 16 bytes.
struct MAPIUID {
    std::uint8_t ab[16] = {};
};

using SPropTagArray = std::vector<ULONG>;
struct SRow {
    std::vector<SPropValue> lpProps;
};
struct SRowSet {
    std::vector<SRow> aRow;
};

// The property of `props` with exactly this tag; a tag of type PT_UNSPECIFIED matches by id.
// Null when there is none.
const SPropValue* PpropFindProp(const std::vector<SPropValue>& props, ULONG tag);

// A table's rows, each with the columns asked for in that order; a column the row lacks is a
// PT_ERROR value with MAPI_E_NOT_FOUND.
class MapiTable {
public:
    explicit MapiTable(std::vector<SRow> rows);
    const std::vector<SRow>& rows() const { return m_rows; }

private:
    std::vector<SRow> m_rows;
};

// Every row of the table with the given columns.
HRESULT HrQueryAllRows(MapiTable* table, const SPropTagArray& columns, std::unique_ptr<SRowSet>& rows);

// A message service's profile section.
class ProfileSection {
public:
    explicit ProfileSection(std::vector<SPropValue> props) : m_props(std::move(props)) {}
    const std::vector<SPropValue>& props() const { return m_props; }

private:
    std::vector<SPropValue> m_props;
};

// One property of a section: MAPI_E_NOT_FOUND when it has none (also for an 8-bit form of a
// text that Windows-1252 cannot hold).
HRESULT HrGetOneProp(ProfileSection* section, ULONG tag, std::unique_ptr<SPropValue>& value);

// The message services of one profile. Each call reads the profile file afresh, so a store
// removed from the profile is not found again.
class MsgServiceAdmin {
public:
    explicit MsgServiceAdmin(QString profilePath) : m_profilePath(std::move(profilePath)) {}

    // Columns PR_SERVICE_UID and PR_DISPLAY_NAME (both forms), one row per store in profile
    // order. A store whose data cannot be read has no service.
    HRESULT GetMsgServiceTable(ULONG flags, std::unique_ptr<MapiTable>& table);
    // MAPI_E_NOT_FOUND for a UID of no service of the profile.
    HRESULT OpenProfileSection(const MAPIUID& uid, ULONG flags, std::unique_ptr<ProfileSection>& section);
    // Runs the service's configuration on the calling thread. For a personal-folders service
    // with SERVICE_UI_ALWAYS: the window "Personal Folders" with its child "Button"
    // "&Compact Now", handling this thread's messages until the window is closed. BM_CLICK on the
    // button compacts the store while a window "Compact Now" exists; between removals this
    // thread's messages are handled, so WM_CLOSE to "Compact Now" (or to "Personal Folders")
    // stops it before the next one; the click returns when the compaction has ended, and a
    // click while one runs does nothing.
    // The outcome of the last compaction: S_OK finished; MAPI_E_USER_CANCEL stopped, or the
    // window closed without one; MAPI_E_DISK_ERROR when the store could not be compacted;
    // MAPI_E_NOT_FOUND for no such service; MAPI_E_NO_SUPPORT for another provider.
    HRESULT ConfigureMsgService(const MAPIUID& uid, ULONG_PTR uiParam, ULONG flags,
                                const std::vector<SPropValue>& props = {});

private:
    QString m_profilePath;
};

// The profiles of the user: the one default profile of the profile file.
class ProfileAdmin {
public:
    explicit ProfileAdmin(QString profilePath) : m_profilePath(std::move(profilePath)) {}
    // Columns PR_DISPLAY_NAME_A and PR_DEFAULT_PROFILE; no rows without a profile file.
    HRESULT GetProfileTable(ULONG flags, std::unique_ptr<MapiTable>& table);
    // MAPI_E_NOT_FOUND unless `profileName` (8-bit) is the profile's name.
    HRESULT AdminServices(const QByteArray& profileName, const QByteArray& password, ULONG_PTR uiParam,
                          ULONG flags, std::unique_ptr<MsgServiceAdmin>& admin);

private:
    QString m_profilePath;
};

// Counted per thread; every other call fails with MAPI_E_NOT_INITIALIZED on a thread without.
HRESULT MAPIInitialize(void* init = nullptr);
void MAPIUninitialize();
// Profile administration over the profile file of the config folder.
HRESULT MAPIAdminProfiles(ULONG flags, std::unique_ptr<ProfileAdmin>& admin);

// Seams for tests.
namespace seams {
enum class Call {
    MAPIInitialize,
    MAPIAdminProfiles,
    GetProfileTable,
    HrQueryAllRows,
    AdminServices,
    GetMsgServiceTable,
    OpenProfileSection,
    HrGetOneProp,
    ConfigureMsgService,
};
// After `skip` calls that succeed, the next `count` calls of `call` (on any thread) fail with
// `code` and do nothing else.
void FailCall(Call call, HRESULT code, int count = 1, int skip = 0);
// A property of the section of the store with this display name, as another tool could have
// written it: the value replaces (or adds to) what the layer gives.
void SetSectionProperty(const QString& storeDisplayName, const SPropValue& value);
// Runs on the compacting thread before each removal of a compaction the provider runs.
void SetCompactionStepHook(std::function<void()> hook);
// Clears all of the above.
void Reset();
}  // namespace seams

}  // namespace platform::mapi
