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

QImage GrabWidget(QWidget* widget)
{
    QApplication::processEvents();
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void KeepPicture(const QImage& image, const char* name)
{
    EXPECT_FALSE(WriteTestArtifact(image, QString::fromLatin1(name)).isEmpty());
}

void SendMouseTo(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
                 Qt::KeyboardModifiers modifiers)
{
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, buttons, modifiers);
    QCoreApplication::sendEvent(widget, &event);
}

void DragOn(QWidget* widget, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers)
{
    SendMouseTo(widget, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, modifiers);
    SendMouseTo(widget, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, modifiers);
    SendMouseTo(widget, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, modifiers);
}

void DoubleClickOn(QWidget* widget, QPoint at)
{
    SendMouseTo(widget, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    SendMouseTo(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    SendMouseTo(widget, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    SendMouseTo(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

void SendKeyTo(QWidget* widget, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent event(type, key, modifiers);
    QCoreApplication::sendEvent(widget, &event);
}

void OpenKeyboardMenuOn(QWidget* widget)
{
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(0, 0), widget->mapToGlobal(QPoint(0, 0)));
    QCoreApplication::sendEvent(widget, &event);
}

CPositNode* FindPositNamed(CSceneNode* node, const std::string& name)
{
    if (node->GetType() == kNodePosit) {
        auto* posit = static_cast<CPositNode*>(node);
        if (posit->GetName().value_or("") == name)
            return posit;
    }
    if (node->IsGroup())
        for (CSceneNode* child : static_cast<CGroupNode*>(node)->GetChildren())
            if (CPositNode* found = FindPositNamed(child, name))
                return found;
    return nullptr;
}

QPoint ClientPoint(CPlanView& pane, double u, double v)
{
    const POINT p = pane.PlanToClient(u, v);
    return {p.x, p.y};
}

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
    DoubleClickOn(&Pane(), ClientPoint(Pane(), 302, 1.5));
    ASSERT_EQ(Doc()->GetCurrentNode(), m_pBox);
}

void PlanRulerTest::ShowRuler()
{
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
