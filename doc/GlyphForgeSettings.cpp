/*
 * Turns the text object settings into short profile strings and back again. Formatting builds a
 * string for each value, and applying reads those strings into a settings object that already
 * holds usable values, so text that cannot be read leaves the current colour, sizes or choices in
 * place. Each value kind has a writer and a reader that must agree on its form, above all the
 * font, whose numbers are identified by position alone. Nothing is kept between calls; results go
 * only to the return value or the object passed in.
 */
#include "doc/GlyphForgeSettings.h"

#include "platform/base/NumberText.h"

#include <charconv>
#include <cmath>

namespace {

// Positions are the stored integers: quality 2 is "Medium", and destination 1 matches
// kTextToClipboard. The same words are written to and matched from the profile, so renaming one
// makes text saved earlier unreadable.
const char* const kQualityNames[] = {"Draft", "Low", "Medium", "High"};
const char* const kDestinationNames[] = {"Scene", "Clipboard", "Gallery"};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The number at the start of text after blanks, as a long read gives it; 0 when there is none.
long long ReadNumber(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    // std::from_chars skips no leading blanks itself, hence the loop above. It stops at the first
    // non-digit, so "12, 5" gives 12; a value too large for long long fails and also reads 0.
    long long value = 0;
    const auto result = std::from_chars(text.data() + i, text.data() + text.size(), value);
    if (result.ec != std::errc())
        return 0;
    return value;
}

} // namespace

std::string FormatTextFont(const CTextFontDescription& font)
{
    std::string text;
    // Taking long long makes the uint8_t fields print as numbers; appended directly, they would go
    // in as characters.
    const auto add = [&](long long value) {
        text += std::to_string(value);
        text += ", ";
    };
    add(font.lfHeight);
    add(font.lfWidth);
    add(font.lfEscapement);
    add(font.lfOrientation);
    add(font.lfWeight);
    for (uint8_t byte : {font.lfItalic, font.lfUnderline, font.lfStrikeOut, font.lfCharSet, font.lfOutPrecision,
                         font.lfClipPrecision, font.lfQuality, font.lfPitchAndFamily})
        add(byte);
    text += font.faceName;
    return text;
}

void ParseTextFont(std::string_view text, CTextFontDescription& font)
{
    // The order of these two tables must match the order in which FormatTextFont writes the
    // fields.
    int32_t* const longs[] = {&font.lfHeight, &font.lfWidth, &font.lfEscapement, &font.lfOrientation, &font.lfWeight};
    uint8_t* const bytes[] = {&font.lfItalic,        &font.lfUnderline,     &font.lfStrikeOut, &font.lfCharSet,
                              &font.lfOutPrecision,  &font.lfClipPrecision, &font.lfQuality,   &font.lfPitchAndFamily};
    size_t pos = 0;
    for (int field = 0; field < 13; ++field) {
        const long long value = ReadNumber(text.substr(pos));
        // Values wrap instead of being clamped: 4294967295 becomes -1 in a 32-bit field, and 257
        // becomes 1 in a byte field.
        if (field < 5)
            *longs[field] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(value)));
        else
            *bytes[field - 5] = static_cast<uint8_t>(static_cast<unsigned long long>(value) & 0xFFu);
        const size_t comma = text.find(',', pos);
        if (comma == std::string_view::npos || comma + 1 >= text.size())
            return;
        pos = comma + 1;
    }
    // Everything behind the thirteenth comma belongs to the name, so a face name containing commas
    // survives.
    std::string_view rest = text.substr(pos);
    while (!rest.empty() && IsBlank(rest.front()))
        rest.remove_prefix(1);
    if (!rest.empty())
        font.faceName = CutFaceName(rest);
}

std::string CutFaceName(std::string_view name)
{
    size_t end = 0;
    size_t characters = 0;
    // The limit counts characters, not bytes: 40 two-byte letters are cut to 31, which is 62
    // bytes.
    while (end < name.size() && characters < CTextFontDescription::kMaxFaceName) {
        size_t next = end + 1;
        // Continuation bytes belong to the character they follow, at most three of them (a longer
        // run in text that is not UTF-8 counts as further characters).
        while (next < name.size() && next - end < 4 && (static_cast<unsigned char>(name[next]) & 0xC0u) == 0x80u)
            ++next;
        end = next;
        ++characters;
    }
    return std::string(name.substr(0, end));
}

std::string FormatTextColor(uint32_t color)
{
    // A 32-bit value needs at most 8 hex digits, so the conversion cannot run out of room.
    // to_chars writes no terminating null, so the string ends at result.ptr.
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, color, 16);
    return std::string(buffer, result.ptr);
}

std::optional<uint32_t> ParseTextColor(std::string_view text)
{
    uint32_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (result.ec != std::errc() || result.ptr == text.data())
        return std::nullopt;
    // Only the three colour bytes are kept: "ff008000" gives 0x008000.
    return value & 0x00FFFFFFu;
}

std::string FormatTextSize(double value)
{
    return FormatG(value, 8);
}

std::optional<double> ParseTextSize(std::string_view text)
{
    double value = 0;
    // Comparing with the full length refuses a number followed by other characters, and the finite
    // test refuses infinities and NaN.
    if (text.empty() || ParseDouble(text, value) != text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

const char* TextQualityName(int quality)
{
    return quality >= 0 && quality < 4 ? kQualityNames[quality] : "";
}

int ParseTextQuality(std::string_view text)
{
    // The match is exact and case-sensitive, so "medium" gives -1.
    for (int i = 0; i < 4; ++i)
        if (text == kQualityNames[i])
            return i;
    return -1;
}

const char* TextDestinationName(int insertTo)
{
    return insertTo >= 0 && insertTo < 3 ? kDestinationNames[insertTo] : "";
}

int ParseTextDestination(std::string_view text)
{
    for (int i = 0; i < 3; ++i)
        if (text == kDestinationNames[i])
            return i;
    return -1;
}

void ApplyGlyphForgeProfile(const CGlyphForgeProfileValues& values, CGlyphForgeSettings& settings)
{
    const auto given = [](const std::optional<std::string>& value) { return value && !value->empty(); };
    // The font is parsed straight into the settings, so a text that ends early still changes the
    // fields it reached: "5, 6" sets lfHeight and lfWidth and leaves the rest.
    if (given(values.font))
        ParseTextFont(*values.font, settings.font);
    if (given(values.color))
        if (const auto color = ParseTextColor(*values.color))
            settings.color = *color;
    if (given(values.height))
        if (const auto height = ParseTextSize(*values.height))
            settings.height = *height;
    // The profile's width value holds the depth setting; FormatGlyphForgeProfile writes it the
    // same way.
    if (given(values.width))
        if (const auto depth = ParseTextSize(*values.width))
            settings.depth = *depth;
    // Zero is a valid choice ("Draft"), so only a negative result counts as unread.
    if (given(values.quality))
        if (const int quality = ParseTextQuality(*values.quality); quality >= 0)
            settings.quality = quality;
    if (given(values.insertTo))
        if (const int insertTo = ParseTextDestination(*values.insertTo); insertTo >= 0)
            settings.insertTo = insertTo;
    if (given(values.category))
        settings.category = *values.category;
    if (given(values.text))
        settings.text = *values.text;
}

CGlyphForgeProfileValues FormatGlyphForgeProfile(const CGlyphForgeSettings& settings)
{
    CGlyphForgeProfileValues values;
    values.font = FormatTextFont(settings.font);
    values.color = FormatTextColor(settings.color);
    values.height = FormatTextSize(settings.height);
    values.width = FormatTextSize(settings.depth);
    values.quality = TextQualityName(settings.quality);
    values.insertTo = TextDestinationName(settings.insertTo);
    values.category = settings.category;
    values.text = settings.text;
    return values;
}
