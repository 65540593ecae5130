/*
 * Gives each test its own program folder with a rule database and a mail store of four folders,
 * and runs the watcher application against them. Rules are built by Rule and stored by Add,
 * usually before RunWatcher, which calls the test's body in place of the modal loop. Inside the
 * body, Deliver writes a mail into the store and Poll makes a sink look at its folder. Every rule
 * saves into a target folder named after it, so SavedBy can tell which rule handled an attachment.
 */
#include "ProcessExe/tests/WatcherFixture.h"

#include <QDateTime>
#include <QFile>

#include "common/control/ControlProtocol.h"
#include "common/engine/MessageMarkers.h"
#include "common/rules/RuleDatabase.h"
#include "common/rules/tests/RuleTestDatabase.h"
#include "platform/ui/Dialog.h"
#include "platform/win/Window.h"

namespace watchertest {

using namespace platform::mailstore::testing;

FixtureAttachment File(const QString& name, const QByteArray& data) {
    FixtureAttachment a;
    a.fileName = name;
    a.data = data;
    return a;
}

FixtureMessage Mail(const QString& subject, QList<FixtureAttachment> attachments) {
    FixtureMessage m;
    m.subject = subject;
    m.attachments = std::move(attachments);
    return m;
}

WatcherTest::WatcherTest(QList<FixtureMessage> inbox) {
    // What the program start wires up before the watcher runs.
    platform::ui::setProgramTitle(PRODUCT_TITLE);
    // Errors of the rule store come up as message boxes with the stop icon, which lets the tests
    // count and read them like any other box.
    CRuleDatabase::SetErrorDisplay(
        [](const QString& text) { platform::ui::AfxMessageBox(text, platform::ui::MB_ICONSTOP); });
    // The old value is kept only if there was one, so the destructor can tell an unset variable
    // from an empty one and restore either.
    if (qEnvironmentVariableIsSet("TAVRIN_PROGRAM_DIR")) m_savedProgramDir = qgetenv("TAVRIN_PROGRAM_DIR");
    qputenv("TAVRIN_PROGRAM_DIR", QFile::encodeName(m_program.path()));
    m_database = CreateRuleTestDatabase(m_program.path());
    fx = std::make_unique<StoreFixture>(
        QList<FixtureStore>{{.displayName = kStore,
                             .folders = {{.path = QStringLiteral("Inbox"), .messages = std::move(inbox)},
                                         {.path = QStringLiteral("Projects")},
                                         {.path = QStringLiteral("Reports")},
                                         {.path = QStringLiteral("Archive")}}}});
}

WatcherTest::~WatcherTest() {
    CRuleDatabase::SetErrorDisplay({});
    fx.reset();
    if (m_savedProgramDir)
        qputenv("TAVRIN_PROGRAM_DIR", *m_savedProgramDir);
    else
        qunsetenv("TAVRIN_PROGRAM_DIR");
}

// The name also serves as a directory name, so it must be valid as one, and two rules of the same
// name would share their saved files. The folders must exist in the fixture's store, which
// supplies their identifiers.
ST_RULE_INFO WatcherTest::Rule(const QString& name, const QStringList& folders) {
    ST_RULE_INFO rule;
    rule.generalPage.ruleName = name;
    rule.generalPage.automaticProcessing = 1;
    rule.targetPage.targetFolder = TargetOf(name);
    QDir().mkpath(TargetOf(name));
    rule.actionPage.flagColour = 8;
    for (const QString& path : folders) {
        ST_SELECTED_STORE_PATH_DEAILS source;
        source.folderPath = path;
        source.storeEntryId = fx->storeEntryId(kStore);
        source.folderEntryId = fx->folderEntryId(path);
        rule.sourceFolders.push_back(source);
    }
    return rule;
}

// Works on the caller's object, whose rule id SetProcessing and UpdateRule read later. A failed
// assertion leaves only this function, not the calling test.
void WatcherTest::Add(ST_RULE_INFO& rule) {
    CRuleDatabase database(m_program.path());
    ASSERT_EQ(database.AddRule(rule), 1);
}

// Changes the stored rule only; the caller's copy keeps its old flag. Its priority is written back
// along with the new setting.
void WatcherTest::SetProcessing(const ST_RULE_INFO& rule, bool automatic) {
    CRuleDatabase database(m_program.path());
    ASSERT_EQ(database.SetProcessingAndPriority(QString::number(rule.generalPage.ruleId), automatic ? 1 : 0,
                                                QString::number(rule.generalPage.priority)),
              1);
}

QString WatcherTest::TargetOf(const QString& ruleName) const { return m_targets.filePath(ruleName); }

// Sorted by name, so a comparison does not depend on the order in which files were saved.
QStringList WatcherTest::SavedBy(const QString& ruleName) const {
    return QDir(TargetOf(ruleName)).entryList(QDir::Files, QDir::Name);
}

QString WatcherTest::LogFolder() const { return m_program.filePath(QStringLiteral("Log/Automatic Process")); }

void WatcherTest::RunWatcher(const std::function<void(CProcessExeApp&, CProcessExeDlg&)>& body) {
    CProcessExeApp app;
    bool ran = false;
    // One scripted run stands in for one modal loop. The cast below relies on the main dialog
    // being the first to run modally.
    platform::ui::ScriptedModalRuns runs({[&](platform::ui::Dialog& dialog) {
        ran = true;
        body(app, static_cast<CProcessExeDlg&>(dialog));
    }});
    // False is the normal result here: the program is over once its dialog has closed. By then the
    // connection and the rules must have been released.
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(ran) << "the watcher ended before its loop";
    EXPECT_EQ(app.connection, nullptr);
    EXPECT_EQ(app.rules, nullptr);
}

// Returns a copy, so a caller that keeps it also keeps the sinks alive; tests that check for a
// release hold weak pointers instead.
ItemsEventSinkList WatcherTest::Sinks(const CProcessExeApp& app) {
    if (!app.connection || !app.connection->sinks) return {};
    return *app.connection->sinks;
}

std::shared_ptr<CItemsEventSink> WatcherTest::SinkOf(const CProcessExeApp& app, const QString& folderPath) {
    for (const auto& sink : Sinks(app))
        if (sink->GetFolderPath() == folderPath) return sink;
    return {};
}

// Sends the timer message directly, so a test need not wait for the interval and the poll is done
// when this returns.
void WatcherTest::Poll(const CItemsEventSink& sink) {
    ASSERT_NE(sink.GetSafeHwnd(), 0);
    platform::win::SendMessageW(sink.GetSafeHwnd(), platform::win::WM_TIMER, IDT_FOLDER_POLL, 0);
}

void WatcherTest::Deliver(const QString& folderPath, const FixtureMessage& message) {
    const QString dir = fx->folder(folderPath)->directory();
    // The counter is added to the clock so that mails delivered within one second still get rising
    // times: at second 1000, counts 1 and 2 give 1001 and 1002.
    const qint64 seconds = QDateTime::currentSecsSinceEpoch() + (++m_delivered);
    const QString unique =
        QStringLiteral("%1.M0P%2Q%3.delivery").arg(seconds).arg(::getpid()).arg(m_delivered);
    // Written under tmp and then renamed into new, as is usual for a Maildir, so a poll cannot
    // come upon a half-written mail.
    const QString temporary = dir + QStringLiteral("/tmp/") + unique;
    QFile file(temporary);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray bytes = StoreFixture::buildMessage(message, QDateTime::currentDateTime());
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    ASSERT_TRUE(QFile::rename(temporary, dir + QStringLiteral("/new/") + unique));
}

// Opens the messages one by one and returns the first with this subject, or null, so tests should
// give their mails distinct subjects.
std::shared_ptr<platform::mailstore::Message> WatcherTest::Find(const QString& folderPath,
                                                                const QString& subject) const {
    auto folder = fx->folder(folderPath);
    for (const QString& unique : folder->messageNames()) {
        auto message = folder->openMessage(unique);
        if (message->subject() == subject) return message;
    }
    return {};
}

void WatcherTest::Remove(const QString& folderPath, const QString& subject) {
    auto message = Find(folderPath, subject);
    ASSERT_TRUE(message) << subject.toStdString();
    ASSERT_TRUE(QFile::remove(message->filePath()));
}

// False for a missing mail as well as for one without the property, so a false result alone does
// not show that the mail is there.
bool WatcherTest::Processed(const QString& folderPath, const QString& subject) const {
    auto message = Find(folderPath, subject);
    return message &&
           message->namedProperty(QString::fromLatin1(PublicStrings), QStringLiteral("WOLPProcStatus"))
                   .value_or(QString()) == kProcessedFlagSuccess;
}

}  // namespace watchertest
