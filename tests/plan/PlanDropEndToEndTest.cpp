// Drops onto the plan in the running program, the test acting as the drag source: an object
// file inserted into the current room at the drop point, the scene limit, damaged files, a
// shape becoming the tool, a scene opening, the query table for objects of the scene with and
// without Ctrl (and an ancestor whose Ctrl was let go before the drop), and the panes' tooltips.

#include "tests/plan/PlanRulerSupport.h"

#include "doc/ObjectFile.h"
#include "model/Bounds.h"
#include "model/SceneTree.h"
#include "model/UndoManager.h"
#include "plan/PlanObjPosit.h"
#include "platform/DragImage.h"
#include "platform/Prompt.h"
#include "platform/StringTable.h"
#include "res/resource.h"
#include "tests/support/SceneDump.h"

#include <QtCore/QFile>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <fstream>

namespace vireon::test {
namespace {

CVector3 WorldCentre(const CPositNode* node)
{
    CBox3 b;
    GetNodeBoundingBox(node, b, kIdentityFrame);
    return TransformPoint(CVector3{(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2, (b.minZ + b.maxZ) / 2},
                          GetWorldTransform(node));
}

class PlanDropEndToEndTest : public PlanRulerTest {
protected:
    // The box saved as an object file by the scene library.
    QString WriteBoxObject(const std::string& name)
    {
        std::unique_ptr<CSceneNode> clone = m_pBox->Clone();
        auto* object = static_cast<CPositNode*>(clone.get());
        object->SetTransformLive(kIdentityFrame);
        object->CommitTransform();
        const QString path = QPath(name);
        EXPECT_TRUE(SaveObjectFile(object, path, FALSE));
        return path;
    }
    // The drag of one item over the top pane, dropped at the plan point; the query's answer.
    int DropAt(int kind, const QString& name, const QString& path, CSceneNode* node, double u, double v)
    {
        const QPoint at = ClientPoint(Pane(), u, v);
        CDragData data;
        data.pNode = node;
        CDragImage drag(Frame(), kind, name, path, Pane().mapToGlobal(at), QImage(), data, FALSE);
        const int answer = Pane().OnQueryDrop(at, &drag);
        if (answer != DROP_REFUSED)
            Pane().OnDoDrop(at, &drag);
        return answer;
    }
    void HoldCtrl(bool bHeld)
    {
        QWindow* window = Frame()->windowHandle();
        if (bHeld)
            QTest::keyPress(window, Qt::Key_Control, Qt::ControlModifier);
        else
            QTest::keyRelease(window, Qt::Key_Control, Qt::NoModifier);
        ASSERT_EQ((QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0, bHeld);
    }
};

TEST_F(PlanDropEndToEndTest, AnObjectFileGoesIntoTheCurrentRoomAtTheDropPoint)
{
    StartOnRoom();
    MakeCurrent(false);
    CUndoManager* undo = GetCurrentUndoManager();
    ASSERT_NE(undo, nullptr);
    const int entries = undo->GetUndoCount();
    const QString path = WriteBoxObject("crate.vcd");
    const double middle = Plan().m_geometry.VisibleCentre().y;

    // Accepted although the room stands at x = 300: its box is tested where it will be.
    EXPECT_EQ(DropAt(kDropObject, QStringLiteral("Crate"), path, nullptr, 306, 5), DROP_COPY);
    CPositNode* crate = FindPositNamed(Doc()->GetSceneRoot(), "Crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->GetParent(), m_pRoom);
    const CVector3 c = WorldCentre(crate);
    EXPECT_NEAR(c.x, 306, 1e-9);
    EXPECT_NEAR(c.y, middle, 1e-9);
    EXPECT_NEAR(c.z, 5, 1e-9);
    ASSERT_EQ(undo->GetUndoCount(), entries + 1);
    EXPECT_EQ(undo->GetUndoNameId(0), UINT(IDS_UNDO_MOVE_OBJECT));
    ASSERT_NE(CPlanObjPosit::FindPlanObjForNode(&Plan(), crate), nullptr);

    // Its outline in the plan, 2 metres square around the drop point.
    Plan().InvalidatePlan();
    const QImage image = GrabWidget(&Pane());
    KeepPicture(image, "plan-drop.png");
    const QRgb base = Pane().palette().color(QPalette::Base).rgb() | 0xFF000000u;
    for (double t = -0.8; t <= 0.8; t += 0.2) {
        EXPECT_NE(image.pixel(ClientPoint(Pane(), 305, 5 + t)), base) << t;
        EXPECT_NE(image.pixel(ClientPoint(Pane(), 307, 5 + t)), base) << t;
        EXPECT_NE(image.pixel(ClientPoint(Pane(), 306 + t, 4)), base) << t;
    }
    // Inside it nothing but the manipulator's cross at the centre.
    EXPECT_EQ(image.pixel(ClientPoint(Pane(), 305.6, 4.6)), base);
    EXPECT_EQ(image.pixel(ClientPoint(Pane(), 306.4, 5.4)), base);

    // Undo takes it out again.
    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    EXPECT_EQ(FindPositNamed(Doc()->GetSceneRoot(), "Crate"), nullptr);
    EXPECT_EQ(Finish(), 0);
}

TEST_F(PlanDropEndToEndTest, RefusedAndDamagedDropsChangeNothing)
{
    StartOnRoom();
    MakeCurrent(false);
    CUndoManager* undo = GetCurrentUndoManager();
    const int entries = undo->GetUndoCount();
    const std::vector<uint8_t> before = DumpNode(*Doc()->GetSceneRoot());
    const QString path = WriteBoxObject("crate.vcd");

    // A box that would reach 500: message 222, and the node read is freed.
    m_prompts.ExpectMessageBox(LoadString(IDS_SCENE_TOO_LARGE), IDOK);
    DropAt(kDropObject, QStringLiteral("Crate"), path, nullptr, 499.5, 5);
    EXPECT_EQ(DumpNode(*Doc()->GetSceneRoot()), before);
    EXPECT_EQ(undo->GetUndoCount(), entries);

    // A truncated, an empty and a non-VRML file: the message names the file.
    QFile whole(path);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const struct {
        const char* name;
        QByteArray content;
    } damaged[] = {
        {"truncated.vcd", bytes.left(bytes.size() / 2)},
        {"empty.vcd", QByteArray()},
        {"letter.vcd", QByteArray("Dear friend,\nthis is no scene at all.\n")},
    };
    for (const auto& d : damaged) {
        const QString file = QPath(d.name);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(d.content);
        out.close();
        m_prompts.ExpectMessageBox(QStringLiteral("Cannot read the object file %1.").arg(file), IDOK);
        EXPECT_EQ(DropAt(kDropObject, QStringLiteral("Crate"), file, nullptr, 306, 5), DROP_COPY) << d.name;
        EXPECT_EQ(DumpNode(*Doc()->GetSceneRoot()), before) << d.name;
    }
    // A record with neither node nor path only beeps.
    int beeps = 0;
    MessageBeepRecorder previous = SetMessageBeepRecorder([&](UINT) { ++beeps; });
    EXPECT_EQ(DropAt(kDropObject, QStringLiteral("Nothing"), QString(), nullptr, 306, 5), DROP_MOVE);
    EXPECT_EQ(beeps, 1);
    SetMessageBeepRecorder(previous);
    EXPECT_EQ(DumpNode(*Doc()->GetSceneRoot()), before);
    EXPECT_EQ(undo->GetUndoCount(), entries);
    EXPECT_EQ(Finish(), 0);
}

TEST_F(PlanDropEndToEndTest, ObjectsOfTheSceneFollowTheQueryTable)
{
    StartOnRoom();
    MakeCurrent(true);
    CPositNode* lamp = nullptr;
    {
        std::lock_guard lock(Doc()->GetSceneRoot()->GetLock());  // the render thread's frame lock
        lamp = AddChild(static_cast<CGroupNode*>(Doc()->GetSceneRoot()), std::make_unique<CPositNode>());
    }
    lamp->SetName("Lamp");
    CRootNode* root = Doc()->GetSceneRoot();
    // node, Ctrl held, answer: the current node, its parent (the room), another object.
    const struct {
        CSceneNode* node;
        BOOL bCtrl;
        int answer;
    } cases[] = {
        {m_pBox, FALSE, DROP_REFUSED}, {m_pBox, TRUE, DROP_REFUSED}, {m_pRoom, FALSE, DROP_REFUSED},
        {m_pRoom, TRUE, DROP_COPY},    {lamp, FALSE, DROP_MOVE},      {lamp, TRUE, DROP_COPY},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Pane().QueryDrop(kDropObject, QString(), c.node, c.bCtrl), c.answer);
    // The other kinds.
    const struct {
        int kind;
        const char* path;
        int answer;
    } kinds[] = {
        {kDropScene, "a.wrl", DROP_COPY}, {kDropScene, "", DROP_REFUSED},  {kDropShape, "s.vcd", DROP_COPY},
        {kDropShape, "", DROP_REFUSED},   {kDropObject, "o.vcd", DROP_COPY}, {kDropTexture, "t.bmp", DROP_REFUSED},
        {kDropPicture, "p.bmp", DROP_REFUSED}, {kDropMovie, "m", DROP_REFUSED}, {kDropCamera, "", DROP_REFUSED},
        {kDropColor, "", DROP_REFUSED},
    };
    for (const auto& k : kinds)
        for (BOOL ctrl : {FALSE, TRUE})
            EXPECT_EQ(Pane().QueryDrop(k.kind, QString::fromLatin1(k.path), nullptr, ctrl), k.answer) << k.kind;
    EXPECT_EQ(Pane().QueryDrop(kDropObject, QString(), nullptr, FALSE), DROP_MOVE);
    EXPECT_EQ(Pane().QueryDrop(kDropObject, QString(), nullptr, TRUE), DROP_COPY);

    // The room dragged with Ctrl held is accepted as a copy; Ctrl let go before the drop, and
    // no new query: the drop is refused, no cycle, nothing changed.
    CUndoManager* undo = GetCurrentUndoManager();
    const int entries = undo->GetUndoCount();
    const std::vector<uint8_t> before = DumpNode(*root);
    int beeps = 0;
    MessageBeepRecorder previous = SetMessageBeepRecorder([&](UINT) { ++beeps; });
    {
        const QPoint at = ClientPoint(Pane(), 306, 5);
        CDragData data;
        data.pNode = m_pRoom;
        CDragImage drag(Frame(), kDropObject, QStringLiteral("Room"), QString(), Pane().mapToGlobal(at), QImage(), data,
                        FALSE);
        HoldCtrl(true);
        EXPECT_EQ(Pane().OnQueryDrop(at, &drag), DROP_COPY);
        HoldCtrl(false);
        Pane().OnDoDrop(at, &drag);
    }
    SetMessageBeepRecorder(previous);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(m_pRoom->GetParent(), root);
    EXPECT_EQ(DumpNode(*root), before);
    EXPECT_EQ(undo->GetUndoCount(), entries);

    // The lamp moved into the box with the plain drop; copied with Ctrl: "Copy the Object".
    EXPECT_EQ(DropAt(kDropObject, QStringLiteral("Lamp"), QString(), lamp, 303, 2), DROP_MOVE);
    EXPECT_EQ(lamp->GetParent(), m_pBox);
    EXPECT_EQ(undo->GetUndoNameId(0), UINT(IDS_UNDO_MOVE_OBJECT));
    Doc()->SetCurrentNode(m_pRoom);
    HoldCtrl(true);
    EXPECT_EQ(DropAt(kDropObject, QStringLiteral("Lamp"), QString(), lamp, 308, 6), DROP_COPY);
    HoldCtrl(false);
    EXPECT_EQ(lamp->GetParent(), m_pBox);
    EXPECT_EQ(undo->GetUndoNameId(0), UINT(IDS_UNDO_COPY_OBJECT));
    int lamps = 0;
    for (CSceneNode* child : m_pRoom->GetChildren())
        if (child->GetType() == kNodePosit && static_cast<CPositNode*>(child)->GetName().value_or("").starts_with("Lamp"))
            ++lamps;
    EXPECT_EQ(lamps, 1);
    EXPECT_EQ(Finish(), 0);
}

TEST_F(PlanDropEndToEndTest, AShapeBecomesTheToolAndASceneOpens)
{
    StartOnRoom();
    MakeCurrent(false);
    ASSERT_EQ(Plan().m_root.FindFirstOfKind(kPlanTool), nullptr);
    EXPECT_EQ(DropAt(kDropShape, QStringLiteral("Cube"), QPath("cube.vcd"), nullptr, 306, 5), DROP_COPY);
    CPlanObj* tool = Plan().m_root.FindFirstOfKind(kPlanTool);
    ASSERT_NE(tool, nullptr);
    EXPECT_NEAR((tool->m_extents.minX + tool->m_extents.maxX) / 2, 306, 0.1);
    EXPECT_NEAR((tool->m_extents.minZ + tool->m_extents.maxZ) / 2, 5, 0.1);

    // A scene dropped on the changed scene: the save question, then the scene opens.
    m_pBox->SetName("Changed");
    Doc()->SetModifiedFlag(TRUE);
    m_prompts.ExpectMessageBox(QStringLiteral("Save changes to far-room?"), IDNO);
    EXPECT_EQ(DropAt(kDropScene, QStringLiteral("two rooms"), QStringLiteral(VIREON_FIXTURES "/plan/two-rooms.wrl"),
                     nullptr, 306, 5),
              DROP_COPY);
    EXPECT_TRUE(Doc()->GetPathName().endsWith(QStringLiteral("two-rooms.wrl")));
    EXPECT_EQ(FindPositNamed(Doc()->GetSceneRoot(), "Changed"), nullptr);
    EXPECT_EQ(Finish(), 0);
}

TEST_F(PlanDropEndToEndTest, ThePanesTooltipsNameTheObjectUnderTheMouse)
{
    StartOnRoom();
    MakeCurrent(false);
    // The box's outline (a child of the current room) hovered twice: the first move only
    // notes the change, the second names it.
    const QPoint boxEdge = ClientPoint(Pane(), 302, 1.5);
    SendMouseTo(&Pane(), QEvent::MouseMove, boxEdge, Qt::NoButton, Qt::NoButton);
    SendMouseTo(&Pane(), QEvent::MouseMove, boxEdge + QPoint(0, 1), Qt::NoButton, Qt::NoButton);
    CRect r;
    ASSERT_EQ(Pane().OnToolHitTest({boxEdge.x(), boxEdge.y() + 1}, &r), 1);
    QString text;
    ASSERT_TRUE(Pane().OnToolTipNeedText(text));
    EXPECT_EQ(text, QStringLiteral("Box"));
    // Another object: no tool at the next hit test; back to it again: the tool.
    const QPoint roomEdge = ClientPoint(Pane(), 290, 5);
    SendMouseTo(&Pane(), QEvent::MouseMove, roomEdge, Qt::NoButton, Qt::NoButton);
    ASSERT_NE(Pane().m_pHoverObj.Get(), nullptr);
    EXPECT_EQ(Pane().OnToolHitTest({roomEdge.x(), roomEdge.y()}, &r), -1);
    SendMouseTo(&Pane(), QEvent::MouseMove, roomEdge + QPoint(0, 1), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(Pane().OnToolHitTest({roomEdge.x(), roomEdge.y() + 1}, &r), 1);
    ASSERT_TRUE(Pane().OnToolTipNeedText(text));
    EXPECT_EQ(text, QStringLiteral("Room"));
    // Once the plan is rebuilt the hovered object is gone, and so is the tool.
    Plan().RebuildPlanObjects(Doc()->GetWorkingRoot(), TRUE);
    EXPECT_EQ(Pane().OnToolHitTest({roomEdge.x(), roomEdge.y() + 1}, &r), -1);
    EXPECT_FALSE(Pane().OnToolTipNeedText(text));
    EXPECT_EQ(Finish(), 0);
}

} // namespace
} // namespace vireon::test
