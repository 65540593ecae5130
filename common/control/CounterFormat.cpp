/*
 * Formats a counter through a printf pattern that is checked first, so that snprintf only receives
 * a pattern with exactly one integer conversion. FormatZipCounter builds on FormatCounter, which
 * gets its pattern from EffectiveCounterFormat; a pattern that fails the check is replaced by
 * "%02d".
 */
#include "common/control/CounterFormat.h"

#include <cstdio>

namespace {

bool isLiteral(QChar c) {
    const char16_t u = c.unicode();
    // Printable ASCII only, so the later conversion to Latin-1 loses nothing.
    if (u < 32 || u > 126) return false;
    return QStringView(u"%/\\:*?\"<>|").indexOf(c) < 0;
}

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Skips up to two digits; false when more follow.
bool skipNumber(const QString& format, qsizetype& i) {
    int digits = 0;
    while (i < format.size() && isDigit(format.at(i))) {
        ++i;
        ++digits;
    }
    return digits <= 2;
}

}  // namespace

bool IsValidCounterFormat(const QString& format) {
    // "No%03d" passes: literals, "%", flag 0, width 3, conversion d. "%d%d" fails because the
    // second "%" is not a literal and the scan stops before the end.
    qsizetype i = 0;
    while (i < format.size() && isLiteral(format.at(i))) ++i;
    if (i >= format.size() || format.at(i) != QLatin1Char('%')) return false;
    ++i;
    while (i < format.size() && QStringView(u"-+ #0").indexOf(format.at(i)) >= 0) ++i;
    if (!skipNumber(format, i)) return false;
    if (i < format.size() && format.at(i) == QLatin1Char('.')) {
        ++i;
        if (!skipNumber(format, i)) return false;
    }
    if (i >= format.size() || QStringView(u"diuxXo").indexOf(format.at(i)) < 0) return false;
    ++i;
    while (i < format.size() && isLiteral(format.at(i))) ++i;
    return i == format.size();
}

QString EffectiveCounterFormat(const QString& format) {
    return IsValidCounterFormat(format) ? format : QStringLiteral("%02d");
}

QString FormatCounter(const QString& format, int n) {
    const QByteArray checked = EffectiveCounterFormat(format).toLatin1();
    // Flags, width and precision hold no letter, so the first of these after the one "%" is
    // the conversion.
    qsizetype at = checked.indexOf('%') + 1;
    while (!QByteArrayView("diuxXo").contains(checked.at(at))) ++at;
    const char conversion = checked.at(at);
    // Width and precision stay below 100; longer literal text is cut at 511 characters.
    char buffer[512];
    if (conversion == 'd' || conversion == 'i')
        std::snprintf(buffer, sizeof buffer, checked.constData(), n);
    else
        std::snprintf(buffer, sizeof buffer, checked.constData(), static_cast<unsigned>(n));
    return QString::fromLatin1(buffer);
}

QString FormatZipCounter(const QString& format, int n) {
    QString text = FormatCounter(format, n);
    // Literal spaces change too: "%3d" with 7 gives "007", and "No %d" gives "No07".
    text.replace(QLatin1Char(' '), QLatin1Char('0'));
    return text;
}
