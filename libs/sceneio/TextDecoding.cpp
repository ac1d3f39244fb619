/*
 * Converts text of uncertain encoding to UTF-8 without ever failing. Valid UTF-8 sequences are
 * copied unchanged, and any other byte from 0x80 up is read as one Windows-1252 character, so a
 * text may mix both.
 */
#include "libs/sceneio/TextDecoding.h"

#include <cstdint>

namespace {

// Windows-1252's 0x80..0x9F; the five bytes it leaves undefined map to the C1 controls.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Writes at most three bytes, so c must not exceed 0xFFFF; the table and the Latin-1 bytes stay
// below that. 0x20AC gives E2 82 AC.
void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The length of the valid UTF-8 sequence at s[i], or 0 (overlong forms, surrogates and code
// points past U+10FFFF are invalid).
size_t Utf8SequenceLength(std::string_view s, size_t i)
{
    const auto b = [&](size_t k) { return static_cast<uint8_t>(s[i + k]); };
    const uint8_t lead = b(0);
    size_t n = 0;
    uint32_t c = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        n = 2, c = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF)
        n = 3, c = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4)
        n = 4, c = lead & 0x07;
    else
        return 0;
    // Must precede the loop, which reads n - 1 bytes past the lead.
    if (i + n > s.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xC0) != 0x80)
            return 0;
        c = c << 6 | (b(k) & 0x3F);
    }
    // The lead byte alone cannot exclude these: E0 80 80 has the right shape but yields 0, an
    // overlong form.
    if ((n == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)))
        return 0;
    return n;
}

} // namespace

std::string DecodeLenientText(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<uint8_t>(bytes[i]);
        if (byte < 0x80) {
            out.push_back(bytes[i++]);
            continue;
        }
        if (const size_t n = Utf8SequenceLength(bytes, i)) {
            out.append(bytes.substr(i, n));
            i += n;
            continue;
        }
        // Only the lead byte is consumed, and the next one is examined afresh: E9 74 gives C3 A9
        // and then a plain "t".
        AppendUtf8(out, byte < 0xA0 ? kCp1252High[byte - 0x80] : byte);
        ++i;
    }
    return out;
}
