#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/Face.h"
#include "model/FacesetNode.h"
#include "platform/base/TextOutline.h"

// 3D text: the solid made from the flattened outlines of a line of text. Every outer figure
// gives a front cap at z = +depth / 2 and a back cap at z = -depth / 2, carrying the holes that
// lie directly inside it, and one four-sided wall along every edge of the figure and of its
// holes. The solid's faces are wound counter-clockwise seen from outside.

// What the Add Text dialog shows under its preview.
struct TextMeshCounts {
    int32_t faces = 0;
    // The vertices of all outer contours and holes together.
    int32_t vertices = 0;
    friend bool operator==(const TextMeshCounts&, const TextMeshCounts&) = default;
};

// Builds the text solid from the outline: scaled by height / cell height, y turned upward, the
// bounding box of the built figures centred on the origin in x and y, every face of the colour
// and without texture. The face set is new and not live, so nothing is recorded.
//
// Before building, each figure loses a closing point that repeats its first and every point
// equal to the one before it; a figure left with fewer than 3 points or an area below one
// square device unit is ignored. Figures are then sorted by nesting, not by the direction the
// font draws them in: a figure inside an even number of others is an outer, inside an odd
// number a hole, and each hole belongs to the smallest outer that encloses it. Overlapping
// figures are not merged.
//
// Returns null when no outer figure is left (an empty text, blanks only) or when the cell
// height, height or depth is not a positive finite number.
std::unique_ptr<CFacesetNode> BuildTextFaceset(const TextOutline& outline, double height, double depth,
                                               CColorRGB color);

TextMeshCounts CountTextMesh(const CFacesetNode& faceset);

// "%d faces\n%d vertexes", the dialog's counts text.
std::string FormatTextMeshCounts(const TextMeshCounts& counts);
