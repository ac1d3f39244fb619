/*
 * Brings the running program into a known plan view and reads back what its frame shows.
 * StartOnRoom comes first: it finds the nodes that MakeCurrent compares with the current node and
 * sets the view its double clicks land in. The plan settings are global, so SetUp keeps a copy and
 * TearDown puts it back.
 */
#include "tests/plan/PlanRulerSupport.h"

#include "platform/CmdUI.h"
#include "res/resource.h"
#include "tests/support/gui/TestArtifacts.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>

namespace vireon::test {

void PlanRulerTest::SetUp()
{
    ShellTest::SetUp();
    m_kept = g_PlanSettings;
    g_PlanSettings.bGridVisible = FALSE;
    g_PlanSettings.bGridActive = FALSE;
}

void PlanRulerTest::TearDown()
{
    g_PlanSettings = m_kept;
    ShellTest::TearDown();
}

void PlanRulerTest::StartOnRoom()
{
    const QString file = QStringLiteral(VIREON_FIXTURES "/plan/far-room.wrl");
    ASSERT_TRUE(Start({QStringLiteral("-nologo"), file}));
    Frame()->resize(1280, 800);
    Frame()->show();
    QApplication::processEvents();
    m_pRoom = FindPositNamed(Doc()->GetSceneRoot(), "Room");
    m_pBox = FindPositNamed(Doc()->GetSceneRoot(), "Box");
    ASSERT_NE(m_pRoom, nullptr);
    ASSERT_NE(m_pBox, nullptr);
    ASSERT_TRUE(Run(ID_PLAN_OBJECT_MODE));
    // The argument divides the scale, so the result is 16 whatever the fitted scale was: from 40
    // the factor is 2.5, and 40 / 2.5 = 16.
    Plan().Zoom(Plan().m_geometry.m_dZoom / 16);
    const CVector3 centre{303, 1, 2};
    Pane().EnsureVisible(&centre);
    Plan().InvalidatePlan();
    QApplication::processEvents();
}

void PlanRulerTest::MakeCurrent(bool bBox)
{
    DoubleClickOn(&Pane(), ClientPoint(Pane(), 302, 1.5));
    ASSERT_EQ(Doc()->GetCurrentNode(), m_pRoom);
    if (!bBox)
        return;
    // Same point, one level deeper: only with the room already current does the double click reach
    // the box inside it.
    DoubleClickOn(&Pane(), ClientPoint(Pane(), 302, 1.5));
    ASSERT_EQ(Doc()->GetCurrentNode(), m_pBox);
}

void PlanRulerTest::ShowRuler()
{
    // The answer has to be queued before the menu opens.
    m_prompts.ExpectPopupMenu(ID_BAR_HEIGHT_RULER);
    OpenKeyboardMenuOn(&Pane());
    QApplication::processEvents();
}

QString PlanRulerTest::StatusPane(UINT nID)
{
    CStatusBar& bar = Frame()->m_wndStatusBar;
    return bar.GetPaneText(bar.CommandToIndex(nID));
}

} // namespace vireon::test

namespace vireon::test {

int PlanRulerTest::CheckOf(UINT nID)
{
    CCmdUI ui;
    ui.m_nID = nID;
    ui.DoUpdate(Frame(), TRUE);
    return ui.m_nCheck;
}

} // namespace vireon::test
