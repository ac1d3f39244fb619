/*
 * Turns a scene tree into a comparable value made of record bytes and a text. Each snapshot
 * function goes through Snapshot, which writes the records into a stream, takes the bytes out,
 * lets Describe walk the tree for the text, and ends with the names from the stream's texture
 * table. The public variants differ only in how a texture handle is named and in whether free
 * cameras are skipped.
 */
#include "tests/support/SceneDump.h"

#include <sstream>

#include "model/CameraNode.h"
#include "model/FacesetNode.h"
#include "model/PositNode.h"
#include "model/SceneStream.h"

namespace vireon::test {

namespace {

// The quotes keep a missing text apart from an empty one and from the word itself: null, "" and
// "null" all print differently.
void PutText(std::ostringstream& out, const char* label, const std::optional<std::string>& text)
{
    out << ' ' << label << '=';
    if (text)
        out << '"' << *text << '"';
    else
        out << "null";
}

void PutFrame(std::ostringstream& out, const CFrame& f)
{
    for (const CVector3* v : {&f.O, &f.X, &f.Y, &f.Z})
        out << ' ' << v->x << ',' << v->y << ',' << v->z;
}

// What a snapshot can vary: how a handle becomes text, and whether free cameras are passed over.
struct CDescribeOptions {
    TextureNamer namer;
    bool skipFreeCameras = false;
};

// The type is tested first, because the cast is valid only for a camera node.
bool IsFreeCamera(const CSceneNode* node)
{
    return node->GetType() == kNodeCamera && static_cast<const CCameraNode*>(node)->IsFree();
}

// Writes one line for the node, then for a group a second line and its children, indented two more
// spaces per level. The parent argument is the node the walk came from, so parentOk shows 0 when a
// child's own parent link disagrees with the list that holds it. For the top node Snapshot passes
// the node's own parent, so there it is 1.
void Describe(std::ostringstream& out, const CSceneNode& node, const CSceneNode* parent, int depth,
              const CDescribeOptions& options)
{
    out << std::string(depth * 2, ' ') << node.GetTypeName() << " live=" << node.GetLive()
        << " parentOk=" << (node.GetParent() == parent);
    switch (node.GetType()) {
    case kNodeRoot: {
        const auto& root = static_cast<const CRootNode&>(node);
        PutText(out, "summary", root.GetSummaryText());
        PutText(out, "title", root.GetTitleText());
        PutText(out, "midi", root.GetMidiFile());
        break;
    }
    // A picture is printed as a posit first and then adds its own fields.
    case kNodePicture:
    case kNodePosit: {
        const auto& posit = static_cast<const CPositNode&>(node);
        PutText(out, "name", posit.GetName());
        PutText(out, "url", posit.GetUrl());
        PutText(out, "desc", posit.GetUrlDescription());
        PutText(out, "sound", posit.GetSound());
        out << " pending=" << posit.GetEditPending();
        if (node.GetType() == kNodePicture) {
            const auto& picture = static_cast<const CPictureNode&>(node);
            out << " order=" << picture.GetPlayOrder() << " pinned=" << picture.GetPinned() << " frames=";
            // An empty frame slot is printed as [none] without asking the namer, so a namer need
            // not handle null here.
            for (TextureHandle h : picture.GetFrameHandles())
                out << '[' << (h ? options.namer(h) : std::string("none")) << ']';
        }
        break;
    }
    case kNodeCamera: {
        const auto& camera = static_cast<const CCameraNode&>(node);
        PutText(out, "name", camera.GetName());
        out << " angle=" << camera.GetViewAngle() << " free=" << camera.IsFree() << " frame";
        PutFrame(out, camera.GetFrame());
        break;
    }
    case kNodeFaceset: {
        const auto& faces = static_cast<const CFacesetNode&>(node).GetFaces();
        out << " listLive=" << faces.GetLive();
        for (const CFace* face : faces) {
            // The order is the face, its outer contour and its hole list, then one flag for each
            // hole, so a face with two holes shows five flags.
            out << " {live=" << face->m_live << ',' << face->m_outer.m_live << ',' << face->m_holes.GetLive();
            for (const CHole* hole : face->m_holes)
                out << ',' << hole->m_contour.m_live;
            out << " motion=" << face->m_motion[0] << ',' << face->m_motion[1] << ',' << face->m_motion2 << '}';
        }
        break;
    }
    default:
        break;
    }
    out << '\n';
    if (node.IsGroup()) {
        const auto& group = static_cast<const CGroupNode&>(node);
        out << std::string(depth * 2, ' ') << " childrenLive=" << group.GetChildren().GetLive() << '\n';
        for (const CSceneNode* child : group.GetChildren())
            if (!options.skipFreeCameras || !IsFreeCamera(child))
                Describe(out, *child, &node, depth + 1, options);
    }
}

} // namespace

std::vector<uint8_t> TakeStreamBytes(CSceneStream& stream)
{
    std::vector<uint8_t> bytes(stream.GetBytesLeft());
    // An empty vector may have a null data pointer, so nothing is read when the stream has no
    // bytes left.
    if (!bytes.empty())
        stream.Read(bytes.data(), bytes.size());
    return bytes;
}

std::vector<uint8_t> DumpNode(const CSceneNode& node)
{
    CSceneStream stream;
    WriteNode(stream, node);
    return TakeStreamBytes(stream);
}

namespace {

CSceneSnapshot Snapshot(const CSceneNode& node, const CDescribeOptions& options)
{
    CSceneStream stream;
    // When free cameras are skipped, a group's children are written one by one, so the group's own
    // record is not among the bytes and the group shows only in the text.
    if (options.skipFreeCameras && node.IsGroup()) {
        // The children's records, free cameras left out.
        for (const CSceneNode* child : static_cast<const CGroupNode&>(node).GetChildren())
            if (!IsFreeCamera(child))
                WriteNode(stream, *child);
    } else {
        WriteNode(stream, node);
    }
    CSceneSnapshot snapshot;
    snapshot.bytes = TakeStreamBytes(stream);
    std::ostringstream out;
    // Seventeen significant digits are enough to tell any two different doubles apart, so a tiny
    // change in a camera's frame or angle still shows in the text.
    out.precision(17);
    Describe(out, node, node.GetParent(), 0, options);
    out << "textures:";
    // WriteNode filled this table above, so it must be read after the records are written.
    for (TextureHandle h : stream.GetTextureTable())
        out << " [" << options.namer(h) << ']';
    snapshot.rest = out.str();
    return snapshot;
}

} // namespace

CSceneSnapshot TakeSnapshot(const CSceneNode& node)
{
    return Snapshot(node, {[](TextureHandle h) { return GetTextureCache().GetName(h); }, false});
}

CSceneSnapshot TakeSnapshot(const CSceneNode& node, const TextureNamer& namer)
{
    return Snapshot(node, {namer, false});
}

CSceneSnapshot TakeFileSnapshot(const CSceneNode& node, const std::filesystem::path& baseFolder)
{
    // A relative name is joined to the folder and then tidied: folder "scenes/a" and name
    // "../tex/brick.bmp" give "scenes/tex/brick.bmp". An absolute name is only tidied. This works
    // on the text of the path alone, so the file need not exist.
    auto namer = [baseFolder](TextureHandle h) {
        std::filesystem::path name(GetTextureCache().GetName(h));
        if (name.is_relative())
            name = baseFolder / name;
        return name.lexically_normal().string();
    };
    return Snapshot(node, {namer, true});
}

// GoogleTest finds this function by its name and argument types when it prints a value.
void PrintTo(const CSceneSnapshot& snapshot, std::ostream* out)
{
    *out << snapshot.bytes.size() << " record bytes\n" << snapshot.rest;
}

} // namespace vireon::test
