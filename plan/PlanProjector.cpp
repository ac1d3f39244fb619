/*
 * Turns a scene subtree into the plan's objects and their outlines in one recursive walk.
 * BuildFromRoot prepares the start object and sends its children through BuildNode. Groups are
 * passed through on the same level, while a positioned node opens a new level by copying the
 * projector and giving the copy its own frame, change flag, highlight state and current object.
 * Faces and cameras attach to the current object of their level, and all levels fill the same
 * list.
 */
#include "plan/PlanProjector.h"

#include "model/Bounds.h"
#include "model/CameraNode.h"
#include "model/Face.h"
#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"
#include "plan/PlanObjCamera.h"
#include "plan/PlanObjPosit.h"

#include <cmath>
#include <vector>

namespace {

bool IsFinite(const CVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The contour's points in plan coordinates; false when any is not finite.
bool ToPlan(const CContour& contour, const CFrame& frame, const CFrame& orientation, std::vector<CVector3>& out)
{
    out.clear();
    out.reserve(static_cast<size_t>(contour.GetVertexCount()));
    CContourIter it(contour);
    while (const CVector3* p = it.Next()) {
        // The frame takes the point from the node's coordinates to the world, and the inverse of
        // the orientation takes it from there to the plan's axes. After a false result, out holds
        // only the points before the bad one and must not be used.
        const CVector3 plan = InverseTransformPoint(TransformPoint(*p, frame), orientation);
        if (!IsFinite(plan))
            return false;
        out.push_back(plan);
    }
    return true;
}

// Treats the points as a closed polygon: the modulo joins the last point to the first. No points
// yield no edges.
void AppendEdges(const std::vector<CVector3>& points, CPlanObjPosit* object)
{
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i) {
        CVector3 a = points[i];
        CVector3 b = points[(i + 1) % n];
        // Segments are stored from left to right. This also makes dx non-negative, which is why
        // the tests below need no absolute value for it.
        if (b.x < a.x)
            std::swap(a, b);
        const double dx = b.x - a.x;
        // Each view is tested separately. An edge from (0,0,0) to (0,2,0) is a mere point from
        // above and adds nothing there, but gives a segment in the side view; two coinciding
        // points give neither.
        if (dx > kPlanEdgeTolerance || std::fabs(b.z - a.z) > kPlanEdgeTolerance)
            object->m_topOutline.push_back({a.x, a.z, b.x, b.z});
        if (dx > kPlanEdgeTolerance || std::fabs(b.y - a.y) > kPlanEdgeTolerance)
            object->m_sideOutline.push_back({a.x, a.y, b.x, b.y});
    }
}

// A node whose box cannot be measured gets zero centre and zero size, so the object never carries
// undefined values.
void SetBoxMeasure(CPlanObjPosit* object, const CSceneNode* node)
{
    CVector3 centre{0, 0, 0};
    CVector3 size{0, 0, 0};
    if (!MeasureNodeBox(node, &centre, &size)) {
        centre = {0, 0, 0};
        size = {0, 0, 0};
    }
    object->m_centre = centre;
    object->m_size = size;
}

} // namespace

bool MeasureNodeBox(const CSceneNode* pNode, CVector3* pCentre, CVector3* pSize)
{
    if (pNode == nullptr)
        return false;
    CBox3 box;
    GetNodeBoundingBox(pNode, box, kIdentityFrame);
    const CVector3 lo{box.minX, box.minY, box.minZ};
    const CVector3 hi{box.maxX, box.maxY, box.maxZ};
    // Finiteness is tested on the corners, so infinite or NaN bounds are refused. A flat box, such
    // as 10 by 0 by 10, is refused too.
    if (!IsFinite(lo) || !IsFinite(hi) || !(hi.x - lo.x > 0) || !(hi.y - lo.y > 0) || !(hi.z - lo.z > 0))
        return false;
    if (pCentre != nullptr)
        *pCentre = (lo + hi) / 2.0;
    if (pSize != nullptr)
        *pSize = hi - lo;
    return true;
}

// The node must not be null. The parent test covers a root of another type that stands alone.
bool IsPlanRoot(const CSceneNode* pNode)
{
    return pNode->GetType() == kNodeRoot || pNode->GetParent() == nullptr;
}

// Allocates the list and the start node's object. That object enters the list only at the end of
// BuildFromRoot, so the walk has to run before the caller can take it over.
CPlanProjector::CPlanProjector(CSceneNode* pStart, CSceneNode* pTarget, const CFrame& orientation,
                               BOOL bProjectAllFaces)
    : m_pStart(pStart), m_pTarget(pTarget), m_orientation(orientation), m_bProjectAllFaces(bProjectAllFaces),
      m_pList(new CPlanObjList), m_pCurrent(new CPlanObjPosit), m_nState(pStart == pTarget ? kHighlightCurrent : 0)
{
}

// Frees nothing on purpose: every level of the walk is a copy holding the same list pointer, and a
// copy going out of scope must leave the list to the others.
CPlanProjector::~CPlanProjector() = default;

void CPlanProjector::DeleteList()
{
    delete m_pList;
    m_pList = nullptr;
}

void CPlanProjector::BuildFromRoot()
{
    CSceneNode* start = m_pStart;
    if (IsPlanRoot(start))
        m_frame = kIdentityFrame;
    else if (start->GetType() == kNodePosit)
        m_frame = GetWorldTransform(static_cast<const CPositNode*>(start));
    else
        m_frame = GetParentTransform(start);
    m_bChanged = start->IsChanged() ? TRUE : FALSE;
    CPlanObjPosit* object = m_pCurrent;
    object->SetNode(start);
    object->m_placement = m_frame;
    object->m_nHighlight = m_nState;
    object->m_pOwner = nullptr;
    if (start->IsGroup())
        for (CSceneNode* child : static_cast<CGroupNode*>(start)->GetChildren())
            BuildNode(child, this);
    // Measured and listed only after the children are built, which puts the start object in front
    // of everything below it.
    SetBoxMeasure(object, start);
    object->m_nUpToDate = start->IsChanged() ? 0 : 1;
    m_pList->AddHead(object);
}

void CPlanProjector::BuildNode(CSceneNode* pNode, CPlanProjector* pLevel)
{
    switch (pNode->GetType()) {
    // A group has no frame or plan object of its own here, so its children belong to the enclosing
    // positioned object.
    case kNodeGroup:
        for (CSceneNode* child : static_cast<CGroupNode*>(pNode)->GetChildren())
            BuildNode(child, pLevel);
        break;
    case kNodePosit: {
        auto* posit = static_cast<CPositNode*>(pNode);
        CPlanProjector level(*pLevel);
        // The highlight deepens with the distance below the target. The target gets
        // kHighlightCurrent, a positioned node directly inside it kHighlightInside, and one inside
        // that, like everything further down, kHighlightDeeper; nodes outside the target stay 0.
        switch (pLevel->m_nState) {
        case 0:
            level.m_nState = pNode == pLevel->m_pTarget ? kHighlightCurrent : 0;
            break;
        case kHighlightCurrent:
            level.m_nState = kHighlightInside;
            break;
        default:
            level.m_nState = kHighlightDeeper;
            break;
        }
        // A change is inherited, because a changed ancestor may have moved everything below it.
        level.m_bChanged = (pLevel->m_bChanged || pNode->IsChanged()) ? TRUE : FALSE;
        level.m_frame = ComposeFrames(posit->GetTransform(), pLevel->m_frame);
        auto* object = new CPlanObjPosit(level.m_frame, CVector3{0, 0, 0}, pNode, pLevel->m_pCurrent, 1);
        object->m_nHighlight = level.m_nState;
        if (pLevel->m_pCurrent != nullptr)
            pLevel->m_pCurrent->m_children.AddHead(object);
        level.m_pCurrent = object;
        level.m_pParent = pLevel->m_pCurrent;
        for (CSceneNode* child : posit->GetChildren())
            BuildNode(child, &level);
        SetBoxMeasure(object, pNode);
        object->m_nUpToDate = level.m_bChanged ? 0 : 1;
        pLevel->m_pList->AddHead(object);
        break;
    }
    case kNodeFaceset:
        for (const CFace* face : static_cast<CFacesetNode*>(pNode)->GetFaces())
            ProjectFace(face, pLevel);
        break;
    case kNodeCamera:
        pLevel->ProjectCamera(static_cast<CCameraNode*>(pNode));
        break;
    default:
        break;
    }
}

void CPlanProjector::ProjectFace(const CFace* pFace, CPlanProjector* pLevel)
{
    // Faces of an unchanged level are skipped unless all are asked for; the object then has empty
    // outlines and is marked up to date.
    if (!pLevel->m_bChanged && !pLevel->m_bProjectAllFaces)
        return;
    // Every contour is taken into plan coordinates first: a non-finite point anywhere leaves
    // the whole face out.
    std::vector<CVector3> outer;
    if (!ToPlan(pFace->m_outer, pLevel->m_frame, pLevel->m_orientation, outer))
        return;
    CVector3 normal{0, 0, 0};
    PolygonNormal(normal, outer.data(), static_cast<int>(outer.size()));
    // The test is made in plan coordinates, so vertical means the plan's own y axis. A normal of
    // (0,-1,0) gives a zero sum in the second test, and the face is dropped from both views.
    if (Length(normal - kUnitY) < kHorizontalTolerance || Length(normal + kUnitY) < kHorizontalTolerance)
        return;
    std::vector<std::vector<CVector3>> holes;
    for (const CHole* hole : pFace->m_holes) {
        holes.emplace_back();
        if (!ToPlan(hole->m_contour, pLevel->m_frame, pLevel->m_orientation, holes.back()))
            return;
    }
    CPlanObjPosit* object = pLevel->m_pCurrent;
    AppendEdges(outer, object);
    for (const auto& hole : holes)
        AppendEdges(hole, object);
}

void CPlanProjector::ProjectCamera(CCameraNode* pCamera)
{
    auto* camera = new CPlanObjCamera;
    camera->SetNode(pCamera);
    camera->m_pOwner = m_pCurrent;
    CFrame placement = ComposeFrames(pCamera->GetFrame(), m_frame);
    // Scaled or skewed parent transforms can leave axes that are neither of unit length nor
    // perpendicular, so the composed frame is made orthonormal again.
    OrthonormalizeCameraFrame(placement);
    camera->m_placement = placement;
    camera->m_name = pCamera->GetName().value_or(std::string());
    camera->m_dViewAngle = pCamera->GetViewAngle();
    camera->m_nUpToDate = m_bChanged ? 0 : 1;
    if (m_pCurrent != nullptr)
        m_pCurrent->m_children.AddHead(camera);
    m_pList->AddHead(camera);
}
