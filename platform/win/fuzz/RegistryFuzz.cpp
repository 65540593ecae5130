// Any bytes as a hive's file: opening, walking, reading every value in both forms and writing
// one must never crash, and a value written reads back as written.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "platform/win/Registry.h"

using namespace platform::win;

namespace {

// Every key once, up to a bound on the keys visited, so a wide tree stays quick to walk.
void walk(const HKEY& key, int& budget) {
    if (--budget < 0) return;
    for (const char* name : {"", "Path", "Version"}) {
        DWORD type = 0;
        DWORD size = 0;
        if (RegQueryValueExW(key, QLatin1String(name), &type, nullptr, &size) == ERROR_SUCCESS) {
            QByteArray data(qsizetype(size), '\0');
            RegQueryValueExW(key, QLatin1String(name), &type, data.data(), &size);
        }
        char small[4];
        DWORD smallSize = sizeof small;
        RegQueryValueExA(key, QByteArray(name), &type, small, &smallSize);
    }
    QString name;
    for (DWORD i = 0; i < 64 && RegEnumKeyExW(key, i, &name) == ERROR_SUCCESS; ++i) {
        HKEY child;
        if (RegOpenKeyExW(key, name, 0, KEY_READ, &child) == ERROR_SUCCESS) walk(child, budget);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    static const bool configured = qputenv("TAVRIN_CONFIG_DIR", QFile::encodeName(dir.path()));
    (void)configured;
    {
        QFile hive(dir.path() + QStringLiteral("/registry-HKCU.json"));
        if (!hive.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        hive.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    int budget = 2000;
    walk(HKEY_CURRENT_USER, budget);
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, QStringLiteral("Software\\Tavrin\\Fuzz"), &key) != ERROR_SUCCESS)
        return 0;
    const DWORD written = 0x12345678;
    if (RegSetValueExW(key, QStringLiteral("Count"), REG_DWORD, &written, sizeof written) != ERROR_SUCCESS)
        return 0;
    DWORD read = 0;
    DWORD type = 0;
    DWORD readSize = sizeof read;
    if (RegQueryValueExW(key, QStringLiteral("Count"), &type, &read, &readSize) != ERROR_SUCCESS ||
        type != REG_DWORD || read != written)
        std::abort();
    return 0;
}
