/*
 * Copies, streams and edits a node that adds a frame and optional name, link and sound texts to a
 * group. The setters wrap the new value in a swap action and pass the live flag as keep, so the
 * same call serves recorded edits and the silent filling of a clone. The stream methods add just
 * the frame after the children.
 */
#include "model/PositNode.h"

#include "model/NodeActions.h"
#include "model/SceneStream.h"
#include "model/SwapAction.h"

namespace {

std::optional<std::string> CopyText(std::optional<std::string_view> text)
{
    // Makes an owned string, because the action may outlast the caller's view. An absent text
    // stays distinct from an empty one.
    return text ? std::optional<std::string>(std::in_place, *text) : std::nullopt;
}

void WriteFrame(CSceneStream& stream, const CFrame& f)
{
    for (const CVector3* v : {&f.O, &f.X, &f.Y, &f.Z})
        stream.WriteValue(v->x).WriteValue(v->y).WriteValue(v->z);
}

void ReadFrame(CSceneStream& stream, CFrame& f)
{
    // Same order as WriteFrame, twelve values in all; changing one side alone would misread
    // everything after it.
    for (CVector3* v : {&f.O, &f.X, &f.Y, &f.Z})
        stream.ReadValue(v->x).ReadValue(v->y).ReadValue(v->z);
}

} // namespace

std::unique_ptr<CSceneNode> CPositNode::Clone() const
{
    auto copy = std::make_unique<CPositNode>();
    ClonePositInto(*copy);
    return copy;
}

void CPositNode::ClonePositInto(CPositNode& copy) const
{
    CloneChildrenInto(copy);
    copy.m_frame = m_frame;
    copy.m_savedFrame = m_savedFrame;
    copy.m_editPending = m_editPending;
    // The copy is not live, so these are performed at once and not recorded.
    if (m_name)
        copy.SetName(*m_name);
    // Either text is enough, as SetUrl replaces both together and takes nullopt for the missing
    // one.
    if (m_url || m_urlDescription)
        copy.SetUrl(m_url, m_urlDescription);
    if (m_sound)
        copy.SetSound(*m_sound);
}

void CPositNode::Write(CSceneStream& stream) const
{
    CGroupNode::Write(stream);
    WriteFrame(stream, m_frame);
}

void CPositNode::Read(CSceneStream& stream)
{
    CGroupNode::Read(stream);
    ReadFrame(stream, m_frame);
}

void CPositNode::SetName(std::optional<std::string_view> name)
{
    AddUndoAction(MakeSwapAction(std::tie(m_name), {CopyText(name)}), GetLive() != 0);
}

void CPositNode::SetUrl(std::optional<std::string_view> url, std::optional<std::string_view> description)
{
    AddUndoAction(MakeSwapAction(std::tie(m_url, m_urlDescription), {CopyText(url), CopyText(description)}),
                  GetLive() != 0);
}

void CPositNode::SetSound(std::optional<std::string_view> file)
{
    AddUndoAction(MakeSwapAction(std::tie(m_sound), {CopyText(file)}), GetLive() != 0);
}

CPictureNode::~CPictureNode()
{
    // One release per entry, repeated handles included, matching the reference Clone takes for
    // each.
    for (TextureHandle h : m_frames)
        ReleaseTexture(h);
}

std::unique_ptr<CSceneNode> CPictureNode::Clone() const
{
    auto copy = std::make_unique<CPictureNode>();
    ClonePositInto(*copy);
    // With the room reserved, push_back cannot fail and lose a reference just taken.
    copy->m_frames.reserve(m_frames.size());
    for (TextureHandle h : m_frames)
        copy->m_frames.push_back(AddTextureRef(h));
    copy->m_playOrder = m_playOrder;
    copy->m_pinned = m_pinned;
    return copy;
}
