#pragma once

#include "platform/Prompt.h"
#include "platform/WinTypes.h"

class QWidget;

// The colour dialog, run through the prompt service (tests script it like a message box).
class CColorDialog {
public:
    explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, QWidget* pParentWnd = nullptr);

    // IDOK once a colour was chosen, IDCANCEL otherwise.
    int DoModal();
    // The chosen colour after IDOK, else the initial one.
    COLORREF GetColor() const { return m_color; }

private:
    COLORREF m_color;
    DWORD m_dwFlags;
    QWidget* m_pParentWnd;
};
