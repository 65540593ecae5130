/*
 * Finds a sender address or a receiver's name in plain text by searching for a few marks. Both
 * sender functions use TextBetweenAngles and differ in what they do without a bracket pair: one
 * gives the whole header value lower-cased, the other the whole address upper-cased.
 */
#include "common/engine/MessageHeaderText.h"

#include <QStringView>

#include "common/engine/TextCompare.h"

bool TextBetweenAngles(const QString& text, QString& inner) {
    const qsizetype open = text.indexOf(QLatin1Char('<'));
    if (open < 0) return false;
    const qsizetype close = text.indexOf(QLatin1Char('>'), open + 1);
    if (close < 0) return false;
    inner = text.mid(open + 1, close - open - 1);
    return true;
}

namespace {

bool isFolding(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

QStringView lineWithoutEnd(QStringView line) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    return line;
}

}  // namespace

QString SenderAddressFromTransportHeaders(const QString& headers) {
    static const QString from = QStringLiteral("from:");
    qsizetype pos = 0;
    while (pos < headers.size()) {
        qsizetype end = headers.indexOf(QLatin1Char('\n'), pos);
        if (end < 0) end = headers.size();
        const QStringView line = lineWithoutEnd(QStringView(headers).mid(pos, end - pos));
        if (line.isEmpty()) break;  // the body begins
        // The colon is part of the comparison, so "From-Desk:" does not match; neither does
        // "X-From:", as only the start of the line is compared.
        if (line.size() >= from.size() && EqualsIgnoringCase(line.left(from.size()).toString(), from)) {
            QString value = line.mid(from.size()).toString();
            qsizetype next = end + 1;
            while (next < headers.size() && isFolding(headers.at(next))) {
                qsizetype nextEnd = headers.indexOf(QLatin1Char('\n'), next);
                if (nextEnd < 0) nextEnd = headers.size();
                // Only the line end is dropped; the blank that marks the continuation stays and
                // parts the words, so "Sales" and " <Desk-1>" join as "Sales <Desk-1>".
                value += lineWithoutEnd(QStringView(headers).mid(next, nextEnd - next));
                next = nextEnd + 1;
            }
            // The whole value is the fallback, since TextBetweenAngles leaves its output alone
            // when it finds no pair.
            QString address = value;
            TextBetweenAngles(value, address);
            return ToLowerAscii(address.trimmed());
        }
        pos = end + 1;
    }
    return {};
}

QString SenderAddressFromMessageAddress(const QString& address) {
    QString result = ToUpperAscii(address);
    QString inner;
    if (!result.isEmpty() && TextBetweenAngles(result, inner)) result = ToLowerAscii(inner);
    return result;
}

QString FirstDisplayToName(const QString& displayTo) {
    const qsizetype semicolon = displayTo.indexOf(QLatin1Char(';'));
    if (semicolon >= 1) return displayTo.left(semicolon).trimmed();
    return displayTo.trimmed();
}
