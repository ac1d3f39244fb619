#pragma once

#include <functional>
#include <optional>
#include <string>

#include "model/SceneNode.h"

// A node with children, linked through their sibling links. The child list's live flag
// follows the group's.
class CGroupNode : public CSceneNode {
public:
    CGroupNode() : CGroupNode(kNodeGroup) {}
    // Not live first, then each child is detached and removed (and so deleted) in turn.
    ~CGroupNode() override;

    std::unique_ptr<CSceneNode> Clone() const override;
    void Hook() override;
    bool IsGroup() const override { return true; }
    void Detach() override;
    void Reattach() override;
    void SetLive(uint16_t value) override;
    void Write(CSceneStream& stream) const override;
    void Read(CSceneStream& stream) override;

    CSceneList<CSceneNode>& GetChildren() { return m_children; }
    const CSceneList<CSceneNode>& GetChildren() const { return m_children; }

protected:
    explicit CGroupNode(NodeType type) : CSceneNode(type) { m_children.SetBoxOwner(this); }
    // Appends clones of the children to copy's child list, performed at once and unrecorded.
    void CloneChildrenInto(CGroupNode& copy) const;

private:
    CSceneList<CSceneNode> m_children;
};

// The top of a scene: the summary and title texts and the background music.
class CRootNode final : public CGroupNode {
public:
    // Called with the new MIDI file whenever it changes, and with null when the root goes.
    using MidiCallback = std::function<void(const char* midiFile)>;

    CRootNode() : CGroupNode(kNodeRoot) {}
    // Not live; notifies the MIDI callback with null when a MIDI file is set; then the group
    // destruction. It leaves every undo log alone: whoever replaces a scene whose edits are
    // logged clears that log.
    ~CRootNode() override;

    std::unique_ptr<CSceneNode> Clone() const override { return nullptr; }

    const std::optional<std::string>& GetSummaryText() const { return m_summary; }
    const std::optional<std::string>& GetTitleText() const { return m_title; }
    // Replace the text with a copy; nullopt clears it. Not recorded.
    void SetSummaryText(std::optional<std::string_view> text) { m_summary = text; }
    void SetTitleText(std::optional<std::string_view> text) { m_title = text; }

    const std::optional<std::string>& GetMidiFile() const { return m_midiFile; }
    // Swaps the MIDI file with the one given, without notifying: for readers and the undo
    // action that records a change of music.
    void ExchangeMidiFile(std::optional<std::string>& file) { std::swap(m_midiFile, file); }
    const MidiCallback& GetMidiCallback() const { return m_midiCallback; }
    void SetMidiCallback(MidiCallback callback) { m_midiCallback = std::move(callback); }
    // Undoable, keep = the root's live flag; performing it tells the MIDI callback.
    void SetMidi(std::optional<std::string_view> file);

private:
    std::optional<std::string> m_summary;
    std::optional<std::string> m_title;
    std::optional<std::string> m_midiFile;
    MidiCallback m_midiCallback;
};

// Undoable: records a node-list removal with keep = the child list's live flag (the node is
// detached, and its parent link left as it was). Otherwise the node's parent link is cleared
// and it is unlinked at once, without Detach; the caller then owns it.
void RemoveChild(CGroupNode* group, CSceneNode* node, bool undoable);

// Appends child at the end of group's children and links it to group, at once and without
// recording: how readers and builders put together a tree that is not yet live. No hook is
// called and no live flag is set.
void AppendChildUnrecorded(CGroupNode& group, std::unique_ptr<CSceneNode> child);

// Calls visit on the node, then depth-first, parent before children, on every node below it.
template <class Visit>
void ForEachInSubtree(CSceneNode* node, const Visit& visit)
{
    visit(node);
    if (node->IsGroup())
        for (CSceneNode* child : static_cast<CGroupNode*>(node)->GetChildren())
            ForEachInSubtree(child, visit);
}
