/*
 * Reads, extends and extracts zip archives in place, keeping a complete directory in the file at
 * each stage of an add. Opening scans backwards for the last end record whose directory holds
 * together and turns it into a vector of Record. An add copies the old directory further out,
 * writes the new entry over the old tail and leaves it pending; commit() then writes the new
 * directory behind the entry and cuts the file, while rollBack() puts the old one back. File data
 * is deflated in slices by a shared thread pool, then encrypted and written in order by the adding
 * thread. Extraction goes through confinedPath() and a temporary file, so a target appears only
 * after size and CRC agree.
 */
#include "platform/zip/ZipArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QThreadPool>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "platform/win/Ansi.h"

namespace platform::zip {

namespace {

constexpr quint32 kLocalSig = 0x04034b50;
constexpr quint32 kCentralSig = 0x02014b50;
constexpr quint32 kEndSig = 0x06054b50;
constexpr quint32 kDescriptorSig = 0x08074b50;
// Sizes of the fixed parts only: a local header is followed by its name and extra field, a central
// record also by its comment, and an end record by the archive comment.
constexpr qint64 kLocalFixed = 30;
constexpr qint64 kCentralFixed = 46;
constexpr qint64 kEndFixed = 22;
constexpr qint64 kDescriptorSize = 16;
constexpr qint64 kCryptHeader = 12;
// Sizes and offsets are stored in 32 bits; addFile() refuses whatever would pass this limit.
constexpr qint64 kMax32 = 0xFFFFFFFFLL;
constexpr quint16 kFlagEncrypted = 0x0001;
constexpr quint16 kFlagDescriptor = 0x0008;
constexpr quint16 kFlagStrongEncryption = 0x0040;
constexpr quint16 kFlagUtf8 = 0x0800;
constexpr quint16 kMethodStored = 0;
constexpr quint16 kMethodDeflate = 8;
constexpr quint16 kVersionNeeded = 20;
// The high byte names the system the attributes come from, 3 for Unix; extractEntry() tests it
// before using the mode bits.
constexpr quint16 kMadeByUnix = (3 << 8) | 30;
constexpr quint32 kDosReadOnly = 0x01;
constexpr quint32 kDosDirectory = 0x10;
constexpr quint32 kDosArchive = 0x20;

quint16 rd16(const char* p) { return qFromLittleEndian<quint16>(p); }
quint32 rd32(const char* p) { return qFromLittleEndian<quint32>(p); }

void put16(QByteArray& b, quint16 v) {
    char t[2];
    qToLittleEndian(v, t);
    b.append(t, 2);
}

void put32(QByteArray& b, quint32 v) {
    char t[4];
    qToLittleEndian(v, t);
    b.append(t, 4);
}

// Succeeds only when all `len` bytes were read: short reads continue, interrupted ones are
// retried, and the end of the file counts as failure. The offset is passed explicitly, so the
// descriptor's own position plays no part.
bool readAt(int fd, char* buf, qint64 len, qint64 off) {
    while (len > 0) {
        const ssize_t n = ::pread(fd, buf, size_t(len), off);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        buf += n;
        len -= n;
        off += n;
    }
    return true;
}

// The counterpart of readAt(). After a failure part of the data may already be in the file, so
// callers must restore or cut what they touched.
bool writeAt(int fd, const char* buf, qint64 len, qint64 off) {
    while (len > 0) {
        const ssize_t n = ::pwrite(fd, buf, size_t(len), off);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        buf += n;
        len -= n;
        off += n;
    }
    return true;
}

bool writeAt(int fd, const QByteArray& b, qint64 off) { return writeAt(fd, b.constData(), b.size(), off); }

// The date packs year since 1980, month and day in 7, 4 and 5 bits; the time packs hour, minute
// and half seconds in 5, 6 and 5. So 0x58B1 and 0x6DAF give 2024-05-17 13:45:30. Impossible
// values, such as month 0, give an invalid QDateTime.
QDateTime fromDos(quint16 date, quint16 time) {
    const QDate d(1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F);
    const QTime t(time >> 11, (time >> 5) & 0x3F, (time & 0x1F) * 2);
    if (!d.isValid() || !t.isValid()) return {};
    return QDateTime(d, t);
}

// Packs local time for fromDos(). Seconds are halved, so an odd second is lost: 13:45:31 is stored
// with 15 and reads back as 13:45:30.
void toDos(const QDateTime& when, quint16& date, quint16& time) {
    QDateTime local = when.toLocalTime();
    // Seven bits of year cover 1980 to 2107. Dates outside are clamped to the nearest end and an
    // invalid one becomes the earliest, since an unclamped year would spill out of its field.
    if (!local.isValid() || local.date().year() < 1980) local = QDateTime(QDate(1980, 1, 1), QTime(0, 0));
    if (local.date().year() > 2107) local = QDateTime(QDate(2107, 12, 31), QTime(23, 59, 58));
    const QDate d = local.date();
    const QTime t = local.time();
    date = quint16(((d.year() - 1980) << 9) | (d.month() << 5) | d.day());
    time = quint16((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
}

// The traditional PKWARE stream cipher.
class PkCipher {
public:
    // Feeding the password through the key state is the whole key setup. The state then moves on
    // with each byte, so one object serves one entry, whose bytes must pass through in order and
    // without gaps.
    explicit PkCipher(const QByteArray& password) {
        for (char c : password) update(quint8(c));
    }
    void encrypt(char* data, qint64 len) {
        for (qint64 i = 0; i < len; ++i) {
            const quint8 plain = quint8(data[i]);
            data[i] = char(plain ^ streamByte());
            // The state advances with the plain byte in both directions; using the encrypted one
            // here would put decrypt() out of step after the first byte.
            update(plain);
        }
    }
    void decrypt(char* data, qint64 len) {
        for (qint64 i = 0; i < len; ++i) {
            const quint8 plain = quint8(quint8(data[i]) ^ streamByte());
            data[i] = char(plain);
            update(plain);
        }
    }

private:
    // One byte's step of the standard CRC-32, without the usual inversions, using zlib's own
    // table.
    static quint32 crcByte(quint32 crc, quint8 b) { return s_table[(crc ^ b) & 0xFF] ^ (crc >> 8); }
    quint8 streamByte() const {
        // Cut to 16 bits, so the product below still fits 32 unsigned bits: 65535 * 65534 is just
        // under 2^32. With the starting key 0x34567890, t is 0x7892 and the stream byte 0xAB.
        const quint32 t = (m_keys[2] | 2) & 0xFFFF;
        return quint8((t * (t ^ 1)) >> 8);
    }
    // The order matters: the second key takes in the low byte of the new first key, and the third
    // the high byte of the new second key.
    void update(quint8 c) {
        m_keys[0] = crcByte(m_keys[0], c);
        m_keys[1] = (m_keys[1] + (m_keys[0] & 0xFF)) * 134775813u + 1;
        m_keys[2] = crcByte(m_keys[2], quint8(m_keys[1] >> 24));
    }

    static inline const z_crc_t* s_table = get_crc_table();
    quint32 m_keys[3] = {0x12345678u, 0x23456789u, 0x34567890u};
};

// One entry as held in memory. Only `raw` goes back into the file; the other fields are decoded
// from it or set beside it, so changing them alone changes nothing on disk.
struct Record {
    QByteArray raw;  // the central directory record exactly as it is (re)written
    ZipEntryInfo info;
    quint16 madeBy = 0;
    quint16 flags = 0;
    quint16 method = 0;
    quint16 dosTime = 0;
    quint16 dosDate = 0;
    bool dateDecoded = false;  // info.modified is made on first use: it goes through local time
    quint32 external = 0;
    // Offset of the entry's local header. Existing entries are never moved, so the copy of this
    // number inside `raw` stays right when the directory is rewritten.
    qint64 localOffset = 0;
};

// Owns one zlib compressor. It cannot be copied because zlib's internal state refers back to its
// z_stream, and two owners would free it twice.
class Deflater {
public:
    explicit Deflater(int level) {
        // Negative window bits select raw deflate, without zlib's header and checksum, which is
        // the form a zip entry holds.
        m_ok = deflateInit2(&m_z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater() {
        if (m_ok) deflateEnd(&m_z);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    bool ok() const { return m_ok; }
    z_stream* operator->() { return &m_z; }
    z_stream* get() { return &m_z; }

private:
    z_stream m_z{};
    bool m_ok = false;
};

// The matching raw decompressor; as with Deflater, check ok() before using the stream.
class Inflater {
public:
    Inflater() { m_ok = inflateInit2(&m_z, -MAX_WBITS) == Z_OK; }
    ~Inflater() {
        if (m_ok) inflateEnd(&m_z);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    bool ok() const { return m_ok; }
    z_stream* get() { return &m_z; }

private:
    z_stream m_z{};
    bool m_ok = false;
};

// An entry's data is deflated in slices on worker threads, as parallel gzip tools do: each
// slice is primed with the 32 KiB before it and ends on a byte boundary (a sync flush), so the
// slices joined in order form one standard deflate stream.
constexpr qint64 kSliceSize = 128 * 1024;
// The farthest back a deflate match can reach, so priming a slice with more would gain nothing.
constexpr qint64 kDictionarySize = 32 * 1024;
// A sync flush adds an empty stored block (4 bytes) and up to one partly filled byte.
constexpr qint64 kSliceFlush = 8;

// Shared between the adding thread and a possible worker. Inputs are set before it is queued;
// after that, whoever turns `claimed` to true alone may write `output` and `crc`, and `done` hands
// them over.
struct Slice {
    QByteArray input;
    QByteArray dictionary;  // the input's last 32 KiB before this slice
    bool last = false;
    int level = -1;
    QByteArray output;
    quint32 crc = 0;
    std::atomic<bool> claimed{false};
    std::promise<bool> done;
};

// Works on one slice alone, with a compressor of its own, so slices can run side by side. False
// means that zlib failed; the output is then not usable.
bool deflateSlice(Slice& s) {
    // The CRC covers this slice's plain bytes only; addFile() joins the parts with
    // crc32_combine().
    s.crc = crc32(0, reinterpret_cast<const Bytef*>(s.input.constData()), uInt(s.input.size()));
    Deflater zs(s.level);
    if (!zs.ok()) return false;
    if (!s.dictionary.isEmpty() &&
        deflateSetDictionary(zs.get(), reinterpret_cast<const Bytef*>(s.dictionary.constData()),
                             uInt(s.dictionary.size())) != Z_OK)
        return false;
    // deflateBound() does not count the sync flush, so its bytes are added on top.
    s.output.resize(qint64(deflateBound(zs.get(), uLong(s.input.size()))) + kSliceFlush);
    zs->next_in = reinterpret_cast<Bytef*>(s.input.data());
    zs->avail_in = uInt(s.input.size());
    zs->next_out = reinterpret_cast<Bytef*>(s.output.data());
    zs->avail_out = uInt(s.output.size());
    for (;;) {
        // Only the last slice may finish the stream. A final block in an earlier one would make a
        // reader stop there and ignore the rest.
        const int rc = deflate(zs.get(), s.last ? Z_FINISH : Z_SYNC_FLUSH);
        if (rc == Z_STREAM_ERROR) return false;
        // For a sync flush, output space left over is the sign that the flush is complete; for the
        // last slice it is Z_STREAM_END.
        if (s.last ? rc == Z_STREAM_END : zs->avail_out > 0) break;
        // Never expected within the bound; grown rather than trusted.
        const qint64 used = s.output.size() - zs->avail_out;
        s.output.resize(s.output.size() * 2);
        // Resizing may move the buffer, so zlib's output pointer is set again from the count of
        // bytes already produced.
        zs->next_out = reinterpret_cast<Bytef*>(s.output.data() + used);
        zs->avail_out = uInt(s.output.size() - used);
    }
    s.output.resize(s.output.size() - zs->avail_out);
    return true;
}

// The most a source of `size` bytes deflates to, cut in slices.
qint64 slicedBound(z_stream* zs, qint64 size) {
    const qint64 full = size / kSliceSize;
    const qint64 rest = size % kSliceSize;
    return full * (qint64(deflateBound(zs, uLong(kSliceSize))) + kSliceFlush) +
           qint64(deflateBound(zs, uLong(rest))) + kSliceFlush;
}

// The pool and the count of slices its threads are deflating. Neither is ever freed: at exit,
// QThreadPool's destructor would wait for every thread it counted, also one the system refused
// to create, which never ends. Exit waits only for the slices being deflated.
struct SlicePool {
    QThreadPool threads;
    std::mutex mutex;
    std::condition_variable idle;
    // Guarded by `mutex`. It counts workers inside SliceQueue::work(), not tasks still waiting in
    // the pool.
    int busy = 0;
};

SlicePool& slicePool() {
    static SlicePool* const pool = new SlicePool;
    static const struct WaitAtExit {
        ~WaitAtExit() {
            std::unique_lock lock(pool->mutex);
            pool->idle.wait(lock, [] { return pool->busy == 0; });
        }
    } waitAtExit;
    return *pool;
}

// Slices in flight, handed out in input order. Whoever claims a slice first deflates it: a
// worker, or the adding thread when it needs a slice that no worker has started, so on a busy
// machine an add never waits on the pool's queue.
class SliceQueue {
public:
    ~SliceQueue() {
        // Slices of a failed add that no worker has started are dropped; the workers hold theirs.
        for (const Job& job : m_jobs) job.slice->claimed.exchange(true);
    }
    // Bounds the memory an add holds: with 4 pool threads at most 8 slices are in flight, 1 MiB of
    // input.
    bool full() const {
        return qsizetype(m_jobs.size()) >= 2 * std::max(1, slicePool().threads.maxThreadCount());
    }
    bool empty() const { return m_jobs.empty(); }
    void push(std::shared_ptr<Slice> slice) {
        // The future is taken first, because the slice may be finished by a worker before the
        // lines below are reached. The worker's lambda holds its own reference, so the slice
        // outlives this queue if need be.
        std::future<bool> done = slice->done.get_future();
        // A lone last slice, all of a small file, needs no worker.
        if (!slice->last || !m_jobs.empty()) slicePool().threads.start([slice] { work(*slice); });
        m_jobs.push_back({std::move(slice), std::move(done)});
    }
    // The oldest slice once it is deflated, or null when deflating it failed.
    std::shared_ptr<Slice> pop() {
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Does nothing if a worker already has the slice; the get() below then waits for that
        // worker. Otherwise the slice is deflated here, on the calling thread.
        claim(*job.slice);
        return job.done.get() ? job.slice : nullptr;
    }

private:
    // Raises the busy count around the claim, so that the wait at exit does not end while a worker
    // is still using its slice.
    static void work(Slice& s) {
        SlicePool& pool = slicePool();
        {
            const std::lock_guard lock(pool.mutex);
            ++pool.busy;
        }
        claim(s);
        const std::lock_guard lock(pool.mutex);
        if (--pool.busy == 0) pool.idle.notify_all();
    }
    static void claim(Slice& s) {
        // The exchange returns the old value, so exactly one caller sees false and goes on.
        if (s.claimed.exchange(true)) return;
        bool deflated = false;
        // Whoever deflates a slice must reach set_value(), or pop() would wait forever; an
        // exception must not leave a pool thread either.
        try {
            deflated = deflateSlice(s);
        } catch (const std::bad_alloc&) {
            // No memory for the slice's output: the add waiting for it fails.
        }
        s.done.set_value(deflated);
    }
    struct Job {
        std::shared_ptr<Slice> slice;
        std::future<bool> done;
    };
    std::deque<Job> m_jobs;
};

// Bit 11 of the flags marks a name as UTF-8; without it the bytes are taken as ANSI text.
QString decodeName(const QByteArray& bytes, quint16 flags) {
    return (flags & kFlagUtf8) ? QString::fromUtf8(bytes) : platform::win::AnsiToString(bytes);
}

// Parses the directory that the end record at `at` describes; false when anything in it does
// not hold together.
bool parseDirectory(int fd, qint64 fileSize, qint64 at, std::vector<Record>& records, QByteArray& comment) {
    char end[kEndFixed];
    if (!readAt(fd, end, kEndFixed, at) || rd32(end) != kEndSig) return false;
    const quint16 disk = rd16(end + 4), cdDisk = rd16(end + 6), onDisk = rd16(end + 8),
                  total = rd16(end + 10);
    // Widened to 64 bits before the sums below, so large 32-bit values cannot wrap around and pass
    // the checks.
    const qint64 cdSize = rd32(end + 12), cdOffset = rd32(end + 16), commentLen = rd16(end + 20);
    // Only archives in one piece are accepted: both disk numbers are 0 and the two entry counts
    // agree.
    if (disk != 0 || cdDisk != 0 || onDisk != total) return false;
    // The directory must end exactly where its end record begins: one at offset 1000 with 150
    // bytes needs its end record at 1150. This weeds out chance signatures, and it keeps the
    // allocation below within the size of the file.
    if (cdOffset + cdSize != at || at + kEndFixed + commentLen > fileSize) return false;
    QByteArray cd(cdSize, Qt::Uninitialized);
    if (cdSize > 0 && !readAt(fd, cd.data(), cdSize, cdOffset)) return false;
    comment.resize(commentLen);
    if (commentLen > 0 && !readAt(fd, comment.data(), commentLen, at + kEndFixed)) return false;

    // Collected aside and moved to `records` only when the whole directory has passed, so a failed
    // candidate leaves the caller's vector alone.
    std::vector<Record> out;
    out.reserve(total);
    qint64 pos = 0;
    for (int i = 0; i < total; ++i) {
        // The fixed part must fit before its lengths are read, and the whole record before its
        // name and comment are.
        if (pos + kCentralFixed > cdSize) return false;
        const char* p = cd.constData() + pos;
        if (rd32(p) != kCentralSig) return false;
        const qint64 nameLen = rd16(p + 28), extraLen = rd16(p + 30), commLen = rd16(p + 32);
        const qint64 len = kCentralFixed + nameLen + extraLen + commLen;
        if (pos + len > cdSize) return false;
        Record r;
        // Kept byte for byte, so extra fields and attributes this code does not interpret survive
        // a rewrite.
        r.raw = cd.mid(pos, len);
        r.madeBy = rd16(p + 4);
        r.flags = rd16(p + 8);
        r.method = rd16(p + 10);
        r.dosTime = rd16(p + 12);
        r.external = rd32(p + 38);
        r.localOffset = rd32(p + 42);
        // Room is required for at least the fixed local header in front of the directory.
        if (r.localOffset + kLocalFixed > cdOffset) return false;
        const QByteArray name(p + kCentralFixed, nameLen);
        r.info.name = decodeName(name, r.flags);
        r.info.comment = QByteArray(p + kCentralFixed + nameLen + extraLen, commLen);
        // Besides a trailing slash of either kind, the DOS directory attribute alone makes an
        // entry a folder.
        r.info.directory = name.endsWith('/') || name.endsWith('\\') || (r.external & kDosDirectory);
        r.info.encrypted = r.flags & kFlagEncrypted;
        r.dosDate = rd16(p + 14);
        r.info.crc32 = rd32(p + 16);
        r.info.compressedSize = rd32(p + 20);
        r.info.size = rd32(p + 24);
        out.push_back(std::move(r));
        pos += len;
    }
    // Bytes left over mean that the entry count and the directory size disagree.
    if (pos != cdSize) return false;
    records = std::move(out);
    return true;
}

// The newest complete directory: the last end record in the file whose directory holds together.
// Normally that is the record at the very end; after an interrupted add it may lie further back.
bool findDirectory(int fd, qint64 fileSize, std::vector<Record>& records, QByteArray& comment) {
    // A whole archive's end record, with a comment of any length, lies in its last 64 KiB + 22
    // bytes; only an archive left by an interrupted add needs the search further back.
    constexpr qint64 kTail = 0xFFFF + kEndFixed;
    {
        const qint64 start = std::max<qint64>(0, fileSize - kTail);
        QByteArray tail(fileSize - start, Qt::Uninitialized);
        if (!readAt(fd, tail.data(), tail.size(), start)) return false;
        // Backwards, so the newest record wins. A signature that merely occurs inside a comment or
        // in data is passed over when parseDirectory() rejects it.
        for (qint64 i = tail.size() - kEndFixed; i >= 0; --i)
            if (rd32(tail.constData() + i) == kEndSig &&
                parseDirectory(fd, fileSize, start + i, records, comment))
                return true;
        if (start == 0) return false;
    }
    constexpr qint64 kChunk = 1 << 20;
    QByteArray buf;
    qint64 chunkEnd = fileSize - kTail;
    while (chunkEnd >= 4) {
        const qint64 chunkStart = std::max<qint64>(0, chunkEnd - kChunk);
        // The 3 extra bytes let a signature that begins on the chunk's last byte be read whole;
        // the next chunk ends where this one starts, so no position is tried twice.
        const qint64 len = std::min<qint64>(fileSize, chunkEnd + 3) - chunkStart;
        buf.resize(len);
        if (!readAt(fd, buf.data(), len, chunkStart)) return false;
        for (qint64 i = len - 4; i >= 0; --i) {
            if (chunkStart + i + kEndFixed > fileSize) continue;
            if (rd32(buf.constData() + i) == kEndSig &&
                parseDirectory(fd, fileSize, chunkStart + i, records, comment))
                return true;
        }
        chunkEnd = chunkStart;
    }
    return false;
}

// Fills in the date on demand. The flag is set even when the stored date is invalid, so it is not
// decoded again.
Record& withDate(Record& r) {
    if (!r.dateDecoded) {
        r.info.modified = fromDos(r.dosDate, r.dosTime);
        r.dateDecoded = true;
    }
    return r;
}

// Gives the directory and end record as they must stand at `cdOffset`; the bytes are only valid
// there, since the end record names that offset. Each record must have its `raw` filled, because
// the count comes from the vector's size.
QByteArray buildDirectory(const std::vector<Record>& records, qint64 cdOffset, const QByteArray& comment) {
    QByteArray out;
    for (const Record& r : records) out.append(r.raw);
    const qint64 cdSize = out.size();
    put32(out, kEndSig);
    put16(out, 0);
    put16(out, 0);
    // Written twice: entries on this disk and entries in total. addFile() keeps the count within
    // 16 bits.
    put16(out, quint16(records.size()));
    put16(out, quint16(records.size()));
    put32(out, quint32(cdSize));
    put32(out, quint32(cdOffset));
    put16(out, quint16(comment.size()));
    out.append(comment);
    return out;
}

// Central records only; the end record and archive comment are not included.
qint64 directorySize(const std::vector<Record>& records) {
    qint64 n = 0;
    for (const Record& r : records) n += r.raw.size();
    return n;
}

}  // namespace

// The state behind ZipArchive. `records` mirrors the directory plus, during an add, one pending
// entry at the back, which commit() makes permanent or rollBack() removes.
struct ZipArchive::Impl {
    QString path;
    int fd = -1;
    // The size as of the last complete directory; what an unfinished add writes beyond it is not
    // counted here.
    qint64 fileSize = 0;
    std::vector<Record> records;
    QByteArray archiveComment;
    QByteArray password;
    // An add not yet completed: its record is the last one of `records`.
    struct Pending {
        // Where the entry's local header starts, and where rollBack() puts the old directory.
        qint64 appendAt;
        // The end of all the entry's bytes, where commit() puts the new directory. It stays 0
        // until the entry is written whole.
        qint64 entryEnd;
    };
    std::optional<Pending> pending;
    // The lookup tables are built by the first findEntry(), which is const, hence the mutable
    // members.
    mutable bool indexed = false;
    mutable QHash<QString, int> exact;
    mutable QHash<QString, int> folded;

    // An add that was never committed is undone here, so dropping the object without close() loses
    // that entry but keeps the earlier ones.
    ~Impl() {
        if (pending) rollBack();
        if (fd >= 0) ::close(fd);
    }

    // Writes `records` as the directory at `at`, then cuts the file after it. Until the cut, the
    // copy of the old directory at the end of the file stays the last one.
    bool writeDirectoryAt(qint64 at) {
        const QByteArray dir = buildDirectory(records, at, archiveComment);
        // The new directory must be on disk before the cut removes the old copy; without the first
        // sync a crash could leave neither.
        if (!writeAt(fd, dir, at) || ::fdatasync(fd) != 0) return false;
        if (::ftruncate(fd, at + dir.size()) != 0 || ::fdatasync(fd) != 0) return false;
        fileSize = at + dir.size();
        return true;
    }

    // Needs a pending add. Drops its record and writes the old directory back over the place where
    // the entry began.
    bool rollBack() {
        const qint64 at = pending->appendAt;
        const int last = int(records.size()) - 1;
        const QString& name = records.back().info.name;
        // Only index entries that point at the dropped record go; an earlier entry of the same
        // name keeps its own.
        if (indexed && exact.value(name, -1) == last) exact.remove(name);
        if (indexed && folded.value(name.toCaseFolded(), -1) == last) folded.remove(name.toCaseFolded());
        records.pop_back();
        pending.reset();
        return writeDirectoryAt(at);
    }

    // Where the next entry goes: right after the data of the last entry, over whatever a previous
    // directory or an interrupted add left there. -1 when the archive does not hold together.
    qint64 appendPosition() const {
        if (records.empty()) return 0;
        // Directory order need not be file order, so the last entry in the file is the one with
        // the highest offset.
        const auto last =
            std::max_element(records.begin(), records.end(),
                             [](const Record& a, const Record& b) { return a.localOffset < b.localOffset; });
        char h[kLocalFixed];
        if (!readAt(fd, h, kLocalFixed, last->localOffset) || rd32(h) != kLocalSig) return -1;
        // The name and extra lengths come from the local header, since they may differ from those
        // in the directory.
        qint64 end =
            last->localOffset + kLocalFixed + rd16(h + 26) + rd16(h + 28) + qint64(last->info.compressedSize);
        if (last->flags & kFlagDescriptor) {
            char sig[4];
            // The descriptor's signature is optional: with it the descriptor takes 16 bytes,
            // without it 12.
            const bool signed_ =
                end + 4 <= fileSize && readAt(fd, sig, 4, end) && rd32(sig) == kDescriptorSig;
            end += signed_ ? kDescriptorSize : kDescriptorSize - 4;
        }
        return end <= fileSize ? end : -1;
    }

    void buildIndex() const {
        if (indexed) return;
        exact.clear();
        folded.clear();
        // From the back, so that the first of several equal names is inserted last and wins: for
        // "a", "b", "a" the index of "a" is 0.
        for (int i = int(records.size()) - 1; i >= 0; --i) {
            exact.insert(records[i].info.name, i);
            folded.insert(records[i].info.name.toCaseFolded(), i);
        }
        indexed = true;
    }

    // An added entry joins a built index, so an add costs the same however many entries precede
    // it; an earlier entry of the same name keeps its place.
    void indexLast() {
        // If no lookup has been made yet, the first one will index this entry with the rest.
        if (!indexed) return;
        const int last = int(records.size()) - 1;
        const QString& name = records.back().info.name;
        if (!exact.contains(name)) exact.insert(name, last);
        if (!folded.contains(name.toCaseFolded())) folded.insert(name.toCaseFolded(), last);
    }
};

ZipArchive::ZipArchive(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

ZipArchive::~ZipArchive() = default;

std::unique_ptr<ZipArchive> ZipArchive::open(const QString& path) {
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    // Read and write access is needed even just to extract. A symbolic link as the last part of
    // the path is refused.
    impl->fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (impl->fd < 0) throw ZipError("cannot open the archive " + path.toStdString());
    struct stat st {};
    // From here on a throw is enough to clean up, as the destructor of Impl closes the descriptor.
    if (::fstat(impl->fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw ZipError("not a file: " + path.toStdString());
    impl->fileSize = st.st_size;
    if (!findDirectory(impl->fd, impl->fileSize, impl->records, impl->archiveComment))
        throw ZipError("not a zip archive: " + path.toStdString());
    return std::unique_ptr<ZipArchive>(new ZipArchive(std::move(impl)));
}

std::unique_ptr<ZipArchive> ZipArchive::create(const QString& path) {
    // The empty archive is written beside the name and linked in place, so the name never holds
    // a half-written file and an existing file is never replaced.
    const QFileInfo target(path);
    const QByteArray finalName = QFile::encodeName(target.absoluteFilePath());
    QByteArray tmpName = QFile::encodeName(target.absolutePath() + QStringLiteral("/.tavrin-zip-XXXXXX"));
    const int tmp = ::mkostemp(tmpName.data(), O_CLOEXEC);
    if (tmp < 0) throw ZipError("cannot create the archive " + path.toStdString());
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const QByteArray empty = buildDirectory({}, 0, {});
    // mkostemp() makes the file private to its owner, so it gets the mode an ordinary create would
    // give: with a umask of 022, 0666 becomes 0644.
    const bool written = ::fchmod(tmp, 0666 & ~mask) == 0 && writeAt(tmp, empty, 0) && ::fsync(tmp) == 0;
    ::close(tmp);
    int linked = written ? ::link(tmpName.constData(), finalName.constData()) : -1;
    // Saved at once, because the unlink below may change errno.
    const int linkErrno = errno;
    ::unlink(tmpName.constData());
    if (!written) throw ZipError("cannot write the archive " + path.toStdString());
    // EEXIST is left out on purpose: the name is taken, and the check further down reports that.
    if (linked != 0 && linkErrno != EEXIST) {
        // File systems without hard links: an exclusive create still never replaces a file.
        const int fd = ::open(finalName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            const bool ok = writeAt(fd, empty, 0) && ::fsync(fd) == 0;
            ::close(fd);
            if (!ok) {
                ::unlink(finalName.constData());
                throw ZipError("cannot write the archive " + path.toStdString());
            }
            linked = 0;
        }
    }
    if (linked != 0) throw ZipError("cannot create the archive " + path.toStdString());
    // Syncing the folder makes the new name itself last through a crash. This is best effort, so a
    // failure is not reported.
    const int dirFd =
        ::open(QFile::encodeName(target.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return open(path);
}

// The cipher works on bytes, so a password counts as valid when StringToAnsi() can convert it.
bool ZipArchive::isValidPassword(const QString& password) {
    QByteArray bytes;
    return platform::win::StringToAnsi(password, bytes);
}

bool ZipArchive::setPassword(const QString& password) {
    // Cleared first, so a refused password leaves none at all: later adds are then not encrypted,
    // and encrypted entries are not extracted.
    d->password.clear();
    if (!isValidPassword(password)) return false;
    platform::win::StringToAnsi(password, d->password);
    return true;
}

int ZipArchive::entryCount() const { return int(d->records.size()); }

// An index out of range throws std::out_of_range. The reference points into the record vector, so
// a later add may invalidate it.
const ZipEntryInfo& ZipArchive::entry(int index) const {
    Record& r = d->records.at(size_t(index));
    withDate(r);
    return r.info;
}

// Gives the first entry of that name, or -1. Without case sensitivity the name is folded in the
// same way as the keys of the index.
int ZipArchive::findEntry(const QString& name, Qt::CaseSensitivity cs) const {
    d->buildIndex();
    const auto& index = cs == Qt::CaseSensitive ? d->exact : d->folded;
    return index.value(cs == Qt::CaseSensitive ? name : name.toCaseFolded(), -1);
}

// Writes the entry but leaves it pending: commit() or close() must follow before the next add.
// False means that the entry was not added, and its record is gone from the list again.
bool ZipArchive::addFile(const QString& sourcePath, const QString& entryName, const QByteArray& comment,
                         int level, qint64 blockSize) {
    if (blockSize <= 0 || d->fd < 0 || d->pending || !isSafeEntryName(entryName)) return false;
    // The comment length and the entry count are 16-bit fields.
    if (comment.size() > 0xFFFF || d->records.size() >= 0xFFFF) return false;
    struct stat st {};
    // stat() follows links, so a link is stored as the file or folder it leads to.
    if (::stat(QFile::encodeName(sourcePath).constData(), &st) != 0) return false;
    const bool folder = S_ISDIR(st.st_mode);
    if (!folder && !S_ISREG(st.st_mode)) return false;
    QString stored = entryName;
    // Zip has no other mark in the name for a folder, so the slash is added unless one of either
    // kind is there.
    if (folder && !stored.endsWith(QLatin1Char('/')) && !stored.endsWith(QLatin1Char('\\')))
        stored += QLatin1Char('/');
    QByteArray name;
    if (!platform::win::StringToAnsi(stored, name) || name.size() > 0xFFFF) return false;

    QFile source(sourcePath);
    if (!folder && !source.open(QIODevice::ReadOnly)) return false;
    // Compresses nothing: it checks that zlib accepts the level and supplies the bound for it.
    Deflater zs(level);
    if (!zs.ok()) return false;
    const bool encrypt = !folder && !d->password.isEmpty();
    const qint64 bound = folder ? 0 : slicedBound(zs.get(), st.st_size) + (encrypt ? kCryptHeader : 0);

    const qint64 appendAt = d->appendPosition();
    if (appendAt < 0) return false;
    quint16 dosDate = 0, dosTime = 0;
    toDos(QFileInfo(sourcePath).lastModified(), dosDate, dosTime);
    const quint16 flags = quint16((encrypt ? kFlagEncrypted : 0) | (folder ? 0 : kFlagDescriptor));
    const quint16 method = folder ? kMethodStored : kMethodDeflate;

    QByteArray local;
    put32(local, kLocalSig);
    put16(local, kVersionNeeded);
    put16(local, flags);
    put16(local, method);
    put16(local, dosTime);
    put16(local, dosDate);
    // CRC and both sizes are not known yet and follow in the descriptor. For a folder, which has
    // none, the zeros are the real values.
    put32(local, 0);
    put32(local, 0);
    put32(local, 0);
    put16(local, quint16(name.size()));
    put16(local, 0);
    local.append(name);

    const qint64 oldDirSize = directorySize(d->records);
    // The length of the directory that commit() will write, with the new record included.
    const qint64 newDirTail =
        kCentralFixed + name.size() + comment.size() + oldDirSize + kEndFixed + d->archiveComment.size();
    const qint64 dataLimit = appendAt + local.size() + bound;
    // The copy must lie beyond anything commit() may write. With appendAt 9,800, a 40-byte header,
    // a bound of 500 and a new directory of 256 bytes, the data ends by 10,340 and the copy goes
    // to 10,340 + 16 + 256 = 10,612. The file size wins when leftovers reach further.
    const qint64 copyAt = std::max(d->fileSize, dataLimit + kDescriptorSize + newDirTail);
    if (copyAt + oldDirSize > kMax32 || dataLimit > kMax32) return false;

    // The old directory, copied to the end, keeps the archive whole while its tail is overwritten.
    const qint64 sizeBefore = d->fileSize;
    // Done before the new record joins `records`, so the copy describes only the old entries.
    // Nothing before the copy has been touched yet, so on failure cutting it off is enough.
    if (!writeAt(d->fd, buildDirectory(d->records, copyAt, d->archiveComment), copyAt) ||
        ::fdatasync(d->fd) != 0) {
        if (::ftruncate(d->fd, sizeBefore) == 0) d->fileSize = sizeBefore;
        return false;
    }

    Record rec;
    rec.madeBy = kMadeByUnix;
    rec.flags = flags;
    rec.method = method;
    rec.dosTime = dosTime;
    // The Unix mode goes into the high 16 bits and the DOS attributes into the low ones: a regular
    // file with mode 0644 gives 0x81A40020.
    rec.external = (quint32(st.st_mode & 0xFFFF) << 16) | (folder ? kDosDirectory : kDosArchive) |
                   ((st.st_mode & S_IWUSR) ? 0 : kDosReadOnly);
    rec.localOffset = appendAt;
    d->records.push_back(rec);
    // Set together with the new record, because rollBack() takes the last record to be the pending
    // one.
    d->pending = Impl::Pending{appendAt, 0};

    auto fail = [&] {
        d->rollBack();
        return false;
    };

    try {
        qint64 pos = appendAt;
        if (!writeAt(d->fd, local, pos)) return fail();
        pos += local.size();

        quint32 crc = crc32(0, nullptr, 0);
        qint64 written = 0;
        qint64 plainSize = 0;
        if (!folder) {
            std::optional<PkCipher> cipher;
            if (encrypt) {
                cipher.emplace(d->password);
                char header[kCryptHeader];
                // Eleven random bytes go through the cipher ahead of the data, so the key state
                // differs between entries that share a password.
                QRandomGenerator::system()->generate(header, header + kCryptHeader - 1);
                // With the sizes in a trailing descriptor, the check byte is the high byte of the time.
                header[kCryptHeader - 1] = char(dosTime >> 8);
                cipher->encrypt(header, kCryptHeader);
                if (!writeAt(d->fd, header, kCryptHeader, pos)) return fail();
                pos += kCryptHeader;
                // The encryption header counts as part of the compressed size; extractEntry()
                // subtracts it again.
                written += kCryptHeader;
            }
            SliceQueue queue;
            QByteArray dictionary;
            bool last = false;
            // Must see the slices in input order: the combined CRC, the cipher state and the file
            // position all carry on from the slice before. A null slice means that deflating
            // failed.
            auto writeSlice = [&](const std::shared_ptr<Slice>& slice) {
                if (!slice) return false;
                crc = crc32_combine(crc, slice->crc, z_off_t(slice->input.size()));
                const qint64 produced = slice->output.size();
                // A source that grew while being read could run into the copied directory.
                if (pos + produced > dataLimit) return false;
                // Encryption comes after compression and runs on this thread alone, since the
                // cipher cannot be split into slices.
                if (cipher) cipher->encrypt(slice->output.data(), produced);
                if (!writeAt(d->fd, slice->output.constData(), produced, pos)) return false;
                pos += produced;
                written += produced;
                return true;
            };
            while (!last) {
                auto slice = std::make_shared<Slice>();
                slice->level = level;
                slice->dictionary = dictionary;
                slice->input.resize(kSliceSize);
                qint64 filled = 0;
                while (filled < kSliceSize) {
                    const qint64 want = std::min(blockSize, kSliceSize - filled);
                    const qint64 n = source.read(slice->input.data() + filled, want);
                    if (n < 0) return fail();
                    filled += n;
                    // A short read is taken as the end of the file. A file of exactly 131,072
                    // bytes fills one slice without a short read, so a second, empty slice becomes
                    // the last one and ends the stream.
                    if (n < want) {
                        last = true;
                        break;
                    }
                }
                slice->input.truncate(filled);
                slice->last = last;
                plainSize += filled;
                if (plainSize > kMax32) return fail();
                // Taken before the slice is handed to the queue, as the pointer is moved away
                // below.
                dictionary = slice->input.right(kDictionarySize);
                // Writing the oldest slice makes room for the new one and keeps reading from
                // running far ahead of compression.
                if (queue.full() && !writeSlice(queue.pop())) return fail();
                queue.push(std::move(slice));
            }
            while (!queue.empty())
                if (!writeSlice(queue.pop())) return fail();
            if (written > kMax32) return fail();
            // Its 16 bytes were left out of `dataLimit` but allowed for when the copy's place was
            // chosen.
            QByteArray descriptor;
            put32(descriptor, kDescriptorSig);
            put32(descriptor, crc);
            put32(descriptor, quint32(written));
            put32(descriptor, quint32(plainSize));
            if (!writeAt(d->fd, descriptor, pos)) return fail();
            pos += descriptor.size();
        }

        Record& r = d->records.back();
        // Builds the 46 fixed bytes in the order parseDirectory() reads them, followed by name and
        // comment. The flags, method, time and date must equal those in the local header.
        put32(r.raw, kCentralSig);
        put16(r.raw, kMadeByUnix);
        put16(r.raw, kVersionNeeded);
        put16(r.raw, flags);
        put16(r.raw, method);
        put16(r.raw, dosTime);
        put16(r.raw, dosDate);
        put32(r.raw, crc);
        put32(r.raw, quint32(written));
        put32(r.raw, quint32(plainSize));
        put16(r.raw, quint16(name.size()));
        put16(r.raw, 0);
        put16(r.raw, quint16(comment.size()));
        put16(r.raw, 0);
        put16(r.raw, 0);
        put32(r.raw, r.external);
        put32(r.raw, quint32(appendAt));
        r.raw.append(name);
        r.raw.append(comment);
        r.info.name = stored;
        r.info.comment = comment;
        r.info.directory = folder;
        r.info.encrypted = encrypt;
        r.dosDate = dosDate;
        r.dateDecoded = false;
        r.info.crc32 = crc;
        r.info.compressedSize = quint64(written);
        r.info.size = quint64(plainSize);
        // Set last, when every byte of the entry is written; from here commit() may put the
        // directory at this position.
        d->pending->entryEnd = pos;
    } catch (const std::bad_alloc&) {
        // Out of memory on the way: the add fails as any other, and nothing of it stays.
        return fail();
    }
    d->indexLast();
    return true;
}

// Returns false for any refusal or damage. An existing target file is replaced only by the final
// commit(), after all checks.
bool ZipArchive::extractEntry(int index, const QString& targetFolder, qint64 blockSize) {
    if (index < 0 || index >= entryCount() || blockSize <= 0 || d->fd < 0) return false;
    const Record& r = withDate(d->records[size_t(index)]);
    // Empty when the name would leave the target folder or pass through a link below it.
    const QString dest = confinedPath(targetFolder, r.info.name);
    if (dest.isEmpty()) return false;
    const QString root = QFileInfo(targetFolder).absoluteFilePath();
    auto staysInside = [&](const QString& folder) {
        // canonicalFilePath() resolves links and is empty for a path that does not exist, so this
        // test only works after mkpath(). The slash added to the root keeps "/out2" from passing
        // as inside "/out".
        const QString real = QFileInfo(folder).canonicalFilePath();
        const QString realRoot = QFileInfo(root).canonicalFilePath();
        return !real.isEmpty() && !realRoot.isEmpty() &&
               (real == realRoot ||
                real.startsWith(realRoot.endsWith(QLatin1Char('/')) ? realRoot
                                                                    : realRoot + QLatin1Char('/')));
    };
    const bool unixMode = (r.madeBy >> 8) == 3 && (r.external >> 16) != 0;
    // Only the nine permission bits are taken over, so set-user-id and the like are dropped; the
    // owner can always read the result.
    const mode_t mode = mode_t((r.external >> 16) & 0777) | S_IRUSR;

    if (r.info.directory) {
        if (!QDir().mkpath(dest) || !staysInside(dest)) return false;
        // The owner also gets write and search permission, so that later entries can still be
        // placed in the folder.
        if (unixMode) ::chmod(QFile::encodeName(dest).constData(), mode | S_IWUSR | S_IXUSR);
        return true;
    }
    if (r.method != kMethodStored && r.method != kMethodDeflate) return false;
    // Strong encryption is a different scheme that PkCipher does not handle.
    if ((r.flags & kFlagStrongEncryption) || (r.info.encrypted && d->password.isEmpty())) return false;

    char h[kLocalFixed];
    if (!readAt(d->fd, h, kLocalFixed, r.localOffset) || rd32(h) != kLocalSig) return false;
    // The data starts after the local header's own name and extra field, whose lengths are read
    // from the file again here.
    qint64 pos = r.localOffset + kLocalFixed + rd16(h + 26) + rd16(h + 28);
    qint64 remaining = qint64(r.info.compressedSize);
    if (pos + remaining > d->fileSize) return false;

    std::optional<PkCipher> cipher;
    if (r.info.encrypted) {
        if (remaining < kCryptHeader) return false;
        cipher.emplace(d->password);
        char header[kCryptHeader];
        if (!readAt(d->fd, header, kCryptHeader, pos)) return false;
        cipher->decrypt(header, kCryptHeader);
        // A quick test of the password. It compares a single byte, so about one wrong password in
        // 256 gets past it and is left to the size and CRC checks.
        const quint8 check =
            (r.flags & kFlagDescriptor) ? quint8(r.dosTime >> 8) : quint8(r.info.crc32 >> 24);
        if (quint8(header[kCryptHeader - 1]) != check) return false;
        pos += kCryptHeader;
        remaining -= kCryptHeader;
    }

    const QString parent = QFileInfo(dest).absolutePath();
    // The path is checked again once the parent folders exist, as links can only be resolved on
    // what is really on disk.
    if (!QDir().mkpath(parent) || !staysInside(parent) || confinedPath(targetFolder, r.info.name).isEmpty())
        return false;
    // Writes to a temporary file beside the target; each early return below discards it and leaves
    // the target as it was.
    QSaveFile out(dest);
    // Without this, QSaveFile could be allowed to write straight into the target when it cannot
    // create a temporary file.
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly)) return false;

    Inflater zs;
    if (!zs.ok()) return false;
    QByteArray in(blockSize, Qt::Uninitialized);
    QByteArray plain(1 << 16, Qt::Uninitialized);
    quint32 crc = crc32(0, nullptr, 0);
    quint64 total = 0;
    // Stored data has no end mark of its own, so it counts as ended from the start and only size
    // and CRC decide.
    bool streamEnd = r.method == kMethodStored;
    while (remaining > 0) {
        const qint64 n = std::min(remaining, blockSize);
        if (!readAt(d->fd, in.data(), n, pos)) return false;
        pos += n;
        remaining -= n;
        if (cipher) cipher->decrypt(in.data(), n);
        if (r.method == kMethodStored) {
            total += quint64(n);
            // Checked before writing, so a stored entry cannot put more on disk than its declared
            // size.
            if (total > r.info.size) return false;
            crc = crc32(crc, reinterpret_cast<const Bytef*>(in.constData()), uInt(n));
            if (out.write(in.constData(), n) != n) return false;
            continue;
        }
        zs.get()->next_in = reinterpret_cast<Bytef*>(in.data());
        zs.get()->avail_in = uInt(n);
        while (zs.get()->avail_in > 0 && !streamEnd) {
            zs.get()->next_out = reinterpret_cast<Bytef*>(plain.data());
            zs.get()->avail_out = uInt(plain.size());
            const int rc = inflate(zs.get(), Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END) return false;
            const qint64 produced = plain.size() - zs.get()->avail_out;
            total += quint64(produced);
            // Never more than the entry says it holds, whatever the data claims.
            if (total > r.info.size) return false;
            crc = crc32(crc, reinterpret_cast<const Bytef*>(plain.constData()), uInt(produced));
            if (out.write(plain.constData(), produced) != produced) return false;
            streamEnd = rc == Z_STREAM_END;
        }
    }
    // All three must hold: the deflate stream came to its end, and both the length and the CRC
    // match the directory.
    if (!streamEnd || total != r.info.size || crc != r.info.crc32) return false;
    // Buffered bytes must be out before the time is set, since a later write would set it anew.
    if (!out.flush()) return false;
    if (r.info.modified.isValid()) out.setFileTime(r.info.modified, QFileDevice::FileModificationTime);
    if (unixMode) ::fchmod(out.handle(), mode);
    return out.commit();
}

// Makes the pending add permanent, and does nothing when there is none. On failure the add is
// rolled back before the throw, so the entry is no longer listed.
void ZipArchive::commit() {
    if (d->fd < 0 || !d->pending) return;
    const qint64 at = d->pending->entryEnd;
    if (!d->writeDirectoryAt(at)) {
        d->rollBack();
        throw ZipError("cannot complete the archive " + d->path.toStdString());
    }
    d->pending.reset();
}

void ZipArchive::close() {
    if (d->fd < 0) return;
    // If this throws, the descriptor is still held and the destructor of Impl closes it.
    commit();
    const int fd = d->fd;
    // Cleared before closing, so that the destructor does not close the same number again, even
    // when the throw below is taken.
    d->fd = -1;
    if (::close(fd) != 0) throw ZipError("cannot close the archive " + d->path.toStdString());
}

// Accepts relative names only. Backslashes count as separators, so "..\x" is refused like "../x",
// and so is a drive prefix such as "C:x". Only a whole ".." part is refused; "a..b" is fine.
bool isSafeEntryName(const QString& name) {
    if (name.isEmpty() || name.contains(QChar(0))) return false;
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.startsWith(QLatin1Char('/'))) return false;
    if (n.size() >= 2 && n[1] == QLatin1Char(':')) return false;
    const QStringList parts = n.split(QLatin1Char('/'));
    return std::none_of(parts.begin(), parts.end(),
                        [](const QString& p) { return p == QLatin1String(".."); });
}

// Joins the two into a cleaned absolute path, or gives an empty string when the result would not
// lie strictly below the root. Links in the root's own path are accepted.
QString confinedPath(const QString& root, const QString& relative) {
    if (root.isEmpty() || !isSafeEntryName(relative)) return {};
    const QString base = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString full = QDir::cleanPath(base + QLatin1Char('/') + rel);
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    // A name that cleans down to the root itself, such as ".", is refused here too.
    if (!full.startsWith(prefix) || full.size() <= prefix.size()) return {};
    // A link below the root, at any level or at the file's own place, would redirect the write.
    for (qsizetype at = prefix.size(); at <= full.size(); ++at) {
        // Stops at each slash and at the end: for "/out/a/b" under "/out" it tests "/out/a" and
        // then "/out/a/b". Parts that do not exist yet are not links and pass.
        if (at < full.size() && full.at(at) != QLatin1Char('/')) continue;
        if (QFileInfo(full.left(at)).isSymLink()) return {};
    }
    return full;
}

}  // namespace platform::zip
