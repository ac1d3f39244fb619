#pragma once

#include "platform/WinTypes.h"

#include <QtCore/QRect>

#include <QtGui/QImage>

class CCustomToolBar;
class CFrameWnd;
class CMainFrame;
class QPainter;

class QWidget;

// A window whose buttons can be dragged: a custom toolbar or the Customize dialog's button bar.
class IToolBarButtonSource {
public:
    virtual ~IToolBarButtonSource() = default;
    // The window that holds the mouse during the drag.
    virtual QWidget* GetDragWindow() = 0;
    virtual QRect GetItemScreenRect(int nIndex) const = 0;
    virtual UINT GetItemID(int nIndex) const = 0;
    // The picture of the button, g_sizeToolBarImage large.
    virtual QImage GetItemImage(int nIndex) const = 0;
    // A source whose buttons are always copied (the button bar).
    virtual bool AlwaysCopies() const = 0;
    virtual int RemoveButton(int nIndex) = 0;
};

// The Customize dialog while it is a drop target: a move onto it removes the button, a copy does
// nothing.
QWidget* GetCustomizeDropWindow();

// Drags button nIndex of the toolbar from the screen point (x, y): a loop of its own that
// follows the mouse with a frame of the button's size until the left button is released (a
// drop), or Escape, the right button or a quit request cancels. Ctrl held makes it a copy. A
// drop onto a toolbar puts the button there; outside every toolbar a move removes it and a
// copy goes into a new floating toolbar. FALSE when cancelled or released before the mouse
// moved more than 2 pixels.
BOOL DragToolBarButton(int x, int y, IToolBarButtonSource* pSource, int nIndex);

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
