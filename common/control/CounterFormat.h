// The counter that numbers a name already taken: a printf-style format from the rule (so from
// outside), applied to 1, 2, ... The engine numbers file and archive names itself and rebuilds
// the entry names the zip archiver numbered, so both must read a format the same way.
#pragma once

#include <QString>

// The numbering gives up after this many tries; the save then fails.
constexpr int kMaxCounter = 10000;

// True for literal text (characters 32 to 126 without "%" and without the characters a file
// name may not hold) around exactly one integer conversion: "%", flags "-+ #0", a width and a
// precision of at most two digits each, and one of d i u x X o.
bool IsValidCounterFormat(const QString& format);

// The format the rule's text stands for: an empty or unacceptable one counts as "%02d".
QString EffectiveCounterFormat(const QString& format);

// The effective format applied to n ("%02d" gives 01, "%04x" gives 000a for 10).
QString FormatCounter(const QString& format, int n);

// As the zip archiver numbers an entry name: the formatted number with every blank made "0".
QString FormatZipCounter(const QString& format, int n);
