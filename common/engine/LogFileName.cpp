/*
 * Works out where the day's log file lies and makes its folder. GetLogFolder gives a folder that
 * can be passed to GetLogFilePath, which joins it with the file name for today's date.
 */
#include "common/engine/LogFileName.h"

#include "common/engine/DirectoryManager.h"
#include "common/engine/EngineVariant.h"
#include "platform/win/Folders.h"

QString CLogFileName::GetLogFolder() {
    const QString module = platform::win::GetModuleFileName();
    // A program directly in the root, "/prog", leaves an empty text here, and the next line makes
    // it "/".
    QString folder = module.left(module.lastIndexOf(QLatin1Char('/')));
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder + QStringLiteral("Log/") + CurrentEngineVariant().logFolder;
}

QString CLogFileName::GetLogFilePath(const QString& logFolder) {
    m_path.clear();
    if (EnsureFolder(logFolder)) {
        const QString name = MakeDateFileName();
        if (!name.isEmpty()) m_path = logFolder + QLatin1Char('/') + name;
    }
    return m_path;
}

bool CLogFileName::EnsureFolder(const QString& logFolder) {
    return CDirectoryManager().CreateDirectoryPath(logFolder);
}

QString CLogFileName::MakeDateFileName() { return MakeDateFileName(QDate::currentDate()); }

QString CLogFileName::MakeDateFileName(const QDate& date) {
    if (!date.isValid()) return QString();
    // Padded with blanks first: 5 March 2021 prints as " 5 32021", then each blank becomes 0.
    QString name = QString::asprintf("%2d%2d%4d", date.day(), date.month(), date.year());
    name.replace(QLatin1Char(' '), QLatin1Char('0'));
    return name + QStringLiteral(".dat");
}
