// The saved-attachment description "Tavrin attachment info.txt": a short UTF-16 text attached to
// a message in place of a removed attachment, saying where the attachment was saved. The restore,
// the link update and the mail watcher read it back, so its labels are stored data.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "common/engine/OutlookMailProcessData.h"

inline const QString kAttachmentInfoFileName = QStringLiteral("Tavrin attachment info.txt");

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

// Resolves one description to the file to re-attach: the saved file itself, or the entry
// extracted by the zip archiver into the temporary folder (the archiver must be running; it is
// not started here). True with one entry appended to the file, name and content-identifier lists
// (and to `extracted` for an extracted file); false with the lists unchanged.
bool RestoreLookupSavedFile(const QString& description, QStringList& files, QStringList& names,
                            QStringList& contentIds, QStringList& extracted);
