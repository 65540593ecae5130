/*
 * Cuts the raw command line at its double quotes and reads a decimal argument into 32 bits,
 * without reporting errors for odd input.
 */
#include "VelkoRunNowPro/RunNowCommandLine.h"

#include <limits>

RunNowCommandLine SplitRunNowCommandLine(const QString& commandLine) {
    // For "prog" Update Link"1234 this leaves prog" Update Link"1234; the next cut drops
    // everything up to the path's closing quote, and the last gives the mode Update Link and the
    // argument 1234.
    QString rest = commandLine.mid(1);
    if (const qsizetype quote = rest.indexOf(QLatin1Char('"')); quote >= 1) rest = rest.mid(quote + 1);
    RunNowCommandLine parts;
    if (const qsizetype quote = rest.indexOf(QLatin1Char('"')); quote >= 1) {
        parts.mode = rest.left(quote);
        parts.argument = rest.mid(quote + 1);
    } else {
        parts.mode = rest;
    }
    parts.mode = parts.mode.trimmed();
    return parts;
}

std::int32_t ParseDecimalArgument(const QString& argument) {
    qsizetype i = 0;
    const qsizetype n = argument.size();
    // The C library's white space: blank, tab, line feed, vertical tab, form feed, return.
    while (i < n && (argument[i] == QLatin1Char(' ') ||
                     (argument[i] >= QLatin1Char('\t') && argument[i] <= QLatin1Char('\r'))))
        ++i;
    bool negative = false;
    if (i < n && (argument[i] == QLatin1Char('+') || argument[i] == QLatin1Char('-'))) {
        negative = argument[i] == QLatin1Char('-');
        ++i;
    }
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    for (; i < n && argument[i] >= QLatin1Char('0') && argument[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + (argument[i].unicode() - u'0');
        // Holding at 2147483648, one past the maximum, keeps a long run of digits from overflowing
        // 64 bits and still leads to the right end of the range for either sign.
        if (value > kMax + 1) value = kMax + 1;
    }
    if (negative) return value > kMax ? std::numeric_limits<std::int32_t>::min() : std::int32_t(-value);
    return value > kMax ? std::int32_t(kMax) : std::int32_t(value);
}
