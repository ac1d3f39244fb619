#pragma once

// Names of the data files compiled into the program's Qt resources.

// The string table (see strings.txt for its form).
inline constexpr const char* kStringTableResource = ":/res/strings.txt";

// The menus and the accelerator tables (see menus.txt and accelerators.txt for their form).
inline constexpr const char* kMenuResource = ":/res/menus.txt";
inline constexpr const char* kAcceleratorResource = ":/res/accelerators.txt";

// The bitmap of an image resource id, null for an id without a picture.
const char* FindBitmapResource(unsigned nID);

// The picture of a cursor id and its hot spot, null for an id without a picture.
const char* FindCursorResource(unsigned nID, int* pHotX, int* pHotY);

// Makes sure the resource data is linked in and registered; safe to call more than once.
void InitResourceData();

// The built-in layouts as a text table (see layouts.txt for its form).
inline constexpr const char* kLayoutTableResource = ":/res/layouts.txt";
