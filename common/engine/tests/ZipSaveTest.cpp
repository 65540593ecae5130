/*
 * Runs SaveAttachmentZipped against a window that plays the archiver, and compares what was sent
 * with what the engine recorded. The fixture supplies a sandboxed target folder, a rule and a
 * message context. A typical test adjusts the rule, starts a StubArchiver on its own thread, saves
 * a fake attachment, then looks at the recorded request, the names in the data object and the
 * temporary folder. The archiver has to exist before the save, since without it the save returns
 * 0. The last test puts ArchiverProgram in the stub's place and opens the archives it wrote.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <future>
#include <thread>

#include "common/control/ControlProtocol.h"
#include "common/control/ZipRequest.h"
#include "common/engine/OutlookMailProcessor.h"
#include "common/engine/tests/ArchiverProgram.h"
#include "platform/redemption/RdoDispIds.h"
#include "platform/win/Folders.h"
#include "platform/win/Window.h"
#include "platform/zip/ZipArchive.h"
#include "testsupport/FakeDispatch.h"

namespace {

using namespace platform::win;
using platform::com::InvokeKind;
using platform::com::Variant;
using namespace platform::redemption;

// A file that cannot be opened reads as empty bytes, so a missing copy shows up as a content
// mismatch in the test that compares it.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The ASSERT leaves this helper and not the calling test, which goes on with a recorded failure.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// Builds a fake attachment whose save method writes the content to the path in its first argument.
// The content is captured by value, so the object does not depend on the caller's bytes staying
// alive.
std::shared_ptr<fake::Object> attachment(const QByteArray& content) {
    auto object = fake::make();
    object->on(DISPID_ATTACHMENT_SAVEASFILE, InvokeKind::Method, [content](const std::vector<Variant>& args) {
        QFile file(args.at(0).toString());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw platform::com::ComError(platform::com::E_FAIL, QStringLiteral("cannot write"));
        file.write(content);
        return Variant();
    });
    return object;
}

// What the stub archiver saw of one request, while the sender waited for its reply.
struct SeenRequest {
    std::uint32_t code = 99;
    std::uint32_t size = 0;
    // The fields of the request mean something only when this is true.
    bool readable = false;
    ST_ZIP_ADD_REQUEST request;
    // Read inside the message handler, because the sender deletes its copy once the reply is in.
    QByteArray sourceContent;
};

// A window captioned as the archiver, on a thread of its own, that records each request and
// answers it with `answer` (the scripted replies in turn, by default).
class StubArchiver {
public:
    using Answer = std::function<LRESULT(quintptr code, const QByteArray& data)>;

    // Picks the reply by the number of requests seen so far, and repeats the last one when the
    // script runs out. With {2050} and seven requests the index is min(7, 1) - 1 = 0, so each gets
    // 2050. The lambda may capture this before the members exist, since it first runs when a
    // message arrives.
    explicit StubArchiver(std::vector<LRESULT> replies)
        : StubArchiver([this, replies](quintptr, const QByteArray&) -> LRESULT {
              return replies.empty() ? 0 : replies.at(std::min(m_seen.size(), replies.size()) - 1);
          }) {}

    // The window is made on the thread that pumps its messages, because Windows delivers a
    // window's messages to the thread that created it. The constructor waits on the promise until
    // the handle is known, so a save started right after it finds the window in place.
    explicit StubArchiver(Answer answer) : m_answer(std::move(answer)) {
        std::promise<HWND> created;
        m_thread = std::thread([this, &created] {
            Window window(QStringLiteral("#32770"), CAPTION_ZIP_COMPRESSION);
            window.setHandler([this](HWND hwnd, UINT message, WPARAM w, LPARAM l) -> LRESULT {
                if (message != WM_COPYDATA) return DefWindowProcW(hwnd, message, w, l);
                const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(l);
                SeenRequest seen;
                seen.code = std::uint32_t(copy->dwData);
                seen.size = copy->cbData;
                // Data passed with WM_COPYDATA is valid only while the message is being handled,
                // so the bytes are copied here.
                const QByteArray data(static_cast<const char*>(copy->lpData), qsizetype(copy->cbData));
                seen.readable = ReadZipAddRequest(data, seen.request);
                seen.sourceContent = readAll(seen.request.szSourceFile);
                // Recorded before the answer is asked for: the scripted answer subtracts 1 from
                // the count, which would wrap around at zero.
                m_seen.push_back(seen);
                return m_answer(copy->dwData, data);
            });
            created.set_value(window.handle());
            RunMessageLoop(window.handle());
        });
        m_hwnd = created.get_future().get();
    }
    // The handler uses the members of this object, so the thread has to end before they are
    // destroyed. A std::thread that is still joinable at its destruction would also terminate the
    // program.
    ~StubArchiver() {
        PostMessageW(m_hwnd, WM_CLOSE, 0, 0);
        m_thread.join();
    }
    // The list has no lock of its own. The window thread fills it during a request, and the tests
    // read it after the save has returned.
    const std::vector<SeenRequest>& seen() const { return m_seen; }

private:
    Answer m_answer;
    std::vector<SeenRequest> m_seen;
    std::thread m_thread;
    HWND m_hwnd = 0;
};

class ZipSave : public ::testing::Test {
protected:
    // The defaults let an attachment through to the archiver: compression is on and the minimum
    // size is 0. Tests that want a plain save narrow the rule themselves.
    void SetUp() override {
        ASSERT_TRUE(m_sandbox.isValid());
        m_target = m_sandbox.path() + QStringLiteral("/Target");
        m_rule.targetPage.targetFolder = m_target;
        m_rule.archivePage.compress = 1;
        m_rule.archivePage.minSizeKb = 0;
        // The context points at the fixture's rule, so a change a test makes to m_rule later
        // applies to the next save without being set again.
        m_context.rule = &m_rule;
        m_context.SetLocation(QStringLiteral("Personal Folders\\Inbox"), QStringLiteral("F"),
                              QStringLiteral("S"));
        m_context.senderName = QStringLiteral("Ann Lee");
        m_context.subject = QStringLiteral("Bills");
        ASSERT_TRUE(QDir().mkpath(m_target));
    }

    // The size is a nominal one, unrelated to the bytes the fake attachment writes, and it is the
    // one the minimum size is held against. The zipped flag starts at 1 and the save clears it
    // when the file is stored plainly.
    std::unique_ptr<COutlookMailProcessData> item(const QString& fileName, std::int32_t size = 10000) {
        auto data = std::make_unique<COutlookMailProcessData>();
        data->SetFileName(fileName);
        data->size = size;
        data->zipped = 1;
        return data;
    }

    // Entries left in the private temporary folder.
    static QStringList tempLeftovers() {
        // Folders and hidden entries count as well, so an emptied subfolder left behind is noticed
        // too.
        return QDir(GetTempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QTemporaryDir m_sandbox;
    QString m_target;
    ST_RULE_INFO m_rule;
    COutlookMailProcessor m_context;
};

TEST_F(ZipSave, ExcludedTypesAndSmallFilesAreSavedPlainly) {
    StubArchiver archiver({ZIP_REPLY_ADDED_AS_GIVEN});
    m_rule.archivePage.excludedFileTypes = QStringLiteral("<*.zip><*.rar>");
    m_rule.archivePage.minSizeKb = 5;
    struct Case {
        const char* name;
        std::int32_t size;
        bool plain;
    };
    // With a minimum of 5 KB, 4608 bytes (exactly 4.5 KB) already count as enough, while 4607 do
    // not. The first case is far above the minimum and is kept plain by its type alone.
    const Case cases[] = {{"bundle.zip", 100000, true}, {"small.pdf", 4607, true}, {"big.pdf", 4608, false}};
    for (const Case& c : cases) {
        auto data = item(QString::fromUtf8(c.name), c.size);
        // The result is 1 on both paths. They are told apart by the zipped flag and by the file in
        // the target folder, which the stub never writes.
        EXPECT_EQ(m_context.SaveAttachmentZipped(*data, fake::ref(attachment("bytes"))), 1) << c.name;
        EXPECT_EQ(data->zipped, c.plain ? 0 : 1) << c.name;
        EXPECT_EQ(QFileInfo::exists(m_target + QLatin1Char('/') + QString::fromUtf8(c.name)), c.plain)
            << c.name;
    }
    // Of the three attachments only big.pdf was offered to the archiver.
    EXPECT_EQ(archiver.seen().size(), 1u);
}

TEST_F(ZipSave, TheRequestCarriesEveryFieldAndTheCopyGoesAfterTheReply) {
    StubArchiver archiver({ZIP_REPLY_ADDED_AS_GIVEN});
    m_rule.archivePage.zipNameVariable = QStringLiteral("Sender Name");
    m_rule.archivePage.zipPassword = QStringLiteral(" secret ");
    m_rule.otherPage.zipNameToken = QStringLiteral("#Z#");
    m_rule.fileRenamingPage.counterFormat = QStringLiteral("_%03d");
    auto data = item(QStringLiteral("report.pdf"));
    ASSERT_EQ(m_context.SaveAttachmentZipped(*data, fake::ref(attachment("PDF"))), 1);
    ASSERT_EQ(archiver.seen().size(), 1u);
    const SeenRequest& seen = archiver.seen().front();
    EXPECT_EQ(seen.code, ZIP_REQUEST_ADD);
    // Seven fields of 255 two-byte units each: 7 * 255 * 2 = 3570.
    EXPECT_EQ(seen.size, 3570u);
    ASSERT_TRUE(seen.readable);
    EXPECT_EQ(seen.request.szTargetFolder, m_target);
    // The name travels without its extension; the ".zip" is added to the recorded name after the
    // reply, as checked further down.
    EXPECT_EQ(seen.request.szZipName, QStringLiteral("Ann Lee"));
    EXPECT_EQ(seen.request.szEntryName, QStringLiteral("report.pdf"));
    // Blanks around a password belong to it and must not be trimmed.
    EXPECT_EQ(seen.request.szPassword, QStringLiteral(" secret "));
    EXPECT_EQ(seen.request.szZipToken, QStringLiteral("#Z#"));
    EXPECT_EQ(seen.request.szNumberFormat, QStringLiteral("_%03d"));
    EXPECT_EQ(seen.sourceContent, QByteArray("PDF"));
    EXPECT_TRUE(seen.request.szSourceFile.startsWith(GetTempPath()));
    EXPECT_TRUE(seen.request.szSourceFile.endsWith(QStringLiteral("/report.pdf")));
    // The copy lies in a subfolder of its own and not directly in the temporary folder, so it
    // cannot collide with a file of the same name there.
    EXPECT_NE(QFileInfo(seen.request.szSourceFile).path() + QLatin1Char('/'), GetTempPath());
    EXPECT_EQ(data->GetNewName(), QStringLiteral("report.pdf"));
    EXPECT_EQ(data->GetZipName(), QStringLiteral("Ann Lee.zip"));
    EXPECT_EQ(data->GetTargetFolder(), m_target);
    // Both the copy and its subfolder are gone by the time the save returns.
    EXPECT_EQ(tempLeftovers(), QStringList());
}

// Follows the names from the request through the reply into the data object. The sent columns are
// what the archiver was given, the last two what the engine recorded afterwards.
TEST_F(ZipSave, NamesFollowTheArchiversReply) {
    struct Case {
        const char* label;
        const char* zipVariable;
        std::int32_t ifFileExists;
        bool archiveExists;  // report.zip in the target folder
        LRESULT reply;
        std::int32_t result;
        const char* sentEntry;
        const char* sentZip;
        const char* sentFormat;
        const char* newName;
        const char* zipName;
    };
    // The reply 2050 keeps the names as sent. A small positive reply is the number the archiver
    // appended, so 3 turns report.pdf into report03.pdf, with two digits when no format was sent.
    // Without an archive name the archive is called after the entry; if report.zip is taken, the
    // engine numbers the entry before sending it, even when the rule says overwrite. On 0 the
    // names set before the request stay, which is why "Ann Lee" has no ".zip" there.
    const Case cases[] = {
        {"own archive, free", "", 0, false, 2050, 1, "report.pdf", "", "", "report.pdf", "report.zip"},
        {"own archive, taken", "", 0, true, 2050, 1, "report01.pdf", "", "", "report01.pdf", "report01.zip"},
        {"named archive, numbered entry", "Sender Name", 0, false, 1, 1, "report.pdf", "Ann Lee", "",
         "report01.pdf", "Ann Lee.zip"},
        {"do not save: no format sent", "Sender Name", 1, false, 3, 1, "report.pdf", "Ann Lee", "",
         "report03.pdf", "Ann Lee.zip"},
        {"overwrite, own archive taken", "", 2, true, 2050, 1, "report01.pdf", "", "", "report01.pdf",
         "report01.zip"},
        {"refused", "Sender Name", 0, false, 0, 0, "report.pdf", "Ann Lee", "", "report.pdf", "Ann Lee"},
    };
    for (const Case& c : cases) {
        // An earlier case may have left this file, and its presence alone would change the entry
        // name sent.
        QFile::remove(m_target + QStringLiteral("/report.zip"));
        // The bytes are no real archive: the engine's choice of name rests on the file being
        // there.
        if (c.archiveExists) writeFile(m_target + QStringLiteral("/report.zip"), "PK");
        m_rule.archivePage.zipNameVariable = QString::fromUtf8(c.zipVariable);
        m_rule.fileRenamingPage.ifFileExists = c.ifFileExists;
        // A new stub for each case keeps its list down to one request. The previous one has closed
        // its window and joined its thread at the end of the last pass.
        StubArchiver archiver({c.reply});
        auto data = item(QStringLiteral("report.pdf"));
        EXPECT_EQ(m_context.SaveAttachmentZipped(*data, fake::ref(attachment("x"))), c.result) << c.label;
        ASSERT_EQ(archiver.seen().size(), 1u) << c.label;
        const ST_ZIP_ADD_REQUEST& sent = archiver.seen().front().request;
        EXPECT_EQ(sent.szEntryName.toStdString(), c.sentEntry) << c.label;
        EXPECT_EQ(sent.szZipName.toStdString(), c.sentZip) << c.label;
        EXPECT_EQ(sent.szNumberFormat.toStdString(), c.sentFormat) << c.label;
        EXPECT_EQ(data->GetNewName().toStdString(), c.newName) << c.label;
        EXPECT_EQ(data->GetZipName().toStdString(), c.zipName) << c.label;
        EXPECT_EQ(tempLeftovers(), QStringList()) << c.label;
    }
}

TEST_F(ZipSave, AnUnacceptableCounterFormatIsSentAsTheOneBothRead) {
    // A format like this must not reach a printf-style call with a number: %s would take the
    // number for a pointer and %n would write to memory. The default %02d is sent in its place,
    // and the engine uses the same one to turn the reply 2 into report02.pdf.
    m_rule.fileRenamingPage.counterFormat = QStringLiteral("%s/%n");
    m_rule.archivePage.zipNameVariable = QStringLiteral("Sender Name");
    StubArchiver archiver({2});
    auto data = item(QStringLiteral("report.pdf"));
    ASSERT_EQ(m_context.SaveAttachmentZipped(*data, fake::ref(attachment("x"))), 1);
    EXPECT_EQ(archiver.seen().front().request.szNumberFormat, QStringLiteral("%02d"));
    EXPECT_EQ(data->GetNewName(), QStringLiteral("report02.pdf"));
}

// No stub is started here, so the request finds no receiver. The save has to report 0 and still
// clear away the copy it had prepared.
TEST_F(ZipSave, WithoutTheArchiverNothingIsLeftBehind) {
    auto data = item(QStringLiteral("report.pdf"));
    EXPECT_EQ(m_context.SaveAttachmentZipped(*data, fake::ref(attachment("x"))), 0);
    EXPECT_EQ(tempLeftovers(), QStringList());
    EXPECT_EQ(QDir(m_target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(ZipSave, CopiesNeverMeetInTheTemporaryFolder) {
    // A file of the entry's name already in the temporary folder is another program's copy.
    writeFile(GetTempPath() + QStringLiteral("report.pdf"), "theirs");
    StubArchiver archiver({2050, 2050});
    auto first = item(QStringLiteral("report.pdf"));
    auto second = item(QStringLiteral("report.pdf"));
    ASSERT_EQ(m_context.SaveAttachmentZipped(*first, fake::ref(attachment("one"))), 1);
    // The entry name stays report.pdf while the archive changes, so the second copy again wants
    // the name that the foreign file already holds.
    m_rule.archivePage.zipNameVariable = QStringLiteral("Sender Name");
    ASSERT_EQ(m_context.SaveAttachmentZipped(*second, fake::ref(attachment("two"))), 1);
    ASSERT_EQ(archiver.seen().size(), 2u);
    EXPECT_EQ(archiver.seen()[0].sourceContent, QByteArray("one"));
    EXPECT_EQ(archiver.seen()[1].sourceContent, QByteArray("two"));
    EXPECT_NE(archiver.seen()[0].request.szSourceFile, GetTempPath() + QStringLiteral("report.pdf"));
    EXPECT_EQ(readAll(GetTempPath() + QStringLiteral("report.pdf")), QByteArray("theirs"));
    // The foreign file is the sole entry left: cleaning up must remove the engine's own copies and
    // nothing beside them.
    EXPECT_EQ(tempLeftovers(), QStringList{QStringLiteral("report.pdf")});
}

TEST_F(ZipSave, HostileNamesReachTheArchiverAsPlainSevenBitNames) {
    const QString names[] = {QStringLiteral("../x.pdf"),
                             QStringLiteral("a.b/c"),
                             QStringLiteral(".."),
                             QStringLiteral("Gr\u00fc\u00dfe.txt"),
                             QStringLiteral("\u65e5\u672c"),
                             QStringLiteral("x\x01y.d\x7f"
                                            "oc"),
                             QStringLiteral("..\\..\\boot.ini")};
    // One scripted reply is enough for the whole list, because the last reply repeats.
    StubArchiver archiver({2050});
    for (const QString& name : names) {
        auto data = item(name);
        EXPECT_EQ(m_context.SaveAttachmentZipped(*data, fake::ref(attachment("x"))), 1) << name.toStdString();
    }
    // No name may be refused: each is turned into an acceptable one and sent.
    ASSERT_EQ(archiver.seen().size(), std::size(names));
    for (const SeenRequest& seen : archiver.seen()) {
        const QString entry = seen.request.szEntryName;
        EXPECT_FALSE(entry.contains(QLatin1Char('/')) || entry.contains(QLatin1Char('\\')))
            << entry.toStdString();
        EXPECT_NE(entry, QStringLiteral(".."));
        EXPECT_NE(entry, QStringLiteral("."));
        // The upper bound lets 127 pass, so the test leaves open whether the control character
        // 0x7f in one of the names is kept.
        for (QChar ch : entry) EXPECT_TRUE(ch.unicode() >= 32 && ch.unicode() <= 127) << entry.toStdString();
        // The temporary copy carries the cleaned name too, so the raw name does not reach the file
        // system through the copy's path.
        EXPECT_EQ(QFileInfo(seen.request.szSourceFile).fileName(), entry);
    }
}

TEST_F(ZipSave, AValueThatDoesNotFitItsFieldFailsTheAttachment) {
    StubArchiver archiver({2050});
    // The temporary copy's path passes 254 units long before the entry name reaches its limit.
    auto longName = item(QString(230, QLatin1Char('n')) + QStringLiteral(".pdf"));
    EXPECT_EQ(m_context.SaveAttachmentZipped(*longName, fake::ref(attachment("x"))), 0);
    // The fields end at their first zero, so the archiver would read this password as "a" and lock
    // the archive with the wrong one. The save fails instead.
    m_rule.archivePage.zipPassword = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    auto zeroInPassword = item(QStringLiteral("report.pdf"));
    EXPECT_EQ(m_context.SaveAttachmentZipped(*zeroInPassword, fake::ref(attachment("x"))), 0);
    // Both attachments fail before anything is sent.
    EXPECT_TRUE(archiver.seen().empty());
    EXPECT_EQ(tempLeftovers(), QStringList());
}

// The archiver program itself behind the window: the names the engine records are those the
// archive holds, whatever counter format the rule gives.
TEST_F(ZipSave, TheRecordedNamesAreThoseTheArchiveHolds) {
    ArchiverProgram archiver;
    ASSERT_TRUE(archiver.running());
    // Some of these cannot be used as they stand. The test does not say which text results, only
    // that engine and archiver arrive at the same one for each.
    const char* formats[] = {"", "%02d", "%2d", "%-3d", "_%04x", "%s", "(%d)"};
    for (const char* format : formats) {
        // Each format starts from an empty slate, or numbers from the last round would carry over.
        // The folder itself goes too and is not made again here, so the saves must cope with its
        // absence.
        QDir(m_target).removeRecursively();
        m_rule.fileRenamingPage.counterFormat = QString::fromUtf8(format);

        // One named archive: the second and third report.pdf are numbered by the archiver.
        m_rule.archivePage.zipNameVariable = QStringLiteral("Sender Name");
        QStringList recorded;
        for (int i = 0; i < 3; ++i) {
            auto data = item(QStringLiteral("report.pdf"));
            ASSERT_EQ(m_context.SaveAttachmentZipped(*data, fake::ref(attachment("x"))), 1) << format;
            EXPECT_EQ(data->GetZipName(), QStringLiteral("Ann Lee.zip")) << format;
            recorded.append(data->GetNewName());
        }
        auto zip = platform::zip::ZipArchive::open(m_target + QStringLiteral("/Ann Lee.zip"));
        ASSERT_TRUE(zip) << format;
        QStringList stored;
        for (int i = 0; i < zip->entryCount(); ++i) stored.append(zip->entry(i).name);
        // Compares the order as well: entries are expected in the sequence in which they were
        // added.
        EXPECT_EQ(stored, recorded) << format;
        // The return value is the number of duplicates dropped, so 0 means that the three names
        // differ. The call changes the list, which is why it comes after the comparison.
        EXPECT_EQ(recorded.removeDuplicates(), 0) << format;

        // One archive per entry: a taken archive name is numbered by the engine first.
        m_rule.archivePage.zipNameVariable.clear();
        QStringList archives;
        for (int i = 0; i < 2; ++i) {
            auto data = item(QStringLiteral("scan.jpg"));
            ASSERT_EQ(m_context.SaveAttachmentZipped(*data, fake::ref(attachment("y"))), 1) << format;
            archives.append(data->GetZipName());
            auto own = platform::zip::ZipArchive::open(m_target + QLatin1Char('/') + data->GetZipName());
            ASSERT_TRUE(own) << format;
            ASSERT_EQ(own->entryCount(), 1) << format;
            // The numbering done before sending has to show up inside the archive as well, not
            // just in the archive's own name.
            EXPECT_EQ(own->entry(0).name, data->GetNewName()) << format;
        }
        EXPECT_NE(archives.at(0), archives.at(1)) << format;
    }
    EXPECT_EQ(tempLeftovers(), QStringList());
}

}  // namespace
