// The archiver's requests as its window receives them: record bytes in, reply out.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "ZipCompression/ZipCompressionDlg.h"
#include "common/control/PasswordScrambler.h"
#include "common/control/ZipRequest.h"
#include "platform/zip/ZipArchive.h"

using platform::zip::ZipArchive;

namespace {

// A missing or unreadable file gives the same empty array as an empty one, so a comparison proves
// something only where the expected bytes are not empty.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE leaves just this helper, so after a failed open the test is marked failed but its
// caller runs on. The file is closed when f goes out of scope, so the bytes are written out by the
// time the caller continues.
void writeAll(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// The names come in the archive's own order, so a comparison with a list checks the order of the
// adds as well as the names. The archive has to exist and open.
QStringList entryNames(const QString& archive) {
    QStringList names;
    auto z = ZipArchive::open(archive);
    for (int i = 0; i < z->entryCount(); ++i) names << z->entry(i).name;
    return names;
}

// GoogleTest builds a new fixture for each test, so each one starts with its own temporary folder,
// a window object without earlier requests and no archive.
class ZipRequests : public ::testing::Test {
protected:
    // After this the temporary folder holds exactly two items, target and source.bin. The test of
    // refused adds counts them to notice files written outside target.
    void SetUp() override {
        target = dir.path() + QStringLiteral("/target");
        QDir().mkpath(target);
        source = dir.path() + QStringLiteral("/source.bin");
        writeAll(source, content);
    }

    // The fields are filled by position, so this order has to match the struct's declaration.
    // Several neighbours are strings too, and a swap would still compile.
    ST_ZIP_ADD_REQUEST addRequest(const QString& entry, const QString& zipName = QStringLiteral("archive"),
                                  const QString& format = {}, const QString& password = {}) const {
        return ST_ZIP_ADD_REQUEST{target, zipName, source, entry, password, QStringLiteral("token"), format};
    }

    // Calls the handler directly with the serialized record, with no window message between. The
    // writer is expected to accept even bad requests, so a reply of 0 comes from the handler's own
    // checks and not from a record that could not be built.
    std::int32_t send(const ST_ZIP_ADD_REQUEST& r) {
        QByteArray b;
        EXPECT_TRUE(WriteZipAddRequest(r, b));
        return dlg.OnCopyData(ZIP_REQUEST_ADD, b);
    }

    std::int32_t extract(const QString& folder, const QString& zip, const QString& entry) {
        QByteArray b;
        EXPECT_TRUE(WriteZipExtractRequest(ST_ZIP_EXTRACT_REQUEST{folder, zip, entry}, b));
        return dlg.OnCopyData(ZIP_REQUEST_EXTRACT, b);
    }

    // Requests carry the archive's name without its extension: "archive" in a request is
    // archive.zip inside target on disk.
    QString archive(const QString& name = QStringLiteral("archive")) const {
        return target + QLatin1Char('/') + name + QStringLiteral(".zip");
    }

    // Declared before dlg, so it is destroyed after it: the folder is still there while the window
    // object is torn down.
    QTemporaryDir dir;
    QString target;
    QString source;
    // 19 bytes repeated 500 times, 9,500 in all, so an empty or cut-off copy cannot pass for the
    // original.
    const QByteArray content = QByteArray("attachment content ").repeated(500);
    CZipCompressionDlg dlg;
};

// One row of the numbering table: the names are sent in turn to the same archive, replies holds
// the answer to each by position, and stored lists the entries expected at the end.
struct NumberingCase {
    const char* label;
    QString format;
    QStringList sent;
    QList<std::int32_t> replies;
    QStringList stored;
};

// GoogleTest finds this by argument-dependent lookup and prints the label for a failing row
// instead of the struct's raw bytes.
void PrintTo(const NumberingCase& c, std::ostream* os) { *os << c.label; }

class ZipNumbering : public ZipRequests, public ::testing::WithParamInterface<NumberingCase> {};

// A reply of 2050 means that the name was free and kept as given; a small positive reply is the
// number put into the name.
TEST_P(ZipNumbering, TakenNamesAreNumberedIgnoringCase) {
    const NumberingCase& c = GetParam();
    QList<std::int32_t> replies;
    for (const QString& name : c.sent) replies << send(addRequest(name, QStringLiteral("archive"), c.format));
    EXPECT_EQ(replies, c.replies);
    EXPECT_EQ(entryNames(archive()), c.stored);
}

const QString a = QStringLiteral("a.txt");
// The number goes before the last dot, and a dot at the very start does not count as one. In
// numberedNameTakenToo, a01.txt is stored first, then a.txt as given; the second a.txt finds
// number 1 taken and becomes a02.txt, reply 2. "%3d" yields two blanks and a 1, stored as 001. The
// refused formats fall back to two digits, as in a01.txt. Labels become test names, so they must
// be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Formats, ZipNumbering,
    ::testing::Values(
        NumberingCase{"defaultFormat", {}, {a, a, a}, {2050, 1, 2}, {a, "a01.txt", "a02.txt"}},
        NumberingCase{"caseIgnored", {}, {a, "A.TXT"}, {2050, 1}, {a, "A01.TXT"}},
        NumberingCase{"plainInteger", "%d", {a, a}, {2050, 1}, {a, "a1.txt"}},
        NumberingCase{"blanksBecomeZeros", "%3d", {a, a}, {2050, 1}, {a, "a001.txt"}},
        NumberingCase{"literalText", "(%d)", {a, a}, {2050, 1}, {a, "a(1).txt"}},
        NumberingCase{"leadingDot", {}, {".profile", ".profile"}, {2050, 1}, {".profile", ".profile01"}},
        NumberingCase{"noDot", {}, {"notes", "notes"}, {2050, 1}, {"notes", "notes01"}},
        NumberingCase{"lastDotOnly", {}, {"a.tar.gz", "a.tar.gz"}, {2050, 1}, {"a.tar.gz", "a.tar01.gz"}},
        NumberingCase{
            "numberedNameTakenToo", {}, {"a01.txt", a, a}, {2050, 2050, 2}, {"a01.txt", a, "a02.txt"}},
        NumberingCase{"stringConversionRefused", "%s", {a, a}, {2050, 1}, {a, "a01.txt"}},
        NumberingCase{"writeConversionRefused", "%n", {a, a}, {2050, 1}, {a, "a01.txt"}},
        NumberingCase{"twoConversionsRefused", "%d%d", {a, a}, {2050, 1}, {a, "a01.txt"}},
        NumberingCase{"starWidthRefused", "%*d", {a, a}, {2050, 1}, {a, "a01.txt"}},
        NumberingCase{"hugeWidthRefused", "%999999d", {a, a}, {2050, 1}, {a, "a01.txt"}},
        NumberingCase{"separatorRefused", "/%d", {a, a}, {2050, 1}, {a, "a01.txt"}}),
    [](const auto& info) { return std::string(info.param.label); });

// Number 2050 could not be told from the reply for a name kept as given, so 2049 is the highest
// usable number. The archive is filled with a.txt and a1.txt to a2049.txt, which leaves "%d"
// nothing to offer.
TEST_F(ZipRequests, NumberingGivesUpBeforeTheAddedAsGivenReply) {
    const QString zip = archive();
    const char* make = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr("a.txt", "")
    for n in range(1, int(sys.argv[2]) + 1):
        z.writestr("a%d.txt" % n, "")
)";
    QProcess py;
    // With -c, sys.argv[0] is "-c" itself, so the archive path arrives as argv[1] and the count as
    // argv[2].
    py.start(QStringLiteral("python3"),
             {QStringLiteral("-c"), QString::fromLatin1(make), zip, QStringLiteral("2049")});
    ASSERT_TRUE(py.waitForFinished(60000));
    ASSERT_EQ(py.exitCode(), 0);
    const QByteArray before = readAll(zip);
    EXPECT_EQ(send(addRequest(a, QStringLiteral("archive"), QStringLiteral("%d"))), 0);
    EXPECT_EQ(readAll(zip), before);
    // The same archive still takes the entry under another format: "%04d" makes a0001.txt, which
    // is free, so the search ends at 1.
    EXPECT_EQ(send(addRequest(a, QStringLiteral("archive"), QStringLiteral("%04d"))), 1);
}

// Without a zip name the archive is named after the entry less its extension: scan.pdf goes into
// scan.zip. In this mode a taken archive name is refused rather than numbered, and its bytes stay
// the same. The leading dot of .profile starts no extension, so that archive is .profile.zip.
TEST_F(ZipRequests, EmptyZipNameWritesOneArchivePerEntryAndNeverReplacesOne) {
    EXPECT_EQ(send(addRequest(QStringLiteral("scan.pdf"), QString())), ZIP_REPLY_ADDED_AS_GIVEN);
    EXPECT_EQ(entryNames(archive(QStringLiteral("scan"))), QStringList{QStringLiteral("scan.pdf")});
    const QByteArray before = readAll(archive(QStringLiteral("scan")));
    EXPECT_EQ(send(addRequest(QStringLiteral("scan.pdf"), QString())), 0);
    EXPECT_EQ(readAll(archive(QStringLiteral("scan"))), before);
    EXPECT_EQ(send(addRequest(QStringLiteral(".profile"), QString())), ZIP_REPLY_ADDED_AS_GIVEN);
    EXPECT_TRUE(QFile::exists(archive(QStringLiteral(".profile"))));
}

TEST_F(ZipRequests, PasswordEncryptsAndTravelsInTheComment) {
    ASSERT_EQ(send(addRequest(QStringLiteral("secret.doc"), QStringLiteral("archive"), {},
                              QStringLiteral("Pa55 word!"))),
              ZIP_REPLY_ADDED_AS_GIVEN);
    // Added without a password to the same archive, to show that encryption belongs to the single
    // entry and does not carry over from the request before.
    ASSERT_EQ(send(addRequest(QStringLiteral("open.doc"))), ZIP_REPLY_ADDED_AS_GIVEN);
    {
        // The inner block drops this handle before the window opens the same archive for
        // extraction.
        auto z = ZipArchive::open(archive());
        EXPECT_TRUE(z->entry(0).encrypted);
        // Comparing with a fresh scrambler works only while Encode gives the same text for the
        // same password each time.
        EXPECT_EQ(z->entry(0).comment, PasswordScrambler().Encode(QStringLiteral("Pa55 word!")));
        EXPECT_FALSE(z->entry(1).encrypted);
        EXPECT_TRUE(z->entry(1).comment.isEmpty());
    }
    const QString out = dir.path() + QStringLiteral("/out");
    // An extract request has no password field, so success here shows that the password was
    // recovered from the entry's comment. The out folder does not exist yet; the extraction has to
    // create it.
    EXPECT_EQ(extract(out, archive(), QStringLiteral("secret.doc")), 1);
    EXPECT_EQ(readAll(out + QStringLiteral("/secret.doc")), content);
    EXPECT_EQ(extract(out, archive(), QStringLiteral("open.doc")), 1);
    EXPECT_EQ(readAll(out + QStringLiteral("/open.doc")), content);
    QFile::remove(out + QStringLiteral("/open.doc"));
    EXPECT_EQ(extract(out + QLatin1Char('/'), archive(), QStringLiteral("open.doc")), 1)
        << "trailing separator";
}

TEST_F(ZipRequests, RefusedAddsAnswerZeroAndTouchNothing) {
    struct Row {
        const char* label;
        ST_ZIP_ADD_REQUEST request;
    };
    // Each row starts from a request that would be accepted and changes just what its label names,
    // so a reply of 0 can be put down to that change.
    auto with = [&](auto change) {
        ST_ZIP_ADD_REQUEST r = addRequest(QStringLiteral("a.txt"));
        change(r);
        return r;
    };
    const Row rows[] = {
        {"emptySource", with([](auto& r) { r.szSourceFile.clear(); })},
        {"emptyTarget", with([](auto& r) { r.szTargetFolder.clear(); })},
        {"emptyEntry", with([](auto& r) { r.szEntryName.clear(); })},
        {"missingSource", with([&](auto& r) { r.szSourceFile = dir.path() + QStringLiteral("/missing"); })},
        {"absoluteEntry", with([&](auto& r) { r.szEntryName = dir.path() + QStringLiteral("/abs.txt"); })},
        {"driveEntry", with([](auto& r) { r.szEntryName = QStringLiteral("C:\\x.txt"); })},
        {"parentEntry", with([](auto& r) { r.szEntryName = QStringLiteral("../up.txt"); })},
        {"deepParentEntry", with([](auto& r) { r.szEntryName = QStringLiteral("a\\..\\..\\up.txt"); })},
        {"parentZipName", with([](auto& r) { r.szZipName = QStringLiteral("../up"); })},
        {"absoluteZipName", with([&](auto& r) { r.szZipName = dir.path() + QStringLiteral("/abs"); })},
        {"driveZipName", with([](auto& r) { r.szZipName = QStringLiteral("C:up"); })},
        {"escapingZipName", with([](auto& r) { r.szZipName = QStringLiteral("x/../../up"); })},
        {"parentEntryNoZipName", with([](auto& r) {
             // With no zip name the archive takes its name from the entry, so a parent step in the
             // entry could move the archive itself out of target. That is a different path from
             // the parentEntry row.
             r.szZipName.clear();
             r.szEntryName = QStringLiteral("../up.txt");
         })},
        {"passwordBeyondCode126", with([](auto& r) { r.szPassword = QStringLiteral(u"caf\u00e9"); })},
        {"passwordWithoutWindows1252", with([](auto& r) { r.szPassword = QStringLiteral(u"\u0141odz"); })},
        {"entryWithoutWindows1252",
         with([](auto& r) { r.szEntryName = QStringLiteral(u"\u0418\u043c\u044f.txt"); })},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(send(row.request), 0) << row.label;
        EXPECT_TRUE(QDir(target).isEmpty()) << row.label;
        // The two items are target and source.bin; a third would be something written beside
        // target.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 2) << row.label;
    }
    EXPECT_EQ(readAll(source), content) << "the source is never changed";
}

TEST_F(ZipRequests, FailedAddLeavesAnExistingArchiveAsItWas) {
    ASSERT_EQ(send(addRequest(QStringLiteral("a.txt"))), ZIP_REPLY_ADDED_AS_GIVEN);
    const QByteArray before = readAll(archive());
    // Two kinds of failure are tried on an archive that already has an entry: a source that cannot
    // be read and a password that cannot be encoded. Comparing whole files also catches a rewrite
    // that keeps the same entries.
    ST_ZIP_ADD_REQUEST missing = addRequest(QStringLiteral("b.txt"));
    missing.szSourceFile = dir.path() + QStringLiteral("/missing");
    EXPECT_EQ(send(missing), 0);
    EXPECT_EQ(
        send(addRequest(QStringLiteral("b.txt"), QStringLiteral("archive"), {}, QStringLiteral(u"\u00e9"))),
        0);
    EXPECT_EQ(readAll(archive()), before);

    // A file that has the archive's name but is no zip must be refused, not replaced by a new
    // archive.
    const QString notZip = archive(QStringLiteral("notzip"));
    writeAll(notZip, "plain text, no archive");
    EXPECT_EQ(send(addRequest(QStringLiteral("a.txt"), QStringLiteral("notzip"))), 0);
    EXPECT_EQ(readAll(notZip), QByteArray("plain text, no archive"));
}

// What another program did to the archive between two requests counts.
TEST_F(ZipRequests, AddsSeeWhatAnotherProgramDidToTheArchiveBetweenRequests) {
    const QString b = QStringLiteral("b.txt");
    struct Row {
        const char* label;
        std::function<void()> change;
        std::int32_t reply;
        QStringList stored;
    };
    // Builds an archive holding b.txt alone. An ASSERT in a lambda leaves only the lambda, so a
    // failed change is followed by the row's own checks.
    auto otherArchiveWithB = [&](const QString& at) {
        auto z = ZipArchive::create(at);
        ASSERT_TRUE(z->addFile(source, b, {}));
        z->close();
    };
    const QString spare = dir.path() + QStringLiteral("/spare.zip");
    // The replies tell whether the window read the archive afresh. After the rename the path leads
    // to another file that holds only b.txt, so adding b.txt must give b01.txt and reply 1; a
    // remembered list with just a.txt would answer as given. After the removal a new archive is
    // started, and a.txt is not brought back.
    const Row rows[] = {
        {"untouched", [] {}, ZIP_REPLY_ADDED_AS_GIVEN, {a, b}},
        {"entryAppended",
         [&] {
             auto z = ZipArchive::open(archive());
             ASSERT_TRUE(z->addFile(source, b, {}));
             z->close();
         },
         1,
         {a, b, "b01.txt"}},
        {"replacedByRename",
         [&] {
             otherArchiveWithB(spare);
             ASSERT_EQ(
                 ::rename(QFile::encodeName(spare).constData(), QFile::encodeName(archive()).constData()), 0);
         },
         1,
         {b, "b01.txt"}},
        {"removed", [&] { QFile::remove(archive()); }, ZIP_REPLY_ADDED_AS_GIVEN, {b}},
    };
    // The rows use one window object, so whatever it keeps from an earlier row is also put to the
    // test when the archive is deleted and made again.
    for (const Row& row : rows) {
        QFile::remove(archive());
        ASSERT_EQ(send(addRequest(a)), ZIP_REPLY_ADDED_AS_GIVEN) << row.label;
        row.change();
        EXPECT_EQ(send(addRequest(b)), row.reply) << row.label;
        EXPECT_EQ(entryNames(archive()), row.stored) << row.label;
    }
}

TEST_F(ZipRequests, MalformedRecordsAndUnknownCodesAnswerZero) {
    QByteArray add;
    ASSERT_TRUE(WriteZipAddRequest(addRequest(QStringLiteral("a.txt")), add));
    EXPECT_EQ(dlg.OnCopyData(2, add), 0);
    // One byte short of the full 3,570-byte record.
    EXPECT_EQ(dlg.OnCopyData(ZIP_REQUEST_ADD, add.left(3569)), 0);
    QByteArray unterminated = add;
    // Overwrites the low byte of 255 two-byte characters, from offset 3060 to the record's end at
    // 3570. None of them can then be zero, so the last field has no terminator although the
    // record's size is right.
    for (int i = 0; i < 255; ++i) unterminated[3060 + 2 * i] = 'x';
    EXPECT_EQ(dlg.OnCopyData(ZIP_REQUEST_ADD, unterminated), 0);
    EXPECT_EQ(dlg.OnCopyData(ZIP_REQUEST_EXTRACT, add), 0) << "an add record is no extract record";
    EXPECT_TRUE(QDir(target).isEmpty());
    // The unchanged record is accepted, which shows that the refusals above came from the damage
    // or the wrong code and not from the request.
    EXPECT_EQ(dlg.OnCopyData(ZIP_REQUEST_ADD, add), ZIP_REPLY_ADDED_AS_GIVEN);

    QByteArray ex;
    ASSERT_TRUE(WriteZipExtractRequest(
        ST_ZIP_EXTRACT_REQUEST{dir.path() + QStringLiteral("/out"), archive(), QStringLiteral("a.txt")}, ex));
    // Again one byte short, this time of 1,560. The refusal has to come before the output folder
    // is created, as the check below shows.
    EXPECT_EQ(dlg.OnCopyData(ZIP_REQUEST_EXTRACT, ex.left(1559)), 0);
    EXPECT_EQ(dlg.OnCopyData(7, ex), 0);
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/out")));
    EXPECT_EQ(dlg.OnCopyData(ZIP_REQUEST_EXTRACT, ex), 1);
}

// Adding treats a.txt and A.TXT as the same name, but extraction does not: the entry must match in
// case too.
TEST_F(ZipRequests, ExtractFindsTheExactNameOnly) {
    ASSERT_EQ(send(addRequest(QStringLiteral("a.txt"), QStringLiteral("archive"), {}, QStringLiteral("pw"))),
              ZIP_REPLY_ADDED_AS_GIVEN);
    const QString out = dir.path() + QStringLiteral("/out");
    struct Row {
        const char* label;
        QString folder, zip, entry;
        std::int32_t reply;
    };
    // The accepted row stands last, and the listing after the loop must show a.txt alone, so a
    // file left in out under another name by a refused row would be noticed.
    const Row rows[] = {
        {"otherCase", out, archive(), QStringLiteral("A.TXT"), 0},
        {"missingEntry", out, archive(), QStringLiteral("b.txt"), 0},
        {"missingArchive", out, archive(QStringLiteral("none")), QStringLiteral("a.txt"), 0},
        {"emptyFolder", QString(), archive(), QStringLiteral("a.txt"), 0},
        {"emptyZip", out, QString(), QStringLiteral("a.txt"), 0},
        {"emptyEntry", out, archive(), QString(), 0},
        {"parentEntry", out, archive(), QStringLiteral("../a.txt"), 0},
        {"exact", out, archive(), QStringLiteral("a.txt"), 1},
    };
    for (const Row& r : rows) EXPECT_EQ(extract(r.folder, r.zip, r.entry), r.reply) << r.label;
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{QStringLiteral("a.txt")});
    writeAll(out + QStringLiteral("/a.txt"), "older copy");
    EXPECT_EQ(extract(out, archive(), QStringLiteral("a.txt")), 1);
    EXPECT_EQ(readAll(out + QStringLiteral("/a.txt")), content) << "an existing file is replaced";
}

TEST_F(ZipRequests, EncryptedEntryWithoutOurCommentCannotBeExtracted) {
    {
        // The archive is made without the window, so no scrambled password is put in the entry's
        // comment, and the window has nowhere else to get it from.
        auto z = ZipArchive::create(archive());
        z->setPassword(QStringLiteral("pw"));
        ASSERT_TRUE(z->addFile(source, QStringLiteral("a.txt"), {}));
        z->close();
    }
    EXPECT_EQ(extract(dir.path() + QStringLiteral("/out"), archive(), QStringLiteral("a.txt")), 0);
    // A refused extraction must not leave an empty or partial file behind either.
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/out/a.txt")));
}

}  // namespace
