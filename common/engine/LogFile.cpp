/*
 * Writes and reads logs laid out as a header (tag length, record count, tag) and then records,
 * each a fixed head followed by its strings. AppendRecord checks that the header carries the
 * running program's tag, adds the record at the end and raises the count last. ReadLog takes the
 * whole file in one read and lets Read turn the bytes into records. Both need a successful Open
 * first, which holds an exclusive lock until Close unless shareDenyNone is given.
 */
#include "common/engine/LogFile.h"

#include <sys/file.h>
#include <unistd.h>

#include <QThread>

#include "common/engine/EngineVariant.h"

using platform::win::BinaryReader;
using platform::win::BinaryWriter;

namespace {

// The flush hands Qt's buffer to the system. Without it syncToDisk, which works on the bare
// descriptor, would miss bytes still held in the buffer.
bool writeAll(QFileDevice& file, const QByteArray& bytes) {
    return file.write(bytes) == bytes.size() && file.flush();
}

bool syncToDisk(QFileDevice& file) { return ::fdatasync(file.handle()) == 0; }

// How long an open waits for another holder of the file to let it go.
constexpr int kLockTries = 50;
// Fifty tries have 49 pauses between them, so an open gives up after about 49 * 20 = 980 ms.
constexpr int kLockPauseMs = 20;

}  // namespace

QByteArray STR_ATTACHMENT_PROCES_FAILED_DATA::Serialize() const {
    // All eight lengths stand in the fixed head, with the time between the sixth and the seventh:
    // 1 + 4 + 6 * 4 + 16 + 2 * 4 = 53 bytes. Read takes the fields in this same order, so the two
    // must change together.
    BinaryWriter head;
    head.writeU8(zipped != 0 ? 1 : 0);
    head.writeI32(0);
    for (const QString* text : {&ruleName, &folderPath, &subject, &targetFolder, &originalName, &newName})
        head.writeI32(BinaryWriter::lengthWithZero(*text));
    head.writeSystemTime(time);
    head.writeI32(BinaryWriter::lengthWithZero(zipName));
    head.writeI32(BinaryWriter::lengthWithZero(spare));
    for (const QString* text :
         {&ruleName, &folderPath, &subject, &targetFolder, &originalName, &newName, &zipName, &spare})
        head.writeString(*text);
    return head.take();
}

bool STR_ATTACHMENT_PROCES_FAILED_DATA::Write(QFileDevice& file) const { return writeAll(file, Serialize()); }

int STR_ATTACHMENT_PROCES_FAILED_DATA::Read(BinaryReader& file) {
    // Filled apart and copied over at the end, so a failed read leaves this record as it was.
    STR_ATTACHMENT_PROCES_FAILED_DATA r;
    std::int32_t lengths[8] = {};
    bool ok = file.readU8(r.zipped) && file.readI32(r.reserved);
    for (int i = 0; i < 6; ++i) ok = ok && file.readI32(lengths[i]);
    ok = ok && file.readSystemTime(r.time) && file.readI32(lengths[6]) && file.readI32(lengths[7]);
    // The strings follow in the order of their lengths: rule, folder path, subject, target,
    // original name, new name, zip name, the eighth.
    QString* ordered[8] = {&r.ruleName,     &r.folderPath, &r.subject, &r.targetFolder,
                           &r.originalName, &r.newName,    &r.zipName, &r.spare};
    for (int i = 0; i < 8 && ok; ++i) {
        if (lengths[i] < 0) {
            ok = false;
        } else if (lengths[i] > 0) {
            ok = file.readString(lengths[i], *ordered[i]);
        }
    }
    if (!ok) {
        file.skip(file.remaining() + 1);  // a record cut short ends the reading
        return 0;
    }
    *this = r;
    return 1;
}

QByteArray LogFileHeader(const QString& tag, std::uint32_t count) {
    BinaryWriter header;
    header.writeI32(BinaryWriter::lengthWithZero(tag));
    header.writeU32(count);
    header.writeString(tag);
    return header.take();
}

CLogFile::~CLogFile() { Close(); }

QString CLogFile::ProgramTag() { return CurrentEngineVariant().logTag; }

QString CLogFile::KindTag(int kind) {
    switch (kind) {
        case 1:
            return EngineVariantOf(EngineProgram::RunNow).logTag;
        case 2:
            return EngineVariantOf(EngineProgram::MailWatcher).logTag;
        case 3:
            return EngineVariantOf(EngineProgram::Scheduler).logTag;
        default:
            return {};
    }
}

int CLogFile::ReadLog(int kind, std::vector<STR_ATTACHMENT_PROCES_FAILED_DATA>& records, CLogFile& file) {
    const QString tag = KindTag(kind);
    if (tag.isEmpty() || !file.IsOpen()) return 0;
    QFile& device = *file.m_file;
    // Read once, whole: another program's engine may append meanwhile, and its count is
    // written after its record, so what was counted is all there.
    if (!device.seek(0)) return 0;
    const QByteArray bytes = device.readAll();
    BinaryReader reader(bytes);
    std::int32_t count = 0;
    // A file of at most two bytes counts as an empty log: the count stays 0 and the result is 1
    // with no records.
    if (bytes.size() > 2) {
        std::int32_t tagLength = 0;
        if (!reader.readI32(tagLength) || !reader.readI32(count)) return 0;
        if (tagLength != BinaryWriter::lengthWithZero(tag)) return 0;
        QString stored;
        if (!reader.readString(tagLength, stored) || stored != tag) return 0;
    }
    // The count is only an upper limit: a header that says 5 over three whole records gives three.
    for (std::int32_t i = 0; i < count && !reader.atEnd(); ++i) {
        STR_ATTACHMENT_PROCES_FAILED_DATA record;
        if (record.Read(reader) != 1) break;
        records.push_back(std::move(record));
    }
    return 1;
}

bool CLogFile::Open(const QString& path, unsigned flags) {
    Close();
    if (!path.isEmpty()) m_path = path;
    if (m_path.isEmpty()) return false;

    QIODevice::OpenMode mode = (flags & modeReadWrite) ? QIODevice::ReadWrite
                               : (flags & modeWrite)   ? QIODevice::WriteOnly
                                                       : QIODevice::ReadOnly;
    if (!(flags & modeCreate)) mode |= QIODevice::ExistingOnly;
    // Kept local until every step has succeeded, so an early return destroys it, which closes the
    // descriptor and drops any lock. The new m_path stays even then.
    auto file = std::make_unique<QFile>(m_path);
    if (!file->open(mode)) return false;
    if (!(flags & shareDenyNone)) {
        int tries = 0;
        // LOCK_NB returns at once instead of blocking, so the tries can be counted. The lock is
        // advisory: an open with shareDenyNone does not ask for it and gets in.
        while (::flock(file->handle(), LOCK_EX | LOCK_NB) != 0) {
            if (++tries >= kLockTries) return false;
            QThread::msleep(kLockPauseMs);
        }
    }
    // Truncation waits for the lock, so a holder never sees its file cut under it.
    if ((flags & modeCreate) && !(flags & modeNoTruncate) && mode != QIODevice::ReadOnly && !file->resize(0))
        return false;
    m_file = std::move(file);
    return true;
}

void CLogFile::Close() {
    if (m_file) m_file->close();  // closing drops the lock
    m_file.reset();
}

int CLogFile::AppendRecord(const STR_ATTACHMENT_PROCES_FAILED_DATA& record) {
    if (!IsOpen()) return 0;
    QFile& file = *m_file;
    const QString tag = ProgramTag();
    const QByteArray freshHeader = LogFileHeader(tag, 0);

    const qint64 originalSize = file.size();
    if (!file.seek(0)) return 0;
    // These are the only old bytes an append can overwrite: the whole of a file shorter than a
    // header, else the header itself. Keeping them is enough for restore to work from.
    const QByteArray originalHead = file.read(std::min<qint64>(originalSize, freshHeader.size()));
    if (originalHead.size() != std::min<qint64>(originalSize, freshHeader.size())) return 0;

    std::uint32_t count = 0;
    bool isNew = originalSize < 8;
    if (!isNew) {
        BinaryReader reader(originalHead);
        std::int32_t tagLength = 0;
        reader.readI32(tagLength);
        reader.readU32(count);
        if (tagLength != BinaryWriter::lengthWithZero(tag)) return 0;  // another program's file
        // A three-letter tag has length 4 with its zero, so its header takes 4 + 4 + 8 = 16 bytes;
        // a file of 12 bytes with that length is started afresh.
        if (originalSize < freshHeader.size()) {
            isNew = true;  // our own header, cut short: it counts nothing
        } else {
            QString storedTag;
            if (!reader.readString(tagLength, storedTag) || storedTag != tag) return 0;
            // One more would wrap the count to 0.
            if (count == UINT32_MAX) return 0;
        }
    }
    if (isNew) count = 0;

    // The record goes in first and the count last, so a reader never counts a record that is
    // not all there; any failure puts the old bytes back.
    const auto restore = [&] {
        file.resize(originalSize);
        if (file.seek(0)) writeAll(file, originalHead);
        return 0;
    };
    if (isNew) {
        if (!file.resize(0) || !file.seek(0) || !writeAll(file, freshHeader)) return restore();
    } else if (!file.seek(file.size())) {
        return restore();
    }
    // The sync between record and count keeps their order on the disk too; without it the new
    // count could get there before the record it covers.
    if (!record.Write(file) || !syncToDisk(file)) return restore();
    BinaryWriter counted;
    counted.writeU32(count + 1);
    if (!file.seek(4) || !writeAll(file, counted.data()) || !syncToDisk(file)) return restore();
    return 1;
}
