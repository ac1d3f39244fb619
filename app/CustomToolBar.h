#pragma once

#include "platform/ControlBar.h"

#include <QtCore/QString>

#include <vector>

class CFrameWnd;

// A toolbar the user may edit, as layouts create and keep it: its name is the window text, its
// buttons are command ids (0 a separator), and the built-in ones are locked. The buttons show
// their texts until the images come.
class CCustomToolBar : public CToolBar {
public:
    explicit CCustomToolBar(BOOL bLocked = FALSE) : m_bLocked(bLocked) {}

    // Replaces the buttons; FALSE when they cannot be set.
    BOOL SetButtons(const std::vector<UINT>& buttons);
    std::vector<UINT> GetButtons() const;

    BOOL m_bLocked;
};

// The creation sequence of a toolbar: a child of the frame with the toolbar style and the bar
// id, its buttons, its name, docking on every side. The new bar enters at the end of the
// frame's bars. Null (and nothing left behind) when it cannot be made.
CCustomToolBar* CreateCustomToolBar(CFrameWnd* pFrame, UINT nID, BOOL bLocked, const std::vector<UINT>& buttons,
                                    const QString& name);
