// The add-in library's COM identity and module: the class, interface and library identifiers,
// the count of live objects and locks that decides whether the library may be unloaded, and the
// registry script its registration runs either way.
#pragma once

#include <QString>
#include <atomic>

#include "platform/com/InprocServer.h"

inline const QString CLSID_MyCtrl = QStringLiteral("{49DB2319-E8D9-494F-B95F-42742FBB963E}");
inline const QString IID_IMyCtrl = QStringLiteral("{C1086707-86C5-4137-974E-E1041C3B8983}");
inline const QString LIBID_ORBANELADDINLib = QStringLiteral("{505D9DDB-20EB-431E-B6A9-8BB34CE435C3}");
inline const QString PROGID_MyCtrl = QStringLiteral("OrbanelAddin.MyCtrl.1");
inline const QString PROGID_MyCtrl_VersionIndependent = QStringLiteral("OrbanelAddin.MyCtrl");
inline const QString IDS_PROJNAME = QStringLiteral("OrbanelAddin");

// Live objects and server locks; the library can go when both are zero.
class CAddinModule {
public:
    static CAddinModule& instance();
    void addObject() { ++m_objects; }
    void releaseObject() { --m_objects; }
    void lock() { ++m_locks; }
    void unlock() { --m_locks; }
    bool canUnload() const { return m_objects == 0 && m_locks == 0; }

    // The library's own file path (the %MODULE% of the registry script).
    static QString modulePath();
    // Runs the registry script, writing it (true) or taking away what it wrote (false); the
    // type library's key goes with it. Returns the first failure.
    static platform::com::HRESULT UpdateRegistry(bool registerServer);

private:
    std::atomic<int> m_objects{0};
    std::atomic<int> m_locks{0};
};

// Counts an object of the library for as long as it lives.
class CModuleObject {
public:
    CModuleObject() { CAddinModule::instance().addObject(); }
    CModuleObject(const CModuleObject&) : CModuleObject() {}
    ~CModuleObject() { CAddinModule::instance().releaseObject(); }
};
