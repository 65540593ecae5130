/*
 * Converts between calendar dates and automation dates, doubles whose whole part counts days from
 * 30 December 1899 and whose fraction is the time of day. Before that day the number is negative
 * but the fraction still runs forward from midnight, so the conversions and the ordering treat the
 * two parts separately. Dates outside the years 100 to 9999 become Invalid, and toDateTime gives
 * an empty QDateTime for them.
 */
#include "platform/com/OleDateTime.h"

#include <cmath>

namespace platform::com {

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr qint64 kSecondsPerDay = 86400;
const QDate kFirst(100, 1, 1);
const QDate kLast(9999, 12, 31);

// Seconds since the epoch on a continuous time line, for ordering.
double timeLine(double value) {
    const double days = std::trunc(value);
    const double frac = std::fabs(value - days);
    return days + frac;
}
}  // namespace

OleDateTime::OleDateTime(double value) : m_value(value) {
    QDate d;
    QTime t;
    m_status = fromAutomationDate(value, d, t) ? Valid : Invalid;
}

OleDateTime::OleDateTime(int year, int month, int day, int hour, int minute, int second) {
    const QDate d(year, month, day);
    const QTime t(hour, minute, second);
    if (!d.isValid() || !t.isValid() || d < kFirst || d > kLast) {
        m_status = Invalid;
        return;
    }
    m_value = toAutomationDate(d, t);
}

OleDateTime::OleDateTime(const QDateTime& dateTime) {
    if (!dateTime.isValid() || dateTime.date() < kFirst || dateTime.date() > kLast) {
        m_status = Invalid;
        return;
    }
    m_value = toAutomationDate(dateTime.date(), dateTime.time());
}

OleDateTime OleDateTime::null() {
    OleDateTime d;
    d.m_status = Null;
    return d;
}

OleDateTime OleDateTime::invalid() {
    OleDateTime d;
    d.m_status = Invalid;
    return d;
}

OleDateTime OleDateTime::currentTime() {
    const QDateTime now = QDateTime::currentDateTime();
    return OleDateTime(now.date().year(), now.date().month(), now.date().day(), now.time().hour(),
                       now.time().minute(), now.time().second());
}

QDateTime OleDateTime::toDateTime() const {
    QDate d;
    QTime t;
    if (m_status != Valid || !fromAutomationDate(m_value, d, t)) return {};
    return QDateTime(d, t);
}

int OleDateTime::dayOfWeek() const {
    const QDateTime dt = toDateTime();
    // Qt counts Monday as 1 to Sunday as 7; this gives Sunday 1 to Saturday 7. Day 0, a Saturday,
    // is 6 in Qt and 7 here.
    return dt.isValid() ? dt.date().dayOfWeek() % 7 + 1 : -1;
}

double OleDateTime::toAutomationDate(const QDate& date, const QTime& time) {
    const qint64 days = kEpoch.daysTo(date);
    // secsTo counts whole seconds, so milliseconds are dropped.
    const double frac = double(QTime(0, 0).secsTo(time)) / double(kSecondsPerDay);
    return days >= 0 ? double(days) + frac : double(days) - frac;
}

bool OleDateTime::fromAutomationDate(double value, QDate& date, QTime& time) {
    // The last date is day 2958465, so this limit only keeps the number small enough for the
    // conversions below; the exact range is tested at the end.
    if (!std::isfinite(value) || std::fabs(value) > 3e6) return false;
    const double days = std::trunc(value);
    const double frac = std::fabs(value - days);
    // 1.999999 is 86399.9 seconds into day 1, which rounds to 86400 and becomes midnight of day 2.
    qint64 seconds = std::llround(frac * double(kSecondsPerDay));
    qint64 dayNumber = qint64(days);
    if (seconds >= kSecondsPerDay) {  // rounded up to the next midnight
        seconds -= kSecondsPerDay;
        ++dayNumber;
    }
    date = kEpoch.addDays(dayNumber);
    time = QTime(0, 0).addSecs(int(seconds));
    return date >= kFirst && date <= kLast;
}

bool operator<(const OleDateTime& a, const OleDateTime& b) {
    // The value counts only between dates of the same status; otherwise the order of the status
    // constants decides.
    if (a.m_status != b.m_status) return a.m_status < b.m_status;
    return timeLine(a.m_value) < timeLine(b.m_value);
}

}  // namespace platform::com
