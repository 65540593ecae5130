// Adding 200 files of 1 MiB with a password into one archive: through the archiver program,
// one request per file, against Info-ZIP "zip -P" adding them in one call and one call each.
// Usage: tavrin_bench_zip [files] [MiB per file]. Run by hand from the build folder.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>

#include "common/control/ControlProtocol.h"
#include "common/control/ZipRequest.h"
#include "platform/win/Window.h"

using namespace platform::win;

namespace {

const QString kPassword = QStringLiteral("bench-Pa55");

// Half incompressible, half text, like a mix of scans and documents.
QByteArray content(qint64 size, quint32 seed) {
    // The seed decides the random half and the invoice numbers, so a given file number has the
    // same bytes in every run.
    QRandomGenerator gen(seed);
    // The generator fills whole 4-byte words, so the half is rounded up and then cut: size 10
    // gives 8 bytes, truncated to 5.
    QByteArray b((size / 2 + 3) / 4 * 4, Qt::Uninitialized);
    gen.fillRange(reinterpret_cast<quint32*>(b.data()), b.size() / 4);
    b.truncate(size / 2);
    // Each round edits a fresh copy of this line, since replace changes the array it is called on.
    // The last line usually overshoots and is cut to the exact size.
    const QByteArray line =
        QByteArrayLiteral("Invoice %1 for the attachment rule, folder Inbox\\Invoices, total due.\n");
    while (b.size() < size) b += QByteArray(line).replace("%1", QByteArray::number(gen.bounded(100000)));
    b.truncate(size);
    return b;
}

bool runZip(const QStringList& args, const QString& workDir) {
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.start(QStringLiteral("zip"), args);
    // No time limit applies, as large sets can take long. A zip that cannot be started, crashes or
    // returns a nonzero code counts as failed.
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir dir;
    // A private runtime folder: the benchmark's archiver never meets the user's own.
    qputenv("TAVRIN_RUNTIME_DIR", QFile::encodeName(dir.path() + QStringLiteral("/run")));
    QDir().mkpath(dir.path() + QStringLiteral("/run"));
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 200;
    // The shift turns MiB into bytes: 3 becomes 3,145,728.
    const qint64 size = (argc > 2 ? std::atoll(argv[2]) : 1) << 20;

    const QString src = dir.path() + QStringLiteral("/src");
    const QString out = dir.path() + QStringLiteral("/out");
    QDir().mkpath(src);
    QDir().mkpath(out);
    QStringList names;
    for (int i = 0; i < files; ++i) {
        // Numbers are padded to three digits, as in "attachment007.bin". The bare names serve as
        // entry names for the archiver and as relative paths for zip.
        names << QStringLiteral("attachment%1.bin").arg(i, 3, 10, QLatin1Char('0'));
        QFile f(src + QLatin1Char('/') + names.last());
        if (!f.open(QIODevice::WriteOnly) || f.write(content(size, quint32(i))) != size) return 1;
    }

    const QString program =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/TavrinZipCompression");
    QProcess archiver;
    archiver.start(program, {});
    HWND hwnd = 0;
    QElapsedTimer wait;
    wait.start();
    // If the program cannot be started, waitForStarted returns false and the loop ends at once;
    // otherwise the window is looked for every 20 ms, for up to 10 seconds.
    while (archiver.waitForStarted(10000) && hwnd == 0 && wait.elapsed() < 10000) {
        QThread::msleep(20);
        hwnd = FindWindowW(QString(), CAPTION_ZIP_COMPRESSION);
    }
    if (hwnd == 0) {
        std::fprintf(stderr, "the archiver did not start: %s\n", qPrintable(program));
        return 1;
    }

    // The archiver's start-up is over by now and not counted, while both zip timings include
    // starting zip.
    QElapsedTimer t;
    t.start();
    QList<double> addMs;
    for (const QString& name : names) {
        QElapsedTimer one;
        one.start();
        // The message carries only a pointer to these bytes, so the record must live until
        // SendMessageW returns.
        QByteArray record;
        WriteZipAddRequest(
            ST_ZIP_ADD_REQUEST{
                out, QStringLiteral("archiver"), src + QLatin1Char('/') + name, name, kPassword, {}, {}},
            record);
        COPYDATASTRUCT cds;
        cds.dwData = ZIP_REQUEST_ADD;
        cds.cbData = DWORD(record.size());
        cds.lpData = record.constData();
        // The call waits for the reply, so requests are handled strictly one after another and
        // each time covers a complete exchange. Any reply other than this one ends the benchmark.
        if (SendMessageW(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)) != ZIP_REPLY_ADDED_AS_GIVEN) {
            std::fprintf(stderr, "add of %s failed\n", qPrintable(name));
            return 1;
        }
        addMs << double(one.nsecsElapsed()) / 1e6;
    }
    const double archiverMs = double(t.nsecsElapsed()) / 1e6;
    // Sent after the time is taken, and waited for, so that shutdown neither counts as adding nor
    // overlaps the zip runs.
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    archiver.waitForFinished(10000);

    t.restart();
    // Running inside the source folder lets zip store the names without a path, and "-q" keeps its
    // progress output off the console.
    if (!runZip(QStringList{QStringLiteral("-q"), QStringLiteral("-P"), kPassword,
                            out + QStringLiteral("/one-call.zip")} +
                    names,
                src))
        return 1;
    const double oneCallMs = double(t.nsecsElapsed()) / 1e6;

    // The first call creates the archive and each later one updates it. Info-ZIP does that by
    // writing a new copy, so calls get slower as the archive grows.
    t.restart();
    for (const QString& name : names)
        if (!runZip({QStringLiteral("-q"), QStringLiteral("-P"), kPassword,
                     out + QStringLiteral("/per-file.zip"), name},
                    src))
            return 1;
    const double perFileMs = double(t.nsecsElapsed()) / 1e6;

    std::printf("files: %d of %lld bytes\n", files, static_cast<long long>(size));
    std::printf("archiver, one request per file: %.0f ms\n", archiverMs);
    std::printf("zip -P, one call: %.0f ms\n", oneCallMs);
    std::printf("zip -P, one call per file: %.0f ms\n", perFileMs);
    // The first add also creates the archive; the second is the first into an existing one.
    if (!addMs.isEmpty()) {
        // Sorting works on a copy because the first, second and last adds are still needed in
        // their original order.
        QList<double> sorted = addMs;
        std::sort(sorted.begin(), sorted.end());
        std::printf("add 1: %.1f ms, add 2: %.1f ms, add %d: %.1f ms, median add: %.1f ms\n", addMs.first(),
                    addMs.value(1), int(addMs.size()), addMs.last(), sorted.at(sorted.size() / 2));
        // Means over twenty adds each, steadier than single adds on a busy machine.
        auto mean = [&](qsizetype from, qsizetype count) {
            double sum = 0;
            for (qsizetype i = from; i < from + count; ++i) sum += addMs.at(i);
            return sum / double(count);
        };
        // With 41 adds the two groups cannot overlap: indexes 1 to 20 and 21 to 40. With 200 adds
        // the second group is adds 181-200.
        if (addMs.size() >= 41)
            std::printf("mean of adds 2-21: %.1f ms, of adds %d-%d: %.1f ms\n", mean(1, 20),
                        int(addMs.size()) - 19, int(addMs.size()), mean(addMs.size() - 20, 20));
    }
    // Below 1.00 the archiver was faster: 900 ms against 1000 ms prints 0.90.
    std::printf("archiver / zip one call: %.2f (goal at most 1.00)\n", archiverMs / oneCallMs);
    std::printf("archiver / zip one call per file: %.2f\n", archiverMs / perFileMs);
    std::printf("archive sizes: archiver %lld bytes, zip one call %lld bytes\n",
                static_cast<long long>(QFileInfo(out + QStringLiteral("/archiver.zip")).size()),
                static_cast<long long>(QFileInfo(out + QStringLiteral("/one-call.zip")).size()));
    return 0;
}
