#include "model/FacesetNode.h"
#include "model/ShapeMesh.h"
#include "model/SolidOperation.h"

// The flood: keep and drop spread from the split tool faces over every tool face reachable
// through shared edges. A kept face joins the face set of the target solid it touches; a
// dropped face is discarded.

int CShapeMesh::FloodStep(int t, int mode)
{
    if (!m_pState)
        throw CSolidOpError("no run attached");
    int s = MeshEdgeState::kUnknown;
    CFacesetNode* f = nullptr;
    for (MeshEdge& edge : m_edges) {
        if (edge.face0 != t && edge.face1 != t)
            continue;
        // A keep decided from a flat loop reads as a keep.
        if (edge.state == MeshEdgeState::kKeepFlat)
            edge.state = MeshEdgeState::kKeep;
        if (edge.state == MeshEdgeState::kUnknown || edge.state == s)
            continue;
        if (edge.state == MeshEdgeState::kConflict || s != MeshEdgeState::kUnknown)
            throw CSolidOpError("the flood meets conflicting edge states");
        s = edge.state;
        if (s == MeshEdgeState::kKeep)
            f = edge.pResult;
    }
    if (s == MeshEdgeState::kUnknown)
        return 0;
    if (s == MeshEdgeState::kKeep && f)
        AddToolFace(t, f, mode == 1 && !m_pState->Collecting());
    for (MeshEdge& edge : m_edges) {
        if (edge.face0 != t && edge.face1 != t)
            continue;
        if (edge.state == MeshEdgeState::kUnknown)
            edge.state = s;
        if (!f)
            continue;
        if (!edge.pResult)
            edge.pResult = f;
        else if (edge.pResult != f)
            f = MergeFacesets(*this, edge.pResult, f, false);
    }
    m_faces[static_cast<size_t>(t)].done = 1;
    return 1;
}

void CShapeMesh::FloodToolFaces(int mode)
{
    // Every step marks a face done, so there are at most face-count steps.
    for (;;) {
        bool stepped = false;
        for (int t = 0; t < GetFaceCount(); ++t) {
            if (m_faces[static_cast<size_t>(t)].done)
                continue;
            if (FloodStep(t, mode)) {
                stepped = true;
                break;
            }
        }
        if (!stepped)
            return;
    }
}
