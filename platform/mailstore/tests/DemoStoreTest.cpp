#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/mailstore/MailStore.h"

using namespace platform::mailstore;

namespace {
QString program() { return qEnvironmentVariable("TAVRIN_PROGRAM_DIR") + QStringLiteral("/TavrinDemoStore"); }

int run(const QString& config) {
    QProcess p;
    p.start(program(), {config});
    if (!p.waitForFinished(60000)) {
        p.kill();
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
            ++files;
            if (!a->contentId().isEmpty()) ++inlineImages;
            if (a->type() == EmbeddedMessage) ++embedded;
            for (QChar c : a->fileName())
                if (c.unicode() > 127) {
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
    python.start(QStringLiteral("python3"),
                 QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + paths);
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.readAllStandardOutput().trimmed(), QByteArray("0"))
        << python.readAllStandardError().toStdString();

    // A second run finds the profile and changes nothing.
    const QStringList before = inbox->messageNames();
    ASSERT_EQ(run(config.path()), 0);
    EXPECT_EQ(inbox->messageNames(), before);
}
}  // namespace
