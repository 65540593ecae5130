/*
 * Writes day logs with the engine's own writer, then reads them back through CLogFile::ReadLog,
 * both whole and after bytes have been altered. The kinds 1 to 3 each stand for one program, and
 * ReadLog returns 0 when the file's tag belongs to another. Damage behind a good header still
 * returns 1, with the records that come before it. writeDay has to run first, since it creates the
 * file that rewrite changes and readAs opens.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "common/engine/EngineVariant.h"
#include "common/engine/LogFile.h"

using platform::win::SYSTEMTIME;

namespace {

STR_ATTACHMENT_PROCES_FAILED_DATA record(int n) {
    STR_ATTACHMENT_PROCES_FAILED_DATA r;
    r.zipped = n % 2;
    r.ruleName = QStringLiteral("Rule %1").arg(n);
    r.folderPath = QStringLiteral("Personal Folders\\Inbox");
    r.subject = QStringLiteral("Re: <urgent> Q&A %1").arg(n);
    // The values run year, month, day of week, day, so this is Tuesday 1 February 2011, 14:07:09.
    r.time = SYSTEMTIME{2011, 2, 2, 1, 14, 7, 9, 0};
    r.targetFolder = QStringLiteral("/home/user/Saved");
    r.originalName = QStringLiteral("report %1.pdf").arg(n);
    r.newName = QStringLiteral("report %1 (2).pdf").arg(n);
    r.zipName = n % 2 ? QStringLiteral("Archive") : QString();
    return r;
}

bool same(const STR_ATTACHMENT_PROCES_FAILED_DATA& a, const STR_ATTACHMENT_PROCES_FAILED_DATA& b) {
    return a.Serialize() == b.Serialize();
}

// A day file written by the engine's own writer, as the given program.
QString writeDay(const QTemporaryDir& dir, EngineProgram program, int records) {
    SetEngineProgram(program);
    const QString path = dir.filePath(QStringLiteral("01022011.dat"));
    CLogFile log;
    EXPECT_TRUE(log.Open(path, CLogFile::modeReadWrite | CLogFile::modeCreate | CLogFile::modeNoTruncate));
    for (int i = 1; i <= records; ++i) EXPECT_EQ(log.AppendRecord(record(i)), 1);
    // Set back so that the reads run as one program whichever wrote the file, and the kind passed
    // to ReadLog has to pick the tag.
    SetEngineProgram(EngineProgram::RunNow);
    return path;
}

std::vector<STR_ATTACHMENT_PROCES_FAILED_DATA> readAs(int kind, const QString& path, int* result = nullptr) {
    CLogFile log;
    EXPECT_TRUE(log.Open(path, CLogFile::modeReadWrite | CLogFile::modeCreate | CLogFile::modeNoTruncate |
                                   CLogFile::shareDenyNone | CLogFile::typeBinary));
    std::vector<STR_ATTACHMENT_PROCES_FAILED_DATA> records;
    const int r = CLogFile::ReadLog(kind, records, log);
    if (result) *result = r;
    return records;
}

void rewrite(const QString& path, const std::function<void(QByteArray&)>& change) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    change(bytes);
    // Reading left the position at the end. Without the seek the new bytes would follow a gap, and
    // without the resize a shorter version would keep the old tail.
    file.resize(0);
    file.seek(0);
    file.write(bytes);
}

}  // namespace

TEST(LogRead, EachKindReadsOnlyItsOwnProgramsFiles) {
    const std::vector<std::pair<int, EngineProgram>> kinds = {
        {1, EngineProgram::RunNow}, {2, EngineProgram::MailWatcher}, {3, EngineProgram::Scheduler}};
    for (const auto& [kind, program] : kinds) {
        QTemporaryDir dir;
        const QString path = writeDay(dir, program, 3);
        for (const auto& [otherKind, otherProgram] : kinds) {
            int result = -1;
            const auto records = readAs(otherKind, path, &result);
            if (otherKind == kind) {
                EXPECT_EQ(result, 1);
                ASSERT_EQ(records.size(), 3u);
                for (int i = 0; i < 3; ++i) EXPECT_TRUE(same(records[std::size_t(i)], record(i + 1)));
            } else {
                EXPECT_EQ(result, 0) << kind << " read as " << otherKind;
                EXPECT_TRUE(records.empty());
            }
        }
        int result = -1;
        // Kind 4 stands for no program and is refused like another program's file.
        EXPECT_TRUE(readAs(4, path, &result).empty());
        EXPECT_EQ(result, 0);
    }
}

// One way to spoil a log of three records. recordsShown is how many must still be read, counted
// from the first.
struct DamageCase {
    const char* name;
    std::function<void(QByteArray&, qsizetype secondRecordAt)> damage;
    std::size_t recordsShown;
    friend void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
};

class LogReadDamaged : public ::testing::TestWithParam<DamageCase> {};

TEST_P(LogReadDamaged, DropsOnlyTheDamagedRecordAndWhatFollows) {
    QTemporaryDir dir;
    const QString path = writeDay(dir, EngineProgram::RunNow, 3);
    // The count takes a fixed four bytes, so 0 gives the right header size. Records vary with
    // their texts, which is why record 1 is serialised to find where record 2 begins.
    const qsizetype headerSize = LogFileHeader(CLogFile::KindTag(1), 0).size();
    const qsizetype second = headerSize + record(1).Serialize().size();
    rewrite(path, [&](QByteArray& bytes) { GetParam().damage(bytes, second); });
    int result = -1;
    const auto records = readAs(1, path, &result);
    EXPECT_EQ(result, 1);
    ASSERT_EQ(records.size(), GetParam().recordsShown);
    for (std::size_t i = 0; i < records.size(); ++i) EXPECT_TRUE(same(records[i], record(int(i) + 1)));
}

namespace {
void putI32(QByteArray& bytes, qsizetype at, std::int32_t v) {
    // Lowest byte first, as in the file: -3 becomes FD FF FF FF.
    for (int i = 0; i < 4; ++i) bytes[at + i] = char((std::uint32_t(v) >> (8 * i)) & 0xFF);
}
}  // namespace

// Offset 4 is the count in the header. Within record 2, offset 5 lies past zipped and reserved and
// is the rule name's length, and 9 is the folder path's. A count of 1000 stops after the three
// records present, 2 hides the third, and -1 shows none.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogReadDamaged,
    ::testing::Values(
        DamageCase{"LastRecordCutShort", [](QByteArray& b, qsizetype) { b.chop(7); }, 2},
        DamageCase{"LengthPastTheFile",
                   [](QByteArray& b, qsizetype second) { putI32(b, second + 5, 0x7FFFFFF0); }, 1},
        DamageCase{"NegativeLength", [](QByteArray& b, qsizetype second) { putI32(b, second + 9, -3); }, 1},
        DamageCase{"CountBeyondTheRecords", [](QByteArray& b, qsizetype) { putI32(b, 4, 1000); }, 3},
        DamageCase{"NegativeCount", [](QByteArray& b, qsizetype) { putI32(b, 4, -1); }, 0},
        DamageCase{"CountBelowTheRecords", [](QByteArray& b, qsizetype) { putI32(b, 4, 2); }, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LogRead, AHeaderTagOfAnotherLengthOrTextShowsNothing) {
    QTemporaryDir dir;
    const QString path = writeDay(dir, EngineProgram::RunNow, 1);
    rewrite(path, [](QByteArray& b) { b[8] = 'X'; });  // first character of the tag
    int result = -1;
    EXPECT_TRUE(readAs(1, path, &result).empty());
    EXPECT_EQ(result, 0);

    QFile tiny(dir.filePath(QStringLiteral("02012011.dat")));
    ASSERT_TRUE(tiny.open(QIODevice::WriteOnly));
    // The size is given because the literal holds a zero byte; the two bytes are the low half of a
    // tag length of 11.
    tiny.write("\x0b\x00", 2);
    tiny.close();
    EXPECT_TRUE(readAs(1, tiny.fileName(), &result).empty());
    EXPECT_EQ(result, 1) << "a file too short for a header holds no records";
}
