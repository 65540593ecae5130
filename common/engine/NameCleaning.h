// Turning message data into text that may stand in a disk path or a zip entry name: reserved
// characters, control characters, trailing dots and the 7-bit reduction of zip names. Pure
// text functions; the builders of folder, file and archive names call them.
#pragma once

#include <QString>

#include "common/rules/RuleRecord.h"  // TrimTrailingWhiteSpace

// Removes carriage returns, tabs, line feeds and / * ? < > | : \ " and then the white space at
// both ends.
void RemoveReservedChars(QString& text);

// Removes every character whose code is 0 to 31, and the bidirectional embedding, override and
// isolate characters (U+202A to U+202E, U+2066 to U+2069), which would show a name reversed.
void RemoveControlChars(QString& text);

// Keeps only the characters 32 to 127 (characters above 255 are dropped as well).
QString RemoveInvalidFileNameChars(const QString& text);

// Removes a leading "RE:" or "FW:" (either letter case) together with the character after it.
QString StripReFwPrefix(const QString& subject);

// The text written for a value that cleans to nothing.
inline const QString kEmptyValueText = QStringLiteral("{_}");

// A template value made fit to be one folder level: reserved and control characters removed,
// trailing dots and blanks removed, nothing left gives "{_}" (so a level is never "." or "..").
QString CleanSubFolderLevel(const QString& value);

// A template value made fit to be part of a file name: reserved and control characters
// removed, nothing left gives "{_}".
QString CleanFileNamePart(const QString& value);

// A file name split at its last "." when that dot is not its first character: the base before
// it and the extension from it (dot included); otherwise the whole name and no extension.
struct SplitName {
    QString base;
    QString extension;
};
SplitName SplitAtLastDot(const QString& fileName);

// The first `count` UTF-16 units of the text, one less when the cut would split a surrogate
// pair (a lone half cannot be written as a file name).
QString LeftUnits(const QString& text, qsizetype count);

// The longest name of one folder level the file system takes, in bytes of its UTF-8 form.
constexpr int kMaxNameBytes = 255;

// `base` shortened (whole characters, from its end) until base + tail fits kMaxNameBytes in
// UTF-8: a name of 255 UTF-16 units may hold three times as many bytes. Empty when even the
// tail alone does not fit.
QString FitNameBytes(const QString& base, const QString& tail);

// A final file or entry name that the file system would read as the folder itself or its
// parent ("." or "..") becomes "{_}".
QString GuardDotName(const QString& name);
