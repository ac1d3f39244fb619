#pragma once

#include <array>
#include <vector>

// The outlines of a line of text in a font, as the font-outline service hands them to the 3D
// text builder: plain data, so that the model can take it without knowing the font engine.

struct OutlinePoint {
    double x, y;
    friend bool operator==(const OutlinePoint&, const OutlinePoint&) = default;
};

// One closed figure of the flattened outline, a polygon whose last point joins its first.
using OutlineFigure = std::vector<OutlinePoint>;

// Figures in the order the text path gives them, in device units (x right, y down), and the
// height of the font's character cell in the same units.
struct TextOutline {
    std::vector<OutlineFigure> figures;
    double cellHeight = 0;
};

// The character height, in points, of each quality level of 3D text: Draft, Low, Medium, High.
// A higher level only adds outline points; the solid is scaled to its height either way.
inline constexpr std::array<int, 4> kTextQualityPoints = {24, 60, 144, 576};
