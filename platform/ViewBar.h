#pragma once

#include "platform/ControlBar.h"

#include <QtCore/QSize>

#include <cstdint>

struct CCreateContext;

// Layout modes of a bar's size query: stretch to the site, lie horizontally, the floating size
// as last used, docked at the top or bottom, docked at the left or right, floating resized by
// height, and store the size given.
inline constexpr DWORD LM_STRETCH = 0x01;
inline constexpr DWORD LM_HORZ = 0x02;
inline constexpr DWORD LM_MRUWIDTH = 0x04;
inline constexpr DWORD LM_HORZDOCK = 0x08;
inline constexpr DWORD LM_VERTDOCK = 0x10;
inline constexpr DWORD LM_LENGTHY = 0x20;
inline constexpr DWORD LM_COMMIT = 0x40;

// A dockable bar that hosts one window, as a rule a view of the document, with id 59648, and
// remembers four sizes: its floating client size, its width when docked at the left or right
// and its height when docked at the top or bottom. The eight view bars (39000-39007) derive from
// it. Qt asks its size through sizeHint; a resize on screen stores the new thickness (docked)
// or the new floating size. Clicking into the hosted view makes it the frame's active view.
class CViewBar : public CDockControlBar {
public:
    CViewBar();

    // The bar style becomes the given one plus dynamic size and fly-by texts; then the bar makes
    // its hosted window (OnCreateBar). FALSE when either fails.
    BOOL Create(CFrameWnd* pParent, DWORD dwStyle, UINT nID, CCreateContext* pContext);
    BOOL Create(CFrameWnd* pParent, DWORD dwStyle, UINT nID) override { return Create(pParent, dwStyle, nID, nullptr); }

    // The window with id 59648 that the bar shows (its content, or its child beside the
    // content), null before it exists.
    virtual QWidget* GetHostedWindow() const;
    // Makes pWnd the hosted window (it gets id 59648); it may grow and shrink freely.
    void SetHostedWindow(QWidget* pWnd);

    BOOL IsViewBar() const override { return TRUE; }

    // As the control bar's, and the remembered docked rectangle takes the floating size.
    void EnableDocking(DWORD dwDockStyle) override;

    // The bar's size for a layout mode (LM_*); with LM_COMMIT the length (or the shared size
    // of a floating resize) is stored first. The one home of the view bar's size rules.
    QSize CalcDynamicLayout(int nLength, DWORD dwMode);
    QSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
    // The bar's frame around its hosted window (title bar included) for its present state.
    QSize GetBorderSize() const;

    QSize sizeHint() const override;

    // Called by the layouts: snap the remembered sizes to the content, and a mode word that is
    // stored with every layout.
    virtual void FitSizesToContent() {}
    virtual void SetMode(uint32_t nMode) { (void)nMode; }
    virtual uint32_t GetMode() const { return 0; }

    // Layout state of the dock bars with splitters: the pass that last laid the bar out and
    // the dock bar (by id, 59419-59423) it was laid out in, 0 for none.
    int m_nLayoutPass = 0;
    UINT m_nLayoutDockBar = 0;
    // The remembered sizes.
    int m_nFloatWidth = 300;
    int m_nFloatHeight = 200;
    int m_nVertDockWidth = 150;
    int m_nHorzDockHeight = 100;

    // The size a floating bar is being resized to, shared by all view bars; 0 × 0 between
    // resizes.
    static QSize s_sizeShared;

protected:
    // Makes the hosted window once the bar exists; FALSE fails the creation.
    virtual BOOL OnCreateBar(CCreateContext* pContext);
    void OnPlaceChanged() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The floating window keeps the client at 8 × 8 or more; docked, the bar shrinks to its
    // borders.
    void FollowFloating();
};
