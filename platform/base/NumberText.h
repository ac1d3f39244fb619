#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Locale-independent number text. Qt sets the user's locale at start-up, and strtod, atof,
// printf and iostreams follow it; stored numbers (shape files, settings, scene text) must not,
// so everything here is built on std::from_chars and std::to_chars.

// Parses a decimal number at the start of text, as strtod does in the C locale for decimal
// input and nothing more: an optional sign, digits with an optional point (at least one digit
// in all), an optional exponent. No leading blanks, no inf, nan or hex. On success stores the
// value, returns the number of characters used; on failure (including out of range) returns 0
// and leaves value unchanged.
size_t ParseDouble(std::string_view text, double& value);

// Parses decimal digits (at least one, no sign) at the start of text into a 32-bit unsigned
// value. Returns the characters used, or 0 on failure (a sign, no digit, overflow) with value
// unchanged.
size_t ParseUnsigned(std::string_view text, uint32_t& value);

// Formats value with the given number of significant digits (1 to 17) in the manner of the old
// C runtime's _gcvt: fixed form when the leading digit's decimal exponent m satisfies
// -1 <= m <= digits - 1, otherwise d.ddde+XXX with at least three exponent digits; trailing
// zeros after the point are dropped but the point stays ("4."). Non-finite values are refused
// (std::nullopt).
std::optional<std::string> FormatGcvt(double value, int digits);

// printf("%g") with the given precision as the C locale gives it ("1", "0.5", "1e+20", "inf").
std::string FormatG(double value, int precision = 6);
