// Message dates as file-name text, by the date patterns that rules keep (dd, mm, yyyy, yy, aa,
// AA, bb, BB, HH, MM, SS and literal text). Day and month names are English whatever the
// locale, so a rule names its folders the same on every machine.
#pragma once

#include <QString>

#include "platform/com/OleDateTime.h"

// The pattern translated and applied to the date, then made fit for a file name: "/" and ":"
// become "_", reserved and control characters and every "." are removed. An empty pattern
// counts as "dd/mm/yyyy"; a null date gives an empty text and an invalid one
// "Invalid DateTime".
QString FormatDateByPattern(const QString& pattern, const platform::com::OleDateTime& date);

// The pattern's elements replaced by their time-format codes, one element after the other
// (mm, dd, yyyy, yy, aa, AA, bb, BB, HH, MM, SS; case counts); other text stays as it is.
QString DatePatternToTimeCodes(const QString& pattern);

// The time-format step alone: %m %d %Y %y %a %A %b %B %H %M %S are replaced by their value
// (English names, fixed widths); every other character, a "%" before anything else included,
// stays as it is.
QString FormatTimeCodes(const QString& format, const QDateTime& dateTime);
