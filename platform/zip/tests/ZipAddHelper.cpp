// zip_add_helper <archive> <source> <entry name> [password [memory headroom]]: opens (or creates)
// the archive, adds the file and closes it. Exit code 0 when the file was added, 1 when not.
// With a headroom (bytes), the add runs with only that much address space beyond what the
// process holds, so allocations inside it fail.
#include <sys/resource.h>

#include <QCoreApplication>
#include <QFile>
#include <new>

#include "platform/zip/ZipArchive.h"

namespace {
rlim_t addressSpaceNow() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return rlim_t(line.mid(7).trimmed().split(' ').value(0).toULongLong()) * 1024;
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) return 2;
    try {
        auto archive = QFile::exists(args[1]) ? platform::zip::ZipArchive::open(args[1])
                                              : platform::zip::ZipArchive::create(args[1]);
        if (args.size() > 4) archive->setPassword(args[4]);
        struct rlimit unlimited {};
        ::getrlimit(RLIMIT_AS, &unlimited);
        if (args.size() > 5) {
            struct rlimit tight = unlimited;
            tight.rlim_cur = addressSpaceNow() + rlim_t(args[5].toULongLong());
            ::setrlimit(RLIMIT_AS, &tight);
        }
        bool added = false;
        try {
            added = archive->addFile(args[2], args[3], {});
        } catch (const std::bad_alloc&) {
            // Reported as a failed add; the archive must still close whole.
        }
        ::setrlimit(RLIMIT_AS, &unlimited);
        archive->close();
        if (!added) return 1;
    } catch (const platform::zip::ZipError&) {
        return 1;
    }
    return 0;
}
