#pragma once

#include "model/Face.h"
#include "model/SceneNode.h"

// The geometry of the scene: a list of faces whose live flag follows the node's.
class CFacesetNode final : public CSceneNode {
public:
    CFacesetNode() : CSceneNode(kNodeFaceset) { m_faces.SetBoxOwner(this); }
    // Removes and destroys every face.
    ~CFacesetNode() override;

    std::unique_ptr<CSceneNode> Clone() const override;
    void SetLive(uint16_t value) override;
    void Write(CSceneStream& stream) const override;
    void Read(CSceneStream& stream) override;

    CSceneList<CFace>& GetFaces() { return m_faces; }
    const CSceneList<CFace>& GetFaces() const { return m_faces; }

    // Undoable, keep = the face set's live flag. AddFace appends the face, which takes that
    // live flag, and returns it; out of the list a face belongs to its action.
    CFace* AddFace(std::unique_ptr<CFace> face);
    void RemoveFace(CFace* face);

private:
    CSceneList<CFace> m_faces;
};
