/*
 * Cleans text for use in file and folder names and cuts names to a byte limit. CleanSubFolderLevel
 * and CleanFileNamePart work on a copy, share the same in-place removal steps and put "{_}" where
 * nothing is left. FitNameBytes relies on LeftUnits to keep surrogate pairs whole. No state is
 * kept between calls.
 */
#include "common/engine/NameCleaning.h"

#include "common/engine/TextCompare.h"

namespace {

bool isReserved(QChar c) {
    switch (c.unicode()) {
        case u'\r':
        case u'\t':
        case u'\n':
        case u'/':
        case u'*':
        case u'?':
        case u'<':
        case u'>':
        case u'|':
        case u':':
        case u'\\':
        case u'"':
            return true;
        default:
            return false;
    }
}

// Removing dots can uncover blanks and the reverse, so both repeat until neither is left: "a. ."
// becomes "a. ", then "a." and finally "a".
void trimTrailingDotsAndBlanks(QString& text) {
    TrimTrailingWhiteSpace(text);
    while (text.endsWith(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('.'))) text.chop(1);
        TrimTrailingWhiteSpace(text);
    }
}

}  // namespace

void RemoveReservedChars(QString& text) {
    text.removeIf(isReserved);
    text = text.trimmed();
}

void RemoveControlChars(QString& text) {
    text.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return u < 32 || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
    });
}

QString RemoveInvalidFileNameChars(const QString& text) {
    QString result = text;
    result.removeIf([](QChar c) { return c.unicode() < 32 || c.unicode() > 127; });
    return result;
}

QString StripReFwPrefix(const QString& subject) {
    // Only one prefix goes: "RE: FW: Offer" becomes "FW: Offer".
    const QString head = subject.left(3);
    if (EqualsIgnoringCase(head, QStringLiteral("RE:")) || EqualsIgnoringCase(head, QStringLiteral("FW:")))
        return subject.mid(4);
    return subject;
}

QString CleanSubFolderLevel(const QString& value) {
    QString text = value;
    RemoveReservedChars(text);
    RemoveControlChars(text);
    trimTrailingDotsAndBlanks(text);
    return text.isEmpty() ? kEmptyValueText : text;
}

QString CleanFileNamePart(const QString& value) {
    QString text = value;
    RemoveReservedChars(text);
    RemoveControlChars(text);
    return text.isEmpty() ? kEmptyValueText : text;
}

SplitName SplitAtLastDot(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // "a.tar.gz" gives "a.tar" and ".gz", while ".profile" stays whole with no extension.
    if (dot >= 1) return {fileName.left(dot), fileName.mid(dot)};
    return {fileName, QString()};
}

QString LeftUnits(const QString& text, qsizetype count) {
    if (count <= 0) return QString();
    if (count >= text.size()) return text;
    if (text.at(count - 1).isHighSurrogate()) --count;
    return text.left(count);
}

QString FitNameBytes(const QString& base, const QString& tail) {
    const qsizetype room = kMaxNameBytes - tail.toUtf8().size();
    if (room < 0) return QString();
    // Bytes are measured again after each cut, because a character takes one to four of them. With
    // the tail ".pdf" 251 bytes remain, so a base of 100 three-byte characters ends at 83 (249
    // bytes).
    qsizetype units = base.size();
    while (units > 0 && base.left(units).toUtf8().size() > room) units = LeftUnits(base, units - 1).size();
    return base.left(units);
}

QString GuardDotName(const QString& name) {
    // CleanFileNamePart keeps dots, so its result can still be "..".
    if (name == QLatin1String(".") || name == QLatin1String("..")) return kEmptyValueText;
    return name;
}
