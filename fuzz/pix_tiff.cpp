// The Tiff decoder of the image library, at every depth, with its size reader.

#include "fuzz/PixFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzPixDecoder(EPixFormat::Tiff, data, size);
    return 0;
}
