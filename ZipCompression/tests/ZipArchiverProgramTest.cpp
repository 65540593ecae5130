// The real archiver program, driven from this process with real WM_COPYDATA requests.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <future>

#include "common/control/ControlProtocol.h"
#include "common/control/ZipRequest.h"
#include "platform/win/Window.h"

using namespace platform::win;

namespace {

// An unreadable file gives empty bytes, so comparing it with real content fails without a separate
// check.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT leaves only this helper, and the calling test runs on.
void writeAll(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(data), data.size());
}

// The same seed gives the same bytes in each run. The generator fills whole 32-bit words, so the
// size is rounded up first and cut afterwards: 10 bytes are made as 12. Random data hardly
// compresses, which keeps archive sizes predictable.
QByteArray randomBytes(qint64 n, quint32 seed) {
    QRandomGenerator gen(seed);
    QByteArray b((n + 3) / 4 * 4, Qt::Uninitialized);
    gen.fillRange(reinterpret_cast<quint32*>(b.data()), b.size() / 4);
    b.truncate(n);
    return b;
}

// Gives the exit code, or -1 when the tool cannot start, crashes or runs longer than two minutes.
// Error output is merged into the log, so a failed check can show it.
int runTool(const QString& program, const QStringList& args, QByteArray* out = nullptr,
            const QString& workDir = {}) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
    p.start(program, args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished(5000);
        return -1;
    }
    if (out) *out = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// SendMessageW returns only once the request is answered, so the record on this stack and the
// bytes it points to live long enough. The bytes go out unchecked, which lets tests send broken
// records.
LRESULT sendRecord(HWND hwnd, ULONG_PTR code, const QByteArray& bytes) {
    COPYDATASTRUCT cds;
    cds.dwData = code;
    cds.cbData = DWORD(bytes.size());
    cds.lpData = bytes.constData();
    return SendMessageW(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
}

// Each test has its own archiver process and temporary folder. The window handle is the only way
// to the program, so tests see just what a client would see.
class ZipArchiverProgram : public ::testing::Test {
protected:
    void SetUp() override {
        target = dir.path() + QStringLiteral("/target");
        QDir().mkpath(target);
        startArchiver(archiver);
        // An ASSERT inside startArchiver ends only that helper, so the handle is checked again
        // here to stop the test.
        ASSERT_NE(hwnd, 0);
    }

    // Asks the window to close, and kills the process if it is still there after 10 seconds. One
    // left running would make the next test's archiver end at once as a second instance.
    void TearDown() override {
        if (hwnd != 0) PostMessageW(hwnd, WM_CLOSE, 0, 0);
        if (archiver.state() != QProcess::NotRunning && !archiver.waitForFinished(10000)) {
            archiver.kill();
            archiver.waitForFinished(5000);
        }
    }

    // The program folder: as the environment names it, else build/bin beside the test folder.
    static QString program() {
        const QString folder = qEnvironmentVariable(
            "TAVRIN_PROGRAM_DIR", QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"));
        return folder + QStringLiteral("/TavrinZipCompression");
    }

    // Polls every 20 ms, for up to 10 seconds, until the window can be found by its caption. The
    // handle is cleared first, so a restart cannot go on with the old one; it stays 0 on a
    // timeout, and callers must check it.
    void startArchiver(QProcess& p) {
        p.start(program(), {});
        ASSERT_TRUE(p.waitForStarted(10000));
        QElapsedTimer t;
        t.start();
        hwnd = 0;
        while (hwnd == 0 && t.elapsed() < 10000) {
            QThread::msleep(20);
            hwnd = FindWindowW(QString(), CAPTION_ZIP_COMPRESSION);
        }
    }

    // Written beside the target folder, not into it, so the target holds nothing but what the
    // archiver made.
    QString file(const QString& name, const QByteArray& content) {
        const QString p = dir.path() + QLatin1Char('/') + name;
        writeAll(p, content);
        return p;
    }

    // Sends a well-formed add and returns the archiver's reply. The record takes the zip name
    // before the source and entry, unlike the arguments here.
    LRESULT add(const QString& source, const QString& entry, const QString& zipName = QStringLiteral("mail"),
                const QString& password = {}, const QString& format = {}) {
        QByteArray b;
        EXPECT_TRUE(WriteZipAddRequest(
            ST_ZIP_ADD_REQUEST{target, zipName, source, entry, password, QStringLiteral("tok"), format}, b));
        return sendRecord(hwnd, ZIP_REQUEST_ADD, b);
    }

    LRESULT extract(const QString& folder, const QString& zip, const QString& entry) {
        QByteArray b;
        EXPECT_TRUE(WriteZipExtractRequest(ST_ZIP_EXTRACT_REQUEST{folder, zip, entry}, b));
        return sendRecord(hwnd, ZIP_REQUEST_EXTRACT, b);
    }

    // Mirrors how the archiver builds its path: the default name gives "mail.zip" in the target
    // folder.
    QString zip(const QString& name = QStringLiteral("mail")) const {
        return target + QLatin1Char('/') + name + QStringLiteral(".zip");
    }

    // Declared before the process, so it is destroyed after it and the folder is not removed under
    // a running archiver.
    QTemporaryDir dir;
    QString target;
    QProcess archiver;
    HWND hwnd = 0;
};

TEST_F(ZipArchiverProgram, WindowIsFoundByCaptionAndNeverShown) {
    EXPECT_EQ(GetWindowTextW(hwnd), CAPTION_ZIP_COMPRESSION);
    // Even an explicit request to show the window must leave it hidden.
    ShowWindow(hwnd, 5);
    EXPECT_FALSE(IsWindowVisible(hwnd));
}

// The steps build on one another: each reply depends on the names that earlier steps left in the
// archive, so their order matters.
TEST_F(ZipArchiverProgram, AddsNumbersAndExtractsOverRequests) {
    const QByteArray report = QByteArray("quarterly report\n").repeated(4000);
    const QByteArray scan = randomBytes(300000, 1);
    const QString reportFile = file(QStringLiteral("report.tmp"), report);
    const QString scanFile = file(QStringLiteral("scan.tmp"), scan);

    struct Step {
        const char* label;
        QString source, entry, zipName, password, format;
        LRESULT reply;
    };
    // "report.pdf" is free and is added as given. "Report.pdf" clashes with it when case is
    // ignored and becomes "Report01.pdf", reply 1. With the format "_%d" the third add becomes
    // "report_1.pdf", again 1. The fourth finds "report01.pdf" taken by "Report01.pdf" and becomes
    // "report02.pdf", reply 2. The empty zip name starts "scan.zip", and the last entry joins
    // "mail.zip" without a password.
    const Step steps[] = {
        {"givenName",
         reportFile,
         QStringLiteral("report.pdf"),
         QStringLiteral("mail"),
         QStringLiteral("pw1"),
         {},
         2050},
        {"numbered",
         scanFile,
         QStringLiteral("Report.pdf"),
         QStringLiteral("mail"),
         QStringLiteral("pw1"),
         {},
         1},
        {"numberedAgain", reportFile, QStringLiteral("report.pdf"), QStringLiteral("mail"),
         QStringLiteral("pw1"), QStringLiteral("_%d"), 1},
        {"numberedThird",
         reportFile,
         QStringLiteral("report.pdf"),
         QStringLiteral("mail"),
         QStringLiteral("pw1"),
         {},
         2},
        {"archivePerEntry", scanFile, QStringLiteral("scan.jpg"), QString(), QStringLiteral("pw2"), {}, 2050},
        {"noPassword", scanFile, QStringLiteral("open.bin"), QStringLiteral("mail"), QString(), {}, 2050},
    };
    for (const Step& s : steps)
        EXPECT_EQ(add(s.source, s.entry, s.zipName, s.password, s.format), s.reply) << s.label;

    const QString out = dir.path() + QStringLiteral("/out");
    struct Fetch {
        const char* label;
        QString zipPath, entry;
        LRESULT reply;
        QByteArray content;
    };
    // No password is sent with an extract: the archiver reads it from the entry's comment, so
    // locked and open entries of "mail.zip" come out alike. "REPORT.PDF" is refused because
    // extraction matches case.
    const Fetch fetches[] = {
        {"given", zip(), QStringLiteral("report.pdf"), 1, report},
        {"numbered", zip(), QStringLiteral("Report01.pdf"), 1, scan},
        {"otherFormat", zip(), QStringLiteral("report_1.pdf"), 1, report},
        {"third", zip(), QStringLiteral("report02.pdf"), 1, report},
        {"perEntry", zip(QStringLiteral("scan")), QStringLiteral("scan.jpg"), 1, scan},
        {"open", zip(), QStringLiteral("open.bin"), 1, scan},
        {"wrongCase", zip(), QStringLiteral("REPORT.PDF"), 0, {}},
        {"wrongName", zip(), QStringLiteral("nothing.pdf"), 0, {}},
        {"missingArchive", zip(QStringLiteral("absent")), QStringLiteral("report.pdf"), 0, {}},
    };
    for (const Fetch& f : fetches) {
        EXPECT_EQ(extract(out, f.zipPath, f.entry), f.reply) << f.label;
        if (f.reply == 1) {
            EXPECT_EQ(readAll(out + QLatin1Char('/') + f.entry), f.content) << f.label;
        }
    }
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("/REPORT.PDF")));

    // Other tools open what the archiver wrote, with the same password.
    QByteArray log;
    // The pattern leaves out "open.bin", which was added without a password.
    EXPECT_EQ(runTool(QStringLiteral("unzip"),
                      {QStringLiteral("-t"), QStringLiteral("-P"), QStringLiteral("pw1"), zip(),
                       QStringLiteral("report*")},
                      &log),
              0)
        << log.constData();
    // Reads each entry in full with the password and prints its name and unpacked length, so a
    // wrong password or damaged data ends the script with an error.
    const char* script = R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
print(sorted((i.filename, len(z.read(i, pwd=sys.argv[2].encode()))) for i in z.infolist()))
)";
    EXPECT_EQ(runTool(QStringLiteral("python3"),
                      {QStringLiteral("-c"), QString::fromLatin1(script), zip(QStringLiteral("scan")),
                       QStringLiteral("pw2")},
                      &log),
              0);
    EXPECT_EQ(log, QByteArray("[('scan.jpg', 300000)]\n"));
}

// These entries have no comment written by the archiver, so they must extract with an empty
// password.
TEST_F(ZipArchiverProgram, ExtractsWhatInfoZipWrote) {
    const QString src = dir.path() + QStringLiteral("/zipsrc");
    QDir().mkpath(src + QStringLiteral("/sub"));
    writeAll(src + QStringLiteral("/letter.txt"), QByteArray("Dear customer,\n").repeated(1000));
    writeAll(src + QStringLiteral("/sub/data.bin"), randomBytes(100000, 2));
    const QString archive = dir.path() + QStringLiteral("/infozip.zip");
    // Zipped from inside the source folder, so the stored names are relative, such as
    // "sub/data.bin".
    ASSERT_EQ(
        runTool(QStringLiteral("zip"),
                {QStringLiteral("-q"), QStringLiteral("-r"), archive, QStringLiteral(".")}, nullptr, src),
        0);
    const QString out = dir.path() + QStringLiteral("/out");
    EXPECT_EQ(extract(out, archive, QStringLiteral("letter.txt")), 1);
    // The stored folder is kept under the output folder, which the comparison below relies on.
    EXPECT_EQ(extract(out, archive, QStringLiteral("sub/data.bin")), 1);
    EXPECT_EQ(readAll(out + QStringLiteral("/letter.txt")), readAll(src + QStringLiteral("/letter.txt")));
    EXPECT_EQ(readAll(out + QStringLiteral("/sub/data.bin")), readAll(src + QStringLiteral("/sub/data.bin")));
}

TEST_F(ZipArchiverProgram, RefusedRequestsAnswerZeroAndTouchNothing) {
    const QString source = file(QStringLiteral("a.tmp"), "content");
    QByteArray good;
    ASSERT_TRUE(WriteZipAddRequest(
        ST_ZIP_ADD_REQUEST{target, QStringLiteral("mail"), source, QStringLiteral("a.txt"), {}, {}, {}},
        good));
    QByteArray unterminated = good;
    // Puts an x in every second byte from 1530 to 2038, so none of the 255 two-byte characters
    // there is zero.
    for (int i = 0; i < 255; ++i) unterminated[1530 + 2 * i] = 'x';

    // Code 2 is neither an add nor an extract, so even a complete record is turned away.
    EXPECT_EQ(sendRecord(hwnd, 2, good), 0) << "unknown code";
    EXPECT_EQ(sendRecord(hwnd, ZIP_REQUEST_ADD, good.left(3569)), 0) << "short record";
    EXPECT_EQ(sendRecord(hwnd, ZIP_REQUEST_ADD, unterminated), 0) << "field without its zero";
    EXPECT_EQ(sendRecord(hwnd, ZIP_REQUEST_EXTRACT, QByteArray(1559, '\0')), 0) << "short extract record";
    struct Row {
        const char* label;
        QString source, entry, zipName, password;
    };
    // Each row stops at a different kind of check: empty fields first, then entry names that are
    // absolute, name a drive or climb out, then zip names that would leave the target folder, and
    // last a password the scrambler cannot give back.
    const Row rows[] = {
        {"emptySource", QString(), QStringLiteral("a.txt"), QStringLiteral("mail"), {}},
        {"emptyEntry", source, QString(), QStringLiteral("mail"), {}},
        {"absoluteEntry", source, QStringLiteral("/etc/a.txt"), QStringLiteral("mail"), {}},
        {"driveEntry", source, QStringLiteral("D:a.txt"), QStringLiteral("mail"), {}},
        {"parentEntry", source, QStringLiteral("..\\a.txt"), QStringLiteral("mail"), {}},
        {"parentZipName", source, QStringLiteral("a.txt"), QStringLiteral("../mail"), {}},
        {"absoluteZipName", source, QStringLiteral("a.txt"), dir.path() + QStringLiteral("/mail"), {}},
        {"unrecoverablePassword", source, QStringLiteral("a.txt"), QStringLiteral("mail"),
         QStringLiteral(u"pass\u00e9")},
    };
    for (const Row& r : rows) EXPECT_EQ(add(r.source, r.entry, r.zipName, r.password), 0) << r.label;
    EXPECT_EQ(extract(dir.path() + QStringLiteral("/out"), zip(), QStringLiteral("../a.txt")), 0);
    EXPECT_TRUE(QDir(target).isEmpty());
    // A zip name that got through would leave an archive beside the target, and an extract would
    // leave "out", so the parent folder is listed as well.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              (QStringList{QStringLiteral("a.tmp"), QStringLiteral("target")}));
    // The reply also shows that no refused add stored "a.txt", since the name is still free.
    EXPECT_EQ(sendRecord(hwnd, ZIP_REQUEST_ADD, good), ZIP_REPLY_ADDED_AS_GIVEN)
        << "the archiver still serves";
}

TEST_F(ZipArchiverProgram, SecondInstanceEndsAtOnceAndTheFirstKeepsServing) {
    QProcess second;
    second.start(program(), {});
    ASSERT_TRUE(second.waitForStarted(10000));
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    // The caption still leads to the first window, so clients never reach the second copy.
    EXPECT_EQ(FindWindowW(QString(), CAPTION_ZIP_COMPRESSION), hwnd);
    EXPECT_EQ(archiver.state(), QProcess::Running);
    EXPECT_EQ(add(file(QStringLiteral("a.tmp"), "x"), QStringLiteral("a.txt")), ZIP_REPLY_ADDED_AS_GIVEN);
}

// Fills an archive, kills the program while it adds a large entry, then restarts it and checks
// three things: the old entries are whole, the broken add is either complete or absent, and the
// archive still takes new entries.
TEST_F(ZipArchiverProgram, KilledInTheMiddleOfAnAddLosesNoEarlierEntry) {
    QList<QByteArray> contents;
    // Four entries of 3 MiB make about 12 MiB, the base for the size limit at the end.
    for (int i = 0; i < 4; ++i) {
        contents << randomBytes(3 << 20, quint32(10 + i));
        ASSERT_EQ(add(file(QStringLiteral("old%1.tmp").arg(i), contents.last()),
                      QStringLiteral("old%1.bin").arg(i), QStringLiteral("mail"), QStringLiteral("secret")),
                  ZIP_REPLY_ADDED_AS_GIVEN);
    }
    const QString big = file(QStringLiteral("big.tmp"), randomBytes(64 << 20, 99));
    // A copy for the sending thread, since the restart changes the member. It hides the folder
    // member of the same name, hence this->target below.
    const HWND target = hwnd;
    // Sent from another thread because the call blocks until the reply, and this thread must be
    // free to kill the archiver.
    std::future<LRESULT> reply = std::async(std::launch::async, [&] {
        QByteArray b;
        WriteZipAddRequest(ST_ZIP_ADD_REQUEST{this->target,
                                              QStringLiteral("mail"),
                                              big,
                                              QStringLiteral("big.bin"),
                                              QStringLiteral("secret"),
                                              {},
                                              {}},
                           b);
        return sendRecord(target, ZIP_REQUEST_ADD, b);
    });
    const qint64 before = QFileInfo(zip()).size();
    QElapsedTimer t;
    t.start();
    // Killed as soon as the new entry's bytes reach the archive, well before its 64 MiB are in.
    while (QFileInfo(zip()).size() == before && t.elapsed() < 20000) QThread::msleep(1);
    archiver.kill();
    ASSERT_TRUE(archiver.waitForFinished(10000));
    // The death of the receiver must release the blocked sender. Checked with a time limit first,
    // because get() would wait forever.
    ASSERT_EQ(reply.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const LRESULT replied = reply.get();
    // A machine fast enough to finish the add first must have acknowledged it whole.
    const bool added = replied == ZIP_REPLY_ADDED_AS_GIVEN;
    EXPECT_TRUE(replied == 0 || added) << replied;

    startArchiver(archiver);
    ASSERT_NE(hwnd, 0);
    const QString out = dir.path() + QStringLiteral("/out");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(extract(out, zip(), QStringLiteral("old%1.bin").arg(i)), 1) << i;
        EXPECT_EQ(readAll(out + QStringLiteral("/old%1.bin").arg(i)), contents[i]) << i;
    }
    // The reply decides what must be there: an acknowledged entry has to extract, and any other
    // must not be found.
    EXPECT_EQ(extract(out, zip(), QStringLiteral("big.bin")), added ? 1 : 0)
        << "an unacknowledged add leaves nothing";
    EXPECT_EQ(add(file(QStringLiteral("after.tmp"), "after"), QStringLiteral("after.txt"),
                  QStringLiteral("mail"), QStringLiteral("secret")),
              ZIP_REPLY_ADDED_AS_GIVEN);
    // All the entries share one password here, so the whole archive can be tested without a
    // pattern.
    QByteArray log;
    EXPECT_EQ(runTool(QStringLiteral("unzip"),
                      {QStringLiteral("-t"), QStringLiteral("-P"), QStringLiteral("secret"), zip()}, &log),
              0)
        << log.constData();
    if (!added) {
        // The old entries take 12 MiB and the new one a few bytes, so 20 MiB leaves some slack but
        // no room for most of a 64 MiB leftover.
        EXPECT_LT(QFileInfo(zip()).size(), qint64(20) << 20) << "the killed add's space is reused";
    }
}

}  // namespace
