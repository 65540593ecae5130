#include "platform/redemption/Rdo_p.h"
#include "platform/redemption/Redemption.h"

// The linker is told to keep this symbol (see CMakeLists.txt), so the registrar below runs in
// every program that links the layer, even from a static library.
extern "C" {
extern const int platform_redemption_registration;
const int platform_redemption_registration = 1;
}

namespace platform::redemption {

std::shared_ptr<com::Dispatch> createSafePostItem();

namespace {
struct Registrar {
    Registrar() {
        com::registerClass(QString::fromLatin1(SessionProgId), [] { return std::make_shared<RdoSession>(); });
        com::registerClass(QString::fromLatin1(SafePostItemProgId), createSafePostItem);
    }
};
const Registrar registrar;
}  // namespace
}  // namespace platform::redemption
