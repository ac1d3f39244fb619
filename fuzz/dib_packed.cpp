// A packed bitmap as the clipboard hands it over, read into a CDib and converted to 8, 16 and
// 24 bits.

#include "model/Dib.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CDib dib;
    if (!dib.FromGlobalHandle({data, size}))
        return 0;
    if (dib.GetBits() == nullptr || dib.GetImageSize() != DibImageSize(*dib.GetHeader()))
        std::abort();
    for (int depth : {8, 16, 24}) {
        CDib converted;
        if (converted.ConvertFrom(dib, depth)
            && (converted.GetBitCount() != depth || converted.GetWidth() != dib.GetWidth()
                || converted.GetHeight() != dib.GetHeight()))
            std::abort();
    }
    std::vector<uint8_t> again = dib.ToGlobalHandle();
    CDib back;
    if (!back.FromGlobalHandle(again))
        std::abort();
    return 0;
}
