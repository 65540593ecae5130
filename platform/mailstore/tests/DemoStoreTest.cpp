/*
 * Runs the demo store program as a child process and checks its exit code and the files it leaves
 * behind. The tests give it a temporary config folder, then open the written profile and stores
 * through the mail store library, and one also has Python's mail parser read the messages. The
 * forward test needs a first plain run, because that run creates the profile and the Inbox that
 * forwarding works on.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "platform/mailstore/MailStore.h"
#include "platform/mailstore/Submission.h"

using namespace platform::mailstore;

namespace {
// The folder comes from the environment. If the variable is unset the path becomes
// "/TavrinDemoStore", and where no such program exists the start fails and run() returns -1.
QString program() { return qEnvironmentVariable("TAVRIN_PROGRAM_DIR") + QStringLiteral("/TavrinDemoStore"); }

// An empty config passes no argument at all, which makes the program choose its default folder. A
// start failure or a timeout gives -1, which differs from both the 0 and the 1 that the tests
// expect, so neither can pass for a success or a refusal.
int run(const QString& config, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program(), config.isEmpty() ? QStringList() : QStringList{config});
    if (!p.waitForFinished(60000)) {
        p.kill();
        // Waits for the killed child to be reaped, so that the QProcess is not destroyed while its
        // program still runs.
        p.waitForFinished(5000);
        return -1;
    }
    return p.exitCode();
}

TEST(DemoStore, WritesARealisticProfileOnceAndLeavesItAloneAfterwards) {
    QTemporaryDir config;
    ASSERT_EQ(run(config.path()), 0);
    const QString profilePath = config.path() + QStringLiteral("/profile.ini");
    auto profile = Profile::load(profilePath);
    ASSERT_TRUE(profile);
    ASSERT_EQ(profile->stores.size(), 2);
    auto store = Store::open(profile->stores[0], profilePath);
    auto inbox = store->folderByNames({QStringLiteral("Inbox")});
    ASSERT_TRUE(inbox);
    int inlineImages = 0, embedded = 0, nonAscii = 0, files = 0;
    for (const QString& unique : inbox->messageNames()) {
        auto m = inbox->openMessage(unique);
        for (int i = 0; i < m->attachmentCount(); ++i) {
            auto a = m->attachment(i);
            // Counts attachments of every sort, so an inline image or an embedded message is
            // included here as well as in its own counter.
            ++files;
            if (!a->contentId().isEmpty()) ++inlineImages;
            if (a->type() == EmbeddedMessage) ++embedded;
            for (QChar c : a->fileName())
                if (c.unicode() > 127) {
                    // The break makes this count names, not characters: "Übersicht März.xlsx"
                    // would add one, not two.
                    ++nonAscii;
                    break;
                }
        }
    }
    EXPECT_EQ(inlineImages, 1);
    EXPECT_EQ(embedded, 1);
    EXPECT_GE(nonAscii, 1);
    EXPECT_GE(files, 4);
    EXPECT_FALSE(loadAddressBook(Profile::resolve(profilePath, profile->addressBookPath)).isEmpty());

    // Other mail tools read every demo message without a defect.
    const char* script = R"(
import email, email.policy, sys
bad = 0
for path in sys.argv[1:]:
    with open(path, 'rb') as f:
        msg = email.message_from_binary_file(f, policy=email.policy.default)
    bad += len(msg.defects) + sum(len(p.defects) for p in msg.walk())
print(bad)
)";
    QStringList paths;
    for (const QString& unique : inbox->messageNames()) paths.append(inbox->openMessage(unique)->filePath());
    QProcess python;
    // With -c, Python puts "-c" in sys.argv[0], so the message paths start at sys.argv[1], where
    // the script's loop begins.
    python.start(QStringLiteral("python3"),
                 QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + paths);
    ASSERT_TRUE(python.waitForFinished(30000));
    // A script that fails with an exception prints no number, so it fails this comparison too, and
    // its error text is shown.
    EXPECT_EQ(python.readAllStandardOutput().trimmed(), QByteArray("0"))
        << python.readAllStandardError().toStdString();

    // A second run finds the profile and changes nothing.
    const QStringList before = inbox->messageNames();
    ASSERT_EQ(run(config.path()), 0);
    // Equal lists show that the second run neither added, removed nor renamed an Inbox message;
    // the text of the messages is not compared.
    EXPECT_EQ(inbox->messageNames(), before);
}
// Uses lstat, so for a link it reports the link itself and not its target. A path that cannot be
// read gives 0, which cannot be mistaken for the expected 0700.
mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// The profile holds the user's mail paths and address book: its folder is private to the user
// however it was named, and a folder that is a link to somewhere else is not written through.
TEST(DemoStore, TheProfileFolderIsPrivateAndALinkedOneIsRefused) {
    QTemporaryDir root;
    const QString elsewhere = root.path() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString loose = root.path() + QStringLiteral("/loose");
    ASSERT_TRUE(QDir().mkpath(loose));
    // Set explicitly because the mode that mkpath gives depends on the umask of whoever runs the
    // tests.
    ASSERT_EQ(::chmod(QFile::encodeName(loose).constData(), 0755), 0);
    const QString link = root.path() + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(elsewhere, link));
    // Taken before the program runs, so the refused cases can show that the link's target kept its
    // permissions.
    const mode_t elsewhereMode = modeOf(elsewhere);

    struct Case {
        const char* name;
        QString argument;   // empty: the default config folder
        QString configDir;  // TAVRIN_CONFIG_DIR
        QString written;    // the folder that gets the profile; empty: refused
    } cases[] = {
        {"default folder made new",
         {},
         root.path() + QStringLiteral("/new/tavrin"),
         root.path() + QStringLiteral("/new/tavrin")},
        {"named folder made new",
         root.path() + QStringLiteral("/named"),
         {},
         root.path() + QStringLiteral("/named")},
        {"loose folder tightened", loose, {}, loose},
        {"default folder is a link", {}, link, {}},
        {"named folder is a link", link, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from a fresh copy for each case, so a TAVRIN_CONFIG_DIR set by one case does not
        // carry over to the next.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!c.configDir.isEmpty()) env.insert(QStringLiteral("TAVRIN_CONFIG_DIR"), c.configDir);
        const int code = run(c.argument, env);
        if (c.written.isEmpty()) {
            // Exactly 1 is required, not just a failure: a hang or a failed start gives -1 and
            // must not count as a refusal.
            EXPECT_EQ(code, 1);
            EXPECT_FALSE(QFileInfo::exists(elsewhere + QStringLiteral("/profile.ini")));
            EXPECT_TRUE(QDir(elsewhere).isEmpty());
            EXPECT_EQ(modeOf(elsewhere), elsewhereMode) << "the link's target is left as it was";
            continue;
        }
        EXPECT_EQ(code, 0);
        // For the loose folder this means that 0755 was narrowed to 0700 although the folder
        // already existed.
        EXPECT_EQ(modeOf(c.written), mode_t(0700));
        EXPECT_TRUE(QFileInfo::exists(c.written + QStringLiteral("/profile.ini")));
    }
}

}  // namespace

namespace {

// Does the same as run() for the forward command, with the same time limit and the same -1, but
// leaves the child the test's own environment.
int runForward(const QStringList& arguments) {
    QProcess p;
    p.start(program(), QStringList{QStringLiteral("forward")} + arguments);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        return -1;
    }
    return p.exitCode();
}

TEST(DemoStore, ForwardQueuesACompleteSubmittedForwardAndRefusesAMissingFolder) {
    QTemporaryDir config;
    ASSERT_EQ(run(config.path()), 0);
    const QString profilePath = config.path() + QStringLiteral("/profile.ini");
    // Both refusals come before the Outbox check below, so that check also shows that a refused
    // call queued nothing.
    EXPECT_EQ(runForward({QStringLiteral("No such folder"), config.path()}), 1);
    EXPECT_EQ(runForward({}), 1);
    auto store = Store::open(Profile::load(profilePath)->stores[0], profilePath);
    const auto outboxBefore = store->folderByNames({QStringLiteral("Outbox")});
    // The Outbox may not exist yet, so a null folder is as good as an empty one. That is also why
    // it is looked up again after the forward.
    EXPECT_TRUE(!outboxBefore || outboxBefore->messageNames().isEmpty());

    ASSERT_EQ(runForward({QStringLiteral("Inbox"), config.path()}), 0);
    const auto outbox = store->folderByNames({QStringLiteral("Outbox")});
    ASSERT_TRUE(outbox);
    const QStringList queued = outbox->messageNames();
    ASSERT_EQ(queued.size(), 1);
    EXPECT_TRUE(IsSubmitted(*outbox, queued[0]));
    const auto forward = outbox->openMessage(queued[0]);
    EXPECT_TRUE(forward->subject().startsWith(QStringLiteral("FW: ")));
}

}  // namespace
