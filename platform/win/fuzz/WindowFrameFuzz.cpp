// Any bytes as what arrives on a window's socket: the reader takes whole frames off the front
// until it needs more or gives up, every frame it takes is exactly the bytes it consumed, and it
// never reads past what arrived.
#include <cstdint>
#include <cstdlib>

#include "platform/win/WindowFrame_p.h"

using namespace platform::win::detail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray buffer(reinterpret_cast<const char*>(data), qsizetype(size));
    for (;;) {
        const QByteArray before = buffer;
        Frame frame;
        const FrameRead read = takeFrame(buffer, frame);
        if (read != FrameRead::Complete) {
            if (buffer != before) std::abort();
            break;
        }
        const QByteArray consumed = before.left(before.size() - buffer.size());
        if (consumed.isEmpty() || encodeFrame(frame) != consumed) std::abort();
    }
    return 0;
}
