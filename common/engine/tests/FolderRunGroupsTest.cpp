// The folder run's details rows and processed count follow the store's group commits: what a
// group did is shown only once the group is durable (a group is committed while the run goes
// on, and shown after the next commit or the end has waited for it), and a store without
// groups shows each message as it goes.
#include <functional>
#include <thread>

#include "common/engine/tests/RuleRunFixture.h"
#include "platform/redemption/RdoDispIds.h"
#include "testsupport/FakeDispatch.h"

namespace {

using namespace rulerun;
using platform::com::InvokeKind;
using platform::com::Variant;
using namespace platform::redemption;

// The run-now window's line for the folder; cell 4 counts the processed messages.
struct SummaryRow {
    platform::ui::CBCGPGridCtrl grid;
    platform::ui::CBCGPGridRow* row = nullptr;
    SummaryRow() {
        for (int c = 0; c < 5; ++c) grid.InsertColumn(c, QString::number(c), 50);
        auto r = grid.CreateRow(5);
        r->ReplaceItem(3, std::make_unique<platform::ui::CProgressItem>());
        platform::ui::SetGridItemInt(r->GetItem(3), 0);
        platform::ui::SetGridItemInt(r->GetItem(4), 0);
        grid.AddRow(std::move(r));
        row = grid.GetRow(0);
    }
    int counted() const { return row->GetItem(4)->GetValue().toI4(); }
};

// Inbox messages whose marker is on disk, read through the fixture's own store on a thread of
// their own: opened on the run's thread, a message would first commit the group holding it.
int MarkedOnDisk(const RuleRun& r) {
    int marked = 0;
    std::thread reader([&] {
        auto inbox = r.fx.folder(kInbox);
        for (const QString& unique : inbox->messageNames())
            marked += Status(*inbox->openMessage(unique)) == kProcessedFlagSuccess ? 1 : 0;
    });
    reader.join();
    return marked;
}

// The opened folder behind a stand-in whose items collection passes every call on to the real
// one, telling `arriving` of each call first. Without `groups` it lacks the batch members, as a
// collection that saves each message as it goes does.
DispatchRef Watched(const DispatchRef& folder, bool groups,
                    const std::function<void(platform::com::DISPID)>& arriving) {
    DispatchRef real;
    folder.getProperty(DISPID_FOLDER_ITEMS, real);
    auto items = fake::make();
    items->on(DISPID_ITEMS_COUNT, InvokeKind::PropertyGet, [real](const std::vector<Variant>&) {
        std::int32_t count = 0;
        real.getProperty(DISPID_ITEMS_COUNT, count);
        return Variant::fromI4(count);
    });
    std::vector<platform::com::DISPID> passed{DISPID_ITEMS_ITEM};
    if (groups)
        passed.insert(passed.end(),
                      {DISPID_ITEMS_BEGINSAVEBATCH, DISPID_ITEMS_COMMITSAVES, DISPID_ITEMS_ENDSAVEBATCH});
    for (const platform::com::DISPID id : passed)
        items->on(id, InvokeKind::Method, [real, id, arriving](const std::vector<Variant>& args) {
            arriving(id);
            Variant result;
            real.invoke(id, InvokeKind::Method, args, result);
            return result;
        });
    auto watched = fake::make();
    watched->on(DISPID_FOLDER_FOLDERPATH, InvokeKind::PropertyGet, [folder](const std::vector<Variant>&) {
        Variant path;
        folder.getProperty(DISPID_FOLDER_FOLDERPATH, path);
        return path;
    });
    watched->getObject(DISPID_FOLDER_ITEMS, fake::ref(items));
    return fake::ref(watched);
}

// Each commit or end call as it arrives, and each fetch that finds the grids changed since the
// last line, as "call fetched-so-far: rows counted"; then the same after the run. Whenever it is
// looked at, no more is shown than is marked on disk.
TEST(FolderRunGroups, RowsAndCountOfAGroupAppearOnlyOnceItIsCommitted) {
    struct Case {
        const char* name;
        int messages;
        bool groups;
        int plain;    // a message without attachments, which is not processed; 0: none
        int abortAt;  // the user stops the run as this message is fetched; 0: never
        QStringList trace;
    } cases[] = {
        {"threeGroups",
         250,
         true,
         0,
         0,
         {"commit 100: 0 0", "commit 200: 0 0", "item 201: 100 100", "end 250: 100 100",
          "after 250: 250 250"}},
        // Message 120 is not processed: the gate sees the abort first.
        {"stoppedInTheSecondGroup",
         150,
         true,
         0,
         120,
         {"commit 100: 0 0", "end 120: 0 0", "after 120: 119 119"}},
        {"noGroups", 5, false, 3, 0, {"item 2: 1 1", "item 3: 2 2", "item 5: 3 3", "after 5: 4 4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<FixtureMessage> messages;
        QStringList processed;
        for (int i = 1; i <= c.messages; ++i) {
            const QString subject = QStringLiteral("m%1").arg(i);
            QList<FixtureAttachment> attachments;
            if (i != c.plain)
                attachments.append(File(QStringLiteral("f%1.txt").arg(i), QByteArray::number(i)));
            messages.append(Mail(subject, attachments));
            if (i != c.plain && (c.abortAt == 0 || i < c.abortAt)) processed.append(subject);
        }
        RuleRun r(messages);
        SummaryRow summary;
        QStringList trace;
        int fetched = 0;
        QString lastShown = QStringLiteral("0 0");
        auto note = [&](const QString& call) {
            const QString shown = QStringLiteral("%1 %2").arg(r.details.GetRowCount()).arg(summary.counted());
            if (call == QLatin1String("item") && shown == lastShown) return;
            lastShown = shown;
            trace.append(QStringLiteral("%1 %2: %3").arg(call).arg(fetched).arg(shown));
            EXPECT_LE(r.details.GetRowCount(), MarkedOnDisk(r)) << qPrintable(trace.last());
        };
        r.run(summary.row, [&](const DispatchRef& folder) {
            return Watched(folder, c.groups, [&](platform::com::DISPID id) {
                if (id == DISPID_ITEMS_ITEM && ++fetched == c.abortAt) r.processor.runContext->RequestAbort();
                if (id == DISPID_ITEMS_ITEM) note(QStringLiteral("item"));
                if (id == DISPID_ITEMS_COMMITSAVES) note(QStringLiteral("commit"));
                if (id == DISPID_ITEMS_ENDSAVEBATCH) note(QStringLiteral("end"));
            });
        });
        note(QStringLiteral("after"));
        EXPECT_EQ(trace, c.trace);
        EXPECT_EQ(MarkedOnDisk(r), processed.size());
        // Each processed message once, in folder order, numbered from 1.
        QStringList rows;
        for (int i = 0; i < r.details.GetRowCount(); ++i) {
            EXPECT_EQ(r.details.GetRow(i)->GetItem(0)->GetValue().toI4(), i + 1);
            rows.append(r.details.GetRow(i)->GetItem(3)->GetValue().toString());
        }
        EXPECT_EQ(rows, processed);
    }
}

}  // namespace
