#pragma once

#include "platform/CmdTarget.h"
#include "platform/ControlBarInfo.h"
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

    // The bar's docking data: position (its top-left in the frame while docked, its floating
    // window's screen position while floating), whether it is shown, floats, lies horizontally
    // (docked at the top or bottom, or floating) and what it remembers of its last places.
    // The content list is the dock bar's business and stays empty here.
    virtual void GetBarInfo(CControlBarInfo* pInfo);
    // Takes the visibility and the remembered places; where the bar sits is the frame's.
    virtual void SetBarInfo(const CControlBarInfo* pInfo);
    // The frame's idle update of a visible bar; tool bars update their buttons' states.
    virtual void OnUpdateCmdUI(CFrameWnd* /*pTarget*/, BOOL /*bDisableIfNoHandler*/) {}

    // What the bar remembers of its last places: the floating width of a toolbar (32767 when
    // it never floated), the dock bar it was docked in last (59419-59422), its rectangle there
    // in frame coordinates, its floating style and its floating window's screen position.
    int m_nMRUWidth = 32767;
    UINT m_uMRUDockID = 0;
    CRect m_rectMRUDockPos;
    DWORD m_dwMRUFloatStyle = 0;
    POINT m_ptMRUFloatPos;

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

    // Whether the bar floats in a window of its own.
    BOOL IsFloating() const;
    // Takes the bar's present place as its remembered one (docked rectangle or floating
    // position); nothing while its window is not on screen.
    void SyncPlace();
    // While a frame arranges its bars all at once (a layout), the passing places are not
    // remembered: each counts one arrangement in progress.
    static void SuspendPlaceFollowing() { ++s_nPlaceFollowingSuspended; }
    static void ResumePlaceFollowing() { --s_nPlaceFollowingSuspended; }
    static bool IsPlaceFollowingSuspended() { return s_nPlaceFollowingSuspended > 0; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    // The bar's size or place changed while its window is on screen: the remembered docked
    // rectangle or floating position follows.
    virtual void OnPlaceChanged();

private:
    static inline int s_nPlaceFollowingSuspended = 0;
};

// A toolbar: a dock widget that holds a Qt tool bar, used as a plain widget, whose buttons are
// command actions. It lies horizontally at the top, at the bottom and floating, upright at the
// left and right. Docked, its title is a slim grip (at its left end when horizontal); floating,
// the title shows its name and a close button that hides it.
class CToolBar : public CDockControlBar {
public:
    CToolBar();

    BOOL Create(CFrameWnd* pParent, DWORD dwStyle, UINT nID) override;
    void EnableDocking(DWORD dwDockStyle) override;
    // The tool bar that holds the buttons.
    QToolBar* GetToolBarCtrl() const { return m_pToolBar; }
    // Adds one button per id (0 for a separator); each button's status tip and tooltip are the
    // two halves of its id's string.
    void SetButtons(const UINT* pIDs, int nCount);
    // The idle update of the buttons' command states (disabling those nothing handles when
    // bDisableIfNoHandler is set).
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHandler) override;

protected:
    // Floating, the bar's width is its remembered floating width.
    void OnPlaceChanged() override;

private:
    // Orientation and title for where the bar is now.
    void FollowPlace();

    QToolBar* m_pToolBar;
};

// Bar styles to Qt's dock areas.
Qt::DockWidgetAreas DockAreasFromStyle(DWORD dwDockStyle);
Qt::DockWidgetArea DockAreaFromAlignment(DWORD dwStyle);
// Dock bar ids (59419 top, 59420 left, 59421 right, 59422 bottom) and Qt's dock areas; 0 and
// no area for anything else.
UINT DockBarIdFromArea(Qt::DockWidgetArea area);
Qt::DockWidgetArea DockAreaFromDockBarId(UINT nDockBarID);
