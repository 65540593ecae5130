// Any bytes as a hand-over file, in both layouts: the reader stays within the bytes and lists
// no more entries than they can hold (plus the one in which they end).
#include <cstdint>
#include <cstdlib>

#include "common/control/HandOverFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    ST_RUN_OPTIONS options;
    QList<std::int32_t> ids;
    ParseRunHandOver(bytes, options, ids);
    if (ids.size() > qsizetype(size / 4) + 1) std::abort();
    ST_RESTORE_HANDOVER_HEADER header;
    QList<ST_HANDOVER_FOLDER> folders;
    ParseRestoreHandOver(bytes, header, folders);
    if (folders.size() > qsizetype(size / 12) + 1) std::abort();
    return 0;
}
