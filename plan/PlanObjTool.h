#pragma once

#include "plan/PlanObjPosit.h"

#include <string>

class CKvaDoc;
class CPlan;
class CSceneNode;
class CView;
class CShapeDescription;

// The Tool context menu of the shape tool and its commands.
inline constexpr UINT kToolMenu = 169;
inline constexpr UINT kToolCursor = 157;

// A shape's proportions on the plan: its default scale, or (4, 4, 4), the scale of a new
// description, when some component is not positive and finite (a shape file may hold any
// number there). The drawing of new shapes and the insertion at a point share it.
CVector3 GetShapeProportions(const CShapeDescription* pShape);

// The map from a node's own coordinates to the world: the identity for a root (the scene root
// or the editing root), the node's frame composed with its parent transform for a positioned
// node, and the parent transform for any other node.
CFrame GetNodeWorldFrame(const CSceneNode* pNode);

// The shape tool: a shape placed on the plan before it is applied to the scene. It shows the
// outline of the shape's mesh from above and from the side and is moved, turned and resized
// through its manipulator and the height ruler; none of that touches the scene. Add Shape,
// Extract Shape, Cut and Copy apply it to the document's current node. There is at most one,
// the current tool; the plan's root list owns it. The shape is held by the document's
// tool-shape reference, not by the tool.
class CPlanObjTool : public CPlanObjPosit {
public:
    // Takes the placement (its origin is where the centre of the shape's scaled box lands) and
    // the size, becomes the current tool (a previous one is removed and deleted), stores the
    // tool placement in the document and sends hint 9 code 2.
    CPlanObjTool(CPlan* pPlan, CFrame placement, CVector3 size, CShapeDescription* pShape);
    ~CPlanObjTool() override;

    static CPlanObjTool* s_pCurrent;

    // ---- overridden operations ----
    // Manipulator off, hint 9 code 3, the document's tool shape released, then the tool
    // removed from the plan and deleted.
    void Detach(CPlan* pPlan, BOOL bRedraw) override;
    PlanObjKind GetType() const override { return kPlanTool; }
    BOOL SetPlacement(CPlan* pPlan, CFrame placement, CVector3 size) override;
    void ComputeRotation(CPlan* pPlan, CVector3 centre, CVector3 axis, double angle) override;
    // Stores the tool placement in the document and sends hint 9 with the code of the part
    // being dragged: 0 moved or turned, 1 resized.
    void NotifyStep(CPlan* pPlan, CVector3 move, CVector3 normal, CVector3 axis) override;
    void CancelDrag(CPlan* pPlan) override;
    UINT GetMenuId(int nPart, CPlanView* pPane) override;
    // "Shape %s" with the shape's name, cut to 60 characters and "..." when longer than 79.
    void GetName(int nPart, std::string& text) override;
    UINT GetCursorId(int nPart) override;
    UINT GetHelpId(int nPart) override;
    // The Tool menu: Align, Enlarge, Reduce and Properties.
    void OnCommand(CPlanView* pPane, UINT nID, CPoint2D point) override;
    void OnUpdateCommand(CPlanView* pPane, CCmdUI* pCmdUI, CPoint2D point) override;
    void ScaleAboutCentre(CPlan* pPlan, CVector3 dir, double factor) override;
    void ScaleFromSide(CPlan* pPlan, CVector3 dir, double factor, CVector3 shift, BOOL bMove) override;
    void Align(CPlan* pPlan) override;
    // Projects every edge of the shape's faces into both plan views, from the placement or,
    // with bPending, from the pending placement.
    void BuildOutline(CPlan* pPlan, BOOL bPending) override;
    // Grows or shrinks the tool about its middle; FALSE, with size and place restored, when the
    // result would leave the scene limits or its x or y size would fall below 0.01.
    BOOL ScaleUniform(CPlan* pPlan, double factor, BOOL bBase) override;

    // ---- operations of the tool ----
    // The centre of the box of the shape's used vertices, each scaled by the size.
    CVector3* GetMeshCenter(CVector3* pOut) const;
    // Applies the shape to the node (mode 0 add, 1 extract) under the node's lock, or with a
    // collector cuts (1) or copies (0) the pieces inside it; the solid operation's answer.
    BOOL ApplyToNode(CSceneNode* pNode, int nMode, BOOL bUseTexture, const char* pTextureName);
    BOOL CutFromNode(CSceneNode* pNode, CSceneNode* pCollector, int nMode, BOOL bUseTexture,
                     const char* pTextureName);
    // The tool placement of the document: origin, and the axes multiplied by the size.
    void StorePlacement(CPlan* pPlan) const;
    // The tool takes another shape (the Shapes gallery's choice): outline and extents anew.
    void ChangeShape(CPlan* pPlan, CShapeDescription* pShape);
    // Enlarge (1.2) and Reduce (1 / 1.2) of the Tool menu: the manipulator follows, hint 9
    // code 1. FALSE, with nothing changed, when ScaleUniform refuses.
    BOOL ScaleWithManipulator(CPlan* pPlan, double factor);
    CShapeDescription* GetShape() const { return m_pShape; }

    // ---- fields ----
    CShapeDescription* m_pShape = nullptr;

private:
    BOOL Apply(CSceneNode* pNode, CSceneNode* pCollector, int nMode, BOOL bUseTexture, const char* pTextureName);
    void SendHint(CPlan* pPlan, CView* pSender, int nCode) const;
};

// The one way tools are made: the previous tool and manipulator go, the document's tool shape
// becomes shape (the caller's reference passes to the document) or, without one, the current
// shape of the document; then the tool and its manipulator, of the same placement and size, are
// attached, and the plan is in Build mode.
CPlanObjTool* CreateShapeTool(CPlan* pPlan, CFrame placement, CVector3 size, CShapeDescription* pShape);

// Add Shape (mode 0) and Extract Shape (mode 1) of the current tool on the document's current
// node: message 211 when the solid operation refuses, 235 when nothing was recorded; otherwise
// one undo step, the tool gone, the plan rebuilt and hint 1.
void ApplyShape(CPlan* pPlan, int nMode);
// Cut and Copy by the current tool: the pieces of the current node inside it become the
// clipboard object, a positioned node with the node's world transform. A failure (211) keeps
// the previous clipboard object.
void CutCopyWithShape(CPlan* pPlan, BOOL bCut);

// The document's current shape: the Shapes gallery's choice, or the built-in Cube.
CShapeDescription* GetCurrentShape(CKvaDoc* pDoc);
