// The folder run's loop, gate and progress cells over scripted messages without attachments, so
// that every message is examined and none is processed.
#include <gtest/gtest.h>

#include "common/control/HandOverFile.h"
#include "common/engine/FolderRun.h"
#include "common/engine/MessageMarkers.h"
#include "common/engine/OutlookMailProcessor.h"
#include "common/outlook/OrbanelOutlookFile.h"
#include "platform/redemption/RdoDispIds.h"
#include "platform/ui/Grid.h"
#include "testsupport/FakeDispatch.h"

using platform::com::InvokeKind;
using platform::com::Variant;
using platform::ui::CBCGPGridCtrl;
using platform::ui::CBCGPGridRow;
using namespace platform::redemption;

namespace {

// An Inbox of fake dispatch objects that tallies what a run does to it. A read of a message's
// attachments is the sign that it got past the gate. The handlers hold a pointer to this object,
// so it must stay in place and alive while a run uses it.
struct ScriptedFolder {
    std::vector<std::shared_ptr<fake::Object>> messages;
    std::vector<int> saves;
    std::shared_ptr<fake::Object> folder = fake::make();
    // Called with the message's number from 1, in the middle of the run, as its attachments are
    // read. gateReads takes an index from 0, so its 3 is message 4 here.
    std::function<void(int)> onExamine;

    // Both lists may be shorter than count: a message past the end of statuses has no status, and
    // one past the end of unread gets no unread property set up. In unread, 1 is unread, 0 is read
    // and a negative value makes the read fail.
    ScriptedFolder(int count, const std::vector<QString>& statuses = {},
                   const std::vector<int>& unread = {}) {
        std::vector<fake::DispatchRef> refs;
        saves.assign(size_t(count), 0);
        for (int i = 0; i < count; ++i) {
            auto m = fake::make();
            const QString status = i < int(statuses.size()) ? statuses[size_t(i)] : QString();
            // Name lookups all give the same id, and the fields read ignores which id it is asked
            // for, so whatever field is read returns the status.
            m->on(DISPID_MESSAGE_GETIDSFROMNAMES, InvokeKind::Method,
                  [](const std::vector<Variant>&) { return Variant::fromI4(0x80010000); });
            m->on(DISPID_MESSAGE_FIELDS, InvokeKind::PropertyGet, [status](const std::vector<Variant>&) {
                return status.isEmpty() ? Variant() : Variant::fromString(status);
            });
            if (i < int(unread.size()) && unread[size_t(i)] >= 0)
                m->get(DISPID_MESSAGE_UNREAD, Variant::fromBool(unread[size_t(i)] == 1));
            else if (i < int(unread.size()))
                m->fail(DISPID_MESSAGE_UNREAD, InvokeKind::PropertyGet);
            // No attachments: processing gives 0 and changes nothing.
            m->on(DISPID_MESSAGE_ATTACHMENTS, InvokeKind::PropertyGet,
                  [this, i](const std::vector<Variant>&) {
                      if (onExamine) onExamine(i + 1);
                      return Variant();
                  });
            m->on(DISPID_MESSAGE_SAVE, InvokeKind::Method, [this, i](const std::vector<Variant>&) {
                ++saves[size_t(i)];
                return Variant();
            });
            messages.push_back(m);
            refs.push_back(fake::ref(m));
        }
        folder->getText(DISPID_FOLDER_FOLDERPATH, QStringLiteral("\\\\Personal Folders\\Inbox"));
        items = fake::collection(refs, DISPID_ITEMS_COUNT, DISPID_ITEMS_ITEM);
        folder->get(DISPID_FOLDER_ITEMS, Variant::fromDispatch(fake::ref(items)));
    }
    std::shared_ptr<fake::Object> items;
    int gateReads(int i) const {
        return messages[size_t(i)]->callCount(DISPID_MESSAGE_ATTACHMENTS, InvokeKind::PropertyGet);
    }
};

// A processor, session and summary row wired together by plain pointers. The rule and options are
// declared before the processor that points at them, so they are destroyed after it.
struct FolderRunFixture {
    ST_RULE_INFO rule;
    ST_RUN_OPTIONS options;
    COutlookMailProcessor processor;
    COrbanelOutlookFile session;
    CBCGPGridCtrl summary;
    std::unique_ptr<CBCGPGridRow> ownedRow;
    CBCGPGridRow* row = nullptr;
    std::vector<int> progress;

    FolderRunFixture() {
        processor.rule = &rule;
        processor.runContext->runOptions = &options;
        options.ignoreProcessed = 0;
        session.processor = &processor;
        for (int c = 0; c < 5; ++c) summary.InsertColumn(c, QString::number(c), 50);
        // The row moves into the grid, so the pointer to it has to be taken from there afterwards.
        // Cell 2 is the text, 3 the progress in percent and 4 the processed count.
        auto r = summary.CreateRow(5);
        r->ReplaceItem(3, std::make_unique<platform::ui::CProgressItem>());
        platform::ui::SetGridItemInt(r->GetItem(3), 0);
        platform::ui::SetGridItemInt(r->GetItem(4), 0);
        summary.AddRow(std::move(r));
        row = summary.GetRow(0);
    }
    QString text(int cell) const { return row->GetItem(cell)->GetValue().toString(); }
    int value(int cell) const { return row->GetItem(cell)->GetValue().toI4(); }
    // Samples the progress cell as messages are examined and keeps a value when it differs from
    // the last one kept. The final 100 is set after the last message, so the tests read it from
    // the cell instead.
    void watchProgress(ScriptedFolder& f) {
        f.onExamine = [this](int) {
            const int p = value(3);
            if (progress.empty() || progress.back() != p) progress.push_back(p);
        };
    }
};

TEST(FolderRun, ProgressClimbsInStepsAndEndsAtAHundred) {
    struct Case {
        int count;
        // The cell holds the share of the messages before the one being examined, cut to a whole
        // number: with 3 messages 0, then 100 / 3 = 33, then 200 / 3 = 66.
        std::vector<int> seen;
    } cases[] = {{10, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90}}, {3, {0, 33, 66}}};
    for (const Case& c : cases) {
        FolderRunFixture run;
        ScriptedFolder folder(c.count);
        run.watchProgress(folder);
        COrbanelOutlookFile::ProcessFolder(&run.session, fake::ref(folder.folder), nullptr, run.row);
        EXPECT_EQ(run.progress, c.seen) << c.count;
        EXPECT_EQ(run.value(3), 100);
        EXPECT_EQ(run.text(2),
                  QString::number(c.count) + " of " + QString::number(c.count) + " Message Process");
        EXPECT_EQ(run.value(4), 0);
        // The folder gives its path with two leading backslashes; the session keeps it without
        // them.
        EXPECT_EQ(run.session.currentFolderPath, QStringLiteral("Personal Folders\\Inbox"));
    }
}

TEST(FolderRun, AnEmptyFolderShowsNoneFoundAndAHundred) {
    FolderRunFixture run;
    ScriptedFolder folder(0);
    COrbanelOutlookFile::ProcessFolder(&run.session, fake::ref(folder.folder), nullptr, run.row);
    EXPECT_EQ(run.text(2), QStringLiteral("0 Message Found"));
    EXPECT_EQ(run.value(3), 100);
}

TEST(FolderRun, AbortStopsBetweenMessagesAndSavesNothingUnchanged) {
    FolderRunFixture run;
    ScriptedFolder folder(10);
    // Message 3 asks for the stop while it is being examined. The run still fetches message 4 and
    // puts its number into the text, hence 4 of 10, and the gate then turns it away before its
    // attachments are read.
    folder.onExamine = [&](int i) {
        if (i == 3) run.processor.runContext->RequestAbort();
    };
    COrbanelOutlookFile::ProcessFolder(&run.session, fake::ref(folder.folder), nullptr, run.row);
    EXPECT_EQ(folder.gateReads(3), 0) << "message 4 is never examined";
    EXPECT_EQ(folder.saves, std::vector<int>(10, 0)) << "a message processing left unchanged is not saved";
    EXPECT_EQ(run.text(2), QStringLiteral("4 of 10 Message Process"));
    EXPECT_LT(run.value(3), 100);
}

// The run's saves are committed every hundred messages and once more when it ends or stops.
TEST(FolderRun, SavesAreCommittedInGroupsOfAHundredAndWhenTheRunEnds) {
    // The calls are listed with the number of messages fetched by then. At exactly 100 messages
    // the full group is committed and the end call still follows. A stop asked for during message
    // 120 shows at 121, since one more message is fetched before it takes effect. An empty folder
    // begins and ends a batch too.
    struct Case {
        int count;
        int abortAt;  // 0: none
        QStringList calls;
    } cases[] = {{250, 0, {"begin 0", "commit 100", "commit 200", "end 250"}},
                 {100, 0, {"begin 0", "commit 100", "end 100"}},
                 {150, 120, {"begin 0", "commit 100", "end 121"}},
                 {0, 0, {"begin 0", "end 0"}}};
    for (const Case& c : cases) {
        FolderRunFixture run;
        ScriptedFolder folder(c.count);
        QStringList calls;
        for (const auto& [id, name] : {std::pair{DISPID_ITEMS_BEGINSAVEBATCH, "begin"},
                                       {DISPID_ITEMS_COMMITSAVES, "commit"},
                                       {DISPID_ITEMS_ENDSAVEBATCH, "end"}})
            folder.items->on(
                id, InvokeKind::Method, [&, name = QString::fromLatin1(name)](const std::vector<Variant>&) {
                    calls.append(
                        name + QLatin1Char(' ') +
                        QString::number(folder.items->callCount(DISPID_ITEMS_ITEM, InvokeKind::Method)));
                    return Variant();
                });
        folder.onExamine = [&](int i) {
            if (i == c.abortAt) run.processor.runContext->RequestAbort();
        };
        COrbanelOutlookFile::ProcessFolder(&run.session, fake::ref(folder.folder), nullptr, run.row);
        EXPECT_EQ(calls, c.calls) << c.count;
    }
}

// Scope 0 lets read and unread messages through, 1 the read ones, 2 the unread ones, and 7 none. A
// failed unread read counts as read, so such a message is in under scope 1 and out under scope 2.
TEST(FolderRun, GateFollowsMarkersAndMessageScope) {
    struct Case {
        const char* name;
        int scope;
        int ignoreProcessed;
        int skipRollback;
        QString status;
        int unread;  // -1: the read fails
        bool examined;
    } cases[] = {
        {"all", 0, 0, 0, {}, 0, true},
        {"processedIgnored", 0, 1, 0, kProcessedFlagSuccess, 0, false},
        {"processedAgain", 0, 0, 0, kProcessedFlagSuccess, 0, true},
        {"rolledBackSkipped", 0, 0, 1, kProcessedRollBack, 0, false},
        {"readScopeRead", 1, 0, 0, {}, 0, true},
        {"readScopeUnread", 1, 0, 0, {}, 1, false},
        {"readScopeUnknown", 1, 0, 0, {}, -1, true},
        {"unreadScopeUnread", 2, 0, 0, {}, 1, true},
        {"unreadScopeUnknown", 2, 0, 0, {}, -1, false},
        {"otherScope", 7, 0, 0, {}, 0, false},
    };
    for (const Case& c : cases) {
        FolderRunFixture run;
        run.options.messageScope = c.scope;
        run.options.ignoreProcessed = c.ignoreProcessed;
        run.options.skipRollback = c.skipRollback;
        ScriptedFolder folder(1, {c.status}, {c.unread});
        // Starts at 5 so that the 0 expected below proves it was written, even for a message
        // passed over. That message returns true as well, so the count of attachment reads is what
        // tells the two outcomes apart.
        std::int32_t result = 5;
        EXPECT_TRUE(COrbanelOutlookFile::ProcessMessageIfEligible(&run.session, fake::ref(folder.messages[0]),
                                                                  result))
            << c.name;
        EXPECT_EQ(result, 0) << c.name;
        EXPECT_EQ(folder.gateReads(0), c.examined ? 1 : 0) << c.name;
    }
}

TEST(FolderRun, GateStopsWithoutContextOrOptions) {
    FolderRunFixture run;
    ScriptedFolder folder(1);
    std::int32_t result = 5;
    run.processor.runContext->runOptions = nullptr;
    EXPECT_FALSE(
        COrbanelOutlookFile::ProcessMessageIfEligible(&run.session, fake::ref(folder.messages[0]), result));
    // The options are still null here, yet an empty message gives true, so it is looked at before
    // the options are.
    EXPECT_TRUE(COrbanelOutlookFile::ProcessMessageIfEligible(&run.session, fake::DispatchRef(), result));
    EXPECT_EQ(result, 5) << "an empty message leaves the result alone";
    run.session.processor = nullptr;
    EXPECT_FALSE(
        COrbanelOutlookFile::ProcessMessageIfEligible(&run.session, fake::ref(folder.messages[0]), result));
}

TEST(FolderRun, PathHelpers) {
    // The store part ends at the first backslash, and the folder part comes back with a closing
    // one, except for the one-letter folder below. A path that begins with a backslash is returned
    // whole as the store part, not as an empty one.
    EXPECT_EQ(GetStorePartOfPath(QStringLiteral("Personal Folders\\Inbox\\A")),
              QStringLiteral("Personal Folders"));
    EXPECT_EQ(GetFolderPartOfPath(QStringLiteral("Personal Folders\\Inbox\\A")),
              QStringLiteral("Inbox\\A\\"));
    EXPECT_EQ(GetFolderPartOfPath(QStringLiteral("Store\\I")), QStringLiteral("I"));
    EXPECT_EQ(GetStorePartOfPath(QStringLiteral("\\Inbox")), QStringLiteral("\\Inbox"));
    COrbanelOutlookFile session;
    session.SetCurrentFolderPath(QStringLiteral("Store\\Inbox\\\\"));
    EXPECT_EQ(session.currentFolderPath, QStringLiteral("Store\\Inbox"));
}

}  // namespace
