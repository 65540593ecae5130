// Archives we write open in Info-ZIP unzip and Python's zipfile; archives they write open here.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

#include "platform/zip/ZipArchive.h"
#include "platform/zip/tests/ZipTestSupport.h"

using platform::zip::ZipArchive;
using namespace ziptest;

namespace {

// One entry that both sides of an interop test must agree on.
struct Item {
    QString name;
    QByteArray content;
    bool folder = false;  // a folder entry: name ends with "/", no data, never encrypted
};

// Exchanges archives with other ZIP tools. items() is the shared content: writeOurs stores it
// through ZipArchive, and expectExtractedFiles compares a folder with it, whichever tool did the
// extracting.
class ZipInterop : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

    // Large entries are deflated in slices of 128 KiB; sizes on and beside a slice's end, and
    // data that refers back across slices, check that other readers see one stream.
    QList<Item> items() const {
        // Built anew on each call, so callers that compare against it rely on the seeded helpers
        // giving the same bytes each time. 300000 bytes make two full slices and a rest of 37856;
        // 256 KiB and one byte leaves a last slice of a single byte.
        return {{QStringLiteral("report.txt"), textBytes(300000, 11)},
                {QStringLiteral("scan.pdf"), randomBytes(700000, 12)},
                {QStringLiteral("empty.dat"), QByteArray()},
                {QStringLiteral("docs/notes.txt"), "short note"},
                {QStringLiteral("one-slice.txt"), textBytes(128 * 1024, 13)},
                {QStringLiteral("slice-and-one.bin"), randomBytes(256 * 1024 + 1, 14)},
                {QStringLiteral("repeats.bin"), randomBytes(20 * 1024, 15).repeated(40)},
                {QStringLiteral("kept/"), QByteArray(), true}};
    }

    // The first entry in a session of its own; the others in one session that completes each
    // add and keeps the archive open, as the archiver does between requests.
    QString writeOurs(const QString& password) {
        const QString archive = path(QStringLiteral("ours.zip"));
        std::unique_ptr<ZipArchive> z;
        int i = 0;
        for (const Item& it : items()) {
            const QString src = path(QStringLiteral("src%1").arg(i++));
            if (it.folder)
                QDir().mkpath(src);
            else
                writeFile(src, it.content);
            if (!z) z = ZipArchive::create(archive);
            // Set in every round because the object reopened after the first entry does not have
            // the password yet.
            z->setPassword(password);
            EXPECT_TRUE(z->addFile(src, it.name, {}));
            // i was already raised above, so 1 means that the first item has just been added. It
            // is closed and reopened to cover an add to an existing archive as well as one to a
            // new archive.
            if (i == 1) {
                z->close();
                z = ZipArchive::open(archive);
            } else {
                // Required before the next add, since an object takes one uncommitted add at a
                // time.
                z->commit();
            }
        }
        z->close();
        return archive;
    }

    // Looks the tool up in PATH, so that a test can be skipped on a machine without it.
    static bool have(const QString& tool) { return !QStandardPaths::findExecutable(tool).isEmpty(); }

    // Works for any extractor that keeps the stored paths. The folder entry is checked for
    // existence as a folder, the others byte by byte.
    void expectExtractedFiles(const QString& folder) {
        for (const Item& it : items()) {
            const QString at = folder + QLatin1Char('/') + it.name;
            if (it.folder)
                EXPECT_TRUE(QFileInfo(at).isDir()) << it.name.toStdString();
            else
                EXPECT_EQ(readFile(at), it.content) << it.name.toStdString();
        }
    }

    QTemporaryDir dir;
};

TEST_F(ZipInterop, UnzipWithPasswordTestsAndExtractsOurArchive) {
    if (!have(QStringLiteral("unzip"))) GTEST_SKIP() << "Info-ZIP unzip is not installed";
    // The space in the password checks that it reaches both sides as one argument.
    const QString archive = writeOurs("Pa55 word");
    // With -t unzip unpacks in memory and compares checksums, without writing files; the second
    // run extracts for the comparison of contents.
    const RunResult t = run(QStringLiteral("unzip"), {QStringLiteral("-t"), QStringLiteral("-P"),
                                                      QStringLiteral("Pa55 word"), archive});
    EXPECT_EQ(t.exitCode, 0) << t.out.constData();
    EXPECT_FALSE(t.out.contains("warning")) << t.out.constData();
    const QString out = path(QStringLiteral("unzipped"));
    const RunResult x =
        run(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-P"), QStringLiteral("Pa55 word"),
                                      archive, QStringLiteral("-d"), out});
    EXPECT_EQ(x.exitCode, 0) << x.out.constData();
    expectExtractedFiles(out);
    // Counter-check: if a wrong password passed as well, the runs above would say nothing about
    // encryption.
    const RunResult wrong = run(QStringLiteral("unzip"), {QStringLiteral("-t"), QStringLiteral("-P"),
                                                          QStringLiteral("nope"), archive});
    EXPECT_NE(wrong.exitCode, 0);
}

TEST_F(ZipInterop, PythonZipfileReadsOurArchiveWithAndWithoutPassword) {
    if (!have(QStringLiteral("python3"))) GTEST_SKIP() << "Python is not installed";
    // Prints one line per entry and a closing line. An empty second argument turns into None,
    // meaning no password. Bit 0 of the flags marks an encrypted entry. testzip is called without
    // a password, so it is left out for encrypted archives.
    const char* script = R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
pw = sys.argv[2].encode() or None
for info in z.infolist():
    data = z.read(info, pwd=pw)
    enc = bool(info.flag_bits & 1)
    print(info.filename, len(data), enc, info.date_time[0] >= 1980)
print("testzip", z.testzip() if pw is None else "skipped")
)";
    for (const QString& pw : {QString(), QStringLiteral("geheim")}) {
        // writeOurs creates ours.zip anew and create refuses an existing file, so the second round
        // needs an empty folder.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        const QString archive = writeOurs(pw);
        const RunResult r = python(QString::fromLatin1(script), {archive, pw});
        ASSERT_EQ(r.exitCode, 0) << r.out.constData();
        QByteArray expected;
        for (const Item& it : items()) {
            // Folder entries stay unencrypted even when a password is set, while the empty file is
            // encrypted. With a password the lines read "empty.dat 0 True True" and "kept/ 0 False
            // True".
            const char* enc = pw.isEmpty() || it.folder ? "False" : "True";
            expected +=
                it.name.toUtf8() + ' ' + QByteArray::number(it.content.size()) + ' ' + enc + " True\n";
        }
        expected += pw.isEmpty() ? "testzip None\n" : "testzip skipped\n";
        EXPECT_EQ(r.out, expected);
    }
}

TEST_F(ZipInterop, InfoZipArchivesExtractWithAndWithoutPassword) {
    const QString src = path(QStringLiteral("src"));
    int i = 0;
    for (const Item& it : items()) {
        // For a name that ends in a slash, absolutePath gives the folder itself, so this line also
        // creates kept, which has no file of its own.
        QDir().mkpath(QFileInfo(src + QLatin1Char('/') + it.name).absolutePath());
        if (!it.folder) writeFile(src + QLatin1Char('/') + it.name, it.content);
        ++i;
    }
    // Naming each item gives the archive exactly these entries, with none added for the parent
    // folder docs, so the count check below holds.
    QStringList names;
    for (const Item& it : items()) names << it.name;
    for (const QString& pw : {QString(), QStringLiteral("zip-pass")}) {
        const QString archive =
            path(pw.isEmpty() ? QStringLiteral("plain.zip") : QStringLiteral("locked.zip"));
        QStringList args{QStringLiteral("-q")};
        if (!pw.isEmpty()) args << QStringLiteral("-P") << pw;
        // Runs inside src so that the relative names are found and stored without a leading path.
        const RunResult r = run(QStringLiteral("zip"), args << archive << names, src);
        ASSERT_EQ(r.exitCode, 0) << r.out.constData();
        auto z = ZipArchive::open(archive);
        z->setPassword(pw);
        // Gives out-plain and out-locked, so files from the first round cannot hide a failed
        // extraction in the second.
        const QString out = path(QStringLiteral("out-") + QFileInfo(archive).baseName());
        ASSERT_EQ(z->entryCount(), items().size());
        for (int e = 0; e < z->entryCount(); ++e) EXPECT_TRUE(z->extractEntry(e, out)) << e;
        expectExtractedFiles(out);
    }
}

TEST_F(ZipInterop, AddingToAPythonArchiveKeepsItsEntries) {
    const QString archive = path(QStringLiteral("py.zip"));
    // Covers a stored entry, a deflated one and an archive comment, written by a different tool.
    const char* make = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr("stored.txt", "kept as is", compress_type=zipfile.ZIP_STORED)
    z.writestr("deflated.txt", "squeezed " * 1000, compress_type=zipfile.ZIP_DEFLATED)
    z.comment = b"archive comment"
)";
    ASSERT_EQ(python(QString::fromLatin1(make), {archive}).exitCode, 0);
    writeFile(path(QStringLiteral("new.txt")), "added later");
    {
        auto z = ZipArchive::open(archive);
        ASSERT_TRUE(z->addFile(path(QStringLiteral("new.txt")), QStringLiteral("new.txt"), {}));
        z->close();
    }
    const char* check = R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
print(z.testzip(), z.comment.decode(), [(i.filename, len(z.read(i))) for i in z.infolist()])
)";
    const RunResult r = python(QString::fromLatin1(check), {archive});
    // None from testzip means that no entry has a bad checksum. The lengths are 10 for "kept as
    // is", 9 x 1000 = 9000 for the repeated word with its space, and 11 for "added later". The
    // archive comment has to survive the rewriting of the directory.
    EXPECT_EQ(
        r.out,
        QByteArray("None archive comment [('stored.txt', 10), ('deflated.txt', 9000), ('new.txt', 11)]\n"));
}

TEST_F(ZipInterop, HostileStoredNamesNeverLeaveTheTargetFolder) {
    const QString archive = path(QStringLiteral("evil.zip"));
    // Python writes these names into the archive, since addFile refuses such names itself.
    const char* make = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for n in sys.argv[2:]:
        i = zipfile.ZipInfo(n)
        z.writestr(i, "evil")
)";
    const QStringList hostile{QStringLiteral("../escape.txt"), QStringLiteral("/tmp/abs-escape.txt"),
                              QStringLiteral("C:/drive.txt"), QStringLiteral("a\\..\\..\\back.txt"),
                              QStringLiteral("ok/../../twice.txt")};
    ASSERT_EQ(python(QString::fromLatin1(make), QStringList{archive} + hostile).exitCode, 0);
    // Two levels deep, so that a step up from the target lands in deep, still inside the temporary
    // folder, where the checks below can look for it.
    const QString target = path(QStringLiteral("deep/target"));
    QDir().mkpath(target);
    auto z = ZipArchive::open(archive);
    ASSERT_EQ(z->entryCount(), hostile.size());
    for (int e = 0; e < z->entryCount(); ++e)
        EXPECT_FALSE(z->extractEntry(e, target)) << z->entry(e).name.toStdString();
    // Refused entries must not leave partial results either, such as an empty folder.
    EXPECT_TRUE(QDir(target).isEmpty());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("deep/escape.txt"))));
    // The backslash name goes into a and then up twice, which would end in deep if backslashes
    // were taken as separators.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("deep/back.txt"))));
}

TEST_F(ZipInterop, SymlinkedFolderInsideTheTargetIsNotFollowedOut) {
    const QString archive = path(QStringLiteral("link.zip"));
    writeFile(path(QStringLiteral("in.txt")), "data");
    {
        auto z = ZipArchive::create(archive);
        ASSERT_TRUE(z->addFile(path(QStringLiteral("in.txt")), QStringLiteral("sub/in.txt"), {}));
        z->close();
    }
    const QString target = path(QStringLiteral("target"));
    const QString outside = path(QStringLiteral("outside"));
    QDir().mkpath(target);
    QDir().mkpath(outside);
    // The entry is sub/in.txt, so following this link would write outside/in.txt although the name
    // itself is harmless.
    ASSERT_TRUE(QFile::link(outside, target + QStringLiteral("/sub")));
    EXPECT_FALSE(ZipArchive::open(archive)->extractEntry(0, target));
    EXPECT_FALSE(QFile::exists(outside + QStringLiteral("/in.txt")));
}

}  // namespace
