// The painter's paste reader: the same bytes offered as each clipboard type it reads. A result
// is a 16-bit picture within the painter's largest side; anything else is a refusal.

#include "model/PastedImage.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr int kMaxSide = 4096;
    for (std::string_view type : kPastedImageTypes) {
        CDib out;
        if (!ReadPastedImage(type, {data, size}, kMaxSide, out)) {
            if (out.GetBits() != nullptr)
                std::abort();
            continue;
        }
        if (out.GetBits() == nullptr || out.GetBitCount() != 16 || out.GetWidth() < 1 || out.GetWidth() > kMaxSide
            || out.GetHeight() < 1 || out.GetHeight() > kMaxSide || out.GetImageSize() != DibImageSize(*out.GetHeader()))
            std::abort();
    }
    return 0;
}
