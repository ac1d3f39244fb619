#pragma once

#include "model/Geometry.h"
#include "platform/WinTypes.h"

class CCameraNode;
class CFace;
class CPlanObjList;
class CPlanObjPosit;
class CSceneNode;

// Walks a subtree once and builds the plan objects that stand for it: a positioned object for
// the start node and for every positioned node below, a camera object for every camera, and the
// top and side outline segments of every face, attached to the nearest enclosing positioned
// object. Each object is put at the head of the list when it is complete, so the start node's
// object comes first and later siblings before earlier ones. The caller takes the objects over
// and then calls DeleteList.
class CPlanProjector {
public:
    CPlanProjector(CSceneNode* pStart, CSceneNode* pTarget, const CFrame& orientation, BOOL bProjectAllFaces);
    CPlanProjector(const CPlanProjector&) = default;
    CPlanProjector& operator=(const CPlanProjector&) = delete;
    virtual ~CPlanProjector();

    void BuildFromRoot();
    static void BuildNode(CSceneNode* pNode, CPlanProjector* pLevel);
    static void ProjectFace(const CFace* pFace, CPlanProjector* pLevel);
    void ProjectCamera(CCameraNode* pCamera);
    // Deletes the list object, not the objects in it.
    void DeleteList();

    CSceneNode* m_pStart;
    CSceneNode* m_pTarget;
    CFrame m_orientation;
    BOOL m_bProjectAllFaces;
    CPlanObjList* m_pList;
    CFrame m_frame = kIdentityFrame;
    BOOL m_bChanged = FALSE;
    CPlanObjPosit* m_pCurrent;
    CPlanObjPosit* m_pParent = nullptr;
    int m_nState;
};

// The edge tolerance: an edge whose two differences in a view are both at most this yields no
// segment there.
inline constexpr double kPlanEdgeTolerance = 0.00256;
// A face whose unit normal lies this close to the vertical (either way) is horizontal.
inline constexpr double kHorizontalTolerance = 0.001;

// The box measure of positioned objects: the node's box in its own coordinates. FALSE, with
// nothing written, unless it is finite and strictly positive on every axis.
bool MeasureNodeBox(const CSceneNode* pNode, CVector3* pCentre, CVector3* pSize);
// Whether the node stands at the top of what the plan shows (the scene root, or the editing
// root of object edit mode): its frame is the identity.
bool IsPlanRoot(const CSceneNode* pNode);
