/*
 * Reports the first fault of a shell as readable text, with an empty string meaning none was
 * found, and gathers the face sets of a scene subtree into a flat list.
 */
#include "tests/support/SolidShellCheck.h"

#include <sstream>

#include "model/GroupNode.h"
#include "model/SolidOperation.h"

namespace vireon::test {

std::string FindOpenEdge(const std::vector<const CFacesetNode*>& facesets, double tolerance, bool touching)
{
    bool any = false;
    for (const CFacesetNode* faceset : facesets)
        any = any || !faceset->GetFaces().IsEmpty();
    // Having no faces at all counts as a fault, so an operation that lost its whole result does
    // not pass as closed.
    if (!any)
        return "no edges";
    const std::optional<ShellEdgeFault> fault =
        FindShellFault(facesets, touching ? EShellRule::kTouching : EShellRule::kExact, tolerance);
    if (!fault)
        return {};
    std::ostringstream text;
    // 17 significant digits identify a double exactly, so near-coincident ends stay
    // distinguishable in the message.
    text.precision(17);
    text << "edge (" << fault->start.x << ',' << fault->start.y << ',' << fault->start.z << ") -> (" << fault->end.x
         << ',' << fault->end.y << ',' << fault->end.z << ") of length " << Length(fault->end - fault->start)
         << ": reverse cover " << fault->reverseCover << ", same-direction cover " << fault->sameCover;
    return text.str();
}

std::vector<CFacesetNode*> CollectFacesets(CSceneNode* node)
{
    std::vector<CFacesetNode*> out;
    if (node->GetType() == kNodeFaceset)
        out.push_back(static_cast<CFacesetNode*>(node));
    if (node->IsGroup())
        for (CSceneNode* child : static_cast<CGroupNode*>(node)->GetChildren()) {
            // Depth first in child order, so the result lists face sets as the tree holds them.
            std::vector<CFacesetNode*> below = CollectFacesets(child);
            out.insert(out.end(), below.begin(), below.end());
        }
    return out;
}

} // namespace vireon::test
