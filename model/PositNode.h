#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/GroupNode.h"
#include "model/TextureCache.h"
#include "model/WalkBox.h"

// A positioned group: a room when its parent is the root, an object deeper down.
class CPositNode : public CGroupNode {
public:
    CPositNode() : CPositNode(kNodePosit) {}

    std::unique_ptr<CSceneNode> Clone() const override;
    void Write(CSceneStream& stream) const override;
    void Read(CSceneStream& stream) override;

    // The placement of the children in the parent's coordinates. A new posit's frames are
    // unset until a reader or creator sets them.
    const CFrame& GetTransform() const { return m_frame; }
    // Direct, unrecorded: for readers, creators and the placement actions.
    void SetFrame(const CFrame& frame)
    {
        m_frame = frame;
        MarkOwnWalkBoxStale(this);
    }
    const CFrame& GetSavedFrame() const { return m_savedFrame; }
    void SetSavedFrame(const CFrame& frame) { m_savedFrame = frame; }
    int32_t GetEditPending() const { return m_editPending; }
    void SetEditPending(int32_t value) { m_editPending = value; }

    const std::optional<std::string>& GetName() const { return m_name; }
    const std::optional<std::string>& GetUrl() const { return m_url; }
    const std::optional<std::string>& GetUrlDescription() const { return m_urlDescription; }
    const std::optional<std::string>& GetSound() const { return m_sound; }

    // Undoable (keep = the node's live flag), each holding copies of the texts; nullopt clears.
    // No uniqueness test.
    void SetName(std::optional<std::string_view> name);
    void SetUrl(std::optional<std::string_view> url, std::optional<std::string_view> description);
    void SetSound(std::optional<std::string_view> file);

    // A placement edit (a drag): the first call of an edit keeps the frame from before it and
    // marks the edit pending; each call sets the frame at once. Nothing is recorded.
    void SetTransformLive(const CFrame& frame);
    // Ends the edit: on a live node with an edit pending, records one action holding the frame
    // from before the edit. In every case the edit ends.
    void CommitTransform();
    // Ends the edit without a trace: the frame from before the edit comes back exactly, the
    // edit is no longer pending and nothing is recorded. Nothing happens without a pending edit.
    void CancelTransform();

protected:
    explicit CPositNode(NodeType type) : CGroupNode(type) {}
    // The posit part of a clone: children, frames, edit flag and texts.
    void ClonePositInto(CPositNode& copy) const;

private:
    CFrame m_frame;
    CFrame m_savedFrame;
    int32_t m_editPending = 0;
    std::optional<std::string> m_name;
    std::optional<std::string> m_url;
    std::optional<std::string> m_urlDescription;
    std::optional<std::string> m_sound;
};

// A picture, or a movie when it has several frames: one counted texture handle per frame.
class CPictureNode final : public CPositNode {
public:
    enum EPlayOrder : int32_t { kForward = 0, kBackward = 1, kPingPong = 2 };

    CPictureNode() : CPositNode(kNodePicture) {}
    // Releases every frame's texture reference.
    ~CPictureNode() override;

    std::unique_ptr<CSceneNode> Clone() const override;

    const std::vector<TextureHandle>& GetFrameHandles() const { return m_frames; }
    int32_t GetFrameCount() const { return static_cast<int32_t>(m_frames.size()); }
    // Appends a frame; the picture takes over the reference the caller holds on handle.
    void AppendFrameHandle(TextureHandle handle) { m_frames.push_back(handle); }

    int32_t GetPlayOrder() const { return m_playOrder; }
    int32_t GetPinned() const { return m_pinned; }
    // Direct, unrecorded: for readers and the picture actions.
    void SetPlayOrderField(int32_t value) { m_playOrder = value; }
    void SetPinnedField(int32_t value) { m_pinned = value; }

    // Undoable, keep = the picture's live flag.
    void SetPlayOrder(int32_t order);
    void SetPinned(int32_t pinned);
    // Appends a frame with a texture handle acquired for the name and base path. Not recorded.
    void AddFrame(std::string_view name, std::optional<std::string_view> basePath);

private:
    std::vector<TextureHandle> m_frames;  // each holds one reference; null frames stay null
    int32_t m_playOrder = kForward;
    int32_t m_pinned = 0;
};
