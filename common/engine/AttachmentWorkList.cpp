// The work list of the processing context: one work item per attachment the engine may save.

#include "common/engine/OutlookMailProcessor.h"
#include "common/engine/RdoMail.h"
#include "platform/com/ComError.h"
#include "platform/redemption/RdoDispIds.h"

using platform::com::ComError;
using platform::com::DispatchRef;
using platform::com::DISPID;
using platform::com::InvokeKind;
using platform::com::Variant;
using namespace platform::redemption;

namespace {

const QString kDescriptionFileName = QStringLiteral("Tavrin attachment info.txt");

QString contentIdOf(const DispatchRef& attachment) {
    try {
        Variant value;
        attachment.getProperty(DISPID_ATTACHMENT_FIELDS, value,
                               {Variant::fromI4(std::int32_t(PR_ATTACH_CONTENT_ID_W))});
        if (value.isString()) return value.rawString();
    } catch (const ComError&) {
        // An attachment without a readable content id is treated as having none.
    }
    return {};
}

}  // namespace

std::int32_t COutlookMailProcessor::BuildAttachmentList(const DispatchRef& attachments,
                                                        ProcessDataList& list) {
    if (!attachments) return 1;
    std::int32_t count = 0;
    try {
        attachments.getProperty(DISPID_ATTACHMENTS_COUNT, count);
    } catch (const ComError&) {
        return 0;
    }

    std::int32_t complete = 1;
    for (std::int32_t i = 1; i <= count; ++i) {
        DispatchRef attachment;
        try {
            Variant fetched;
            attachments.invoke(DISPID_ATTACHMENTS_ITEM, InvokeKind::Method, {Variant::fromI4(i)}, fetched);
            attachment = fetched.toDispatch();
        } catch (const ComError&) {
            // Handled below with the attachments that came back empty.
        }
        if (!attachment) {
            // An attachment that cannot be reached was not examined: the message is not done.
            complete = 0;
            continue;
        }
        try {
            std::int32_t type = 0;
            attachment.getProperty(DISPID_ATTACHMENT_TYPE, type);
            const QString fileName = CRdoAttachment::GetFileName(attachment);
            if (type == ATTACH_BY_REFERENCE || type == ATTACH_BY_REF_ONLY) continue;
            if (fileName == kDescriptionFileName) continue;
            const QString contentId = contentIdOf(attachment);
            if (!contentId.isEmpty()) type = ATTACH_EMBEDDED_MSG;
            std::int32_t size = 0;
            attachment.getProperty(DISPID_ATTACHMENT_SIZE, size);

            auto item = std::make_unique<COutlookMailProcessData>();
            item->contentId = contentId;
            item->attachmentIndex = i;
            item->SetFileName(fileName);
            item->attachmentType = type;
            item->size = size;
            list.push_back(std::move(item));
        } catch (const ComError&) {
            // The building ends here; what it appended so far is still processed.
            return 0;
        }
    }
    return complete;
}
