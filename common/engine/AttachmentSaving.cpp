// Saving an attachment under its template name: directly into the target folder, or through
// the zip archiver into an archive there. The name rules themselves are in TargetNames.h.
#include <QFileInfo>
#include <QTemporaryDir>

#include "common/control/CounterFormat.h"
#include "common/control/ZipRequest.h"
#include "common/engine/LogFile.h"
#include "common/engine/LogFileName.h"
#include "common/engine/NameCleaning.h"
#include "common/engine/OutlookMailProcessor.h"
#include "common/engine/RdoMail.h"
#include "common/engine/TargetNames.h"
#include "common/engine/ZipArchiverLink.h"
#include "common/engine/ZipSaving.h"
#include "platform/win/Folders.h"

namespace {

// Only fileName comes from the work item; the other values belong to the message held by the
// context, so attachments of one message differ in this value alone.
RenamingValues valuesOf(const COutlookMailProcessor& context, const COutlookMailProcessData& item) {
    RenamingValues values;
    values.folderName = context.folderName;
    values.fileName = item.fileName;
    values.senderName = context.senderName;
    values.senderAddress = context.senderAddress;
    values.receivedByName = context.receivedByName;
    values.recipientAddress = context.recipientAddress;
    values.subject = context.subject;
    values.receivedTime = platform::com::OleDateTime(context.receivedTime);
    return values;
}

// A zero inside a text would end it early on the archiver's side, naming another file or
// password than the rule's.
bool holdsZero(const ST_ZIP_ADD_REQUEST& request) {
    // The list has to name every text field of the request: one added to the structure but not
    // here would go to the archiver with its zeros unchecked.
    for (const QString* field :
         {&request.szTargetFolder, &request.szZipName, &request.szSourceFile, &request.szEntryName,
          &request.szPassword, &request.szZipToken, &request.szNumberFormat}) {
        if (field->contains(QChar(0))) return true;
    }
    return false;
}

// The attachment written to `path`; false when the call raised (its text is of no use here:
// the run log records the attachment).
bool saveAsFile(const platform::com::DispatchRef& attachment, const QString& path) {
    // Only ComError becomes false; an exception of another type passes through to the caller.
    try {
        CRdoAttachment::SaveAsFile(attachment, path);
        return true;
    } catch (const platform::com::ComError&) {
        return false;
    }
}

}  // namespace

// The answer is 1 on both ways out, so callers tell failure by an empty `path`, which is also what
// a missing rule leaves.
std::int32_t COutlookMailProcessor::BuildTargetFolderPath(COutlookMailProcessData& item, QString& path,
                                                          const QString& folderToken) {
    path.clear();
    if (!rule) return 1;
    const ST_TARGET_PAGE& target = rule->targetPage;
    // targetFoldersMade points to the set that ProcessFolder keeps for one run and sets back to
    // null at its end, so the pointer must not be kept beyond the call.
    path = BuildTargetFolder(FolderTemplate{target.createSubFolders, target.targetFolder, target.dateFormat,
                                            target.subFolderVariables},
                             valuesOf(*this, item), folderToken, targetFoldersMade);
    return 1;
}

// Gives 0 without a rule or when BuildNewName reports Exhausted. Every other result gives 1, even
// with an empty name, so a caller has to test `name` as well.
std::int32_t COutlookMailProcessor::BuildNewFileName(const QString& folderPath, COutlookMailProcessData& item,
                                                     QString& name, const QString& fileToken) {
    name.clear();
    if (!rule) return 0;
    const ST_FILE_RENAMING_PAGE& renaming = rule->fileRenamingPage;
    const NewNameResult result = BuildNewName(
        folderPath, NameTemplate{renaming.renamingMode, renaming.nameVariables, renaming.dateFormat},
        renaming.counterFormat, renaming.ifFileExists, valuesOf(*this, item), fileToken, name);
    return result == NewNameResult::Exhausted ? 0 : 1;
}

// Answers 1 in both cases; an empty entryName is the sign that there is no name. Unlike
// BuildNewFileName it passes on neither the counter format nor ifFileExists: SaveAttachmentZipped
// applies those to the archive's name.
std::int32_t COutlookMailProcessor::BuildZippedFileNames(COutlookMailProcessData& item,
                                                         const QString& folderPath, QString& entryName,
                                                         const QString& fileToken) {
    entryName.clear();
    if (!rule) return 1;
    const ST_FILE_RENAMING_PAGE& renaming = rule->fileRenamingPage;
    entryName = BuildZippedEntryName(
        folderPath, NameTemplate{renaming.renamingMode, renaming.nameVariables, renaming.dateFormat},
        item.extension, valuesOf(*this, item), fileToken);
    return 1;
}

// The same name goes out three ways: through zipName, into the item and as the result.
// SaveAttachmentZipped sets the item's zip name again once it has trimmed its own copy.
QString COutlookMailProcessor::MakeZipFileName(QString& zipName, const QString& variableName,
                                               const QString& zipToken, const QString& folderPath,
                                               const QString& datePattern, COutlookMailProcessData& item) {
    zipName = BuildZipName(variableName, zipToken, folderPath, datePattern, valuesOf(*this, item));
    item.zipName = zipName;
    return zipName;
}

// Gives 1 when the file was written, 2 when the rule yields an empty name and nothing is written,
// and 0 for every failure. Folder and name are stored in the item as soon as they are known, so an
// attachment that fails later still carries them for WriteRunLog.
std::int32_t COutlookMailProcessor::SaveAttachment(COutlookMailProcessData& item,
                                                   const platform::com::DispatchRef& attachment) {
    if (attachment.isNull() || !rule) return 0;
    QString folder;
    BuildTargetFolderPath(item, folder, rule->otherPage.folderNameToken);
    if (folder.isEmpty()) return 0;
    item.SetTargetFolder(folder);

    QString name;
    if (BuildNewFileName(folder, item, name, rule->otherPage.fileNameToken) == 0) return 0;
    if (name.isEmpty()) return 2;
    item.SetNewName(name);

    const QString fullPath = folder + QLatin1Char('/') + name;
    // The length covers folder, slash and name together; a path of exactly kMaxFullPathLength
    // still passes.
    if (fullPath.size() > kMaxFullPathLength) return 0;
    // The folder itself was confined as it was made; only the name below it is left to check.
    const QString confined = ConfinedTargetPath(folder, fullPath);
    // An empty answer means the name was refused. The save below uses the path handed back, not
    // fullPath, so what was checked is what is written.
    if (confined.isEmpty()) return 0;
    return saveAsFile(attachment, confined) ? 1 : 0;
}

// Works in stages: folder, entry name and zip name, a temporary copy of the attachment, then a
// request to the archiver's window, whose reply decides the final names. A failure at one of these
// stages gives 0; there is no falling back to an uncompressed save.
std::int32_t COutlookMailProcessor::SaveAttachmentZipped(COutlookMailProcessData& item,
                                                         const platform::com::DispatchRef& attachment) {
    if (attachment.isNull() || !rule) return 0;
    const ST_ARCHIVE_PAGE& archive = rule->archivePage;
    const ST_FILE_RENAMING_PAGE& renaming = rule->fileRenamingPage;
    const ST_OTHER_PAGE& other = rule->otherPage;
    // Such an attachment takes the plain path, including its result 2. Clearing `zipped` first
    // makes the run log record it as a plain save.
    if (SavesWithoutCompression(archive, item.fileName, item.size)) {
        item.zipped = 0;
        return SaveAttachment(item, attachment);
    }

    QString folder;
    BuildTargetFolderPath(item, folder, other.folderNameToken);
    if (folder.isEmpty()) return 0;
    item.SetTargetFolder(folder);

    QString entryName;
    BuildZippedFileNames(item, folder, entryName, other.fileNameToken);
    QString zipName;
    // Without a zip name variable zipName stays empty, which selects the naming after the entry
    // further down.
    if (!archive.zipNameVariable.isEmpty() && !entryName.isEmpty())
        MakeZipFileName(zipName, archive.zipNameVariable, other.zipNameToken, folder, archive.dateFormat,
                        item);

    // The copy goes into a folder of its own, made for this save alone, so programs saving at
    // once never hand the archiver each other's copies; it goes when the request is answered.
    const QString tempPath = platform::win::GetTempPath();
    // The entry name is tested before the copy is made, since with an empty one copyPath would
    // name the temporary folder itself.
    if (tempPath.isEmpty() || entryName.isEmpty()) return 0;
    // The template is appended without a separator, so tempPath has to end in one.
    QTemporaryDir copyFolder(tempPath + QStringLiteral("zip-XXXXXX"));
    if (!copyFolder.isValid()) return 0;
    const QString copyPath = copyFolder.path() + QLatin1Char('/') + entryName;
    if (!saveAsFile(attachment, copyPath)) return 0;

    // Trimming comes before the isEmpty test below, so a zip name made only of white space is
    // handled as no name.
    TrimTrailingWhiteSpace(zipName);
    const platform::win::HWND archiver = FindZipArchiverWindow();
    if (archiver == 0) return 0;

    // A format the archiver could read otherwise than the engine is sent as the one both use.
    const QString format = renaming.ifFileExists != 0 || renaming.counterFormat.isEmpty()
                               ? QString()
                               : EffectiveCounterFormat(renaming.counterFormat);

    // With no zip name the archive is looked for under the entry's base name: for "report.pdf"
    // that is "report.zip" in the target folder. If it exists, MakeUniqueZipName changes the base
    // and the entry takes the new base with its old extension. zipName itself stays empty in the
    // request.
    if (zipName.isEmpty()) {
        SplitName split = SplitAtLastDot(entryName);
        if (QFileInfo::exists(folder + QLatin1Char('/') + split.base + QStringLiteral(".zip"))) {
            int counter = 1;
            if (!MakeUniqueZipName(split.base, format, folder, counter)) return 0;
        }
        entryName = split.base + split.extension;
    }

    ST_ZIP_ADD_REQUEST request;
    request.szTargetFolder = folder;
    request.szZipName = zipName;
    request.szSourceFile = copyPath;
    request.szEntryName = entryName;
    request.szPassword = archive.zipPassword;
    request.szZipToken = other.zipNameToken;
    request.szNumberFormat = format;
    // The names asked for are stored before sending, so a request that is refused leaves them in
    // the item; a successful reply replaces them.
    item.SetZipName(zipName);
    item.SetNewName(entryName);
    // A value that does not fit its field fails the attachment: a cut path would name
    // another file.
    QByteArray bytes;
    if (holdsZero(request) || !WriteZipAddRequest(request, bytes)) return 0;

    // copyFolder deletes the copy when it goes out of scope, so it must stay declared at function
    // level until this call has returned.
    const std::intptr_t reply = SendZipArchiverRequest(archiver, ZIP_REQUEST_ADD, bytes);
    ZipStoredNames stored;
    // The reply number is turned into the names really used, which may differ from those
    // requested; false means the attachment was not stored.
    if (!NamesAfterZipReply(reply, entryName, zipName, format, stored)) return 0;
    item.SetNewName(stored.entryName);
    item.SetZipName(stored.zipName);
    return 1;
}

// Both `base` and `counter` are passed by reference: the caller reads the new base back after a
// true result.
bool COutlookMailProcessor::MakeUniqueZipName(QString& base, const QString& counterFormat,
                                              const QString& folderPath, int& counter) {
    return MakeUniqueArchiveName(base, counterFormat, folderPath, counter);
}

// Writes one record for each work item that passed the filter but was not saved. When there is no
// log path or the file does not open, it returns without a word and the run's results stay as they
// are.
void COutlookMailProcessor::WriteRunLog(const ProcessDataList& workList) {
    // Taken once, so the records of one message share the same time.
    const platform::win::SYSTEMTIME now =
        platform::win::SYSTEMTIME::fromDateTime(QDateTime::currentDateTime());
    CLogFileName fileName;
    const QString path = fileName.GetLogFilePath(CLogFileName::GetLogFolder());
    CLogFile file;
    // modeCreate together with modeNoTruncate keeps the records of an existing log and makes the
    // file when there is none.
    if (path.isEmpty() || !file.Open(path, CLogFile::typeBinary | CLogFile::modeNoTruncate |
                                               CLogFile::modeCreate | CLogFile::modeReadWrite))
        return;
    for (const auto& item : workList) {
        // Only filterResult 1 with saveResult 0 is recorded; an item with saveResult 2, for
        // instance, is left out.
        if (item->filterResult != 1 || item->saveResult != 0) continue;
        STR_ATTACHMENT_PROCES_FAILED_DATA record;
        record.zipped = item->zipped != 0 ? 1 : 0;
        record.ruleName = item->ruleName;
        record.folderPath = folderPath;
        record.subject = subject;
        record.time = now;
        record.targetFolder = item->targetFolder;
        record.originalName = item->originalName;
        record.newName = item->newName;
        record.zipName = item->zipName;
        file.AppendRecord(record);  // a refused record changes nothing; the others still go in
    }
    file.Close();
}
