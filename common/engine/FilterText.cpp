/*
 * Decides whether attachment names, sizes and other texts meet a filter's lists and ranges. Lists
 * come in two forms: items joined with "<orb>", cut up by SplitFilterItems, and bracketed
 * file-type patterns, which PatternListMatches walks itself. The functions depend on their
 * arguments alone and keep no state.
 */
#include "common/engine/FilterText.h"

#include "common/engine/TextCompare.h"

namespace {

const QString kSeparator = QStringLiteral("<orb>");

QString extensionFromLastDot(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A dot at index 0 does not begin an extension, so ".profile" is taken whole.
    return dot >= 1 ? fileName.mid(dot) : fileName;
}

QString baseName(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot >= 1 ? fileName.left(dot) : fileName;
}

}  // namespace

QStringList SplitFilterItems(const QString& list) {
    QStringList items;
    qsizetype start = 0;
    while (true) {
        const qsizetype sep = list.indexOf(kSeparator, start);
        if (sep < 0) break;
        items.append(list.mid(start, sep - start).trimmed());
        start = sep + kSeparator.size();
    }
    // The rest after the last separator is always added, so an empty list yields one empty item,
    // not none.
    items.append(list.mid(start).trimmed());
    return items;
}

bool PatternListMatches(const QString& patterns, const QString& pattern) {
    QString remaining = patterns;
    while (true) {
        const qsizetype open = remaining.indexOf(QLatin1Char('<'));
        const qsizetype close = remaining.indexOf(QLatin1Char('>'));
        // For "<*.pdf>,<*.doc>" the first pass compares "*.pdf" and leaves ",<*.doc>"; the comma
        // before the next "<" is skipped. A rest without a full pair is compared whole and ends
        // the search.
        if (open < 0 || close < 0 || open > close) return EqualsIgnoringCase(remaining, pattern);
        if (EqualsIgnoringCase(remaining.mid(open + 1, close - open - 1), pattern)) return true;
        remaining = remaining.mid(close + 1).trimmed();
        if (remaining.isEmpty()) return false;
    }
}

QString FileTypePattern(const QString& fileName) { return QLatin1Char('*') + extensionFromLastDot(fileName); }

int FileTypeResult(const QString& fileName, const QString& includePatterns, const QString& excludePatterns) {
    const QString pattern = FileTypePattern(fileName);
    int result = 1;
    if (!includePatterns.isEmpty()) result = PatternListMatches(includePatterns, pattern) ? 1 : 0;
    // Excluding wins over including: a pattern in both lists gives 0.
    if (!excludePatterns.isEmpty() && result == 1 && PatternListMatches(excludePatterns, pattern)) result = 0;
    return result;
}

SizeComparison CompareSizeOf(std::int32_t size) {
    constexpr std::int64_t kilo = 1024;
    constexpr std::int64_t mega = 1024 * 1024;
    const std::int64_t s = size;
    if (s <= kilo) return {s, true};
    // Rounded to the nearest kilobyte, halves upward: 1536 bytes give 1 + 1 = 2. Above one
    // megabyte whole megabytes are rounded the same way and expressed in kilobytes, so 1572864
    // bytes give 2048.
    if (s <= mega) return {s / kilo + (s % kilo >= kilo / 2 ? 1 : 0), false};
    return {(s / mega + (s % mega >= mega / 2 ? 1 : 0)) * kilo, false};
}

bool SizeInRange(std::int32_t size, std::int32_t minSize, std::int32_t maxSize) {
    const SizeComparison c = CompareSizeOf(size);
    // Bounds are widened before they are scaled, so a large range cannot overflow.
    const std::int64_t scale = c.inBytes ? 1024 : 1;
    return std::int64_t(minSize) * scale <= c.value && c.value <= std::int64_t(maxSize) * scale;
}

bool NamePartsMatch(const QString& fileName, const QString& nameParts) {
    const QString base = ToUpperAscii(baseName(fileName));
    for (const QString& item : SplitFilterItems(nameParts)) {
        // Every text contains the empty text, so an empty item matches any name.
        if (base.contains(ToUpperAscii(item))) return true;
    }
    return false;
}

bool AnyItemEquals(const QString& list, const QStringList& texts) {
    for (const QString& item : SplitFilterItems(list)) {
        for (const QString& text : texts) {
            if (EqualsIgnoringCase(item, text)) return true;
        }
    }
    return false;
}
