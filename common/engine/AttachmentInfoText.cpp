#include "common/engine/AttachmentInfoText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <utility>

#include "common/control/ZipRequest.h"
#include "common/engine/ZipArchiverLink.h"
#include "platform/redemption/RdoDispIds.h"
#include "platform/win/Folders.h"

namespace {

constexpr std::uint32_t kAttachMimeTag = 0x370E001F;  // PR_ATTACH_MIME_TAG_W

// A file of its own at that place: a link planted where a saved copy was is not followed.
bool IsRegularFile(const QString& path) {
    const QFileInfo info(path);
    return !info.isSymLink() && info.isFile();
}

const QString kCrLf = QStringLiteral("\r\n");
const QString kValuePrefix = QStringLiteral("\t\t");

QString Cleaned(QString value) {
    CleanInfoTextValue(value);
    return value;
}

// The description's lines; `inFile` picks the form written to the attached file. The attachment's
// name and content id are written as they read back: a TAB or line break in them would end
// their line early.
QString DescriptionOf(const COutlookMailProcessData& item, bool inFile) {
    QString t;
    t += QStringLiteral("Attachment Save Target Folder Name : ") + kCrLf;
    t += kValuePrefix + item.targetFolder;
    t += kCrLf + QStringLiteral("Attachment File Actual Name : ") + kCrLf;
    t += kValuePrefix + Cleaned(item.originalName);
    t += kCrLf + QStringLiteral("Attachment File Renamin in Target Folder : ") + kCrLf;
    t += kValuePrefix + item.newName;
    const QString contentId = Cleaned(item.contentId);
    if (inFile) {
        t += kCrLf + QStringLiteral("Attachment ID : ") + kCrLf;
        t += kValuePrefix + contentId;
    } else {
        t += kCrLf + QStringLiteral("Attachment ID :") + kCrLf;
        if (!contentId.isEmpty()) t += kValuePrefix + contentId;
    }
    if (item.zipped == 1) {
        t += kCrLf + QStringLiteral("Zip Name in Target Folder : ") + kCrLf;
        t += kValuePrefix + item.zipName;
    }
    return t;
}

// The parser's two steps over the remaining text.
class InfoTextCursor {
public:
    explicit InfoTextCursor(const QString& text) : m_text(text) {}

    // All that is left, which ends the text: no later value can follow a value without its
    // line end, so a last value is never read twice (a content id once more as the zip name).
    QString TakeRest() {
        m_ended = true;
        return std::exchange(m_text, QString());
    }

    void SkipLabel() {
        if (m_ended) return;
        const qsizetype at = m_text.indexOf(kCrLf);
        if (at <= 0) {
            m_ended = true;
            m_text.clear();
            return;
        }
        m_text = m_text.mid(at + 1);
        TrimLeading(QStringLiteral("\r\n"));
        TrimLeading(QStringLiteral("\t"));
        TrimLeading(QStringLiteral("\r\n"));
    }

    bool TakeValue(QString& value) {
        if (m_ended) return false;
        const qsizetype at = m_text.indexOf(kCrLf);
        if (at <= 0) return false;
        value = m_text.left(at);
        m_text = m_text.mid(at + 1);
        return true;
    }

private:
    void TrimLeading(const QString& characters) {
        qsizetype n = 0;
        while (n < m_text.size() && characters.contains(m_text[n])) ++n;
        m_text.remove(0, n);
    }

    QString m_text;
    bool m_ended = false;
};

}  // namespace

std::int32_t WriteAttachmentInfoFile(const QString& path, const COutlookMailProcessData& item) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return 0;
    const QString text = DescriptionOf(item, true);
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.close();
        file.remove();
        return 0;
    }
    file.close();
    return 1;
}

std::int32_t BuildAttachmentInfoText(const COutlookMailProcessData& item, QString& text) {
    text = DescriptionOf(item, false);
    return 1;
}

void CleanInfoTextValue(QString& text) {
    text.remove(QLatin1Char('\t'));
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    text = text.trimmed();
}

std::int32_t ParseAttachmentInfoText(const QString& text, COutlookMailProcessData& item) {
    InfoTextCursor t(text);
    QString value;
    t.SkipLabel();
    if (t.TakeValue(value)) item.targetFolder = Cleaned(value);
    t.SkipLabel();
    if (t.TakeValue(value)) item.originalName = Cleaned(value);
    t.SkipLabel();
    if (!t.TakeValue(value)) value = t.TakeRest();
    item.newName = Cleaned(value);
    t.SkipLabel();
    if (t.TakeValue(value)) {
        if (Cleaned(value) == QLatin1String("Zip Name in Target Folder :")) {
            item.zipName = Cleaned(t.TakeRest());
            return 1;
        }
        item.contentId = Cleaned(value);
    } else {
        item.contentId = Cleaned(t.TakeRest());
    }
    t.SkipLabel();
    if (!t.TakeValue(value)) value = t.TakeRest();
    item.zipName = Cleaned(value);
    return 1;
}

bool AttachmentInfoTextRoundTrips(const COutlookMailProcessData& item) {
    // The names of the saved copy must read back exactly, or the description names another file.
    for (const QString* v : {&item.targetFolder, &item.newName, &item.zipName})
        if (Cleaned(*v) != *v) return false;
    // Every value but the last must be there, or the parser reads the next label as it.
    if (item.targetFolder.isEmpty() || Cleaned(item.originalName).isEmpty() || item.newName.isEmpty())
        return false;
    if (item.zipped == 1 && item.zipName.isEmpty()) return false;
    for (const bool inFile : {true, false}) {
        COutlookMailProcessData back;
        ParseAttachmentInfoText(DescriptionOf(item, inFile), back);
        if (back.targetFolder != item.targetFolder || back.originalName != Cleaned(item.originalName) ||
            back.newName != item.newName || back.contentId != Cleaned(item.contentId) ||
            back.zipName != (item.zipped == 1 ? item.zipName : QString()))
            return false;
    }
    return true;
}

std::int32_t COutlookMailProcessData::AttachInfoFile(const platform::com::DispatchRef& attachments) {
    using platform::com::ComError;
    using platform::com::InvokeKind;
    using platform::com::Variant;
    // A folder of its own per description, so programs running at once never attach each
    // other's text; the attachment copies the bytes, so the folder goes when this returns.
    QTemporaryDir folder(platform::win::GetTempPath() + QStringLiteral("info-XXXXXX"));
    if (!folder.isValid()) return 0;
    const QString path = folder.filePath(kAttachmentInfoFileName);
    if (WriteAttachmentInfoFile(path, *this) != 1) return 0;
    Variant added;
    try {
        attachments.invoke(platform::redemption::DISPID_ATTACHMENTS_ADD, InvokeKind::Method,
                           {Variant::fromString(path), Variant::fromI4(platform::redemption::ATTACH_BY_VALUE),
                            Variant::fromI4(attachmentIndex), Variant::fromString(kAttachmentInfoFileName)},
                           added);
    } catch (const ComError&) {
        return 0;
    }
    const platform::com::DispatchRef attachment =
        added.type() == platform::com::VarType::Dispatch ? added.toDispatch() : platform::com::DispatchRef();
    if (attachment.isNull()) return 0;
    try {
        attachment.putProperty(
            platform::redemption::DISPID_ATTACHMENT_FIELDS,
            {Variant::fromI4(std::int32_t(kAttachMimeTag)), Variant::fromString(kAttachmentInfoMimeTag)});
    } catch (const ComError&) {
        // The description still reads back; only its label lacks the character set.
    }
    if (!RecordAttachmentInfo(attachment)) {
        // An unmarked description would never be honoured, so the attachment it replaces stays;
        // the description goes again (adds append, so it is the last one).
        try {
            std::int32_t count = 0;
            attachments.getProperty(platform::redemption::DISPID_ATTACHMENTS_COUNT, count);
            attachments.call(platform::redemption::DISPID_ATTACHMENTS_REMOVE, InvokeKind::Method,
                             {Variant::fromI4(count)});
        } catch (const ComError&) {
            // Left in, it is an extra attachment the suite never reads; nothing is lost.
        }
        return 0;
    }
    try {
        attachment.call(platform::redemption::DISPID_ATTACHMENT_SAVE, InvokeKind::Method);
    } catch (const ComError&) {
        // The added attachment is part of the message already; the message's save keeps it.
    }
    return 1;
}

bool IsPlainFileName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

bool IsRecordedAttachmentInfo(const platform::com::DispatchRef& attachment) {
    using platform::com::ComError;
    using platform::com::InvokeKind;
    using platform::com::Variant;
    Variant mark;
    try {
        attachment.invoke(platform::redemption::DISPID_ATTACHMENT_FIELDS, InvokeKind::PropertyGet,
                          {Variant::fromI4(std::int32_t(platform::redemption::PR_TAVRIN_ATTACHMENT_INFO_W))},
                          mark);
    } catch (const ComError&) {
        return false;  // a mark that cannot be read is no mark
    }
    return mark.isString() && mark.rawString() == kAttachmentInfoFileName;
}

bool RecordAttachmentInfo(const platform::com::DispatchRef& attachment) {
    using platform::com::ComError;
    using platform::com::Variant;
    if (attachment.isNull()) return false;
    try {
        attachment.putProperty(
            platform::redemption::DISPID_ATTACHMENT_FIELDS,
            {Variant::fromI4(std::int32_t(platform::redemption::PR_TAVRIN_ATTACHMENT_INFO_W)),
             Variant::fromString(kAttachmentInfoFileName)});
    } catch (const ComError&) {
        return false;
    }
    return true;
}

bool ReadAttachmentInfoText(const platform::com::DispatchRef& attachment, QString& text) {
    using platform::com::ComError;
    using platform::com::InvokeKind;
    using platform::com::Variant;
    using platform::com::VarType;
    text.clear();
    Variant contents;
    try {
        attachment.invoke(platform::redemption::DISPID_ATTACHMENT_CONTENTS, InvokeKind::PropertyGet, {},
                          contents);
    } catch (const ComError&) {
        return false;
    }
    if (contents.type() != VarType::ByteArray) return false;
    const QByteArray bytes = contents.toBytes();
    const qsizetype chars = bytes.size() / 2;
    text.reserve(chars);
    for (qsizetype i = 0; i < chars; ++i) {
        const char16_t c =
            char16_t(std::uint8_t(bytes[2 * i])) | char16_t(std::uint8_t(bytes[2 * i + 1]) << 8);
        if (c == 0) break;
        text.append(QChar(c));
    }
    return true;
}

QString ExtractToPrivateFolder(const QString& archive, const QString& entryName) {
    if (!IsPlainFileName(entryName)) return {};
    const platform::win::HWND archiver = FindZipArchiverWindow();
    if (archiver == 0) return {};
    const QString tempFolder = platform::win::GetTempPath();
    if (tempFolder.isEmpty()) return {};
    QTemporaryDir folder(tempFolder + QStringLiteral("extract-XXXXXX"));
    if (!folder.isValid()) return {};
    ST_ZIP_EXTRACT_REQUEST request;
    request.szTargetFolder = folder.path() + QLatin1Char('/');
    request.szZipPath = archive;
    request.szEntryName = entryName;
    QByteArray bytes;
    if (!WriteZipExtractRequest(request, bytes)) return {};  // a value too long for its field
    if (SendZipArchiverRequest(archiver, ZIP_REQUEST_EXTRACT, bytes) == 0) return {};
    const QString path = folder.filePath(entryName);
    if (!QFileInfo(path).isFile()) return {};
    folder.setAutoRemove(false);
    return path;
}

void RemoveExtractedFile(const QString& path) {
    // Only an emptied folder goes: the extraction made it for this one file.
    if (QFile::remove(path)) QDir().rmdir(QFileInfo(path).absolutePath());
}

bool RestoreLookupSavedFile(const platform::com::DispatchRef& attachment, QStringList& files,
                            QStringList& names, QStringList& contentIds, QStringList& extracted) {
    if (!IsRecordedAttachmentInfo(attachment)) return false;
    QString description;
    ReadAttachmentInfoText(attachment, description);
    COutlookMailProcessData item;
    ParseAttachmentInfoText(description, item);
    if (item.targetFolder.isEmpty() || item.originalName.isEmpty() || !IsPlainFileName(item.newName))
        return false;

    if (item.zipName.isEmpty()) {
        const QString path = item.targetFolder + QLatin1Char('/') + item.newName;
        if (!IsRegularFile(path)) return false;
        files.append(path);
        names.append(item.originalName);
        contentIds.append(item.contentId);
        return true;
    }

    if (!IsPlainFileName(item.zipName) || !IsRegularFile(item.targetFolder + QLatin1Char('/') + item.zipName))
        return false;
    const QString path =
        ExtractToPrivateFolder(item.targetFolder + QLatin1Char('/') + item.zipName, item.newName);
    if (path.isEmpty()) return false;
    files.append(path);
    names.append(item.originalName);
    extracted.append(path);
    contentIds.append(item.contentId);
    return true;
}
