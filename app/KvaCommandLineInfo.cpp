/*
 * Lets the base class parse first, then clears m_bShowSplash for the nologo switch.
 */
#include "app/KvaCommandLineInfo.h"

void CKvaCommandLineInfo::ParseParam(const QString& param, BOOL bFlag, BOOL bLast)
{
    CCommandLineInfo::ParseParam(param, bFlag, bLast);
    if (bFlag && param.compare(QLatin1String("NOLOGO"), Qt::CaseInsensitive) == 0)
        m_bShowSplash = FALSE;
}
