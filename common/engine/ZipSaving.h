// The rules of a zip save that need no mail object and no archiver: which attachments a
// compressing rule still saves plainly, and the names the archiver stored an entry under.
#pragma once

#include <QString>
#include <cstdint>

#include "common/rules/RuleRecord.h"

// True when the rule's archive part sends the attachment to the plain save: its type is one of
// the excluded types, or it is smaller than the minimum size (compared as the size filter
// compares sizes).
bool SavesWithoutCompression(const ST_ARCHIVE_PAGE& archive, const QString& fileName, std::int32_t size);

struct ZipStoredNames {
    QString entryName;
    QString zipName;  // the archive's file name, ".zip" included
};

// The names after the archiver's reply: 2050 when it added the entry as given, else the
// number it numbered the entry with (rebuilt exactly as the archiver builds it from the format
// that was sent). False for a reply that is neither (0 or out of range).
bool NamesAfterZipReply(std::intptr_t reply, const QString& entryName, const QString& zipName,
                        const QString& sentFormat, ZipStoredNames& names);
