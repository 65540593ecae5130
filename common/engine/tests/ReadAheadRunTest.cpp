// The folder run over a store that reads messages ahead on worker threads: what the rule does
// must be what it does reading each message only when it reaches it.
#include <QFileInfo>
#include <atomic>
#include <mutex>
#include <vector>

#include "common/engine/tests/RuleRunFixture.h"
#include "platform/mailstore/ReadAhead.h"
#include "platform/mailstore/testing/ReadAheadWatch.h"

namespace {

using namespace rulerun;
using platform::mailstore::ReadAheadLimits;
using platform::mailstore::setDefaultReadAheadLimits;

struct Limits {
    explicit Limits(const ReadAheadLimits& limits) { setDefaultReadAheadLimits(limits); }
    ~Limits() { setDefaultReadAheadLimits({}); }
};

void Replace(const QString& path, const QByteArray& bytes) {
    QFile file(path + QStringLiteral(".new"));
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    file.close();
    QFile::remove(path);
    file.rename(path);
}

// The saved files, and each Inbox message's subject, attachments and marker after the run.
QStringList Outcome(RuleRun& r) {
    QStringList out = Listing(r.target.path());
    auto inbox = r.fx.folder(kInbox);
    for (const QString& unique : inbox->messageNames()) {
        try {
            auto m = inbox->openMessage(unique);
            QString line = m->subject() + QLatin1Char(' ') + Status(*m);
            for (int i = 0; i < m->attachmentCount(); ++i)
                line += QLatin1Char(' ') + m->attachment(i)->fileName() +
                        (m->attachment(i)->isLink()
                             ? QStringLiteral("->") +
                                   QDir(r.target.path()).relativeFilePath(m->attachment(i)->linkPath())
                             : QString());
            out.append(line);
        } catch (const platform::mailstore::MailError&) {
            out.append(QStringLiteral("unreadable"));
        }
    }
    for (int row = 0; row < r.details.GetRowCount(); ++row)
        out.append(QStringLiteral("row ") + r.details.GetRow(row)->GetItem(3)->GetValue().toString());
    return out;
}

// Another program deletes one message and rewrites another. Read ahead, it does so to the first
// two messages read ahead, right after each was read (`victims` gets their places); read as
// they are reached, to the same messages before the run.
QStringList RunOver(bool readAhead, std::vector<int>& victims) {
    Limits limits(readAhead ? ReadAheadLimits{.messages = 4, .threads = 2} : ReadAheadLimits{.messages = 0});
    // Enough messages that the workers, however late they start, read two ahead of the run.
    QList<FixtureMessage> messages;
    for (int i = 0; i < 16; ++i)
        messages.append(i == 3 ? FixtureMessage{.raw = "garbage"}
                               : Mail(QStringLiteral("m%1").arg(i),
                                      {File(QStringLiteral("f%1.pdf").arg(i), QByteArray::number(i))}));
    RuleRun r(messages);
    r.rule.actionPage.deleteAttachments = 1;
    r.rule.actionPage.leaveShortcut = 1;
    const QString cur = r.fx.folder(kInbox)->directory() + QStringLiteral("/cur/");
    QStringList files;
    for (const QString& name : QDir(cur).entryList(QDir::Files, QDir::Name)) files.append(cur + name);
    EXPECT_EQ(files.size(), 16);
    const QByteArray changedText =
        StoreFixture::buildMessage(Mail("changed", {File("d.pdf", "DDDD")}), QDateTime::currentDateTime());
    auto change = [&](int index, bool first) {
        if (first)
            QFile::remove(files[index]);
        else
            Replace(files[index], changedText);
    };
    std::mutex mutex;
    ReadAheadWatch watch([&](const QString& unique) {
        const std::lock_guard lock(mutex);
        if (!readAhead || victims.size() == 2) return;
        for (int i = 0; i < files.size(); ++i)
            if (QFileInfo(files[i]).fileName().section(QLatin1Char(':'), 0, 0) == unique) {
                change(i, victims.empty());
                victims.push_back(i);
            }
    });
    if (!readAhead)
        for (size_t v = 0; v < victims.size(); ++v) change(victims[v], v == 0);
    r.run();
    EXPECT_EQ(ReadAheadWatch::runningWorkers(), 0);
    return Outcome(r);
}

TEST(ReadAheadRun, DoesWhatReadingEachMessageInTurnDoes) {
    std::vector<int> victims;
    const QStringList ahead = RunOver(true, victims);
    ASSERT_EQ(victims.size(), 2u) << "two messages were read ahead before the run reached them";
    EXPECT_EQ(RunOver(false, victims), ahead);
    const QString text = ahead.join(QLatin1Char('\n'));
    EXPECT_TRUE(ahead.contains(QStringLiteral("d.pdf 4"))) << text.toStdString();
    EXPECT_TRUE(ahead.contains(QStringLiteral("row changed"))) << text.toStdString();
    for (int v : victims) EXPECT_FALSE(text.contains(QStringLiteral("f%1.pdf ").arg(v))) << v;
    EXPECT_TRUE(ahead.contains(QStringLiteral("unreadable"))) << "the corrupt message stays as it was";
}

TEST(ReadAheadRun, AnAbortEndsTheRunAndItsWorkers) {
    Limits limits({.messages = 8, .threads = 2});
    constexpr int kMessages =
        24;  // the workers read ahead before the run is through, however late they start
    QList<FixtureMessage> messages;
    for (int i = 0; i < kMessages; ++i)
        messages.append(Mail(QStringLiteral("m%1").arg(i),
                             {File(QStringLiteral("f%1.bin").arg(i), QByteArray(20000, 'x'))}));
    RuleRun r(messages);
    r.rule.actionPage.deleteAttachments = 1;
    r.rule.actionPage.leaveShortcut = 1;
    std::atomic<bool> aborted{false};
    ReadAheadWatch watch([&](const QString&) {
        if (!aborted.exchange(true)) r.processor.runContext->RequestAbort();
    });
    r.run();
    EXPECT_EQ(ReadAheadWatch::runningWorkers(), 0);
    ASSERT_TRUE(aborted.load());
    EXPECT_LT(r.details.GetRowCount(), kMessages);
    // Every message either went through whole or is as it was.
    for (int i = 0; i < kMessages; ++i) {
        auto m = r.message(i);
        ASSERT_EQ(m->attachmentCount(), 1);
        const bool done = Status(*m) == kProcessedFlagSuccess;
        EXPECT_EQ(m->attachment(0)->isLink(), done) << i;
        EXPECT_EQ(QFile::exists(r.saved(QStringLiteral("f%1.bin").arg(i))), done) << i;
    }
}

}  // namespace
