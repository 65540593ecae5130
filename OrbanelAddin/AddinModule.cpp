/*
 * Serves the MyCtrl class as an in-process COM server and registers it as an Outlook add-in. A
 * host asks DllGetClassObject for the class object, whose CreateInstance makes the MyCtrl objects.
 * LockServer acts on the module singleton, and DllCanUnloadNow asks the same singleton whether the
 * library may go. DllRegisterServer and DllUnregisterServer both run UpdateRegistry over one table
 * of registry lines, so a key is written and removed from the same entry.
 */
#include "OrbanelAddin/AddinModule.h"

#include <dlfcn.h>

#include <QFileInfo>
#include <variant>
#include <vector>

#include "OrbanelAddin/MyCtrl.h"
#include "platform/win/Registry.h"

using namespace platform::com;
using namespace platform::win;

// Built on the first call, which the language makes safe across threads; every later call gets the
// same object, so all locks meet in one place.
CAddinModule& CAddinModule::instance() {
    static CAddinModule module;
    return module;
}

// Looks up the address of one of its own functions, which yields the library holding this code and
// not the host program. The path is made absolute because the loader may report it as it was
// given. An empty result means that the lookup failed.
QString CAddinModule::modulePath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&CAddinModule::instance), &info) == 0 || info.dli_fname == nullptr)
        return {};
    return QFileInfo(QFile::decodeName(info.dli_fname)).absoluteFilePath();
}

namespace {

// One line of the registry script: a value written under a key (an empty name is the default
// value; no value at all writes the key alone). `removeKey` marks the keys the script owns:
// removal takes them with everything below, never a parent the script shares with others.
struct ScriptLine {
    HKEY root;
    QString key;
    QString valueName;
    // The empty alternative matches neither test in writeLine, so such a line creates its key and
    // sets nothing.
    std::variant<std::monostate, QString, DWORD> value;
    bool removeKey = false;
    bool replaceKey = false;  // deleted as a whole before it is written
};

const QString kClsidKey = QStringLiteral("CLSID\\") + CLSID_MyCtrl;
const QString kAddinKey =
    QStringLiteral("Software\\Microsoft\\Office\\Outlook\\Addins\\") + PROGID_MyCtrl_VersionIndependent;
const QString kTypeLibKey = QStringLiteral("TypeLib\\") + LIBID_ORBANELADDINLib;

// The order matters when writing: the CLSID key is replaced as a whole, so its line must come
// before its subkeys, which would otherwise be deleted again. A key with several values is marked
// for removal on one line only, since its whole tree goes at once.
std::vector<ScriptLine> registryScript(const QString& module) {
    const QString mine = QStringLiteral("MyCtrl Class");
    return {
        {HKEY_CLASSES_ROOT, PROGID_MyCtrl, {}, mine, true},
        {HKEY_CLASSES_ROOT, PROGID_MyCtrl + QStringLiteral("\\CLSID"), {}, CLSID_MyCtrl},
        {HKEY_CLASSES_ROOT, PROGID_MyCtrl_VersionIndependent, {}, mine, true},
        {HKEY_CLASSES_ROOT, PROGID_MyCtrl_VersionIndependent + QStringLiteral("\\CLSID"), {}, CLSID_MyCtrl},
        {HKEY_CLASSES_ROOT, PROGID_MyCtrl_VersionIndependent + QStringLiteral("\\CurVer"), {}, PROGID_MyCtrl},
        {HKEY_CLASSES_ROOT, kClsidKey, {}, mine, true, true},
        {HKEY_CLASSES_ROOT, kClsidKey + QStringLiteral("\\ProgID"), {}, PROGID_MyCtrl},
        {HKEY_CLASSES_ROOT,
         kClsidKey + QStringLiteral("\\VersionIndependentProgID"),
         {},
         PROGID_MyCtrl_VersionIndependent},
        {HKEY_CLASSES_ROOT, kClsidKey + QStringLiteral("\\Programmable"), {}, std::monostate{}},
        {HKEY_CLASSES_ROOT, kClsidKey + QStringLiteral("\\InprocServer32"), {}, module},
        {HKEY_CLASSES_ROOT, kClsidKey + QStringLiteral("\\InprocServer32"), QStringLiteral("ThreadingModel"),
         QStringLiteral("Apartment")},
        {HKEY_CLASSES_ROOT, kClsidKey + QStringLiteral("\\TypeLib"), {}, LIBID_ORBANELADDINLib},
        {HKEY_CURRENT_USER, kAddinKey, QStringLiteral("FriendlyName"), QStringLiteral("Orbanel Addin"), true},
        {HKEY_CURRENT_USER, kAddinKey, QStringLiteral("Description"), QStringLiteral("ATLCOM Outlook Addin")},
        {HKEY_CURRENT_USER, kAddinKey, QStringLiteral("LoadBehavior"), DWORD(3)},
        {HKEY_CURRENT_USER, kAddinKey, QStringLiteral("CommandLineSafe"), DWORD(0)},
        // No type library exists here; registering one leaves only its key.
        {HKEY_CLASSES_ROOT,
         kTypeLibKey + QStringLiteral("\\1.0"),
         {},
         QStringLiteral("OrbanelAddin 1.0 Type Library")},
        {HKEY_CLASSES_ROOT, kTypeLibKey, {}, std::monostate{}, true},
    };
}

// Puts the low 16 bits of a Windows error under the prefix for such errors: 5 becomes 0x80070005.
// Success has to be handled apart, because 0 would otherwise turn into a failure code.
HRESULT fromError(LONG error) {
    return error == ERROR_SUCCESS ? S_OK : HRESULT(0x80070000u | (DWORD(error) & 0xFFFF));
}

HRESULT writeLine(const ScriptLine& line) {
    // Clears out subkeys and values that the script no longer writes. On a first registration
    // there is nothing to delete, so a missing key is not an error.
    if (line.replaceKey) {
        const LONG gone = RegDeleteTreeW(line.root, line.key);
        if (gone != ERROR_SUCCESS && gone != ERROR_FILE_NOT_FOUND) return fromError(gone);
    }
    HKEY key;
    LONG error = RegCreateKeyExW(line.root, line.key, &key);
    if (error != ERROR_SUCCESS) return fromError(error);
    if (const QString* text = std::get_if<QString>(&line.value)) {
        // The size is in bytes and includes the closing null: "MyCtrl Class" has 12 characters, so
        // (12 + 1) * 2 = 26.
        error = RegSetValueExW(key, line.valueName, REG_SZ, text->utf16(), DWORD((text->size() + 1) * 2));
    } else if (const DWORD* number = std::get_if<DWORD>(&line.value)) {
        error = RegSetValueExW(key, line.valueName, REG_DWORD, number, sizeof(DWORD));
    }
    // Reached whether or not the value could be set, so the key is closed either way, and the
    // error from setting it is still returned.
    RegCloseKey(key);
    return fromError(error);
}

}  // namespace

// Walks the script once in either direction and returns the first failure, or S_OK. Lines written
// before a failed one stay in the registry.
HRESULT CAddinModule::UpdateRegistry(bool registerServer) {
    const QString module = modulePath();
    // Checked before anything is touched, because the server entry would be useless without the
    // library's path. Removal stops here as well.
    if (module.isEmpty()) return SELFREG_E_CLASS;
    const std::vector<ScriptLine> script = registryScript(module);
    HRESULT first = S_OK;
    for (const ScriptLine& line : script) {
        HRESULT hr = S_OK;
        if (registerServer) {
            hr = writeLine(line);
        } else if (line.removeKey) {
            const LONG error = RegDeleteTreeW(line.root, line.key);
            // A key that is already gone counts as removed, so removal can be repeated.
            hr = error == ERROR_FILE_NOT_FOUND ? S_OK : fromError(error);
        }
        if (Failed(hr) && first == S_OK) {
            first = hr;
            // Registration stops at its first failure; removal goes on and takes what it can.
            if (registerServer) break;
        }
    }
    return first;
}

namespace {

class CMyCtrlClassObject : public ClassObject, private CModuleObject {
public:
    // Each call makes a new object. If it lacks the requested interface, it is released on return
    // and the caller's reference is left as it was.
    HRESULT CreateInstance(const QString& iid, DispatchRef& out) override {
        auto object = std::make_shared<MyCtrl>();
        std::shared_ptr<Dispatch> face = object->queryInterface(iid);
        if (!face) return E_NOINTERFACE;
        out = DispatchRef(face);
        return S_OK;
    }
    // Acts on the module and not on this class object, so a lock can outlast it. Each lock needs
    // its own unlock from the caller.
    HRESULT LockServer(bool lock) override {
        if (lock)
            CAddinModule::instance().lock();
        else
            CAddinModule::instance().unlock();
        return S_OK;
    }
};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) HRESULT DllGetClassObject(const QString& clsid, const QString& iid,
                                                                 std::shared_ptr<ClassObject>* out) {
    if (out == nullptr) return E_POINTER;
    // Emptied before the checks, so a refused request cannot leave an older class object in the
    // caller's hands.
    out->reset();
    // Ids arrive as text, and their hexadecimal digits may be in either case.
    if (clsid.compare(CLSID_MyCtrl, Qt::CaseInsensitive) != 0) return CLASS_E_CLASSNOTAVAILABLE;
    if (iid.compare(IID_IClassFactory, Qt::CaseInsensitive) != 0 &&
        iid.compare(IID_IUnknown, Qt::CaseInsensitive) != 0)
        return E_NOINTERFACE;
    *out = std::make_shared<CMyCtrlClassObject>();
    return S_OK;
}

// S_FALSE is a success code too, so a caller has to compare with S_OK and not merely test for
// failure.
__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
    return CAddinModule::instance().canUnload() ? S_OK : S_FALSE;
}

__attribute__((visibility("default"))) HRESULT DllRegisterServer() {
    return CAddinModule::UpdateRegistry(true);
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
    return CAddinModule::UpdateRegistry(false);
}
}
