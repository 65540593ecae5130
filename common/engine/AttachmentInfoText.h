// The saved-attachment description "Tavrin attachment info.txt": a short UTF-16 text attached to
// a message in place of a removed attachment, saying where the attachment was saved. The restore,
// the link update and the mail watcher read it back, so its labels are stored data.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "common/engine/OutlookMailProcessData.h"
#include "platform/com/Dispatch.h"

inline const QString kAttachmentInfoFileName = QStringLiteral("Tavrin attachment info.txt");
// The content type the description is attached with: its bytes are UTF-16LE.
inline const QString kAttachmentInfoMimeTag = QStringLiteral("text/plain; charset=\"utf-16le\"");

// The file form: UTF-16LE without byte-order mark. 1 when the file was created and written, 0
// when it could not be (nothing is left behind then).
std::int32_t WriteAttachmentInfoFile(const QString& path, const COutlookMailProcessData& item);
// The in-memory form, which the link update writes back. Always 1.
std::int32_t BuildAttachmentInfoText(const COutlookMailProcessData& item, QString& text);
// Sets targetFolder, originalName, newName, contentId and zipName from a description (never
// zipped: callers judge by zipName). A value without its line end is the last one: the fields
// after it stay empty. Always 1.
std::int32_t ParseAttachmentInfoText(const QString& text, COutlookMailProcessData& item);
// Removes every TAB, CR and LF, then white space at both ends.
void CleanInfoTextValue(QString& text);

// The file form of the item's description reads back as the same values: the folder and the
// saved names hold no TAB, line break or blanks at their ends, and none that a later field
// follows is empty. The attachment's name and content id are written cleaned (as
// CleanInfoTextValue does) and read back so.
bool AttachmentInfoTextRoundTrips(const COutlookMailProcessData& item);

// A name the description or a link gives for a file inside its folder (saved name, zip name,
// entry name): not empty, no "/", and not "." or "..", so it can never reach outside the folder.
bool IsPlainFileName(const QString& name);

// The attachment is a description this suite attached: the store's records carry the suite's
// mark on it. A "Tavrin attachment info.txt" that came with mail from outside has none, and
// nothing it names is ever read or attached.
bool IsRecordedAttachmentInfo(const platform::com::DispatchRef& attachment);
// Marks a description the suite has just attached. False when the mark could not be put.
bool RecordAttachmentInfo(const platform::com::DispatchRef& attachment);

// The attachment's contents read as a description: UTF-16LE up to the first zero character.
// False (text empty) when the contents cannot be had as bytes.
bool ReadAttachmentInfoText(const platform::com::DispatchRef& attachment, QString& text);

// Resolves a recorded description attachment to the file to re-attach: the saved file itself,
// or the entry extracted by the zip archiver into a fresh folder of its own below the temporary
// folder (the archiver must be running; it is not started here). Refused: a description the
// suite did not record, one whose saved or zip name is not a plain name, and a saved file or
// archive that is missing or is a symbolic link.
// True with one entry appended to the file, name and content-identifier lists (and to
// `extracted` for an extracted file, whose folder the caller removes with the file); false with
// the lists unchanged.
bool RestoreLookupSavedFile(const platform::com::DispatchRef& attachment, QStringList& files,
                            QStringList& names, QStringList& contentIds, QStringList& extracted);

// Has the running zip archiver extract `entryName` of `archive` into a new folder of its own
// below the temporary folder, so two entries of one name never meet. The extracted file's path,
// or empty (and no folder left) when the archiver is not running, no temporary folder can be
// had, the name is not plain or the extraction fails.
QString ExtractToPrivateFolder(const QString& archive, const QString& entryName);
// Deletes an extracted file and then its folder, which goes only when it is empty.
void RemoveExtractedFile(const QString& path);
