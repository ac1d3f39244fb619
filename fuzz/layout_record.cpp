// The layout record reader on arbitrary bytes: it never reads outside them, a refused record
// leaves the layout empty, and every record it accepts, written again and read back, gives an
// equal layout.

#include "app/LayoutRecord.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The bytes in a buffer of their own, so that a read past them is caught.
    const std::vector<uint8_t> bytes(data, data + size);
    CLayoutData layout;
    ParseLayoutBlob(layout, bytes);
    if (!IsSoundLayoutBlob(bytes)) {
        if (layout.IsLoaded())
            std::abort();
        for (int i = 0; i < kLayoutMaxViews; ++i)
            if (layout.m_dwAllowedBars[i] != 0 || layout.m_dwVisibleBars[i] != 0)
                std::abort();
        return 0;
    }
    // Writing keeps what a record can hold (255 items, 255-byte names, the leading views): from
    // the first rewrite on, writing and reading give the same layout and the same bytes.
    const std::vector<uint8_t> once = BuildLayoutBlob(layout, false);
    if (once.size() > 0xFFFF)
        return 0;
    CLayoutData first;
    first.ClearMasks();
    ParseLayoutBlob(first, once);
    if (!IsSoundLayoutBlob(once))
        std::abort();
    const std::vector<uint8_t> twice = BuildLayoutBlob(first, false);
    CLayoutData second;
    second.ClearMasks();
    ParseLayoutBlob(second, twice);
    if (twice != once || !(second == first) || first.m_arrBarInfo.size() != layout.m_arrBarInfo.size())
        std::abort();
    return 0;
}
