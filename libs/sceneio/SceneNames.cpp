/*
 * Gives freshly read nodes unique names, with positioned nodes and cameras in separate namespaces.
 * CollectNames first fills one CNameIndex per namespace from the existing tree;
 * AssignNamesAfterRead then walks the new nodes parent first and asks the matching index for each
 * name. The order matters, because the first node to ask for a free name keeps it and later ones
 * get a counter.
 */
#include "libs/sceneio/SceneNames.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/CameraNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"

namespace {

// The names taken in one namespace (objects, or cameras), with a memo per prefix of a run of
// counters known to be taken, so that a thousand copies of one name cost no more than one.
class CNameIndex {
public:
    void Add(const std::string& name) { m_taken.insert(name); }

    // Returns name itself when it is free, otherwise its prefix with the next free counter, and
    // marks the result as taken. With "Chair" taken, the next "Chair" becomes "Chair2"; with
    // "Room07" taken, the next becomes "Room8", as leading zeros are not kept.
    std::string MakeUnique(const std::string& name)
    {
        if (!m_taken.contains(name)) {
            m_taken.insert(name);
            return name;
        }
        size_t runStart = name.size();
        // At most nine trailing digits count as the number, so stoull cannot overflow; any digits
        // before them stay in the prefix.
        while (runStart > 0 && name.size() - runStart < 9 && name[runStart - 1] >= '0' && name[runStart - 1] <= '9')
            --runStart;
        const std::string prefix = name.substr(0, runStart);
        uint64_t counter = 2;
        if (runStart < name.size())
            counter = std::stoull(name.substr(runStart)) + 1;
        Run& run = m_runs[prefix];
        // Jumps over counters already known to be taken. With Chair2 to Chair900 in the run, a new
        // "Chair" starts at 901 instead of probing 2 onwards. Names are never removed from
        // m_taken, so a run stays true.
        if (run.valid && counter >= run.first && counter <= run.last + 1)
            counter = run.last + 1;
        const uint64_t start = counter;
        std::string candidate;
        for (;;) {
            candidate = prefix + std::to_string(counter);
            if (!m_taken.contains(candidate))
                break;
            ++counter;
        }
        // start .. counter - 1 were taken, and counter is now: one run.
        if (!run.valid || start > run.last + 1 || counter + 1 < run.first) {
            run = {start, counter, true};
        } else {
            run.first = std::min(run.first, start);
            run.last = std::max(run.last, counter);
        }
        m_taken.insert(candidate);
        return candidate;
    }

private:
    struct Run {
        uint64_t first = 0, last = 0;
        bool valid = false;
    };
    std::unordered_set<std::string> m_taken;
    std::unordered_map<std::string, Run> m_runs;
};

// Nodes without a name add nothing. The skipping flag is shared by the whole recursion, so once
// skipFrom is met, the callers further up stop collecting too.
void CollectNames(const CSceneNode& node, const CSceneNode* skipFrom, CNameIndex& posits, CNameIndex& cameras,
                  bool& skipping)
{
    if (&node == skipFrom)
        skipping = true;
    if (skipping)
        return;
    if (IsPositionedNode(&node)) {
        const auto& name = static_cast<const CPositNode&>(node).GetName();
        if (name)
            posits.Add(*name);
    } else if (node.GetType() == kNodeCamera) {
        const auto& name = static_cast<const CCameraNode&>(node).GetName();
        if (name)
            cameras.Add(*name);
    }
    if (node.IsGroup())
        for (const CSceneNode* child : static_cast<const CGroupNode&>(node).GetChildren()) {
            CollectNames(*child, skipFrom, posits, cameras, skipping);
            if (skipping && child == skipFrom)
                return;
        }
}

} // namespace

void AssignNamesAfterRead(CGroupNode& group, size_t firstNew)
{
    const CSceneNode* firstNewNode = group.GetChildren().GetAt(static_cast<int>(firstNew));
    // No child at firstNew means the read appended nothing.
    if (!firstNewNode)
        return;
    const CSceneNode* top = &group;
    while (top->GetParent())
        top = top->GetParent();
    // What the tree held before the read: everything but the appended children. The new
    // children are the group's last ones, so the walk stops at the first of them.
    CNameIndex posits, cameras;
    bool skipping = false;
    CollectNames(*top, firstNewNode, posits, cameras, skipping);

    // Pre-order over the new nodes with an explicit stack: files may nest deeply.
    struct Item {
        CSceneNode* node;
        const CSceneNode* parent;
    };
    std::vector<Item> stack;
    std::vector<CSceneNode*> newChildren;
    for (CSceneNode* n = group.GetChildren().GetAt(static_cast<int>(firstNew)); n; n = CSList<CSceneNode>::GetNext(n))
        newChildren.push_back(n);
    // Pushed in reverse so that the first child is popped first, which keeps file order.
    for (auto it = newChildren.rbegin(); it != newChildren.rend(); ++it)
        stack.push_back({*it, &group});
    while (!stack.empty()) {
        const Item item = stack.back();
        stack.pop_back();
        CSceneNode* node = item.node;
        if (IsPositionedNode(node)) {
            auto* posit = static_cast<CPositNode*>(node);
            std::string name = posit->GetName().value_or(std::string());
            if (name.empty()) {
                // Default names go through MakeUnique as well: two unnamed posits directly under
                // the root become "Room1" and "Room2". A parent without a parent of its own is the
                // root, and deeper posits start from "Object1".
                if (node->GetType() == kNodePicture)
                    name = "Picture1";
                else
                    name = item.parent->GetParent() == nullptr ? "Room1" : "Object1";
            }
            posit->SetName(posits.MakeUnique(name));
        } else if (node->GetType() == kNodeCamera) {
            auto* camera = static_cast<CCameraNode*>(node);
            std::string name = camera->GetName().value_or(std::string());
            if (name.empty())
                name = "Camera1";
            // A free camera keeps its name even if it is a duplicate, and the name is not entered
            // in the index.
            camera->SetName(camera->IsFree() ? name : cameras.MakeUnique(name));
        }
        if (node->IsGroup()) {
            auto& children = static_cast<CGroupNode*>(node)->GetChildren();
            std::vector<CSceneNode*> kids;
            for (CSceneNode* child : children)
                kids.push_back(child);
            for (auto it = kids.rbegin(); it != kids.rend(); ++it)
                stack.push_back({*it, node});
        }
    }
}
