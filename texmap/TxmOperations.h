#pragma once

// The arithmetic of the texture mapper's pins, drags and transforms: each operation changes the
// texture coordinates of a mapping's three points by one affine map of the texture plane and
// leaves their positions alone. Free functions on TextureMapping, so that tables can test them;
// CTxmView applies them to the shown face and records them.
//
// Every operation either stores three finite coordinate pairs or changes nothing: a cosine
// is clamped to [-1, 1], and a step whose divisor is below a small relative epsilon (two
// reference points in one place, two pins on the same texture point) is refused.

#include "model/Face.h"
#include "platform/WinTypes.h"

#include <limits>

// A point of the texture plane.
struct CUv {
    double u = 0.0;
    double v = 0.0;
};

// A value as a stored texture coordinate: 0 when it is not finite or does not fit a float.
inline float StoredCoordinate(double value)
{
    return value >= -std::numeric_limits<float>::max() && value <= std::numeric_limits<float>::max()
               ? static_cast<float>(value)
               : 0.0f;
}

// Components of magnitude at most 0.001 become ±0.001 (+ for zero).
double ClampComponent(double value);

// √2 as the transforms take it.
inline constexpr double kTxmSqrt2 = 1.414213562373;

// Whether the three points' texture coordinates span a usable triangle: finite, and the sine of
// the angle at point 0 above 0.01.
BOOL IsUvTriangleUsable(const TextureMapping& mapping);

// The foot of q on the line through p0 and p1 (the pin line); FALSE when the two points are one.
BOOL PinLineFoot(const CUv& q, const CUv& p0, const CUv& p1, CUv& foot);

// Drags, s the texture point under the pointer where the drag began, m the one under it now
// (both in the mapping as it stands). Each returns whether it stored a new mapping.
BOOL DragTranslate(TextureMapping& mapping, const CUv& s, const CUv& m, BOOL bMoveU, BOOL bMoveV);
BOOL DragAroundPin(TextureMapping& mapping, const CUv& s, const CUv& m, const CUv& pin, BOOL bTurn, BOOL bScale);
BOOL DragAcrossPinLine(TextureMapping& mapping, const CUv& s, const CUv& m, const CUv& pin0, const CUv& pin1,
                       BOOL bTurn, BOOL bScale);

// Transforms. Each returns whether it stored a new mapping; a refused one changes nothing.
// Grow (bGrow) or shrink about the pin, or about the texture origin without one.
BOOL ScaleMapping(TextureMapping& mapping, BOOL bGrow, const CUv* pCentre);
// Point 0's coordinates made so that the texture edges at point 1 have the angle and length ratio
// of the face's edges there, keeping the mapping's handedness.
BOOL OrthogonalizeMapping(TextureMapping& mapping);
// A half turn about the pin.
BOOL InvertMapping(TextureMapping& mapping, const CUv& pin);
// A quarter turn about the pin.
BOOL RotateMapping(TextureMapping& mapping, const CUv& pin);
// The reflection across the pin line.
BOOL MirrorMapping(TextureMapping& mapping, const CUv& pin0, const CUv& pin1);
// Turns the texture about its origin so that the line from the lower pin to the other runs
// along +u (horizontal) or +v (vertical); the pins take their new texture points.
BOOL AlignMapping(TextureMapping& mapping, CUv pins[2], BOOL bVertical);
