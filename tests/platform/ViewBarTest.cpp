// The view bar's size rules and its toolbars' cousin: sizes for each layout mode, what a resize
// commits, and the bars' place in a frame.
#include "platform/FrameWnd.h"
#include "platform/ViewBar.h"
#include "res/resource.h"

#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolBar>

#include <gtest/gtest.h>

namespace {

// A frame with one dockable bar whose four stored sizes all differ, so a result built from the
// wrong field is noticed. The bar is declared after the frame and is therefore destroyed before
// it.
struct CBarInFrame {
    CBarInFrame()
    {
        frame.EnableDocking(CBRS_ALIGN_ANY);
        bar.Create(&frame, WS_CHILD | WS_VISIBLE | CBRS_LEFT, ID_BAR_FIRST);
        bar.SetHostedWindow(new QLabel(QStringLiteral("hosted")));
        bar.SetWindowText(QStringLiteral("Bar"));
        // The sizes have to be set before EnableDocking, which takes the docked rectangle from the
        // floating size.
        bar.m_nFloatWidth = 320;
        bar.m_nFloatHeight = 240;
        bar.m_nVertDockWidth = 259;
        bar.m_nHorzDockHeight = 150;
        bar.EnableDocking(CBRS_ALIGN_ANY);
    }
    CFrameWnd frame;
    CViewBar bar;
};

TEST(ViewBar, SizesForEachMode)
{
    CBarInFrame f;
    CViewBar& bar = f.bar;
    // Taken from the bar itself, so the expected sizes hold whatever the border is.
    const QSize border = bar.GetBorderSize();
    const int bx = border.width();
    const int by = border.height();
    // Right after EnableDocking the docked rectangle has the floating size.
    EXPECT_EQ(bar.CalcDynamicLayout(-1, LM_HORZ | LM_HORZDOCK), QSize(320, 150 + by));
    // Docked, the length along the dock comes from the docked rectangle as it is, 240 here, while
    // the thickness is the stored client size plus the border.
    EXPECT_EQ(bar.CalcDynamicLayout(-1, LM_VERTDOCK), QSize(259 + bx, 240));
    EXPECT_EQ(bar.CalcDynamicLayout(-1, LM_HORZ | LM_MRUWIDTH), QSize(320 + bx, 240 + by));
    EXPECT_EQ(bar.CalcFixedLayout(FALSE, TRUE), QSize(320, 150 + by));
    // Floating resizes by height and by width remember the shared size.
    EXPECT_EQ(bar.CalcDynamicLayout(400, LM_LENGTHY), QSize(320 + bx, 400));
    EXPECT_EQ(CViewBar::s_sizeShared, QSize(320 + bx, 400));
    // Without LM_LENGTHY the length is a width. The height is 240 plus the border again, so the
    // 400 before lives only in s_sizeShared and has not reached m_nFloatHeight.
    EXPECT_EQ(bar.CalcDynamicLayout(500, 0), QSize(500, 240 + by));

    struct Commit {
        int length;
        DWORD mode;
        // An empty initializer gives QSize's invalid -1 by -1; the rows that use it commit a
        // docked size and take the length instead.
        QSize shared;
        int floatWidth, floatHeight, vertWidth, horzHeight;
    };
    // A docked commit stores the length less the border, but not below 0: by + 90 gives 90, and by
    // - 5 gives 0. A plain LM_COMMIT ignores the length and stores the shared size less the
    // border, but at least 8 each way, so 2 by 3 becomes 8 by 8.
    const Commit commits[] = {
        {by + 90, LM_COMMIT | LM_HORZDOCK | LM_HORZ, {}, 320, 240, 259, 90},
        {by - 5, LM_COMMIT | LM_HORZDOCK | LM_HORZ, {}, 320, 240, 259, 0},
        {bx + 70, LM_COMMIT | LM_VERTDOCK, {}, 320, 240, 70, 150},
        {bx - 1, LM_COMMIT | LM_VERTDOCK, {}, 320, 240, 0, 150},
        {0, LM_COMMIT, QSize(bx + 100, by + 60), 100, 60, 259, 150},
        {0, LM_COMMIT, QSize(bx + 2, by + 3), 8, 8, 259, 150},
    };
    for (const Commit& c : commits) {
        SCOPED_TRACE(c.length);
        // Each commit overwrites some of these fields, so every row starts again from the same
        // values.
        bar.m_nFloatWidth = 320;
        bar.m_nFloatHeight = 240;
        bar.m_nVertDockWidth = 259;
        bar.m_nHorzDockHeight = 150;
        CViewBar::s_sizeShared = c.shared;
        bar.CalcDynamicLayout(c.length, c.mode);
        EXPECT_EQ(bar.m_nFloatWidth, c.floatWidth);
        EXPECT_EQ(bar.m_nFloatHeight, c.floatHeight);
        EXPECT_EQ(bar.m_nVertDockWidth, c.vertWidth);
        EXPECT_EQ(bar.m_nHorzDockHeight, c.horzHeight);
    }
    // The shared size is static and outlives the bar; the floating commit in the last row has to
    // leave it cleared.
    EXPECT_EQ(CViewBar::s_sizeShared, QSize(0, 0));
}

TEST(ViewBar, AFloatingBarKeepsAnEightByEightClient)
{
    CBarInFrame f;
    f.frame.resize(800, 600);
    f.frame.DockControlBar(&f.bar, AFX_IDW_DOCKBAR_LEFT);
    f.frame.show();
    f.frame.FloatControlBar(&f.bar, QPoint(100, 100));
    QApplication::processEvents();
    // Asks for less than the smallest client, so both the hosted window and the remembered
    // floating size have to be held at 8.
    f.bar.resize(1, 1);
    QApplication::processEvents();
    EXPECT_GE(f.bar.GetHostedWindow()->width(), 8);
    EXPECT_GE(f.bar.GetHostedWindow()->height(), 8);
    EXPECT_GE(f.bar.m_nFloatWidth, 8);
    EXPECT_GE(f.bar.m_nFloatHeight, 8);
}

TEST(ToolBarDock, UprightAtTheSidesTitledWhenFloatingAndItsButtonsStillWork)
{
    CFrameWnd frame;
    frame.EnableDocking(CBRS_ALIGN_ANY);
    frame.resize(800, 600);
    CToolBar bar;
    ASSERT_TRUE(bar.Create(&frame, WS_CHILD | WS_VISIBLE | CBRS_TOP, 39020));
    bar.SetWindowText(QStringLiteral("Shapes"));
    bar.EnableDocking(CBRS_ALIGN_ANY);
    // The id 0 stands for a separator, which still counts as an action: three entries give three
    // actions, with the separator at index 1.
    const UINT buttons[] = {ID_FILE_NEW, 0, ID_FILE_OPEN};
    bar.SetButtons(buttons, 3);
    frame.DockControlBar(&bar, AFX_IDW_DOCKBAR_LEFT);
    frame.show();
    QApplication::processEvents();
    EXPECT_EQ(bar.GetToolBarCtrl()->orientation(), Qt::Vertical);
    // A docked bar has a title widget of its own. When it floats there is none, and QDockWidget
    // then falls back to its normal title bar, which shows the window title.
    EXPECT_NE(bar.titleBarWidget(), nullptr);
    frame.DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
    QApplication::processEvents();
    EXPECT_EQ(bar.GetToolBarCtrl()->orientation(), Qt::Horizontal);
    // At the top the title area stands upright at the bar's side, so it takes width and not
    // height.
    EXPECT_TRUE(bar.features() & QDockWidget::DockWidgetVerticalTitleBar);
    frame.FloatControlBar(&bar, QPoint(50, 50));
    QApplication::processEvents();
    EXPECT_TRUE(bar.IsFloating());
    EXPECT_EQ(bar.titleBarWidget(), nullptr);
    EXPECT_EQ(bar.windowTitle(), QStringLiteral("Shapes"));
    EXPECT_EQ(bar.GetToolBarCtrl()->orientation(), Qt::Horizontal);
    EXPECT_EQ(frame.GetDockBarID(&bar), static_cast<UINT>(AFX_IDW_DOCKBAR_FLOAT));
    const QList<QAction*> actions = bar.GetToolBarCtrl()->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_TRUE(actions[1]->isSeparator());
}

} // namespace
