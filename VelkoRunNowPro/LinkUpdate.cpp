// Re-pointing the links and descriptions this suite left in messages after the saved
// attachments moved from one disk folder to another.

#include <QFileInfo>

#include "VelkoRunNowPro/MailCalls.h"
#include "common/engine/AttachmentInfoText.h"
#include "common/engine/FolderRun.h"
#include "common/outlook/OrbanelOutlookFile.h"
#include "platform/redemption/RdoDispIds.h"

using namespace platform::redemption;
using namespace mailcalls;
using platform::com::ComError;
using platform::com::DispatchRef;
using platform::com::Variant;

namespace {

QString WithoutTrailingSlashes(QString path) {
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

// `path` with its leading `oldPath` replaced by `newPath` (letter case counts); empty when it
// does not begin with it, or when nothing would change.
QString Repointed(const QString& path, const QString& oldPath, const QString& newPath) {
    if (oldPath.isEmpty() || !path.startsWith(oldPath)) return {};
    const QString repointed = newPath + path.mid(oldPath.size());
    return repointed == path ? QString() : repointed;
}

}  // namespace

std::int32_t COrbanelOutlookFile::UpdateAttachmentLink(const DispatchRef& attachment, const QString& oldPath,
                                                       const QString& newPath, bool* foreign) {
    if (foreign) *foreign = false;
    const std::int32_t type = IntProperty(attachment, DISPID_ATTACHMENT_TYPE);
    const QString linkPath = TextProperty(attachment, DISPID_ATTACHMENT_PATHNAME);
    const QString fileName = TextProperty(attachment, DISPID_ATTACHMENT_FILENAME);
    const QString from = WithoutTrailingSlashes(oldPath);
    const QString to = WithoutTrailingSlashes(newPath);

    // The store reports a link only for one this suite made.
    if (!linkPath.isEmpty() && type == ATTACH_BY_REF_ONLY) {
        const QString repointed = Repointed(linkPath, from, to);
        if (repointed.isEmpty() || !QFileInfo::exists(repointed)) return 0;
        if (!PutAttachmentText(attachment, PR_ATTACH_LONG_PATHNAME_W, repointed)) return 0;
        PutAttachmentText(attachment, PR_ATTACH_PATHNAME_W, repointed);
        Save(attachment);
        return 1;
    }
    if (fileName != kAttachmentInfoFileName) return 0;
    if (!IsRecordedAttachmentInfo(attachment)) {
        if (foreign) *foreign = true;
        return 0;
    }
    QString text;
    if (!ReadAttachmentInfoText(attachment, text)) return 0;
    COutlookMailProcessData item;
    ParseAttachmentInfoText(text, item);
    if (!IsPlainFileName(item.newName) || (!item.zipName.isEmpty() && !IsPlainFileName(item.zipName)))
        return 0;
    const QString target = WithoutTrailingSlashes(Repointed(item.targetFolder, from, to));
    if (target.isEmpty() || target == item.targetFolder) return 0;
    const QString file = target + QLatin1Char('/') + (item.zipName.isEmpty() ? item.newName : item.zipName);
    if (!QFileInfo::exists(file)) return 0;
    item.targetFolder = target;
    item.zipped = item.zipName.isEmpty() ? 0 : 1;
    // A text that would not read back as the same names would send a later restore elsewhere.
    if (!AttachmentInfoTextRoundTrips(item)) return 0;
    BuildAttachmentInfoText(item, text);
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    try {
        attachment.putProperty(DISPID_ATTACHMENT_CONTENTS, Variant::fromBytes(bytes));
    } catch (const ComError&) {
        return 0;
    }
    Save(attachment);
    return 1;
}

std::int32_t COrbanelOutlookFile::UpdateMessageLinks(const DispatchRef& message, const QString& oldPath,
                                                     const QString& newPath,
                                                     platform::ui::CBCGPGridCtrl* details, int* foreign) {
    const DispatchRef attachments = ObjectProperty(message, DISPID_MESSAGE_ATTACHMENTS);
    const std::int32_t count = attachments ? IntProperty(attachments, DISPID_ATTACHMENTS_COUNT) : 0;
    int repointed = 0;
    for (std::int32_t i = 1; i <= count; ++i) {
        const DispatchRef attachment = AttachmentAt(attachments, i, true);
        if (!attachment) continue;
        bool isForeign = false;
        if (UpdateAttachmentLink(attachment, oldPath, newPath, &isForeign) == 1) ++repointed;
        if (isForeign && foreign) ++*foreign;
    }
    // A message whose save fails keeps its old links on disk, so none of them counts.
    const bool saved = Save(message);
    if (!saved || repointed == 0) return 0;
    AddProcessedMessageRow(this, details, message);
    return 1;
}
