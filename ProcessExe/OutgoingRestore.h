// The send-time restore: as an item leaves through the mail client, the links and description
// texts that the suite left in place of saved attachments are replaced by the original files
// again, after one question per item. A file comes from the link's target or the folder the
// description names, from its zip archive through the zip archiver, or from wherever the user
// locates it. Only links and descriptions the suite recorded are followed, and only to plain
// names inside their folder; an original is attached before its link or description goes, so a
// failed attach never leaves the item with neither.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "platform/com/Dispatch.h"

// One link or description to be replaced: the file to attach, its name and content identifier,
// and the attachment itself, removed once the file is attached.
struct ST_ORIGINAL_ATTACHMENT {
    QString path;
    QString name;
    QString contentId;
    platform::com::DispatchRef link;
};

// What the walk of one item found.
struct ST_OUTGOING_RESTORE {
    std::vector<ST_ORIGINAL_ATTACHMENT> originals;  // in the order the item lists them
    QStringList extractedFiles;                     // removed with their folders afterwards
    int leftAsTheyAre = 0;                          // what looks like the suite's but is not
};

// The whole restore of one outgoing item (borrowed from the caller): originals attached through
// a "Redemption.SafePostItem" over the item, their links removed, the subject written back (when
// it could be read) and the item saved. Nothing raises out of it.
void RestoreOriginalAttachments(const platform::com::DispatchRef& item);

// Walks the item's attachments: asks once whether to replace the links, and finds each original.
// Removes nothing.
void CollectOriginalAttachments(const platform::com::DispatchRef& item, ST_OUTGOING_RESTORE& restore);

// Has the zip archiver extract the entry into a fresh folder of its own below the temporary
// folder: 1, with the archive path replaced by the extracted file (also in `extractedFile`);
// 0 when the archiver is not running, no temporary folder can be had, a request field does not
// fit or the extraction failed.
std::intptr_t ExtractFromZipViaArchiver(const QString& entryName, QString& archivePath,
                                        QString& extractedFile);

// Reads a description text saved to a file and finds the saved file it names, extracting it when
// it was zipped: 1 with the outputs set; 0 when the file cannot be read, names no target folder
// or its archive entry cannot be had (`path` then names the saved file as the text gives it);
// -1 when a saved or zip name is not a plain name inside the folder.
int ReadAttachmentInfoFile(const QString& filePath, QString& originalName, QString& contentId, QString& path,
                           QString& extractedFile);

// One string property of an attachment or item; they raise the call's error to their caller.
QString GetAttachmentDisplayName(const platform::com::DispatchRef& attachment);
QString GetAttachmentFileName(const platform::com::DispatchRef& attachment);
QString GetAttachmentPathName(const platform::com::DispatchRef& attachment);
QString GetItemSubject(const platform::com::DispatchRef& item);
