#pragma once

// What the height ruler's, the guides', the wheel's and the drops' end-to-end tests share: the
// program started on a scene with a room at x = 300 holding a 2 × 2 × 2 box, the mouse and key
// events they send, and the pictures they keep.

#include "tests/app/ShellFixture.h"
#include "tests/plan/PlanPaneEvents.h"

#include "model/PositNode.h"
#include "plan/Plan.h"
#include "plan/PlanSettings.h"
#include "plan/PlanView.h"

#include <QtCore/QEvent>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <string>

namespace vireon::test {

class PlanRulerTest : public ShellTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The program on the far-room scene at 1280 × 800, object mode, 16 pixels per metre
    // around the box.
    void StartOnRoom();
    // Double clicks on the box's west edge: the room, then with bBox the box too, current.
    void MakeCurrent(bool bBox);
    // The ruler shown through the plan's context menu.
    void ShowRuler();

    CShellFrame* Frame() { return m_app->Frame(); }
    CPlan& Plan() { return Frame()->m_wndPlan; }
    CPlanView& Pane() { return *Plan().GetTopPane(); }
    CKvaDoc* Doc() { return m_app->Doc(); }
    QString StatusPane(UINT nID);
    // The check mark the frame's command routing gives the command.
    int CheckOf(UINT nID);

    CPositNode* m_pRoom = nullptr;
    CPositNode* m_pBox = nullptr;
    PlanSettings m_kept;
};

} // namespace vireon::test
