#pragma once

#include "platform/WinTypes.h"

#include <QtGui/QColor>

class QImage;
class QPalette;

// The system colours that the shell's drawing names, taken from the application palette.
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;

// The colour of a system colour index in the application palette's active group; black for
// an index the table does not hold.
QColor GetSysQColor(int nIndex);
// The same as a given palette has it (a window with a palette of its own).
QColor GetSysQColor(int nIndex, const QPalette& palette);
COLORREF GetSysColor(int nIndex);

QColor QColorFromColorRef(COLORREF color);
COLORREF ColorRefFromQColor(const QColor& color);

// One entry of a colour map: pixels of exactly colour `from` take the current colour of the
// system colour index `nSysColor`.
struct SysColorMapEntry {
    COLORREF from;
    int nSysColor;
};

// Recolours a button picture to the current system colours: black becomes COLOR_BTNTEXT, dark
// grey (128, 128, 128) COLOR_BTNSHADOW, light grey (192, 192, 192) COLOR_BTNFACE and white
// COLOR_BTNHIGHLIGHT. Only exact matches change; alpha is kept. A null image stays null.
void MapSysColors(QImage& image);

// The same with a map of one's own in place of the four button colours.
void MapSysColors(QImage& image, const SysColorMapEntry* pMap, int nMapSize);
// The same with the colours of a given palette.
void MapSysColors(QImage& image, const SysColorMapEntry* pMap, int nMapSize, const QPalette& palette);
