// The frames window messages travel in between processes: a length, then kind, message, wParam,
// lParam, dwData, byte count and the bytes, little-endian; a send is answered by 8 bytes.
#pragma once

#include <QByteArray>
#include <cstdint>

#include "platform/win/WinTypes.h"

namespace platform::win::detail {

enum FrameKind : std::uint32_t { FramePost = 1, FrameSend = 2, FrameShow = 3 };

struct Frame {
    std::uint32_t kind = 0;
    UINT message = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
    std::uint64_t dwData = 0;
    QByteArray bytes;
};

QByteArray encodeFrame(const Frame& frame);

enum class FrameRead { Incomplete, Complete, Invalid };

// Takes the first whole frame off the front of `buffer`. Incomplete leaves the buffer as it is;
// Invalid means bytes no sender writes (a length out of bounds, a byte count that disagrees
// with it, an unknown kind), after which the connection is no longer in step.
FrameRead takeFrame(QByteArray& buffer, Frame& frame);

constexpr int AnswerSize = 8;
QByteArray encodeAnswer(LRESULT result);
LRESULT decodeAnswer(const char* bytes);

}  // namespace platform::win::detail
