// In-process servers: shared libraries that serve creatable classes, found through the registry
// (HKCR ProgID -> CLSID -> InprocServer32), loaded once per process and unloaded when they say
// they can be. CreateDispatch turns to this when a ProgID is not registered in the process.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "platform/com/Dispatch.h"

namespace platform::com {

constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT CO_E_DLLNOTFOUND = static_cast<HRESULT>(0x800401F8u);
constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9u);
constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201u);

inline bool Failed(HRESULT hr) { return hr < 0; }

inline const QString IID_IUnknown = QStringLiteral("{00000000-0000-0000-C000-000000000046}");
inline const QString IID_IDispatch = QStringLiteral("{00020400-0000-0000-C000-000000000046}");
inline const QString IID_IClassFactory = QStringLiteral("{00000001-0000-0000-C000-000000000046}");
inline const QString IID_ISupportErrorInfo = QStringLiteral("{DF0B3D60-548F-101B-8E65-08002B2BD119}");
// ISupportErrorInfo's one method: interface identifier in, S_OK or S_FALSE out (an I4).
constexpr DISPID DISPID_INTERFACESUPPORTSERRORINFO = 0x60020000;

// A server's class object: it makes instances of its class.
class ClassObject {
public:
    virtual ~ClassObject();
    // A new instance asked for as `iid`; E_NOINTERFACE when the class does not offer it.
    virtual HRESULT CreateInstance(const QString& iid, DispatchRef& out) = 0;
    // Keeps the server loaded while locked (a count).
    virtual HRESULT LockServer(bool lock) = 0;
};

// The entry points a server library exports under these C names. Identifiers are registry-form
// GUID texts (braces), compared without regard to case.
extern "C" {
using DllGetClassObjectProc = HRESULT (*)(const QString& clsid, const QString& iid,
                                          std::shared_ptr<ClassObject>* out);
using DllCanUnloadNowProc = HRESULT (*)();
using DllRegisterServerProc = HRESULT (*)();
using DllUnregisterServerProc = HRESULT (*)();
}

// Creates an instance of the class the registry names for `progId` from its server library.
// REGDB_E_CLASSNOTREG when the registry has no such class or no InprocServer32 for it,
// CO_E_DLLNOTFOUND when the library does not load, CO_E_ERRORINDLL when it lacks the entry
// point, otherwise the server's own failure code.
HRESULT CreateInprocInstance(const QString& progId, DispatchRef& out);

// Asks every loaded server whether it can be unloaded and lets go of those that can (their
// code stays mapped, since threads they started may still run it; a later creation loads the
// same library again).
void FreeUnusedLibraries();

// The paths of the server libraries loaded now, in the order they were loaded.
QStringList LoadedInprocServers();

// Loads the library at `path` and calls its DllRegisterServer (or DllUnregisterServer), as the
// installer's registration step does; the library is unloaded again afterwards unless it was
// already serving objects.
HRESULT RegisterServerLibrary(const QString& path, bool registerServer);

}  // namespace platform::com
