// Test support for the run-now program: fixture stores with two mailboxes, a rule database of
// the test's own, rules over chosen source folders, and a count of the worker's logons.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <memory>

#include "common/control/HandOverFile.h"
#include "common/engine/RunContext.h"
#include "common/rules/RuleRecord.h"
#include "platform/mailstore/testing/StoreFixture.h"

// Two stores: "Mailbox A" (Inbox 2 messages, Sent 1, Drafts 1, Projects empty) and
// "Mailbox B" (Inbox 1); every message has one attachment.
class RunNowStores {
public:
    RunNowStores();
    // The source folder entry for a path such as "Mailbox A\Inbox": both identifiers as the
    // fixture gives them.
    ST_SELECTED_STORE_PATH_DEAILS source(const QString& path) const;
    platform::mailstore::testing::StoreFixture fx;
};

// A save-everything rule into its own target folder over the given source folders.
std::unique_ptr<ST_RULE_INFO> SaveRule(const QString& name, const QString& target,
                                       const SourceFolderList& sources);

// Counts the logons of every session the process creates while it lives; `onLogon` runs on the
// logging-on thread with the logon's number (from 1), before the logon itself.
class LogonCounter {
public:
    explicit LogonCounter(std::function<void(int)> onLogon = {});
    ~LogonCounter();
    int logons() const { return m_logons; }

    struct State;

private:
    std::shared_ptr<State> m_state;
    std::atomic<int>& m_logons;
};

// Waits, running the GUI thread's events, until the condition holds or the time is up.
bool WaitFor(const std::function<bool()>& condition, int milliseconds = 20000);

inline const QString kMailboxA = QStringLiteral("Mailbox A");
inline const QString kMailboxB = QStringLiteral("Mailbox B");
