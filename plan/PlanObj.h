#pragma once

#include "model/Geometry.h"
#include "model/SceneNode.h"
#include "platform/WinTypes.h"

#include <QtCore/QString>
#include <QtGui/QImage>

#include <string>
#include <vector>

class CCmdUI;
class CDC;
class CPlan;
class CPlanObjManip;
class CPlanObjPosit;
class CPlanRulerView;
class CPlanView;

// The kinds of plan object, single bits so that lists select them by mask.
enum PlanObjKind : int {
    kPlanCamera = 1,
    kPlanPosit = 2,
    kPlanManip = 4,
    kPlanTool = 8,
    kPlanList = 16,
    kPlanTopGuide = 32,
    kPlanBottomGuide = 64,
    kPlanPolygon = 128,
};

// The plan's modes.
enum PlanMode : int {
    kPlanModeObject = 0,
    kPlanModeBuild = 1,
    kPlanModePolygon = 2,
    kPlanModeSpline = 3,
    kPlanModeZoom = 4,
    kPlanModeMovePlan = 5,
};

// Kind masks: every kind, every kind but cameras, cameras and positioned objects.
inline constexpr int kAllKinds = 255;
inline constexpr int kAllButCameras = 254;
inline constexpr int kCamerasAndPosits = 3;

// Help ids of the plan objects; the pane adds 0x10000.
inline constexpr UINT kHelpPlanCamera = 0x802E;
inline constexpr UINT kHelpPlanTopGuide = 0x802F;
inline constexpr UINT kHelpPlanBottomGuide = 0x8030;
inline constexpr UINT kHelpPlanPolygon = 0x8031;
inline constexpr UINT kHelpPlanTool = 0x8032;
inline constexpr UINT kHelpPlanPosit = 0x8033;
inline constexpr UINT kHelpPlanManip = 0x8034;

// The largest area, in square pixels, of an object whose drag feedback is a mask.
inline constexpr int64_t kSmallOnScreenArea = 250000;
// Invalidation grows an object's client rectangle by this much on every side.
inline constexpr int kRedrawMargin = 23;
// The height ruler's scale and the band that Redraw invalidates around a height range.
inline constexpr int kRulerPixelsPerUnit = 16;
inline constexpr int kRulerBandAbove = 73;
inline constexpr int kRulerBandBelow = 63;

// Whether the box lies strictly inside (−500, 500) on every axis: the scene-size limit.
bool IsInsideLimits(const CBox3& box);
// The box moved by v.
CBox3 OffsetBox(const CBox3& box, const CVector3& v);
// Widens one range of a box: an empty range (minimum above maximum) takes the value as both ends.
void WidenRange(double& lo, double& hi, double value);
// A plan object's name as its 80-character name buffer takes it: whole up to 79 characters,
// otherwise its first 60 characters and "...". Characters are counted in UTF-8.
std::string FitObjectName(const std::string& name);
// The client y of a height on a ruler whose top edge shows top.
int RulerY(double top, double height);

class CPlanObj;

// A pointer to a plan object held outside a call (the plan's context object, a pane's hovered
// object): the object nulls it when it is deleted, so a rebuild never leaves it dangling.
// User-interface thread only.
class CWatchedPlanObjPtr {
public:
    CWatchedPlanObjPtr() = default;
    CWatchedPlanObjPtr(CPlanObj* pObject) { Reset(pObject); }
    CWatchedPlanObjPtr(const CWatchedPlanObjPtr& other) { Reset(other.m_pObject); }
    CWatchedPlanObjPtr& operator=(const CWatchedPlanObjPtr& other)
    {
        Reset(other.m_pObject);
        return *this;
    }
    CWatchedPlanObjPtr& operator=(CPlanObj* pObject)
    {
        Reset(pObject);
        return *this;
    }
    ~CWatchedPlanObjPtr() { Reset(nullptr); }

    CPlanObj* Get() const { return m_pObject; }
    operator CPlanObj*() const { return m_pObject; }
    CPlanObj* operator->() const { return m_pObject; }
    void Reset(CPlanObj* pObject);

private:
    friend class CPlanObj;
    CPlanObj* m_pObject = nullptr;
};

// Everything drawn, hit, dragged or given a context menu on the plan. Plain objects owned by
// the list that holds them (the plan's root list owns every attached one).
class CPlanObj {
public:
    CPlanObj(CFrame placement, CVector3 size);
    virtual ~CPlanObj();
    CPlanObj(const CPlanObj&) = delete;
    CPlanObj& operator=(const CPlanObj&) = delete;

    // ---- the virtual table, in its order ----
    virtual void DrawOnRuler(CDC* pDC, CPlanRulerView* pRuler);
    virtual void Draw(CDC* pDC, CPlanView* pPane) = 0;
    // Extents computed, area invalidated, inserted at the head of the root list.
    virtual void Attach(CPlan* pPlan);
    virtual void Detach(CPlan* pPlan, BOOL bRedraw) = 0;
    virtual PlanObjKind GetType() const = 0;
    // The XOR feedback of a drag: Draw through a recording context of each plan pane (unless the
    // drag began on the ruler) and DrawOnRuler on the ruler's scale window, each toggled in that
    // window's feedback list.
    virtual void DrawFeedback(CPlan* pPlan);
    virtual int HitTestRuler(CPlanRulerView* pRuler, double height, int x);
    virtual int HitTest(CPlanView* pPane, CPoint2D point, CVector3* pHitOffset);
    virtual BOOL GetExtents(CPlan* pPlan, CBox3* pBox, int nKindMask, BOOL bReset) = 0;
    virtual BOOL OnBeginDrag(CPlan* pPlan, int nMode, UINT nKeyFlags, BOOL bFromRuler) = 0;
    // TRUE when the origin lies strictly inside (−500, 500); otherwise message 222.
    virtual BOOL Validate(CPlan* pPlan);
    virtual BOOL ComputeStep(CPlan* pPlan, CVector3 move, CVector3 normal, CVector3 axis);
    virtual BOOL SetPlacement(CPlan* pPlan, CFrame placement, CVector3 size);
    virtual void ComputeRotation(CPlan* pPlan, CVector3 centre, CVector3 axis, double angle);
    virtual BOOL Rotate(CPlan* pPlan, CVector3 centre, CVector3 axis, double angle);
    virtual void ApplyStep(CPlan* pPlan, CVector3 move, CVector3 normal, CVector3 axis) = 0;
    virtual void NotifyStep(CPlan* pPlan, CVector3 move, CVector3 normal, CVector3 axis);
    // The base: the saved placement and size back and the hit offset 0, invalidated before and
    // after; the hit part and the dragging flag stay.
    virtual void CancelDrag(CPlan* pPlan);
    virtual void OnRulerDblClk(int nPart, CPlanRulerView* pRuler);
    virtual void OnDblClk(int nPart, CPlanView* pPane);
    virtual CRect* GetRulerToolRect(CRect* pOut, int nPart, CPlanRulerView* pRuler);
    virtual CRect* GetToolRect(CRect* pOut, int nPart, CPlanView* pPane, CPoint2D point);
    virtual UINT GetMenuId(int nPart, CPlanView* pPane);
    // The name shown for the part, UTF-8.
    virtual void GetName(int nPart, std::string& text);
    virtual UINT GetCursorId(int nPart);
    virtual UINT GetHelpId(int nPart);
    virtual BOOL GetRulerPositionText(CPlanRulerView* pRuler, QString& text);
    virtual BOOL GetPositionText(CPlanView* pPane, QString& text);
    virtual BOOL GetRulerSizeText(CPlanRulerView* pRuler, QString& text);
    virtual BOOL GetSizeText(CPlanView* pPane, QString& text);
    virtual void OnCommand(CPlanView* pPane, UINT nID, CPoint2D point);
    virtual void OnUpdateCommand(CPlanView* pPane, CCmdUI* pCmdUI, CPoint2D point);
    virtual void BuildMask(CPlanView* pPane, BOOL bVariant);

    // ---- the drag protocol ----
    BOOL BeginDrag(CPlan* pPlan, int nMode, UINT nKeyFlags, BOOL bUpdateNow, BOOL bFromRuler);
    BOOL DragStep(CPlan* pPlan, CVector3 move, CVector3 normal, CVector3 axis);
    void RotateStep(CPlan* pPlan, CVector3 axis, double angle);
    BOOL EndDrag(CPlan* pPlan);

    // ---- non-virtual ----
    // Invalidates the object's area in the panes (grown by 23 pixels) and, with bRuler, its
    // band on the height ruler.
    void Redraw(CPlan* pPlan, BOOL bRuler);
    // FALSE when the extents cover more than 250 000 pixels in a pane.
    BOOL IsSmallOnScreen(CPlan* pPlan);
    // BuildMask for the top pane and, when there is one, the elevation pane.
    void BuildMasks(CPlan* pPlan, BOOL bVariant);
    // The extents' client rectangle in a pane, normalised, not grown.
    static CRect ExtentsToClient(CPlanView* pPane, const CBox3& box);

    // ---- fields ----
    CFrame m_placement;
    CVector3 m_size;
    CVector3 m_centre{0, 0, 0};
    CBox3 m_extents{0, 0, 0, 0, 0, 0};
    int m_nHitPart = 0;
    CVector3 m_hitOffset{0, 0, 0};
    BOOL m_bDragStarted = FALSE;
    BOOL m_bFromRuler = FALSE;
    BOOL m_bDragging = FALSE;
    CFrame m_savedPlacement = kIdentityFrame;
    CVector3 m_savedSize{0, 0, 0};
    CPlanObjManip* m_pManip = nullptr;
    BOOL m_bSmallOnScreen = TRUE;
    // Outline masks: top pane variant 0, top pane variant 1, elevation variant 0, elevation
    // variant 1. Only positioned objects point them at their images.
    QImage* m_pMasks[4] = {nullptr, nullptr, nullptr, nullptr};

private:
    friend class CWatchedPlanObjPtr;
    // The watched pointers that refer to this object; nulled when it goes.
    std::vector<CWatchedPlanObjPtr*> m_watchers;
};

// A plan object that stands for a scene node: cameras and positioned objects. The node is
// watched, so an object whose node has been deleted sees null and touches nothing.
class CPlanObjNode : public CPlanObj {
public:
    CPlanObjNode();
    CPlanObjNode(CFrame placement, CVector3 size, CSceneNode* pNode, CPlanObjPosit* pOwner, int nUpToDate);
    ~CPlanObjNode() override;

    CSceneNode* GetNode() const { return m_pNode.Get(); }
    void SetNode(CSceneNode* pNode) { m_pNode = pNode; }

    CWatchedNodePtr<CSceneNode> m_pNode;
    CPlanObjPosit* m_pOwner = nullptr;
    // 1 when neither the node nor an enclosing node within the projection's walk carried the
    // changed mark.
    int m_nUpToDate = 1;
};
