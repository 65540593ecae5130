/*
 * Checks which attachments a rule's filters let through, first filter by filter and then as a
 * chain. The table cases start from one standard message and attachment, change the filter page or
 * the attachment, and state the expected result of the four filters separately, so a change that
 * leaks from one filter into another shows up. The combined tests start from a rule that accepts
 * the standard message and spoil one property at a time. In both, the message data sits in the
 * processor, the attachment data in the item, and the rule is reached through a pointer.
 */
#include <gtest/gtest.h>

#include <functional>

#include "common/engine/OutlookMailProcessor.h"

namespace {

QString q(const char* text) { return QString::fromUtf8(text); }

// With `exclude` 0 the types are the ones let through; with 1 they are the ones blocked.
ST_FILTER_BLOCK_PAGE category(std::int32_t exclude, QStringList types) {
    ST_FILTER_BLOCK_PAGE page;
    page.categoryName = q("Category");
    page.fileTypes = std::move(types);
    page.exclude = exclude;
    return page;
}

// Cases fill this from the front and leave the rest at these defaults: {"image.png", 5} keeps the
// size 2000, and {} is an ordinary Report.pdf.
struct Attachment {
    const char* fileName = "Report.pdf";
    // The cases use 5 for an embedded item and 1 for an ordinary attachment.
    std::int32_t type = 1;
    // In bytes, while the size ranges of a filter are in kilobytes.
    std::int32_t size = 2000;
};

// One row of the table. In the four results 1 lets the attachment through and 0 blocks it; a row
// that aims at one filter still states 1 for the others.
struct FilterCase {
    const char* label;
    // Edits a freshly made filter page, so a row sets only what it needs and the rest keeps the
    // page's defaults.
    std::function<void(ST_FILTER_PAGE&)> filter;
    Attachment attachment;
    // The result of each filter on its own: file type, recipients, sender, other options.
    int fileType, recipient, sender, other;
};

// GoogleTest finds this overload by the argument's type and prints the label for a failed row;
// without it the row would appear as raw bytes.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.label; }

// The message the filters look at, unless a case's filter says otherwise.
void fillMessage(COutlookMailProcessor& context) {
    context.senderName = q("Ann Smith");
    context.senderAddress = q("ann@x.org");
    context.subject = q("Monthly Report");
    // The two recipient lists run in step: the name at one position belongs to the address at the
    // same position. A case that changes the length of one list alone breaks that pairing.
    context.recipientNames = QStringList{q("Bob"), q("Carl Jones")};
    context.recipientAddresses = QStringList{q("bob@x.org"), q("carl@y.org")};
}

class AttachmentFilters : public ::testing::TestWithParam<FilterCase> {};

TEST_P(AttachmentFilters, EachFilterDecidesOnItsOwnPart) {
    const FilterCase& c = GetParam();
    ST_RULE_INFO rule;
    c.filter(rule.filterPage);
    COutlookMailProcessor context;
    // The processor holds only the address of the rule, so `rule` has to live until the last check
    // below.
    context.rule = &rule;
    fillMessage(context);
    COutlookMailProcessData item;
    item.SetFileName(q(c.attachment.fileName));
    item.attachmentType = c.attachment.type;
    item.size = c.attachment.size;

    // The four checks are called directly, without stopping at a 0, because each row states a
    // result for every filter. The chained order is the matter of runFilters.
    EXPECT_EQ(context.CheckFileTypeFilter(item), c.fileType);
    EXPECT_EQ(context.CheckRecipientFilter(), c.recipient);
    EXPECT_EQ(context.CheckSenderFilter(), c.sender);
    EXPECT_EQ(context.CheckOtherFilters(item), c.other);
}

// Makes the edit for rows that set nothing but flag bits. `bits` is captured by value because the
// returned function runs long after this call has ended.
auto flags(std::int32_t bits) {
    return [bits](ST_FILTER_PAGE& f) { f.filterFlags = bits; };
}

// The labels become the test names through the last argument, so they must be unique and consist
// of letters and digits only; GoogleTest rejects a blank or a repeated name.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttachmentFilters,
    ::testing::Values(
        FilterCase{"NothingSetPassesAll", flags(0), {}, 1, 1, 1, 1},
        FilterCase{"NothingSetPassesAnEmbeddedItem", flags(0), {"image.png", 5, 5}, 1, 1, 1, 1},
        // File types.
        FilterCase{"IncludePdfInCapitalsPassesPdf",
                   [](ST_FILTER_PAGE& f) { f.categories = {category(0, {q("<*.PDF>")})}; },
                   {"Report.pdf"},
                   1,
                   1,
                   1,
                   1},
        FilterCase{"IncludePdfBlocksDoc",
                   [](ST_FILTER_PAGE& f) { f.categories = {category(0, {q("<*.PDF>")})}; },
                   {"Report.doc"},
                   0,
                   1,
                   1,
                   1},
        FilterCase{"ExcludePdfBlocksPdfInCapitals",
                   [](ST_FILTER_PAGE& f) { f.categories = {category(1, {q("<*.pdf>")})}; },
                   {"report.PDF"},
                   0,
                   1,
                   1,
                   1},
        FilterCase{"ExcludePdfPassesDoc",
                   [](ST_FILTER_PAGE& f) { f.categories = {category(1, {q("<*.pdf>")})}; },
                   {"report.doc"},
                   1,
                   1,
                   1,
                   1},
        FilterCase{
            "IncludeCategoriesAreConcatenated",
            [](ST_FILTER_PAGE& f) {
                // The PDF pattern stands only in the second category. Report.pdf must still pass,
                // so the include categories are judged as one list; judged one by one, the first
                // would block it.
                f.categories = {category(0, {q("<*.doc>"), q("<*.xls>")}), category(0, {q("<*.pdf>")})};
            },
            {"Report.pdf"},
            1,
            1,
            1,
            1},
        FilterCase{"FileWithoutNamePassesEveryCategory",
                   [](ST_FILTER_PAGE& f) { f.categories = {category(0, {q("<*.pdf>")})}; },
                   {""},
                   1,
                   1,
                   1,
                   1},
        FilterCase{"NameWithoutDotIsBlockedByAnInclude",
                   [](ST_FILTER_PAGE& f) { f.categories = {category(0, {q("<*.txt>")})}; },
                   {"README"},
                   0,
                   1,
                   1,
                   1},
        FilterCase{"NameWithoutDotMatchesItsOwnPattern",
                   [](ST_FILTER_PAGE& f) { f.categories = {category(0, {q("<*README>")})}; },
                   {"README"},
                   1,
                   1,
                   1,
                   1},
        FilterCase{"NameWithoutDotPassesAnExclude",
                   [](ST_FILTER_PAGE& f) { f.categories = {category(1, {q("<*.txt>")})}; },
                   {"README"},
                   1,
                   1,
                   1,
                   1},
        FilterCase{"PatternsWithoutBracketsMatchOnlyWhole",
                   [](ST_FILTER_PAGE& f) {
                       // Here the patterns lack their angle brackets. "*.pdf" is in the list and
                       // a.pdf is still expected to be blocked, so a pattern that shares the list
                       // with others needs its brackets to be found.
                       f.categories = {category(0, {q("*.pdf"), q("*.doc")})};
                   },
                   {"a.pdf"},
                   0,
                   1,
                   1,
                   1},
        // Recipients.
        FilterCase{"RecipientListCountsOnlyWithItsBit",
                   [](ST_FILTER_PAGE& f) { f.recipients = q("nobody@z.org"); },
                   {},
                   1,
                   1,
                   1,
                   1},
        FilterCase{"SecondRecipientItemInOtherLettersPasses",
                   [](ST_FILTER_PAGE& f) {
                       f.filterFlags = FILTER_RECIPIENT_LIST;
                       f.recipients = q("nobody@z.org<orb>  CARL@Y.ORG  ");
                   },
                   {},
                   1,
                   1,
                   1,
                   1},
        FilterCase{"RecipientMatchedByName",
                   [](ST_FILTER_PAGE& f) {
                       f.filterFlags = FILTER_RECIPIENT_LIST;
                       // The list holds no address here; the display name "Carl Jones" must match
                       // as well, letter case aside.
                       f.recipients = q("carl jones");
                   },
                   {},
                   1,
                   1,
                   1,
                   1},
        FilterCase{"NoRecipientMatches",
                   [](ST_FILTER_PAGE& f) {
                       f.filterFlags = FILTER_RECIPIENT_LIST;
                       f.recipients = q("nobody@z.org<orb>carl");
                   },
                   {},
                   1,
                   0,
                   1,
                   1},
        // Senders.
        FilterCase{"SenderListCountsOnlyWithItsBit",
                   [](ST_FILTER_PAGE& f) { f.senders = q("nobody@z.org"); },
                   {},
                   1,
                   1,
                   1,
                   1},
        FilterCase{"SenderAddressInOtherLettersPasses",
                   [](ST_FILTER_PAGE& f) {
                       f.filterFlags = FILTER_SENDER_LIST;
                       // The matching item follows the separator and a blank, so it has to be
                       // trimmed before it is compared.
                       f.senders = q("x@z.org<orb> ANN@X.ORG");
                   },
                   {},
                   1,
                   1,
                   1,
                   1},
        FilterCase{"SenderNamePasses",
                   [](ST_FILTER_PAGE& f) {
                       f.filterFlags = FILTER_SENDER_LIST;
                       // Equals the sender's name, not the address; either one may match.
                       f.senders = q("ann smith");
                   },
                   {},
                   1,
                   1,
                   1,
                   1},
        FilterCase{"OtherSenderIsBlocked",
                   [](ST_FILTER_PAGE& f) {
                       f.filterFlags = FILTER_SENDER_LIST;
                       f.senders = q("ann@x.org.evil");
                   },
                   {},
                   1,
                   1,
                   0,
                   1},
        // Other options.
        FilterCase{"OptionsWithoutTheMasterBitTestNothing",
                   [](ST_FILTER_PAGE& f) {
                       // FILTER_BY_OPTIONS is left out on purpose. The subject differs, the 2000
                       // bytes lie outside the range 0 to 0 and the item is embedded, so each of
                       // these tests would block if it ran.
                       f.filterFlags = FILTER_SUBJECT_LIST | FILTER_SIZE_RANGES;
                       f.subjects = q("Other");
                       f.sizeRanges = {{0, 0}};
                   },
                   {"image.png", 5},
                   1,
                   1,
                   1,
                   1},
        FilterCase{"EmbeddedIsBlockedWithoutItsBit", flags(FILTER_BY_OPTIONS), {"image.png", 5}, 1, 1, 1, 0},
        FilterCase{"EmbeddedPassesWithItsBit",
                   flags(FILTER_BY_OPTIONS | FILTER_EMBEDDED),
                   {"image.png", 5},
                   1,
                   1,
                   1,
                   1},
        FilterCase{"EmbeddedIsBlockedWhateverTheOtherBits",
                   [](ST_FILTER_PAGE& f) {
                       f.filterFlags = FILTER_BY_OPTIONS | FILTER_SUBJECT_LIST;
                       // The subject matches, which shows that the block comes from the embedded
                       // item alone: a passed subject test does not make up for the absent
                       // FILTER_EMBEDDED bit.
                       f.subjects = q("monthly report");
                   },
                   {"image.png", 5},
                   1,
                   1,
                   1,
                   0},
        FilterCase{"SubjectInOtherLettersPasses",
                   [](ST_FILTER_PAGE& f) {
                       f.filterFlags = FILTER_BY_OPTIONS | FILTER_SUBJECT_LIST;
                       // The second item matches "Monthly Report" once its blanks are trimmed and
                       // letter case is ignored.
                       f.subjects = q("Invoice<orb> MONTHLY report ");
                   },
                   {},
                   1,
                   1,
                   1,
                   1},
        FilterCase{"SubjectMustBeWhole",
                   [](ST_FILTER_PAGE& f) {
                       f.filterFlags = FILTER_BY_OPTIONS | FILTER_SUBJECT_LIST;
                       // Only the first word of "Monthly Report": the subject list compares whole
                       // subjects, unlike the name parts below.
                       f.subjects = q("Monthly");
                   },
                   {},
                   1,
                   1,
                   1,
                   0},
        FilterCase{"SubjectBitWithAnEmptyListTestsNothing",
                   flags(FILTER_BY_OPTIONS | FILTER_SUBJECT_LIST),
                   {},
                   1,
                   1,
                   1,
                   1},
        FilterCase{"NamePartsFoundInTheBaseName",
                   [](ST_FILTER_PAGE& f) {
                       f.filterFlags = FILTER_BY_OPTIONS | FILTER_NAME_PART_LIST;
                       // Here a part is enough: "inv" is found in "Invoice_2020" with letter case
                       // ignored, and "bill" need not be found too.
                       f.nameParts = q("inv<orb>bill");
                   },
                   {"Invoice_2020.pdf"},
                   1,
                   1,
                   1,
                   1},
        FilterCase{"NamePartsNotInTheBaseName",
                   [](ST_FILTER_PAGE& f) {
                       f.filterFlags = FILTER_BY_OPTIONS | FILTER_NAME_PART_LIST;
                       // "pdf" occurs only in the extension of Statement.pdf and must not count,
                       // so the search covers the name before the dot.
                       f.nameParts = q("inv<orb>pdf");
                   },
                   {"Statement.pdf"},
                   1,
                   1,
                   1,
                   0},
        FilterCase{"NamePartsSkipAnAttachmentWithoutName",
                   [](ST_FILTER_PAGE& f) {
                       f.filterFlags = FILTER_BY_OPTIONS | FILTER_NAME_PART_LIST;
                       // An attachment with an empty name holds no part at all, yet it is expected
                       // to pass instead of being blocked.
                       f.nameParts = q("inv");
                   },
                   {""},
                   1,
                   1,
                   1,
                   1},
        FilterCase{"SizeOfOneKilobyteIsInTheOneKilobyteRange",
                   [](ST_FILTER_PAGE& f) {
                       f.filterFlags = FILTER_BY_OPTIONS | FILTER_SIZE_RANGES;
                       // Both ends of a range belong to it: 1024 bytes are exactly 1 KB and pass
                       // the range 1 to 1.
                       f.sizeRanges = {{1, 1}};
                   },
                   {"a.pdf", 1, 1024},
                   1,
                   1,
                   1,
                   1},
        FilterCase{"SizeRoundedUpLeavesTheRange",
                   [](ST_FILTER_PAGE& f) {
                       f.filterFlags = FILTER_BY_OPTIONS | FILTER_SIZE_RANGES;
                       // 1536 bytes are one and a half kilobytes. Cutting the fraction off would
                       // give 1 and pass, so this row guards the rounding.
                       f.sizeRanges = {{1, 1}};
                   },
                   {"a.pdf", 1, 1536},
                   1,
                   1,
                   1,
                   0},
        FilterCase{"LaterRangeMatches",
                   [](ST_FILTER_PAGE& f) {
                       f.filterFlags = FILTER_BY_OPTIONS | FILTER_SIZE_RANGES;
                       // The sum is 2097152 bytes, or 2048 KB: outside 0 to 1 but inside 2000 to
                       // 2100, so the search must go on after the first range fails.
                       f.sizeRanges = {{0, 1}, {2000, 2100}};
                   },
                   {"a.pdf", 1, 1572864 + 524288},
                   1,
                   1,
                   1,
                   1},
        FilterCase{"SizeBitWithoutRangesPassesEverySize",
                   flags(FILTER_BY_OPTIONS | FILTER_SIZE_RANGES),
                   {"a.pdf", 1, 2147483647},
                   1,
                   1,
                   1,
                   1},
        FilterCase{"SecuredBitTakesNoPart", flags(FILTER_BY_OPTIONS | FILTER_SECURED), {}, 1, 1, 1, 1}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.label); });

// The filters as message processing runs them: each while every earlier one passed.
int runFilters(const COutlookMailProcessor& context, const COutlookMailProcessData& item) {
    // The first result other than 1 ends the chain and is returned as it is, so the later filters
    // are not asked.
    int result = context.CheckFileTypeFilter(item);
    if (result == 1) result = context.CheckRecipientFilter();
    if (result == 1) result = context.CheckSenderFilter();
    if (result == 1) result = context.CheckOtherFilters(item);
    return result;
}

// AllPass shows that the rule accepts the standard message. Each other case spoils one property
// and expects 0, which ties the block to a single filter.
TEST(AttachmentFiltersCombined, AnAttachmentPassesOnlyWhenEveryFilterLetsItThrough) {
    ST_RULE_INFO rule;
    ST_FILTER_PAGE& f = rule.filterPage;
    // Every list is switched on together with FILTER_BY_OPTIONS, without which the subject, name
    // part and size tests would not run.
    f.filterFlags = FILTER_BY_OPTIONS | FILTER_SUBJECT_LIST | FILTER_NAME_PART_LIST | FILTER_SIZE_RANGES |
                    FILTER_SENDER_LIST | FILTER_RECIPIENT_LIST;
    f.categories = {category(0, {q("<*.pdf>"), q("<*.doc>")})};
    f.subjects = q("monthly report");
    f.nameParts = q("report");
    // In kilobytes: the usual 50 * 1024 bytes count as 50 and pass, while TooLarge has 101 and
    // lies just past the end.
    f.sizeRanges = {{1, 100}};
    f.senders = q("ann@x.org");
    f.recipients = q("bob@x.org");

    struct Case {
        const char* label;
        const char* fileName;
        std::int32_t size;
        // Applied after the standard message is filled in, so it has the last word on the
        // processor's fields.
        std::function<void(COutlookMailProcessor&)> change;
        int result;
    };
    const Case cases[] = {
        {"AllPass", "Report_May.pdf", 50 * 1024, [](COutlookMailProcessor&) {}, 1},
        {"WrongType", "Report_May.xls", 50 * 1024, [](COutlookMailProcessor&) {}, 0},
        {"WrongRecipient", "Report_May.pdf", 50 * 1024,
         [](COutlookMailProcessor& c) {
             // Two addresses again, so the lists stay in step and only the missing match can cause
             // the block.
             c.recipientAddresses = QStringList{q("x@x.org"), q("y@y.org")};
         },
         0},
        {"RecipientListsOutOfStep", "Report_May.pdf", 50 * 1024,
         [](COutlookMailProcessor& c) { c.recipientNames.append(q("Extra")); }, 0},
        {"WrongSender", "Report_May.pdf", 50 * 1024,
         [](COutlookMailProcessor& c) { c.senderAddress = q("eve@x.org"); }, 0},
        {"NoSubject", "Report_May.pdf", 50 * 1024, [](COutlookMailProcessor& c) { c.subject.clear(); }, 0},
        {"WrongNamePart", "Summary.pdf", 50 * 1024, [](COutlookMailProcessor&) {}, 0},
        {"TooLarge", "Report_May.pdf", 101 * 1024, [](COutlookMailProcessor&) {}, 0},
    };
    for (const Case& c : cases) {
        // A new processor for each case keeps one case's change out of the next; the rule is
        // shared because no case alters it.
        COutlookMailProcessor context;
        context.rule = &rule;
        fillMessage(context);
        c.change(context);
        COutlookMailProcessData item;
        item.SetFileName(q(c.fileName));
        item.size = c.size;
        // All cases run inside one test, so the label is what tells which of them failed.
        EXPECT_EQ(runFilters(context, item), c.result) << c.label;
    }
}

// `rule` is left unset, and the item is an embedded one, which a rule with FILTER_BY_OPTIONS would
// block without its bit. All four filters must cope with the absent rule and return 1.
TEST(AttachmentFiltersCombined, WithoutARuleNothingIsFilteredOut) {
    COutlookMailProcessor context;
    COutlookMailProcessData item;
    item.attachmentType = 5;
    EXPECT_EQ(runFilters(context, item), 1);
}

}  // namespace
