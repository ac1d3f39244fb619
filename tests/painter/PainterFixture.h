#pragma once

// The painter's tests: a frame with the paint bar, the colour bar and the painter view as its
// active view, the tool table and the palette reset around each test, and mouse helpers.

#include "painter/ColorBar.h"
#include "painter/PaintBar.h"
#include "painter/PaintView.h"
#include "platform/FrameWnd.h"
#include "res/resource.h"
#include "tests/support/gui/ScriptedPrompts.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace vireon::test {

// The 5-6-5 value of a colour in the view's working image at an image pixel.
inline uint16_t PixelAt(const CDib& dib, int x, int y)
{
    const uint8_t* p = dib.GetBits() + static_cast<size_t>(dib.GetHeight() - 1 - y) * dib.GetRowLength() + 2 * x;
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// A frame that routes the painter's range as the main frame does: the paint bar, then the view.
class CPainterTestFrame : public CFrameWnd {
public:
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override
    {
        if (nID >= ID_PAINT_FIRST && nID <= ID_PAINT_LAST && m_pPaintBar != nullptr
            && m_pPaintBar->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
        return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
    CPaintBar* m_pPaintBar = nullptr;
};

class PainterTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::copy(std::begin(kDefaultPaintToolTable), std::end(kDefaultPaintToolTable), std::begin(PaintToolTable));
        g_ColorBarPalette = CColorBar::kDefaultPalette;
        g_ActiveColor = CColorBar::kDefaultActive;
        m_frame = std::make_unique<CPainterTestFrame>();
        m_paintBar = new CPaintBar;
        m_paintBar->setParent(m_frame.get());
        ASSERT_TRUE(m_paintBar->Create(m_frame.get(), WS_CHILD | WS_VISIBLE | CBRS_RIGHT, ID_BAR_PAINT));
        m_paintBar->Setup();
        m_frame->m_pPaintBar = m_paintBar;
        m_colorBar = new CColorBar;
        m_colorBar->setParent(m_frame.get());
        ASSERT_TRUE(m_colorBar->Create(m_frame.get(), WS_CHILD | WS_VISIBLE | CBRS_RIGHT, ID_BAR_COLORS));
        m_view = new CPaintView;
        m_frame->setCentralWidget(m_view);
        m_frame->SetActiveView(m_view, FALSE);
        m_frame->resize(700, 500);
        m_frame->show();
        QApplication::processEvents();
    }

    void TearDown() override
    {
        m_frame.reset();
        std::copy(std::begin(kDefaultPaintToolTable), std::end(kDefaultPaintToolTable), std::begin(PaintToolTable));
        g_ColorBarPalette = CColorBar::kDefaultPalette;
        g_ActiveColor = CColorBar::kDefaultActive;
    }

    CPaintView& View() { return *m_view; }

    // The client point of an image pixel's top-left corner at the view's zoom and scroll.
    QPoint At(int x, int y) const
    {
        const CRect r = m_view->ImageToClientRect({x, y, x + 1, y + 1});
        return {r.left, r.top};
    }

    void Mouse(QEvent::Type type, QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, p, m_view->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(m_view, &event);
    }
    // Press, moves through the points, release.
    void Drag(std::initializer_list<QPoint> points)
    {
        auto it = points.begin();
        Mouse(QEvent::MouseButtonPress, *it);
        for (++it; it != points.end(); ++it)
            Mouse(QEvent::MouseMove, *it);
        Mouse(QEvent::MouseButtonRelease, *(points.end() - 1));
    }
    void ChooseTool(int nTool) { AfxDispatchCommand(m_frame.get(), PaintCommandFromTool(nTool)); }
    BOOL Run(UINT nID, UINT nCount = 0) { return AfxDispatchCommand(m_frame.get(), nID, CMD_CODE_MENU, nCount); }

    CScriptedPrompts m_prompts;
    std::unique_ptr<CPainterTestFrame> m_frame;
    CPaintBar* m_paintBar = nullptr;
    CColorBar* m_colorBar = nullptr;
    CPaintView* m_view = nullptr;
};

} // namespace vireon::test
