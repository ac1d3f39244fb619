// The Add Text dialog's profile values on any bytes: the bytes are split at NUL bytes into the
// eight values ("Font", "Color", "Height", "Width", "Quality", "InsertTo", "Category", "Text").
// Reading never fails, keeps every setting in its range, and what is written back reads back to
// the same settings.

#include "doc/GlyphForgeSettings.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CGlyphForgeProfileValues values;
    std::optional<std::string>* const fields[] = {&values.font,     &values.color,    &values.height,   &values.width,
                                                  &values.quality,  &values.insertTo, &values.category, &values.text};
    size_t start = 0;
    for (std::optional<std::string>* field : fields) {
        if (start > bytes.size())
            break;
        const size_t end = std::min(bytes.find('\0', start), bytes.size());
        *field = std::string(bytes.substr(start, end - start));
        start = end + 1;
    }

    CGlyphForgeSettings settings;
    ApplyGlyphForgeProfile(values, settings);
    if (settings.font.faceName.size() > 4 * CTextFontDescription::kMaxFaceName)
        std::abort();
    if (settings.color > 0xFFFFFFu || settings.quality < 0 || settings.quality > 3 || settings.insertTo < 0 ||
        settings.insertTo > 2 || !std::isfinite(settings.height) || !std::isfinite(settings.depth))
        std::abort();

    // Written and read again, the settings stay as they are (a face name of blanks or one that
    // starts with a blank is not kept by the reader, so only names without leading blanks).
    if (!settings.font.faceName.empty() && settings.font.faceName.front() != ' ' &&
        settings.font.faceName.front() != '\t' && !settings.category.empty() && !settings.text.empty()) {
        CGlyphForgeSettings back;
        ApplyGlyphForgeProfile(FormatGlyphForgeProfile(settings), back);
        if (!(back.font == settings.font) || back.color != settings.color || back.quality != settings.quality ||
            back.insertTo != settings.insertTo || back.category != settings.category || back.text != settings.text)
            std::abort();
    }
    return 0;
}
