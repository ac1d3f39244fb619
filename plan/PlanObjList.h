#pragma once

#include "model/Geometry.h"
#include "platform/WinTypes.h"

class CDC;
class CPlan;
class CPlanView;

// Kind masks of plan objects: every kind, and every kind but cameras.
inline constexpr int kAllKinds = 255;
inline constexpr int kAllButCameras = 254;

// The plan's root list of plan objects. The plan objects come with the scene's projection on
// the plan; until then the list holds none, has no extents and draws nothing.
class CPlanObjList {
public:
    // The union of the extents of the children whose kinds are in the mask; with bReset the
    // box is first made empty. Answers whether any child contributed.
    BOOL GetExtents(CPlan* pPlan, CBox3& box, int nKindMask, BOOL bReset);
    // Draws the children in their layers.
    void Draw(CDC* pDC, CPlanView* pPane);
    // Deletes every child; with bRedraw each one's area is invalidated first.
    void DeleteAll(CPlan* pPlan, BOOL bRedraw);
};
