/*
 * Exercises the add-in library in three ways: registered and unregistered by the mail client
 * program, created by ProgID, and loaded directly through its exported functions. The client runs
 * as a separate process while the results are read from the registry here, so both must see the
 * same registry. The creation tests follow one object from an unknown class, through its
 * interfaces and error codes, to the unloading of its library. The last test skips the registry
 * and checks when the library says it may be unloaded.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>

#include "AddinFixture.h"
#include "platform/com/InprocServer.h"
#include "platform/outlook/AddinInterface.h"
#include "platform/win/Registry.h"

using namespace platform::com;
using namespace platform::win;

namespace {

const QString kClsid = QStringLiteral("{49DB2319-E8D9-494F-B95F-42742FBB963E}");
const QString kAddinKey = QStringLiteral("Software\\Microsoft\\Office\\Outlook\\Addins\\OrbanelAddin.MyCtrl");

struct Expected {
    HKEY root;
    QString key;
    QString value;
    QString text;  // for REG_SZ
    DWORD number = 0;
    bool isNumber = false;
};

// Gives nullopt when the key or the value is missing, which keeps a missing value apart from an
// empty one. An empty value name reads the key's default value. A REG_DWORD comes back as decimal
// digits, so a stored 3 reads as "3" and numbers fit in the same table as texts.
std::optional<QString> readText(const HKEY& root, const QString& key, const QString& value) {
    HKEY k;
    if (RegOpenKeyExW(root, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return std::nullopt;
    // The buffer holds 2048 UTF-16 units and starts zero filled, so a shorter text ends in a zero
    // even if it was stored without one; fromUtf16 gets no length and stops at that zero.
    QByteArray data(4096, '\0');
    DWORD size = DWORD(data.size());
    DWORD type = 0;
    const LONG error = RegQueryValueExW(k, value, &type, data.data(), &size);
    // Closed before the result is looked at, so that the failing path gives the handle back too.
    RegCloseKey(k);
    if (error != ERROR_SUCCESS) return std::nullopt;
    if (type == REG_DWORD) return QString::number(*reinterpret_cast<const DWORD*>(data.constData()));
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(data.constData())).section(QChar(0), 0, 0);
}

// Any failure to open counts as absent, whatever its cause.
bool keyExists(const HKEY& root, const QString& key) {
    HKEY k;
    if (RegOpenKeyExW(root, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
}

// Returns the client's exit code, or -1 if it could not be started or ran longer than 30 seconds.
// After a time-out the QProcess destructor kills the client, so it does not run on into the next
// step.
int runClient(const QStringList& args) {
    QProcess client;
    client.start(qEnvironmentVariable("TAVRIN_PROGRAM_DIR") + QStringLiteral("/TavrinMailClient"), args);
    if (!client.waitForFinished(30000)) return -1;
    return client.exitCode();
}

}  // namespace

TEST(AddinRegistration, RegisterWritesTheScriptAndUnregisterTakesOnlyWhatItWrote) {
    // The client is given the path as the fixture states it, but the registry must hold the
    // canonical one, with links and relative parts resolved.
    const QString library = QFileInfo(AddinFixture::libraryPath()).canonicalFilePath();
    // A stale sub-key of the class goes when the class key is replaced; keys of others stay.
    HKEY k;
    // These keys are made before registering: a leftover inside the add-in's own class key, then a
    // foreign class and a foreign add-in as neighbours of the keys that unregistering removes.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT,
                              QStringLiteral("CLSID\\") + kClsid + QStringLiteral("\\Stale"), &k),
              ERROR_SUCCESS);
    RegCloseKey(k);
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT,
                              QStringLiteral("CLSID\\{00000000-1111-2222-3333-444444444444}"), &k),
              ERROR_SUCCESS);
    RegCloseKey(k);
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER,
                              QStringLiteral("Software\\Microsoft\\Office\\Outlook\\Addins\\Other"), &k),
              ERROR_SUCCESS);
    RegCloseKey(k);

    ASSERT_EQ(runClient({QStringLiteral("--register"), AddinFixture::libraryPath()}), 0);
    const QString c = QStringLiteral("CLSID\\") + kClsid;
    // Each row is root, key, value name and expected text; {} as the value name means the default
    // value. The table serves twice: after registering, every row must read back, and after
    // unregistering, every row's key must be gone.
    const std::vector<std::tuple<HKEY, QString, QString, QString>> written = {
        {HKEY_CLASSES_ROOT, QStringLiteral("OrbanelAddin.MyCtrl.1"), {}, QStringLiteral("MyCtrl Class")},
        {HKEY_CLASSES_ROOT, QStringLiteral("OrbanelAddin.MyCtrl.1\\CLSID"), {}, kClsid},
        {HKEY_CLASSES_ROOT, QStringLiteral("OrbanelAddin.MyCtrl"), {}, QStringLiteral("MyCtrl Class")},
        {HKEY_CLASSES_ROOT, QStringLiteral("OrbanelAddin.MyCtrl\\CLSID"), {}, kClsid},
        {HKEY_CLASSES_ROOT,
         QStringLiteral("OrbanelAddin.MyCtrl\\CurVer"),
         {},
         QStringLiteral("OrbanelAddin.MyCtrl.1")},
        {HKEY_CLASSES_ROOT, c, {}, QStringLiteral("MyCtrl Class")},
        {HKEY_CLASSES_ROOT, c + QStringLiteral("\\ProgID"), {}, QStringLiteral("OrbanelAddin.MyCtrl.1")},
        {HKEY_CLASSES_ROOT,
         c + QStringLiteral("\\VersionIndependentProgID"),
         {},
         QStringLiteral("OrbanelAddin.MyCtrl")},
        {HKEY_CLASSES_ROOT, c + QStringLiteral("\\InprocServer32"), {}, library},
        {HKEY_CLASSES_ROOT, c + QStringLiteral("\\InprocServer32"), QStringLiteral("ThreadingModel"),
         QStringLiteral("Apartment")},
        {HKEY_CLASSES_ROOT,
         c + QStringLiteral("\\TypeLib"),
         {},
         QStringLiteral("{505D9DDB-20EB-431E-B6A9-8BB34CE435C3}")},
        {HKEY_CURRENT_USER, kAddinKey, QStringLiteral("FriendlyName"), QStringLiteral("Orbanel Addin")},
        {HKEY_CURRENT_USER, kAddinKey, QStringLiteral("Description"), QStringLiteral("ATLCOM Outlook Addin")},
        {HKEY_CURRENT_USER, kAddinKey, QStringLiteral("LoadBehavior"), QStringLiteral("3")},
        {HKEY_CURRENT_USER, kAddinKey, QStringLiteral("CommandLineSafe"), QStringLiteral("0")},
        {HKEY_CLASSES_ROOT,
         QStringLiteral("TypeLib\\{505D9DDB-20EB-431E-B6A9-8BB34CE435C3}\\1.0"),
         {},
         QStringLiteral("OrbanelAddin 1.0 Type Library")},
    };
    for (const auto& [root, key, value, text] : written)
        EXPECT_EQ(readText(root, key, value), std::optional<QString>(text))
            << qPrintable(key) << " " << qPrintable(value);
    // Programmable is checked only for being there, so it stands outside the table.
    EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, c + QStringLiteral("\\Programmable")));
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, c + QStringLiteral("\\Stale")));

    ASSERT_EQ(runClient({QStringLiteral("--unregister"), AddinFixture::libraryPath()}), 0);
    for (const auto& [root, key, value, text] : written)
        EXPECT_FALSE(keyExists(root, key)) << qPrintable(key);
    // The table names only the 1.0 sub-key of the type library; its parent must not stay behind as
    // an empty key either.
    EXPECT_FALSE(
        keyExists(HKEY_CLASSES_ROOT, QStringLiteral("TypeLib\\{505D9DDB-20EB-431E-B6A9-8BB34CE435C3}")));
    // The neighbours prove that unregistering deletes single sub-keys and not the shared CLSID or
    // Addins key above them.
    EXPECT_TRUE(
        keyExists(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\{00000000-1111-2222-3333-444444444444}")));
    EXPECT_TRUE(
        keyExists(HKEY_CURRENT_USER, QStringLiteral("Software\\Microsoft\\Office\\Outlook\\Addins\\Other")));

    // A failed registration has to reach the caller through the exit code.
    EXPECT_NE(runClient({QStringLiteral("--register"), QStringLiteral("/nonexistent/OrbanelAddin.so")}), 0);
}

// Every round writes the same ProgID and CLSID and changes only the InprocServer32 path, so a
// different result can only come from the library file. The last case names a shared library that
// is no COM server, which gives a different error from a file that cannot be loaded.
TEST(AddinRegistration, AClassWhoseLibraryIsMissingOrNotAServerFailsToCreate) {
    const std::vector<std::pair<QString, HRESULT>> cases = {
        {QStringLiteral("/nonexistent/Gone.so"), CO_E_DLLNOTFOUND},
        {QStringLiteral(TAVRIN_ADDIN_PROBE), CO_E_DLLNOTFOUND},  // an executable, not a library
        {qEnvironmentVariable("TAVRIN_PROGRAM_DIR") + QStringLiteral("/libplatform_com.so"), CO_E_ERRORINDLL},
    };
    for (const auto& [library, expected] : cases) {
        HKEY k;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, QStringLiteral("Broken.Class\\CLSID"), &k),
                  ERROR_SUCCESS);
        const QString clsid = QStringLiteral("{22222222-0000-0000-0000-000000000000}");
        // The length is in bytes and includes the closing zero: the 38 characters of the CLSID
        // give (38 + 1) * 2 = 78.
        RegSetValueExW(k, QString(), REG_SZ, clsid.utf16(), DWORD((clsid.size() + 1) * 2));
        RegCloseKey(k);
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT,
                                  QStringLiteral("CLSID\\") + clsid + QStringLiteral("\\InprocServer32"), &k),
                  ERROR_SUCCESS);
        RegSetValueExW(k, QString(), REG_SZ, library.utf16(), DWORD((library.size() + 1) * 2));
        RegCloseKey(k);
        DispatchRef object;
        // Starts as S_OK so that a failed creation which leaves it unset does not match any
        // expected error.
        HRESULT hr = S_OK;
        EXPECT_FALSE(CreateDispatch(QStringLiteral("Broken.Class"), object, &hr)) << qPrintable(library);
        EXPECT_EQ(hr, expected) << qPrintable(library);
    }
}

TEST(AddinRegistration, CreatedByProgIdTheObjectAnswersItsInterfacesAndTheLibraryUnloadsAfterTheLastRelease) {
    DispatchRef unregistered;
    HRESULT hr = S_OK;
    // This must come before the fixture is made, because the ProgID can be created once the
    // fixture exists.
    EXPECT_FALSE(CreateDispatch(QStringLiteral("OrbanelAddin.MyCtrl"), unregistered, &hr));
    EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);

    AddinFixture fixture;
    const QString library = QFileInfo(AddinFixture::libraryPath()).canonicalFilePath();
    {
        // The inner block ends both object references before the final FreeUnusedLibraries; a
        // reference living longer would keep the library loaded.
        DispatchRef addin;
        ASSERT_TRUE(CreateDispatch(QStringLiteral("OrbanelAddin.MyCtrl"), addin, &hr)) << hr;
        ASSERT_TRUE(addin);
        EXPECT_TRUE(LoadedInprocServers().contains(library));
        for (const QString& iid :
             {QStringLiteral("{C1086707-86C5-4137-974E-E1041C3B8983}"), IID_ISupportErrorInfo,
              platform::outlook::IID_IDTExtensibility2, IID_IDispatch})
            EXPECT_TRUE(addin.queryInterface(iid)) << qPrintable(iid);
        // An interface the object does not implement has to give an empty reference.
        EXPECT_FALSE(addin.queryInterface(platform::outlook::IID_OutlookApplication));

        Variant answer;
        // The reply arrives as a number in the variant: S_FALSE for IDispatch, S_OK for the
        // add-in's own interface.
        addin.invoke(DISPID_INTERFACESUPPORTSERRORINFO, InvokeKind::Method,
                     {Variant::fromString(IID_IDispatch)}, answer);
        EXPECT_EQ(answer.toI4(), S_FALSE);
        addin.invoke(DISPID_INTERFACESUPPORTSERRORINFO, InvokeKind::Method,
                     {Variant::fromString(QStringLiteral("{C1086707-86C5-4137-974E-E1041C3B8983}"))}, answer);
        EXPECT_EQ(answer.toI4(), S_OK);
        for (DISPID unimplemented :
             {platform::outlook::DISPID_ONADDINSUPDATE, platform::outlook::DISPID_ONSTARTUPCOMPLETE,
              platform::outlook::DISPID_ONBEGINSHUTDOWN}) {
            // The call must throw. Without the ADD_FAILURE after it, a normal return would pass
            // unnoticed.
            try {
                addin.call(unimplemented, InvokeKind::Method, {Variant()});
                ADD_FAILURE() << unimplemented;
            } catch (const ComError& e) {
                EXPECT_EQ(e.code(), E_NOTIMPL);
            }
        }
        FreeUnusedLibraries();
        EXPECT_TRUE(LoadedInprocServers().contains(library)) << "a live object keeps its library";
        DispatchRef second;
        // Uses the versioned ProgID, which must lead to the library that is already loaded.
        ASSERT_TRUE(CreateDispatch(QStringLiteral("OrbanelAddin.MyCtrl.1"), second));
        EXPECT_EQ(LoadedInprocServers().count(library), 1) << "one library however many objects";
    }
    FreeUnusedLibraries();
    EXPECT_FALSE(LoadedInprocServers().contains(library));
}

TEST(AddinRegistration, TheClassObjectServesOnlyItsOwnClass) {
    // RTLD_NOW makes an unresolved symbol fail here and not in a later call; RTLD_LOCAL keeps the
    // library's symbols from serving other libraries.
    void* handle = dlopen(QFile::encodeName(AddinFixture::libraryPath()).constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr);
    auto getClassObject = reinterpret_cast<DllGetClassObjectProc>(dlsym(handle, "DllGetClassObject"));
    auto canUnloadNow = reinterpret_cast<DllCanUnloadNowProc>(dlsym(handle, "DllCanUnloadNow"));
    ASSERT_NE(getClassObject, nullptr);
    ASSERT_NE(canUnloadNow, nullptr);
    // S_OK means the library may go: nothing has been handed out yet.
    EXPECT_EQ(canUnloadNow(), S_OK);
    {
        std::shared_ptr<ClassObject> other;
        EXPECT_EQ(getClassObject(QStringLiteral("{00000000-1111-2222-3333-444444444444}"), IID_IClassFactory,
                                 &other),
                  CLASS_E_CLASSNOTAVAILABLE);
        // A refused request must leave the caller's pointer empty.
        EXPECT_FALSE(other);
        std::shared_ptr<ClassObject> factory;
        // The lower-case spelling must match as well, so class ids are compared without regard to
        // case.
        ASSERT_EQ(getClassObject(kClsid.toLower(), IID_IClassFactory, &factory), S_OK);
        EXPECT_EQ(canUnloadNow(), S_FALSE);
        DispatchRef object;
        EXPECT_EQ(factory->CreateInstance(QStringLiteral("{11111111-0000-0000-0000-000000000000}"), object),
                  E_NOINTERFACE);
        // The lock outlives the class object it was set through. With the factory gone, a newly
        // fetched one must be able to take the lock back, so the count belongs to the library and
        // not to one factory.
        factory->LockServer(true);
        factory.reset();
        EXPECT_EQ(canUnloadNow(), S_FALSE) << "a lock keeps the library";
        ASSERT_EQ(getClassObject(kClsid, IID_IClassFactory, &factory), S_OK);
        factory->LockServer(false);
    }
    // The block above has destroyed the factory and the object. That has to happen before dlclose,
    // since their code lies in the library.
    EXPECT_EQ(canUnloadNow(), S_OK);
    dlclose(handle);
}
