#pragma once

#include "platform/WinTypes.h"

#include <QtCore/QRect>

class CCustomToolBar;
class CFrameWnd;
class CMainFrame;
class QPainter;

// Drags button nIndex of the toolbar from the screen point (x, y): a loop of its own that
// follows the mouse with a frame of the button's size until the left button is released (a
// drop), or Escape, the right button or a quit request cancels. Ctrl held makes it a copy. A
// drop onto a toolbar puts the button there; outside every toolbar a move removes it and a
// copy goes into a new floating toolbar. FALSE when cancelled or released before the mouse
// moved more than 2 pixels.
BOOL DragToolBarButton(int x, int y, CCustomToolBar* pSource, int nIndex);

// The visible custom toolbar of the frame that the screen rectangle meets most: within one
// window the larger (or equal, so the later) overlap wins; across windows the one whose window
// lies at the rectangle's centre. Null for none.
CCustomToolBar* FindDropTarget(const CFrameWnd* pFrame, const QRect& rect);

// A new unlocked toolbar "Toolbar<n>" (the smallest free n) floating with its inside on the
// screen rectangle, shown in the current view only; null when no id is free or it cannot be
// made.
CCustomToolBar* CreateFloatingToolBar(CMainFrame* pFrame, const QRect& rect);

// Draws the drag frame: a 3-pixel checkerboard band inside the rectangle.
void DrawDragFrame(QPainter& painter, const QRect& rect);
