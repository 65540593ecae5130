// The text and number rules of the attachment filters, apart from the rule record and the
// processing context they are read from. Case is folded for A to Z only (TextCompare.h).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// The items of a filter list joined with "<orb>", each trimmed; empty items are kept (an empty
// item stands for the empty text).
QStringList SplitFilterItems(const QString& list);

// Whether a pattern list (bracketed patterns "<*.pdf>", simply concatenated or joined with ",")
// holds the pattern, compared without regard to case. Text that holds no complete "<...>" pair
// is compared as a whole.
bool PatternListMatches(const QString& patterns, const QString& pattern);

// The file-type test's pattern: "*" and the extension from the file name's last "." (when that
// stands at index 1 or later), else "*" and the whole name.
QString FileTypePattern(const QString& fileName);

// The file-type test over the gathered include and exclude pattern texts: 1 when the file
// passes, else 0.
int FileTypeResult(const QString& fileName, const QString& includePatterns, const QString& excludePatterns);

// The value the size test compares with a range, for an attachment of `size` bytes, and the
// range's bounds in the same unit (bytes for small attachments, kilobytes above).
struct SizeComparison {
    std::int64_t value;
    bool inBytes;
};
SizeComparison CompareSizeOf(std::int32_t size);
bool SizeInRange(std::int32_t size, std::int32_t minSize, std::int32_t maxSize);

// The base name (up to the last "." at index 1 or later) upper-cased holds one of the items
// upper-cased.
bool NamePartsMatch(const QString& fileName, const QString& nameParts);

// One item of the list equals one of the texts without regard to case.
bool AnyItemEquals(const QString& list, const QStringList& texts);
