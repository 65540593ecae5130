/*
 * Checks the status marker and the rollback records that are kept as named text properties on a
 * message. A scripted message resolves a property name to a tag, stores values under that tag and
 * counts saves, so the tests can write through the engine functions, look at the raw text and read
 * it back. Switches on the fake make the tag lookup or the field reads raise, which shows what a
 * write does when it cannot see the existing data.
 */
#include <gtest/gtest.h>

#include <map>

#include "common/engine/MessageMarkers.h"
#include "platform/redemption/RdoDispIds.h"
#include "testsupport/FakeDispatch.h"

using platform::com::InvokeKind;
using platform::com::Variant;
using namespace platform::redemption;

namespace {

// A message with named text properties behind the tag lookup, and a save counter.
struct FakeMessage {
    std::shared_ptr<fake::Object> object = fake::make();
    std::map<std::int32_t, Variant> fields;
    std::map<QString, std::int32_t> ids;
    int saves = 0;
    bool failTags = false;
    bool failReads = false;

    // The handlers capture this, so the fake must stay where it was built; a copy would share the
    // object and still act on the original's maps.
    FakeMessage() {
        object->on(DISPID_MESSAGE_GETIDSFROMNAMES, InvokeKind::Method,
                   [this](const std::vector<Variant>& args) {
                       if (failTags) throw platform::com::ComError(platform::com::E_FAIL);
                       const QString name = args.at(1).toString();
                       // A name gets its tag on first use and keeps it afterwards. The first one
                       // is stored as 0x80000100 and returned as 0x80000102.
                       if (!ids.count(name)) ids[name] = 0x80000000 | std::int32_t(0x100 * (ids.size() + 1));
                       return Variant::fromI4(ids[name] | 0x0102);  // the type bits come back cleared by OR
                   });
        object->on(DISPID_MESSAGE_FIELDS, InvokeKind::PropertyGet, [this](const std::vector<Variant>& args) {
            // Only reads raise here; a put still works, so a write made after a failed read would
            // show up in the fields.
            if (failReads) throw platform::com::ComError(platform::com::E_FAIL);
            auto it = fields.find(args.at(0).toI4());
            return it == fields.end() ? Variant() : it->second;
        });
        object->on(DISPID_MESSAGE_FIELDS, InvokeKind::PropertyPut, [this](const std::vector<Variant>& args) {
            fields[args.at(0).toI4()] = args.at(1);
            return Variant();
        });
        object->on(DISPID_MESSAGE_SAVE, InvokeKind::Method, [this](const std::vector<Variant>&) {
            ++saves;
            return Variant();
        });
    }
    fake::DispatchRef ref() const { return fake::ref(object); }
    // Reads the live fields, not a saved state. The key repeats the bits the lookup added plus the
    // text type, and at() throws if the name was never looked up. "<absent>" keeps a missing
    // property apart from an empty one.
    QString text(const QString& name) const {
        const std::int32_t tag = ids.at(name) | 0x0102 | PT_UNICODE;
        auto it = fields.find(tag);
        return it == fields.end() ? QStringLiteral("<absent>") : it->second.toString();
    }
};

std::unique_ptr<COutlookMailProcessData> Item(QString folder, QString original, QString renamed, QString cid,
                                              QString zip, int zipped) {
    auto item = std::make_unique<COutlookMailProcessData>();
    item->targetFolder = folder;
    item->originalName = original;
    item->newName = renamed;
    item->contentId = cid;
    item->zipName = zip;
    item->zipped = zipped;
    return item;
}

TEST(MessageMarkers, ProcStatusWritesSavesAndReadsBack) {
    FakeMessage m;
    QString status = QStringLiteral("kept");
    ReadProcStatus(m.ref(), status);
    EXPECT_EQ(status, QStringLiteral("kept")) << "no marker leaves the caller's text";
    EXPECT_TRUE(WriteProcStatus(m.ref(), kProcessedFlagSuccess));
    EXPECT_EQ(m.saves, 1);
    ReadProcStatus(m.ref(), status);
    EXPECT_EQ(status, QStringLiteral("Processed Flag Sucsess"));

    // Puts a number under the marker's own tag, so the property exists but holds no text. The
    // status is cleared first because a read without a marker leaves the old text in place.
    m.fields[m.ids.at(QStringLiteral("WOLPProcStatus")) | 0x0102 | PT_UNICODE] = Variant::fromI4(5);
    status.clear();
    ReadProcStatus(m.ref(), status);
    EXPECT_TRUE(status.isEmpty()) << "a value that is not text is no marker";

    // With the tag lookup failing nothing can be written, so the save counter must stay at 1.
    m.failTags = true;
    EXPECT_FALSE(WriteProcStatus(m.ref(), kProcessedRollBack));
    EXPECT_EQ(m.saves, 1);
}

TEST(MessageMarkers, RecordsJoinAppendAndParseBack) {
    QString records;
    MakeRollBackRecord(records, *Item("/t", "a.pdf", "a 01.pdf", "", "", 0));
    MakeRollBackRecord(records, *Item("/t", "b.doc", "b.doc", "cid1", "box.zip", 1));
    // A record is six bracketed fields: target folder, original name, new name, content id, zip
    // name, and Yes or No for zipped. "<orb>" stands between records, not after the last.
    EXPECT_EQ(records,
              QStringLiteral("</t><a.pdf><a 01.pdf><><><No><orb></t><b.doc><b.doc><cid1><box.zip><Yes>"));

    FakeMessage m;
    EXPECT_TRUE(AppendRollBackData(m.ref(), QStringLiteral("<1><2><3><4><5><No>")));
    EXPECT_TRUE(AppendRollBackData(m.ref(), records));
    EXPECT_EQ(m.saves, 0) << "appending does not save";
    EXPECT_EQ(m.text(QStringLiteral("WOLPRollBackData")),
              QStringLiteral("<1><2><3><4><5><No><orb>") + records);

    ProcessDataList list;
    ReadRollBackData(m.ref(), list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1]->newName, QStringLiteral("a 01.pdf"));
    EXPECT_EQ(list[2]->zipName, QStringLiteral("box.zip"));
    EXPECT_EQ(list[2]->zipped, 1);
    EXPECT_EQ(m.text(QStringLiteral("WOLPRollBackData")), QString()) << "reading clears the property";

    // The read above emptied the property, so the same text can only be there again because the
    // list was written back in order.
    WriteRollBackData(list, m.ref());
    EXPECT_EQ(m.text(QStringLiteral("WOLPRollBackData")),
              QStringLiteral("<1><2><3><4><5><No><orb>") + records);
}

// An append has to read the old text first. If a failed read were taken as an empty property, the
// new record would replace the old one.
TEST(MessageMarkers, AppendNeverOverwritesRecordsItCouldNotRead) {
    FakeMessage m;
    ASSERT_TRUE(AppendRollBackData(m.ref(), QStringLiteral("<a><b><c><d><e><No>")));
    m.failReads = true;
    EXPECT_FALSE(AppendRollBackData(m.ref(), QStringLiteral("<x><y><z><><><No>")));
    m.failReads = false;
    EXPECT_EQ(m.text(QStringLiteral("WOLPRollBackData")), QStringLiteral("<a><b><c><d><e><No>"));
}

// Six fields make a record: five give none and a seventh is ignored. Only the exact "Yes" sets
// zipped, so "yes" counts as 0.
TEST(MessageMarkers, ParseRollBackRecordTable) {
    struct Case {
        const char* record;
        size_t items;
        int zipped;
    } cases[] = {
        {"<1><2><3><4><5><Yes>", 1, 1},
        {"<1><2><3><4><5><yes>", 1, 0},
        {"<1><2><3><4><5>", 0, 0},
        {"<1><2><3><4><5><No><7>", 1, 0},
        {"", 0, 0},
        {"garbage>", 0, 0},
    };
    for (const Case& c : cases) {
        ProcessDataList list;
        ParseRollBackRecord(QString::fromLatin1(c.record), list);
        ASSERT_EQ(list.size(), c.items) << c.record;
        if (c.items) {
            EXPECT_EQ(list[0]->zipped, c.zipped) << c.record;
        }
    }
    FakeMessage m;
    ASSERT_TRUE(AppendRollBackData(m.ref(), QStringLiteral("<1><2><3><4><5><No><orb>")));
    ProcessDataList list;
    ReadRollBackData(m.ref(), list);
    EXPECT_EQ(list.size(), 1u) << "a trailing separator adds nothing";
}

// The fields are not escaped, so a bracket inside a value shifts the field limits. The plain value
// "orb" fails too, since its brackets turn it into the record separator. Each value is tried as
// original name and as content id.
TEST(MessageMarkers, OnlyRecordsThatReadBackAreReliedOn) {
    struct Case {
        const char* name;
        QString value;
        bool ok;
    } cases[] = {
        {"plain", QStringLiteral("report.pdf"), true},   {"blank", QStringLiteral(" a b "), true},
        {"less", QStringLiteral("a<b.pdf"), false},      {"greater", QStringLiteral("a>b.pdf"), false},
        {"separator", QStringLiteral("x<orb>y"), false}, {"orb", QStringLiteral("orb"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RollBackRecordRoundTrips(*Item("/t", c.value, "n.pdf", "", "", 0)), c.ok) << c.name;
        EXPECT_EQ(RollBackRecordRoundTrips(*Item("/t", "o.pdf", "n.pdf", c.value, "", 0)), c.ok) << c.name;
    }
}

}  // namespace
