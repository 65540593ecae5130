// The four attachment filters of the processing context.

#include "common/engine/FilterText.h"
#include "common/engine/OutlookMailProcessor.h"
#include "common/engine/TextCompare.h"
#include "platform/redemption/RdoDispIds.h"

using namespace platform::redemption;

namespace {}  // namespace

// Joins the file types of all categories into two lists, by each category's exclude mark, and lets
// FileTypeResult decide. For an attachment without a name both lists stay empty. Without a rule
// the result is 1, as in the other filters here.
std::int32_t COutlookMailProcessor::CheckFileTypeFilter(const COutlookMailProcessData& item) const {
    if (!rule) return 1;
    const QString& fileName = item.fileName;
    QString include;
    QString exclude;
    if (!fileName.isEmpty()) {
        for (const ST_FILTER_BLOCK_PAGE& category : rule->filterPage.categories) {
            (category.exclude == 0 ? include : exclude) += JoinFileTypes(category.fileTypes);
        }
    }
    return FileTypeResult(fileName, include, exclude);
}

// Names and addresses are parallel lists, one pair per recipient; if their lengths differ nothing
// matches.
bool COutlookMailProcessor::MatchesRecipient(const QString& text) const {
    if (recipientNames.size() != recipientAddresses.size()) return false;
    for (qsizetype i = 0; i < recipientNames.size(); ++i) {
        if (EqualsIgnoringCase(text, recipientNames.at(i)) ||
            EqualsIgnoringCase(text, recipientAddresses.at(i))) {
            return true;
        }
    }
    return false;
}

// One listed recipient found among the message's recipients is enough for 1. An empty list does
// not filter.
std::int32_t COutlookMailProcessor::CheckRecipientFilter() const {
    if (!rule) return 1;
    const QString recipients = rule->filterPage.GetRecipientList();
    if (recipients.isEmpty()) return 1;
    for (const QString& item : SplitFilterItems(recipients)) {
        if (MatchesRecipient(item)) return 1;
    }
    return 0;
}

std::int32_t COutlookMailProcessor::CheckSenderFilter() const {
    if (!rule) return 1;
    const QString senders = rule->filterPage.GetSenderList();
    if (senders.isEmpty()) return 1;
    return AnyItemEquals(senders, {senderName, senderAddress}) ? 1 : 0;
}

// The checks run in order and each later one needs a result still at 1, so a 0 is final: an
// embedded message without FILTER_EMBEDDED stays at 0 even if its subject is listed.
std::int32_t COutlookMailProcessor::CheckOtherFilters(const COutlookMailProcessData& item) const {
    if (!rule) return 1;
    const ST_FILTER_PAGE& filter = rule->filterPage;
    const std::int32_t flags = filter.filterFlags;
    if ((flags & FILTER_BY_OPTIONS) == 0) return 1;

    std::int32_t result = 1;
    if (item.attachmentType == ATTACH_EMBEDDED_MSG) result = (flags & FILTER_EMBEDDED) ? 1 : 0;

    // A set flag with an empty list does not filter, but a message without a subject fails a list
    // that has entries.
    if ((flags & FILTER_SUBJECT_LIST) && !filter.subjects.isEmpty() && result == 1) {
        result = 0;
        if (!subject.isEmpty() && AnyItemEquals(filter.subjects, {subject})) result = 1;
    }

    // Unlike the subject check, this one is skipped when there is no file name.
    if ((flags & FILTER_NAME_PART_LIST) && !filter.nameParts.isEmpty() && !item.fileName.isEmpty() &&
        result == 1) {
        result = NamePartsMatch(item.fileName, filter.nameParts) ? 1 : 0;
    }

    if ((flags & FILTER_SIZE_RANGES) && result == 1 && !filter.sizeRanges.empty()) {
        // The ranges are alternatives: the first that holds the size gives 1, and if none does the
        // result stays 0.
        result = 0;
        for (const ST_FILTER_FILE_SIZE_RANGE& range : filter.sizeRanges) {
            if (SizeInRange(item.size, range.minSize, range.maxSize)) {
                result = 1;
                break;
            }
        }
    }
    return result;
}
