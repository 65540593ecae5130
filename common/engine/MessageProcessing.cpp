// One rule applied to one message: header, work list, filters, saves, and then the post actions
// when every passing attachment was saved, or the run log when some failed.
#include "common/engine/AttachmentInfoText.h"
#include "common/engine/OutlookMailProcessor.h"
#include "common/engine/RdoMail.h"
#include "platform/redemption/RdoDispIds.h"

using platform::com::ComError;
using platform::com::DispatchRef;
using platform::com::InvokeKind;
using platform::com::Variant;
using platform::com::VarType;
using namespace platform::redemption;

std::int32_t COutlookMailProcessor::ProcessMessage(const DispatchRef& message) {
    if (!rule || message.isNull()) return 0;
    try {
        ReadMessageHeader(message);
    } catch (const ComError&) {
        // The header fields read so far stay; processing goes on without the rest.
    }

    DispatchRef attachments;
    try {
        message.getProperty(DISPID_MESSAGE_ATTACHMENTS, attachments);
    } catch (const ComError&) {
        return 0;
    }
    if (attachments.isNull()) return 0;

    ProcessDataList list;
    std::int32_t saved = 0;
    std::int32_t failed = 0;
    // A message whose attachments were not all examined must not count as done.
    try {
        if (BuildAttachmentList(attachments, list) != 1) ++failed;
    } catch (const ComError&) {
        ++failed;
    }

    for (const auto& owned : list) {
        COutlookMailProcessData& item = *owned;
        try {
            Variant fetched;
            attachments.invoke(DISPID_ATTACHMENTS_ITEM, InvokeKind::Method,
                               {Variant::fromI4(item.attachmentIndex)}, fetched);
            const DispatchRef attachment =
                fetched.type() == VarType::Dispatch ? fetched.toDispatch() : DispatchRef();
            if (attachment.isNull()) {
                ++failed;
                continue;
            }
            if (CRdoAttachment::GetFileName(attachment) == kAttachmentInfoFileName) continue;

            item.filterResult = CheckFileTypeFilter(item);
            if (item.filterResult == 1) item.filterResult = CheckRecipientFilter();
            if (item.filterResult == 1) item.filterResult = CheckSenderFilter();
            if (item.filterResult == 1) item.filterResult = CheckOtherFilters(item);

            item.ruleName = rule->generalPage.ruleName;
            item.SetActionFromRule(rule->actionPage);
            item.SetLocation(folderPath, folderEntryId, storeEntryId);

            if (item.filterResult != 1) continue;
            item.zipped = rule->archivePage.compress;
            item.saveResult = rule->archivePage.compress == 1 ? SaveAttachmentZipped(item, attachment)
                                                              : SaveAttachment(item, attachment);
            if (item.saveResult == 1)
                ++saved;
            else if (item.saveResult != 2)
                ++failed;
        } catch (const ComError&) {
            // An attachment that could not be examined or saved is a failed one.
            item.saveResult = 0;
            ++failed;
        }
    }

    if (saved >= 1 && failed == 0) {
        ApplyPostActions(message, list);
    } else if (failed >= 1 && rule->otherPage.enableLog == 1) {
        WriteRunLog(list);
    }
    return saved >= 1 ? 1 : 0;
}
