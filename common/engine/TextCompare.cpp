/*
 * Comparison and conversion share two folds that map one UTF-16 unit to one unit, so unequal
 * lengths settle a comparison before any character is read, and "É" and "é" remain different
 * texts.
 */
#include "common/engine/TextCompare.h"

namespace {

char16_t upper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - u'a' + u'A') : c; }
char16_t lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c; }

}  // namespace

// Both sides are folded to capitals, so "a.PDF" equals "A.pdf".
bool EqualsIgnoringCase(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (upper(a.at(i).unicode()) != upper(b.at(i).unicode())) return false;
    }
    return true;
}

QString ToUpperAscii(const QString& text) {
    QString result = text;
    for (QChar& c : result) c = QChar(upper(c.unicode()));
    return result;
}

QString ToLowerAscii(const QString& text) {
    QString result = text;
    for (QChar& c : result) c = QChar(lower(c.unicode()));
    return result;
}
