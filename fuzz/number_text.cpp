// Whatever ParseDouble accepts, FormatGcvt at 17 digits writes so that it parses back equal;
// ParseUnsigned and FormatG never fail on any input.

#include "platform/base/NumberText.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    double value = 0;
    const size_t used = ParseDouble(text, value);
    if (used > size)
        std::abort();
    if (used) {
        const auto formatted = FormatGcvt(value, 17);
        if (!formatted)
            std::abort();
        double back = 0;
        if (ParseDouble(*formatted, back) != formatted->size() || back != value)
            std::abort();
        for (int digits = 1; digits <= 17; ++digits)
            if (!FormatGcvt(value, digits))
                std::abort();
        (void)FormatG(value);
    }

    uint32_t number = 0;
    if (ParseUnsigned(text, number) > size)
        std::abort();
    return 0;
}
