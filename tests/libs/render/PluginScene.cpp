/*
 * Draws test scenes through the plugin and works out separately, by casting rays in double
 * precision, what each picture should show. One CTestScene feeds both paths: CPluginMesh turns it
 * into plugin objects that RenderFrame draws and copies out as a CTestFrame, while ExpectedPicture
 * takes the same faces into camera space and traces them. ComparePicture then sets the two side by
 * side and passes over pixels too close to a colour change to be decided. Both paths must read a
 * scene's fields in the same way, so a new face property has to be added to the mesh constructor
 * and to ExpectedPicture.
 */
#include "tests/libs/render/PluginScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

extern "C" void* getDllFeature(const char* name);

// Gives up one reference and accepts null. The object is destroyed when the count reaches zero, so
// the caller must not use its pointer afterwards.
void ReleasePluginObject(CPluginObject* object)
{
    if (object != nullptr && --object->refCount == 0)
        object->Destroy();
}

CPluginKit* SoftKit()
{
    return static_cast<CPluginKit*>(getDllFeature(kFeatureKit));
}

// Returns the index of the new vertex: after the third call there are nine floats, and 9 / 3 - 1
// gives 2. Equal points are not merged.
int32_t CTestScene::AddVertex(double x, double y, double z)
{
    vertices.push_back(static_cast<float>(x));
    vertices.push_back(static_cast<float>(y));
    vertices.push_back(static_cast<float>(z));
    return static_cast<int32_t>(vertices.size() / 3 - 1);
}

// Every corner gets a vertex of its own, even where two faces touch. AddIndexedFace is the way to
// make faces share vertices.
void CTestScene::AddFace(const std::vector<std::array<double, 3>>& outer, std::array<uint8_t, 3> rgb,
                         const std::vector<std::vector<std::array<double, 3>>>& holes)
{
    CFace face;
    face.rgb = rgb;
    for (const auto& p : outer)
        face.outer.push_back(AddVertex(p[0], p[1], p[2]));
    for (const auto& hole : holes) {
        face.holes.emplace_back();
        for (const auto& p : hole)
            face.holes.back().push_back(AddVertex(p[0], p[1], p[2]));
    }
    faces.push_back(std::move(face));
}

// The indexes are stored unchecked; they must refer to existing vertices by the time the scene is
// drawn or traced.
void CTestScene::AddIndexedFace(std::vector<int32_t> outer, std::array<uint8_t, 3> rgb)
{
    CFace face;
    face.outer = std::move(outer);
    face.rgb = rgb;
    faces.push_back(std::move(face));
}

// Lays the texture out as an image with rows in order from y = 0. Only 8 bits fills colorTable,
// and the other depths leave it empty, which the mesh constructor passes on as a null table.
std::vector<uint8_t> CTestTexture::Encode(int bits, std::vector<uint8_t>& colorTable) const
{
    // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, which take 3 words
    // or 12 bytes.
    const size_t pitch = (size_t(width) * bits + 31) / 32 * 4;
    std::vector<uint8_t> out(pitch * size_t(height), 0);
    colorTable.clear();
    std::vector<uint32_t> palette;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = &out[pitch * size_t(y)];
        for (int x = 0; x < width; ++x) {
            const uint32_t c = At(x, y);
            const uint8_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            switch (bits) {
            case 8: {
                // Palette entries are numbered in order of first appearance. The index is stored
                // in one byte, so a texture for this depth may have at most 256 different colours.
                size_t index = 0;
                while (index < palette.size() && palette[index] != c)
                    ++index;
                if (index == palette.size())
                    palette.push_back(c);
                row[x] = static_cast<uint8_t>(index);
                break;
            }
            case 16: {
                // The low bits are cut off, not rounded: 0xFF8040 becomes 31, 32 and 8, packed as
                // 0xFC08 and stored as 08 FC. Expected texels come from the uncut colours, so only
                // colours with those low bits clear survive exactly.
                const uint16_t v = static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
                row[2 * x] = static_cast<uint8_t>(v & 0xFF);
                row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
                break;
            }
            case 24:
                row[3 * x] = b, row[3 * x + 1] = g, row[3 * x + 2] = r;
                break;
            default:
                // The fourth byte is a fixed filler and carries nothing of the texture's colour.
                row[4 * x] = b, row[4 * x + 1] = g, row[4 * x + 2] = r, row[4 * x + 3] = 0x5A;
                break;
            }
        }
    }
    // Four bytes an entry, blue first, which is why the caller divides the table size by four to
    // get the number of colours.
    for (uint32_t c : palette) {
        colorTable.push_back(c & 0xFF);
        colorTable.push_back((c >> 8) & 0xFF);
        colorTable.push_back((c >> 16) & 0xFF);
        colorTable.push_back(0);
    }
    return out;
}

// Builds the plugin objects in two passes, because the totals of holes and indexes go to SetCounts
// before the first contour is added. Materials are made in face order, so entry i of materials
// belongs to face i; the last loop relies on that.
CPluginMesh::CPluginMesh(const CTestScene& scene)
{
    materialList = CreatePluginObject<CPluginMaterialList>(kRenderInterfaceMaterialList);
    materialList->SetCount(static_cast<int>(scene.faces.size()));
    // A square with one triangular hole adds 1 to holes and 4 + 3 = 7 to indexes.
    int holes = 0;
    int indexes = 0;
    for (const CTestScene::CFace& face : scene.faces) {
        CPluginMaterial* material = CreatePluginObject<CPluginMaterial>(kRenderInterfaceMaterial);
        material->Setup(2);
        material->SetOption(0);
        float rgb[3] = {face.rgb[0] / 255.0f, face.rgb[1] / 255.0f, face.rgb[2] / 255.0f};
        material->SetColor(rgb);
        materialList->Append(material);
        materials.push_back(material);
        holes += static_cast<int>(face.holes.size());
        indexes += static_cast<int>(face.outer.size());
        for (const auto& hole : face.holes)
            indexes += static_cast<int>(hole.size());
    }
    vertexSet = CreatePluginObject<CPluginVertexSet>(kRenderInterfaceVertexSet);
    faceSet = CreatePluginObject<CPluginFaceSet>(kRenderInterfaceFaceSet);
    faceSet->SetVertexSet(vertexSet);
    faceSet->SetMaterialList(materialList);
    faceSet->SetOption10(2);
    faceSet->SetOption12(1);
    faceSet->SetOption13(1);
    vertexSet->SetVertices(scene.vertices.data(), static_cast<int>(scene.vertices.size() / 3));
    faceSet->SetCounts(static_cast<int>(scene.faces.size()), holes, indexes);
    for (const CTestScene::CFace& face : scene.faces) {
        // AddHole takes no face number, so a face's holes must directly follow its own outer
        // contour.
        faceSet->AddContour(face.outer.data(), static_cast<int>(face.outer.size()));
        for (const auto& hole : face.holes)
            faceSet->AddHole(hole.data(), static_cast<int>(hole.size()));
    }
    for (size_t i = 0; i < scene.faces.size(); ++i) {
        const CTestScene::CFace& face = scene.faces[i];
        CPluginMaterial* material = materials[i];
        if (face.texture != nullptr) {
            auto* source = CreatePluginObject<CPluginImageSource>(kRenderInterfaceImageSource);
            // The table and the encoded bits exist only inside this block; the pointers given to
            // SetImage mean nothing after it.
            std::vector<uint8_t> table;
            std::vector<uint8_t> bits = face.texture->Encode(face.textureBits, table);
            source->SetImage(bits.data(), face.texture->width, face.texture->height, face.textureBits,
                             table.empty() ? nullptr : table.data(), static_cast<int>(table.size() / 4));
            material->SetTexture(source);
            sources.push_back(source);
        }
        // A negative first vertex marks a face without a mapping; ExpectedPicture makes the same
        // test.
        if (face.mapVertexes[0] >= 0)
            faceSet->SetMapping(static_cast<int>(i), face.mapVertexes.data(), face.mapUv.data());
        if (face.mask) {
            material->SetMask(face.mask->data());
            material->SetMaskOn(1);
        }
        if (face.secondColor) {
            const uint32_t c = *face.secondColor;
            float rgb[3] = {((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f};
            material->SetSecondColor(rgb);
            material->SetSecondColorOn(1);
        }
        // All three settings are written for plain faces too, so neither look depends on a
        // material's initial state. ExpectedPicture models the highlighted look by flipping the
        // top bit of each channel.
        material->SetHighlight3(face.highlight ? 0 : 1);
        material->SetHighlight1(face.highlight ? 16 : -4);
        material->SetHighlight2(face.highlight ? 0 : 12);
    }
}

// Drops only the mesh's own reference to each object; one that something else still counts lives
// on.
CPluginMesh::~CPluginMesh()
{
    ReleasePluginObject(faceSet);
    ReleasePluginObject(vertexSet);
    ReleasePluginObject(materialList);
    for (CPluginMaterial* material : materials)
        ReleasePluginObject(material);
    for (CPluginImageSource* source : sources)
        ReleasePluginObject(source);
}

// The vertex set is prepared for this renderer before the faces that index it are drawn.
// RenderFrame calls this between StartDrawing and EndFrame.
void CPluginMesh::Draw(CPluginRenderer* renderer)
{
    vertexSet->Prepare(renderer);
    faceSet->Draw(renderer);
}

namespace {

using Vec = std::array<double, 3>;

Vec Sub(const Vec& a, const Vec& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec Cross(const Vec& a, const Vec& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const Vec& a, const Vec& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
// The vector must not be zero, since a zero length would make the components NaN.
Vec Normalized(const Vec& a)
{
    double length = std::sqrt(Dot(a, a));
    return {a[0] / length, a[1] / length, a[2] / length};
}

// Even-odd test of a point against contours, in the plane with the given axis dropped.
bool InsideContours(const Vec& p, const std::vector<std::vector<Vec>>& contours, int drop)
{
    // The two axes that remain are y and z, x and z, or x and y for a dropped axis of 0, 1 or 2.
    const int a = drop == 0 ? 1 : 0;
    const int b = drop == 2 ? 1 : 2;
    bool inside = false;
    for (const auto& contour : contours) {
        const size_t n = contour.size();
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const Vec& pi = contour[i];
            const Vec& pj = contour[j];
            // One comparison is strict and its opposite is not, so a corner exactly level with the
            // point is not counted twice where the outline passes through it. Level edges fail the
            // test, which also keeps the division below from dividing by zero. A point in a hole
            // is flipped by both contours and ends up outside.
            if ((pi[b] > p[b]) != (pj[b] > p[b])) {
                double cross = pj[a] + (p[b] - pj[b]) * (pi[a] - pj[a]) / (pi[b] - pj[b]);
                if (p[a] < cross)
                    inside = !inside;
            }
        }
    }
    return inside;
}

// One face that looks towards the eye, with its plane written as Dot(normal, p) = d. The normal is
// not of unit length; its length cancels out when a ray is cut with the plane.
struct CReferenceFace {
    std::vector<std::vector<Vec>> contours; // camera coordinates, outer first
    Vec normal;
    double d;
    int drop;
    // The flat colour with the light already applied; shade is kept separately because texels are
    // shaded one by one.
    uint32_t rgb;
    double shade = 1.0;
    // Points into the scene's own face list, so the scene must stay unchanged while this is used.
    const CTestScene::CFace* source = nullptr;
    Vec map[3]; // the mapping's vertices in camera coordinates
};

// Rounds halves up and clamps: 201 at shade 0.65 is 130.65 and gives 131. The negated test sends
// NaN to 0 as well, before the conversion to an integer.
uint8_t ShadeByte(uint8_t byte, double shade)
{
    double value = byte * shade;
    if (!(value > 0.0))
        return 0;
    if (value >= 255.0)
        return 255;
    return static_cast<uint8_t>(value + 0.5);
}

} // namespace

// Makes a frame of twelve floats: the translation first, then for each world axis its camera x, y
// and z. The camera looks along its negative Z, so with the eye at (3, 0, 3) the origin lands at a
// depth of about 4.243, at z = -4.243. The eye must differ from the target, and up must not be
// parallel to the line between them.
std::array<float, 12> LookAt(std::array<double, 3> eye, std::array<double, 3> target, std::array<double, 3> up)
{
    Vec z = Normalized(Sub(eye, target));
    Vec x = Normalized(Cross(up, z));
    Vec y = Cross(z, x);
    std::array<float, 12> frame{};
    frame[0] = static_cast<float>(-Dot(x, eye));
    frame[1] = static_cast<float>(-Dot(y, eye));
    frame[2] = static_cast<float>(-Dot(z, eye));
    for (int axis = 0; axis < 3; ++axis) {
        frame[3 + 3 * axis] = static_cast<float>(x[axis]);
        frame[4 + 3 * axis] = static_cast<float>(y[axis]);
        frame[5 + 3 * axis] = static_cast<float>(z[axis]);
    }
    return frame;
}

uint32_t RgbOf(std::array<uint8_t, 3> rgb)
{
    return uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
}

// Takes y from the top of the picture although the bottom row is first in memory: with a height of
// 11, y = 0 reads row 10. The coordinates are not checked.
uint32_t CTestFrame::Raw(int x, int y) const
{
    const size_t row = size_t(height - 1 - y) * size_t(pitch);
    switch (bits) {
    case 8:
        return bytes[row + x];
    case 16:
        return bytes[row + 2 * x] | uint32_t(bytes[row + 2 * x + 1]) << 8;
    default: {
        uint32_t value;
        std::memcpy(&value, &bytes[row + 4 * size_t(x)], 4);
        return value;
    }
    }
}

// Gives a colour only for a 32-bit frame; at 8 or 16 bits it is still the stored index or packed
// value.
uint32_t CTestFrame::Rgb(int x, int y) const
{
    return Raw(x, y) & 0xFFFFFF;
}

// Sets size, view, background and light anew on each call, so one renderer can serve several views
// in turn. The drawing calls must stay between BeginFrame and EndFrame, and the pixels are read
// only after EndFrame has been given the depth.
CTestFrame RenderFrame(CPluginRenderer* renderer, const CTestView& view, const std::vector<CPluginMesh*>& meshes,
                       int depth)
{
    // SetSize takes pointers, so it gets local copies and the constant view stays untouched.
    int width = view.width;
    int height = view.height;
    renderer->SetSize(&width, &height, 0, 0, 1);
    renderer->SetFieldOfView(view.fieldOfView);
    // The view holds the clip as a positive distance, while points in front of the camera have
    // negative z; hence the sign.
    renderer->SetFrontClip(-view.frontClip);
    float background[3] = {view.background[0] / 255.0f, view.background[1] / 255.0f, view.background[2] / 255.0f};
    renderer->SetBackground(background);
    CPluginRef<CPluginLight> light(view.light ? CreatePluginObject<CPluginLight>(kRenderInterfaceLight) : nullptr);
    if (light) {
        light->Setup(0);
        light->SetDirection(view.lightDirection.data());
    }
    renderer->BeginFrame(0x20D);
    renderer->StartDrawing();
    // The model view is set before the light begins its frame, because the light's direction is
    // given in world coordinates.
    renderer->SetModelView(view.modelView.data());
    if (light)
        light->BeginFrame(renderer);
    for (CPluginMesh* mesh : meshes)
        mesh->Draw(renderer);
    if (light)
        light->EndFrame(renderer);
    renderer->EndFrame(depth);

    CTestFrame frame;
    void* bits = nullptr;
    // A refused lock yields a default frame, which callers can tell by its empty bytes.
    if (renderer->LockFrame(&bits, &frame.pitch, &frame.width, &frame.height, &frame.bits) == 0)
        return CTestFrame{};
    const uint8_t* begin = static_cast<const uint8_t*>(bits);
    // The copy includes the row padding and is made before unlocking, so the result does not
    // depend on the renderer's buffer.
    frame.bytes.assign(begin, begin + size_t(frame.pitch) * size_t(frame.height));
    renderer->UnlockFrame();
    return frame;
}

// Uses a new renderer each time, so nothing carries over from an earlier picture. The mesh is
// declared last and therefore released first.
CTestFrame RenderScene(const CTestScene& scene, const CTestView& view, int depth)
{
    CPluginRef<CPluginRenderer> renderer(CreatePluginObject<CPluginRenderer>(kRenderInterfaceRenderer));
    CPluginMesh mesh(scene);
    return RenderFrame(renderer.get(), view, {&mesh}, depth);
}

// Gives the colour of each pixel, top row first, or no value where a small shift of the sample
// would change the colour.
std::vector<std::optional<uint32_t>> ExpectedPicture(const CTestScene& scene, const CTestView& view)
{
    double m[12];
    for (int i = 0; i < 12; ++i)
        m[i] = view.modelView[i];
    auto toCamera = [&](int32_t index) {
        const double a = scene.vertices[3 * size_t(index)];
        const double b = scene.vertices[3 * size_t(index) + 1];
        const double c = scene.vertices[3 * size_t(index) + 2];
        return Vec{m[0] + m[3] * a + m[6] * b + m[9] * c, m[1] + m[4] * a + m[7] * b + m[10] * c,
                   m[2] + m[5] * a + m[8] * b + m[11] * c};
    };
    Vec light{0, 0, 0};
    if (view.light) {
        const auto& l = view.lightDirection;
        // A direction is turned but not moved, so the translation in m[0] to m[2] is left out. It
        // may have any length except zero.
        light = Normalized({m[3] * l[0] + m[6] * l[1] + m[9] * l[2], m[4] * l[0] + m[7] * l[1] + m[10] * l[2],
                            m[5] * l[0] + m[8] * l[1] + m[11] * l[2]});
    }

    std::vector<CReferenceFace> faces;
    for (const CTestScene::CFace& face : scene.faces) {
        CReferenceFace ref;
        ref.contours.emplace_back();
        for (int32_t index : face.outer)
            ref.contours.back().push_back(toCamera(index));
        for (const auto& hole : face.holes) {
            ref.contours.emplace_back();
            for (int32_t index : hole)
                ref.contours.back().push_back(toCamera(index));
        }
        const auto& outer = ref.contours.front();
        // Sums the cross products of a fan from the first corner. This also holds for concave
        // outlines, where triangles turned the other way subtract. The square from -1 to 1 at z =
        // -3 gives (0, 0, 4) twice, so n is (0, 0, 8) and d is -24.
        Vec n{0, 0, 0};
        for (size_t i = 1; i + 1 < outer.size(); ++i) {
            Vec c = Cross(Sub(outer[i], outer[0]), Sub(outer[i + 1], outer[0]));
            n = {n[0] + c[0], n[1] + c[1], n[2] + c[2]};
        }
        ref.normal = n;
        ref.d = Dot(n, outer[0]);
        // The eye is at the origin, so a negative d means the normal points to the eye's side of
        // the plane. Faces without area have d = 0 and are left out too.
        if (!(ref.d < 0.0))
            continue; // seen from behind, or edge on
        double ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
        // Dropping the axis with the largest normal component keeps the flattened outline from
        // collapsing into a line.
        ref.drop = ax >= ay && ax >= az ? 0 : (ay >= az ? 1 : 2);
        std::array<uint8_t, 3> rgb = face.rgb;
        if (view.light) {
            double shade = 0.3 + 0.7 * (1.0 + Dot(Normalized(n), light)) * 0.5;
            rgb = {ShadeByte(rgb[0], shade), ShadeByte(rgb[1], shade), ShadeByte(rgb[2], shade)};
        }
        ref.rgb = RgbOf(rgb);
        ref.source = &face;
        if (view.light)
            ref.shade = 0.3 + 0.7 * (1.0 + Dot(Normalized(n), light)) * 0.5;
        if (face.mapVertexes[0] >= 0)
            for (int k = 0; k < 3; ++k)
                ref.map[k] = toCamera(face.mapVertexes[size_t(k)]);
        faces.push_back(std::move(ref));
    }

    const int w = view.width;
    const int h = view.height;
    // The picture plane's distance in pixels. The field of view is thus the height seen at
    // distance 1, not an angle: 0.5 with 48 rows gives 96.
    const double hf = h / static_cast<double>(view.fieldOfView);
    const double nearDistance = view.frontClip;
    const uint32_t background = RgbOf(view.background);
    // The colour the ray through (u, v) shows; px, py is the pixel the sample belongs to (for
    // the mask). Faces are taken nearest first; one that does not draw there lets the next show.
    auto classify = [&](double u, double v, int px, int py) -> uint32_t {
        // The halves are integer divisions, so a width of 13 puts the axis through column 6, and
        // samples lie on whole coordinates. Rows count downwards while camera y points up, hence
        // the minus.
        Vec r{u - w / 2, -(v - h / 2), -hf};
        std::vector<std::pair<double, size_t>> hits;
        for (size_t i = 0; i < faces.size(); ++i) {
            const CReferenceFace& face = faces[i];
            double denominator = Dot(face.normal, r);
            // The ray runs parallel to the plane and never meets it.
            if (denominator == 0.0)
                continue;
            double t = face.d / denominator;
            if (!(t > 0.0))
                continue;
            Vec p{t * r[0], t * r[1], t * r[2]};
            // Depth is measured along the view axis, not along the ray, so the front clip is a
            // flat plane.
            double s = -p[2];
            if (s < nearDistance)
                continue;
            if (!InsideContours(p, face.contours, face.drop))
                continue;
            hits.push_back({s, i});
        }
        // Pairs sort by depth and then by face index, so at exactly equal depth the face added
        // first wins.
        std::sort(hits.begin(), hits.end());
        for (const auto& [s, i] : hits) {
            const CReferenceFace& face = faces[i];
            const CTestScene::CFace& look = *face.source;
            // The 8 by 8 mask repeats over the screen, highest bit leftmost: column 10 tests 0x80
            // >> 2 = 0x20. It uses the pixel and not the shifted sample, so mask borders do not
            // count as edges.
            if (look.mask && !((*look.mask)[size_t(py & 7)] & (0x80 >> (px & 7))))
                continue;
            uint32_t rgb = face.rgb;
            if (look.texture != nullptr && look.mapVertexes[0] >= 0) {
                const double t = face.d / Dot(face.normal, r);
                const Vec p{t * r[0], t * r[1], t * r[2]};
                const Vec e1 = Sub(face.map[1], face.map[0]);
                const Vec e2 = Sub(face.map[2], face.map[0]);
                const Vec n = Cross(e1, e2);
                const double nn = Dot(n, n);
                // Solves p = map[0] + a e1 + b e2 for the hit point, then carries a and b over to
                // the texture coordinates. If the three mapping vertices lie on one line there is
                // no solution and the flat colour stays.
                if (nn > 0.0) {
                    const Vec dp = Sub(p, face.map[0]);
                    const double a = Dot(Cross(dp, e2), n) / nn;
                    const double b = Dot(Cross(e1, dp), n) / nn;
                    const auto& uv = look.mapUv;
                    const double tu = uv[0] + a * (uv[2] - uv[0]) + b * (uv[4] - uv[0]);
                    const double tv = uv[1] + a * (uv[3] - uv[1]) + b * (uv[5] - uv[1]);
                    const int tw = look.texture->width, th = look.texture->height;
                    // Textures repeat. Since % keeps the sign, a negative remainder is lifted
                    // below: tu = -0.25 at width 4 gives -1, which becomes texel 3.
                    const int tx = static_cast<int>(std::floor(tu * tw)) % tw;
                    const int ty = static_cast<int>(std::floor(tv * th)) % th;
                    const uint32_t texel = look.texture->At(tx < 0 ? tx + tw : tx, ty < 0 ? ty + th : ty);
                    // The see-through colour is compared before shading, so light cannot change
                    // which texels are skipped.
                    if (look.secondColor && texel == *look.secondColor)
                        continue;
                    rgb = RgbOf({ShadeByte((texel >> 16) & 0xFF, face.shade), ShadeByte((texel >> 8) & 0xFF, face.shade),
                                 ShadeByte(texel & 0xFF, face.shade)});
                }
            }
            // The flip comes after shading: 0x646464 turns into 0xE4E4E4.
            return look.highlight ? rgb ^ 0x808080u : rgb;
        }
        return background;
    };

    constexpr double kOffset = 0.0109; // 8 directions at this distance find any edge within 0.01
    // The eight points form an octagon whose sides are 0.0109 * cos 22.5 degrees, about 0.01007,
    // from the centre. A straight edge within 0.01 therefore leaves at least one of them on its
    // far side.
    const double offsets[8][2] = {{kOffset, 0},
                                  {-kOffset, 0},
                                  {0, kOffset},
                                  {0, -kOffset},
                                  {kOffset * 0.7072, kOffset * 0.7072},
                                  {-kOffset * 0.7072, kOffset * 0.7072},
                                  {kOffset * 0.7072, -kOffset * 0.7072},
                                  {-kOffset * 0.7072, -kOffset * 0.7072}};
    std::vector<std::optional<uint32_t>> picture(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Colours are compared, not faces, so a border between two faces of the same colour is
            // still checked, while a border between different texels is exempt.
            const uint32_t centre = classify(x, y, x, y);
            bool clear = true;
            for (const auto& offset : offsets)
                if (classify(x + offset[0], y + offset[1], x, y) != centre) {
                    clear = false;
                    break;
                }
            if (clear)
                picture[size_t(y) * w + x] = centre;
        }
    }
    return picture;
}

// The expected picture must have the frame's width and height, as it is indexed by the frame's own
// size. Zero wrong pixels means something only if compared is above zero.
CComparison ComparePicture(const CTestFrame& frame, const std::vector<std::optional<uint32_t>>& expected)
{
    CComparison result;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const auto& want = expected[size_t(y) * frame.width + x];
            if (!want) {
                ++result.exempt;
                continue;
            }
            ++result.compared;
            uint32_t got = frame.Rgb(x, y);
            if (got != *want) {
                ++result.wrong;
                // Only the first eight mismatches are described, but all of them are counted.
                if (result.firstWrong.size() < 8) {
                    std::ostringstream text;
                    // The switch to hexadecimal comes after the coordinates, so those stay decimal
                    // and both colours print in hex.
                    text << "(" << x << ", " << y << ") got " << std::hex << got << " want " << *want;
                    result.firstWrong.push_back(text.str());
                }
            }
        }
    }
    return result;
}
