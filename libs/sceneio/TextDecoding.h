#pragma once

#include <string>
#include <string_view>

// Text of VRML files is UTF-8, but old exporters wrote names and descriptions in Windows-1252.
// Valid UTF-8 sequences are kept; every byte that does not start or continue one is read as
// Windows-1252 and written as UTF-8, so any input gives valid UTF-8 and nothing is lost.
std::string DecodeLenientText(std::string_view bytes);
