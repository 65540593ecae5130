/*
 * Packs a window message into a length-prefixed frame and unpacks it from a receive buffer that
 * may hold part of a frame or several. takeFrame reads through a separate reader and changes the
 * buffer and the output only after its checks pass, so a caller can append bytes and try again.
 */
#include "platform/win/BinaryRecord.h"
#include "platform/win/WindowFrame_p.h"

namespace platform::win::detail {

namespace {

constexpr qint64 kMaxFrame = 256 * 1024 * 1024;
// Counts the fields after the length but not the length itself: 10 payload bytes give a length of
// 46 and 50 bytes in all.
constexpr int kHeaderSize = 4 + 4 + 8 + 8 + 8 + 4;

void writeU64(BinaryWriter& w, std::uint64_t v) {
    w.writeU32(std::uint32_t(v));
    w.writeU32(std::uint32_t(v >> 32));
}

bool readU64(BinaryReader& r, std::uint64_t& v) {
    std::uint32_t lo = 0, hi = 0;
    if (!r.readU32(lo) || !r.readU32(hi)) return false;
    v = (std::uint64_t(hi) << 32) | lo;
    return true;
}

}  // namespace

QByteArray encodeFrame(const Frame& f) {
    BinaryWriter w;
    w.writeU32(std::uint32_t(kHeaderSize + f.bytes.size()));
    w.writeU32(f.kind);
    w.writeU32(f.message);
    writeU64(w, f.wParam);
    writeU64(w, std::uint64_t(f.lParam));
    writeU64(w, f.dwData);
    w.writeU32(std::uint32_t(f.bytes.size()));
    w.writeBytes(f.bytes);
    return w.take();
}

FrameRead takeFrame(QByteArray& buffer, Frame& frame) {
    BinaryReader r(buffer);
    std::uint32_t length = 0;
    if (!r.readU32(length)) return FrameRead::Incomplete;
    if (length < std::uint32_t(kHeaderSize) || qint64(length) > kMaxFrame) return FrameRead::Invalid;
    if (r.remaining() < qint64(length)) return FrameRead::Incomplete;
    Frame f;
    std::uint64_t lParam = 0;
    std::uint32_t count = 0;
    // These results need no check, since at least kHeaderSize bytes are known to remain.
    r.readU32(f.kind);
    r.readU32(f.message);
    readU64(r, f.wParam);
    readU64(r, lParam);
    readU64(r, f.dwData);
    r.readU32(count);
    // The subtraction cannot wrap because length was checked against the header size above.
    if (count != length - std::uint32_t(kHeaderSize)) return FrameRead::Invalid;
    if (f.kind != FramePost && f.kind != FrameSend && f.kind != FrameShow) return FrameRead::Invalid;
    f.lParam = std::int64_t(lParam);
    f.bytes = buffer.mid(4 + kHeaderSize, qsizetype(count));
    buffer.remove(0, 4 + qsizetype(length));
    frame = std::move(f);
    return FrameRead::Complete;
}

QByteArray encodeAnswer(LRESULT result) {
    BinaryWriter w;
    // Widening through the signed type keeps negative results intact: -1 travels as eight 0xFF
    // bytes.
    writeU64(w, std::uint64_t(std::int64_t(result)));
    return w.take();
}

LRESULT decodeAnswer(const char* bytes) {
    const QByteArray data(bytes, AnswerSize);
    BinaryReader r(data);
    std::uint64_t v = 0;
    readU64(r, v);
    return LRESULT(std::int64_t(v));
}

}  // namespace platform::win::detail
