#pragma once

#include <cstddef>
#include <string_view>

// Case-insensitive comparison of names and paths written on Windows (texture names, base
// paths, gallery entries). Only ASCII letters are folded, A-Z onto a-z; every other byte,
// UTF-8 sequences included, is compared as it stands, so the result never depends on the
// process locale.

// ASCII lower case of one byte; other bytes unchanged.
constexpr char FoldCaseAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// <0, 0 or >0 as a orders before, equal to or after b, comparing folded bytes as unsigned.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// A hash consistent with EqualsNoCase, for keyed lookups.
size_t HashNoCase(std::string_view text);
