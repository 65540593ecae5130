/*
 * Creates objects from shared libraries that the registry names for a ProgID, and registers, lists
 * and lets go of those libraries. A creation resolves the ProgID to a class identifier and then to
 * a library path, loads the library or finds it already loaded, and asks its class object for an
 * instance. The list of loaded servers is shared by the whole process. Its mutex stays held while
 * server entry points run, so a slow server holds up other threads that need the list.
 */
#include "platform/com/InprocServer.h"

#include <dlfcn.h>

#include <QFile>
#include <QFileInfo>
#include <mutex>
#include <vector>

#include "platform/win/Registry.h"

namespace platform::com {

ClassObject::~ClassObject() = default;

namespace {

using namespace platform::win;

struct LoadedServer {
    QString path;
    void* handle = nullptr;
};

struct ServerTable {
    // Recursive because RegisterServerLibrary holds it while calling LoadedInprocServers and
    // FreeUnusedLibraries, which lock it again.
    std::recursive_mutex mutex;
    std::vector<LoadedServer> servers;
};

ServerTable& serverTable() {
    static ServerTable table;
    return table;
}

// The default value of a key below HKCR, or an empty text when there is none.
QString classesRootDefault(const QString& subKey) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    DWORD type = 0;
    DWORD size = 0;
    QString text;
    // The first query asks only for the type and the size in bytes. The text is UTF-16: "AB" with
    // its terminator is 6 bytes, read as 3 units and cut at the zero. Value types other than
    // REG_SZ give an empty text.
    if (RegQueryValueExW(key, QString(), &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ &&
        size >= 2) {
        QByteArray bytes(qsizetype(size), '\0');
        if (RegQueryValueExW(key, QString(), &type, bytes.data(), &size) == ERROR_SUCCESS)
            text =
                QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), qsizetype(size / 2))
                    .section(QChar(0), 0, 0);
    }
    RegCloseKey(key);
    return text;
}

// The caller must hold the table's mutex, as nothing is locked here. Servers are matched by
// canonical path, so a symbolic link and its target share one entry; a path that does not exist
// gives null.
void* loadServer(const QString& path) {
    ServerTable& t = serverTable();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty()) return nullptr;
    for (const LoadedServer& s : t.servers)
        if (s.path == canonical) return s.handle;
    // The code stays mapped after the server is let go: a thread the server started (a
    // process reaper, say) may still be running it, and unmapping it under that thread would
    // crash the host.
    void* handle = dlopen(QFile::encodeName(canonical).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle != nullptr) t.servers.push_back({canonical, handle});
    return handle;
}

}  // namespace

HRESULT CreateInprocInstance(const QString& progId, DispatchRef& out) {
    if (progId.isEmpty()) return CO_E_CLASSSTRING;
    QString clsid = classesRootDefault(progId + QStringLiteral("\\CLSID"));
    // A ProgID with no class of its own may name a current version: Demo.App with CurVer
    // Demo.App.2 takes the class from Demo.App.2\CLSID. Only one such step is followed.
    if (clsid.isEmpty()) {
        const QString current = classesRootDefault(progId + QStringLiteral("\\CurVer"));
        if (!current.isEmpty()) clsid = classesRootDefault(current + QStringLiteral("\\CLSID"));
    }
    if (clsid.isEmpty()) return REGDB_E_CLASSNOTREG;
    const QString path =
        classesRootDefault(QStringLiteral("CLSID\\") + clsid + QStringLiteral("\\InprocServer32"));
    if (path.isEmpty()) return REGDB_E_CLASSNOTREG;

    ServerTable& t = serverTable();
    std::lock_guard lock(t.mutex);
    void* handle = loadServer(path);
    if (handle == nullptr) return CO_E_DLLNOTFOUND;
    auto getClassObject = reinterpret_cast<DllGetClassObjectProc>(dlsym(handle, "DllGetClassObject"));
    if (getClassObject == nullptr) return CO_E_ERRORINDLL;
    std::shared_ptr<ClassObject> classObject;
    HRESULT hr = getClassObject(clsid, IID_IClassFactory, &classObject);
    if (Failed(hr)) return hr;
    // A server may report success and still hand over nothing; this keeps the next call from going
    // through null.
    if (!classObject) return E_POINTER;
    hr = classObject->CreateInstance(IID_IDispatch, out);
    return hr;
}

void FreeUnusedLibraries() {
    ServerTable& t = serverTable();
    std::lock_guard lock(t.mutex);
    for (auto it = t.servers.begin(); it != t.servers.end();) {
        auto canUnload = reinterpret_cast<DllCanUnloadNowProc>(dlsym(it->handle, "DllCanUnloadNow"));
        // A server without the entry point never says it can go, so it stays.
        if (canUnload != nullptr && canUnload() == S_OK) {
            dlclose(it->handle);
            it = t.servers.erase(it);
        } else {
            ++it;
        }
    }
}

QStringList LoadedInprocServers() {
    ServerTable& t = serverTable();
    std::lock_guard lock(t.mutex);
    QStringList paths;
    for (const LoadedServer& s : t.servers) paths << s.path;
    return paths;
}

HRESULT RegisterServerLibrary(const QString& path, bool registerServer) {
    ServerTable& t = serverTable();
    std::lock_guard lock(t.mutex);
    // Has to be asked before loadServer, which adds the library to the list this looks in.
    const bool wasLoaded = LoadedInprocServers().contains(QFileInfo(path).canonicalFilePath());
    void* handle = loadServer(path);
    if (handle == nullptr) return CO_E_DLLNOTFOUND;
    auto proc = reinterpret_cast<DllRegisterServerProc>(
        dlsym(handle, registerServer ? "DllRegisterServer" : "DllUnregisterServer"));
    const HRESULT hr = proc == nullptr ? CO_E_ERRORINDLL : proc();
    // This asks every loaded server, so another idle library may go as well, and this one stays if
    // it does not agree to be unloaded.
    if (!wasLoaded) FreeUnusedLibraries();
    return hr;
}

}  // namespace platform::com
