/*
 * Decides whether an attachment bypasses the archive and, after a zip save, works out the stored
 * entry and archive names from the reply alone.
 */
#include "common/engine/ZipSaving.h"

#include <limits>

#include "common/control/CounterFormat.h"
#include "common/control/ZipRequest.h"
#include "common/engine/FilterText.h"
#include "common/engine/NameCleaning.h"

bool SavesWithoutCompression(const ST_ARCHIVE_PAGE& archive, const QString& fileName, std::int32_t size) {
    if (!archive.excludedFileTypes.isEmpty() &&
        PatternListMatches(archive.excludedFileTypes, FileTypePattern(fileName).trimmed()))
        return true;
    const SizeComparison compared = CompareSizeOf(size);
    // The minimum is kept in kilobytes and scaled when the size is compared in bytes: 2 becomes
    // 2048. The 64-bit product cannot overflow.
    const std::int64_t minimum = std::int64_t(archive.minSizeKb) * (compared.inBytes ? 1024 : 1);
    return compared.value < minimum;
}

bool NamesAfterZipReply(std::intptr_t reply, const QString& entryName, const QString& zipName,
                        const QString& sentFormat, ZipStoredNames& names) {
    if (reply == ZIP_REPLY_ADDED_AS_GIVEN) {
        names.entryName = entryName;
        names.zipName =
            (zipName.isEmpty() ? SplitAtLastDot(entryName).base : zipName) + QStringLiteral(".zip");
        return true;
    }
    // The range test must precede the cast to int, which could otherwise cut a large reply to a
    // wrong number.
    if (reply < 1 || reply > std::numeric_limits<int>::max()) return false;
    const QString suffix = FormatZipCounter(sentFormat, int(reply));
    const SplitName split = SplitAtLastDot(entryName);
    names.entryName = split.base + suffix + split.extension;
    // An archive without its own name follows the numbered entry: "a.pdf" with suffix "01" gives
    // "a01.pdf" and "a01.zip".
    names.zipName = (zipName.isEmpty() ? split.base + suffix : zipName) + QStringLiteral(".zip");
    return true;
}
