/*
 * Turns a scene tree into the program's binary form and back. The writer puts the node records
 * into a scene stream, builds a header from that stream's texture table and length, and adds a
 * side record with values such as names, sounds, picture frames and face motion values. The reader
 * rebuilds the nodes from the records, then walks them to fill in the side record. That record
 * carries no node types or ids, so both walks must visit the same nodes in the same order and
 * handle the same fields.
 */
#include "libs/sceneio/NativeFormat.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "libs/sceneio/ReadReport.h"
#include "libs/sceneio/SceneRefs.h"
#include "model/CameraNode.h"
#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"
#include "model/SceneStream.h"
#include "platform/base/BinaryIo.h"
#include "platform/base/FileIo.h"
#include "platform/base/UserException.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kMaxNativeString = 1u << 24;

// The presence byte keeps a missing text apart from an empty one: a missing text is the single
// byte 0, while an empty text is a 1 followed by a string of length 0.
void PutOptional(CBinaryWriter& out, const std::optional<std::string>& text)
{
    out.WriteU8(text ? 1 : 0);
    if (text)
        out.WriteString(*text);
}

// Reads what PutOptional wrote. The length is checked before the string is created, so a damaged
// length field cannot ask for up to 4 GiB; the cap is 1 << 24, or 16,777,216 bytes.
std::optional<std::string> GetOptional(CBinaryReader& in)
{
    const uint8_t present = in.ReadU8();
    if (present > 1)
        throw CUserException("a text field with a bad presence byte");
    if (!present)
        return std::nullopt;
    const uint32_t length = in.ReadU32();
    if (length > kMaxNativeString)
        throw CUserException("a text field longer than a scene text may be");
    in.RequireElements(length, 1);
    std::string text(length, '\0');
    in.ReadBytes(text.data(), length);
    return text;
}

void PutFrame(CBinaryWriter& out, const CFrame& f)
{
    for (const CVector3* v : {&f.O, &f.X, &f.Y, &f.Z})
        for (double d : {v->x, v->y, v->z})
            out.WriteDouble(d);
}

// Takes the doubles in PutFrame's order: indices 0 to 2 are O, followed by three each for X, Y and
// Z. The two functions have to change together.
CFrame GetFrame(CBinaryReader& in)
{
    double d[12];
    for (double& v : d)
        v = in.ReadDouble();
    return {{d[0], d[1], d[2]}, {d[3], d[4], d[5]}, {d[6], d[7], d[8]}, {d[9], d[10], d[11]}};
}

// Chooses the top-level records. A group stands for its contents, so its children are written and
// the group itself is not; a node that is no group becomes the single record. Free cameras are
// left out among these direct children only, as deeper levels are not filtered here. The
// constructor gives the same list to WriteNode and PutSide, which keeps the two parts of the file
// in step.
std::vector<const CSceneNode*> WrittenChildren(const CSceneNode& node)
{
    std::vector<const CSceneNode*> out;
    if (node.IsGroup()) {
        for (const CSceneNode* child : static_cast<const CGroupNode&>(node).GetChildren())
            if (!(child->GetType() == kNodeCamera && static_cast<const CCameraNode*>(child)->IsFree()))
                out.push_back(child);
    } else {
        out.push_back(&node);
    }
    return out;
}

// The side record of the written top nodes and everything below them, pre-order.
void PutSide(CBinaryWriter& out, const std::vector<const CSceneNode*>& tops, CReferenceWriter& refs)
{
    // The nodes go in reversed because the stack pops from its back. For tops A and D, with B and
    // C under A, it starts as D, A; popping A pushes C and then B, so the nodes come out as A, B,
    // C, D.
    std::vector<const CSceneNode*> stack(tops.rbegin(), tops.rend());
    while (!stack.empty()) {
        const CSceneNode* node = stack.back();
        stack.pop_back();
        switch (node->GetType()) {
        case kNodePosit:
        case kNodePicture: {
            const auto& posit = static_cast<const CPositNode&>(*node);
            PutOptional(out, posit.GetName());
            PutOptional(out, posit.GetUrl());
            PutOptional(out, posit.GetUrlDescription());
            PutOptional(out, posit.GetSound() ? std::optional(refs.Url(*posit.GetSound(), RefKind::Sound)) : std::nullopt);
            if (node->GetType() == kNodePicture) {
                const auto& picture = static_cast<const CPictureNode&>(*node);
                out.WriteU32(static_cast<uint32_t>(picture.GetFrameCount()));
                // A null handle is written as an absent text and not skipped, so the frames after
                // it keep their places.
                for (TextureHandle h : picture.GetFrameHandles())
                    PutOptional(out, h ? std::optional(refs.Url(GetTextureCache().GetName(h), RefKind::Picture))
                                       : std::nullopt);
                out.WriteI32(picture.GetPlayOrder());
                out.WriteI32(picture.GetPinned());
            }
            break;
        }
        case kNodeCamera: {
            const auto& camera = static_cast<const CCameraNode&>(*node);
            PutFrame(out, camera.GetFrame());
            out.WriteDouble(camera.GetViewAngle());
            PutOptional(out, camera.GetName());
            break;
        }
        case kNodeFaceset: {
            const auto& faces = static_cast<const CFacesetNode&>(*node).GetFaces();
            out.WriteU32(static_cast<uint32_t>(faces.GetCount()));
            for (const CFace* face : faces) {
                out.WriteI32(face->m_motion[0]);
                out.WriteI32(face->m_motion[1]);
                out.WriteI32(face->m_motion2);
            }
            break;
        }
        // Other types add nothing to the side record, but a group among them still has its
        // children visited below.
        default:
            break;
        }
        if (node->IsGroup()) {
            std::vector<const CSceneNode*> kids;
            for (const CSceneNode* child : static_cast<const CGroupNode&>(*node).GetChildren())
                kids.push_back(child);
            for (auto it = kids.rbegin(); it != kids.rend(); ++it)
                stack.push_back(*it);
        }
    }
}

// Walks the node records without building anything, to refuse nesting deeper than the
// recursive ReadNode may safely go. Sizes are checked by ReadNode itself.
void CheckNesting(std::span<const uint8_t> bytes, uint32_t count)
{
    // An explicit stack stands in for recursion, so deep nesting in a damaged file costs heap
    // memory here and not call stack. The layout skimmed has to stay the same as the one ReadNode
    // reads.
    CBinaryReader in(bytes);
    // Each level: children still to skim, and whether a frame follows them.
    struct Level {
        uint64_t left;
        bool frame;
    };
    std::vector<Level> stack{{count, false}};
    while (!stack.empty()) {
        // A level is finished when none of its children are left. The frame of a posit or picture
        // comes after the children, so it can only be skipped now: 12 doubles of 8 bytes are 96.
        if (stack.back().left == 0) {
            if (stack.back().frame)
                in.Skip(96);
            stack.pop_back();
            continue;
        }
        // The child is counted off before the push below, which makes another level the back of
        // the stack.
        --stack.back().left;
        const uint16_t type = in.ReadU16();
        switch (type) {
        case kNodeRoot:
        case kNodeGroup:
        case kNodePosit:
        case kNodePicture: {
            const uint32_t n = in.ReadU32();
            // Each child takes at least the 2 bytes of its type, which bounds the count by the
            // bytes that remain.
            in.RequireElements(n, 2);
            // The top-level list holds the first stack entry, so the k-th nested group finds k
            // entries here. The 999th group is accepted, and a leaf inside it sits at level 1000;
            // a 1000th nested group is refused.
            if (stack.size() >= static_cast<size_t>(kMaxNativeDepth))
                throw CUserException("node records nested too deeply");
            stack.push_back({n, type == kNodePosit || type == kNodePicture});
            break;
        }
        case kNodeFaceset: {
            const uint32_t faces = in.ReadU32();
            in.RequireElements(faces, kMinFaceRecordSize);
            for (uint32_t f = 0; f < faces; ++f) {
                const uint32_t n = in.ReadU32();
                in.RequireElements(n, 24);
                in.Skip(size_t(n) * 24);
                const uint32_t holes = in.ReadU32();
                in.RequireElements(holes, 4);
                for (uint32_t h = 0; h < holes; ++h) {
                    const uint32_t m = in.ReadU32();
                    in.RequireElements(m, 24);
                    in.Skip(size_t(m) * 24);
                }
                in.Skip(32);
                if (in.ReadU8())
                    in.Skip(96);
            }
            break;
        }
        case kNodeCall:
        case kNodeCamera:
            break;
        default:
            // Without knowing the type there is no telling how long the record is, so the skim
            // cannot go past it.
            throw CUserException("unknown node type in a node record");
        }
    }
}

} // namespace

bool HasNativeMagic(std::string_view data) { return data.starts_with(kNativeMagic); }

// WriteNode has to run for all children before the header is built, because the texture table and
// the node byte count are taken from the stream. The records then stay in the stream until WriteTo
// or TakeBytes reads them out.
CNativeSceneImage::CNativeSceneImage(const CSceneNode& node, CReferenceWriter& refs)
    : m_stream(std::make_unique<CSceneStream>())
{
    CSceneStream& stream = *m_stream;
    const auto children = WrittenChildren(node);
    for (const CSceneNode* child : children)
        WriteNode(stream, *child);
    const size_t nodeBytes = stream.GetBytesLeft();

    CBinaryWriter out;
    out.WriteBytes(kNativeMagic.data(), kNativeMagic.size());
    out.WriteU16(kNativeVersion);
    out.WriteU16(0);
    out.WriteU32(static_cast<uint32_t>(stream.GetTextureTable().size()));
    for (TextureHandle h : stream.GetTextureTable())
        out.WriteString(refs.Url(GetTextureCache().GetName(h), RefKind::Texture));
    const bool root = node.GetType() == kNodeRoot;
    // Tells the reader whether the three root texts follow.
    out.WriteU8(root ? 1 : 0);
    if (root) {
        const auto& r = static_cast<const CRootNode&>(node);
        PutOptional(out, r.GetTitleText());
        PutOptional(out, r.GetSummaryText());
        PutOptional(out, r.GetMidiFile() ? std::optional(refs.Url(*r.GetMidiFile(), RefKind::Midi)) : std::nullopt);
    }
    // These two fields end the header, so the node records follow directly. The byte length lets
    // the reader find the side record without parsing the nodes.
    out.WriteU32(static_cast<uint32_t>(children.size()));
    out.WriteU64(nodeBytes);
    m_header.assign(reinterpret_cast<const char*>(out.Bytes().data()), out.Bytes().size());
    CBinaryWriter side;
    PutSide(side, children, refs);
    m_side.assign(reinterpret_cast<const char*>(side.Bytes().data()), side.Bytes().size());
}

CNativeSceneImage::~CNativeSceneImage() = default;

// Sends the three parts in file order. The records pass through a 64 KiB buffer, so 150,000 bytes
// leave as 65,536, 65,536 and 18,928. After a failed write the stream may be partly read, so the
// image cannot be written again.
bool CNativeSceneImage::WriteTo(CFileOutput& out)
{
    if (!out.Write(m_header))
        return false;
    char buffer[65536];
    while (m_stream->GetBytesLeft() > 0) {
        const size_t n = std::min(sizeof buffer, m_stream->GetBytesLeft());
        m_stream->Read(buffer, n);
        if (!out.Write(buffer, n))
            return false;
    }
    return out.Write(m_side);
}

// Uses the image up: the header is moved out and the stream drained, so only a first call, with no
// WriteTo before it, gives a whole file.
std::string CNativeSceneImage::TakeBytes()
{
    std::string file = std::move(m_header);
    const size_t at = file.size();
    const size_t nodeBytes = m_stream->GetBytesLeft();
    file.resize(at + nodeBytes);
    if (nodeBytes)
        m_stream->Read(file.data() + at, nodeBytes);
    file += m_side;
    return file;
}

std::string WriteNativeScene(const CSceneNode& node, CReferenceWriter& refs)
{
    return CNativeSceneImage(node, refs).TakeBytes();
}

// The magic is skipped without being compared, so testing HasNativeMagic is up to the caller.
// Nodes join target as soon as they are read, which means that a Fatal in a later step leaves the
// earlier ones in place.
void ReadNativeScene(std::string_view data, CGroupNode& target, const fs::path& scenePath, CTextureCache& cache,
                     CReadReport& report)
{
    report.SetWhere(CReadReport::Where::Byte);
    CBinaryReader in(std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
    CRootNode* root = target.GetType() == kNodeRoot ? static_cast<CRootNode*>(&target) : nullptr;
    try {
        in.Skip(kNativeMagic.size());
        const uint16_t version = in.ReadU16();
        if (version == 0 || version > kNativeVersion)
            report.Fatal(in.Position() - 2, "the file was written by a newer version of the program");
        in.ReadU16();
        CSceneStream stream;
        const uint32_t textures = in.ReadCount(4);
        for (uint32_t i = 0; i < textures; ++i) {
            const size_t at = in.Position();
            const uint32_t length = in.ReadU32();
            if (length > kMaxNativeString)
                report.Fatal(at, "a texture name longer than a name may be");
            in.RequireElements(length, 1);
            std::string url(length, '\0');
            in.ReadBytes(url.data(), length);
            const std::string name = PathFromUrl(url, scenePath, false);
            // A null handle is appended too, so the table keeps one entry for each name in the
            // file. The release below gives back the reference acquired here.
            TextureHandle h = cache.Acquire(name, scenePath.string());
            stream.AppendTexture(h);
            if (h)
                cache.Release(h);
        }
        const uint8_t isRoot = in.ReadU8();
        if (isRoot > 1)
            report.Fatal(in.Position() - 1, "a bad scene kind");
        if (isRoot) {
            // The texts are read even when target is no root, because the reader must move past
            // them to reach the node count; they are then dropped.
            auto title = GetOptional(in);
            auto summary = GetOptional(in);
            auto midi = GetOptional(in);
            if (root) {
                root->SetTitleText(title);
                root->SetSummaryText(summary);
                if (midi) {
                    std::optional<std::string> file = PathFromUrl(*midi, scenePath, true);
                    root->ExchangeMidiFile(file);
                }
            }
        }
        const uint32_t count = in.ReadCount(2);
        // This is the position of the 8-byte length field, hence the + 8 in later messages: with
        // the length at byte 100, stream position 20 is reported as byte 128.
        const size_t recordsAt = in.Position();
        const uint64_t length = in.ReadU64();
        in.RequireElements(length, 1);
        const auto* records = reinterpret_cast<const uint8_t*>(data.data()) + in.Position();
        in.Skip(static_cast<size_t>(length));
        // Runs on the raw bytes before any node is built, so a file nested too deeply adds nothing
        // to target.
        try {
            CheckNesting(std::span(records, static_cast<size_t>(length)), count);
        } catch (const CUserException& e) {
            report.Fatal(recordsAt, e.what());
        }
        stream.Write(records, static_cast<size_t>(length));
        std::vector<CSceneNode*> added;
        for (uint32_t i = 0; i < count; ++i) {
            std::unique_ptr<CSceneNode> node;
            try {
                node = ReadNode(stream);
            } catch (const CUserException& e) {
                report.Fatal(recordsAt + 8 + stream.GetReadPosition(), e.what());
            }
            // Target takes over ownership on the next line; the plain pointer is kept for the side
            // record walk.
            added.push_back(node.get());
            AppendChildUnrecorded(target, std::move(node));
        }
        if (stream.GetBytesLeft() != 0)
            report.Fatal(recordsAt + 8 + stream.GetReadPosition(), "the node records hold more than their count");

        // The side record, pre-order; parent links are set on the way.
        std::vector<CSceneNode*> stack(added.rbegin(), added.rend());
        while (!stack.empty()) {
            CSceneNode* node = stack.back();
            stack.pop_back();
            const size_t at = in.Position();
            switch (node->GetType()) {
            case kNodePosit:
            case kNodePicture: {
                auto* posit = static_cast<CPositNode*>(node);
                // The side record holds no saved frame, so it starts out as the transform the node
                // already has.
                posit->SetSavedFrame(posit->GetTransform());
                // Four separate statements fix the reading order to that of PutSide. As arguments
                // of one call, they could be evaluated in another order.
                auto name = GetOptional(in);
                auto url = GetOptional(in);
                auto description = GetOptional(in);
                auto sound = GetOptional(in);
                if (name)
                    posit->SetName(*name);
                if (url || description)
                    posit->SetUrl(url, description);
                if (sound)
                    posit->SetSound(PathFromUrl(*sound, scenePath, true));
                if (node->GetType() == kNodePicture) {
                    auto* picture = static_cast<CPictureNode*>(node);
                    // The smallest entry is 1 byte, the presence byte of an absent frame.
                    const uint32_t frames = in.ReadCount(1);
                    for (uint32_t f = 0; f < frames; ++f) {
                        auto frameUrl = GetOptional(in);
                        TextureHandle h = nullptr;
                        if (frameUrl)
                            h = cache.Acquire(PathFromUrl(*frameUrl, scenePath, false), scenePath.string());
                        picture->AppendFrameHandle(h);
                    }
                    picture->SetPlayOrderField(in.ReadI32());
                    picture->SetPinnedField(in.ReadI32());
                }
                break;
            }
            case kNodeCamera: {
                auto* camera = static_cast<CCameraNode*>(node);
                camera->SetFrame(GetFrame(in));
                camera->SetViewAngle(in.ReadDouble());
                camera->SetName(GetOptional(in));
                break;
            }
            case kNodeFaceset: {
                auto& faces = static_cast<CFacesetNode*>(node)->GetFaces();
                const uint32_t n = in.ReadCount(12);
                // Values are matched to faces by position alone, so a differing count would put
                // the reader out of step for all nodes after this one.
                if (n != static_cast<uint32_t>(faces.GetCount()))
                    report.Fatal(at, "the face values do not match the face records");
                for (CFace* face : faces) {
                    face->m_motion[0] = in.ReadI32();
                    face->m_motion[1] = in.ReadI32();
                    face->m_motion2 = in.ReadI32();
                }
                break;
            }
            default:
                break;
            }
            if (node->IsGroup()) {
                std::vector<CSceneNode*> kids;
                // Only nodes below the top ones get their parent here; the top ones went through
                // AppendChildUnrecorded.
                for (CSceneNode* child : static_cast<CGroupNode*>(node)->GetChildren()) {
                    child->SetParent(node);
                    kids.push_back(child);
                }
                for (auto it = kids.rbegin(); it != kids.rend(); ++it)
                    stack.push_back(*it);
            }
        }
        // By now the whole scene is built, so extra bytes need not end the read and the callback
        // may choose to go on.
        if (!in.AtEnd())
            report.Recoverable(in.Position(), "bytes after the end of the scene are ignored");
    } catch (const CUserException& e) {
        // The CSceneReadStop thrown by Fatal and Recoverable is not a CUserException and passes
        // this handler by, so a problem already reported is not reported again.
        report.Fatal(in.Position(), std::string("the file is damaged: ") + e.what());
    }
}
