// The post actions against scripted mail objects, so that each call can be made to fail: whatever
// fails, every attachment is either still in its message or saved on disk and referenced by a
// link, a description or a rollback record that reads back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <set>

#include "common/engine/AttachmentInfoText.h"
#include "common/engine/MessageMarkers.h"
#include "common/engine/OutlookMailProcessor.h"
#include "platform/redemption/RdoDispIds.h"
#include "testsupport/FakeDispatch.h"

using platform::com::ComError;
using platform::com::InvokeKind;
using platform::com::Variant;
using namespace platform::redemption;

namespace {

// The link flag tells a shortcut from an original, since both can carry the same file name.
struct Attachment {
    QString fileName;
    bool link = false;
};

// A message with an attachments collection and named text properties. `failing` names the
// calls that raise: "remove", "add", "save", "tag", "count".
class ScriptedMessage {
public:
    std::vector<Attachment> attachments;
    // Stays empty until a save succeeds, so checks made against it see only what would survive in
    // the stored message.
    std::vector<Attachment> saved;  // what the last save wrote
    std::map<std::int32_t, QString> fields;
    std::map<std::int32_t, QString> savedFields;
    // A name in here makes every such call raise, whereas failRemoveAt hits a single removal and
    // lets the others through.
    std::set<std::string> failing;
    int failRemoveAt = 0;  // 1-based call number of the removal that fails, 0 for none
    int removeCalls = 0;
    int saves = 0;

    // The handlers capture this and work on the members directly, so the object must not be copied
    // or moved once built.
    ScriptedMessage() {
        message->on(DISPID_MESSAGE_ATTACHMENTS, InvokeKind::PropertyGet, [this](const std::vector<Variant>&) {
            return Variant::fromDispatch(fake::ref(collection));
        });
        message->on(
            DISPID_MESSAGE_GETIDSFROMNAMES, InvokeKind::Method, [this](const std::vector<Variant>& args) {
                fail("tag");
                // Two fixed tags are enough: one for the status property and one for any other
                // name. With the text type 0x001F added they become the keys that status() and
                // rollBack() look up.
                return Variant::fromI4(args.at(1).toString() == QLatin1String("WOLPProcStatus") ? 0x80010000
                                                                                                : 0x80020000);
            });
        message->on(DISPID_MESSAGE_FIELDS, InvokeKind::PropertyGet, [this](const std::vector<Variant>& args) {
            auto it = fields.find(args.at(0).toI4());
            return it == fields.end() ? Variant() : Variant::fromString(it->second);
        });
        message->on(DISPID_MESSAGE_FIELDS, InvokeKind::PropertyPut, [this](const std::vector<Variant>& args) {
            fields[args.at(0).toI4()] = args.at(1).toString();
            return Variant();
        });
        message->on(DISPID_MESSAGE_SAVE, InvokeKind::Method, [this](const std::vector<Variant>&) {
            // Raises before anything is copied, so a failed save leaves the earlier snapshot and
            // the counter as they were.
            fail("save");
            ++saves;
            saved = attachments;
            savedFields = fields;
            return Variant();
        });
        collection->on(DISPID_ATTACHMENTS_COUNT, InvokeKind::PropertyGet,
                       [this](const std::vector<Variant>&) {
                           fail("count");
                           return Variant::fromI4(std::int32_t(attachments.size()));
                       });
        collection->on(DISPID_ATTACHMENTS_ITEM, InvokeKind::Method, [this](const std::vector<Variant>& args) {
            // Positions are 1-based as in the Outlook object model, hence the i - 1 on the vector.
            // The object handed out is built anew on each call and answers only for its file name.
            const int i = args.at(0).toI4();
            if (i < 1 || i > int(attachments.size())) throw ComError(platform::com::DISP_E_BADINDEX);
            auto a = fake::make();
            a->getText(DISPID_ATTACHMENT_FILENAME, attachments[size_t(i - 1)].fileName);
            return Variant::fromDispatch(fake::ref(a));
        });
        collection->on(DISPID_ATTACHMENTS_REMOVE, InvokeKind::Method,
                       [this](const std::vector<Variant>& args) {
                           // Counted before any failure, so the number includes calls that raise.
                           // With failRemoveAt at 2, the first removal works, the second raises
                           // with the attachment still there, and a third works again.
                           ++removeCalls;
                           fail("remove");
                           if (removeCalls == failRemoveAt) throw ComError(platform::com::E_FAIL);
                           const int i = args.at(0).toI4();
                           if (i < 1 || i > int(attachments.size()))
                               throw ComError(platform::com::DISP_E_BADINDEX);
                           // Later attachments move down by one: after removing position 1 of a,
                           // b, c, b is at 1 and c at 2.
                           attachments.erase(attachments.begin() + (i - 1));
                           return Variant();
                       });
        collection->on(DISPID_ATTACHMENTS_ADD, InvokeKind::Method, [this](const std::vector<Variant>& args) {
            fail("add");
            // New entries go to the end, so the positions of the originals do not change. A type
            // argument of 4 is recorded as a link, and the fourth argument becomes the name the
            // checks compare.
            attachments.push_back({args.at(3).toString(), args.at(1).toI4() == 4});
            auto a = fake::make();
            a->on(DISPID_ATTACHMENT_FIELDS, InvokeKind::PropertyPut,
                  [](const std::vector<Variant>&) { return Variant(); });
            a->on(DISPID_ATTACHMENT_SAVE, InvokeKind::Method,
                  [](const std::vector<Variant>&) { return Variant(); });
            return Variant::fromDispatch(fake::ref(a));
        });
    }

    fake::DispatchRef ref() const { return fake::ref(message); }
    // Reads the saved fields, so a status that was set but never saved counts as missing.
    QString status() const {
        auto it = savedFields.find(0x8001001F);
        return it == savedFields.end() ? QString() : it->second;
    }
    QString rollBack() const {
        auto it = savedFields.find(0x8002001F);
        return it == savedFields.end() ? QString() : it->second;
    }

private:
    void fail(const char* what) const {
        if (failing.count(what)) throw ComError(platform::com::E_FAIL, QString::fromLatin1(what));
    }
    std::shared_ptr<fake::Object> message = fake::make();
    std::shared_ptr<fake::Object> collection = fake::make();
};

enum class Leave { Nothing, Link, Description };

// Builds a message, the matching files on disk and the item list the processor works from. The
// files vanish with the temporary folder when the fixture is destroyed, so checks on them must run
// before that.
struct Fixture {
    QTemporaryDir dir;
    ScriptedMessage m;
    ProcessDataList list;
    COutlookMailProcessor processor;

    // Three saved attachments a.pdf, b.pdf, c.pdf whose copies exist on disk.
    explicit Fixture(Leave leave, std::vector<int> saveResults = {1, 1, 1}) {
        // Index, file and item stay in step: attachment i + 1 of the message is the one that item
        // i describes, and its copy lies under targetFolder and newName.
        const char* names[] = {"a.pdf", "b.pdf", "c.pdf"};
        for (int i = 0; i < 3; ++i) {
            const QString name = QString::fromLatin1(names[i]);
            m.attachments.push_back({name});
            QFile f(dir.filePath(name));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("copy");
            auto item = std::make_unique<COutlookMailProcessData>();
            item->SetFileName(name);
            item->attachmentIndex = i + 1;
            // The default 1 makes an item qualify for removal; a test can pass another value to
            // hold one back.
            item->saveResult = saveResults[size_t(i)];
            item->targetFolder = dir.path();
            item->newName = name;
            item->action->deleteAttachments = 1;
            // At most one of the two flags is set. With Leave::Nothing both are 0 and a rollback
            // record has to carry the reference.
            item->action->leaveShortcut = leave == Leave::Link ? 1 : 0;
            item->action->leaveTextDescription = leave == Leave::Description ? 1 : 0;
            list.push_back(std::move(item));
        }
    }

    // Every original attachment is still in the saved message, or referenced there.
    // With `strict`, no replacement stays beside its attachment either (only a failing removal
    // can leave one, when it cannot take the replacement back).
    void ExpectNothingLost(bool strict = true) const {
        // Everything is judged from the last saved state. If no save took place, no attachment
        // counts as present and the check fails for each item.
        ProcessDataList records;
        QString text = m.rollBack();
        for (const QString& piece : text.split(kRollBackSeparator, Qt::SkipEmptyParts))
            ParseRollBackRecord(piece, records);
        // A description is recognised by its fixed file name alone, which does not tell whose it
        // is, so one description counts as a reference for every item.
        int descriptions = 0;
        for (const Attachment& a : m.saved)
            if (a.fileName == kAttachmentInfoFileName) ++descriptions;
        for (const auto& item : list) {
            bool present = false;
            int links = 0;
            for (const Attachment& a : m.saved) {
                // Name and link flag are both needed here, because a shortcut named like its
                // original would otherwise pass for the attachment itself.
                if (a.fileName == item->fileName && !a.link) present = true;
                if (a.fileName == item->fileName && a.link) ++links;
            }
            bool recorded = false;
            for (const auto& r : records) recorded |= r->originalName == item->originalName;
            const bool referenced = links > 0 || recorded || descriptions > 0;
            // An attachment still in the message is enough by itself. Once it is gone, a reference
            // alone does not do: the copy it points to must exist on disk too.
            EXPECT_TRUE(present || (referenced && QFile::exists(item->targetFolder + "/" + item->newName)))
                << item->fileName.toStdString();
            if (strict) {
                // Descriptions are left out here, as they cannot be tied to one item.
                EXPECT_FALSE(present && (links > 0 || recorded))
                    << "replacement left beside its attachment: " << item->fileName.toStdString();
            }
        }
    }
};

TEST(PostActions, EveryLeaveModeReplacesAllAndMarksProcessed) {
    for (Leave leave : {Leave::Nothing, Leave::Link, Leave::Description}) {
        Fixture f(leave);
        EXPECT_EQ(f.processor.ApplyPostActions(f.m.ref(), f.list), 1);
        EXPECT_EQ(f.m.status(), kProcessedFlagSuccess);
        size_t kept = 0;
        // Only originals are counted; a link also ends in .pdf but carries the flag.
        for (const Attachment& a : f.m.saved) kept += a.fileName.endsWith(QLatin1String(".pdf")) && !a.link;
        EXPECT_EQ(kept, 0u);
        if (leave == Leave::Nothing) {
            // Three records joined by a separator hold two of them.
            EXPECT_EQ(f.m.rollBack().count(QStringLiteral("<orb>")), 2);
        } else {
            EXPECT_EQ(f.m.saved.size(), 3u) << "one replacement per removed attachment";
        }
        f.ExpectNothingLost();
    }
}

// Each failure is combined with each leave mode. An empty failing text, as for secondRemove,
// injects no general failure and leaves only the numbered one.
TEST(PostActions, InjectedFailuresLoseNothingAndLeaveTheMessageUnmarked) {
    struct Case {
        const char* name;
        const char* failing;
        int failRemoveAt;
    } cases[] = {{"add", "add", 0},
                 {"remove", "remove", 0},
                 {"secondRemove", "", 2},
                 {"tag", "tag", 0},
                 {"count", "count", 0}};
    for (const Case& c : cases) {
        for (Leave leave : {Leave::Nothing, Leave::Link, Leave::Description}) {
            Fixture f(leave);
            if (*c.failing) f.m.failing.insert(c.failing);
            f.m.failRemoveAt = c.failRemoveAt;
            f.processor.ApplyPostActions(f.m.ref(), f.list);
            SCOPED_TRACE(std::string(c.name) + " leave " + std::to_string(int(leave)));
            // When every removal raises, a replacement that was already added cannot be removed
            // again either, so it may stay beside its attachment.
            f.ExpectNothingLost(std::string(c.failing) != "remove");
            // Without a link or description nothing is ever added, so a failing add goes unnoticed
            // and the run may mark the message as processed.
            const bool unaffected = leave == Leave::Nothing && std::string(c.failing) == "add";
            if (!unaffected) {
                EXPECT_TRUE(f.m.status().isEmpty());
            }
        }
    }
}

// With its copy deleted, b.pdf must not be removed. The links for a and c are appended behind it,
// so b.pdf moves to the front and the saved message still has three entries. The status stays
// empty because one item was not handled.
TEST(PostActions, AMissingSavedCopyKeepsItsAttachment) {
    Fixture f(Leave::Link);
    QFile::remove(f.list[1]->targetFolder + "/b.pdf");
    f.processor.ApplyPostActions(f.m.ref(), f.list);
    ASSERT_EQ(f.m.saved.size(), 3u);
    EXPECT_EQ(f.m.saved[0].fileName, QStringLiteral("b.pdf"));
    EXPECT_FALSE(f.m.saved[0].link);
    EXPECT_TRUE(f.m.status().isEmpty());
    f.ExpectNothingLost();
}

// The save result 2 keeps b.pdf without counting as a failure, so the message is still marked.
// Once a.pdf is gone, c.pdf sits at 2 and no longer at its stored index 3; removing by the old
// number would fail. Two records need one separator.
TEST(PostActions, OnlyQualifyingItemsAreRemovedAtShiftedPositions) {
    Fixture f(Leave::Nothing, {1, 2, 1});
    f.processor.ApplyPostActions(f.m.ref(), f.list);
    ASSERT_EQ(f.m.saved.size(), 1u);
    EXPECT_EQ(f.m.saved[0].fileName, QStringLiteral("b.pdf"));
    EXPECT_EQ(f.m.status(), kProcessedFlagSuccess);
    EXPECT_EQ(f.m.rollBack().count(QStringLiteral("<orb>")), 1);
}

TEST(PostActions, AnEmptyListTouchesNothing) {
    ScriptedMessage m;
    ProcessDataList list;
    COutlookMailProcessor processor;
    EXPECT_EQ(processor.ApplyPostActions(m.ref(), list), 0);
    EXPECT_EQ(m.saves, 0);
}

// The new name holds brackets, so its record would not read back. The copy under that name is
// really created, which leaves the unreadable record as the only reason for a.pdf to stay.
TEST(PostActions, AttachmentsThatCannotBeRecordedStay) {
    Fixture f(Leave::Nothing);
    f.list[0]->newName = QStringLiteral("a<1>.pdf");
    QFile::copy(f.dir.filePath("a.pdf"), f.dir.filePath("a<1>.pdf"));
    f.processor.ApplyPostActions(f.m.ref(), f.list);
    ASSERT_EQ(f.m.saved.size(), 1u);
    EXPECT_EQ(f.m.saved[0].fileName, QStringLiteral("a.pdf"));
    EXPECT_TRUE(f.m.status().isEmpty());
}

}  // namespace
