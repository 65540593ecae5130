// The mail watcher in this process over a store of its own: a private program folder with its
// rule database (and run log), a fixture profile, rules stored as the main window program stores
// them, and the watcher's start-up run with scripted message boxes and a scripted modal loop.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

#include "ProcessExe/ItemsEventSink.h"
#include "ProcessExe/OutlookConnection.h"
#include "ProcessExe/ProcessExeApp.h"
#include "ProcessExe/ProcessExeDlg.h"
#include "common/rules/RuleRecord.h"
#include "platform/mailstore/testing/StoreFixture.h"
#include "platform/ui/MessageBox.h"

namespace watchertest {

using platform::mailstore::testing::FixtureAttachment;
using platform::mailstore::testing::FixtureMessage;
using platform::mailstore::testing::StoreFixture;

inline const QString kStore = QStringLiteral("Personal Folders");
inline const QString kInbox = QStringLiteral("Personal Folders\\Inbox");
inline const QString kProjects = QStringLiteral("Personal Folders\\Projects");
inline const QString kReports = QStringLiteral("Personal Folders\\Reports");
inline const QString kArchive = QStringLiteral("Personal Folders\\Archive");

FixtureAttachment File(const QString& name, const QByteArray& data = "contents");
FixtureMessage Mail(const QString& subject, QList<FixtureAttachment> attachments = {});

class WatcherTest : public ::testing::Test {
public:
    // Every folder above, each holding the given messages (the Inbox those of `inbox`).
    explicit WatcherTest(QList<FixtureMessage> inbox = {});
    ~WatcherTest() override;

    // A rule for automatic processing over the folders (paths as kInbox), saving every
    // attachment into its own folder below the test's target folder, with no change of flag.
    ST_RULE_INFO Rule(const QString& name, const QStringList& folders);
    // Stores the rule as a new rule; its id and priority are set.
    void Add(ST_RULE_INFO& rule);
    void SetProcessing(const ST_RULE_INFO& rule, bool automatic);
    QString TargetOf(const QString& ruleName) const;
    // The names of the files saved into the rule's folder.
    QStringList SavedBy(const QString& ruleName) const;

    // Runs the watcher's start-up; `body` runs with the dialog initialised (rules loaded, folders
    // hooked) in place of its modal loop.
    void RunWatcher(const std::function<void(CProcessExeApp&, CProcessExeDlg&)>& body);

    // The sinks of the running watcher.
    static ItemsEventSinkList Sinks(const CProcessExeApp& app);
    static std::shared_ptr<CItemsEventSink> SinkOf(const CProcessExeApp& app, const QString& folderPath);
    // One tick of the sink's poll timer, as the window layer delivers it.
    static void Poll(const CItemsEventSink& sink);

    // Delivers a message as a delivery agent does: written into the folder's tmp/ and renamed
    // into new/, without the mail store. The unique name's leading number orders it.
    void Deliver(const QString& folderPath, const FixtureMessage& message);
    // Removes the folder's message with this subject from disk.
    void Remove(const QString& folderPath, const QString& subject);
    // The message of the folder with this subject, read afresh.
    std::shared_ptr<platform::mailstore::Message> Find(const QString& folderPath,
                                                       const QString& subject) const;
    bool Processed(const QString& folderPath, const QString& subject) const;

    QString ProgramFolder() const { return m_program.path(); }
    QString DatabasePath() const { return m_database; }
    QString LogFolder() const;

    std::unique_ptr<StoreFixture> fx;
    platform::ui::ScriptedMessageBoxes boxes;

private:
    QTemporaryDir m_program;
    QTemporaryDir m_targets;
    QString m_database;
    std::optional<QByteArray> m_savedProgramDir;
    int m_delivered = 0;
};

}  // namespace watchertest
