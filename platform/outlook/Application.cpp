/*
 * Registers the Outlook application class at program start and implements it as an object that
 * offers events but no callable members. createApplication loads the default profile and builds an
 * Application, whose connection point for application events is fired by its OutboxServer. A named
 * mutex decides whether it gets that server; without it, the object still hands out the connection
 * point.
 */
#include "platform/outlook/Application.h"

#include "platform/com/Com.h"
#include "platform/mailstore/Profile.h"
#include "platform/outlook/OutboxServer.h"
#include "platform/win/NamedMutex.h"
#include "platform/win/WinTypes.h"

// The linker is told to keep this symbol (see CMakeLists.txt), so the registrar below runs in
// every program that links the layer, even from a static library.
extern "C" {
// A const at namespace scope is internal to its file by default; this declaration gives it the
// external linkage the linker needs to find it.
extern const int platform_outlook_registration;
const int platform_outlook_registration = 1;
}

namespace platform::outlook {
namespace {

// One process at a time serves the Outboxes.
const QString kServingMutex = QStringLiteral("TavrinOutlookOutboxes");

class Application : public com::Dispatch {
public:
    Application(const mailstore::Profile& profile, const QString& profilePath) {
        m_serving = win::CreateMutexW(kServingMutex);
        // An existing mutex still yields a handle, so only the error code tells, and it must be
        // read before another call changes it.
        if (!m_serving || win::GetLastError() == win::ERROR_ALREADY_EXISTS) {
            m_serving.reset();
            return;
        }
        m_server = std::make_unique<OutboxServer>(profile, profilePath, m_events);
    }

    com::Variant invoke(com::DISPID id, com::InvokeKind, const std::vector<com::Variant>&) override {
        throw com::ComError(com::DISP_E_MEMBERNOTFOUND, QStringLiteral("Unknown member %1").arg(id),
                            QStringLiteral("Outlook"));
    }

    std::shared_ptr<com::Dispatch> queryInterface(const QString& iid) override {
        if (iid.compare(QLatin1String(ConnectionPointContainerIid), Qt::CaseInsensitive) == 0)
            return shared_from_this();
        return {};
    }

    com::ConnectionPoint* findConnectionPoint(const QString& iid) override {
        return iid.compare(QLatin1String(ApplicationEventsIid), Qt::CaseInsensitive) == 0 ? &m_events
                                                                                          : nullptr;
    }

private:
    com::ConnectionPoint m_events;
    win::MutexHandle m_serving;
    // Members are destroyed in reverse order: the server ends before the mutex is released, so no
    // other process starts serving too early.
    std::unique_ptr<OutboxServer> m_server;  // after m_events, which it fires
};

std::shared_ptr<com::Dispatch> createApplication() {
    QString error;
    const QString path = mailstore::Profile::defaultPath();
    const auto profile = mailstore::Profile::load(path, &error);
    // A profile that cannot be loaded looks to the caller like a class that is not registered,
    // with the loader's text as the reason.
    if (!profile) throw com::ComError(com::REGDB_E_CLASSNOTREG, error, QStringLiteral("Outlook"));
    return std::make_shared<Application>(*profile, path);
}

struct Registrar {
    Registrar() { com::registerClass(QString::fromLatin1(ApplicationProgId), createApplication); }
};
const Registrar registrar;

}  // namespace
}  // namespace platform::outlook
