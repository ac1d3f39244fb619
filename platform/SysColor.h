#pragma once

#include "platform/WinTypes.h"

#include <QtGui/QColor>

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
COLORREF GetSysColor(int nIndex);

QColor QColorFromColorRef(COLORREF color);
COLORREF ColorRefFromQColor(const QColor& color);
