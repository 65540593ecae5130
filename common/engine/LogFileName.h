// Where the run log of the running program goes: one binary file per local day, named
// ddmmyyyy.dat, in the program's own folder below the Log folder of the program folder.
#pragma once

#include <QDate>
#include <QString>

class CLogFileName {
public:
    virtual ~CLogFileName() = default;

    // The program folder, "/Log/" and the running program's log folder.
    static QString GetLogFolder();

    // The day file's path in `logFolder`, made when missing; also kept as this object's path.
    // Empty when the folder is refused (a path without "/").
    QString GetLogFilePath(const QString& logFolder);

    // Makes every level of the folder; false for a path without "/".
    static bool EnsureFolder(const QString& logFolder);

    // The day file name of today's local date, or of the given date (5 March 2021 gives
    // 05032021.dat).
    static QString MakeDateFileName();
    static QString MakeDateFileName(const QDate& date);

    QString GetPath() const { return m_path; }

private:
    QString m_path;
};
