#pragma once

#include "plan/PlanObj.h"

#include <cstdint>
#include <list>
#include <vector>

// A plan object that holds others: the plan's root list (which owns every attached object), a
// positioned object's list of the objects that move with it, and the projection's temporary
// list. Children are inserted at the head and walked head to tail: the head is hit and drawn
// first among objects of one kind. Destroying a list frees only its links.
class CPlanObjList : public CPlanObj {
public:
    using Children = std::list<CPlanObj*>;
    using POSITION = Children::iterator;

    CPlanObjList();
    ~CPlanObjList() override;

    // ---- overridden operations ----
    void DrawOnRuler(CDC* pDC, CPlanRulerView* pRuler) override;
    // The layers: guides, positioned objects, tool, polygon, manipulator, cameras.
    void Draw(CDC* pDC, CPlanView* pPane) override;
    void Detach(CPlan* pPlan, BOOL bRedraw) override;
    PlanObjKind GetType() const override { return kPlanList; }
    void DrawFeedback(CPlan* pPlan) override;
    // The union of the children whose kinds are in the mask (guides widen only the height);
    // answers whether any child contributed.
    BOOL GetExtents(CPlan* pPlan, CBox3* pBox, int nKindMask, BOOL bReset) override;
    // The same walk over the children from the position on, widening the box as it is (the
    // guides taken are the first of their kind from there).
    BOOL WidenByChildrenFrom(CPlan* pPlan, CBox3* pBox, int nKindMask, POSITION from);
    BOOL OnBeginDrag(CPlan* pPlan, int nMode, UINT nKeyFlags, BOOL bFromRuler) override;
    BOOL Validate(CPlan* pPlan) override;
    BOOL ComputeStep(CPlan* pPlan, CVector3 move, CVector3 normal, CVector3 axis) override;
    void ComputeRotation(CPlan* pPlan, CVector3 centre, CVector3 axis, double angle) override;
    BOOL Rotate(CPlan* pPlan, CVector3 centre, CVector3 axis, double angle) override;
    void ApplyStep(CPlan* pPlan, CVector3 move, CVector3 normal, CVector3 axis) override;
    void NotifyStep(CPlan* pPlan, CVector3 move, CVector3 normal, CVector3 axis) override;
    void CancelDrag(CPlan* pPlan) override;
    // Passed to every child that is exactly a positioned object (not the shape tool).
    void ScaleAboutCentre(CPlan* pPlan, CVector3 axis, double ratio);
    void ScaleFromSide(CPlan* pPlan, CVector3 axis, double ratio, CVector3 shift, BOOL bFromMinusEnd);

    // The grid-compatible extents call of the plan window.
    BOOL GetExtents(CPlan* pPlan, CBox3& box, int nKindMask, BOOL bReset) { return GetExtents(pPlan, &box, nKindMask, bReset); }

    // ---- hit tests: out-parameters are optional and written only on a hit ----
    int HitTestAll(CPlanView* pPane, CPoint2D point, CPlanObj** ppObject, CVector3* pHitOffset);
    int HitTestKind(CPlanView* pPane, CPoint2D point, int nKindMask, CPlanObj** ppObject, CVector3* pHitOffset);
    int HitTestRulerAll(CPlanRulerView* pRuler, double height, int x, CPlanObj** ppObject);
    int HitTestRulerKind(CPlanRulerView* pRuler, double height, int x, int nKindMask, CPlanObj** ppObject);

    void DrawKind(CDC* pDC, CPlanView* pPane, int nKindMask);
    // The layers in their order, leaving out the kinds in the mask.
    void DrawLayersExcept(CDC* pDC, CPlanView* pPane, int nSkipMask);
    void DrawKindOnRuler(CDC* pDC, CPlanRulerView* pRuler, int nKindMask);

    // ---- the children ----
    CPlanObj* FindFirstOfKind(int nKindMask, POSITION* pPosition = nullptr);
    void AddHead(CPlanObj* pObject)
    {
        m_children.push_front(pObject);
        ++m_nGeneration;
    }
    // Unlinks the child without deleting it; nothing when it is not here.
    void Remove(CPlanObj* pObject);
    // Deletes every child of a kind in the mask, in list order; the plan is invalidated whole
    // when any went and bInvalidate is set.
    void RemoveKinds(int nKindMask, CPlan* pPlan, BOOL bInvalidate);
    // Deletes every child (each redrawn first with bRedraw) and empties the list.
    void DeleteAll(CPlan* pPlan, BOOL bRedraw);
    // Takes the object out of the plan's root list, redraws it with bRedraw, and deletes it.
    static void RemoveAndDelete(CPlanObj* pObject, CPlan* pPlan, BOOL bRedraw);
    // Moves every child of other, in its order, to the head of this list; other is left empty.
    void SpliceAtHead(CPlanObjList& other)
    {
        m_children.splice(m_children.begin(), other.m_children);
        ++m_nGeneration;
        ++other.m_nGeneration;
    }

    Children& GetChildren() { return m_children; }
    const Children& GetChildren() const { return m_children; }
    bool IsEmpty() const { return m_children.empty(); }
    size_t GetCount() const { return m_children.size(); }

    // The cameras among the children, in list order: kept while the list does not change, so
    // that drawing and finding the cameras (at every paint, and at every camera report of the
    // 3D view) does not walk a list of thousands of objects.
    const std::vector<CPlanObj*>& GetCameras();

private:
    Children m_children;
    // Counts the changes of the children; the camera list is rebuilt when it moved on.
    uint64_t m_nGeneration = 1;
    uint64_t m_nCamerasGeneration = 0;
    std::vector<CPlanObj*> m_cameras;
};
