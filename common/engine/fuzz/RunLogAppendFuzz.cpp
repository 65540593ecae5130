// Any bytes as an existing day file of the run log: an append either adds a counted record
// after a header of the program's tag or leaves the file exactly as it was.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "common/engine/LogFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/log.dat");
    const QByteArray before(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        file.write(before);
    }
    STR_ATTACHMENT_PROCES_FAILED_DATA record;
    record.originalName = QStringLiteral("a.pdf");
    int appended = 0;
    {
        CLogFile log;
        if (!log.Open(path, CLogFile::modeReadWrite | CLogFile::modeCreate | CLogFile::modeNoTruncate))
            return 0;
        appended = log.AppendRecord(record);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray after = file.readAll();
    if (appended == 0 && after != before) std::abort();
    if (appended == 1 && !after.startsWith(LogFileHeader(CLogFile::ProgramTag(), 0).left(4))) std::abort();
    if (appended == 1 && !after.endsWith(record.Serialize())) std::abort();
    return 0;
}
