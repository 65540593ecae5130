// Any text as a message's header block, sender address, display-To list, filter list or
// folder path: the text rules stay within the text and never give more than it holds.
#include <cstdint>
#include <cstdlib>

#include "common/engine/FilterText.h"
#include "common/engine/FolderPathLevels.h"
#include "common/engine/MessageHeaderText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (SenderAddressFromTransportHeaders(text).size() > text.size()) std::abort();
    if (SenderAddressFromMessageAddress(text).size() > text.size()) std::abort();
    if (FirstDisplayToName(text).size() > text.size()) std::abort();
    QString inner;
    if (TextBetweenAngles(text, inner) && inner.size() + 2 > text.size()) std::abort();

    PatternListMatches(text, QStringLiteral("*.pdf"));
    NamePartsMatch(text, text);
    AnyItemEquals(text, {text});
    if (SplitFilterItems(text).size() > text.size() / 5 + 1) std::abort();

    const int levels = CountPathLevels(text);
    if (levels > text.size()) std::abort();
    for (int n = 0; n <= levels; ++n) {
        if (GetPathLevel(text, n).size() > text.size()) std::abort();
    }
    return 0;
}
