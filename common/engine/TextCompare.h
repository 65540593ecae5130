// Letter case in the engine's filters and name tests: only A to Z and a to z are folded, every
// other character keeps its code, so a test never depends on the locale and a text never
// changes its length when its case changes (positions found in one form hold in the other).
#pragma once

#include <QString>

bool EqualsIgnoringCase(const QString& a, const QString& b);
QString ToUpperAscii(const QString& text);
QString ToLowerAscii(const QString& text);
