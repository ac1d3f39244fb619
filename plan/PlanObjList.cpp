#include "plan/PlanObjList.h"

BOOL CPlanObjList::GetExtents(CPlan*, CBox3& box, int, BOOL bReset)
{
    if (bReset)
        box = kEmptyBox;
    return FALSE;
}

void CPlanObjList::Draw(CDC*, CPlanView*)
{
}

void CPlanObjList::DeleteAll(CPlan*, BOOL)
{
}
