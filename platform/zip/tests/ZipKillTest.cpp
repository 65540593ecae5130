// A writer killed in the middle of an add never costs an entry the archive held.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "platform/zip/ZipArchive.h"
#include "platform/zip/tests/ZipTestSupport.h"

using platform::zip::ZipArchive;
using namespace ziptest;

namespace {

class ZipKill : public ::testing::TestWithParam<int> {
protected:
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    QTemporaryDir dir;
};

TEST_P(ZipKill, EarlierEntriesSurviveAKilledAdd) {
    const QString archive = path(QStringLiteral("big.zip"));
    QList<QByteArray> contents;
    for (int i = 0; i < 3; ++i) {
        contents << randomBytes(2 << 20, quint32(100 + i));
        writeFile(path(QStringLiteral("old%1").arg(i)), contents.last());
        auto z = QFile::exists(archive) ? ZipArchive::open(archive) : ZipArchive::create(archive);
        z->setPassword("pw");
        ASSERT_TRUE(z->addFile(path(QStringLiteral("old%1").arg(i)), QStringLiteral("old%1.bin").arg(i), {}));
        z->close();
    }
    const QString big = path(QStringLiteral("big.bin"));
    writeFile(big, randomBytes(40 << 20, 7));

    QProcess writer;
    writer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/platform_zip_add_helper"),
                 {archive, big, QStringLiteral("big.bin"), QStringLiteral("pw")});
    ASSERT_TRUE(writer.waitForStarted(10000));
    QThread::msleep(GetParam());
    writer.kill();
    ASSERT_TRUE(writer.waitForFinished(10000));

    const RunResult t = run(QStringLiteral("unzip"),
                            {QStringLiteral("-t"), QStringLiteral("-P"), QStringLiteral("pw"), archive});
    EXPECT_EQ(t.exitCode, 0) << t.out.constData();
    {
        auto z = ZipArchive::open(archive);
        ASSERT_GE(z->entryCount(), 3);
        z->setPassword("pw");
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(z->extractEntry(i, path(QStringLiteral("out"))));
            EXPECT_EQ(readFile(path(QStringLiteral("out/old%1.bin").arg(i))), contents[i]);
        }
    }
    // The next add reuses the space the killed one left and gives a clean archive.
    writeFile(path(QStringLiteral("after")), "after the kill");
    {
        auto z = ZipArchive::open(archive);
        ASSERT_TRUE(z->addFile(path(QStringLiteral("after")), QStringLiteral("after.txt"), {}));
        z->close();
    }
    const RunResult after = run(QStringLiteral("unzip"),
                                {QStringLiteral("-t"), QStringLiteral("-P"), QStringLiteral("pw"), archive});
    EXPECT_EQ(after.exitCode, 0) << after.out.constData();
    EXPECT_FALSE(after.out.contains("warning")) << after.out.constData();
    EXPECT_LT(QFileInfo(archive).size(), qint64(50) << 20);
}

INSTANTIATE_TEST_SUITE_P(AfterMilliseconds, ZipKill, ::testing::Values(0, 20, 60, 150, 300, 600, 1200));

// An add that runs out of memory, on the adding thread or on a worker deflating a slice, is a
// failed add: the archive closes with what it held before, and never with a half-built entry.
class ZipShortOfMemory : public ZipKill {};

TEST_P(ZipShortOfMemory, AnAddThatCannotAllocateFailsAndTheArchiveStaysWhole) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer needs address space of its own";
#endif
    const QString archive = path(QStringLiteral("a.zip"));
    const QByteArray old = textBytes(300 << 10, 1);
    writeFile(path(QStringLiteral("old")), old);
    {
        auto z = ZipArchive::create(archive);
        ASSERT_TRUE(z->addFile(path(QStringLiteral("old")), QStringLiteral("old.txt"), {}));
        z->close();
    }
    const QByteArray big = randomBytes(24 << 20, 3);
    writeFile(path(QStringLiteral("big")), big);

    QProcess writer;
    writer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/platform_zip_add_helper"),
                 {archive, path(QStringLiteral("big")), QStringLiteral("big.bin"), QStringLiteral("pw"),
                  QString::number(GetParam())});
    ASSERT_TRUE(writer.waitForFinished(120000)) << "headroom " << GetParam();
    // Short of memory, the runtime itself may end the process, as a kill would; the archive
    // must then hold what it held before, as after a kill.
    const bool ended = writer.exitStatus() == QProcess::NormalExit;
    if (ended) {
        ASSERT_TRUE(writer.exitCode() == 0 || writer.exitCode() == 1) << writer.exitCode();
    }
    const bool added = ended && writer.exitCode() == 0;

    auto z = ZipArchive::open(archive);
    ASSERT_EQ(z->entryCount(), added ? 2 : 1) << "headroom " << GetParam();
    ASSERT_TRUE(z->extractEntry(0, path(QStringLiteral("out"))));
    EXPECT_EQ(readFile(path(QStringLiteral("out/old.txt"))), old);
    if (z->entryCount() == 2) {
        z->setPassword("pw");
        ASSERT_TRUE(z->extractEntry(1, path(QStringLiteral("out"))));
        EXPECT_TRUE(readFile(path(QStringLiteral("out/big.bin"))) == big);
    }
}

// From none to enough: allocations fail on the adding thread, on workers, or not at all.
INSTANTIATE_TEST_SUITE_P(HeadroomBytes, ZipShortOfMemory,
                         ::testing::Values(0, 64 << 10, 256 << 10, 1 << 20, 4 << 20, 12 << 20, 40 << 20,
                                           200 << 20));

}  // namespace
