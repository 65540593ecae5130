// The work list of the processing context: one work item per attachment the engine may save.

#include "common/engine/OutlookMailProcessor.h"
#include "common/engine/RdoMail.h"
#include "platform/com/ComError.h"

using platform::com::ComError;
using platform::com::DispatchRef;
using platform::com::DISPID;
using platform::com::InvokeKind;
using platform::com::Variant;

namespace {

constexpr DISPID kCount = 80;
constexpr DISPID kItem = 4;
constexpr DISPID kFields = 3;
constexpr DISPID kType = 9;
constexpr DISPID kSize = 14;
constexpr std::int32_t kContentIdTag = 0x3712001F;
constexpr std::int32_t kByReference = 2;
constexpr std::int32_t kByReferenceOnly = 4;
constexpr std::int32_t kEmbedded = 5;

const QString kDescriptionFileName = QStringLiteral("Tavrin attachment info.txt");

QString contentIdOf(const DispatchRef& attachment) {
    try {
        Variant value;
        attachment.getProperty(kFields, value, {Variant::fromI4(kContentIdTag)});
        if (value.isString()) return value.rawString();
    } catch (const ComError&) {
    }
    return {};
}

}  // namespace

std::int32_t COutlookMailProcessor::BuildAttachmentList(const DispatchRef& attachments,
                                                        ProcessDataList& list) {
    if (!attachments) return 1;
    std::int32_t count = 0;
    try {
        attachments.getProperty(kCount, count);
    } catch (const ComError&) {
        return 0;
    }

    std::int32_t complete = 1;
    for (std::int32_t i = 1; i <= count; ++i) {
        DispatchRef attachment;
        try {
            Variant fetched;
            attachments.invoke(kItem, InvokeKind::Method, {Variant::fromI4(i)}, fetched);
            attachment = fetched.toDispatch();
        } catch (const ComError&) {
        }
        if (!attachment) {
            // An attachment that cannot be reached was not examined: the message is not done.
            complete = 0;
            continue;
        }
        try {
            std::int32_t type = 0;
            attachment.getProperty(kType, type);
            const QString fileName = CRdoAttachment::GetFileName(attachment);
            if (type == kByReference || type == kByReferenceOnly) continue;
            if (fileName == kDescriptionFileName) continue;
            const QString contentId = contentIdOf(attachment);
            if (!contentId.isEmpty()) type = kEmbedded;
            std::int32_t size = 0;
            attachment.getProperty(kSize, size);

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
