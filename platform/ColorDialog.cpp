/*
 * Asks for a colour through ShowPrompt and keeps the old one unless the answer is IDOK.
 */
#include "platform/ColorDialog.h"

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, QWidget* pParentWnd)
    : m_color(clrInit), m_dwFlags(dwFlags), m_pParentWnd(pParentWnd)
{
}

int CColorDialog::DoModal()
{
    CPromptRequest request;
    request.kind = PromptKind::ColorDialog;
    request.crColor = m_color;
    request.flags = m_dwFlags;
    const CPromptAnswer answer = ShowPrompt(request);
    if (answer.nResult != IDOK)
        return IDCANCEL;
    // Only the three colour bytes are kept.
    m_color = answer.crColor & 0x00FFFFFFu;
    return IDOK;
}
