#pragma once

#include "platform/ControlBar.h"

#include <cstdint>

struct CCreateContext;

// A dockable bar that hosts one window, as a rule a view of the document, with id 59648, and
// remembers four sizes: its floating client size, its width when docked at the left or right
// and its height when docked at the top or bottom. The eight view bars (39000-39007) derive from
// it.
class CViewBar : public CDockControlBar {
public:
    CViewBar();

    // The bar style becomes the given one plus dynamic size and fly-by texts; then the bar makes
    // its hosted window (OnCreateBar). FALSE when either fails.
    BOOL Create(CFrameWnd* pParent, DWORD dwStyle, UINT nID, CCreateContext* pContext);
    BOOL Create(CFrameWnd* pParent, DWORD dwStyle, UINT nID) override { return Create(pParent, dwStyle, nID, nullptr); }

    // The window with id 59648 that the bar shows, null before it exists.
    virtual QWidget* GetHostedWindow() const;
    // Makes pWnd the hosted window (it gets id 59648).
    void SetHostedWindow(QWidget* pWnd);

    BOOL IsViewBar() const override { return TRUE; }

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

protected:
    // Makes the hosted window once the bar exists; FALSE fails the creation.
    virtual BOOL OnCreateBar(CCreateContext* pContext);
};
