// zip_add_helper <archive> <source> <entry name> [password]: opens (or creates) the archive,
// adds the file and closes it. Exit code 0 on success.
#include <QCoreApplication>
#include <QFile>

#include "platform/zip/ZipArchive.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) return 2;
    try {
        auto archive = QFile::exists(args[1]) ? platform::zip::ZipArchive::open(args[1])
                                              : platform::zip::ZipArchive::create(args[1]);
        if (args.size() > 4) archive->setPassword(args[4]);
        if (!archive->addFile(args[2], args[3], {})) return 1;
        archive->close();
    } catch (const platform::zip::ZipError&) {
        return 1;
    }
    return 0;
}
