/*
 * Puts the original files back into an outgoing mail item in two passes. The first walks the
 * item's attachments, asks at most one replace question and gathers path, name and content
 * identifier of each original, leaving the item unchanged. The second attaches each file through
 * the session library's post item, deletes its link once the attachment exists, removes extracted
 * copies, writes the subject back and saves. COM errors are caught step by step, so one failing
 * attachment does not stop the others. Collecting must finish first, since it counts positions in
 * a list the second pass changes.
 */
#include "ProcessExe/OutgoingRestore.h"

#include <QFile>
#include <QFileInfo>

#include "ProcessExe/CheckFileExistenceDlg.h"
#include "common/control/ControlProtocol.h"
#include "common/engine/AttachmentInfoText.h"
#include "platform/com/Com.h"
#include "platform/ui/Kit.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/Folders.h"
#include "platform/win/Window.h"

using platform::com::ComError;
using platform::com::DispatchRef;
using platform::com::DISPID;
using platform::com::InvokeKind;
using platform::com::Variant;
using platform::com::VarType;

namespace {

// The mail client's item and attachment members.
constexpr DISPID kItemAttachments = 0xF815;
constexpr DISPID kItemSubject = 0x37;
constexpr DISPID kItemSave = 0xF048;
constexpr DISPID kAttachmentsCount = 0x50;
constexpr DISPID kAttachmentsItem = 0x51;
constexpr DISPID kAttachmentDelete = 0x69;
constexpr DISPID kAttachmentSaveAsFile = 0x68;
constexpr DISPID kAttachmentType = 0x3705;
constexpr DISPID kAttachmentDisplayName = 0x3001;
constexpr DISPID kAttachmentFileName = 0x3704;
constexpr DISPID kAttachmentPathName = 0x3708;
constexpr std::int32_t kByReferenceOnly = 4;

// The session library's post item that attaches files to the client's item.
const QString kSafePostItem = QStringLiteral("Redemption.SafePostItem");
constexpr DISPID kSafeItem = 0xBADBAE;
constexpr DISPID kSafeAttachments = 0xF815;
constexpr DISPID kSafeAttachmentsAdd = 101;
constexpr DISPID kSafeAttachmentDisplayName = 0x3001;
constexpr DISPID kSafeAttachmentField = 4;
// In a MAPI property tag the high word is the property and the low word its type: 0x3001001F is
// property 0x3001 as 0x001F, a Unicode string.
constexpr std::int32_t PR_DISPLAY_NAME_W = 0x3001001F;
constexpr std::int32_t PR_ATTACH_LONG_FILENAME_W = 0x3707001F;
constexpr std::int32_t PR_ATTACH_FILENAME_W = 0x3704001F;
constexpr std::int32_t PR_ATTACH_CONTENT_ID_W = 0x3712001F;

const QString kZipMarker = QStringLiteral("<Zip File Name>");
const QString kLinkQuestion =
    QStringLiteral("Do you want to replace shortcut and \"Tavrin attachment info\" file by original file");
const QString kDescriptionQuestion =
    QStringLiteral("Do you want to replace shortcut and tavrin attachment info file by original file");
const QString kSaveFolderLabel = QStringLiteral("Attachment Save Target Folder Name :");

QString StringProperty(const DispatchRef& object, DISPID id) {
    QString value;
    object.getProperty(id, value);
    return value;
}

template <class Read>
auto Guarded(Read read, decltype(read()) fallback) {
    try {
        return read();
    } catch (const ComError&) {
        return fallback;  // a property that cannot be read counts as empty
    }
}

// Answers that hold for one whole item. The question starts out unasked, the answer as no, and the
// missing-file choice at plain skip, so that the first missing file still brings up the dialog.
struct Walk {
    bool asked = false;
    int answer = platform::ui::IDNO;
    std::int32_t missingChoice = MISSING_FILE_SKIP;
};

// The missing-file question; true with `path` and `name` of the located file.
bool Locate(Walk& walk, QString& path, QString& name) {
    // Skip-all is remembered in the walk, so later missing files of the same item are passed over
    // without a dialog; a plain skip covers just the one file.
    if (walk.missingChoice == MISSING_FILE_SKIP_ALL) return false;
    CCheckFileExistenceDlg dlg;
    dlg.path = path;
    dlg.DoModal();
    walk.missingChoice = dlg.choice;
    if (dlg.choice != MISSING_FILE_LOCATED) return false;
    path = dlg.path;
    name = dlg.fileName;
    return true;
}

// Asks the replace question once per item, worded after what comes first.
void Ask(Walk& walk, const QString& question) {
    // The first answer stands for links and descriptions alike: with a link first and a
    // description second, the link wording is shown and the description follows its answer.
    if (walk.asked) return;
    walk.answer = platform::ui::MessageBox(nullptr, question, PRODUCT_TITLE,
                                           platform::ui::MB_YESNO | platform::ui::MB_ICONINFORMATION);
    walk.asked = true;
}

void RemoveLineBreaksAndTabs(QString& text) {
    text.remove(QLatin1Char('\t'));
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
}

void Put(const DispatchRef& object, DISPID id, const std::vector<Variant>& argsThenValue) {
    try {
        object.putProperty(id, argsThenValue);
    } catch (const ComError&) {
        // A name or identifier the new attachment did not take leaves the file attached as added.
    }
}

}  // namespace

QString GetAttachmentDisplayName(const DispatchRef& attachment) {
    return StringProperty(attachment, kAttachmentDisplayName);
}
QString GetAttachmentFileName(const DispatchRef& attachment) {
    return StringProperty(attachment, kAttachmentFileName);
}
QString GetAttachmentPathName(const DispatchRef& attachment) {
    return StringProperty(attachment, kAttachmentPathName);
}
QString GetItemSubject(const DispatchRef& item) { return StringProperty(item, kItemSubject); }

// On failure `archivePath` keeps the archive and `extractedFile` is empty. On success both name
// the extracted file, which has to be handed to RemoveExtractedFile once it is no longer needed.
std::intptr_t ExtractFromZipViaArchiver(const QString& entryName, QString& archivePath,
                                        QString& extractedFile) {
    extractedFile = ExtractToPrivateFolder(archivePath, entryName);
    if (extractedFile.isEmpty()) return 0;
    archivePath = extractedFile;
    return 1;
}

int ReadAttachmentInfoFile(const QString& filePath, QString& originalName, QString& contentId, QString& path,
                           QString& extractedFile) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray bytes = file.readAll();
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    QStringList lines = text.split(QLatin1Char('\n'));
    QString first = lines.value(0);
    RemoveLineBreaksAndTabs(first);
    first = first.trimmed();
    // Whatever stands before the first label (a byte-order mark) is not part of it.
    if (const qsizetype at = first.indexOf(QLatin1String("Attachment")); at >= 1) first = first.mid(at);
    if (first != kSaveFolderLabel) return 0;
    QString values[5];
    for (int i = 0; i < 5; ++i) {
        values[i] = lines.value(1 + 2 * i);
        RemoveLineBreaksAndTabs(values[i]);
    }
    const QString& targetFolder = values[0];
    const QString& savedName = values[2];
    const QString& zipName = values[4];
    if (targetFolder.isEmpty()) return 0;
    // Checked before a path is built or the archiver called, because a name with a folder part
    // could lead out of the target folder. An empty zip name is allowed and means the file was not
    // zipped.
    if (!IsPlainFileName(savedName) || (!zipName.isEmpty() && !IsPlainFileName(zipName))) return -1;
    originalName = values[1];
    contentId = values[3];
    if (zipName.isEmpty()) {
        path = targetFolder + QLatin1Char('/') + savedName;
        return 1;
    }
    QString archive = targetFolder + QLatin1Char('/') + zipName;
    // Set before the extraction so that a failure still gives the missing-file question a path:
    // folder C:/Saved, zip mail.zip and saved name a.doc give C:/Saved/mail.zip/a.doc. Success
    // replaces it with the extracted file.
    path = archive + QLatin1Char('/') + savedName;
    if (ExtractFromZipViaArchiver(savedName, archive, extractedFile) == 0) return 0;
    path = extractedFile;
    return 1;
}

void CollectOriginalAttachments(const DispatchRef& item, ST_OUTGOING_RESTORE& restore) {
    DispatchRef attachments;
    std::int32_t count = 0;
    try {
        item.getProperty(kItemAttachments, attachments);
        attachments.getProperty(kAttachmentsCount, count);
    } catch (const ComError&) {
        count = 0;  // nothing to be had: nothing is replaced
    }
    Walk walk;
    // Positions are counted from 1. `index` moves on only when an attachment was fetched, while
    // `turn` moves on each time, so a position that keeps failing uses up the turns instead of
    // looping forever.
    std::int32_t index = 1;
    for (std::int32_t turn = 0; turn < count; ++turn) {
        DispatchRef attachment;
        try {
            Variant fetched;
            attachments.invoke(kAttachmentsItem, InvokeKind::Method, {Variant::fromI4(index)}, fetched);
            if (fetched.type() == VarType::Dispatch) attachment = fetched.toDispatch();
        } catch (const ComError&) {
            // The same index is asked for again at the next turn.
        }
        if (attachment.isNull()) continue;
        const QString linkPath = Guarded([&] { return GetAttachmentPathName(attachment); }, QString());
        const QString displayName = Guarded([&] { return GetAttachmentDisplayName(attachment); }, QString());
        const QString fileName = Guarded([&] { return GetAttachmentFileName(attachment); }, QString());
        const std::int32_t type = Guarded(
            [&] {
                std::int32_t value = 0;
                attachment.getProperty(kAttachmentType, value);
                return value;
            },
            0);
        ++index;
        // Starts out as a link's record, with its target as path and its own file name as name. A
        // description overwrites path, name and content identifier from its text. Holding the
        // attachment itself lets it be deleted later, whatever its position is by then.
        ST_ORIGINAL_ATTACHMENT original{linkPath, fileName, QString(), attachment};
        if (displayName == kAttachmentInfoFileName && type != kByReferenceOnly) {
            // Any mail can carry a text of that name; only one the suite recorded is followed.
            if (!IsRecordedAttachmentInfo(attachment)) {
                ++restore.leftAsTheyAre;
                continue;
            }
            Ask(walk, kDescriptionQuestion);
            if (walk.answer != platform::ui::IDYES) continue;
            int read = 0;
            QString extracted;
            const QString temporary = platform::win::GetTempPath();
            if (!temporary.isEmpty()) {
                const QString copy = temporary + QStringLiteral("temp.txt");
                try {
                    attachment.call(kAttachmentSaveAsFile, InvokeKind::Method, {Variant::fromString(copy)});
                    read = ReadAttachmentInfoFile(copy, original.name, original.contentId, original.path,
                                                  extracted);
                } catch (const ComError&) {
                    read = 0;  // the text could not be had: its file counts as missing
                }
            }
            // A refused name leaves the description in the item and is counted for the closing
            // message; 0 instead goes on to the missing-file question.
            if (read < 0) {
                ++restore.leftAsTheyAre;
                continue;
            }
            // Noted before the file is checked, so that the extracted copy is cleaned up even when
            // its original is then skipped.
            if (!extracted.isEmpty()) restore.extractedFiles.append(extracted);
            if (read == 0 || !QFileInfo::exists(original.path)) {
                if (!Locate(walk, original.path, original.name)) continue;
            }
            restore.originals.push_back(std::move(original));
            continue;
        }
        // Only links the suite recorded are of this type; anything else goes out as it is.
        if (linkPath.isEmpty() || type != kByReferenceOnly) continue;
        Ask(walk, kLinkQuestion);
        if (walk.answer != platform::ui::IDYES) continue;

        const qsizetype marker = displayName.indexOf(kZipMarker);
        // The entry name stands before the marker: with "report.pdf " in front, the marker is at
        // 11, and the 11 characters before it trim to "report.pdf". A marker at 0 leaves no entry
        // name, and the link is treated as a plain one.
        if (marker >= 1) {
            const QString entryName = displayName.left(marker).trimmed();
            if (!IsPlainFileName(entryName)) {
                ++restore.leftAsTheyAre;
                continue;
            }
            QString archive = linkPath;
            QString extracted;
            if (ExtractFromZipViaArchiver(entryName, archive, extracted) != 0) {
                original.path = extracted;
                restore.extractedFiles.append(extracted);
            } else {
                original.path = linkPath + entryName;
                if (!Locate(walk, original.path, original.name)) continue;
            }
        } else if (!QFileInfo::exists(original.path)) {
            if (!Locate(walk, original.path, original.name)) continue;
        }
        restore.originals.push_back(std::move(original));
    }
}

void RestoreOriginalAttachments(const DispatchRef& item) {
    QString subject;
    bool subjectRead = true;
    try {
        // Read before the attachments are touched; the flag tells an empty subject, which is
        // written back, from one that could not be read.
        subject = GetItemSubject(item);
    } catch (const ComError&) {
        subjectRead = false;  // nothing is written back over a subject that could not be read
    }

    ST_OUTGOING_RESTORE restore;
    CollectOriginalAttachments(item, restore);

    DispatchRef safe;
    DispatchRef safeAttachments;
    try {
        if (platform::com::CreateDispatch(kSafePostItem, safe) && !safe.isNull()) {
            safe.putProperty(kSafeItem, Variant::fromDispatch(item));
            safe.getProperty(kSafeAttachments, safeAttachments);
        }
    } catch (const ComError&) {
        safeAttachments.release();  // nothing can be attached: every link stays
    }
    for (const ST_ORIGINAL_ATTACHMENT& original : restore.originals) {
        DispatchRef added;
        try {
            Variant result;
            safeAttachments.invoke(kSafeAttachmentsAdd, InvokeKind::Method,
                                   {Variant::fromString(original.path), Variant::fromI4(1),
                                    Variant::fromI4(1), Variant::fromString(original.name)},
                                   result);
            if (result.type() == VarType::Dispatch) added = result.toDispatch();
        } catch (const ComError&) {
            // Not attached: its link stays below.
        }
        // Without a new attachment the link is all the item has of the file, so the deletion below
        // must not be reached.
        if (added.isNull()) continue;
        Put(added, kSafeAttachmentDisplayName, {Variant::fromString(original.name)});
        for (std::int32_t tag : {PR_DISPLAY_NAME_W, PR_ATTACH_LONG_FILENAME_W, PR_ATTACH_FILENAME_W})
            Put(added, kSafeAttachmentField, {Variant::fromI4(tag), Variant::fromString(original.name)});
        // Only a description carries a content identifier. Setting it again keeps cid references
        // in an HTML body pointing at the restored file.
        if (!original.contentId.isEmpty())
            Put(added, kSafeAttachmentField,
                {Variant::fromI4(PR_ATTACH_CONTENT_ID_W), Variant::fromString(original.contentId)});
        try {
            original.link.call(kAttachmentDelete, InvokeKind::Method);
        } catch (const ComError&) {
            // The link stays beside its original.
        }
    }
    safe.release();
    // The copies are removed after the last attach call, because that call is given their paths.
    for (const QString& file : restore.extractedFiles) RemoveExtractedFile(file);

    try {
        if (subjectRead) item.putProperty(kItemSubject, Variant::fromString(subject));
    } catch (const ComError&) {
        // The item keeps the subject it has.
    }
    try {
        // Saved last, so that the new attachments, the removed links and the subject go into the
        // same save.
        item.call(kItemSave, InvokeKind::Method);
    } catch (const ComError&) {
        // The client sends the item as it holds it.
    }
    if (restore.leftAsTheyAre > 0)
        platform::ui::MessageBox(
            nullptr,
            QStringLiteral("%1 attachments were sent as they are: this program did not make them.")
                .arg(restore.leftAsTheyAre),
            PRODUCT_TITLE, platform::ui::MB_OK | platform::ui::MB_ICONINFORMATION);
}
