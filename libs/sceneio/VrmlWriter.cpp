/*
 * Turns a node tree into VRML 2.0 text in one depth-first pass that appends to a single string.
 * Run writes the header, the scene's own texts and the mark, then Child picks the routine for a
 * node's type, and groups and posits come back to Child through Children. Standard fields hold
 * what a VRML browser can show; what they cannot give back exactly goes into the info strings of a
 * WorldInfo next to them. The routines share the output, the indent and the set of DEF names
 * already used, so a writer serves one Run.
 */
#include "libs/sceneio/VrmlWriter.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_set>
#include <vector>

#include "libs/sceneio/SceneRefs.h"
#include "libs/sceneio/SceneText.h"
#include "libs/sceneio/VrmlMath.h"
#include "model/CameraNode.h"
#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"

namespace {

// The longest int64_t, the lowest one, takes 20 characters, so the 24-byte buffer cannot run out
// and r.ec needs no test. to_chars writes no terminator; r.ptr marks the end.
void AppendInt(std::string& s, int64_t v)
{
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    s.append(buffer, r.ptr);
}

// Compares representations, not values: 0.0 and -0.0 differ here, while a NaN matches itself if
// its bits are the same. An exact round trip needs just that.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Compares the whole struct as bytes, so CFrame must hold plain numbers without padding. Stray
// padding bytes would make equal frames look different.
bool SameFrameBits(const CFrame& a, const CFrame& b) { return std::memcmp(&a, &b, sizeof(CFrame)) == 0; }

// Reads the numbers back as a reader will, so that the extension carries a frame only when
// the standard fields do not give back the same bits.
double Reparse(double v)
{
    std::string text;
    AppendVrmlNumber(text, v);
    double back = 0;
    ParseNumberText(text, back);
    return back;
}

// Rounds the values in place, so call it on a copy: Posit still prints the unrounded ones.
void ReparseTransform(CVrmlTransform& t)
{
    for (double* v : {&t.translation.x, &t.translation.y, &t.translation.z, &t.scale.x, &t.scale.y, &t.scale.z})
        *v = Reparse(*v);
    for (double& v : t.rotation)
        v = Reparse(v);
    for (double& v : t.scaleOrientation)
        v = Reparse(v);
}

// The extension entry that carries a frame exactly: "f", the origin, then the X, Y and Z axes.
std::string FrameEntry(const CFrame& frame)
{
    // The result is the letter and twelve numbers, each behind one space. Their count and order
    // are the format, so a change here changes what a reader must expect.
    std::string s = "f";
    for (const CVector3* v : {&frame.O, &frame.X, &frame.Y, &frame.Z})
        for (double d : {v->x, v->y, v->z}) {
            s.push_back(' ');
            AppendNumber(s, d);
        }
    return s;
}

class CWriter {
public:
    explicit CWriter(CReferenceWriter& refs) : m_refs(refs) {}

    std::string Run(const CSceneNode& node);

private:
    void Line(std::string_view text)
    {
        m_out.append(static_cast<size_t>(m_indent) * 2, ' ');
        m_out.append(text);
        m_out.push_back('\n');
    }
    // Each Open needs one Close. Line casts the indent to size_t, so an unmatched Close would take
    // it below zero and ask for an enormous run of spaces.
    void Open(std::string_view text)
    {
        Line(text);
        ++m_indent;
    }
    // The indent drops before the line is written, which puts the bracket under the line that
    // opened it.
    void Close(std::string_view text = "}")
    {
        --m_indent;
        Line(text);
    }
    std::string UniqueId(std::string_view name);
    // Appends without clearing, so a caller that reuses a string clears it first.
    void Vec(std::string& s, const CVector3& v)
    {
        AppendVrmlNumber(s, v.x);
        s.push_back(' ');
        AppendVrmlNumber(s, v.y);
        s.push_back(' ');
        AppendVrmlNumber(s, v.z);
    }
    void Field(std::string_view name, std::string_view value)
    {
        m_out.append(static_cast<size_t>(m_indent) * 2, ' ');
        m_out.append(name);
        m_out.push_back(' ');
        m_out.append(value);
        m_out.push_back('\n');
    }
    // A line of a prefix, a long body and a suffix, without copying the body twice.
    void Wrapped(std::string_view prefix, std::string_view body, std::string_view suffix)
    {
        m_out.append(static_cast<size_t>(m_indent) * 2, ' ');
        m_out.append(prefix);
        m_out.append(body);
        m_out.append(suffix);
        m_out.push_back('\n');
    }
    void Ext(const std::vector<std::string>& entries);
    // The same for entries already quoted and joined (the face lines of a large face set).
    void ExtJoined(std::string_view quoted);

    void Children(const CSceneNode& node);
    void Child(const CSceneNode& node);
    void Posit(const CPositNode& posit);
    void Camera(const CCameraNode& camera);
    void Faceset(const CFacesetNode& faceset, TextureHandle shownFrame);
    void Music(const std::string& midi);

    CReferenceWriter& m_refs;
    std::string m_out;
    int m_indent = 0;
    std::unordered_set<std::string> m_ids;
};

// Gives a legal DEF name not yet used in this text and reserves it. Three nodes named Door, if
// that is legal as it stands, become Door, Door_2 and Door_3; a later node really named Door_2
// finds that taken and becomes Door_2_2.
std::string CWriter::UniqueId(std::string_view name)
{
    std::string id = LegalIdentifier(name);
    if (m_ids.insert(id).second)
        return id;
    for (int n = 2;; ++n) {
        std::string candidate = id + "_" + std::to_string(n);
        if (m_ids.insert(candidate).second)
            return candidate;
    }
}

void CWriter::ExtJoined(std::string_view quoted)
{
    Wrapped("WorldInfo { info [ ", quoted, " ] }");
}

// Entry 0 is the tag that tells what the enclosing node stands for, such as "vx posit"; the
// details follow in the order they were pushed. AppendVrmlString adds the quotes.
void CWriter::Ext(const std::vector<std::string>& entries)
{
    std::string s = "WorldInfo { info [";
    for (size_t i = 0; i < entries.size(); ++i) {
        s += i ? ", " : " ";
        AppendVrmlString(s, entries[i]);
    }
    s += " ] }";
    Line(s);
}

// Only an estimate for reserving memory: outer contours plus two per face, with holes left out. A
// low result costs some regrowing of the string, never correctness. The explicit stack avoids
// recursion, and the order of the visit does not matter.
size_t CountFaceVertices(const CSceneNode& node)
{
    size_t n = 0;
    std::vector<const CSceneNode*> stack{&node};
    while (!stack.empty()) {
        const CSceneNode* at = stack.back();
        stack.pop_back();
        if (at->GetType() == kNodeFaceset)
            for (const CFace* face : static_cast<const CFacesetNode*>(at)->GetFaces())
                n += face->m_outer.m_vertices.size() + 2;
        if (at->IsGroup())
            for (const CSceneNode* child : static_cast<const CGroupNode*>(at)->GetChildren())
                stack.push_back(child);
    }
    return n;
}

std::string CWriter::Run(const CSceneNode& node)
{
    // Room for the text at once: about 48 bytes per vertex.
    m_out.reserve(4096 + CountFaceVertices(node) * 48);
    // The header must be the very first text of a VRML file, hence an assignment and not an
    // append.
    m_out = "#VRML V2.0 utf8\n";
    if (node.GetType() == kNodeRoot) {
        const auto& root = static_cast<const CRootNode&>(node);
        // The tests ask whether a text is set, not whether it has characters, so a title that is
        // set but empty is still written.
        if (root.GetTitleText() || root.GetSummaryText()) {
            Open("WorldInfo {");
            if (root.GetTitleText()) {
                std::string s = "title ";
                AppendVrmlString(s, *root.GetTitleText());
                Line(s);
            }
            if (root.GetSummaryText()) {
                std::string s = "info [ ";
                AppendVrmlString(s, *root.GetSummaryText());
                Line(s + " ]");
            }
            Close();
        }
    }
    std::string mark = "DEF Vireon_Scene WorldInfo { info [ \"";
    mark += kVrmlMarkPrefix + std::to_string(kVrmlExtensionVersion) + "\" ] }";
    // Reserved before any node gets its name, so a node called Vireon_Scene goes out with a suffix
    // and cannot take over the mark's DEF.
    m_ids.insert("Vireon_Scene");
    Line(mark);
    if (node.GetType() == kNodeRoot && static_cast<const CRootNode&>(node).GetMidiFile())
        Music(*static_cast<const CRootNode&>(node).GetMidiFile());
    // A group gives only its children, with no node for itself. Free cameras are left out among
    // these direct children only; Children, which writes the deeper levels, has no such test.
    if (node.IsGroup()) {
        for (const CSceneNode* child : static_cast<const CGroupNode&>(node).GetChildren())
            if (!(child->GetType() == kNodeCamera && static_cast<const CCameraNode*>(child)->IsFree()))
                Child(*child);
    } else {
        Child(node);
    }
    // m_out is a member, so a plain return would copy the whole text. After the move the writer
    // has nothing left to append to.
    return std::move(m_out);
}

// Runs before any node is named, so the fixed DEF name is reserved without asking whether it is
// free.
void CWriter::Music(const std::string& midi)
{
    // Background music: a non-spatialised looping clip that starts when the world loads.
    m_ids.insert("Vireon_Music");
    Open("DEF Vireon_Music Sound {");
    Line("spatialize FALSE");
    // Inside the min distances a Sound plays at full volume, so the listener hears no fading
    // within a million units in any direction.
    Line("minFront 1e6 maxFront 1e6 minBack 1e6 maxBack 1e6");
    Open("source AudioClip {");
    std::string url = "url ";
    AppendVrmlString(url, m_refs.Url(midi, RefKind::Midi));
    Line(url);
    // startTime and stopTime keep their default of 0. With loop TRUE, a stopTime that is not later
    // than startTime is ignored, so the clip runs on without end.
    Line("loop TRUE");
    Close();
    Close();
}

// The cast is unchecked: pass only nodes that are groups.
void CWriter::Children(const CSceneNode& node)
{
    for (const CSceneNode* child : static_cast<const CGroupNode&>(node).GetChildren())
        Child(*child);
}

void CWriter::Child(const CSceneNode& node)
{
    switch (node.GetType()) {
    case kNodeRoot:
    case kNodeGroup:
        // An empty group still gets a node, so the number and order of its siblings stay as they
        // were.
        if (static_cast<const CGroupNode&>(node).GetChildren().IsEmpty()) {
            Line("Group {}");
            return;
        }
        Open("Group {");
        Open("children [");
        Children(node);
        Close("]");
        Close();
        return;
    case kNodeCall:
        // Only the tag is written. WorldInfo has no visible effect, so a browser that does not
        // know the tag shows nothing here.
        Line("Group { children [ WorldInfo { info [ \"vx call\" ] } ] }");
        return;
    case kNodePosit:
    case kNodePicture:
        Posit(static_cast<const CPositNode&>(node));
        return;
    case kNodeFaceset: {
        // A picture's own faces show its first frame in other browsers.
        TextureHandle frame = nullptr;
        // frame stays null for a face set outside a picture, for a picture without frames and for
        // a null first handle; Faceset then shows no frame.
        if (node.GetParent() && node.GetParent()->GetType() == kNodePicture) {
            const auto& frames = static_cast<const CPictureNode*>(node.GetParent())->GetFrameHandles();
            if (!frames.empty())
                frame = frames[0];
        }
        Faceset(static_cast<const CFacesetNode&>(node), frame);
        return;
    }
    case kNodeCamera:
        Camera(static_cast<const CCameraNode&>(node));
        return;
    }
}

// Nests an optional Anchor, a Transform and its children, followed inside the same list by the
// sound with its sensor and by the extension entries.
void CWriter::Posit(const CPositNode& posit)
{
    // Either text alone is enough for an Anchor, so a description without an address is kept too.
    const bool link = posit.GetUrl() || posit.GetUrlDescription();
    if (link) {
        Open("Anchor {");
        if (posit.GetUrl()) {
            std::string s = "url ";
            AppendVrmlString(s, *posit.GetUrl());
            Line(s);
        }
        if (posit.GetUrlDescription()) {
            std::string s = "description ";
            AppendVrmlString(s, *posit.GetUrlDescription());
            Line(s);
        }
        Open("children [");
    }
    std::vector<std::string> ext;
    ext.push_back(posit.GetType() == kNodePicture ? "vx picture" : "vx posit");
    std::string id;
    if (posit.GetName()) {
        id = UniqueId(*posit.GetName());
        // The real name is carried only when the DEF name differs. A second node named Door goes
        // out as DEF Door_2, with an n entry that holds Door.
        if (id != *posit.GetName())
            ext.push_back("n " + EncodeToken(*posit.GetName()));
        Open("DEF " + id + " Transform {");
    } else {
        Open("Transform {");
    }
    CVrmlTransform t;
    DecomposeFrame(posit.GetTransform(), t);
    // Follows the path a reader takes: number text, parsing, composing. Checking t itself would
    // miss the rounding in the text. A frame that translation, rotation and scale cannot express
    // fails the same test and gets its f entry.
    CVrmlTransform back = t;
    ReparseTransform(back);
    if (!SameFrameBits(ComposeTransform(back), posit.GetTransform())) {
        ext.push_back(FrameEntry(posit.GetTransform()));
    }
    std::string s;
    // The standard fields are written even when there is an f entry, so a browser that ignores the
    // extension still places the object.
    Vec(s, t.translation);
    Field("translation", s);
    auto axisAngle = [&](const double* aa) {
        std::string r;
        for (int i = 0; i < 4; ++i) {
            if (i)
                r.push_back(' ');
            AppendVrmlNumber(r, aa[i]);
        }
        return r;
    };
    Field("rotation", axisAngle(t.rotation));
    s.clear();
    Vec(s, t.scale);
    Field("scale", s);
    Field("scaleOrientation", axisAngle(t.scaleOrientation));

    if (posit.GetType() == kNodePicture) {
        const auto& picture = static_cast<const CPictureNode&>(posit);
        // One token per frame, split by spaces, which is why the references go through
        // EncodeToken. A null handle becomes "-" to hold its place: three frames with the second
        // one null give "fr", a reference, "-", a reference.
        std::string fr = "fr";
        for (TextureHandle h : picture.GetFrameHandles()) {
            fr.push_back(' ');
            fr += h ? EncodeToken(m_refs.Url(GetTextureCache().GetName(h), RefKind::Picture)) : std::string("-");
        }
        ext.push_back(fr);
        ext.push_back("po " + std::to_string(picture.GetPlayOrder()));
        ext.push_back("pin " + std::to_string(picture.GetPinned()));
    }
    Open("children [");
    Children(posit);
    std::string soundId;
    if (posit.GetSound()) {
        // Built on the DEF name where there is one. Two unnamed posits with sounds get
        // Object_Sound and Object_Sound_2.
        soundId = UniqueId((id.empty() ? std::string("Object") : id) + "_Sound");
        Open("Sound {");
        Open("source DEF " + soundId + " AudioClip {");
        std::string url = "url ";
        AppendVrmlString(url, m_refs.Url(*posit.GetSound(), RefKind::Sound));
        Line(url);
        Close();
        Close();
        // A TouchSensor reacts to the geometry of its siblings, so it must stand in the same
        // children list as the object's shapes.
        Line("DEF " + soundId + "_Touch TouchSensor {}");
        m_ids.insert(soundId + "_Touch");
    }
    // Entry 0 is only the tag. A size of 1 therefore means that the Transform says everything, and
    // a posit gets no WorldInfo.
    if (ext.size() > 1 || posit.GetType() == kNodePicture)
        Ext(ext);
    Close("]");
    // A ROUTE must come after both DEFs it names and is not allowed inside a children list, so it
    // waits for the closing bracket. A click sets startTime to the time of the touch, which plays
    // the clip once.
    if (!soundId.empty())
        Line("ROUTE " + soundId + "_Touch.touchTime TO " + soundId + ".set_startTime");
    Close();
    if (link) {
        Close("]");
        Close();
    }
}

// A Viewpoint knows only position, rotation and field of view, so the frame is first reduced to a
// pure rotation. Axis lengths and skew survive only in the f entry.
void CWriter::Camera(const CCameraNode& camera)
{
    std::vector<std::string> ext{"vx camera"};
    const CFrame& f = camera.GetFrame();
    // Orthonormal about the viewing direction: Z kept, X from Y x Z, then Y = Z x X.
    CFrame o = f;
    o.Z = Normalize(f.Z);
    o.X = Normalize(Cross(f.Y, o.Z));
    // Z and X are unit vectors at right angles by now, so this product already has length 1.
    o.Y = Cross(o.Z, o.X);
    double aa[4];
    MatrixToAxisAngle(o.X, o.Y, o.Z, aa);
    CVector3 position = f.O;
    const double angle = camera.GetViewAngle();
    // The view angle is the width seen at distance 1: a value of 2 gives 2 * atan(1), or 1.5708
    // radians. The negated test below also catches NaN; zero, negative and huge values fall back
    // to VRML's default field of view.
    double fov = 2 * std::atan(angle / 2);
    if (!(fov > 0 && fov < 3.14159))
        fov = 0.785398;
    // Exact frame and angle only when the standard fields do not give them back.
    {
        double back[4];
        for (int i = 0; i < 4; ++i)
            back[i] = Reparse(aa[i]);
        CFrame r;
        r.O = {Reparse(position.x), Reparse(position.y), Reparse(position.z)};
        AxisAngleToMatrix(back, r.X, r.Y, r.Z);
        if (!SameFrameBits(r, f))
            ext.push_back(FrameEntry(f));
        // Undoes the atan formula on the number a reader will get. After the fallback it cannot
        // match: an angle of 0 comes back as about 0.828, so the a entry carries the 0.
        if (!SameBits(2 * std::tan(Reparse(fov) / 2), angle)) {
            std::string s = "a ";
            AppendNumber(s, angle);
            ext.push_back(s);
        }
    }
    Open("Group {");
    Open("children [");
    Open("Viewpoint {");
    std::string s;
    Vec(s, position);
    Field("position", s);
    s.clear();
    for (int i = 0; i < 4; ++i) {
        if (i)
            s.push_back(' ');
        AppendVrmlNumber(s, aa[i]);
    }
    Field("orientation", s);
    s.clear();
    AppendVrmlNumber(s, fov);
    Field("fieldOfView", s);
    // The name goes into description, not into a DEF, so it needs neither legal characters nor
    // uniqueness.
    if (camera.GetName()) {
        s = "description ";
        AppendVrmlString(s, *camera.GetName());
        Line(s);
    }
    Close();
    // Written even without details, unlike for a posit: the tag is what marks this Group as a
    // camera.
    Ext(ext);
    Close("]");
    Close();
}

// The text of one Shape, gathered from all faces that show the same texture. pointCount is the
// number of points written so far and so the index of the next one. uvs is filled only when
// texture is set, one pair per point.
struct CShapeBuild {
    TextureHandle texture = nullptr;
    bool convex = true;
    std::string points, index, colors, uvs;
    int pointCount = 0;
};

// True when every vertex has a VRML literal: finite and within the float range.
bool FiniteVertices(const CFace& face)
{
    constexpr double kMax = std::numeric_limits<float>::max();
    // The comparisons are negated because a NaN makes each of them false; testing for "greater
    // than kMax" would let it through.
    auto ok = [](const std::vector<CVector3>& vs) {
        for (const CVector3& v : vs)
            if (!(std::fabs(v.x) <= kMax) || !(std::fabs(v.y) <= kMax) || !(std::fabs(v.z) <= kMax))
                return false;
        return true;
    };
    if (!ok(face.m_outer.m_vertices))
        return false;
    for (const CHole* hole : face.m_holes)
        if (!ok(hole->m_contour.m_vertices))
            return false;
    return true;
}

// The text of every colour byte as a float in [0, 1], made once: colours are written per face.
const std::string& ColorText(uint8_t b)
{
    // Indexed by a uint8_t, so no lookup can leave the 256 entries. Byte 51, for instance, stands
    // for 51 / 255 = 0.2.
    static const auto table = [] {
        std::vector<std::string> t(256);
        for (int i = 0; i < 256; ++i)
            AppendVrmlNumber(t[static_cast<size_t>(i)], static_cast<float>(i / 255.0));
        return t;
    }();
    return table[b];
}

// VRML reads commas as white space, so the trailing one before the closing bracket is legal. The
// points, index and uvs lists rely on this too.
void AppendColor(std::string& s, const CColorRGB& c)
{
    s += ColorText(c.r);
    s.push_back(' ');
    s += ColorText(c.g);
    s.push_back(' ');
    s += ColorText(c.b);
    s += ", ";
}

// Sorts the faces into one Shape per texture and describes each face in one extension line. Lines
// and polygons keep the face order, and a line starts with its shape number, so a face can be
// matched to its polygons: one polygon unless p= gives another count.
void CWriter::Faceset(const CFacesetNode& faceset, TextureHandle shownFrame)
{
    std::vector<CShapeBuild> shapes;
    // Numbers the shapes in order of first use. Those numbers go into the face lines and the
    // shapes are written in the same order, so the vector must not be sorted. All faces that show
    // no texture share the null entry.
    auto shapeFor = [&](TextureHandle texture) -> int {
        for (size_t i = 0; i < shapes.size(); ++i)
            if (shapes[i].texture == texture)
                return static_cast<int>(i);
        shapes.push_back({});
        shapes.back().texture = texture;
        return static_cast<int>(shapes.size() - 1);
    };
    std::string ext = "\"vx faces\"";
    std::string line;
    for (const CFace* face : faceset.GetFaces()) {
        const TextureHandle texture = face->m_appearance.GetTexture();
        // Three cases: texture and mapping show the texture; a texture without mapping goes to the
        // untextured shape and is kept as t=; a mapping without texture, inside a picture, shows
        // the picture's frame and is marked nt=1.
        const bool shownTextured = texture && face->m_pMapping;
        const bool showsFrame = !texture && shownFrame && face->m_pMapping;
        const int si = shapeFor(shownTextured ? texture : showsFrame ? shownFrame : nullptr);
        // Taken after shapeFor, which may grow the vector and move its elements; nothing below
        // adds a shape in this round.
        CShapeBuild& shape = shapes[static_cast<size_t>(si)];
        line.clear();
        AppendInt(line, si);
        if (showsFrame)
            line += " nt=1";

        // Outer contour first, then the holes. The points are written in this order, and the
        // triangle indices count through it.
        std::vector<const std::vector<CVector3>*> contours{&face->m_outer.m_vertices};
        for (const CHole* hole : face->m_holes)
            contours.push_back(&hole->m_contour.m_vertices);
        const bool finite = FiniteVertices(*face);
        // A simple face becomes one polygon. A finite face with holes is cut into triangles; 24
        // indices for a square with a square hole give "p=8 c=4,4". Anything else has p=0, though
        // finite points are still written.
        const bool simple = contours.size() == 1 && finite && IsDrawablePolygon(face->m_outer.m_vertices);
        std::vector<int> triangles;
        if (!simple && finite && contours.size() > 1)
            triangles = TriangulateWithHoles(contours);
        const int polygons = simple ? 1 : static_cast<int>(triangles.size() / 3);
        if (!simple) {
            line += " p=" + std::to_string(polygons) + " c=";
            for (size_t c = 0; c < contours.size(); ++c)
                line += (c ? "," : "") + std::to_string(contours[c]->size());
        }
        // Taken before this face adds its points. With 4 points already in the shape, a quad gets
        // the indices 4 5 6 7.
        const int base = shape.pointCount;
        if (finite) {
            for (const auto* contour : contours)
                for (const CVector3& v : *contour) {
                    Vec(shape.points, v);
                    shape.points += ", ";
                    // Both ways to a textured shape ask for a mapping, so there is one to compute
                    // from here.
                    if (shape.texture) {
                        float u = 0, w = 0;
                        FaceUvFromPoint(*face, v, u, w);
                        AppendVrmlNumber(shape.uvs, u);
                        shape.uvs.push_back(' ');
                        AppendVrmlNumber(shape.uvs, w);
                        shape.uvs += ", ";
                    }
                    ++shape.pointCount;
                }
        } else {
            // VRML has no literal for NaN or infinity, so this face adds no points and its
            // coordinates go into the line. The c= counts tell where the flat list splits into
            // contours.
            line += " v=";
            bool first = true;
            for (const auto* contour : contours)
                for (const CVector3& v : *contour)
                    for (double d : {v.x, v.y, v.z}) {
                        if (!first)
                            line.push_back(',');
                        first = false;
                        AppendNumber(line, d);
                    }
        }
        if (simple) {
            // convex is a field of the whole Shape, so a single concave polygon switches it off
            // for all faces gathered there.
            if (!IsConvexPolygon(face->m_outer.m_vertices))
                shape.convex = false;
            for (int i = 0; i < face->m_outer.GetVertexCount(); ++i) {
                AppendInt(shape.index, base + i);
                shape.index.push_back(' ');
            }
            shape.index += "-1, ";
            AppendColor(shape.colors, face->m_appearance.color);
        } else {
            for (size_t i = 0; i < triangles.size(); i += 3) {
                for (int k = 0; k < 3; ++k) {
                    AppendInt(shape.index, base + triangles[i + static_cast<size_t>(k)]);
                    shape.index.push_back(' ');
                }
                shape.index += "-1, ";
                // Without a colorIndex, colours are taken in polygon order, so every triangle
                // repeats the face's colour. One missing entry would shift the colours of all
                // later polygons.
                AppendColor(shape.colors, face->m_appearance.color);
            }
            // No polygon means no entry in the colour list, so the line keeps the colour.
            if (polygons == 0) {
                const CColorRGB& c = face->m_appearance.color;
                line += " col=" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
            }
        }
        const CFaceAppearance& a = face->m_appearance;
        if (face->m_pMapping) {
            // Fifteen numbers: x, y, z, u and v for each of three points. They are written for
            // textured faces too, since the texCoord list holds only the coordinates worked out
            // from them.
            line += " m=";
            for (int i = 0; i < 3; ++i) {
                const TextureMapPoint& p = face->m_pMapping->points[i];
                for (double d : {p.x, p.y, p.z}) {
                    AppendNumber(line, d);
                    line.push_back(',');
                }
                AppendNumber(line, p.u);
                line.push_back(',');
                AppendNumber(line, p.v);
                if (i < 2)
                    line.push_back(',');
            }
        }
        if (texture && !shownTextured)
            line += " t=" + EncodeToken(m_refs.Url(GetTextureCache().GetName(texture), RefKind::Texture));
        // From here on, values equal to their defaults are left out, so a missing key means the
        // default.
        if (a.color2 != CColorRGB{} || a.color2On)
            line += " c2=" + std::to_string(a.color2.r) + "," + std::to_string(a.color2.g) + "," +
                    std::to_string(a.color2.b) + "," + std::to_string(a.color2On);
        if (a.maskOn || a.mask != CFaceMask{}) {
            static constexpr char kHex[] = "0123456789abcdef";
            line += " k=";
            for (uint8_t b : a.mask) {
                // Two digits per byte, high half first: 0x2f gives "2f".
                line.push_back(kHex[b >> 4]);
                line.push_back(kHex[b & 15]);
            }
            line += "," + std::to_string(a.maskOn);
        }
        if (a.extra1 || a.extra2)
            line += " x=" + std::to_string(a.extra1) + "," + std::to_string(a.extra2);
        if (face->m_motion[0] || face->m_motion[1] || face->m_motion2)
            line += " mv=" + std::to_string(face->m_motion[0]) + "," + std::to_string(face->m_motion[1]) + "," +
                    std::to_string(face->m_motion2);
        ext += ", ";
        AppendVrmlString(ext, line);
    }

    Open("Group {");
    Open("children [");
    for (CShapeBuild& shape : shapes) {
        Open("Shape {");
        Open("appearance Appearance {");
        // Without a Material a shape is drawn unlit; the face colours then replace its diffuse
        // colour.
        Line("material Material {}");
        if (shape.texture) {
            std::string url = "texture ImageTexture { url ";
            AppendVrmlString(url, m_refs.Url(GetTextureCache().GetName(shape.texture),
                                             shape.texture == shownFrame ? RefKind::Picture : RefKind::Texture));
            Line(url + " }");
        }
        Close();
        Open("geometry IndexedFaceSet {");
        Line(shape.convex ? "ccw TRUE solid TRUE" : "ccw TRUE solid TRUE convex FALSE");
        Line("colorPerVertex FALSE");
        Wrapped("coord Coordinate { point [ ", shape.points, "] }");
        Wrapped("coordIndex [ ", shape.index, "]");
        Wrapped("color Color { color [ ", shape.colors, "] }");
        // There is no texCoordIndex, so coordIndex selects these as well and the list must match
        // the points one for one.
        if (shape.texture)
            Wrapped("texCoord TextureCoordinate { point [ ", shape.uvs, "] }");
        Close();
        Close();
    }
    // Written even for a face set without faces, which leaves a Group holding only the tag.
    ExtJoined(ext);
    Close("]");
    Close();
}

} // namespace

std::string WriteVrmlScene(const CSceneNode& node, CReferenceWriter& refs)
{
    CWriter writer(refs);
    return writer.Run(node);
}
