/*
 * Builds the mail data for the run-now tests and hooks into the session class to observe logons.
 * The stores are filled once in the constructor, and source() looks up the identifiers that
 * SaveRule's folder lists need. LogonCounter swaps the registered session class for one that
 * counts and then forwards to the real session, so it must exist before the code under test
 * creates its session. WaitFor ties these together by polling a condition while events keep
 * running.
 */
#include "VelkoRunNowPro/tests/RunNowFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "platform/com/Dispatch.h"
#include "platform/redemption/Rdo_p.h"
#include "platform/redemption/Redemption.h"

using namespace platform::mailstore::testing;
using platform::com::DISPID;
using platform::com::InvokeKind;
using platform::com::Variant;

namespace {

// The content is derived from the subject, so the mail "Offer" carries the bytes "attachment of
// Offer" and messages with different subjects have different attachments.
FixtureMessage Mail(const QString& subject, const QString& file) {
    FixtureMessage m;
    m.subject = subject;
    FixtureAttachment a;
    a.fileName = file;
    a.data = "attachment of " + subject.toUtf8();
    m.attachments = {a};
    return m;
}

}  // namespace

// The subject with angle brackets and an ampersand is there for the export test, which checks how
// such characters reach the HTML report. Message counts matter too: tests expect texts such as "2
// of 2" for the first Inbox.
RunNowStores::RunNowStores()
    : fx({{.displayName = kMailboxA,
           .folders = {{.path = QStringLiteral("Inbox"),
                        .messages = {Mail(QStringLiteral("Invoice March"), QStringLiteral("march.pdf")),
                                     Mail(QStringLiteral("Re: <urgent> Q&A"), QStringLiteral("qa.txt"))}},
                       {.path = QStringLiteral("Sent"),
                        .messages = {Mail(QStringLiteral("Offer"), QStringLiteral("offer.pdf"))}},
                       {.path = QStringLiteral("Drafts"),
                        .messages = {Mail(QStringLiteral("Draft"), QStringLiteral("draft.doc"))}},
                       {.path = QStringLiteral("Projects")}}},
          {.displayName = kMailboxB,
           .folders = {{.path = QStringLiteral("Inbox"),
                        .messages = {Mail(QStringLiteral("Photos"), QStringLiteral("photo.jpg"))}}},
           .isDefault = false}}) {}

ST_SELECTED_STORE_PATH_DEAILS RunNowStores::source(const QString& path) const {
    ST_SELECTED_STORE_PATH_DEAILS s;
    s.SetFolderPath(path);
    // The store is named by the part before the first backslash, so "Mailbox A\Inbox" looks up
    // "Mailbox A"; the folder is looked up by the whole path.
    s.SetStoreEntryID(fx.storeEntryId(path.section(QLatin1Char('\\'), 0, 0)));
    s.SetFolderEntryID(fx.folderEntryId(path));
    return s;
}

// Only builds the rule in memory and hands ownership to the caller. A test that needs it in a
// database must add it itself.
std::unique_ptr<ST_RULE_INFO> SaveRule(const QString& name, const QString& target,
                                       const SourceFolderList& sources) {
    auto rule = std::make_unique<ST_RULE_INFO>();
    rule->generalPage.ruleName = name;
    rule->targetPage.targetFolder = target;
    rule->actionPage.flagColour = 8;
    rule->sourceFolders = sources;
    return rule;
}

// Held by shared pointer by the counter, the registered factory and each session. The count is
// atomic because the logging-on thread raises it while the test thread reads it.
struct LogonCounter::State {
    std::atomic<int> logons{0};
    std::function<void(int)> onLogon;
};

namespace {

// The session of the session library, with its logons counted.
class CountingSession : public platform::com::Dispatch {
public:
    CountingSession(std::shared_ptr<LogonCounter::State> state)
        : m_state(std::move(state)), m_inner(std::make_shared<platform::redemption::RdoSession>()) {}
    Variant invoke(DISPID id, InvokeKind kind, const std::vector<Variant>& args) override {
        // Only a method call with dispatch id 4 counts as a logon. The count rises before the
        // callback runs, so a test can see logons() reach 1 while the callback still blocks and
        // holds back the real logon.
        if (id == 4 && kind == InvokeKind::Method) {
            const int n = ++m_state->logons;
            if (m_state->onLogon) m_state->onLogon(n);
        }
        return m_inner->invoke(id, kind, args);
    }

private:
    std::shared_ptr<LogonCounter::State> m_state;
    std::shared_ptr<platform::com::Dispatch> m_inner;
};

}  // namespace

// m_logons refers into the state, so m_state must stay declared before it in the class. The
// callback is stored before the class is registered, so no session can start without it. The
// factory captures the state and not this, which lets a session outlive the counter.
LogonCounter::LogonCounter(std::function<void(int)> onLogon)
    : m_state(std::make_shared<State>()), m_logons(m_state->logons) {
    m_state->onLogon = std::move(onLogon);
    std::shared_ptr<State> state = m_state;
    platform::com::registerClass(QString::fromLatin1(platform::redemption::SessionProgId),
                                 [state] { return std::make_shared<CountingSession>(state); });
}

// Registers the plain session again, whatever was registered before, so counters must not be
// nested. Sessions made earlier keep counting into the state they hold.
LogonCounter::~LogonCounter() {
    platform::com::registerClass(QString::fromLatin1(platform::redemption::SessionProgId),
                                 [] { return std::make_shared<platform::redemption::RdoSession>(); });
}

// The condition is tested before the clock, so one that already holds succeeds even with a limit
// of 0. Call it on the GUI thread: running events here is what lets the worker's messages reach
// the window.
bool WaitFor(const std::function<bool()>& condition, int milliseconds) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > milliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}
