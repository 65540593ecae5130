// Where the run logs of the three processing programs lie and how their day files are named
// and shown: one folder per log kind below the program folder's Log folder, one file per day
// named ddmmyyyy.dat, shown as dd\mm\yyyy.
#pragma once

#include <QString>
#include <QStringList>

// Log kinds: the run-now program, the mail watcher (automatic processing), the scheduler.
constexpr int LOG_KIND_RUN_NOW = 1;
constexpr int LOG_KIND_AUTOMATIC = 2;
constexpr int LOG_KIND_SCHEDULED = 3;

// The program folder, "Log" and the kind's folder; empty for any other kind.
QString GetLogFolder(int kind);
// The day file of a date text in the folder; empty when no such file exists.
QString GetLogFilePath(const QString& folder, const QString& dateText);
// The date texts of the entries of the folder that have the archive attribute, in the order
// the folder lists them (the date list sorts them itself).
QStringList ListLogDates(const QString& folder);
// The date text of a day file's name: day, "\", month, "\", year.
QString LogDateFromFileName(const QString& fileName);
