/*
 * Checks the log of failed attachments by appending records through CLogFile and reading the bytes
 * back with a parser of its own. The append helper opens a file, adds records and lets it close,
 * after which parse walks header and records without CLogFile's reading code. The RunLog fixture
 * gives each test a fresh folder, so a log starts out missing unless the test writes it first.
 * SetEngineProgram decides which tag the header gets, and a file with another program's tag is not
 * extended.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <vector>

#include "common/engine/EngineVariant.h"
#include "common/engine/LogFile.h"
#include "common/engine/LogFileName.h"

using platform::win::BinaryReader;
using platform::win::SYSTEMTIME;

namespace {

// The decoded file: tag length, record count and tag, then the records. The tag length counts the
// closing zero, so ZovaZirIzi with its 10 characters is stored as 11.
struct ParsedLog {
    std::int32_t tagLength = 0;
    std::uint32_t count = 0;
    QString tag;
    std::vector<STR_ATTACHMENT_PROCES_FAILED_DATA> records;
    bool complete = false;  // every byte accounted for
};

// Reads a log file the way the viewer does, strictly by the byte layout.
ParsedLog parse(const QByteArray& bytes) {
    ParsedLog log;
    BinaryReader reader(bytes);
    if (!reader.readI32(log.tagLength) || !reader.readU32(log.count) ||
        !reader.readString(log.tagLength, log.tag))
        return log;
    for (std::uint32_t i = 0; i < log.count; ++i) {
        STR_ATTACHMENT_PROCES_FAILED_DATA r;
        // Eight text lengths, split by the time stamp: six before it and two after it. The texts
        // come after this fixed part, in the same order as their lengths.
        std::int32_t lengths[8];
        if (!reader.readU8(r.zipped) || !reader.readI32(r.reserved)) return log;
        for (int k = 0; k < 6; ++k) reader.readI32(lengths[k]);
        reader.readSystemTime(r.time);
        reader.readI32(lengths[6]);
        reader.readI32(lengths[7]);
        QString* texts[] = {&r.ruleName,     &r.folderPath, &r.subject, &r.targetFolder,
                            &r.originalName, &r.newName,    &r.zipName, &r.spare};
        for (int k = 0; k < 8; ++k) {
            if (!reader.readString(lengths[k], *texts[k])) return log;
        }
        log.records.push_back(r);
    }
    // Bytes left over after the counted records mean the count is too low; one that is too high
    // has already led to an early return.
    log.complete = reader.atEnd();
    return log;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The ASSERT macros return from the function they stand in, so a failure here ends only this
// helper and the calling test runs on. They also require the void return type.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Any nonzero zipped value also fills zipName. The subject goes beyond ASCII, so a writer that
// narrowed the text would be caught on reading back.
STR_ATTACHMENT_PROCES_FAILED_DATA record(const QString& name, std::uint8_t zipped = 0) {
    STR_ATTACHMENT_PROCES_FAILED_DATA r;
    r.zipped = zipped;
    r.ruleName = QStringLiteral("Invoices");
    r.folderPath = QStringLiteral("Personal Folders\\Inbox\\Bills");
    r.subject = QStringLiteral("Grüße – März");
    r.time = SYSTEMTIME::fromDateTime(QDateTime(QDate(2021, 3, 5), QTime(14, 7, 9, 250)));
    r.targetFolder = QStringLiteral("/home/u/Target");
    r.originalName = name;
    r.newName = name + QStringLiteral("-new");
    r.zipName = zipped ? QStringLiteral("bills") : QString();
    return r;
}

// Adds up the 1 or 0 from each AppendRecord, or gives -1 when the file does not open.
// modeNoTruncate keeps earlier records, and modeCreate covers the first append to a missing file.
int append(const QString& path, const std::vector<STR_ATTACHMENT_PROCES_FAILED_DATA>& records) {
    CLogFile file;
    if (!file.Open(path, CLogFile::typeBinary | CLogFile::modeNoTruncate | CLogFile::modeCreate |
                             CLogFile::modeReadWrite))
        return -1;
    int appended = 0;
    for (const auto& r : records) appended += file.AppendRecord(r);
    return appended;
}

class RunLog : public ::testing::Test {
protected:
    QString path() const { return m_dir.path() + QStringLiteral("/05032021.dat"); }
    QTemporaryDir m_dir;
};

TEST(LogFileName, DayFileNames) {
    struct Case {
        QDate date;
        const char* name;
    };
    // Day, month and year are padded to two, two and four digits, so 1 January 999 becomes
    // 01010999.dat. An invalid date gives an empty name.
    const Case cases[] = {
        {QDate(2021, 3, 5), "05032021.dat"},
        {QDate(2021, 12, 31), "31122021.dat"},
        {QDate(999, 1, 1), "01010999.dat"},
        {QDate(), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CLogFileName::MakeDateFileName(c.date).toStdString(), c.name);
}

TEST(LogFileName, FolderIsMadeAndThePathKept) {
    QTemporaryDir dir;
    CLogFileName name;
    // Neither Log nor Run Now exists yet, so the call has to make both levels.
    const QString folder = dir.path() + QStringLiteral("/Log/Run Now");
    const QString path = name.GetLogFilePath(folder);
    EXPECT_EQ(path, folder + QLatin1Char('/') + CLogFileName::MakeDateFileName());
    EXPECT_EQ(name.GetPath(), path);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(CLogFileName().GetLogFilePath(QStringLiteral("bare")), QString());
}

TEST(LogFileName, LogFolderIsTheProgramsOwnBelowTheProgramFolder) {
    QTemporaryDir programFolder;
    qputenv("TAVRIN_PROGRAM_DIR", QFile::encodeName(programFolder.path()));
    SetEngineProgram(EngineProgram::Scheduler);
    EXPECT_EQ(CLogFileName::GetLogFolder(), programFolder.path() + QStringLiteral("/Log/Scheduled Process"));
    SetEngineProgram(EngineProgram::MailWatcher);
    EXPECT_EQ(CLogFileName::GetLogFolder(), programFolder.path() + QStringLiteral("/Log/Automatic Process"));
}

TEST_F(RunLog, RecordsAccumulateAcrossAppendsAndReadBack) {
    EXPECT_EQ(append(path(), {record(QStringLiteral("a.pdf"))}), 1);
    ParsedLog log = parse(readAll(path()));
    EXPECT_EQ(log.tagLength, 11);
    EXPECT_EQ(log.tag, QStringLiteral("ZovaZirIzi"));
    EXPECT_EQ(log.count, 1u);
    EXPECT_TRUE(log.complete);

    // A second message: three failures at once, one of them zipped and with empty names.
    auto empty = record(QStringLiteral("c.doc"), 7);
    empty.targetFolder.clear();
    empty.newName.clear();
    // Neither this 42 nor the 7 passed for zipped is kept as given: they read back as 0 and 1.
    empty.reserved = 42;
    EXPECT_EQ(append(path(), {record(QStringLiteral("b.pdf")), empty, record(QStringLiteral("d.txt"))}), 3);
    log = parse(readAll(path()));
    ASSERT_EQ(log.count, 4u);
    ASSERT_TRUE(log.complete);
    const char* names[] = {"a.pdf", "b.pdf", "c.doc", "d.txt"};
    for (int i = 0; i < 4; ++i) {
        const auto& r = log.records[i];
        EXPECT_EQ(r.originalName.toStdString(), names[i]);
        EXPECT_EQ(r.ruleName, QStringLiteral("Invoices"));
        EXPECT_EQ(r.folderPath, QStringLiteral("Personal Folders\\Inbox\\Bills"));
        EXPECT_EQ(r.subject, QStringLiteral("Grüße – März"));
        EXPECT_EQ(r.time, record(QString()).time);
        EXPECT_EQ(r.reserved, 0);
        EXPECT_EQ(r.spare, QString());
    }
    EXPECT_EQ(log.records[2].zipped, 1);
    EXPECT_EQ(log.records[2].zipName, QStringLiteral("bills"));
    EXPECT_EQ(log.records[2].targetFolder, QString());
    EXPECT_EQ(log.records[2].newName, QString());
    EXPECT_EQ(log.records[1].newName, QStringLiteral("b.pdf-new"));
}

// An empty record shows the fixed size: 1 byte for zipped, 4 for reserved, 6 * 4 for lengths, 16
// for the time and 2 * 4 for the last lengths make 53. Each of the eight empty texts adds a
// two-byte closing zero, 69 in all.
TEST_F(RunLog, RecordHeadIsFiftyThreeBytes) {
    STR_ATTACHMENT_PROCES_FAILED_DATA empty;
    const QByteArray bytes = empty.Serialize();
    EXPECT_EQ(bytes.size(), 53 + 8 * 2);
    BinaryReader reader(bytes);
    std::uint8_t zipped = 9;
    std::int32_t reserved = 9, length = 0;
    reader.readU8(zipped);
    reader.readI32(reserved);
    EXPECT_EQ(zipped, 0);
    EXPECT_EQ(reserved, 0);
    for (int k = 0; k < 6; ++k) {
        reader.readI32(length);
        EXPECT_EQ(length, 1);
    }
}

TEST_F(RunLog, EachProgramWritesItsTag) {
    struct Case {
        EngineProgram program;
        std::int32_t length;
        const char* tag;
    };
    const Case cases[] = {
        {EngineProgram::RunNow, 11, "ZovaZirIzi"},
        {EngineProgram::Scheduler, 10, "Scheduled"},
        {EngineProgram::MailWatcher, 17, "AutomaticProcess"},
    };
    for (const Case& c : cases) {
        SetEngineProgram(c.program);
        const QString file = m_dir.path() + QLatin1Char('/') + QLatin1String(c.tag);
        ASSERT_EQ(append(file, {record(QStringLiteral("x"))}), 1);
        const ParsedLog log = parse(readAll(file));
        EXPECT_EQ(log.tagLength, c.length);
        EXPECT_EQ(log.tag.toStdString(), c.tag);
        EXPECT_TRUE(log.complete);
    }
}

TEST_F(RunLog, FilesOfAnotherProgramAreLeftAlone) {
    SetEngineProgram(EngineProgram::Scheduler);
    ASSERT_EQ(append(path(), {record(QStringLiteral("x"))}), 1);
    const QByteArray scheduled = readAll(path());
    SetEngineProgram(EngineProgram::RunNow);
    EXPECT_EQ(append(path(), {record(QStringLiteral("y"))}), 0);
    EXPECT_EQ(readAll(path()), scheduled);

    // Same tag length, other text.
    QByteArray forged = LogFileHeader(QStringLiteral("ZovaZirIzX"), 5) + QByteArray(40, 'r');
    writeAll(path(), forged);
    EXPECT_EQ(append(path(), {record(QStringLiteral("y"))}), 0);
    EXPECT_EQ(readAll(path()), forged);
}

TEST_F(RunLog, FilesTooShortForTheirHeaderCountAsNew) {
    const QByteArray ownHeader = LogFileHeader(QStringLiteral("ZovaZirIzi"), 9);
    // The cuts fall inside the two leading numbers (1, 2 and 7 bytes), right after them (8), and
    // one byte before the header is whole.
    const QByteArray shortFiles[] = {QByteArray(1, 'x'), QByteArray(2, 'x'), QByteArray(7, 'x'),
                                     ownHeader.left(8), ownHeader.left(ownHeader.size() - 1)};
    for (const QByteArray& bytes : shortFiles) {
        writeAll(path(), bytes);
        ASSERT_EQ(append(path(), {record(QStringLiteral("x"))}), 1) << bytes.size();
        const ParsedLog log = parse(readAll(path()));
        EXPECT_EQ(log.count, 1u) << bytes.size();
        EXPECT_TRUE(log.complete) << bytes.size();
        // The exact size shows that the old fragment was replaced, not left in front of or behind
        // the new contents.
        EXPECT_EQ(readAll(path()).size(), ownHeader.size() + record(QStringLiteral("x")).Serialize().size());
    }
}

TEST_F(RunLog, AFailedWriteLeavesTheFileAsItWas) {
    ASSERT_EQ(append(path(), {record(QStringLiteral("a"))}), 1);
    const QByteArray before = readAll(path());
    CLogFile file;
    // Opening for reading only makes the write fail without any trick on the file system.
    ASSERT_TRUE(file.Open(path(), CLogFile::modeRead));
    EXPECT_EQ(file.AppendRecord(record(QStringLiteral("b"))), 0);
    file.Close();
    EXPECT_EQ(readAll(path()), before);
    EXPECT_EQ(CLogFile().AppendRecord(record(QStringLiteral("c"))), 0);  // never opened
}

TEST_F(RunLog, OpenKeepsOrRefusesThePath) {
    CLogFile file;
    // No path has been kept yet, so an empty one has nothing to fall back on.
    EXPECT_FALSE(file.Open(QString(), CLogFile::modeReadWrite | CLogFile::modeCreate));
    EXPECT_FALSE(file.Open(m_dir.path() + QStringLiteral("/missing.dat"), CLogFile::modeReadWrite));
    EXPECT_FALSE(QFileInfo::exists(m_dir.path() + QStringLiteral("/missing.dat")));
    ASSERT_TRUE(file.Open(path(), CLogFile::modeReadWrite | CLogFile::modeCreate | CLogFile::modeNoTruncate));
    file.Close();
    // Close keeps the path, so an empty one now means the file opened last.
    EXPECT_TRUE(file.Open(QString(), CLogFile::modeReadWrite | CLogFile::modeNoTruncate));
    EXPECT_EQ(file.GetPath(), path());
}

TEST_F(RunLog, TheFileIsHeldForOneWriterAtATime) {
    CLogFile first;
    ASSERT_TRUE(
        first.Open(path(), CLogFile::modeReadWrite | CLogFile::modeCreate | CLogFile::modeNoTruncate));
    CLogFile second;
    EXPECT_FALSE(
        second.Open(path(), CLogFile::modeReadWrite | CLogFile::modeCreate | CLogFile::modeNoTruncate));
    CLogFile reader;
    // The lock keeps out a second writer only: a reader that asks with shareDenyNone gets in while
    // the first writer holds the file.
    EXPECT_TRUE(reader.Open(path(), CLogFile::modeRead | CLogFile::shareDenyNone));
    first.Close();
    // The reader is still open here, so it was the first writer alone that stood in the way.
    EXPECT_TRUE(
        second.Open(path(), CLogFile::modeReadWrite | CLogFile::modeCreate | CLogFile::modeNoTruncate));
}

}  // namespace
