/*
 * Checks how the attachments of a message become the list of items that may be saved. Each case
 * describes fake attachments and the fetches or properties that fail; makeCollection turns them
 * into a collection, BuildAttachmentList reads it, and the resulting items are compared field by
 * field. The return value says whether the whole collection could be examined, apart from what
 * ended up in the list: 1 can go with an empty list and 0 with a filled one.
 */
#include <gtest/gtest.h>

#include "common/engine/OutlookMailProcessor.h"
#include "platform/redemption/RdoDispIds.h"
#include "testsupport/FakeDispatch.h"

namespace {

using platform::com::InvokeKind;
using platform::com::Variant;
using namespace platform::redemption;

QString q(const char* text) { return QString::fromUtf8(text); }

// The defaults describe an ordinary attachment without a content id, so a case spells out just
// what it is about.
struct Attachment {
    int type;
    const char* fileName;
    Variant contentId = {};
    int size = 100;
    int failing = 0;  // a member that raises: 9 type, 104 file name, 14 size, 3 content id
};

// What is expected of one item. The index is the position in the collection, counted from 1, and
// can run ahead of the place in the list when attachments are left out.
struct Item {
    int index;
    int type;
    const char* fileName;
    const char* extension;
    const char* contentId;
    int size;
};

struct WorkListCase {
    const char* label;
    std::vector<Attachment> attachments;
    std::vector<int> fetchFails;    // positions whose fetch raises
    std::vector<int> fetchNothing;  // positions whose fetch gives no object
    int result;
    std::vector<Item> items;
};

fake::DispatchRef makeCollection(const WorkListCase& c) {
    std::vector<fake::DispatchRef> members;
    int position = 0;
    for (const Attachment& a : c.attachments) {
        // Raised before the check, so that the positions in fetchFails and fetchNothing count from
        // 1 as the collection does.
        ++position;
        if (std::find(c.fetchNothing.begin(), c.fetchNothing.end(), position) != c.fetchNothing.end()) {
            // An empty reference holds the place, so the attachments behind it keep their
            // positions.
            members.emplace_back();
            continue;
        }
        auto attachment = fake::make();
        attachment->get(DISPID_ATTACHMENT_TYPE, Variant::fromI4(a.type));
        attachment->getText(DISPID_ATTACHMENT_FILENAME, q(a.fileName));
        attachment->get(DISPID_ATTACHMENT_SIZE, Variant::fromI4(a.size));
        // The content id is not a property of its own but is looked up among the fields, with the
        // property tag written as a decimal number for the key.
        attachment->fields(DISPID_ATTACHMENT_FIELDS,
                           {{QString::number(std::int32_t(PR_ATTACH_CONTENT_ID_W)), a.contentId}});
        if (a.failing) attachment->fail(a.failing, InvokeKind::PropertyGet);
        members.push_back(fake::ref(attachment));
    }
    return fake::ref(
        fake::collection(members, DISPID_ATTACHMENTS_COUNT, DISPID_ATTACHMENTS_ITEM, c.fetchFails));
}

// GoogleTest finds this through the namespace of the type and uses it in messages. Without it a
// failing case would be shown as raw bytes.
void PrintTo(const WorkListCase& c, std::ostream* os) { *os << c.label; }

class AttachmentWorkList : public ::testing::TestWithParam<WorkListCase> {};

TEST_P(AttachmentWorkList, KeepsWhatMayBeSavedAndTellsWhetherAllWasExamined) {
    const WorkListCase& c = GetParam();
    COutlookMailProcessor context;
    ProcessDataList list;
    EXPECT_EQ(context.BuildAttachmentList(makeCollection(c), list), c.result);
    // Has to stop the test on a mismatch, because the loop uses the same index for both lists.
    ASSERT_EQ(list.size(), c.items.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const COutlookMailProcessData& got = *list[i];
        const Item& want = c.items[i];
        EXPECT_EQ(got.attachmentIndex, want.index) << "item " << i;
        EXPECT_EQ(got.attachmentType, want.type) << "item " << i;
        EXPECT_EQ(got.GetFileName(), q(want.fileName)) << "item " << i;
        // File name and original name start out equal; a later renaming has its own field.
        EXPECT_EQ(got.GetOriginalName(), q(want.fileName)) << "item " << i;
        EXPECT_EQ(got.GetExtension(), q(want.extension)) << "item " << i;
        EXPECT_EQ(got.GetContentId(), q(want.contentId)) << "item " << i;
        EXPECT_EQ(got.size, want.size) << "item " << i;
        // Building the list neither filters nor saves, so both results must still be 0 for the
        // steps that follow.
        EXPECT_EQ(got.filterResult, 0);
        EXPECT_EQ(got.saveResult, 0);
    }
}

const Variant cid(const char* id) { return Variant::fromString(q(id)); }

// Types 2 and 4 are left out, as is the description text when its name matches letter for letter.
// A content id turns types 1 and 6 into 5; one that is no text or cannot be read counts as none
// and does no harm. A failing fetch costs one attachment: with position 2 failing, items 1 and 3
// remain and the result is 0. A failing type, file name or size ends the building there, so what
// came before stays in the list and what follows is not looked at.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttachmentWorkList,
    ::testing::Values(
        WorkListCase{"LinksAndDescriptionTextAreLeftOut",
                     {{4, "Report.pdf"}, {1, "Tavrin attachment info.txt"}, {2, "Share.doc"}},
                     {},
                     {},
                     1,
                     {}},
        WorkListCase{"DescriptionNameInOtherLettersIsKept",
                     {{1, "tavrin attachment info.TXT", {}, 42}},
                     {},
                     {},
                     1,
                     {{1, 1, "tavrin attachment info.TXT", ".TXT", "", 42}}},
        WorkListCase{
            "InlineImageIsEmbeddedWhateverItsType",
            {{1, "image001.png", cid("img001@x.org"), 2048}, {6, "chart.bin", cid("c@x")}},
            {},
            {},
            1,
            {{1, 5, "image001.png", ".png", "img001@x.org", 2048}, {2, 5, "chart.bin", ".bin", "c@x", 100}}},
        WorkListCase{"EmbeddedMessageKeepsItsType",
                     {{5, "Forwarded.msg"}},
                     {},
                     {},
                     1,
                     {{1, 5, "Forwarded.msg", ".msg", "", 100}}},
        WorkListCase{"ContentIdThatIsNoTextCountsAsNone",
                     {{1, "a.txt", Variant::fromI4(12)}, {1, "b.txt", {}, 100, 3}},
                     {},
                     {},
                     1,
                     {{1, 1, "a.txt", ".txt", "", 100}, {2, 1, "b.txt", ".txt", "", 100}}},
        WorkListCase{"IndexesAreCollectionPositions",
                     {{1, "one.pdf"}, {4, "link.pdf"}, {1, "three.pdf"}},
                     {},
                     {},
                     1,
                     {{1, 1, "one.pdf", ".pdf", "", 100}, {3, 1, "three.pdf", ".pdf", "", 100}}},
        WorkListCase{"FailingFetchIsSkippedButTheMessageIsNotComplete",
                     {{1, "one.pdf"}, {1, "two.pdf"}, {1, "three.pdf"}},
                     {2},
                     {},
                     0,
                     {{1, 1, "one.pdf", ".pdf", "", 100}, {3, 1, "three.pdf", ".pdf", "", 100}}},
        WorkListCase{"FetchThatGivesNothingIsNotExamined",
                     {{1, "one.pdf"}, {1, "two.pdf"}},
                     {},
                     {1},
                     0,
                     {{2, 1, "two.pdf", ".pdf", "", 100}}},
        WorkListCase{"FailingTypeEndsTheBuilding",
                     {{1, "one.pdf"}, {1, "two.pdf", {}, 100, 9}, {1, "three.pdf"}},
                     {},
                     {},
                     0,
                     {{1, 1, "one.pdf", ".pdf", "", 100}}},
        WorkListCase{
            "FailingFileNameEndsTheBuilding", {{1, "one.pdf", {}, 100, 104}, {1, "two.pdf"}}, {}, {}, 0, {}},
        WorkListCase{"FailingSizeEndsTheBuilding",
                     {{1, "one.pdf"}, {1, "two.pdf", {}, 100, 14}},
                     {},
                     {},
                     0,
                     {{1, 1, "one.pdf", ".pdf", "", 100}}},
        WorkListCase{"NoAttachments", {}, {}, {}, 1, {}}),
    [](const ::testing::TestParamInfo<WorkListCase>& info) { return std::string(info.param.label); });

TEST(AttachmentWorkListBuilding, AFailingCountExaminesNothingAndNoCollectionHasNothingToExamine) {
    COutlookMailProcessor context;
    ProcessDataList list;
    auto failing = fake::make();
    failing->fail(DISPID_ATTACHMENTS_COUNT, InvokeKind::PropertyGet);
    // Both calls leave the list empty, but they mean different things. A count that raises leaves
    // it unknown what the message holds, hence 0, while an empty reference means there was nothing
    // to miss, hence 1.
    EXPECT_EQ(context.BuildAttachmentList(fake::ref(failing), list), 0);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(context.BuildAttachmentList({}, list), 1);
    EXPECT_TRUE(list.empty());
}

TEST(AttachmentWorkListBuilding, AppendsBehindWhatTheListHeld) {
    COutlookMailProcessor context;
    ProcessDataList list;
    // Stands for an item from earlier work, which the building must neither clear nor move.
    list.push_back(std::make_unique<COutlookMailProcessData>());
    const WorkListCase c{"", {{1, "a.pdf"}}, {}, {}, 1, {}};
    EXPECT_EQ(context.BuildAttachmentList(makeCollection(c), list), 1);
    ASSERT_EQ(list.size(), 2u);
    // The index is the attachment's position in its own collection, so it is 1 here although the
    // item is the second in the list.
    EXPECT_EQ(list[1]->attachmentIndex, 1);
}

}  // namespace
