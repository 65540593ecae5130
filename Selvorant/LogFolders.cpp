/*
 * Turns a log kind into its folder, lists the days found there as date texts, and turns a chosen
 * date text back into a file path. ListLogDates builds its texts with LogDateFromFileName, and
 * GetLogFilePath undoes that conversion, so the two must keep the same day, month, year layout.
 */
#include "Selvorant/LogFolders.h"

#include <QDir>
#include <QFileInfo>

#include "common/control/ProgramControl.h"
#include "common/engine/EngineVariant.h"
#include "platform/win/FileAttributes.h"

QString GetLogFolder(int kind) {
    EngineProgram program;
    switch (kind) {
        case LOG_KIND_RUN_NOW:
            program = EngineProgram::RunNow;
            break;
        case LOG_KIND_AUTOMATIC:
            program = EngineProgram::MailWatcher;
            break;
        case LOG_KIND_SCHEDULED:
            program = EngineProgram::Scheduler;
            break;
        default:
            return {};
    }
    // The folder names are the engine's own, so the viewer reads where each program writes.
    return GetProgramFolder() + QStringLiteral("Log/") + EngineVariantOf(program).logFolder;
}

QString LogDateFromFileName(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // The extension is cut at the last dot: "05032024.dat" has it at 8, leaving "05032024", shown
    // as 05\03\2024.
    const QString name = dot >= 2 ? fileName.left(dot) : QString();
    return name.left(2) + QLatin1Char('\\') + name.mid(2, 2) + QLatin1Char('\\') + name.mid(4);
}

QString GetLogFilePath(const QString& folder, const QString& dateText) {
    const qsizetype first = dateText.indexOf(QLatin1Char('\\'));
    // For 05\03\2024 the separators lie at 2 and 5, which gives "05", "03" and "2024" and so
    // 05032024.dat.
    const qsizetype second = first < 0 ? -1 : dateText.indexOf(QLatin1Char('\\'), first + 1);
    const QString day = dateText.left(2);
    const QString month = first < 0 ? QString() : dateText.mid(first + 1, 2);
    const QString year = second < 0 ? QString() : dateText.mid(second + 1);
    const QString name = day + month + year + QStringLiteral(".dat");
    // Date texts come from the folder's own names, but a typed or odd one must not leave it.
    if (name.contains(QLatin1Char('/'))) return {};
    const QString path = folder + QLatin1Char('/') + name;
    return QFileInfo(path).isFile() ? path : QString();
}

QStringList ListLogDates(const QString& folder) {
    QString trimmed = folder;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/'))) trimmed.chop(1);
    QStringList dates;
    const QDir dir(trimmed);
    for (const QString& name :
         dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const platform::win::DWORD attributes = platform::win::GetFileAttributesW(dir.filePath(name));
        // The failure value has every bit set, so the archive test alone would accept an entry
        // whose attributes could not be read.
        if (attributes != platform::win::INVALID_FILE_ATTRIBUTES &&
            (attributes & platform::win::FILE_ATTRIBUTE_ARCHIVE) != 0)
            dates << LogDateFromFileName(name);
    }
    return dates;
}
