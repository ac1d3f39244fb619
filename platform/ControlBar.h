#pragma once

#include "platform/CmdTarget.h"
#include "platform/WinTypes.h"

#include <QtCore/QString>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QToolBar>

class CFrameWnd;
class QWidget;

// Control-bar styles: the side a bar docks at first, the sides it may dock at, and its
// behaviour flags.
inline constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
inline constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
inline constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
inline constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
inline constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
inline constexpr DWORD CBRS_BORDER_LEFT = 0x0100;
inline constexpr DWORD CBRS_BORDER_TOP = 0x0200;
inline constexpr DWORD CBRS_BORDER_RIGHT = 0x0400;
inline constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
inline constexpr DWORD CBRS_TOOLTIPS = 0x0010;
inline constexpr DWORD CBRS_FLYBY = 0x0020;
inline constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0004;
inline constexpr DWORD CBRS_SIZE_FIXED = 0x0008;
inline constexpr DWORD CBRS_LEFT = CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT;
inline constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM;
inline constexpr DWORD CBRS_RIGHT = CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT;
inline constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP;
// The window-style part carried in the high bits: a bar created with it starts shown.
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_CHILD = 0x40000000;

// The face every control bar of the frame shows, whatever Qt widget it is: its id (on the
// widget), its window title, its visibility ("visible" is the bar's own flag: not explicitly
// hidden, whether or not the frame is on screen), its styles and whether it has a docking
// context (it can be docked and floated).
class CControlBar : public CCmdTarget {
public:
    ~CControlBar() override;

    virtual QWidget* GetBarWindow() = 0;
    const QWidget* GetBarWindow() const { return const_cast<CControlBar*>(this)->GetBarWindow(); }

    UINT GetBarID() const;
    QString GetWindowText() const;
    void SetWindowText(const QString& text);
    BOOL IsVisible() const;

    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }
    DWORD GetDockStyle() const { return m_dwDockStyle; }
    BOOL HasDockContext() const { return m_bDockContext; }
    // Sets the sides the bar may dock at and gives it a docking context (none for 0).
    virtual void EnableDocking(DWORD dwDockStyle);

    // Whether the bar sits in a dock site (docked or floating), and the frame it belongs to.
    BOOL IsInDockBar() const { return m_bInDockBar; }
    CFrameWnd* GetDockingFrame() const { return m_pDockSite; }

    // Whether the bar is a view bar (one that hosts a window with id 59648).
    virtual BOOL IsViewBar() const { return FALSE; }

protected:
    // Gives the widget its id, its style and its first visibility (WS_VISIBLE in dwStyle) and
    // enters the bar in the frame's list of control bars.
    void InitBar(CFrameWnd* pParent, DWORD dwStyle, UINT nID);

private:
    friend class CFrameWnd;
    DWORD m_dwStyle = 0;
    DWORD m_dwDockStyle = 0;
    BOOL m_bDockContext = FALSE;
    BOOL m_bInDockBar = FALSE;
    CFrameWnd* m_pDockSite = nullptr;
};

// A control bar that docks as a Qt dock widget, titled with its window title.
class CDockControlBar : public QDockWidget, public CControlBar {
public:
    CDockControlBar();
    QWidget* GetBarWindow() override { return this; }

    // Creates the bar as a child of the frame with the given style and id.
    virtual BOOL Create(CFrameWnd* pParent, DWORD dwStyle, UINT nID);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A toolbar: a Qt tool bar whose buttons are command actions.
class CToolBar : public QToolBar, public CControlBar {
public:
    CToolBar();
    QWidget* GetBarWindow() override { return this; }

    virtual BOOL Create(CFrameWnd* pParent, DWORD dwStyle, UINT nID);
    // Adds one button per id (0 for a separator); each button's status tip and tooltip are the
    // two halves of its id's string.
    void SetButtons(const UINT* pIDs, int nCount);
};

// Bar styles to Qt's dock areas.
Qt::DockWidgetAreas DockAreasFromStyle(DWORD dwDockStyle);
Qt::DockWidgetArea DockAreaFromAlignment(DWORD dwStyle);
