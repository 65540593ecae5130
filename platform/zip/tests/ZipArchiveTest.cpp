/*
 * Checks what ZipArchive reads back from disk after an add, and what a refused, unfinished or
 * damaged operation leaves behind. The fixture gives each test a temporary folder of its own, with
 * sources below src/ and archives beside it. Typical data goes from a source file through an add
 * session that ends in close, and is then read through a newly opened archive, so the checks see
 * the bytes on disk and not the writer's memory. Failure tests compare file contents or folder
 * listings with what was there before.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

#include "platform/zip/ZipArchive.h"
#include "platform/zip/tests/ZipTestSupport.h"

using platform::zip::ZipArchive;
using platform::zip::ZipError;
using namespace ziptest;

namespace {

// Shared fixture. The tests build their files with the helpers below, and because GoogleTest makes
// a new fixture object per test, names such as a.zip or keep.zip can recur without clashing.
class ZipArchiveTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    // Sources live under src/ so that a source and an archive or output of the same name stay
    // apart. The parent folders are made first because opening a file for writing does not create
    // them.
    QString source(const QString& name, const QByteArray& data) {
        const QString p = path(QStringLiteral("src/") + name);
        QDir().mkpath(QFileInfo(p).absolutePath());
        writeFile(p, data);
        return p;
    }
    // Adds one file in a session of its own, as the archiver does per request.
    void addOne(const QString& archive, const QString& src, const QString& entry,
                const QString& password = {}) {
        // Calls with the same archive path build it up entry by entry: the first call creates the
        // file, later ones open it, so entry indexes follow the order of the calls.
        auto z = QFile::exists(archive) ? ZipArchive::open(archive) : ZipArchive::create(archive);
        // A failed ASSERT here returns from addOne, not from the test that called it; the test is
        // marked failed but runs on.
        ASSERT_TRUE(z->setPassword(password));
        // Encrypted entries carry the 7-byte comment and plain ones have none. The exact size sum
        // in the append test counts on those 7 bytes.
        ASSERT_TRUE(z->addFile(src, entry, password.isEmpty() ? QByteArray() : QByteArray("comment")));
        // Without close the added entry would be dropped when z is destroyed, as
        // AddNotClosedLeavesTheArchiveByteForByte checks.
        z->close();
    }
    // Removes the folder and its contents when the fixture is destroyed.
    QTemporaryDir dir;
};

// One input for ZipRoundTrip. An empty password means the entry is stored unencrypted.
struct RoundTripCase {
    // Becomes the last part of the test name, so it must be unique in the suite and hold just
    // letters, digits and underscores.
    const char* label;
    QString entryName;
    QByteArray content;
    QString password;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RoundTripCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.label; }

class ZipRoundTrip : public ZipArchiveTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(ZipRoundTrip, ExtractGivesBackTheContentUnderTheStoredName) {
    const RoundTripCase& c = GetParam();
    const QString archive = path(QStringLiteral("a.zip"));
    const QString src = source(QStringLiteral("input.bin"), c.content);
    addOne(archive, src, c.entryName, c.password);

    // A second object has to learn the entry from the directory on disk, which proves that close
    // wrote it.
    auto z = ZipArchive::open(archive);
    ASSERT_EQ(z->entryCount(), 1);
    EXPECT_EQ(z->entry(0).name, c.entryName);
    // The flag follows the password and not the data: the emptyEncrypted case has zero bytes of
    // content and must still be marked as encrypted.
    EXPECT_EQ(z->entry(0).encrypted, !c.password.isEmpty());
    EXPECT_EQ(z->entry(0).size, quint64(c.content.size()));
    // The directory was readable without a password; it is needed just for the extraction.
    z->setPassword(c.password);
    const QString out = path(QStringLiteral("out"));
    ASSERT_TRUE(z->extractEntry(0, out));
    QString rel = c.entryName;
    // The stored name keeps its backslash, as the name check above demands, but extraction treats
    // it as a folder separator: sub\note.txt has to appear as out/sub/note.txt.
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    EXPECT_EQ(readFile(out + QLatin1Char('/') + rel), c.content);
}

// The sizes sit on and beside the slice length: 131072 bytes fill one slice, 131073 leave a second
// slice of one byte, and 3 MiB makes 24 slices. The euro sign and the ellipsis exist in
// Windows-1252 but not in Latin-1, so these cases fail if the two encodings are mixed up.
INSTANTIATE_TEST_SUITE_P(
    Contents, ZipRoundTrip,
    ::testing::Values(
        RoundTripCase{"empty", QStringLiteral("empty.txt"), QByteArray(), QString()},
        RoundTripCase{"emptyEncrypted", QStringLiteral("empty.txt"), QByteArray(), "pw"},
        RoundTripCase{"text", QStringLiteral("report.txt"), textBytes(200000, 1), QString()},
        RoundTripCase{"textEncrypted", QStringLiteral("report.txt"), textBytes(200000, 2), "S3cret!"},
        RoundTripCase{"randomEncrypted", QStringLiteral("scan.pdf"), randomBytes(3 << 20, 3), "x"},
        RoundTripCase{"oneSliceExactly", QStringLiteral("s.txt"), textBytes(128 * 1024, 4), QString()},
        RoundTripCase{"sliceAndOneByte", QStringLiteral("s.bin"), randomBytes(128 * 1024 + 1, 5), "pw"},
        RoundTripCase{"folderPart", QStringLiteral("sub/dir/note.txt"), "hello", QString()},
        RoundTripCase{"backslashFolder", QStringLiteral("sub\\note.txt"), "hello", "pw"},
        RoundTripCase{"windows1252Name", QStringLiteral(u"Größe €….txt"), "eight-bit", "pw"},
        RoundTripCase{"windows1252Password", QStringLiteral("p.txt"), "x", QStringLiteral(u"Kennwort€ä")}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ZipArchiveTest, EntryKeepsTimeAttributesAndRawComment) {
    const QString src = source(QStringLiteral("old.txt"), "data");
    // The DOS time field of a ZIP record counts in steps of two seconds, so an even second such as
    // 8 comes back exactly, while an odd one would be rounded.
    const QDateTime when(QDate(2021, 3, 4), QTime(5, 6, 8));
    {
        // The block closes the file before it is added. Setting the time needs an open file, and
        // ReadWrite keeps the content where WriteOnly would cut it to nothing.
        QFile f(src);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    // Has to follow the block above, since a file that is already read-only could not be opened
    // for writing to set its time.
    QFile::setPermissions(src, QFile::ReadOwner | QFile::ReadUser);
    // The length is given because the first byte is zero: taken as a C string the comment would be
    // empty. Four raw bytes, a space and three letters make 8.
    const QByteArray comment("\x00\x01\xfe\xff raw", 8);
    const QString archive = path(QStringLiteral("t.zip"));
    {
        auto z = ZipArchive::create(archive);
        ASSERT_TRUE(z->addFile(src, QStringLiteral("old.txt"), comment));
        z->close();
    }
    auto z = ZipArchive::open(archive);
    EXPECT_EQ(z->entry(0).modified, when);
    EXPECT_EQ(z->entry(0).comment, comment);
    ASSERT_TRUE(z->extractEntry(0, path(QStringLiteral("out"))));
    const QFileInfo out(path(QStringLiteral("out/old.txt")));
    EXPECT_EQ(out.lastModified(), when);
    // The source had no write permission, so the extracted file must not have it either.
    EXPECT_FALSE(out.permissions() & QFile::WriteOwner);
}

// Lookups return the index in order of adding, or -1 when nothing matches.
TEST_F(ZipArchiveTest, LookupIgnoresCaseOnlyWhenAsked) {
    const QString archive = path(QStringLiteral("c.zip"));
    addOne(archive, source(QStringLiteral("1"), "one"), QStringLiteral("Report.PDF"));
    addOne(archive, source(QStringLiteral("2"), "two"), QStringLiteral(u"Ärger.txt"));
    auto z = ZipArchive::open(archive);
    EXPECT_EQ(z->findEntry(QStringLiteral("Report.PDF"), Qt::CaseSensitive), 0);
    EXPECT_EQ(z->findEntry(QStringLiteral("report.pdf"), Qt::CaseSensitive), -1);
    EXPECT_EQ(z->findEntry(QStringLiteral("report.pdf"), Qt::CaseInsensitive), 0);
    // Case folding has to cover letters outside ASCII too, here Ä and ä.
    EXPECT_EQ(z->findEntry(QStringLiteral(u"ärger.TXT"), Qt::CaseInsensitive), 1);
    // The whole name must match; a leading part is not enough.
    EXPECT_EQ(z->findEntry(QStringLiteral("report"), Qt::CaseInsensitive), -1);
}

// Tracks the exact file size over five separate sessions, so a single left-over byte between
// entries fails the test.
TEST_F(ZipArchiveTest, AppendsInPlaceAcrossSessionsAndLeavesNoDeadSpace) {
    const QString archive = path(QStringLiteral("grow.zip"));
    qint64 expected = 22;  // the empty directory
    for (int i = 0; i < 5; ++i) {
        const QString name = QStringLiteral("f%1.bin").arg(i);
        addOne(archive, source(name, randomBytes(100000, quint32(i))), name, "pw");
        auto z = ZipArchive::open(archive);
        ASSERT_EQ(z->entryCount(), i + 1);
        // The newest entry is the last one. For f0.bin the fixed parts come to 30 + 6 + 16 + 46 +
        // 6 + 7 = 111 bytes on top of compressedSize.
        const auto& e = z->entry(i);
        // local header + data + descriptor + central record; the old directory is gone
        expected += 30 + name.size() + qint64(e.compressedSize) + 16 + 46 + name.size() + 7;
        // If the second add had written behind the old directory, the file would be 81 bytes too
        // long: a central record of 46 + 6 + 7 = 59 bytes and the end record of 22.
        EXPECT_EQ(QFileInfo(archive).size(), expected);
    }
    auto z = ZipArchive::open(archive);
    z->setPassword("pw");
    // Each add wrote over the directory before it, so the earlier entries are read again to show
    // that their data was not touched. This relies on randomBytes giving the same bytes for the
    // same seed.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(z->extractEntry(i, path(QStringLiteral("out"))));
        EXPECT_EQ(readFile(path(QStringLiteral("out/f%1.bin").arg(i))), randomBytes(100000, quint32(i)));
    }
}

TEST_F(ZipArchiveTest, LargeEntryDeflatesAsOneStreamThatRefersAcrossSlices) {
    // Each 128 KiB slice starts with the 32 KiB before it, so a repeat stays a back reference.
    const QByteArray content = randomBytes(20 * 1024, 6).repeated(40);
    const QString archive = path(QStringLiteral("r.zip"));
    addOne(archive, source(QStringLiteral("r.bin"), content), QStringLiteral("r.bin"), "pw");
    auto z = ZipArchive::open(archive);
    EXPECT_LT(z->entry(0).compressedSize, 32u * 1024);
    z->setPassword("pw");
    ASSERT_TRUE(z->extractEntry(0, path(QStringLiteral("out"))));
    EXPECT_EQ(readFile(path(QStringLiteral("out/r.bin"))), content);
}

TEST_F(ZipArchiveTest, EachCommitIsCompleteOnDiskWhileTheArchiveStaysOpen) {
    const QString archive = path(QStringLiteral("kept.zip"));
    auto z = ZipArchive::create(archive);
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("f%1.txt").arg(i);
        ASSERT_TRUE(z->addFile(source(name, textBytes(1000, quint32(i))), name, {}));
        // Completes the add and lets the same object take another one; a second add without a
        // commit is refused, as FailedAddLeavesTheArchiveByteForByte shows.
        z->commit();
        // Opens the path a second time while z still holds it, so the count comes from disk.
        EXPECT_EQ(ZipArchive::open(archive)->entryCount(), i + 1) << i;
    }
}

TEST_F(ZipArchiveTest, AddNotClosedLeavesTheArchiveByteForByte) {
    const QString archive = path(QStringLiteral("keep.zip"));
    addOne(archive, source(QStringLiteral("a"), textBytes(50000, 9)), QStringLiteral("a.txt"));
    const QByteArray before = readFile(archive);
    {
        // The session ends with the destructor and no close. The object already counts two
        // entries, yet the file must return to its old bytes, including the directory and the old
        // length.
        auto z = ZipArchive::open(archive);
        ASSERT_TRUE(
            z->addFile(source(QStringLiteral("b"), randomBytes(400000, 4)), QStringLiteral("b.txt"), {}));
        EXPECT_EQ(z->entryCount(), 2);
    }
    EXPECT_EQ(readFile(archive), before);
}

TEST_F(ZipArchiveTest, FailedAddLeavesTheArchiveByteForByte) {
    const QString archive = path(QStringLiteral("keep.zip"));
    addOne(archive, source(QStringLiteral("a"), "alpha"), QStringLiteral("a.txt"));
    const QByteArray before = readFile(archive);
    auto z = ZipArchive::open(archive);
    EXPECT_FALSE(z->addFile(path(QStringLiteral("missing")), QStringLiteral("m.txt"), {}));
    // The source is readable and the name is valid, so the last two arguments alone make this add
    // fail.
    EXPECT_FALSE(z->addFile(source(QStringLiteral("b"), "b"), QStringLiteral("b.txt"), {}, -1, 0));
    // Cyrillic letters have no Windows-1252 form, so the name cannot be stored.
    EXPECT_FALSE(z->addFile(source(QStringLiteral("c"), "c"), QStringLiteral(u"Имя.txt"), {}));
    // Three refused adds must leave the session usable. This one succeeds and stays pending, which
    // is why the next is refused.
    ASSERT_TRUE(z->addFile(source(QStringLiteral("d"), "d"), QStringLiteral("d.txt"), {}));
    EXPECT_FALSE(z->addFile(source(QStringLiteral("e"), "e"), QStringLiteral("e.txt"), {}))
        << "one add per session";
    // Destroying the object without close discards the pending d.txt, and the file can then be
    // compared.
    z.reset();
    EXPECT_EQ(readFile(archive), before);
}

TEST_F(ZipArchiveTest, CreateNeverReplacesAFile) {
    const QString existing = path(QStringLiteral("there.zip"));
    writeFile(existing, "not yours");
    EXPECT_THROW(ZipArchive::create(existing), ZipError);
    EXPECT_EQ(readFile(existing), QByteArray("not yours"));
    // Hidden files are listed as well, so a temporary file with a leading dot would be noticed.
    // The count of 1 holds because this test puts no other file in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file left";
}

TEST_F(ZipArchiveTest, OpenRefusesWhatIsNoArchive) {
    const QString missing = path(QStringLiteral("missing.zip"));
    const QString text = path(QStringLiteral("text.zip"));
    // Longer than the 65557 bytes (22 + 65535) that an end record with the longest possible
    // comment can take up.
    writeFile(text, textBytes(300000, 5));
    const QString truncated = path(QStringLiteral("cut.zip"));
    addOne(truncated, source(QStringLiteral("a"), textBytes(1000, 6)), QStringLiteral("a.txt"));
    QFile f(truncated);
    // Leaves 17 of the 22 bytes of the end record. The archive was written in one session, so
    // there is no earlier directory to fall back on.
    ASSERT_TRUE(f.resize(f.size() - 5));
    // The last path is a folder, which must be refused like the files.
    for (const QString& p : {missing, text, truncated, dir.path()})
        EXPECT_THROW(ZipArchive::open(p), ZipError) << p.toStdString();
    // A failed open must not create the file as a side effect.
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(ZipArchiveTest, WrongOrMissingPasswordExtractsNothing) {
    const QString archive = path(QStringLiteral("p.zip"));
    addOne(archive, source(QStringLiteral("a"), textBytes(10000, 7)), QStringLiteral("a.txt"), "right");
    // No password, a different one, and one that differs in case alone.
    for (const QString& pw : {QString(), QStringLiteral("wrong"), QStringLiteral("Right")}) {
        auto z = ZipArchive::open(archive);
        z->setPassword(pw);
        EXPECT_FALSE(z->extractEntry(0, path(QStringLiteral("out")))) << pw.toStdString();
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("out/a.txt"))));
    }
    auto z = ZipArchive::open(archive);
    EXPECT_FALSE(z->setPassword(QStringLiteral(u"пароль"))) << "no Windows-1252 form";
    // A refused password must not count as a usable one: extraction still fails afterwards.
    EXPECT_FALSE(z->extractEntry(0, path(QStringLiteral("out"))));
}

TEST_F(ZipArchiveTest, DamagedDataNeverReplacesAnExistingFile) {
    const QString archive = path(QStringLiteral("d.zip"));
    addOne(archive, source(QStringLiteral("a"), textBytes(100000, 8)), QStringLiteral("a.txt"));
    QByteArray bytes = readFile(archive);
    // XOR with a nonzero mask is sure to change the byte. The local header and name take 35 bytes,
    // so offset 5000 lies in the entry's data as long as the text deflates to more than 4965
    // bytes; the directory at the end stays intact and the archive still opens.
    bytes[5000] = char(bytes[5000] ^ 0x55);
    writeFile(archive, bytes);
    QDir().mkpath(path(QStringLiteral("out")));
    writeFile(path(QStringLiteral("out/a.txt")), "previous");
    auto z = ZipArchive::open(archive);
    EXPECT_FALSE(z->extractEntry(0, path(QStringLiteral("out"))));
    // The damage may show up after much of the data has been unpacked, so the old file survives
    // only if it is not overwritten before the entry has been checked.
    EXPECT_EQ(readFile(path(QStringLiteral("out/a.txt"))), QByteArray("previous"));
}

TEST(ZipNames, HostileNamesAreRefusedAndSafeOnesConfined) {
    struct Row {
        const char* name;
        bool safe;
    };
    // Two dots count as a step up just when they form a whole path part: a..b.txt and ..a pass,
    // sub/.. does not. A backslash separates parts like a slash, and a drive prefix is refused
    // with or without a separator after it.
    const Row rows[] = {
        {"a.txt", true},
        {"sub/a.txt", true},
        {"sub\\a.txt", true},
        {"a..b.txt", true},
        {"..a", true},
        {"", false},
        {"/etc/passwd", false},
        {"\\share\\x", false},
        {"C:x.txt", false},
        {"c:\\x.txt", false},
        {"..", false},
        {"../a.txt", false},
        {"a/../../b.txt", false},
        {"a\\..\\..\\b", false},
        {"sub/..", false},
        {".", true},
    };
    for (const Row& r : rows) {
        const QString name = QString::fromUtf8(r.name);
        EXPECT_EQ(platform::zip::isSafeEntryName(name), r.safe) << r.name;
        const QString confined = platform::zip::confinedPath(QStringLiteral("/out/x"), name);
        if (!r.safe) {
            EXPECT_TRUE(confined.isEmpty()) << r.name;
        }
        // A name that passes may still give no path, so the prefix is checked for non-empty
        // results. Its final slash matters: a sibling such as /out/xy would otherwise match.
        if (!confined.isEmpty()) {
            EXPECT_TRUE(confined.startsWith(QStringLiteral("/out/x/"))) << r.name;
        }
    }
    // The name is accepted, but it stands for the target folder itself and so gives no file to
    // write.
    EXPECT_TRUE(platform::zip::confinedPath(QStringLiteral("/out/x"), QStringLiteral(".")).isEmpty());
    // A slash at the end of the folder is not doubled.
    EXPECT_EQ(platform::zip::confinedPath(QStringLiteral("/out/x/"), QStringLiteral("a\\b.txt")),
              QStringLiteral("/out/x/a/b.txt"));
}

// A link planted in the target folder never redirects what the archive writes: extraction and
// the opening of an archive for an add refuse it, and the place it points at stays as it was.
TEST_F(ZipArchiveTest, PlantedLinksAreNeverWrittenThrough) {
    // The dangling link points at a file that does not exist, so writing through it would create
    // one outside. The other two would overwrite a file outside or put a new one into a folder
    // there.
    enum Plant { DanglingLink, LinkToAFileOutside, LinkedSubFolder };
    struct Row {
        const char* name;
        Plant plant;
        const char* entry;
    };
    const Row rows[] = {{"dangling", DanglingLink, "a.txt"},
                        {"fileOutside", LinkToAFileOutside, "a.txt"},
                        {"subFolder", LinkedSubFolder, "sub/a.txt"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir outside, out;
        const QString archive = path(QString::fromLatin1(row.name) + QStringLiteral(".zip"));
        addOne(archive, source(QStringLiteral("a"), "entry data"), QString::fromLatin1(row.entry));
        const QString victim = outside.filePath(QStringLiteral("victim"));
        if (row.plant == LinkToAFileOutside) writeFile(victim, "victim data");
        const QString linkName =
            row.plant == LinkedSubFolder ? QStringLiteral("sub") : QStringLiteral("a.txt");
        // The link takes the place of the entry's first path part: sub leads to the whole outside
        // folder, a.txt to the victim file.
        ASSERT_TRUE(
            QFile::link(row.plant == LinkedSubFolder ? outside.path() : victim, out.filePath(linkName)));

        auto z = ZipArchive::open(archive);
        EXPECT_FALSE(z->extractEntry(0, out.path()));
        EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files),
                  row.plant == LinkToAFileOutside ? QStringList{QStringLiteral("victim")} : QStringList{});
        if (row.plant == LinkToAFileOutside) {
            EXPECT_EQ(readFile(victim), QByteArray("victim data"));
        }
        // The link itself has to stay; replacing it with a regular file would count as a failure
        // too.
        EXPECT_TRUE(QFileInfo(out.filePath(linkName)).isSymLink());
        // The same entry names pass as plain text, so this shows that confinedPath also looks at
        // what is on disk.
        EXPECT_TRUE(platform::zip::confinedPath(out.path(), QString::fromLatin1(row.entry)).isEmpty());
    }
    QTemporaryDir outside;
    const QString victim = outside.filePath(QStringLiteral("victim.zip"));
    addOne(victim, source(QStringLiteral("b"), "b"), QStringLiteral("b.txt"));
    const QByteArray before = readFile(victim);
    // The link leads to a valid archive, so open has no reason to refuse it but the link.
    ASSERT_TRUE(QFile::link(victim, path(QStringLiteral("collect.zip"))));
    EXPECT_THROW(ZipArchive::open(path(QStringLiteral("collect.zip"))), ZipError);
    EXPECT_THROW(ZipArchive::create(path(QStringLiteral("collect.zip"))), ZipError);
    EXPECT_EQ(readFile(victim), before);
}

TEST_F(ZipArchiveTest, AddRefusesHostileEntryNames) {
    const QString archive = path(QStringLiteral("h.zip"));
    auto z = ZipArchive::create(archive);
    const QString src = source(QStringLiteral("a"), "x");
    for (const char* n : {"/abs.txt", "C:\\x.txt", "../up.txt", "a/../../b.txt", ""})
        EXPECT_FALSE(z->addFile(src, QString::fromUtf8(n), {})) << n;
    // Closing after refused adds still gives a valid archive, with no entries.
    z->close();
    EXPECT_EQ(ZipArchive::open(archive)->entryCount(), 0);
}

}  // namespace

// The end record is found wherever a whole archive may keep it (behind a comment of any length),
// and an archive whose tail was left by an interrupted add still opens at its last whole
// directory, however far back.
TEST_F(ZipArchiveTest, FindsTheDirectoryBehindAnyCommentAndBeforeALeftOverTail) {
    struct Case {
        const char* label;
        int commentLength;
        qint64 junkLength;  // bytes after the end record, as an interrupted add leaves them
    };
    // The label also names the archive and the output folder, which keeps the four rounds apart.
    for (const Case c : {Case{"no comment", 0, 0}, Case{"longest comment", 0xFFFF, 0},
                         Case{"short junk", 0, 100}, Case{"junk beyond the tail", 0, 3 << 20}}) {
        SCOPED_TRACE(c.label);
        const QString archive = path(QStringLiteral("%1.zip").arg(c.label));
        addOne(archive, source(QStringLiteral("a.txt"), "alpha"), QStringLiteral("a.txt"));
        addOne(archive, source(QStringLiteral("b.txt"), "beta"), QStringLiteral("b.txt"));
        QByteArray bytes = readFile(archive);
        ASSERT_GE(bytes.size(), 22);
        if (c.commentLength > 0) {
            // The archive ends in a 22-byte end record without a comment, whose last two bytes are
            // the comment length, low byte first. Both are patched before the comment is appended;
            // 0xFFFF, the largest value the field can hold, gives FF FF.
            bytes[bytes.size() - 2] = char(c.commentLength & 0xFF);
            bytes[bytes.size() - 1] = char(c.commentLength >> 8);
            bytes.append(QByteArray(c.commentLength, 'c'));
        }
        // The end record does not account for these bytes. 3 MiB of them push it far beyond the
        // 65557 bytes at the end of the file where it would normally be found.
        bytes.append(QByteArray(c.junkLength, '\x01'));
        writeFile(archive, bytes);
        auto z = ZipArchive::open(archive);
        ASSERT_EQ(z->entryCount(), 2);
        EXPECT_EQ(z->entry(1).name, QStringLiteral("b.txt"));
        EXPECT_TRUE(z->entry(1).modified.isValid());
        ASSERT_TRUE(z->extractEntry(1, path(QStringLiteral("out-%1").arg(c.label))));
        EXPECT_EQ(readFile(path(QStringLiteral("out-%1/b.txt").arg(c.label))), QByteArray("beta"));
    }
}
