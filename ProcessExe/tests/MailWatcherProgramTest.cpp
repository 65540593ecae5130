// The real mail watcher and zip archiver, started from a program folder of the test's own with
// its rule database, over a fixture profile; mail is delivered into the watched folder by this
// process as a delivery agent delivers it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <functional>

#include "common/control/ControlProtocol.h"
#include "common/rules/RuleDatabase.h"
#include "common/rules/tests/RuleTestDatabase.h"
#include "platform/mailstore/testing/StoreFixture.h"
#include "platform/win/Window.h"

using namespace platform::mailstore::testing;
namespace win = platform::win;

namespace {

const QString kStore = QStringLiteral("Personal Folders");
const QString kInbox = QStringLiteral("Personal Folders\\Inbox");

// Polls `done` until it holds or the deadline passes.
bool WaitFor(const std::function<bool()>& done, int milliseconds = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        // Tested only after the condition has failed, so the condition is tried at least once,
        // however short the limit.
        if (timer.elapsed() > milliseconds) return false;
        QThread::msleep(50);
    }
    return true;
}

// The id starts at 0, and the callers take 0 for no process.
win::DWORD ProcessOf(win::HWND hwnd) {
    win::DWORD pid = 0;
    win::GetWindowThreadProcessId(hwnd, &pid);
    return pid;
}

// Each test gets a program folder, a target folder and a mail store of its own. SetUp has
// everything on disk before a watcher starts, because the watcher is a separate process and gets
// the rule and the mail only from there.
class MailWatcherProgram : public ::testing::Test {
protected:
    void SetUp() override {
        const QString built = qEnvironmentVariable(
            "TAVRIN_PROGRAM_DIR", QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"));
        // Links, not copies: the programs appear side by side in the test's folder, next to the
        // rule database created below.
        for (const char* program : {"TavrinProcessExe", "TavrinZipCompression"})
            ASSERT_TRUE(QFile::link(QDir(built).absoluteFilePath(QString::fromLatin1(program)),
                                    m_program.filePath(QString::fromLatin1(program))));
        ASSERT_FALSE(CreateRuleTestDatabase(m_program.path()).isEmpty());
        fx = std::make_unique<StoreFixture>(
            QList<FixtureStore>{{.displayName = kStore,
                                 .folders = {{.path = QStringLiteral("Inbox"),
                                              .messages = {Mail(QStringLiteral("there before"))}}}}});

        ST_RULE_INFO rule;
        rule.generalPage.ruleName = QStringLiteral("Watched");
        // This mark is what makes the watcher load the rule; a rule without it leaves its folder
        // unwatched.
        rule.generalPage.automaticProcessing = 1;
        rule.targetPage.targetFolder = m_target.path();
        rule.actionPage.flagColour = 8;
        rule.actionPage.deleteAttachments = 1;
        // Together with deleteAttachments this leaves a link in the message where the attachment
        // was, which Changed() later looks for.
        rule.actionPage.leaveShortcut = 1;
        ST_SELECTED_STORE_PATH_DEAILS source;
        source.folderPath = kInbox;
        // The ids come from the fixture, so they can be read only after the store has been built
        // above.
        source.storeEntryId = fx->storeEntryId(kStore);
        source.folderEntryId = fx->folderEntryId(kInbox);
        rule.sourceFolders.push_back(source);
        CRuleDatabase database(m_program.path());
        ASSERT_EQ(database.AddRule(rule), 1);
    }

    void TearDown() override {
        // The watchers go first: a living one would start a new archiver at its next watchdog
        // tick, within five seconds of the old one's end.
        for (QProcess* p : {&m_watcher, &m_second}) Stop(*p);
        // The archiver was started by the watcher, not by this process: ended by its id.
        if (const win::HWND archiver = win::FindWindowW(QString(), CAPTION_ZIP_COMPRESSION)) {
            // Read while the window is still there, since its owner cannot be looked up once it
            // has closed.
            const win::DWORD pid = ProcessOf(archiver);
            win::PostMessageW(archiver, win::WM_CLOSE, 0, 0);
            // Killed only if the window outlives the ten seconds. The check for 0 matters, because
            // kill with process id 0 signals the whole process group, this test included.
            if (!WaitFor([&] { return win::FindWindowW(QString(), CAPTION_ZIP_COMPRESSION) == 0; }, 10000) &&
                pid != 0)
                ::kill(pid_t(pid), SIGKILL);
        }
    }

    // The attachment holds its own subject as data, so no two messages with different subjects
    // carry the same content.
    static FixtureMessage Mail(const QString& subject) {
        FixtureMessage m;
        m.subject = subject;
        m.attachments = {
            FixtureAttachment{.fileName = subject + QStringLiteral(".pdf"), .data = subject.toUtf8()}};
        return m;
    }

    void Start(QProcess& process) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Points the child at the test's folder, where the rule database is, rather than at the
        // folder the links lead to.
        env.insert(QStringLiteral("TAVRIN_PROGRAM_DIR"), m_program.path());
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(m_program.filePath(QStringLiteral("TavrinProcessExe")), {});
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    // Starts the watcher and waits until its loop runs: its folders are hooked by then.
    void StartWatcher() {
        Start(m_watcher);
        ASSERT_TRUE(WaitFor([&] { return Watcher() != 0; })) << "no watcher window";
        // The window can be found before OnInitDialog has hooked the folders. A sent WM_NULL does
        // nothing, but it is answered only when the window takes messages, so its return marks the
        // end of the start-up.
        win::SendMessageW(Watcher(), win::WM_NULL, 0, 0);
    }

    static void Stop(QProcess& process) {
        if (process.state() == QProcess::NotRunning) return;
        // The caption alone is not enough: a second watcher may have no window of its own, and the
        // close would then hit the first one.
        if (const win::HWND hwnd = win::FindWindowW(QString(), CAPTION_MAIL_WATCHER);
            hwnd != 0 && ProcessOf(hwnd) == win::DWORD(process.processId()))
            win::PostMessageW(hwnd, win::WM_CLOSE, 0, 0);
        // A process that does not follow the close in ten seconds is killed, so that it cannot
        // disturb the next test.
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    static win::HWND Watcher() { return win::FindWindowW(QString(), CAPTION_MAIL_WATCHER); }

    void Deliver(const FixtureMessage& message) {
        const QString dir = fx->folder(kInbox)->directory();
        // Time, process id and a counter; the counter keeps two deliveries within one second
        // apart.
        const QString unique = QStringLiteral("%1.M0P%2Q%3.delivery")
                                   .arg(QDateTime::currentSecsSinceEpoch())
                                   .arg(::getpid())
                                   .arg(++m_n);
        // Written in tmp and moved to new only when complete, as is the rule for a Maildir. The
        // rename is a single step, so the watcher can never count or read half a message.
        QFile file(dir + QStringLiteral("/tmp/") + unique);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray bytes = StoreFixture::buildMessage(message, QDateTime::currentDateTime());
        ASSERT_EQ(file.write(bytes), bytes.size());
        file.close();
        ASSERT_TRUE(QFile::rename(file.fileName(), dir + QStringLiteral("/new/") + unique));
    }

    QStringList Saved() const { return QDir(m_target.path()).entryList(QDir::Files, QDir::Name); }

    // The message now carries a link to its saved attachment in place of the attachment.
    bool Changed(const QString& subject) const {
        auto folder = fx->folder(kInbox);
        for (const QString& unique : folder->messageNames()) {
            auto message = folder->openMessage(unique);
            // The first message with this subject decides, so the tests give each message a
            // subject of its own.
            if (message->subject() != subject) continue;
            return message->attachmentCount() == 1 && message->attachment(0)->isLink() &&
                   message->attachment(0)->linkPath() == m_target.filePath(subject + QStringLiteral(".pdf"));
        }
        return false;
    }

    // Waits for the change in the message, not for the file. The message is rewritten to link to
    // the saved file, so the target folder is compared after the processing has got that far.
    void ExpectProcessed(const QString& subject, const QStringList& savedSoFar) {
        Deliver(Mail(subject));
        EXPECT_TRUE(WaitFor([&] { return Changed(subject); })) << subject.toStdString();
        EXPECT_EQ(Saved(), savedSoFar);
    }

    std::unique_ptr<StoreFixture> fx;
    QProcess m_watcher;
    QProcess m_second;
    QTemporaryDir m_program;
    QTemporaryDir m_target;
    int m_n = 0;
};

// After the restart, first and second are in the folder when it is hooked, just like the message
// from SetUp. Only third may be processed then, although the new process has no memory of the
// earlier run.
TEST_F(MailWatcherProgram, DeliveredMailIsProcessedOnceAlsoAcrossARestart) {
    StartWatcher();
    ExpectProcessed(QStringLiteral("first"), {QStringLiteral("first.pdf")});
    // By the time the second is done the first has been past several polls.
    ExpectProcessed(QStringLiteral("second"), {QStringLiteral("first.pdf"), QStringLiteral("second.pdf")});

    win::PostMessageW(Watcher(), win::WM_CLOSE, 0, 0);
    ASSERT_TRUE(m_watcher.waitForFinished(15000));
    EXPECT_EQ(m_watcher.exitCode(), 0);
    StartWatcher();
    ExpectProcessed(QStringLiteral("third"),
                    {QStringLiteral("first.pdf"), QStringLiteral("second.pdf"), QStringLiteral("third.pdf")});
    // Checked at the end, after two starts and several polls, each of which could have taken the
    // old message for new.
    EXPECT_FALSE(Changed(QStringLiteral("there before")));
    EXPECT_FALSE(QFile::exists(m_target.filePath(QStringLiteral("there before.pdf"))));
}

TEST_F(MailWatcherProgram, KeepsTheArchiverRunsOnceAndEndsOnClose) {
    StartWatcher();
    win::HWND archiver = 0;
    // The handle is stored inside the condition, so the window that ended the wait is the very one
    // used below.
    ASSERT_TRUE(
        WaitFor([&] { return (archiver = win::FindWindowW(QString(), CAPTION_ZIP_COMPRESSION)) != 0; }));
    const win::DWORD killed = ProcessOf(archiver);
    ASSERT_NE(killed, 0u);
    // SIGKILL gives the archiver no chance to do anything at its end, so only the watchdog can
    // bring it back. Its tick of five seconds fits well into the thirty of the wait.
    ASSERT_EQ(::kill(pid_t(killed), SIGKILL), 0);
    EXPECT_TRUE(WaitFor([&] {
        const win::HWND now = win::FindWindowW(QString(), CAPTION_ZIP_COMPRESSION);
        // A window alone could still be that of the killed process; another process id proves a
        // new start.
        return now != 0 && ProcessOf(now) != killed;
    })) << "the archiver was not started again";

    // Started while the first one runs, the second must end by itself with code 0 and leave the
    // watcher window to the first process.
    Start(m_second);
    EXPECT_TRUE(m_second.waitForFinished(15000));
    EXPECT_EQ(m_second.exitCode(), 0);
    EXPECT_EQ(ProcessOf(Watcher()), win::DWORD(m_watcher.processId()));

    win::PostMessageW(Watcher(), win::WM_CLOSE, 0, 0);
    ASSERT_TRUE(m_watcher.waitForFinished(15000));
    // Asked before the exit code, which means something only when the process did not crash.
    EXPECT_EQ(m_watcher.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_watcher.exitCode(), 0);
    EXPECT_EQ(Watcher(), 0);
}

}  // namespace
