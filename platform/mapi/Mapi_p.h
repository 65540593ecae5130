// Internals of the layer: the services of the profile and the test seams.
#pragma once

#include <QList>

#include "platform/mailstore/Profile.h"
#include "platform/mapi/Mapi.h"

namespace platform::mapi::detail {

// One store of the profile as a message service.
struct Service {
    platform::mailstore::ProfileStore store;
    MAPIUID uid;
    QString dllName;
};

// The services of the profile file, in profile order; empty when there is no profile.
QList<Service> readServices(const QString& profilePath);
bool findService(const QString& profilePath, const MAPIUID& uid, Service& out);

// True (and `code` set) when a test asked this call to fail now.
bool injectedFailure(seams::Call call, HRESULT& code);
bool threadInitialised();
void overrideSectionProperties(const QString& storeDisplayName, std::vector<SPropValue>& props);
void runCompactionStepHook();

// The personal-folders provider's configuration of one store (see ConfigureMsgService).
HRESULT configurePersonalFolders(const Service& service, const QString& profilePath);

}  // namespace platform::mapi::detail
