/*
 * Turns parsed VRML nodes into scene graph nodes below a target group. ReadVrmlScene parses the
 * text, looks for our mark among the root nodes and runs a CBuilder, which walks the nodes
 * recursively: Child picks a reader by node type, and the grouping readers come back through
 * Children. In a marked file, WorldInfo nodes whose first info string starts with "vx " refine or
 * replace what the standard nodes say. When the two disagree, CExtMismatch unwinds the build, the
 * new children are deleted, and a second builder reads the standard nodes alone.
 */
#include "libs/sceneio/VrmlSceneReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "libs/sceneio/ReadReport.h"
#include "libs/sceneio/SceneRefs.h"
#include "libs/sceneio/SceneText.h"
#include "libs/sceneio/VrmlMath.h"
#include "libs/sceneio/TextDecoding.h"
#include "libs/sceneio/VrmlFaces.h"
#include "libs/sceneio/VrmlFiles.h"
#include "libs/sceneio/VrmlFrames.h"
#include "libs/sceneio/VrmlParser.h"
#include "libs/sceneio/VrmlShapeReader.h"
#include "libs/sceneio/VrmlWriter.h"
#include "model/CameraNode.h"
#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"
#include "platform/base/NoCase.h"

namespace fs = std::filesystem;

namespace {

// Compares everything from the last dot on, ignoring case: "TUNE.MID" passes, while "a.mid.wav"
// and a name without a dot do not.
bool IsMidiFileName(std::string_view name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string_view ext = name.substr(dot);
    return EqualsNoCase(ext, ".mid") || EqualsNoCase(ext, ".midi");
}

// The extension and the standard nodes disagree.
struct CExtMismatch {
    // Where the disagreement was found; the message given before the second build names it.
    size_t line;
};

// The parser limits nesting within one file, but the depth counted here runs on into Inline files,
// so the recursion needs a limit of its own.
constexpr int kMaxBuildDepth = 1000;

// Key/value access to one of our extension entries: "key value..." or "key=value" tokens.
std::vector<std::string_view> SplitTokens(std::string_view text)
{
    // Only spaces separate tokens and a run of them counts as one, so "0  p=2 " gives "0" and
    // "p=2". The tokens are views into text, so the string behind it must outlive them.
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ')
            ++i;
        if (i > start)
            out.push_back(text.substr(start, i - start));
    }
    return out;
}

// Empty parts are kept: "1,,2" gives three parts and an empty text gives one. Callers can
// therefore check the number of parts, and ParseInt refuses the empty ones.
std::vector<std::string_view> SplitCommas(std::string_view text)
{
    std::vector<std::string_view> out;
    size_t start = 0;
    // Runs one step past the end so that the last part, which no comma closes, is added too.
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == ',') {
            out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

// The whole text must be one number of type T. "12a", "+5", an out of range number, and "-1" for
// an unsigned T all fail, and value then keeps what it held, so callers can preload a default.
template <class T>
bool ParseInt(std::string_view text, T& value)
{
    if (text.empty())
        return false;
    T v{};
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size())
        return false;
    value = v;
    return true;
}

// An expected count of 0 accepts any count. On failure out may hold the numbers read before the
// bad one, so it must not be used then.
bool ParseDoubles(std::string_view list, std::vector<double>& out, size_t expected)
{
    out.clear();
    for (std::string_view t : SplitCommas(list)) {
        double d = 0;
        if (!ParseNumberText(t, d))
            return false;
        out.push_back(d);
    }
    return expected == 0 || out.size() == expected;
}

// An "f" entry of twelve numbers after the key: the origin, then the X, Y and Z axes. The
// frame is left as it was unless all twelve parse.
bool ParseFrameTokens(const std::vector<std::string_view>& tokens, CFrame& frame)
{
    // Reads tokens[1] to tokens[12], so the caller must have checked that there are 13 tokens.
    double d[12];
    for (size_t k = 0; k < 12; ++k)
        if (!ParseNumberText(tokens[k + 1], d[k]))
            return false;
    frame = {{d[0], d[1], d[2]}, {d[3], d[4], d[5]}, {d[6], d[7], d[8]}, {d[9], d[10], d[11]}};
    return true;
}

// Our mark: a WorldInfo whose first info string starts with kVrmlMarkPrefix. Gives the version
// after the prefix (0 when it is not a number); nullopt for any other node.
std::optional<int> MarkVersion(const CVrmlNode& node)
{
    if (node.type != "WorldInfo")
        return std::nullopt;
    const CVrmlField* info = node.Find("info");
    if (!info || info->strings.empty() || !info->strings[0].starts_with(kVrmlMarkPrefix))
        return std::nullopt;
    int version = 0;  // left so when the rest does not parse
    // The whole rest must be an integer. If it is not, the result is 0 and not nullopt: Build
    // still recognises the node as ours and takes no title from it, but ReadVrmlScene, which asks
    // for at least 1, does not honour the extension.
    ParseInt(info->strings[0].substr(std::string_view(kVrmlMarkPrefix).size()), version);
    return version;
}

// Gives the node itself when it is an entry of our extension. A non-null result guarantees that
// the info field exists and holds at least one string, which ExtEntries and Children rely on
// without checking again.
const CVrmlNode* ExtOf(const CVrmlNode& info)
{
    if (info.type != "WorldInfo")
        return nullptr;
    const CVrmlField* f = info.Find("info");
    if (!f || f->strings.empty() || !f->strings[0].starts_with("vx "))
        return nullptr;
    return &info;
}

// One Shape's geometry as our extension reads it, and how much of it the faces have taken.
struct CShapeData {
    TextureHandle texture = nullptr;  // one reference, released by the builder
    std::vector<double> points;       // x, y, z
    std::vector<double> colors;       // r, g, b
    bool colorPerVertex = true;
    std::vector<double> uvs;
    // Each range is half open and leaves out the negative index that ends the polygon.
    std::vector<std::pair<size_t, size_t>> polygons;  // ranges of coordIndex
    std::vector<double> index;
    std::vector<double> colorIndex;
    // 204 is 0.8 of 255, the default diffuseColor of a VRML Material.
    CColorRGB material{204, 204, 204};
    // Faces take points and polygons strictly in order, so these two counters are all the state
    // needed. Faceset requires both to reach the end once every entry is read.
    size_t pointsUsed = 0;
    size_t polygonsUsed = 0;
};

// What one face entry of the extension says beyond the face's own attributes.
struct CFaceEntry {
    // May be 0, for a face that uses up no polygon; such a face gets no colour from the shape.
    int polygons = 1;           // the shape's polygons the face stands for
    // When both this and exact are empty, the face is the shape's next polygon as it stands.
    std::vector<size_t> sizes;  // the vertex count of each contour, the outer one first
    std::vector<double> exact;  // the contours' vertices, when the entry holds them
    bool hasColor = false;
    CColorRGB color;
    bool ownTexture = true;
};

// One attempt at building the scene. It keeps references to the report, cache, document and file
// source, which must outlive it. A build that was broken off is not resumed: its budget is partly
// spent and its path may be that of an Inline file, so a new builder starts afresh.
class CBuilder {
public:
    // The list of files being read starts with the world's own path, so that an Inline naming the
    // world itself is found to be a cycle.
    CBuilder(CReadReport& report, const fs::path& scenePath, CTextureCache& cache, bool honourExt, size_t budget,
             CVrmlDocument& doc, CVrmlFileSource& files)
        : m_report(report), m_scenePath(scenePath), m_cache(cache), m_ext(honourExt), m_budget(budget),
          m_shapes(report, cache, scenePath), m_doc(doc), m_files(files), m_reading{scenePath.lexically_normal()} {}

    void Build(const CVrmlDocument& doc, CGroupNode& target);

private:
    // Bounds the work by the size of the input. The amount is compared before it is subtracted,
    // because the unsigned budget would wrap otherwise; for the same reason Fatal must not return.
    void Spend(size_t amount, size_t line)
    {
        if (amount > m_budget)
            m_report.Fatal(line, "the file describes more than its size can hold (USE repeated too often)");
        m_budget -= amount;
    }
    // The exception leaves the whole build, so the lines after a failed check can rely on what it
    // tested: ExtFace indexes shapes right after its range check.
    void Mismatch(size_t line)
    {
        if (m_ext)
            throw CExtMismatch{line};
    }
    // A built top-level node's numbers are freed, unless this build may be undone and done
    // again from the same document (our own files, on a mismatch).
    void ReleaseBuilt(const CVrmlNode& node)
    {
        if (!m_ext)
            ReleaseVrmlNumbers(node);
    }
    // The node must have passed ExtOf. Entry 0 is the kind, such as "vx posit", and the data
    // follows from entry 1. The strings are unescaped copies, and tokens split from them are
    // views, so keep the result alive while tokens are in use.
    std::vector<std::string> ExtEntries(const CVrmlNode& info)
    {
        std::vector<std::string> out;
        for (std::string_view s : info.Find("info")->strings)
            out.push_back(UnescapeVrmlString(s));
        return out;
    }

    // posit is the object that a Sound among the children belongs to, or null where the children
    // stand in no object.
    void Children(const CVrmlField* children, CGroupNode& parent, int depth, CPositNode* posit);
    // One child node, by the reader its type's row names.
    void Child(const CVrmlNode& node, CGroupNode& parent, int depth);
    // The readers of the child node types.
    void PlainTransform(const CVrmlNode& node, CGroupNode& parent, int depth)
    {
        Transform(node, parent, depth, nullptr);
    }
    void GroupNode(const CVrmlNode& node, CGroupNode& parent, int depth);
    void Choice(const CVrmlNode& node, CGroupNode& parent, int depth);
    void Inline(const CVrmlNode& node, CGroupNode& parent, int depth);
    void Anchor(const CVrmlNode& node, CGroupNode& parent, int depth);
    void Viewpoint(const CVrmlNode& node, CGroupNode& parent, int) { Camera(node, nullptr, parent); }
    void Shape(const CVrmlNode& node, CGroupNode& parent, int) { Faceset({&node}, nullptr, parent); }
    // anchor gives the link's url and description, or is null when there is none. When it is the
    // node itself, an Anchor is being read as an object, and its transform fields and DEF name are
    // not looked for.
    void Transform(const CVrmlNode& node, CGroupNode& parent, int depth, const CVrmlNode* anchor);
    void Camera(const CVrmlNode& viewpoint, const CVrmlNode* ext, CGroupNode& parent);
    // One face set of the shapes: read as the standard nodes say, or, with our extension's
    // entry ext, as the faces it lists.
    void Faceset(const std::vector<const CVrmlNode*>& shapes, const CVrmlNode* ext, CGroupNode& parent);
    // The parts of the extension's read: a shape's geometry, then for each face entry its
    // attributes and its contours, taken from the entry or from the shape's next points.
    void ReadShapeData(const CVrmlNode& shape, CShapeData& data);
    // The first token is the index of the shape the face draws from, and the others are read by
    // ReadFaceEntry. The caller owns the face.
    std::unique_ptr<CFace> ExtFace(const std::vector<std::string_view>& tokens, std::vector<CShapeData>& shapes,
                                   size_t line);
    void ReadFaceEntry(const std::vector<std::string_view>& tokens, const CShapeData& s, CFaceEntry& entry,
                       CFace& face, size_t line);
    void TakeContours(CFaceEntry& entry, CShapeData& s, CFace& face, size_t line);
    void TakeOwnPolygon(CFaceEntry& entry, CShapeData& s, CFace& face, size_t line);
    std::optional<std::string> SoundOf(const CVrmlNode& sound, bool resolve);

    // Typed field access: the default when the field is absent; a field of the wrong shape
    // is reported and the default used.
    bool Numbers(const CVrmlNode& node, std::string_view name, double* out, size_t count);
    std::optional<std::string> String(const CVrmlNode& node, std::string_view name);
    // Names and texts as the program keeps them: our own files hold exactly what was written;
    // other programs' are decoded leniently.
    std::string Text(std::string_view bytes) const { return m_ext ? std::string(bytes) : DecodeLenientText(bytes); }
    // The handle carries one reference, which the caller must hand on or release. The url is taken
    // relative to the file being read at the moment.
    TextureHandle AcquireUrl(std::string_view url)
    {
        const std::string name = PathFromUrl(url, m_scenePath, false);
        return m_cache.Acquire(name, m_scenePath.string());
    }

    CReadReport& m_report;
    // The file being read now, not always the world: Inline switches it and puts it back, since
    // urls are resolved against it.
    fs::path m_scenePath;
    CTextureCache& m_cache;
    // Whether the "vx" entries count. It is set once for the whole build, so an Inline file
    // follows the world's setting whatever mark it carries itself.
    bool m_ext;
    // What Spend may still use up. Each Inline file adds its own size.
    size_t m_budget;
    // Null unless the target is the root; title, summary and music are then passed over, as only
    // the root has a place for them.
    CRootNode* m_root = nullptr;
    bool m_worldInfoTaken = false;
    CVrmlShapeReader m_shapes;  // the standard nodes' mapping, with the caps of the whole read
    CVrmlDocument& m_doc;       // Inline files are parsed into it
    CVrmlFileSource& m_files;
    std::vector<fs::path> m_reading;  // the world and the Inline files being read, outermost first
};

// False means out was not touched, so callers fill in the default first and may ignore the result.
// An absent field is silent, while one with the wrong count, or with nodes or strings in it, is
// reported.
bool CBuilder::Numbers(const CVrmlNode& node, std::string_view name, double* out, size_t count)
{
    const CVrmlField* f = node.Find(name);
    if (!f)
        return false;
    if (f->numbers.size() != count || f->HasNodes() || !f->strings.empty()) {
        m_report.Recoverable(f->line, "the field '" + std::string(name) + "' needs " + std::to_string(count) +
                                          " numbers; its value is ignored");
        return false;
    }
    for (size_t i = 0; i < count; ++i)
        out[i] = f->numbers[i];
    return true;
}

// Only the first string counts, also for a list of urls. An empty list gives nullopt without a
// message, as it is a valid value; "title 5" is reported.
std::optional<std::string> CBuilder::String(const CVrmlNode& node, std::string_view name)
{
    const CVrmlField* f = node.Find(name);
    if (!f)
        return std::nullopt;
    if (f->strings.empty()) {
        if (!f->bracketed)
            m_report.Recoverable(f->line, "the field '" + std::string(name) + "' needs a string; its value is ignored");
        return std::nullopt;
    }
    return Text(UnescapeVrmlString(f->strings[0]));
}

// Gives the path of the Sound's clip. A Sound without a single AudioClip, or a clip without urls,
// is passed over silently; a message is given only when urls exist and none of them is local.
std::optional<std::string> CBuilder::SoundOf(const CVrmlNode& sound, bool resolve)
{
    const CVrmlField* source = sound.Find("source");
    if (!source || source->nodes.size() != 1 || !source->nodes[0] || source->nodes[0]->type != "AudioClip")
        return std::nullopt;
    const CVrmlField* urls = source->nodes[0]->Find("url");
    if (!urls || urls->strings.empty())
        return std::nullopt;
    const auto url = FirstLocalUrl(urls->strings);
    if (!url) {
        m_report.Recoverable(urls->line, "no url of the AudioClip names a local file (files are never fetched); "
                                         "the sound is skipped");
        return std::nullopt;
    }
    return PathFromUrl(*url, m_scenePath, resolve);
}

// Handles the nodes that mean something special at the top level (WorldInfo, Sound and Shape) and
// passes the rest to Child. Inline files met on the way are parsed into the same document, but
// their top-level nodes go to a list of their own, so doc.roots does not change while it is
// walked.
void CBuilder::Build(const CVrmlDocument& doc, CGroupNode& target)
{
    if (target.GetType() == kNodeRoot)
        m_root = static_cast<CRootNode*>(&target);
    std::vector<const CVrmlNode*> shapes;
    for (const CVrmlNode* node : doc.roots) {
        if (node->type == "WorldInfo") {
            // Our own WorldInfo nodes are skipped even when the extension is not honoured;
            // otherwise the second build could take the mark for the scene's title and summary.
            if (node->defName == "Vireon_Scene" || MarkVersion(*node) || ExtOf(*node))
                continue;
            const CVrmlField* info = node->Find("info");
            if (m_root && !m_worldInfoTaken) {
                // Set before the fields are looked at, so a first WorldInfo without a title still
                // shuts out the later ones.
                m_worldInfoTaken = true;  // the first WorldInfo gives the title and summary
                if (node->Find("title"))
                    m_root->SetTitleText(String(*node, "title"));
                // The strings become the lines of the summary: "a" and "b" give "a", CR LF, "b",
                // with no break at the end. An empty list sets an empty summary, while an absent
                // field leaves the summary alone.
                if (info) {
                    std::string summary;
                    for (size_t i = 0; i < info->strings.size(); ++i) {
                        if (i)
                            summary += "\r\n";
                        summary += Text(UnescapeVrmlString(info->strings[i]));
                    }
                    m_root->SetSummaryText(summary);
                }
            }
            continue;
        }
        if (node->type == "Sound") {
            // A sound outside every object is the scene's background music.
            // In another program's world only a MIDI clip can be that, and the first one wins.
            std::optional<std::string> midi = m_root ? SoundOf(*node, true) : std::nullopt;
            const bool music = midi && (m_ext || (IsMidiFileName(*midi) && !m_root->GetMidiFile()));
            if (music)
                m_root->ExchangeMidiFile(midi);
            else if (!m_ext)
                m_report.Recoverable(node->line, "a Sound outside every object that is not the first MIDI clip "
                                                 "is not read; skipped");
            continue;
        }
        if (node->type == "Shape") {
            shapes.push_back(node);
            continue;
        }
        Child(*node, target, 1);
        ReleaseBuilt(*node);
    }
    // All top-level shapes, side by side or not, form one face set that comes after the other new
    // nodes. This differs from Children, which puts the face set where the first shape stood.
    if (!shapes.empty())
        Faceset(shapes, nullptr, target);
    // Only now can the numbers go, since Faceset reads all the shapes together.
    for (const CVrmlNode* shape : shapes)
        ReleaseBuilt(*shape);
}

void CBuilder::Children(const CVrmlField* children, CGroupNode& parent, int depth, CPositNode* posit)
{
    if (!children)
        return;
    // Shapes side by side make one face set, placed where the first of them stands.
    std::vector<const CVrmlNode*> shapes;
    const CVrmlNode* facesExt = nullptr;
    // The last node built before the first shape was met, or null when the parent had no children
    // then. It is noted at once because the later siblings are appended before the face set is
    // built.
    CSceneNode* shapesAfter = nullptr;
    for (const CVrmlNode* node : children->nodes) {
        if (!node)
            continue;
        if (node->type == "Shape") {
            if (shapes.empty())
                shapesAfter = parent.GetChildren().GetTail();
            shapes.push_back(node);
            continue;
        }
        if (node->type == "WorldInfo") {
            if (const CVrmlNode* ext = ExtOf(*node); ext && m_ext) {
                // Only the face entries matter here. Transform has already read "vx posit" and "vx
                // picture" before it calls this method.
                if (UnescapeVrmlString(ext->Find("info")->strings[0]) == "vx faces")
                    facesExt = ext;
            }
            continue;
        }
        if (node->type == "TouchSensor")
            continue;  // ours plays an object's sound on a click; nothing to keep
        if (node->type == "Sound") {
            if (posit) {
                if (auto file = SoundOf(*node, true)) {
                    // An object holds one sound, so the first one that gives a file wins.
                    if (posit->GetSound())
                        m_report.Recoverable(node->line, "an object has a second Sound; it is dropped");
                    else
                        posit->SetSound(*file);
                }
            } else {
                m_report.Recoverable(node->line, "a Sound outside an object is not read; skipped");
            }
            continue;
        }
        Child(*node, parent, depth);
    }
    if (!shapes.empty()) {
        // Faceset appends at the tail, so the count tells whether there is a new node to move.
        const size_t before = static_cast<size_t>(parent.GetChildren().GetCount());
        Faceset(shapes, facesExt, parent);
        if (static_cast<size_t>(parent.GetChildren().GetCount()) > before) {
            CSceneNode* faceset = parent.GetChildren().GetTail();
            parent.GetChildren().Remove(faceset);
            // For the siblings T, Shape, U, Shape the list is T, U, F once the face set F is
            // built. F is taken out, T is found at 0, and F goes in at 1, giving T, F, U. Without
            // a node before the shapes it goes to the front.
            const int at = shapesAfter ? parent.GetChildren().Find(shapesAfter) + 1 : 0;
            parent.GetChildren().InsertAt(faceset, at);
        }
    } else if (facesExt) {
        // The entry lists faces but no shapes stand beside it to supply their points, so the data
        // no longer fits.
        Mismatch(facesExt->line);
    }
}

// Common entry for a child node of any type. The depth and budget checks stand here so that they
// cover every reader, including those reached through Switch, Anchor or Inline.
void CBuilder::Child(const CVrmlNode& node, CGroupNode& parent, int depth)
{
    if (depth > kMaxBuildDepth)
        m_report.Fatal(node.line, "nodes are nested too deeply");
    // Charged for each visit, not for each node parsed: a Group of ten Transforms used a hundred
    // times costs 1100.
    Spend(1, node.line);
    using Reader = void (CBuilder::*)(const CVrmlNode&, CGroupNode&, int);
    // A type listed without a reader is dropped silently, and one not listed at all gets a
    // message. A new child node type therefore needs a row here.
    struct CRow {
        std::string_view type;
        Reader read;  // null: passed over without a message
    };
    // What the nodes without a reader describe (lights, fog, navigation, the background,
    // sensors, interpolators, scripts) has no place in the scene graph, and the background is
    // the 3D view's own setting, which a file must not change. A WorldInfo below the top level
    // is our extension's (read by its parent) or says nothing the scene keeps.
    static constexpr CRow kRows[] = {
        {"Transform", &CBuilder::PlainTransform},
        // Billboard's axis and Collision's proxy have no place in the graph.
        {"Group", &CBuilder::GroupNode},
        {"Billboard", &CBuilder::GroupNode},
        {"Collision", &CBuilder::GroupNode},
        {"Switch", &CBuilder::Choice},
        {"LOD", &CBuilder::Choice},
        {"Inline", &CBuilder::Inline},
        {"Anchor", &CBuilder::Anchor},
        {"Viewpoint", &CBuilder::Viewpoint},
        {"Shape", &CBuilder::Shape},
        {"WorldInfo", nullptr},
        {"DirectionalLight", nullptr},
        {"PointLight", nullptr},
        {"SpotLight", nullptr},
        {"Fog", nullptr},
        {"NavigationInfo", nullptr},
        {"Background", nullptr},
        {"TimeSensor", nullptr},
        {"Script", nullptr},
        {"ProximitySensor", nullptr},
        {"VisibilitySensor", nullptr},
        {"CylinderSensor", nullptr},
        {"PlaneSensor", nullptr},
        {"SphereSensor", nullptr},
        {"TouchSensor", nullptr},
        {"ColorInterpolator", nullptr},
        {"CoordinateInterpolator", nullptr},
        {"NormalInterpolator", nullptr},
        {"OrientationInterpolator", nullptr},
        {"PositionInterpolator", nullptr},
        {"ScalarInterpolator", nullptr},
    };
    for (const CRow& row : kRows) {
        if (row.type != node.type)
            continue;
        if (row.read)
            (this->*row.read)(node, parent, depth);
        return;
    }
    // The type name comes from the file and may be very long, so the message shows 40 characters
    // at most.
    m_report.Recoverable(node.line, std::string(node.isProtoInstance ? "the prototype instance '" : "the node '") +
                                        std::string(node.type.substr(0, 40)) + "' is not read; skipped");
}

void CBuilder::Choice(const CVrmlNode& node, CGroupNode& parent, int depth)
{
    // Switch shows its chosen child only, LOD its first level.
    const bool isSwitch = node.type == "Switch";
    const CVrmlField* list = node.Find(isSwitch ? "choice" : "level");
    // -1 is the VRML default of whichChoice and shows nothing. It also stays in force when the
    // field is malformed, since Numbers then leaves it alone.
    double which = isSwitch ? -1 : 0;
    if (isSwitch)
        Numbers(node, "whichChoice", &which, 1);
    // The range is checked while the number is still a double, because converting a negative or
    // huge value to size_t is undefined; NaN fails the first comparison. A fraction is cut off, so
    // 1.7 picks child 1. A chosen NULL shows nothing.
    if (list && which >= 0 && which < static_cast<double>(list->nodes.size()) && list->nodes[size_t(which)]) {
        const CVrmlNode& chosen = *list->nodes[size_t(which)];
        // The chosen shape has no siblings to join, so it gets a face set of its own.
        if (chosen.type == "Shape")
            Faceset({&chosen}, nullptr, parent);
        else
            Child(chosen, parent, depth + 1);
    }
}

// An Anchor around a single Transform is read as one object with a link, not as an object inside
// another.
void CBuilder::Anchor(const CVrmlNode& node, CGroupNode& parent, int depth)
{
    const CVrmlField* children = node.Find("children");
    if (children && children->nodes.size() == 1 && children->nodes[0] && children->nodes[0]->type == "Transform") {
        Transform(*children->nodes[0], parent, depth + 1, &node);
        return;
    }
    // A link around anything else: an object at the origin holding it.
    Transform(node, parent, depth, &node);
}

// Builds one object, or a picture when the extension says so. The standard fields are read first
// and the extension's entries second, so the entries win where both give a name or a frame.
void CBuilder::Transform(const CVrmlNode& node, CGroupNode& parent, int depth, const CVrmlNode* anchor)
{
    const CVrmlField* children = node.Find("children");
    std::vector<std::string> ext;
    if (m_ext && children)
        for (const CVrmlNode* c : children->nodes)
            if (c && ExtOf(*c)) {
                // Entries of other kinds are left to the readers they belong to. If several match,
                // the last one counts.
                const auto entries = ExtEntries(*c);
                if (entries[0] == "vx posit" || entries[0] == "vx picture")
                    ext = entries;
            }
    const bool picture = !ext.empty() && ext[0] == "vx picture";
    // A picture is a kind of object, so everything below fills either through the same pointer;
    // only the picture's own keys need the cast.
    std::unique_ptr<CPositNode> posit = picture ? std::make_unique<CPictureNode>() : std::make_unique<CPositNode>();
    CVrmlTransform t;
    double v[4];
    if (&node != anchor) {
        if (Numbers(node, "translation", v, 3))
            t.translation = {v[0], v[1], v[2]};
        if (Numbers(node, "rotation", v, 4))
            std::copy(v, v + 4, t.rotation);
        if (Numbers(node, "scale", v, 3))
            t.scale = {v[0], v[1], v[2]};
        if (Numbers(node, "scaleOrientation", v, 4))
            std::copy(v, v + 4, t.scaleOrientation);
    }
    CFrame frame = ComposeTransform(t);
    if (&node != anchor && Numbers(node, "center", v, 3)) {
        const CVector3 c{v[0], v[1], v[2]};
        // VRML turns and scales about the center c, so a point p goes to O + c + M(p - c), M
        // having the columns X, Y and Z. The constant part is the new origin. With c = (1, 0, 0)
        // and a half turn about z, X is (-1, 0, 0) and the origin moves by (2, 0, 0), which leaves
        // c itself in place.
        frame.O = frame.O + c - (frame.X * c.x + frame.Y * c.y + frame.Z * c.z);
    }
    if (!node.defName.empty() && &node != anchor)
        posit->SetName(Text(node.defName));
    // Entry 0 is the kind and is skipped. An entry with an unknown key or the wrong number of
    // tokens is ignored; only a frame whose numbers do not parse counts as a mismatch.
    for (size_t i = 1; i < ext.size(); ++i) {
        const std::vector<std::string_view> tokens = SplitTokens(ext[i]);
        if (tokens.empty())
            continue;
        if (tokens[0] == "n" && tokens.size() == 2) {
            // Replaces the name taken from DEF, which cannot hold every character that a name may
            // have.
            posit->SetName(DecodeToken(tokens[1]));
        } else if (tokens[0] == "f" && tokens.size() == 13) {
            if (!ParseFrameTokens(tokens, frame))
                Mismatch(node.line);
        } else if (picture && tokens[0] == "fr") {
            auto* pic = static_cast<CPictureNode*>(posit.get());
            // The order of the tokens is the order of the frames. A "-" keeps the place of a frame
            // without a texture, so that the later ones do not move up.
            for (size_t k = 1; k < tokens.size(); ++k)
                pic->AppendFrameHandle(tokens[k] == "-" ? nullptr : AcquireUrl(DecodeToken(tokens[k])));
        } else if (picture && tokens[0] == "po" && tokens.size() == 2) {
            int32_t value = 0;
            if (ParseInt(tokens[1], value))
                static_cast<CPictureNode*>(posit.get())->SetPlayOrderField(value);
        } else if (picture && tokens[0] == "pin" && tokens.size() == 2) {
            int32_t value = 0;
            if (ParseInt(tokens[1], value))
                static_cast<CPictureNode*>(posit.get())->SetPinnedField(value);
        }
    }
    posit->SetFrame(frame);
    posit->SetSavedFrame(frame);
    if (anchor) {
        const auto url = String(*anchor, "url");
        const auto description = String(*anchor, "description");
        posit->SetUrl(url, description);
    }
    // The plain pointer is taken before ownership moves to the parent. The object is attached
    // before its children are built so that, when a mismatch is thrown from below, it hangs in the
    // tree and is deleted with the rest.
    CPositNode* raw = posit.get();
    AppendChildUnrecorded(parent, std::move(posit));
    Children(children, *raw, depth + 1, raw);
}

// Reads another file in place of the node and puts its top-level nodes into a new group. Every
// failure up to the header check is reported and leaves the scene as it was, without an empty
// group.
void CBuilder::Inline(const CVrmlNode& node, CGroupNode& parent, int depth)
{
    const CVrmlField* urls = node.Find("url");
    if (!urls || urls->strings.empty())
        return;
    const std::optional<std::string> url = FirstLocalUrl(urls->strings);
    if (!url) {
        m_report.Recoverable(urls->line, "no url of the Inline names a local file (files are never fetched); skipped");
        return;
    }
    const fs::path path = ResolveLocalUrl(*url, m_scenePath);
    const std::string name = "'" + path.filename().string().substr(0, 60) + "'";
    // Only files still open count, so the same file may be used twice side by side but not inside
    // itself.
    if (std::find(m_reading.begin(), m_reading.end(), path) != m_reading.end()) {
        m_report.Recoverable(urls->line, "the Inline file " + name + " is already being read (a cycle); skipped");
        return;
    }
    // The list includes the world, so its size is the depth that the new file would have: 1 for an
    // Inline in the world itself. A depth equal to the limit is still read.
    if (m_reading.size() > static_cast<size_t>(kMaxVrmlFileDepth)) {
        m_report.Recoverable(urls->line, "the Inline file " + name + " lies more than " +
                                             std::to_string(kMaxVrmlFileDepth) + " files deep; skipped");
        return;
    }
    std::string text, reason;
    if (!LoadVrmlFile(m_files, path, text, reason)) {
        m_report.Recoverable(urls->line, "the Inline file " + name + " is not read (" + reason + "); skipped");
        return;
    }
    if (!HasVrmlHeader(text)) {
        m_report.Recoverable(urls->line, "the Inline file " + name + " is not a VRML 2.0 file; skipped");
        return;
    }
    // The budget was set from the world's text alone. Without this, a small world pulling in a
    // large file would run out.
    m_budget += text.size();
    // The parsed nodes hold views into the text, so it must live as long as the document. A deque
    // does not move its elements when it grows, so views into earlier files stay valid too.
    const std::string& kept = m_doc.texts.emplace_back(std::move(text));

    // The file's own references resolve against its own path, and its messages name it.
    const std::string outerName = m_report.ExchangeFileName(path.filename().string());
    // The path, the shape reader's path, the list of open files and the report's file name are
    // switched together and put back together at the end. If one were left behind, later urls
    // would resolve against the wrong file or messages would name it.
    const fs::path outerPath = m_scenePath;
    m_scenePath = path;
    m_shapes.SetScenePath(path);
    m_reading.push_back(path);
    // A made-up field, so that Children can treat the file's top level like the child list of a
    // group. It lives only for this call; the nodes it points to belong to the document.
    CVrmlField children;
    // The new file is already in the list, so the depth is one less than its size: 1 for an Inline
    // in the world, which itself is parsed with 0.
    const CVrmlParseContext context{path, &m_files, static_cast<int>(m_reading.size()) - 1};
    ParseVrml(VrmlBodyText(kept), m_doc, m_report, context, children.nodes);
    auto group = std::make_unique<CGroupNode>();
    CGroupNode* raw = group.get();
    AppendChildUnrecorded(parent, std::move(group));
    // There is no object here, so a Sound at the file's top level is reported and not read.
    Children(&children, *raw, depth + 1, nullptr);
    m_reading.pop_back();
    m_scenePath = outerPath;
    m_shapes.SetScenePath(outerPath);
    m_report.ExchangeFileName(outerName);
}

// In a marked file a group may stand for a call node, a camera or a face set, and the first entry
// of one of these kinds decides. Without one, it becomes an ordinary group.
void CBuilder::GroupNode(const CVrmlNode& node, CGroupNode& parent, int depth)
{
    const CVrmlField* children = node.Find("children");
    if (m_ext && children) {
        for (const CVrmlNode* c : children->nodes) {
            if (!c || !ExtOf(*c))
                continue;
            const auto entries = ExtEntries(*c);
            if (entries[0] == "vx call") {
                // The call node takes the place of the whole group, whose other children are not
                // read.
                AppendChildUnrecorded(parent, std::make_unique<CCallNode>());
                return;
            }
            if (entries[0] == "vx camera") {
                // The camera starts from the group's first Viewpoint and the entry then corrects
                // it. An entry without a Viewpoint beside it no longer describes this group.
                for (const CVrmlNode* vp : children->nodes)
                    if (vp && vp->type == "Viewpoint") {
                        Camera(*vp, c, parent);
                        return;
                    }
                Mismatch(c->line);
            }
            if (entries[0] == "vx faces") {
                std::vector<const CVrmlNode*> shapes;
                for (const CVrmlNode* s : children->nodes)
                    if (s && s->type == "Shape")
                        shapes.push_back(s);
                    else if (s && s != c)
                        Mismatch(s->line);
                Faceset(shapes, c, parent);
                return;
            }
        }
    }
    auto group = std::make_unique<CGroupNode>();
    CGroupNode* raw = group.get();
    AppendChildUnrecorded(parent, std::move(group));
    Children(children, *raw, depth + 1, nullptr);
}

// Starts from the VRML defaults for a Viewpoint, then applies the standard fields, and last the
// extension's entries if ext is given.
void CBuilder::Camera(const CVrmlNode& viewpoint, const CVrmlNode* ext, CGroupNode& parent)
{
    auto camera = std::make_unique<CCameraNode>();
    double position[3] = {0, 0, 10}, orientation[4] = {0, 0, 1, 0}, fov = kDefaultFieldOfView;
    Numbers(viewpoint, "position", position, 3);
    Numbers(viewpoint, "orientation", orientation, 4);
    Numbers(viewpoint, "fieldOfView", &fov, 1);
    CFrame frame;
    frame.O = {position[0], position[1], position[2]};
    AxisAngleToMatrix(orientation, frame.X, frame.Y, frame.Z);
    bool inRange = true;
    double angle = ViewpointFieldOfView(fov, inRange);
    if (!inRange)
        m_report.Recoverable(viewpoint.line, "a Viewpoint's fieldOfView lies outside (0, pi); the default pi/4 is used");
    if (ext) {
        // Entry 0, the kind, needs no skipping, since its first token "vx" matches neither key.
        // "f" replaces the whole frame, and "a" the angle worked out from fieldOfView.
        for (const std::string& entry : ExtEntries(*ext)) {
            const auto tokens = SplitTokens(entry);
            if (tokens.size() == 13 && tokens[0] == "f") {
                if (!ParseFrameTokens(tokens, frame))
                    Mismatch(ext->line);
            } else if (tokens.size() == 2 && tokens[0] == "a") {
                if (!ParseNumberText(tokens[1], angle))
                    Mismatch(ext->line);
            }
        }
    }
    camera->SetFrame(frame);
    camera->SetViewAngle(angle);
    if (auto name = String(viewpoint, "description"))
        camera->SetName(*name);
    AppendChildUnrecorded(parent, std::move(camera));
}

// The colour of a shape's polygon as another program sees it: its colour by index, else the
// material. Indices are checked as doubles before they become positions.
CColorRGB PolygonColor(const CShapeData& s, size_t polygon)
{
    // With a colour per face and no usable colorIndex, polygon n takes colour n. With a colour per
    // vertex, the polygon's first coordinate index picks the colour.
    double ci = static_cast<double>(polygon);
    if (s.colorPerVertex)
        ci = s.index[s.polygons[polygon].first];
    else if (polygon < s.colorIndex.size() && s.colorIndex[polygon] >= 0)
        ci = s.colorIndex[polygon];
    // The last of the three numbers must exist: with two colours, six numbers, index 1 ends at 5
    // and passes, while index 2 would end at 8 and gives the material. The negated comparison also
    // catches NaN.
    if (s.colors.empty() || !(ci >= 0) || ci * 3 + 2 >= static_cast<double>(s.colors.size()))
        return s.material;
    const size_t at = static_cast<size_t>(ci) * 3;
    return {ColorByte(s.colors[at]), ColorByte(s.colors[at + 1]), ColorByte(s.colors[at + 2])};
}

// The caller must have checked that i is below a third of the number of coordinates.
CVector3 ShapePoint(const CShapeData& s, size_t i)
{
    return CVector3{s.points[i * 3], s.points[i * 3 + 1], s.points[i * 3 + 2]};
}

// The face set is attached to the parent before it is filled, so that a mismatch thrown while
// reading faces leaves it where the cleanup finds it.
void CBuilder::Faceset(const std::vector<const CVrmlNode*>& shapeNodes, const CVrmlNode* ext, CGroupNode& parent)
{
    auto facesetNode = std::make_unique<CFacesetNode>();
    CFacesetNode& faceset = *facesetNode;
    AppendChildUnrecorded(parent, std::move(facesetNode));
    if (!ext) {
        for (const CVrmlNode* shape : shapeNodes)
            m_shapes.AppendShape(*shape, faceset);
        return;
    }
    std::vector<CShapeData> shapes(shapeNodes.size());
    // Gives back each shape's texture reference on every way out, including a thrown mismatch.
    // Faces that show the texture hold references of their own by then.
    struct Releaser {
        std::vector<CShapeData>& shapes;
        CTextureCache& cache;
        ~Releaser()
        {
            for (CShapeData& s : shapes)
                if (s.texture)
                    cache.Release(s.texture);
        }
    } releaser{shapes, m_cache};
    // All shapes are read before the first face, as an entry may name any of them by its index.
    for (size_t i = 0; i < shapeNodes.size(); ++i)
        ReadShapeData(*shapeNodes[i], shapes[i]);

    // Our extension: one entry per face, in the face set's order; together they use every
    // point and polygon of the shapes.
    const auto entries = ExtEntries(*ext);
    for (size_t e = 1; e < entries.size(); ++e)
        faceset.GetFaces().AddTail(ExtFace(SplitTokens(entries[e]), shapes, ext->line).release());
    // Leftovers mean that geometry was added which no entry knows of: with 12 coordinates there
    // are 4 points, and if the faces took only 3 the entries no longer describe the shape.
    for (const CShapeData& s : shapes)
        if (s.pointsUsed != s.points.size() / 3 || s.polygonsUsed != s.polygons.size())
            Mismatch(ext->line);
}

// Copies what the faces need into data. Parts that are absent keep their defaults, so a shape
// without geometry has no points and no polygons for a face to take.
void CBuilder::ReadShapeData(const CVrmlNode& shape, CShapeData& data)
{
    if (const CVrmlField* app = shape.Find("appearance"); app && app->nodes.size() == 1 && app->nodes[0]) {
        const CVrmlNode& appearance = *app->nodes[0];
        if (const CVrmlField* tex = appearance.Find("texture");
            tex && tex->nodes.size() == 1 && tex->nodes[0] && tex->nodes[0]->type == "ImageTexture") {
            if (auto url = String(*tex->nodes[0], "url"))
                data.texture = AcquireUrl(*url);
        }
        if (const CVrmlField* mat = appearance.Find("material"); mat && mat->nodes.size() == 1 && mat->nodes[0]) {
            double c[3];
            if (Numbers(*mat->nodes[0], "diffuseColor", c, 3))
                data.material = {ColorByte(c[0]), ColorByte(c[1]), ColorByte(c[2])};
        }
    }
    const CVrmlField* geometry = shape.Find("geometry");
    if (!geometry || geometry->nodes.size() != 1 || !geometry->nodes[0])
        return;
    const CVrmlNode& ifs = *geometry->nodes[0];
    if (ifs.type != "IndexedFaceSet") {
        Mismatch(ifs.line);
        m_report.Recoverable(ifs.line, "the geometry '" + std::string(ifs.type.substr(0, 40)) +
                                           "' is not read; skipped");
        return;
    }
    // Gives a field of the node held in another field, or null when that node is absent, NULL or
    // of another type, so one test covers all these cases.
    auto nodeField = [&](std::string_view name, std::string_view type, std::string_view inner) -> const CVrmlField* {
        const CVrmlField* f = ifs.Find(name);
        if (!f || f->nodes.size() != 1 || !f->nodes[0] || f->nodes[0]->type != type)
            return nullptr;
        return f->nodes[0]->Find(inner);
    };
    if (const CVrmlField* p = nodeField("coord", "Coordinate", "point")) {
        data.points = p->numbers;
        if (data.points.size() % 3) {
            Mismatch(p->line);
            m_report.Recoverable(p->line, "the coordinates are not in threes; the last ones are ignored");
            data.points.resize(data.points.size() / 3 * 3);
        }
    }
    if (const CVrmlField* c = nodeField("color", "Color", "color")) {
        data.colors = c->numbers;
        // Rounds down to whole colours: 7 numbers become 6.
        data.colors.resize(data.colors.size() / 3 * 3);
    }
    data.colorPerVertex = ReadVrmlBool(m_report, ifs, "colorPerVertex", true);
    if (const CVrmlField* t = nodeField("texCoord", "TextureCoordinate", "point")) {
        data.uvs = t->numbers;
        data.uvs.resize(data.uvs.size() / 2 * 2);
    }
    if (const CVrmlField* ci = ifs.Find("colorIndex"))
        data.colorIndex = ci->numbers;
    // Charged for each reading, so a large shape used many times pays for its points every time.
    Spend(data.points.size() / 3, ifs.line);
    if (const CVrmlField* idx = ifs.Find("coordIndex")) {
        data.index = idx->numbers;
        size_t start = 0;
        // Any negative index ends a polygon, and the step past the end closes a last one that has
        // no such mark. 0 1 2 -1 3 4 5 gives the ranges 0 to 3 and 4 to 7. Two marks in a row give
        // no empty polygon.
        for (size_t k = 0; k <= data.index.size(); ++k)
            if (k == data.index.size() || data.index[k] < 0) {
                if (k > start)
                    data.polygons.emplace_back(start, k);
                start = k + 1;
            }
    }
}

// The attributes are read first because they decide where the vertices come from. The colour is
// set after the vertices are taken, as that step fills it from the shape when the entry names
// none.
std::unique_ptr<CFace> CBuilder::ExtFace(const std::vector<std::string_view>& tokens, std::vector<CShapeData>& shapes,
                                         size_t line)
{
    size_t si = 0;
    if (tokens.empty() || !ParseInt(tokens[0], si) || si >= shapes.size())
        Mismatch(line);
    CShapeData& s = shapes[si];
    auto face = std::make_unique<CFace>();
    CFaceEntry entry;
    ReadFaceEntry(tokens, s, entry, *face, line);
    if (!entry.exact.empty() || !entry.sizes.empty())
        TakeContours(entry, s, *face, line);
    else
        TakeOwnPolygon(entry, s, *face, line);
    face->m_appearance.color = entry.color;
    if (s.texture && entry.ownTexture) {
        // The face needs a reference of its own, since Faceset releases the shape's. The exchange
        // leaves the face's former texture in h, for example one set by a "t" key, and that must
        // be released.
        TextureHandle h = m_cache.AddRef(s.texture);
        face->m_appearance.ExchangeTexture(h);
        if (h)
            m_cache.Release(h);
    }
    // A face with four outer vertices costs 5.
    Spend(1 + face->m_outer.m_vertices.size(), line);
    return face;
}

// The keys may come in any order, and a repeated key overrides the earlier one, except "c", whose
// counts add up. Tokens without "=" and unknown keys are ignored.
void CBuilder::ReadFaceEntry(const std::vector<std::string_view>& tokens, const CShapeData& s, CFaceEntry& entry,
                             CFace& face, size_t line)
{
    std::vector<double> values;
    for (size_t k = 1; k < tokens.size(); ++k) {
        const std::string_view tk = tokens[k];
        // Splits at the first "=", so the value may contain more of them.
        const size_t eq = tk.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string_view key = tk.substr(0, eq), value = tk.substr(eq + 1);
        if (key == "nt") {
            entry.ownTexture = false;  // shows its picture's frame, holds no texture itself
        } else if (key == "p") {
            if (!ParseInt(value, entry.polygons) || entry.polygons < 0)
                Mismatch(line);
        } else if (key == "c") {
            for (std::string_view part : SplitCommas(value)) {
                size_t n = 0;
                // Only a coarse limit against absurd counts; TakeContours compares their sum with
                // the vertices at hand.
                if (!ParseInt(part, n) || n > s.points.size() + entry.exact.size() + 1000000)
                    Mismatch(line);
                entry.sizes.push_back(n);
            }
        } else if (key == "v") {
            if (!ParseDoubles(value, entry.exact, 0))
                Mismatch(line);
        } else if (key == "m") {
            if (!ParseDoubles(value, values, 15))
                Mismatch(line);
            auto mapping = std::make_unique<TextureMapping>();
            for (int i = 0; i < 3; ++i) {
                // The fifteen numbers are three points of five each, so point 1 takes numbers 5 to
                // 9. The last two of each are narrowed to float.
                const double* d = &values[static_cast<size_t>(i) * 5];
                mapping->points[i] = {d[0], d[1], d[2], static_cast<float>(d[3]), static_cast<float>(d[4])};
            }
            face.m_pMapping = std::move(mapping);
        } else if (key == "t") {
            TextureHandle h = AcquireUrl(DecodeToken(value));
            face.m_appearance.ExchangeTexture(h);
            if (h)
                m_cache.Release(h);
        } else if (key == "c2" || key == "col") {
            const auto parts = SplitCommas(value);
            int c[4] = {0, 0, 0, 0};
            // Both keys start with three colour bytes. "c2" has a fourth number, its on flag:
            // "c2=255,0,0,1" sets the second colour to red and the flag to 1.
            const size_t want = key == "c2" ? 4 : 3;
            if (parts.size() != want)
                Mismatch(line);
            for (size_t i = 0; i < parts.size() && i < 4; ++i)
                if (!ParseInt(parts[i], c[i]) || c[i] < 0 || c[i] > 255)
                    Mismatch(line);
            const CColorRGB rgb{static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[2])};
            if (key == "c2") {
                face.m_appearance.color2 = rgb;
                face.m_appearance.color2On = static_cast<uint8_t>(c[3]);
            } else {
                entry.hasColor = true;
                entry.color = rgb;
            }
        } else if (key == "k") {
            const auto parts = SplitCommas(value);
            int on = 0;
            if (parts.size() != 2 || parts[0].size() != 16 || !ParseInt(parts[1], on))
                Mismatch(line);
            for (size_t i = 0; i < 8 && parts[0].size() == 16; ++i) {
                // Each pair of hex digits is one byte of the mask, "0a" giving 10. The byte is
                // reset for every pair, so one that does not parse gives 0 and not the value
                // before it.
                unsigned byte = 0;
                std::from_chars(parts[0].data() + i * 2, parts[0].data() + i * 2 + 2, byte, 16);
                face.m_appearance.mask[i] = static_cast<uint8_t>(byte);
            }
            face.m_appearance.maskOn = static_cast<uint8_t>(on);
        } else if (key == "x") {
            const auto parts = SplitCommas(value);
            if (parts.size() != 2 || !ParseInt(parts[0], face.m_appearance.extra1) ||
                !ParseInt(parts[1], face.m_appearance.extra2))
                Mismatch(line);
        } else if (key == "mv") {
            const auto parts = SplitCommas(value);
            if (parts.size() != 3 || !ParseInt(parts[0], face.m_motion[0]) || !ParseInt(parts[1], face.m_motion[1]) ||
                !ParseInt(parts[2], face.m_motion2))
                Mismatch(line);
        }
    }
}

// Builds the outer contour and the holes from the counts in the entry. The vertices come either
// from the entry itself, which leaves the shape's points unused, or from the shape's next points.
void CBuilder::TakeContours(CFaceEntry& entry, CShapeData& s, CFace& face, size_t line)
{
    size_t total = 0;
    for (size_t n : entry.sizes)
        total += n;
    std::vector<CVector3> vertices;
    if (!entry.exact.empty()) {
        // The counts 4 and 3 need 21 numbers. An entry with vertices but no counts also fails
        // here, as its total is 0.
        if (entry.exact.size() != total * 3)
            Mismatch(line);
        for (size_t i = 0; i < total; ++i)
            vertices.push_back({entry.exact[i * 3], entry.exact[i * 3 + 1], entry.exact[i * 3 + 2]});
    } else {
        // The total must fit in the points still left. The minimum keeps the unsigned subtraction
        // from wrapping.
        if (total > s.points.size() / 3 - std::min(s.points.size() / 3, s.pointsUsed))
            Mismatch(line);
        for (size_t i = 0; i < total; ++i)
            vertices.push_back(ShapePoint(s, s.pointsUsed + i));
        s.pointsUsed += total;
    }
    // The subtraction cannot wrap, because polygonsUsed grows only after a check like this one.
    // ReadFaceEntry has refused negative counts, so the conversion is exact.
    if (static_cast<size_t>(entry.polygons) > s.polygons.size() - s.polygonsUsed)
        Mismatch(line);
    // Must come before the counter moves on: the colour is that of the first polygon the face
    // stands for.
    if (entry.polygons > 0 && !entry.hasColor)
        entry.color = PolygonColor(s, s.polygonsUsed);
    s.polygonsUsed += static_cast<size_t>(entry.polygons);
    size_t at = 0;
    for (size_t c = 0; c < entry.sizes.size(); ++c) {
        // Cuts the vertices in order: with the counts 4 and 3 the outer contour gets vertices 0 to
        // 3 and the hole gets 4 to 6.
        std::vector<CVector3> contour(vertices.begin() + static_cast<long>(at),
                                      vertices.begin() + static_cast<long>(at + entry.sizes[c]));
        at += entry.sizes[c];
        if (c == 0) {
            face.m_outer.m_vertices = std::move(contour);
        } else {
            auto* hole = new CHole;
            hole->m_contour.m_vertices = std::move(contour);
            face.m_holes.AddTail(hole);
        }
    }
}

// For an entry that gives no vertices and no counts: the face is exactly the shape's next polygon.
void CBuilder::TakeOwnPolygon(CFaceEntry& entry, CShapeData& s, CFace& face, size_t line)
{
    if (entry.polygons != 1 || s.polygonsUsed >= s.polygons.size())
        Mismatch(line);
    const auto [first, last] = s.polygons[s.polygonsUsed];
    // The polygon must use the shape's next points in sequence: with 4 points used, a triangle has
    // to read 4 5 6. Any other order means that the points were shared or rearranged since the
    // entry was written.
    for (size_t k = first; k < last; ++k)
        if (s.index[k] != static_cast<double>(s.pointsUsed + (k - first)))
            Mismatch(line);
    // The indices may run in sequence and still point past the last coordinate, so this must be
    // checked before the points are read.
    if (s.pointsUsed + (last - first) > s.points.size() / 3)
        Mismatch(line);
    for (size_t k = first; k < last; ++k)
        face.m_outer.m_vertices.push_back(ShapePoint(s, s.pointsUsed + (k - first)));
    s.pointsUsed += last - first;
    if (!entry.hasColor)
        entry.color = PolygonColor(s, s.polygonsUsed);
    ++s.polygonsUsed;
}

} // namespace

// Reads the files that the world refers to from disk.
void ReadVrmlScene(std::string_view text, CGroupNode& target, const fs::path& scenePath, CTextureCache& cache,
                   CReadReport& report)
{
    ReadVrmlScene(text, target, scenePath, cache, report, DiskFileSource());
}

// Appends the scene to target and keeps the children it already has. The text must stay valid
// throughout, since the parsed nodes hold views into it.
void ReadVrmlScene(std::string_view text, CGroupNode& target, const fs::path& scenePath, CTextureCache& cache,
                   CReadReport& report, CVrmlFileSource& files)
{
    report.SetWhere(CReadReport::Where::Line);
    CVrmlDocument doc;
    ParseVrml(VrmlBodyText(text), doc, report, {scenePath, &files, 0}, doc.roots);
    // One root WorldInfo with a version of at least 1 is enough. Marks below the top level or in
    // Inline files do not count.
    bool marked = false;
    for (const CVrmlNode* node : doc.roots)
        if (const std::optional<int> version = MarkVersion(*node); version && *version >= 1)
            marked = true;
    // Marks where the new children begin, so that a failed build can be undone without touching
    // those that were there before.
    const size_t firstNew = static_cast<size_t>(target.GetChildren().GetCount());
    // The fixed part leaves room for very short files: 500 bytes of text give a budget of 1524.
    const size_t budget = text.size() + 1024;
    try {
        CBuilder builder(report, scenePath, cache, marked, budget, doc, files);
        builder.Build(doc, target);
    } catch (const CExtMismatch& mismatch) {
        // Drop what was built and read the standard nodes alone.
        while (static_cast<size_t>(target.GetChildren().GetCount()) > firstNew) {
            CSceneNode* last = target.GetChildren().GetTail();
            // Taken out of the list before it is deleted, so that the list does not keep a pointer
            // to a dead node.
            target.GetChildren().Remove(last);
            delete last;
        }
        report.Recoverable(mismatch.line, "the file was changed by another program: the program's own data in it "
                                          "no longer fits and is ignored");
        // The same document can be read again because the first build freed none of its numbers.
        // This builder has the full budget and does not honour the extension, so it cannot end in
        // another mismatch.
        CBuilder builder(report, scenePath, cache, false, budget, doc, files);
        builder.Build(doc, target);
    }
}
