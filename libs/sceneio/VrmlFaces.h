#pragma once

#include <cstddef>
#include <span>

#include "libs/sceneio/VrmlMesh.h"
#include "model/Face.h"

// Turning a VRML mesh into our faces, and the appearance values a Shape gives them.

// Relative tolerances of the face builder, against the face's extent: a face farther than
// kPlanarTolerance from its plane is split into triangles; so is a textured face whose texture
// coordinates differ from one affine map across it by more than kAffineTolerance (in texture
// units).
inline constexpr double kPlanarTolerance = 1e-6;
inline constexpr double kAffineTolerance = 1e-7;

struct CVrmlFaceStats {
    size_t faces = 0;       // faces appended
    size_t vertices = 0;    // their vertices
    size_t dropped = 0;     // polygons with fewer than three distinct vertices or no area
    size_t split = 0;       // polygons split into triangles (not planar, or not affine)
    size_t twins = 0;       // reversed copies made for two-sided faces
    bool closedShell = false;  // for a two-sided mesh: it was a closed shell, oriented outward
};

// Appends the mesh's faces to out, each with a copy of look (its colour replaced by the
// polygon's own when it has one) and, when the mesh has texture coordinates, a mapping that
// gives every vertex its coordinates. Faces wind counter-clockwise seen from the side a VRML
// browser draws: a clockwise (ccw FALSE) mesh is reversed. A two-sided (solid FALSE) mesh that
// forms a closed shell is oriented outward; otherwise each of its faces gets a reversed twin.
void AppendMeshFaces(const CVrmlMesh& mesh, const CFaceAppearance& look, CSceneList<CFace>& out,
                     CVrmlFaceStats& stats);

// A colour component in [0, 1] as a byte, rounded; values outside are clamped, NaN gives 0.
uint8_t ColorByte(double component);
CColorRGB ToColorRGB(const CVrmlColor& color);

// The face colour of a Shape without a Color node. No Material: white (an unlit shape). With a
// Material: the diffuse colour, except that a diffuse colour that rounds to black gives way to
// a non-black emissive colour (unlit worlds draw with emissiveColor alone).
CColorRGB MaterialFaceColor(bool hasMaterial, const CVrmlColor& diffuse, const CVrmlColor& emissive);

// The transparency pattern: round((1 - t) * 64) drawn bits, spread evenly (rows and columns
// differ by one drawn bit at most). Byte 0 is the top row, the most significant bit the
// leftmost column. t is clamped to [0, 1].
CFaceMask TransparencyMask(double transparency);
// Sets the look's mask for a Material transparency: mask on for t > 0, untouched for t = 0.
void ApplyTransparency(CFaceAppearance& look, double transparency);

// VRML's TextureTransform, applied to texture coordinates as -C * S * R * C * T: translation,
// then rotation and scale about the center.
struct CVrmlTextureTransform {
    CVrmlTexPoint center{0, 0};
    double rotation = 0;
    CVrmlTexPoint scale{1, 1};
    CVrmlTexPoint translation{0, 0};

    CVrmlTexPoint Apply(const CVrmlTexPoint& p) const;
};
void ApplyTextureTransform(CVrmlMesh& mesh, const CVrmlTextureTransform& transform);

// VRML's default texture coordinates of a face set without texCoord: S along the largest
// extent of the points' bounding box and T along the second largest (ties in the order X, Y,
// Z), both measured from the box's minimum and divided by the largest extent. Sets every
// corner's coordinates and hasUv.
void SetDefaultTextureCoordinates(CVrmlMesh& mesh);

// The mean colour of an SFImage (PixelTexture), 1 to 4 components per pixel as the field packs
// them. One and two components are an intensity that scales the material colour given; three
// and four replace it. False for an empty image or a component count outside 1..4.
// False too when pixels holds fewer than width * height values.
bool MeanPixelColor(int width, int height, int components, std::span<const uint32_t> pixels,
                    const CColorRGB& material, CColorRGB& out);
