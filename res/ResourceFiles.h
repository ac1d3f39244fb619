#pragma once

// Names of the data files compiled into the program's Qt resources.

// The string table (see strings.txt for its form).
inline constexpr const char* kStringTableResource = ":/res/strings.txt";

// Makes sure the resource data is linked in and registered; safe to call more than once.
void InitResourceData();
