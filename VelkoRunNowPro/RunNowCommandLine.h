// The run-now program's command line: the quoted program path, then the mode word, and for
// "Update Link" a double quote and the owner window's handle in decimal.
#pragma once

#include <QString>
#include <cstdint>

struct RunNowCommandLine {
    QString mode;      // white space trimmed from both ends
    QString argument;  // the text after the mode's closing quote, untouched
};

// Splits the whole command line as the system gives it: its first character (the program
// path's opening quote) is dropped; the text after the next double quote, when one stands at
// index 1 or later, is kept; up to the following double quote (again at index 1 or later) is
// the mode and the rest the argument, else the whole text is the mode.
RunNowCommandLine SplitRunNowCommandLine(const QString& commandLine);

// The argument as the C library's base-10 conversion reads it into a 32-bit long: leading white
// space and a sign allowed, digits up to the first other character, 0 without digits; values
// beyond the range are held at its ends.
std::int32_t ParseDecimalArgument(const QString& argument);
