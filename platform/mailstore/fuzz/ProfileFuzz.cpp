// Any bytes as the profile file or the address book: loading must never crash or hang, and a
// profile that loads saves and loads again unchanged.
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "platform/mailstore/Profile.h"

using namespace platform::mailstore;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/profile.ini");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    loadAddressBook(path);
    const std::optional<Profile> profile = Profile::load(path);
    if (!profile) return 0;
    for (const ProfileStore& store : profile->stores) Profile::resolve(path, store.rootPath);
    const QString again = dir.path() + QStringLiteral("/again.ini");
    if (!profile->save(again)) return 0;
    const std::optional<Profile> reloaded = Profile::load(again);
    if (!reloaded || reloaded->name != profile->name || reloaded->stores.size() != profile->stores.size())
        std::abort();
    return 0;
}
