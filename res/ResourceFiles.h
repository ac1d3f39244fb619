#pragma once

// Names of the data files compiled into the program's Qt resources.

#include <QtCore/QString>

// The string table (see strings.txt for its form).
inline constexpr const char* kStringTableResource = ":/res/strings.txt";

// The menus and the accelerator tables (see menus.txt and accelerators.txt for their form).
inline constexpr const char* kMenuResource = ":/res/menus.txt";
inline constexpr const char* kAcceleratorResource = ":/res/accelerators.txt";

// The bitmap of an image resource id, null for an id without a picture.
const char* FindBitmapResource(unsigned nID);

// The file of a bitmap resource named by text (":/res/bitmaps/<name>.png" or ".xpm"); empty for
// a name without a picture. Names are letters, digits and underscores; any other name has none.
QString FindNamedBitmapResource(const QString& name);

// The picture of a cursor id and its hot spot, null for an id without a picture.
const char* FindCursorResource(unsigned nID, int* pHotX, int* pHotY);

// Makes sure the resource data is linked in and registered; safe to call more than once.
void InitResourceData();

// The built-in layouts as a text table (see layouts.txt for its form).
inline constexpr const char* kLayoutTableResource = ":/res/layouts.txt";

// The toolbar image resources as a text table (see toolbars.txt for its form); the bitmap of
// a resource id is FindBitmapResource(id).
inline constexpr const char* kToolBarTableResource = ":/res/toolbars.txt";
