// Putting saved attachments back into their messages: from the rollback records the engine left
// for attachments it removed, and from the links and description texts it left in their place.
// A message changes only in one save at its end, and a link, a description or a record goes only
// once the file it names is back in the message.

#include <QFileInfo>

#include "VelkoRunNowPro/MailCalls.h"
#include "common/engine/AttachmentInfoText.h"
#include "common/engine/FolderRun.h"
#include "common/engine/MessageMarkers.h"
#include "common/outlook/OrbanelOutlookFile.h"
#include "platform/redemption/RdoDispIds.h"

using namespace platform::redemption;
using namespace mailcalls;
using platform::com::ComError;
using platform::com::DispatchRef;
using platform::com::InvokeKind;
using platform::com::Variant;

namespace {

const QString kZipMarker = QStringLiteral("<Zip File Name>");

// The file a rollback record names: the saved file, or its entry extracted from the archive
// (then also listed in `extracted`); empty when it cannot be had.
QString SavedFileOfRecord(const COutlookMailProcessData& record, QStringList& extracted) {
    if (record.targetFolder.isEmpty() || !IsPlainFileName(record.newName)) return {};
    if (record.zipped != 1) {
        const QString path = record.targetFolder + QLatin1Char('/') + record.newName;
        return QFileInfo::exists(path) ? path : QString();
    }
    if (!IsPlainFileName(record.zipName)) return {};
    const QString path =
        ExtractToPrivateFolder(record.targetFolder + QLatin1Char('/') + record.zipName, record.newName);
    if (!path.isEmpty()) extracted.append(path);
    return path;
}

// The rollback data now holds exactly these records (nothing when the list is empty). A
// message whose rollback data cannot be resolved has none to lose.
bool RollBackDataHolds(const DispatchRef& message, const ProcessDataList& records) {
    QString expected;
    for (const auto& record : records) MakeRollBackRecord(expected, *record);
    std::int32_t tag = 0;
    try {
        tag = NamedPropertyTag(message, QStringLiteral("WOLPRollBackData"));
    } catch (const ComError&) {
        return records.empty();
    }
    try {
        Variant value;
        message.invoke(DISPID_MESSAGE_FIELDS, InvokeKind::PropertyGet, {Variant::fromI4(tag)}, value);
        const QString held = value.isString() ? value.rawString() : QString();
        return held == expected;
    } catch (const ComError&) {
        return false;
    }
}

}  // namespace

std::int32_t COrbanelOutlookFile::RestoreMessage(const DispatchRef& message,
                                                 platform::ui::CBCGPGridCtrl* details) {
    ProcessDataList records;
    ReadRollBackData(message, records);
    const DispatchRef attachments = ObjectProperty(message, DISPID_MESSAGE_ATTACHMENTS);
    ProcessDataList kept;
    QStringList extracted;
    int restored = 0;
    for (auto& record : records) {
        const QString path = SavedFileOfRecord(*record, extracted);
        // A record counts as restored only once its file is attached; any other goes back.
        if (!path.isEmpty() && AttachFile(attachments, path, record->originalName, record->contentId))
            ++restored;
        else
            kept.push_back(std::move(record));
    }
    WriteRollBackData(kept, message);
    // One save, with the files, the records kept and the marker; a message whose kept records
    // did not go back in is not saved at all, so what it held stays as it was on disk.
    const bool saved = RollBackDataHolds(message, kept) && WriteProcStatus(message, kProcessedRollBack);
    for (const QString& path : extracted) RemoveExtractedFile(path);
    if (!saved || restored == 0) return 0;
    AddProcessedMessageRow(this, details, message);
    return 1;
}

std::int32_t COrbanelOutlookFile::ResolveShortcutAttachment(const DispatchRef& attachment, QStringList& names,
                                                            QStringList& contentIds, QStringList& paths,
                                                            QStringList& temporaryFiles, bool* foreign) {
    if (foreign) *foreign = false;
    const std::int32_t type = IntProperty(attachment, DISPID_ATTACHMENT_TYPE);
    const QString linkPath = TextProperty(attachment, DISPID_ATTACHMENT_PATHNAME);
    const QString displayName = TextProperty(attachment, DISPID_ATTACHMENT_DISPLAYNAME);
    const QString fileName = TextProperty(attachment, DISPID_ATTACHMENT_FILENAME);
    const QString contentId = AttachmentText(attachment, PR_ATTACH_CONTENT_ID_W);

    // The store reports a link only for one this suite made.
    if (!linkPath.isEmpty() && type == ATTACH_BY_REF_ONLY) {
        const qsizetype at = displayName.indexOf(kZipMarker);
        if (at >= 1) {
            const QString path = ExtractToPrivateFolder(linkPath, displayName.left(at).trimmed());
            if (path.isEmpty()) return 0;
            paths.append(path);
            names.append(fileName);
            contentIds.append(contentId);
            temporaryFiles.append(path);
            return 1;
        }
        if (!QFileInfo::exists(linkPath)) return 0;
        paths.append(linkPath);
        names.append(fileName);
        contentIds.append(contentId);
        return 1;
    }
    if (displayName == kAttachmentInfoFileName) {
        if (!IsRecordedAttachmentInfo(attachment)) {
            if (foreign) *foreign = true;
            return 0;
        }
        return RestoreLookupSavedFile(attachment, paths, names, contentIds, temporaryFiles) ? 1 : 0;
    }
    return 0;
}

std::int32_t COrbanelOutlookFile::RestoreFromShortcuts(const DispatchRef& message,
                                                       platform::ui::CBCGPGridCtrl* details, int* foreign) {
    QStringList names, contentIds, paths, temporaryFiles;
    std::vector<std::int32_t> linkIndexes;  // per entry of the lists: where its link stands
    const DispatchRef attachments = ObjectProperty(message, DISPID_MESSAGE_ATTACHMENTS);
    const std::int32_t count = attachments ? IntProperty(attachments, DISPID_ATTACHMENTS_COUNT) : 0;
    for (std::int32_t k = 1; k <= count; ++k) {
        const DispatchRef attachment = AttachmentAt(attachments, k);
        if (!attachment) continue;
        bool isForeign = false;
        if (ResolveShortcutAttachment(attachment, names, contentIds, paths, temporaryFiles, &isForeign) == 1)
            linkIndexes.push_back(k);
        else if (isForeign && foreign)
            ++*foreign;
    }

    // Files first: a link or description goes only once its file is in the message.
    std::vector<int> added;  // entries whose file was attached, in list order
    for (int i = 0; i < paths.size(); ++i)
        if (AttachFile(attachments, paths[i], names[i], contentIds[i])) added.push_back(i);

    // Then the links, from the last one back, so those before keep their places.
    int removed = 0;
    std::vector<int> takeBack;  // positions in `added` whose link stayed, last first
    for (int j = int(added.size()) - 1; j >= 0; --j) {
        if (RemoveAttachment(attachments, linkIndexes[added[j]]))
            ++removed;
        else
            takeBack.push_back(j);
    }
    // Added files follow the message's own attachments (adds append): the j-th stands at
    // count - removed + 1 + j. A file whose link stayed goes again, so nothing is doubled; a
    // message where that fails too is not saved at all and stays as it was.
    bool whole = true;
    for (int j : takeBack) {
        const std::int32_t at = count - removed + 1 + j;
        const DispatchRef file = AttachmentAt(attachments, at);
        whole = whole && file && TextProperty(file, DISPID_ATTACHMENT_FILENAME) == names[added[j]] &&
                RemoveAttachment(attachments, at);
    }

    const bool saved = whole && WriteProcStatus(message, kProcessedRollBack);
    for (const QString& path : temporaryFiles) RemoveExtractedFile(path);
    if (!saved || removed == 0) return 0;
    AddProcessedMessageRow(this, details, message);
    return 1;
}
