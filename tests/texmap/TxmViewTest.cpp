// The texture mapper view without a main window: its hints, its camera and backdrop arithmetic,
// its command states and the panel it holds.

#include "model/FaceActions.h"
#include "model/FacesetNode.h"
#include "model/UndoManager.h"
#include "platform/CmdUI.h"
#include "platform/FrameWnd.h"
#include "res/resource.h"
#include "tests/support/ScopedModelGlobals.h"
#include "texmap/TilingSettings.h"
#include "texmap/TxmView.h"

#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace vireon::test {
namespace {

class TxmViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_TilingSettings = TilingSettings{};
        m_faces = std::make_unique<CFacesetNode>();
        for (int i = 0; i < 2; ++i) {
            auto face = std::make_unique<CFace>();
            face->m_outer.m_vertices = {{-2, 0, 0}, {2, 0, 0}, {2, 3, 0}, {-2, 3, 0}};
            face->m_appearance.color = {10, 20, 30};
            m_pFace[i] = m_faces->AddFace(std::move(face));
        }
        m_view.resize(400, 300);
    }

    FaceMapRecord Record(int index, BOOL apply = FALSE)
    {
        return {m_faces.get(), index, &m_camera, 300.0, apply};
    }

    BOOL Enabled(UINT nID)
    {
        CCmdUI ui;
        ui.m_nID = nID;
        ui.DoUpdate(&m_view, TRUE);
        return ui.m_bEnabled;
    }

    CScopedModelGlobals m_globals;
    std::unique_ptr<CFacesetNode> m_faces;
    CFace* m_pFace[2] = {};
    CFrame m_camera{{0, 1.5, 0}, kUnitX, kUnitY, kUnitZ};
    CTxmView m_view;
};

TEST_F(TxmViewTest, HintsOpenRefreshAndEmptyTheView)
{
    FaceMapRecord record = Record(0);
    m_view.OnUpdate(nullptr, kHintMapFace, &record);
    EXPECT_EQ(m_view.GetShownFace(), m_pFace[0]);
    ASSERT_NE(m_view.GetPrivateScene(), nullptr);
    EXPECT_EQ(m_view.GetPrivateScene()->GetFaces().GetAt(0), m_view.GetBackdrop());
    EXPECT_EQ(m_view.GetPrivateScene()->GetFaces().GetAt(1), m_view.GetFaceCopy());
    EXPECT_TRUE(m_view.m_wndPanel.m_wndColor.m_bEnabled);
    EXPECT_EQ(m_view.m_wndPanel.m_wndColor.m_color, RGB(10, 20, 30));

    // Hint 5 for another face changes nothing; hints 16 and above are ignored.
    FaceRef other{m_faces.get(), 1};
    const CFrame camera = m_view.GetCamera();
    m_view.OnUpdate(nullptr, kHintFaceAppearance, &other);
    m_view.OnUpdate(nullptr, kHintDefaultHeight, &other);
    m_view.OnUpdate(nullptr, 99, nullptr);
    EXPECT_EQ(m_view.GetShownFace(), m_pFace[0]);
    EXPECT_TRUE(m_view.GetCamera() == camera);

    // Hint 1 with another face at the index empties the view.
    MarkChanged(m_faces.get());
    m_faces->GetFaces().GetAt(0);
    auto replacement = std::make_unique<CFace>();
    CFace* first = m_faces->GetFaces().GetAt(0);
    m_faces->RemoveFace(first);
    m_view.OnUpdate(nullptr, kHintStructure, nullptr);
    EXPECT_EQ(m_view.GetShownFace(), nullptr);
    EXPECT_EQ(m_view.GetPrivateScene(), nullptr);
    EXPECT_FALSE(m_view.m_wndPanel.m_wndColor.m_bEnabled);
    EXPECT_EQ(m_view.GetViewScale(), 300.0);

    // Hint 13 again, then hint 0 empties it.
    FaceMapRecord second = Record(0);
    m_view.OnUpdate(nullptr, kHintMapFace, &second);
    EXPECT_EQ(m_view.GetShownFace(), m_pFace[1]);
    m_view.OnUpdate(nullptr, kHintNewRoot, nullptr);
    EXPECT_EQ(m_view.GetShownFace(), nullptr);
}

TEST_F(TxmViewTest, AFaceTexturedElsewhereGetsItsDefaultMapping)
{
    // Flag clear, and flag set while no face is shown (taken as clear).
    for (BOOL apply : {FALSE, TRUE}) {
        CFace* face = m_pFace[apply ? 1 : 0];
        FaceMapRecord record = Record(apply ? 1 : 0, apply);
        m_view.OnUpdate(nullptr, kHintFaceTextureDrop, &record);
        ASSERT_TRUE(face->m_pMapping) << apply;
        EXPECT_EQ(face->m_pMapping->points[0].u, 0.0f);
    }
}

TEST_F(TxmViewTest, TheCameraStandsBackSoTheFaceFillsTheWindowWithAMargin)
{
    FaceMapRecord record = Record(0);
    m_view.ShowFace(record);
    // The 4 x 3 face in 400 x 300 at scale 300: max(4/400, 3/300) x 300 x 1.15.
    EXPECT_NEAR(m_view.CameraDistance(400, 300), 0.01 * 300 * 1.15, 1e-12);
    EXPECT_NEAR(m_view.GetCamera().O.z, 0.01 * 300 * 1.15, 1e-12);
    EXPECT_EQ(m_view.GetSavedOrigin(), m_camera.O);
    // No size, or a face without extent: the distance of a view without a face.
    EXPECT_EQ(m_view.CameraDistance(0, 300), 100.0);
    CTxmView empty;
    EXPECT_EQ(empty.CameraDistance(400, 300), 100.0);
}

TEST_F(TxmViewTest, TheBackdropCoversTheWindowForWideTallAndFlatFaces)
{
    struct Row {
        CVector3 extent;
        int cx, cy, kx, ky;
    } rows[] = {
        {{4, 1, 0}, 400, 300, 2, 2},   // wide: the width limits; ky = trunc(2 x 4 x 0.75) + 1 = 7
        {{1, 4, 0}, 400, 300, 11, 2},  // tall: kx = trunc(2 x 4 x 4/3) + 1
        {{4, 0, 0}, 400, 300, 2, 2},   // no height: 2
        {{0, 0, 0}, 400, 300, 2, 2},   // a point
    };
    rows[0].ky = 7;
    for (const Row& row : rows) {
        int kx = 0, ky = 0;
        CTxmView::BackdropFactors(row.extent, 300.0, row.cx, row.cy, kx, ky);
        EXPECT_EQ(kx, row.kx) << row.extent.x << "x" << row.extent.y;
        EXPECT_EQ(ky, row.ky) << row.extent.x << "x" << row.extent.y;
    }
}

TEST_F(TxmViewTest, CommandsFollowTheTextureAndThePanelRows)
{
    // No face: the mapping commands are off, the row commands on with their check marks.
    for (UINT id : {ID_TXM_GROW, ID_TXM_SHRINK, ID_TXM_ORTHOGONALIZE, ID_TXM_INVERT, ID_TXM_ROTATE, ID_TXM_MIRROR,
                    ID_TXM_ALIGN_HORIZONTAL, ID_TXM_ALIGN_VERTICAL, ID_TXM_RESET, ID_TXM_CLEAR, ID_TXM_SET_PIN,
                    ID_TXM_REMOVE_PIN, ID_TXM_SHOW_TRANSPARENT_COLOR})
        EXPECT_FALSE(Enabled(id)) << id;
    for (UINT id : {ID_TXM_SHOW_MASK, ID_TXM_SHOW_COLOR, ID_TXM_SHOW_MOTION, ID_TXM_PROPERTIES})
        EXPECT_TRUE(Enabled(id)) << id;
    // A face without texture keeps them off.
    FaceMapRecord record = Record(0);
    m_view.ShowFace(record);
    EXPECT_FALSE(Enabled(ID_TXM_RESET));
    EXPECT_FALSE(Enabled(ID_TXM_GROW));
    // The row commands flip their bits.
    EXPECT_EQ(m_view.GetPanelMask(), 0xBu);
    EXPECT_TRUE(AfxDispatchCommand(&m_view, ID_TXM_SHOW_COLOR));
    EXPECT_EQ(m_view.GetPanelMask(), 0x9u);
    EXPECT_TRUE(AfxDispatchCommand(&m_view, ID_TXM_SHOW_COLOR));
    EXPECT_EQ(m_view.GetPanelMask(), 0xBu);
}

TEST_F(TxmViewTest, PanelEditsAreOneNamedStepEach)
{
    m_faces->SetLive(1);
    FaceMapRecord record = Record(0);
    m_view.ShowFace(record);
    CUndoManager& log = m_globals.Undo();
    const uint8_t mask[8] = {0xF0, 0x0F, 0xFF, 0, 0xAA, 0x55, 1, 2};
    m_view.SetTransparencyMask(mask);
    EXPECT_EQ(log.GetUndoNameId(0), static_cast<uint32_t>(IDS_UNDO_SET_MASK));
    EXPECT_EQ(m_pFace[0]->m_appearance.mask[0], 0xF0);
    EXPECT_EQ(m_view.GetBackdrop()->m_appearance.mask[0], 0x80);
    m_view.SetFaceColor(RGB(1, 2, 3));
    EXPECT_EQ(log.GetUndoNameId(0), static_cast<uint32_t>(IDS_UNDO_SET_COLOR));
    m_view.SetMovingTexture(0.01f, -0.02f, TRUE);
    EXPECT_EQ(log.GetUndoNameId(0), static_cast<uint32_t>(IDS_UNDO_SET_MOVING_TEXTURE));
    EXPECT_EQ(GetFaceMotionU(*m_pFace[0]), 0.01f);
    EXPECT_EQ(GetFaceMotionV(*m_pFace[0]), -0.02f);
    EXPECT_EQ(m_pFace[0]->m_motion[0], std::bit_cast<int32_t>(0.01f));
    EXPECT_EQ(m_pFace[0]->m_motion2, 1);
    EXPECT_EQ(log.GetUndoCount(), 3);
    log.Clear();
    m_faces->SetLive(0);
}

} // namespace
} // namespace vireon::test
