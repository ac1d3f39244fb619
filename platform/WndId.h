#pragma once

#include "platform/WinTypes.h"

class QWidget;

// Control ids live on the widgets, so that windows can be looked up by id the way the frame
// and its bars expect (the first pane 59648, the bar ids, the view ids).

void SetDlgCtrlID(QWidget* pWnd, UINT nID);
// 0 when the widget has no id.
UINT GetDlgCtrlID(const QWidget* pWnd);

// The direct child of pParent with id nID, null when there is none.
QWidget* GetDlgItem(const QWidget* pParent, UINT nID);

// The descendant of pParent with id nID: a direct child with that id is taken first, and inside
// it a child with the same id has priority (a splitter with id 59648 gives its top pane);
// otherwise the children are searched in order, depth first.
QWidget* GetDescendantWindow(const QWidget* pParent, UINT nID);

// The widget that has the keyboard focus now, null when none has it.
QWidget* GetFocusWindow();

// Whether pWnd is pAncestor or lies inside it.
bool IsDescendantOrSelf(const QWidget* pAncestor, const QWidget* pWnd);
