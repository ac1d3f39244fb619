#include "platform/base/NumberText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The exact decimal expansion of a finite, non-zero magnitude: every significant digit of the
// binary value (a double has at most 767 of them) and the decimal exponent of the first one.
struct ExactDecimal {
    std::array<char, 800> digits{};
    int count = 0;
    int exponent = 0;
};

ExactDecimal ExpandExactly(double magnitude)
{
    // Scientific form with more decimals than any double needs is exact: "d.ddd...e±x".
    std::array<char, 840> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), magnitude,
                                      std::chars_format::scientific, 780);
    ExactDecimal out;
    const char* p = text.data();
    for (; p != result.ptr && *p != 'e'; ++p)
        if (IsDigit(*p))
            out.digits[out.count++] = *p;
    if (p != result.ptr)
        std::from_chars(p + (p[1] == '+' ? 2 : 1), result.ptr, out.exponent);
    return out;
}

} // namespace

size_t ParseDouble(std::string_view text, double& value)
{
    size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // What follows the sign must be a decimal mantissa: this refuses inf, nan, hex, a second
    // sign and blanks, which from_chars alone would accept or misread.
    if (pos >= text.size() || !(IsDigit(text[pos]) || text[pos] == '.'))
        return 0;
    if (text[pos] == '.' && (pos + 1 >= text.size() || !IsDigit(text[pos + 1])))
        return 0;
    // strtod would read "0x10" as hex; a decimal reader must not take its "0" either.
    if (text[pos] == '0' && pos + 1 < text.size() && (text[pos + 1] == 'x' || text[pos + 1] == 'X'))
        return 0;
    double parsed = 0;
    const char* begin = text.data() + pos;
    const auto result = std::from_chars(begin, text.data() + text.size(), parsed, std::chars_format::general);
    if (result.ec != std::errc() || !std::isfinite(parsed))
        return 0;
    value = negative ? -parsed : parsed;
    return static_cast<size_t>(result.ptr - text.data());
}

size_t ParseUnsigned(std::string_view text, uint32_t& value)
{
    if (text.empty() || !IsDigit(text.front()))
        return 0;
    uint32_t parsed = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed, 10);
    if (result.ec != std::errc())
        return 0;
    value = parsed;
    return static_cast<size_t>(result.ptr - text.data());
}

std::optional<std::string> FormatGcvt(double value, int digits)
{
    if (!std::isfinite(value) || digits < 1 || digits > 17)
        return std::nullopt;

    std::string out;
    // Both zeros are written "0.": the sign of a zero carries nothing in stored text.
    if (value == 0)
        return std::string("0.");
    if (value < 0)
        out.push_back('-');

    // Round the exact value to `digits` significant digits, ties away from zero as the old
    // runtime did. With the exact expansion at hand, that is: round up when the first dropped
    // digit is 5 or more.
    const ExactDecimal exact = ExpandExactly(std::fabs(value));
    std::array<char, 18> d{};
    for (int i = 0; i < digits; ++i)
        d[i] = i < exact.count ? exact.digits[i] : '0';
    int m = exact.exponent;
    if (digits < exact.count && exact.digits[digits] >= '5') {
        int i = digits - 1;
        for (; i >= 0 && d[i] == '9'; --i)
            d[i] = '0';
        if (i >= 0) {
            ++d[i];
        } else {
            // The carry added a digit (99999.5 at 5 digits): the exponent grows by one and the
            // form is chosen from the rounded value.
            d[0] = '1';
            ++m;
        }
    }

    // Trailing zeros after the point are dropped; `last` is one past the last digit kept.
    auto appendDecimals = [&](int from) {
        int last = digits;
        while (last > from && d[last - 1] == '0')
            --last;
        out.append(d.data() + from, d.data() + last);
    };

    if (m < -1 || m > digits - 1) {
        out.push_back(d[0]);
        out.push_back('.');
        appendDecimals(1);
        out.push_back('e');
        out.push_back(m < 0 ? '-' : '+');
        std::array<char, 8> e{};
        const auto r = std::to_chars(e.data(), e.data() + e.size(), std::abs(m));
        for (auto n = r.ptr - e.data(); n < 3; ++n)
            out.push_back('0');
        out.append(e.data(), r.ptr);
    } else if (m == -1) {
        out.append("0.");
        appendDecimals(0);
    } else {
        out.append(d.data(), d.data() + m + 1);
        if (m < digits - 1) {
            out.push_back('.');
            appendDecimals(m + 1);
        }
    }
    return out;
}

std::string FormatG(double value, int precision)
{
    std::array<char, 64> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value,
                                      std::chars_format::general, precision);
    return std::string(text.data(), result.ptr);
}
