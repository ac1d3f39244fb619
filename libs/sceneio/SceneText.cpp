/*
 * Turns numbers, strings, names and paths into the text forms a scene file uses, and parses the
 * numbers and percent escapes back. The public functions are thin layers over a few local helpers:
 * one number formatter and one parser serve both float and double, and URLs and tokens share one
 * decoder. They keep no state, and the append functions add to the caller's string without
 * clearing it.
 */
#include "libs/sceneio/SceneText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Formatting in the value's own type keeps it short: the float 0.1f gives "0.1", where the same
// value widened to double would need "0.10000000149011612".
template <class T>
void AppendShortest(std::string& out, T value)
{
    char buffer[64];
    // Whole numbers are common in scenes and much cheaper as integers; -0 keeps its sign.
    if (value == static_cast<T>(static_cast<int32_t>(value)) && !(value == 0 && std::signbit(value)) &&
        value > T(-2e9) && value < T(2e9)) {
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<int32_t>(value));
        out.append(buffer, r.ptr);
        return;
    }
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// The whole text must be one number: "1.5x", a leading space or an out-of-range value fails, and
// value is then left untouched.
template <class T>
bool ParseText(std::string_view text, T& value)
{
    if (text.empty())
        return false;
    const char* first = text.data();
    // from_chars does not accept a leading plus sign, so it is stepped over.
    if (*first == '+')
        ++first;
    T parsed{};
    const auto result = std::from_chars(first, text.data() + text.size(), parsed);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return false;
    value = parsed;
    return true;
}

constexpr char kHex[] = "0123456789ABCDEF";

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string Decode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must exist and be hex, otherwise the '%' is copied as an ordinary byte:
        // "100%" and "%zz" come back unchanged. Decoding happens once, so "%2541" gives "%41", not
        // "A".
        if (text[i] == '%' && i + 2 < text.size() + 0 && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Takes an unsigned byte so that the shift yields 0 to 15 for bytes from 0x80 up as well; a space
// gives "%20".
void AppendEscaped(std::string& out, uint8_t c)
{
    out.push_back('%');
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
}

bool IsAlnum(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsIdentifierByte(uint8_t c)
{
    // Rules out controls, the space, DEL and every non-ASCII byte, so a two-byte UTF-8 letter
    // turns into two underscores in LegalIdentifier.
    if (c <= 0x20 || c >= 0x7F)
        return false;
    switch (c) {
    case '"': case '#': case '\'': case '+': case ',': case '-': case '.':
    case '[': case '\\': case ']': case '{': case '}':
        return false;
    default:
        return true;
    }
}

// The comparison is case-sensitive: "DEF" is reserved, "def" is not.
bool IsReserved(std::string_view name)
{
    static constexpr std::string_view kWords[] = {"DEF", "EXTERNPROTO", "FALSE", "IS", "NULL", "PROTO", "ROUTE",
                                                  "TO", "TRUE", "USE", "eventIn", "eventOut", "exposedField", "field"};
    for (std::string_view w : kWords)
        if (w == name)
            return true;
    return false;
}

} // namespace

void AppendNumber(std::string& out, double value) { AppendShortest(out, value); }
void AppendNumber(std::string& out, float value) { AppendShortest(out, value); }
void AppendVrmlNumber(std::string& out, double value)
{
    // VRML's floats are single precision: larger magnitudes are clamped to the largest float.
    constexpr double kMax = std::numeric_limits<float>::max();
    // Finiteness is tested first because NaN fails both comparisons and would pass through.
    // Infinity therefore becomes 0, while a finite 1e39 is clamped to about 3.4e38.
    AppendShortest(out, !std::isfinite(value) ? 0.0 : value > kMax ? kMax : value < -kMax ? -kMax : value);
}
void AppendVrmlNumber(std::string& out, float value) { AppendShortest(out, std::isfinite(value) ? value : 0.0f); }
bool ParseNumberText(std::string_view text, double& value) { return ParseText(text, value); }
bool ParseNumberText(std::string_view text, float& value) { return ParseText(text, value); }

void AppendVrmlString(std::string& out, std::string_view text)
{
    out.push_back('"');
    size_t start = 0;
    for (;;) {
        // Copies the stretch before each quote or backslash in one piece, then the escaped
        // character. Other bytes, line breaks included, go through as they are.
        const size_t at = text.find_first_of("\"\\", start);
        if (at == std::string_view::npos)
            break;
        out.append(text.substr(start, at - start));
        out.push_back('\\');
        out.push_back(text[at]);
        start = at + 1;
    }
    out.append(text.substr(start));
    out.push_back('"');
}

std::string EncodeUrlPath(std::string_view path)
{
    std::string out;
    out.reserve(path.size());
    for (char ch : path) {
        const auto c = static_cast<uint8_t>(ch == '\\' ? '/' : ch);
        // '%' is not in this list, so it is escaped too and a name that already contains "%20"
        // survives decoding.
        if (IsAlnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~')
            out.push_back(static_cast<char>(c));
        else
            AppendEscaped(out, c);
    }
    return out;
}

std::string DecodeUrlPath(std::string_view url) { return Decode(url); }

// Unlike EncodeUrlPath, this keeps a backslash distinct, as "%5C", so decoding returns exactly the
// original bytes.
std::string EncodeToken(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<uint8_t>(ch);
        if (IsAlnum(c) || c == '-' || c == '_' || c == '.' || c == '/' || c == '~')
            out.push_back(ch);
        else
            AppendEscaped(out, c);
    }
    return out;
}

std::string DecodeToken(std::string_view token) { return Decode(token); }

// "2nd floor" gives "_2nd_floor" and "DEF" gives "DEF_". Different names can meet, as "a b" and
// "a.b" both give "a_b", so a caller that needs unique identifiers must ensure that itself.
std::string LegalIdentifier(std::string_view name)
{
    std::string out;
    out.reserve(name.size() + 1);
    if (name.empty() || (name[0] >= '0' && name[0] <= '9') || name[0] == '+' || name[0] == '-')
        out.push_back('_');
    for (char c : name)
        out.push_back(IsIdentifierByte(static_cast<uint8_t>(c)) ? c : '_');
    // Tested on the finished text, after replacement, since that is what a parser will see.
    if (IsReserved(out))
        out.push_back('_');
    return out;
}
