/*
 * Holds the current drag in one shared pointer that it never deletes.
 */
#include "gallery/DragDropStandIn.h"

namespace {
CDragImage* g_pCurrentDrag = nullptr;
}

CDragImage* CurrentDragImage()
{
    return g_pCurrentDrag;
}

void SetCurrentDragImage(CDragImage* pDrag)
{
    g_pCurrentDrag = pDrag;
}
