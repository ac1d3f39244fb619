#pragma once

#include "app/ToolbarDrag.h"
#include "platform/ControlBar.h"

#include <QtCore/QString>
#include <QtGui/QImage>

#include <vector>

class CControlBar;
class CCustomizeToolbarsDialog;
class CFrameWnd;
class QAction;
class QWidgetAction;

// The Customize Toolbars dialog while it is open (null otherwise): toolbars then show every
// button enabled and run no command updates, and new embedded controls are handed to it.
extern CCustomizeToolbarsDialog* g_pCustomizeDialog;
// Prepares an embedded control for customising (button drags inside the dialog's session).
void SubclassForCustomize(QWidget* pControl);

// A layout record keeps at most this many buttons of a toolbar, so no toolbar holds more.
inline constexpr int kMaxToolBarButtons = 255;

// A toolbar the user may edit: a dock widget whose inner QToolBar holds command buttons by id
// (0 a plain separator). Its name is the window text, the built-in ones are locked. Button k of
// the non-zero ones shows image k of the image well, one strip of images taken from the
// toolbar image records; a command with a registered embedded control shows that control when
// the toolbar lies horizontally and an ordinary button with its image when upright.
class CCustomToolBar : public CToolBar, public IToolBarButtonSource {
public:
    explicit CCustomToolBar(BOOL bLocked = FALSE);
    ~CCustomToolBar() override;

    // With a list, replaces every button (nullptr: keeps none, for a new user toolbar); in every
    // case sizes buttons and images from the image records and rebuilds the image well. A list
    // longer than kMaxToolBarButtons keeps its first kMaxToolBarButtons. Needs the records
    // loaded when the list holds commands (commands found in none show white images).
    BOOL SetButtons(const UINT* pIDs, int nCount);
    BOOL SetButtons(const std::vector<UINT>& buttons);
    std::vector<UINT> GetButtons() const;

    // Builds a new image well for the current buttons from the image records.
    BOOL BuildImageStrip();

    // Inserts a button for nID (a plain separator for 0) before nIndex (appends past the end),
    // its image copied from image nSourceImage of pSource (which may be this toolbar's own well).
    // FALSE, and nothing changes, when the toolbar already holds kMaxToolBarButtons buttons.
    BOOL InsertButton(int nIndex, UINT nID, const QImage* pSource, int nSourceImage);
    // Removes the button and, where it was alone between separators (or the toolbar's ends), one
    // of those separators; answers how many buttons went (1 or 2, 0 for a bad index). An
    // unlocked toolbar left empty leaves every view's masks and is deleted from the event loop.
    int RemoveButton(int nIndex) override;

    // Puts a button dragged from pSource (button nSourceIndex) at the place of the rectangle,
    // given in the coordinates of the inner toolbar; copies it or, with bCopy clear, moves it.
    // A drop onto a plain separator replaces it; within one toolbar a drop at the button's own
    // place changes nothing, and half a button to its right opens a group. Answers the button's
    // index in this toolbar.
    int DropButton(IToolBarButtonSource* pSource, int nSourceIndex, const QRect& rect, BOOL bCopy);
    // An item's rectangle in the inner toolbar (the control's while it shows), and on the screen.
    QRect GetItemRect(int nIndex) const;
    QRect GetItemScreenRect(int nIndex) const override;
    QWidget* GetDragWindow() override { return GetToolBarCtrl(); }
    QImage GetItemImage(int nIndex) const override;
    bool AlwaysCopies() const override { return false; }
    // The item under a point of the inner toolbar or inside one of its controls; -1 for none.
    int HitTestItem(const QWidget* pWidget, const QPoint& point) const;

    // Sets or clears the toolbar's bit in the allowed and visible bar masks of the current view,
    // or of every view.
    void SetViewMasks(BOOL bShow, BOOL bAllViews);

    int GetButtonCount() const { return static_cast<int>(m_buttons.size()); }
    UINT GetItemID(int nIndex) const override;
    // The image slot of a button, -1 for a separator.
    int GetImageIndex(int nIndex) const;
    // Whether the item ends a row: every item of an upright toolbar, none of a horizontal one.
    BOOL IsRowEnd(int nIndex) const;
    // The ordinary button action of an item (null for a separator), and its embedded control.
    QAction* GetButtonAction(int nIndex) const;
    QWidget* GetControl(int nIndex) const;
    QWidgetAction* GetControlAction(int nIndex) const;
    // The image well and the number of images it holds (it may be wider).
    const QImage& GetImageWell() const { return m_imageWell; }
    int GetImageCount() const { return m_nImages; }

    // The idle update: outside customising the buttons' command updates; while customising
    // every button enabled and unchecked and every control enabled.
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHandler) override;

    BOOL m_bLocked;

protected:
    // A left press with Alt held on a button (or inside a control) starts its drag, outside
    // customising.
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void WatchForAltPress(QWidget* pWidget);

    struct Button {
        UINT nID = 0;
        QAction* pAction = nullptr;           // the button, or the separator
        QWidgetAction* pControlAction = nullptr;
        QWidget* pControl = nullptr;
    };

    // Makes the actions of a button and puts them before pBefore (at the end when null).
    Button MakeButton(UINT nID, QAction* pBefore);
    void DestroyButton(Button& button);
    // Refreshes the icons of the buttons from nFirst on from the well.
    void RefreshIcons(int nFirst);
    // Shows the controls when horizontal and their ordinary buttons when upright.
    void ApplyOrientation();
    void AfterChange();
    QImage WellImage(int nSlot) const;
    void SetWellImage(int nSlot, const QImage& image);

    std::vector<Button> m_buttons;
    QImage m_imageWell;
    int m_nImages = 0;
};

// The creation sequence of a toolbar: a child of the frame with the toolbar style and the bar
// id, its buttons, its name, docking on every side; it takes its place in the frame's bar list
// (CMainFrame::InsertControlBar). Null (and nothing left behind) when it cannot be made.
CCustomToolBar* CreateCustomToolBar(CFrameWnd* pFrame, UINT nID, BOOL bLocked, const std::vector<UINT>& buttons,
                                    const QString& name);

// Takes the toolbar out of its frame (the bar list and the dock sites' placeholders) and hides
// it; the object is deleted from the event loop, so that this may run inside its own handling.
void RemoveCustomToolBar(CCustomToolBar* pBar);

// The desktop's colours changed: every custom toolbar of the frame takes its images again in the
// new colours (the records loaded around it).
void RebuildCustomToolBarStrips(CFrameWnd* pFrame);

// FALSE when a toolbar of the frame with a docking context has exactly this name (letter case
// counts).
BOOL IsToolBarNameUnique(const CFrameWnd* pFrame, const QString& name);
// The first toolbar id of 39000-39031 that no bar of the frame has, 0 when all are taken.
UINT GetFreeToolBarID(const CFrameWnd* pFrame);

// Where the bar belongs in a frame's bar list (the order of the Toolbars dialog): a locked
// toolbar before the first bar without a docking context, or locked toolbar with a larger id,
// or dockable bar that is neither a custom toolbar nor a view bar; an unlocked one before the
// first bar without a docking context or unlocked toolbar with a larger id; else at the end.
// The bar itself is not counted.
size_t FindToolBarInsertIndex(const std::vector<CControlBar*>& bars, const CControlBar* pBar);
