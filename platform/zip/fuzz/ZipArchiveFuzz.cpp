// Any bytes as an archive: open, extract every entry, append one and close must never crash.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

#include "platform/zip/ZipArchive.h"

// Drives one archive object through reading, then writing, on a file made from the input; a
// ZipError counts as an ordinary rejection.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    // The static folder outlives the call, so leftovers would tie results to earlier inputs.
    QDir(dir.path() + QStringLiteral("/out")).removeRecursively();
    const QString path = dir.path() + QStringLiteral("/in.zip");
    {
        // Leaving this block flushes and closes the file before open() reads it.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    try {
        auto z = platform::zip::ZipArchive::open(path);
        // Also makes the entry appended below an encrypted one.
        z->setPassword(QStringLiteral("pw"));
        for (int i = 0; i < z->entryCount(); ++i) z->extractEntry(i, dir.path() + QStringLiteral("/out"));
        z->addFile(path, QStringLiteral("self.zip"), {});
        z->close();
    } catch (const platform::zip::ZipError&) {
    }
    return 0;
}
