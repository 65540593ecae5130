// The run log file: a header with the program's tag and the record count, then one record per
// attachment that passed a rule's filters but was not saved, oldest first. Little-endian,
// UTF-16 strings with their zero, lengths in units including the zero. The log viewer reads
// the same files.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/win/BinaryRecord.h"

// One record as it is kept in memory.
struct STR_ATTACHMENT_PROCES_FAILED_DATA {
    std::uint8_t zipped = 0;
    std::int32_t reserved = 0;  // the file's reserved field; written as 0 whatever it holds
    QString ruleName;
    QString folderPath;
    QString subject;
    platform::win::SYSTEMTIME time;
    QString targetFolder;
    QString originalName;
    QString newName;
    QString zipName;
    QString spare;

    // The 53-byte head and the eight strings, as the file keeps them.
    QByteArray Serialize() const;
    // Writes the record at the file's current position; false when not all of it was written.
    bool Write(QFileDevice& file) const;
    // Reads a record at the reader's position into this one: 1 when it was there whole, 0 when
    // a length is negative or reaches past the bytes that remain (the reader then stays failed,
    // so nothing after it is read either).
    int Read(platform::win::BinaryReader& file);
};

// The header's bytes for a tag and a record count.
QByteArray LogFileHeader(const QString& tag, std::uint32_t count);

class CLogFile {
public:
    // Open flags, as the framework's file class names them.
    enum : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareDenyNone = 0x0040,
        modeCreate = 0x1000,
        typeBinary = 0x8000,
        modeNoTruncate = 0x10000,
    };

    CLogFile() = default;
    ~CLogFile();
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    // A non-empty path replaces the stored one; false when the stored path is empty or the
    // file cannot be opened. Without shareDenyNone the file is held for this object alone (a
    // holder elsewhere makes the open fail after a short wait).
    bool Open(const QString& path, unsigned flags);
    void Close();
    bool IsOpen() const { return m_file && m_file->isOpen(); }
    QString GetPath() const { return m_path; }

    // Appends the record and counts it in the header: 1 appended, 0 not (file not open, the
    // header carries another tag, or a write failed; the file then stays as it was). A file
    // too short for a header counts as new.
    int AppendRecord(const STR_ATTACHMENT_PROCES_FAILED_DATA& record);

    // The tag of the running program, which its log files carry.
    static QString ProgramTag();

    // The log viewer's read of an open day file, for log kind 1 (run-now), 2 (mail watcher) or
    // 3 (scheduler): 0 for another kind, or when the header's tag is not the kind's, and then
    // nothing is read; otherwise 1, with the records read whole appended to `records` in file
    // order, up to the header's count and the end of the file.
    static int ReadLog(int kind, std::vector<STR_ATTACHMENT_PROCES_FAILED_DATA>& records, CLogFile& file);
    // The tag that files of the log kind carry; empty for another kind.
    static QString KindTag(int kind);

private:
    QString m_path;
    std::unique_ptr<QFile> m_file;
};
