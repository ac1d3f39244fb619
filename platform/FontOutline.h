#pragma once

#include "platform/base/TextOutline.h"

class QFont;
class QString;

// The font-outline service of 3D text. Runs on the user-interface thread and needs the Qt
// application (a QGuiApplication at least).

// The font's pixel size for a quality level (0 Draft to 3 High): its points at a fixed 96 dots
// per inch, so that the same text gives the same points on every screen. Levels outside the
// range take the nearest one.
int TextQualityPixelSize(int quality);

// The text drawn at (0, 0) in the font at the quality level's pixel size, flattened into
// polygons: the figures in path order in device units (x right, y down), and the font's cell
// height at that size. A text that draws nothing (empty, blanks) gives no figures.
TextOutline GetTextOutline(const QFont& font, const QString& text, int quality);
