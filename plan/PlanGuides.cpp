// The plan's side of the height guides: the Guides command, the guides the settings ask for,
// their extents after a view change, and the default height taken from a face (hint 16).

#include "plan/Plan.h"
#include "plan/PlanObjGuide.h"
#include "plan/PlanRulerView.h"
#include "plan/PlanView.h"
#include "doc/UpdateHint.h"
#include "model/Face.h"
#include "model/FacesetNode.h"
#include "platform/CmdUI.h"
#include "platform/WaitCursor.h"

// Each box is rebuilt from empty, since bReset is TRUE. A guide that does not exist is skipped, so
// this may be called with no guides on the plan.
void CPlan::RefreshGuideExtents()
{
    for (CPlanObjGuide* guide : {CPlanObjGuide::s_pTop, CPlanObjGuide::s_pBottom})
        if (guide != nullptr)
            guide->GetExtents(this, &guide->m_extents, kAllKinds, TRUE);
}

void CPlan::CreateGuidesFromSettings()
{
    // The guides are a pair, decided by the top guide's flag alone.
    if (!g_PlanSettings.bTopGuide) {
        // Clearing the bottom flag keeps the two settings equal; guides already on the plan are
        // left alone.
        g_PlanSettings.bBottomGuide = FALSE;
        return;
    }
    // One missing guide is enough to have the pair created.
    if (CPlanObjGuide::s_pTop == nullptr || CPlanObjGuide::s_pBottom == nullptr)
        CreateGuides(this, g_PlanSettings.dTopGuideZ, g_PlanSettings.dBottomGuideZ);
    g_PlanSettings.bBottomGuide = TRUE;
}

// Works as a toggle whose state is the existence of the top guide, not the settings flag.
void CPlan::OnGuides()
{
    if (CPlanObjGuide::s_pTop != nullptr) {
        RemoveGuides(this);
        return;
    }
    CreateGuides(this, g_PlanSettings.dTopGuideZ, g_PlanSettings.dBottomGuideZ);
    if (m_pElevPane != nullptr) {
        // The elevation pane is scrolled to the point halfway between the guides: heights 3 and 1
        // give y = 2.
        const CVector3 middle{0, (g_PlanSettings.dTopGuideZ + g_PlanSettings.dBottomGuideZ) / 2, 0};
        m_pElevPane->EnsureVisible(&middle);
    }
}

void CPlan::OnUpdateGuides(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(CPlanObjGuide::s_pTop != nullptr ? 1 : 0);
}

void CPlan::OnFindZero()
{
    if (CPlanRulerView* ruler = GetRulerView())
        ruler->FindZero();
}

void CPlan::OnUpdateFindZero(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
}

void CPlan::OnDefaultHeightHint(void* pHint)
{
    const auto* ref = static_cast<const FaceRef*>(pHint);
    // The node's type must be checked before the downcast below, and the index before GetAt.
    if (ref == nullptr || ref->pNode == nullptr || ref->pNode->GetType() != kNodeFaceset)
        return;
    const auto* faceset = static_cast<const CFacesetNode*>(ref->pNode);
    if (ref->nFace < 0 || ref->nFace >= faceset->GetFaces().GetCount())
        return;
    const CFace* face = faceset->GetFaces().GetAt(ref->nFace);
    if (face == nullptr || face->m_outer.GetVertexCount() == 0)
        return;
    // Heights are compared after the parent transform, because a rotated parent can change which
    // vertex is highest.
    const CFrame parent = GetParentTransform(faceset);
    double top = 0;
    double bottom = 0;
    bool first = true;
    for (const CVector3& v : face->m_outer.m_vertices) {
        const double h = TransformPoint(v, parent).y;
        // The first vertex seeds both ends, so a face wholly below zero works: heights −3 and −1
        // give top −1, not 0.
        if (first || h > top)
            top = h;
        if (first || h < bottom)
            bottom = h;
        first = false;
    }
    // CreateGuides must leave both static pointers set, as they are dereferenced below without a
    // test.
    if (!g_PlanSettings.bTopGuide || CPlanObjGuide::s_pTop == nullptr || CPlanObjGuide::s_pBottom == nullptr) {
        CreateGuides(this, top, bottom);
        if (m_pElevPane != nullptr) {
            const CVector3 middle{0, (top + bottom) / 2, 0};
            m_pElevPane->EnsureVisible(&middle);
        }
    } else {
        RefreshGuides(this);
    }
    g_PlanSettings.dTopGuideZ = top;
    g_PlanSettings.dBottomGuideZ = bottom;
    // Redraw invalidates the extents computed earlier, so the old places are marked before the
    // heights change and RefreshGuides runs.
    CPlanObjGuide::s_pTop->Redraw(this, TRUE);
    CPlanObjGuide::s_pBottom->Redraw(this, TRUE);
    CPlanObjGuide::s_pTop->m_dHeight = top;
    CPlanObjGuide::s_pBottom->m_dHeight = bottom;
    RefreshGuides(this);
}
