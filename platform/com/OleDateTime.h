#pragma once

#include <QDateTime>

namespace platform::com {

// An automation date: days since 1899-12-30 as a double, the fraction being the time of day
// (for dates before the epoch the fraction still counts forward from midnight), with the
// valid / invalid / null status that callers keep beside the value. Wall-clock time, no zone.
class OleDateTime {
public:
    enum Status { Valid = 0, Invalid = 1, Null = 2 };

    OleDateTime() = default;  // valid, 1899-12-30 00:00:00
    explicit OleDateTime(double value);
    OleDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
    explicit OleDateTime(const QDateTime& dateTime);

    static OleDateTime null();
    static OleDateTime invalid();
    static OleDateTime currentTime();

    Status status() const { return m_status; }
    void setStatus(Status status) { m_status = status; }
    bool isValid() const { return m_status == Valid; }
    double value() const { return m_value; }

    // Invalid QDateTime unless the status is Valid; rounded to the nearest second.
    QDateTime toDateTime() const;
    int year() const { return toDateTime().date().year(); }
    int month() const { return toDateTime().date().month(); }
    int day() const { return toDateTime().date().day(); }
    int hour() const { return toDateTime().time().hour(); }
    int minute() const { return toDateTime().time().minute(); }
    int second() const { return toDateTime().time().second(); }
    int dayOfWeek() const;  // 1 Sunday .. 7 Saturday, as the original counts

    static double toAutomationDate(const QDate& date, const QTime& time);
    // False when the value lies outside the years 100 to 9999.
    static bool fromAutomationDate(double value, QDate& date, QTime& time);

    friend bool operator==(const OleDateTime& a, const OleDateTime& b) {
        return a.m_status == b.m_status && a.m_value == b.m_value;
    }
    // Compares by point in time (before the epoch the raw doubles do not order that way).
    friend bool operator<(const OleDateTime& a, const OleDateTime& b);

private:
    double m_value = 0.0;
    Status m_status = Valid;
};

}  // namespace platform::com
