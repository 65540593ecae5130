// The compaction tool's only contact with the mail system: the default profile's message
// services, without logging on. It lists the personal-folder stores and compacts one through
// its service's configuration window. An engine is used on the thread that made it.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "CompactStorage/StoreData.h"

namespace platform::mapi {
class ProfileAdmin;
}

class CMAPIEngine {
public:
    // Initialise and uninitialise MAPI on this thread.
    CMAPIEngine();
    virtual ~CMAPIEngine();
    CMAPIEngine(const CMAPIEngine&) = delete;
    CMAPIEngine& operator=(const CMAPIEngine&) = delete;

    // The default profile's name, empty when there is none; `admin` keeps the profile
    // administration it was read with.
    QString GetDefaultProfileName(std::unique_ptr<platform::mapi::ProfileAdmin>& admin);
    // The service key: each byte as an unsigned decimal number, joined without separators.
    static QString FormatServiceUid(const std::uint8_t* bytes, int count);
    // Appends one CStoreData per personal-folder store, in the order of the service table; a
    // failure lists fewer stores.
    void EnumeratePstStores(CStoreList& stores);
    // 0 when the store's compaction finished; 1 when no service has the store's key (or there
    // is no default profile); otherwise the failure code: of the call that failed, or of the
    // configuration (MAPI_E_USER_CANCEL when the compaction was stopped).
    std::int32_t CompactStore(const CStoreData& store);
};
