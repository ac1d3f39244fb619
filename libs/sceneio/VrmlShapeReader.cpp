/*
 * Turns one VRML Shape node into faces appended to a faceset. AppendShape first gathers colour,
 * texture and texture transform into a Look, then picks a reader by the geometry's type name; the
 * reader checks the fields and has a mesh built into a Built, which is texture-transformed if need
 * be and appended. A value, texture or shape that cannot be used is mostly reported as recoverable
 * and replaced by a default or left out, so the rest of the scene still reads. The face and vertex
 * totals run on from shape to shape, and passing either limit is reported as fatal.
 */
#include "libs/sceneio/VrmlShapeReader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <vector>

#include "libs/sceneio/ReadReport.h"
#include "libs/sceneio/SceneRefs.h"
#include "libs/sceneio/VrmlFaces.h"
#include "libs/sceneio/VrmlFiles.h"
#include "libs/sceneio/VrmlGeometry.h"
#include "libs/sceneio/VrmlParser.h"
#include "model/FacesetNode.h"
#include "model/TextureCache.h"

namespace {

std::string Quoted(std::string_view text)
{
    // Keeps at most 40 bytes of text, so a very long name from the file cannot swell a message.
    std::string out(1, '\'');
    out.append(text.substr(0, 40));
    out.push_back('\'');
    return out;
}

// Runs of numbers as the value types the geometry builders take. A count that is not a
// multiple of the value's width drops the incomplete last value.
template <class T, size_t Width, class Make>
std::vector<T> Group(const std::vector<double>& numbers, Make make)
{
    std::vector<T> out;
    out.reserve(numbers.size() / Width);
    // Testing i + Width rather than i keeps make from reading past the end: 7 numbers at width 3
    // give values at 0 and 3, and at 6 the test 9 <= 7 fails, so the last number is dropped.
    for (size_t i = 0; i + Width <= numbers.size(); i += Width)
        out.push_back(make(&numbers[i]));
    return out;
}

std::vector<CVector3> Points(const std::vector<double>& n)
{
    return Group<CVector3, 3>(n, [](const double* d) { return CVector3{d[0], d[1], d[2]}; });
}

std::vector<CVrmlColor> Colors(const std::vector<double>& n)
{
    return Group<CVrmlColor, 3>(n, [](const double* d) { return CVrmlColor{d[0], d[1], d[2]}; });
}

std::vector<CVrmlTexPoint> TexPoints(const std::vector<double>& n)
{
    return Group<CVrmlTexPoint, 2>(n, [](const double* d) { return CVrmlTexPoint{d[0], d[1]}; });
}

std::vector<CVrmlRotation> Rotations(const std::vector<double>& n)
{
    return Group<CVrmlRotation, 4>(n, [](const double* d) { return CVrmlRotation{d[0], d[1], d[2], d[3]}; });
}

// Indices as integers; anything not an integer from -1 up becomes -2, which no array holds.
std::vector<int32_t> Indices(const std::vector<double>& numbers)
{
    std::vector<int32_t> out;
    out.reserve(numbers.size());
    for (double d : numbers) {
        // The range is tested before the cast because converting a double that does not fit is
        // undefined; NaN fails the first comparison. So 0 1 2 -1 2.5 becomes 0 1 2 -1 -2, with the
        // -1 that ends a face kept as it is.
        const bool valid = d >= -1 && d <= std::numeric_limits<int32_t>::max() && d == std::floor(d);
        out.push_back(valid ? static_cast<int32_t>(d) : -2);
    }
    return out;
}

std::string LowerExtension(std::string_view url)
{
    const size_t dot = url.rfind('.');
    // A dot with a slash after it belongs to a directory, so "maps.v2/wall" has no extension while
    // "maps/wall.PNG" gives ".png".
    if (dot == std::string_view::npos || url.find('/', dot) != std::string_view::npos)
        return {};
    std::string ext(url.substr(dot));
    // tolower is undefined for negative values, which a plain char above 127 can be, hence the
    // cast to unsigned char.
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Judges by the name alone; the file is not opened.
bool IsStillImageName(std::string_view url)
{
    const std::string ext = LowerExtension(url);
    for (const char* known : {".bmp", ".pcx", ".jpg", ".jpeg", ".gif", ".tif", ".tiff", ".png"}) {
        if (ext == known)
            return true;
    }
    return false;
}

// A field's numbers; none when the node or the field is absent.
const std::vector<double>& NumbersOf(const CVrmlNode* node, std::string_view field)
{
    // Static because the function returns a reference, which must stay valid after the call. In
    // the other case the reference points into the parsed node and lives only as long as that
    // node.
    static const std::vector<double> kNone;
    if (!node)
        return kNone;
    const CVrmlField* f = node->Find(field);
    return f ? f->numbers : kNone;
}

// False for zero, negatives and NaN, which fail the first test, and for infinity, which fails the
// second.
bool Positive(double v)
{
    return v > 0 && std::isfinite(v);
}

} // namespace

// What ReadAppearance collects for one shape. textured is set only when a texture was really
// obtained, and transform is used only in that case.
struct CVrmlShapeReader::Look {
    CFaceAppearance appearance;
    bool textured = false;
    CVrmlTextureTransform transform;
};

// Looks at the first node of the field only. An absent or empty field gives null silently, a node
// of another type gives null with a message, so callers need to handle just the null. The node
// stays owned by the parsed tree.
const CVrmlNode* CVrmlShapeReader::NodeOf(const CVrmlNode& node, std::string_view field, std::string_view type)
{
    const CVrmlField* f = node.Find(field);
    if (!f || f->nodes.empty() || !f->nodes[0])
        return nullptr;
    if (f->nodes[0]->type != type) {
        // Picks the article for the message: "needs an Appearance node" but "needs a Material
        // node".
        const bool vowel = !type.empty() && std::string_view("AEIOU").find(type[0]) != std::string_view::npos;
        m_report.Recoverable(f->line, "the field '" + std::string(field) + "' of " + std::string(node.type) +
                                          (vowel ? " needs an " : " needs a ") + std::string(type) + " node; ignored");
        return nullptr;
    }
    return f->nodes[0];
}

// All or nothing: out is written only when the field holds exactly count numbers. Callers rely on
// this by putting the default in out first and ignoring the result, so a Box size of two numbers
// leaves all three defaults standing.
bool CVrmlShapeReader::Numbers(const CVrmlNode& node, std::string_view name, double* out, size_t count)
{
    const CVrmlField* f = node.Find(name);
    if (!f)
        return false;
    if (f->numbers.size() != count) {
        m_report.Recoverable(f->line, "the field '" + std::string(name) + "' needs " + std::to_string(count) +
                                          (count == 1 ? " number" : " numbers") + "; its value is ignored");
        return false;
    }
    std::copy(f->numbers.begin(), f->numbers.end(), out);
    return true;
}

// Numbers leaves v alone when it fails, so an absent field and a field with the wrong count both
// end in the fallback.
double CVrmlShapeReader::Number(const CVrmlNode& node, std::string_view name, double fallback)
{
    double v = fallback;
    Numbers(node, name, &v, 1);
    return v;
}

// Absent gives the fallback silently; no value or more than one gives it with a message.
bool ReadVrmlBool(CReadReport& report, const CVrmlNode& node, std::string_view name, bool fallback)
{
    const CVrmlField* f = node.Find(name);
    if (!f)
        return fallback;
    if (f->bools.size() != 1) {
        report.Recoverable(f->line, "the field '" + std::string(name) + "' needs TRUE or FALSE; its value is ignored");
        return fallback;
    }
    return f->bools[0] != 0;
}

// Adds one shape to the running totals before comparing, so the limits hold for all shapes read
// through this object together, not for each one. A total exactly at a limit still passes.
void CVrmlShapeReader::Charge(size_t faces, size_t vertices, size_t line)
{
    m_faces += faces;
    m_vertices += vertices;
    if (m_faces > m_limits.maxFaces)
        m_report.Fatal(line, "the world holds more than " + std::to_string(m_limits.maxFaces) +
                                 " faces, the most one read builds");
    if (m_vertices > m_limits.maxVertices)
        m_report.Fatal(line, "the world holds more than " + std::to_string(m_limits.maxVertices) +
                                 " vertices, the most one read builds");
}

// Changes look in one of two ways: a PixelTexture is reduced to a single mean colour and leaves
// textured false, while an image file becomes a real texture. The material colour must already be
// in look, because it is an input to the mean. On failure that colour stays.
void CVrmlShapeReader::ReadTexture(const CVrmlNode& texture, Look& look)
{
    if (texture.type == "PixelTexture") {
        const CVrmlField* image = texture.Find("image");
        if (!image || image->numbers.size() < 3)
            return;
        const std::vector<double>& n = image->numbers;
        const double w = n[0], h = n[1], c = n[2];
        // Checked before any pixel is stored. The product is taken in doubles, so large sizes
        // cannot wrap round to a small count as integers could.
        if (w * h > static_cast<double>(kMaxVrmlImagePixels))
            m_report.Fatal(image->line, "a PixelTexture holds more than " + std::to_string(kMaxVrmlImagePixels) +
                                            " pixels, the most one image may hold");
        // The three leading numbers are width, height and component count; the rest are pixels.
        // For 2 2 3 with four pixels, n holds 7 numbers and 4 <= 4 passes; with three pixels 4 <=
        // 3 fails. Surplus pixels are tolerated.
        const bool shaped = w >= 0 && h >= 0 && c >= 0 && w == std::floor(w) && h == std::floor(h) &&
                            c == std::floor(c) && w * h <= static_cast<double>(n.size() - 3);
        std::vector<uint32_t> pixels;
        if (shaped) {
            const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
            pixels.reserve(count);
            for (size_t i = 0; i < count; ++i) {
                // The index stays inside n because shaped guarantees at least count numbers after
                // the first three. A pixel that does not fit 32 bits, or is NaN, becomes 0 instead
                // of spoiling the whole image.
                const double p = n[3 + i];
                pixels.push_back(p >= 0 && p <= 0xFFFFFFFF ? static_cast<uint32_t>(p) : 0);
            }
        }
        // An image with no pixels, such as 0 0 0, is valid and means no texture, so it keeps the
        // colour without a message. Other failures are reported.
        CColorRGB mean;
        if (shaped && MeanPixelColor(int(w), int(h), int(c), pixels, look.appearance.color, mean))
            look.appearance.color = mean;
        else if (!(shaped && w * h == 0))
            m_report.Recoverable(image->line, "the image of a PixelTexture does not match its size; ignored");
        return;
    }
    if (texture.type != "ImageTexture" && texture.type != "MovieTexture") {
        m_report.Recoverable(texture.line, "the texture node " + Quoted(texture.type) + " is not read; skipped");
        return;
    }
    const CVrmlField* urls = texture.Find("url");
    if (!urls || urls->strings.empty())
        return;
    const std::optional<std::string> url = FirstLocalUrl(urls->strings);
    if (!url) {
        m_report.Recoverable(urls->line, "no url of the " + std::string(texture.type) +
                                             " names a local file (files are never fetched); the faces keep "
                                             "their colour");
        return;
    }
    // A MovieTexture whose url names a still image, a .gif for instance, goes on as an ordinary
    // image; other movies stop here. The name of an ImageTexture is not tested.
    if (texture.type == "MovieTexture" && !IsStillImageName(*url)) {
        m_report.Recoverable(urls->line, "the movie " + Quoted(*url) +
                                             " cannot be shown; the faces keep their colour");
        return;
    }
    TextureHandle handle = m_cache.Acquire(PathFromUrl(*url, m_scenePath, false), m_scenePath.string());
    look.appearance.ExchangeTexture(handle);
    // Must follow the exchange: before it, handle is still the texture just acquired, and
    // releasing that would give up the one the faces need.
    ReleaseTexture(handle);
    // Asked of the appearance rather than assumed from the url, so when no texture came of it the
    // mesh is built as an untextured one.
    look.textured = look.appearance.GetTexture() != nullptr;
}

// A null appearance is allowed and gets the colour for no material. The colour is settled before
// ReadTexture runs, since that function may read and replace it.
void CVrmlShapeReader::ReadAppearance(const CVrmlNode* appearance, Look& look)
{
    const CVrmlNode* material = appearance ? NodeOf(*appearance, "material", "Material") : nullptr;
    if (material) {
        // The standard's defaults, a light grey that emits nothing. Each stays in force when its
        // field is absent or has the wrong number of values.
        CVrmlColor diffuse{0.8, 0.8, 0.8}, emissive{0, 0, 0};
        double v[3];
        if (Numbers(*material, "diffuseColor", v, 3))
            diffuse = {v[0], v[1], v[2]};
        if (Numbers(*material, "emissiveColor", v, 3))
            emissive = {v[0], v[1], v[2]};
        look.appearance.color = MaterialFaceColor(true, diffuse, emissive);
        ApplyTransparency(look.appearance, Number(*material, "transparency", 0));
    } else {
        look.appearance.color = MaterialFaceColor(false, {}, {});
    }
    if (!appearance)
        return;
    // Read directly and not through NodeOf, because several node types are valid here; ReadTexture
    // sorts them out.
    if (const CVrmlField* tex = appearance->Find("texture"); tex && !tex->nodes.empty() && tex->nodes[0])
        ReadTexture(*tex->nodes[0], look);
    if (const CVrmlNode* t = NodeOf(*appearance, "textureTransform", "TextureTransform")) {
        double v[2];
        if (Numbers(*t, "center", v, 2))
            look.transform.center = {v[0], v[1]};
        if (Numbers(*t, "scale", v, 2))
            look.transform.scale = {v[0], v[1]};
        if (Numbers(*t, "translation", v, 2))
            look.transform.translation = {v[0], v[1]};
        look.transform.rotation = Number(*t, "rotation", 0);
    }
}

// Result of one geometry reader. The points live beside the mesh, not in the reader's locals,
// because the mesh is still used after the reader has returned.
struct CVrmlShapeReader::Built {
    CVrmlMesh mesh;
    std::vector<CVector3> coord;  // an IndexedFaceSet's points, which the mesh borrows
};

// The appearance is read first, so its problems are reported even when the shape has no geometry.
// Such a shape adds nothing and gives no message of its own.
void CVrmlShapeReader::AppendShape(const CVrmlNode& shape, CFacesetNode& faceset)
{
    Look look;
    ReadAppearance(NodeOf(shape, "appearance", "Appearance"), look);

    const CVrmlField* geometry = shape.Find("geometry");
    if (!geometry || geometry->nodes.empty() || !geometry->nodes[0])
        return;
    const CVrmlNode& geo = *geometry->nodes[0];
    using Reader = bool (CVrmlShapeReader::*)(const CVrmlNode&, bool, Built&);
    // One geometry type and its reader. A reader returns true when built.mesh is ready to append;
    // on false AppendShape leaves at once without a message, so whatever needs saying must be
    // reported by the reader.
    struct CRow {
        std::string_view type;
        Reader read;
        bool reportsDropped;  // faces the mesh could not make are counted in one message
    };
    // Names must match exactly, case included. The last three types are known but not drawn;
    // listing them gives a message different from the one for an unknown type.
    static constexpr CRow kRows[] = {
        {"IndexedFaceSet", &CVrmlShapeReader::IndexedFaceSet, true},
        {"Box", &CVrmlShapeReader::Box, false},
        {"Cone", &CVrmlShapeReader::ConeOrCylinder, false},
        {"Cylinder", &CVrmlShapeReader::ConeOrCylinder, false},
        {"Sphere", &CVrmlShapeReader::Sphere, false},
        {"ElevationGrid", &CVrmlShapeReader::ElevationGrid, false},
        {"Extrusion", &CVrmlShapeReader::Extrusion, false},
        {"IndexedLineSet", &CVrmlShapeReader::NotShown, false},
        {"PointSet", &CVrmlShapeReader::NotShown, false},
        {"Text", &CVrmlShapeReader::NotShown, false},
    };
    const CRow* row = nullptr;
    for (const CRow& r : kRows) {
        if (r.type == geo.type) {
            row = &r;
            break;
        }
    }
    if (!row) {
        m_report.Recoverable(geo.line, "the geometry " + Quoted(geo.type) + " is not read; skipped",
                             "geometry " + std::string(geo.type));
        return;
    }
    const bool textured = look.textured;
    Built built;
    if (!(this->*row->read)(geo, textured, built))
        return;
    CVrmlMesh& mesh = built.mesh;
    // Has to come before AppendMeshFaces, which makes the faces from the mesh as it then stands.
    if (textured)
        ApplyTextureTransform(mesh, look.transform);
    CVrmlFaceStats stats;
    AppendMeshFaces(mesh, look.appearance, faceset.GetFaces(), stats);
    // A mesh gives at most twice its corners in faces and vertices, so the count may follow.
    Charge(stats.faces, stats.vertices, geo.line);
    // Faces can be lost both while the mesh is built (rejected) and while it is appended
    // (dropped); 1 and 2 give one message about 3 faces. The good faces of the same set are kept.
    if (const size_t dropped = stats.dropped + mesh.rejected; row->reportsDropped && dropped > 0) {
        const bool one = dropped == 1;
        m_report.Recoverable(geo.line, "an IndexedFaceSet has " + std::to_string(dropped) + (one ? " face" : " faces") +
                                           " with fewer than three distinct points or an index out of range; " +
                                           (one ? "it is skipped" : "they are skipped"),
                             "faces skipped");
    }
}

// A missing node or field becomes an empty array and the function still returns true, leaving
// unusable faces to be counted in AppendShape.
bool CVrmlShapeReader::IndexedFaceSet(const CVrmlNode& geo, bool textured, Built& built)
{
    const CVrmlNode* coord = NodeOf(geo, "coord", "Coordinate");
    built.coord = Points(NumbersOf(coord, "point"));
    const std::vector<int32_t> coordIndex = Indices(NumbersOf(&geo, "coordIndex"));
    const CVrmlNode* color = NodeOf(geo, "color", "Color");
    const std::vector<CVrmlColor> colors = Colors(NumbersOf(color, "color"));
    const std::vector<int32_t> colorIndex = Indices(NumbersOf(&geo, "colorIndex"));
    const CVrmlNode* texCoord = NodeOf(geo, "texCoord", "TextureCoordinate");
    const std::vector<CVrmlTexPoint> texPoints = TexPoints(NumbersOf(texCoord, "point"));
    const std::vector<int32_t> texIndex = Indices(NumbersOf(&geo, "texCoordIndex"));
    CVrmlFaceSetFields f;
    f.coord = built.coord;
    f.coordIndex = coordIndex;
    // Taken from the node, not from the array, so a Color node with no colours in it still counts
    // as present.
    f.hasColor = color != nullptr;
    f.color = colors;
    f.colorIndex = colorIndex;
    f.colorPerVertex = Bool(geo, "colorPerVertex", true);
    f.hasTexCoord = texCoord != nullptr;
    f.texCoord = texPoints;
    f.texCoordIndex = texIndex;
    f.ccw = Bool(geo, "ccw", true);
    f.solid = Bool(geo, "solid", true);
    BuildFaceSetMesh(f, textured, built.mesh);
    return true;
}

bool CVrmlShapeReader::Box(const CVrmlNode& geo, bool textured, Built& built)
{
    // The default size; Numbers overwrites it only with a full set of three. A single zero or
    // negative side then skips the whole box.
    double s[3] = {2, 2, 2};
    Numbers(geo, "size", s, 3);
    if (!Positive(s[0]) || !Positive(s[1]) || !Positive(s[2])) {
        m_report.Recoverable(geo.line, "a Box needs a positive size; skipped");
        return false;
    }
    BuildBoxMesh({s[0], s[1], s[2]}, textured, built.mesh);
    return true;
}

// Serves both types, which differ in the name of the radius field and in the top cap, which only
// the cylinder has. An absent radius is 1 and an absent height 2.
bool CVrmlShapeReader::ConeOrCylinder(const CVrmlNode& geo, bool textured, Built& built)
{
    const bool cone = geo.type == "Cone";
    const double radius = Number(geo, cone ? "bottomRadius" : "radius", 1);
    const double height = Number(geo, "height", 2);
    if (!Positive(radius) || !Positive(height)) {
        m_report.Recoverable(geo.line, "a " + std::string(geo.type) + " needs a positive radius and height; skipped");
        return false;
    }
    if (cone)
        BuildConeMesh(radius, height, Bool(geo, "side", true), Bool(geo, "bottom", true), textured, built.mesh);
    else
        BuildCylinderMesh(radius, height, Bool(geo, "side", true), Bool(geo, "top", true), Bool(geo, "bottom", true),
                          textured, built.mesh);
    return true;
}

bool CVrmlShapeReader::Sphere(const CVrmlNode& geo, bool textured, Built& built)
{
    const double radius = Number(geo, "radius", 1);
    if (!Positive(radius)) {
        m_report.Recoverable(geo.line, "a Sphere needs a positive radius; skipped");
        return false;
    }
    BuildSphereMesh(radius, textured, built.mesh);
    return true;
}

bool CVrmlShapeReader::ElevationGrid(const CVrmlNode& geo, bool textured, Built& built)
{
    const CVrmlNode* color = NodeOf(geo, "color", "Color");
    const std::vector<CVrmlColor> colors = Colors(NumbersOf(color, "color"));
    const CVrmlNode* texCoord = NodeOf(geo, "texCoord", "TextureCoordinate");
    const std::vector<CVrmlTexPoint> texPoints = TexPoints(NumbersOf(texCoord, "point"));
    CVrmlElevationGridFields f;
    const double nx = Number(geo, "xDimension", 0), nz = Number(geo, "zDimension", 0);
    // The range test guards the cast; negative, too large and NaN become 0. A fraction is cut off,
    // so 3.7 counts as 3.
    f.xDimension = nx >= 0 && nx <= 0x7FFFFFFF ? static_cast<int32_t>(nx) : 0;
    f.zDimension = nz >= 0 && nz <= 0x7FFFFFFF ? static_cast<int32_t>(nz) : 0;
    f.xSpacing = Number(geo, "xSpacing", 1);
    f.zSpacing = Number(geo, "zSpacing", 1);
    f.height = NumbersOf(&geo, "height");
    f.hasColor = color != nullptr;
    f.color = colors;
    f.colorPerVertex = Bool(geo, "colorPerVertex", true);
    f.hasTexCoord = texCoord != nullptr;
    f.texCoord = texPoints;
    f.ccw = Bool(geo, "ccw", true);
    f.solid = Bool(geo, "solid", true);
    if (!BuildElevationGridMesh(f, textured, built.mesh)) {
        // Both dimensions 0, which is also what absent fields give, is an empty grid and is passed
        // over silently. One dimension other than 0 is enough for a message.
        if (f.xDimension != 0 || f.zDimension != 0)
            m_report.Recoverable(geo.line, "an ElevationGrid has fewer heights than points; skipped");
        return false;
    }
    return true;
}

bool CVrmlShapeReader::Extrusion(const CVrmlNode& geo, bool textured, Built& built)
{
    // Defaults for absent fields: a closed square two units wide, its fifth point repeating the
    // first, drawn along a spine one unit up the y axis. A field that is present but empty stays
    // empty, which is why Find is used here and not NumbersOf.
    static const std::vector<double> kSection = {1, 1, 1, -1, -1, -1, -1, 1, 1, 1};
    static const std::vector<double> kSpine = {0, 0, 0, 0, 1, 0};
    const CVrmlField* sectionField = geo.Find("crossSection");
    const CVrmlField* spineField = geo.Find("spine");
    const std::vector<CVrmlTexPoint> section = TexPoints(sectionField ? sectionField->numbers : kSection);
    const std::vector<CVector3> spine = Points(spineField ? spineField->numbers : kSpine);
    const std::vector<CVrmlTexPoint> scale = TexPoints(NumbersOf(&geo, "scale"));
    const std::vector<CVrmlRotation> orientation = Rotations(NumbersOf(&geo, "orientation"));
    CVrmlExtrusionFields f;
    f.crossSection = section;
    f.spine = spine;
    f.scale = scale;
    f.orientation = orientation;
    f.beginCap = Bool(geo, "beginCap", true);
    f.endCap = Bool(geo, "endCap", true);
    f.ccw = Bool(geo, "ccw", true);
    f.solid = Bool(geo, "solid", true);
    bool tooLarge = false;
    // Vertices still free under the limit. The min keeps the unsigned subtraction from wrapping:
    // with a limit of 100, 70 used leaves 30, and 120 used leaves 0 rather than a huge number. The
    // room is passed in because section points multiply with spine points, so a short text can ask
    // for an enormous mesh.
    const size_t room = m_limits.maxVertices - std::min(m_limits.maxVertices, m_vertices);
    if (!BuildExtrusionMesh(f, textured, room, tooLarge, built.mesh)) {
        if (tooLarge)
            Charge(0, m_limits.maxVertices + 1, geo.line);
        return false;
    }
    return true;
}

// Stands in the table for types that are recognised but yield no faces; returning false ends the
// shape after the message.
bool CVrmlShapeReader::NotShown(const CVrmlNode& geo, bool, Built&)
{
    m_report.Recoverable(geo.line, "the geometry " + Quoted(geo.type) + " is not shown; skipped",
                         "geometry " + std::string(geo.type));
    return false;
}
