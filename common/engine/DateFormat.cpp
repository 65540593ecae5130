/*
 * Turns a message date into text for file and folder names. FormatDateByPattern drives the work:
 * DatePatternToTimeCodes rewrites the rule's pattern into "%" codes, FormatTimeCodes puts in the
 * values, and the result is cleaned. Cleaning comes last so that it covers the pattern's literal
 * text too. Nothing is kept between calls.
 */
#include "common/engine/DateFormat.h"

#include <array>

#include "common/engine/NameCleaning.h"

namespace {

// Monday stands first because QDate::dayOfWeek() counts from 1 for Monday; the lookup subtracts 1.
const std::array<const char*, 7> kDayNames = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                              "Friday", "Saturday", "Sunday"};
const std::array<const char*, 12> kMonthNames = {"January",   "February", "March",    "April",
                                                 "May",       "June",     "July",     "August",
                                                 "September", "October",  "November", "December"};

QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

}  // namespace

// The date has to be valid: an invalid QDate answers 0 for day of week and month, which would
// index before the tables. FormatDateByPattern tests isValid() first.
QString FormatTimeCodes(const QString& format, const QDateTime& dateTime) {
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    QString result;
    result.reserve(format.size() * 2);
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // A "%" at the very end has no code after it and is copied like other text.
        if (c != QLatin1Char('%') || i + 1 >= format.size()) {
            result += c;
            continue;
        }
        const QString day = QLatin1String(kDayNames[date.dayOfWeek() - 1]);
        const QString month = QLatin1String(kMonthNames[date.month() - 1]);
        switch (format.at(i + 1).unicode()) {
            case u'm':
                result += twoDigits(date.month());
                break;
            case u'd':
                result += twoDigits(date.day());
                break;
            case u'Y':
                result += QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
                break;
            case u'y':
                result += twoDigits(date.year() % 100);
                break;
            case u'a':
                result += day.left(3);
                break;
            case u'A':
                result += day;
                break;
            case u'b':
                result += month.left(3);
                break;
            case u'B':
                result += month;
                break;
            case u'H':
                result += twoDigits(time.hour());
                break;
            case u'M':
                result += twoDigits(time.minute());
                break;
            case u'S':
                result += twoDigits(time.second());
                break;
            default:
                // Only the "%" is copied and the loop's extra step is skipped, so the next
                // character is looked at afresh: in March "%%m" gives "%03".
                result += c;
                continue;
        }
        ++i;
    }
    return result;
}

QString DatePatternToTimeCodes(const QString& pattern) {
    QString format = pattern;
    static const std::array<std::pair<const char*, const char*>, 11> kElements = {{
        {"mm", "%m"},
        {"dd", "%d"},
        {"yyyy", "%Y"},
        {"yy", "%y"},
        {"aa", "%a"},
        {"AA", "%A"},
        {"bb", "%b"},
        {"BB", "%B"},
        {"HH", "%H"},
        {"MM", "%M"},
        {"SS", "%S"},
    }};
    // The order of the table matters: "yyyy" must go before "yy", or it would become "%y%y" and
    // print the short year twice. "dd/mm/yyyy" becomes "%d/%m/%Y".
    for (const auto& [element, code] : kElements)
        format.replace(QLatin1String(element), QLatin1String(code), Qt::CaseSensitive);
    return format;
}

QString FormatDateByPattern(const QString& pattern, const platform::com::OleDateTime& date) {
    using platform::com::OleDateTime;
    QString format = pattern.isEmpty() ? QStringLiteral("dd/mm/yyyy") : pattern;
    format = DatePatternToTimeCodes(format);

    QString text;
    if (date.status() == OleDateTime::Null) {
        text.clear();
    } else {
        const QDateTime dateTime = date.toDateTime();
        text = dateTime.isValid() ? FormatTimeCodes(format, dateTime) : QStringLiteral("Invalid DateTime");
    }
    // Replaced before the reserved characters are removed, so the parts stay apart: 5 March 2024
    // gives "05/03/2024" and then "05_03_2024".
    text.replace(QLatin1Char('/'), QLatin1Char('_'));
    text.replace(QLatin1Char(':'), QLatin1Char('_'));
    RemoveReservedChars(text);
    RemoveControlChars(text);
    // Dots vanish without a substitute: "dd.mm.yyyy" gives "05032024" for the same day.
    text.remove(QLatin1Char('.'));
    return text;
}
