// Saving a recording through the application's saver: what New Shape is filled with, the
// written file and the gallery settings, and the outcomes without a folder, on a failed write,
// on Cancel and with nothing recorded.
#include "tests/app/ShapeGalleryFixture.h"

#include "doc/SaveShapeDialog.h"
#include "platform/StringTable.h"
#include "res/resource.h"
#include "tests/model/ShapeSamples.h"

#include <QtWidgets/QCheckBox>

#include <unistd.h>

namespace vireon::test {
namespace {

// Drives the shape recorder directly through StartShapeRecording, ApplyBox and StopShapeRecording,
// without menu commands, and scripts the answers to the dialogs that the save opens. The dialogs
// open inside StopShapeRecording, so their expectations have to be queued before that call. Its
// result tells a save (1) from no save (0), while GetShapeRecordingState tells whether the
// recording has ended (0) or is still there for another try (2). The remaining effects are read
// from the written .ctd file and from the globals g_NextShapeNumber and g_DefShapeDir.
const QString kNoFolderText = QStringLiteral(
    "Specify the location for Shapes by launching the Options dialog box from the Tools menu and choosing the "
    "'Galleries' tab.");
const QString kCantCreateShapeText = QStringLiteral("Sorry, can't create a new shape due to an internal error");

class ShapeRecordingSaveTest : public ShapeGalleryTest {
protected:
    // Records an added 4-unit cube and an extracted 2-unit box inside it.
    void RecordCubeWithCavity(const std::string& texture = {}, const std::string& second = {})
    {
        // A failed ASSERT in this helper leaves just the helper, not the test that called it, so
        // the test would go on with an incomplete recording.
        StartShapeRecording(Room(), false);
        ASSERT_EQ(ApplyBox(CVector3(4, 4, 4), CVector3(10, 0, 10), 0, texture), 1);
        ASSERT_EQ(ApplyBox(CVector3(2, 2, 2), CVector3(11, 1, 11), 1, second), 1);
        ASSERT_EQ(GetShapeRecordingState(), 2);
    }
    // Fits shapes saved in the User category; a test that types another category has to build its
    // own path.
    QString Saved(const char* name) const { return ShapesFolder() + QStringLiteral("/User/") + QLatin1String(name); }

    // Each test gets a fresh fixture object, so expectations queued here do not carry over to the
    // next test.
    CScriptedDialogs m_dialogs;
};

TEST_F(ShapeRecordingSaveTest, TextureNamesThatDifferInCaseCountOnce)
{
    // The two names differ in letter case alone: they count as one texture in the dialog, yet each
    // part keeps its own spelling in the file.
    RecordCubeWithCavity("Brick.bmp", "bRICK.BMP");
    m_dialogs.ExpectDialog<CSaveShapeDialog>(IDD_SAVE_SHAPE, [](CSaveShapeDialog& d) {
        EXPECT_EQ(GetDlgItemText(d, IDC_SHAPE_INFORMATION), QStringLiteral("2 shape(s)\n12 faces\n1 textures"));
        // A recording with a texture opens the dialog with this box enabled and checked, so a
        // plain OK keeps the texturing.
        EXPECT_TRUE(IsDlgItemEnabled(d, IDC_SHAPE_KEEP_TEXTURING));
        EXPECT_TRUE(qobject_cast<QCheckBox*>(d.GetDlgItem(IDC_SHAPE_KEEP_TEXTURING))->isChecked());
        ClickDlgButton(d, IDOK);
        return static_cast<int>(IDOK);
    });
    EXPECT_EQ(StopShapeRecording(), 1);
    // Kept texturing: the spread coordinates went into the file with the texture names.
    ShapePtr shape = MakeShape();
    ASSERT_EQ(shape->Read(Saved("Shape1.ctd").toStdString()), 1);
    ASSERT_EQ(shape->GetPartCount(), 2);
    EXPECT_EQ(shape->m_parts[0].m_texture, "Brick.bmp");
    EXPECT_EQ(shape->m_parts[1].m_texture, "bRICK.BMP");
    EXPECT_TRUE(shape->m_parts[0].HasTexCoords());
    EXPECT_TRUE(shape->m_parts[1].HasTexCoords());
}

TEST_F(ShapeRecordingSaveTest, KeepTexturingOffAndKeepAspectOnAreWrittenAsAsked)
{
    // The extracted box gets no texture here, so the count of 1 comes from the added cube alone.
    RecordCubeWithCavity("Brick.bmp");
    m_dialogs.ExpectDialog<CSaveShapeDialog>(IDD_SAVE_SHAPE, [](CSaveShapeDialog& d) {
        EXPECT_EQ(GetDlgItemText(d, IDC_SHAPE_INFORMATION), QStringLiteral("2 shape(s)\n12 faces\n1 textures"));
        // The controls must be set before the OK click, which ends the dialog with the values it
        // holds then.
        qobject_cast<QCheckBox*>(d.GetDlgItem(IDC_SHAPE_KEEP_TEXTURING))->setChecked(false);
        qobject_cast<QCheckBox*>(d.GetDlgItem(IDC_SHAPE_KEEP_ASPECT))->setChecked(true);
        SetDlgItemText(d, IDC_SHAPE_NAME, QStringLiteral("Hollow"));
        SetDlgItemText(d, IDC_SHAPE_CATEGORY, QStringLiteral("Basic"));
        ClickDlgButton(d, IDOK);
        return static_cast<int>(IDOK);
    });
    EXPECT_EQ(StopShapeRecording(), 1);
    ShapePtr shape = MakeShape();
    ASSERT_EQ(shape->Read((ShapesFolder() + QStringLiteral("/Basic/Hollow.ctd")).toStdString()), 1);
    EXPECT_EQ(shape->m_name, "Hollow");
    EXPECT_EQ(shape->m_keep, 1);
    // Part 0 is the one recorded with a texture, so missing coordinates here come from the cleared
    // box.
    EXPECT_FALSE(shape->m_parts[0].HasTexCoords());
    EXPECT_EQ(g_DefShapeDir, QStringLiteral("Basic"));
    // The number moves from 1 to 2 although the shape was saved under a typed name.
    EXPECT_EQ(g_NextShapeNumber, 2);
}

TEST_F(ShapeRecordingSaveTest, CancelSavesNothingAndEndsTheRecording)
{
    RecordCubeWithCavity();
    m_dialogs.Expect(IDD_SAVE_SHAPE, IDCANCEL);
    EXPECT_EQ(StopShapeRecording(), 0);
    EXPECT_EQ(GetShapeRecordingState(), 0);
    EXPECT_FALSE(QFileInfo::exists(ShapesFolder() + QStringLiteral("/User/Shape1.ctd")));
    // A cancelled save uses up no number, so Shape1 is still free for the next recording.
    EXPECT_EQ(g_NextShapeNumber, 1);
}

TEST_F(ShapeRecordingSaveTest, NothingRecordedShowsNoDialog)
{
    StartShapeRecording(Room(), false);
    // The result is 0 as after Cancel; the empty list of received dialogs is what tells the two
    // cases apart.
    EXPECT_EQ(StopShapeRecording(), 0);
    EXPECT_EQ(m_dialogs.Received().size(), 0u);
    EXPECT_EQ(GetShapeRecordingState(), 0);
}

TEST_F(ShapeRecordingSaveTest, WithoutAShapesFolderTheRecordingIsKeptForAnotherTry)
{
    RecordCubeWithCavity();
    // Changing the setting alone is not enough: ApplySettings has to hand the new path to the
    // gallery bar.
    g_GallerySettings[kGalleryShapes].Path = QPath("missing");
    ASSERT_TRUE(Bar()->ApplySettings());
    // The message comes in place of New Shape, so no dialog is queued for this stop.
    m_prompts.ExpectMessageBox(kNoFolderText, IDOK);
    EXPECT_EQ(StopShapeRecording(), 0);
    EXPECT_EQ(GetShapeRecordingState(), 2);

    // The user points the gallery at its folder again and stops once more.
    g_GallerySettings[kGalleryShapes].Path = ShapesFolder();
    ASSERT_TRUE(Bar()->ApplySettings());
    // The tabs may appear some time after ApplySettings returns, so the second stop waits until
    // both are there.
    ASSERT_TRUE(WaitFor([this] { return Bar()->HasTabs() && Bar()->m_wndTabs.GetItemCount() == 2; }));
    m_dialogs.Expect(IDD_SAVE_SHAPE, [](CDialog& d) {
        ClickDlgButton(d, IDOK);
        return static_cast<int>(IDOK);
    });
    EXPECT_EQ(StopShapeRecording(), 1);
    EXPECT_TRUE(QFileInfo::exists(Saved("Shape1.ctd")));
}

TEST_F(ShapeRecordingSaveTest, AFailedWriteShowsTheErrorAndKeepsTheRecording)
{
    RecordCubeWithCavity();
    // A folder where the file should go cannot be replaced by it, for any user.
    ASSERT_TRUE(QDir().mkpath(Saved("Shape1.ctd")));
    // The existing path first raises the overwrite question; Yes leads on to the write, which then
    // fails with the second message. The boxes are queued in that order.
    m_prompts.ExpectMessageBox(QStringLiteral("Shape 'Shape1' already exists. Do you want to overwrite the existing shape?"), IDYES)
        .ExpectMessageBox(kCantCreateShapeText, IDOK);
    m_dialogs.Expect(IDD_SAVE_SHAPE, [](CDialog& d) {
        ClickDlgButton(d, IDOK);
        return static_cast<int>(IDOK);
    });
    EXPECT_EQ(StopShapeRecording(), 0);
    // State 2 means both applications are still recorded, so the next stop can save them without
    // recording again.
    EXPECT_EQ(GetShapeRecordingState(), 2);
    EXPECT_EQ(g_NextShapeNumber, 1);
    // The superuser is not bound by folder permissions, so the write would succeed and this part
    // would fail.
    if (::geteuid() != 0) {
        // A read-only folder refuses the write too.
        ASSERT_TRUE(QDir(Saved("Shape1.ctd")).removeRecursively());
        // Read and execute let the folder be listed and entered, but no file can be created in it.
        // The blocking folder is already gone, so no overwrite question comes this time.
        std::filesystem::permissions(Path("Shapes/User"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        m_prompts.ExpectMessageBox(kCantCreateShapeText, IDOK);
        m_dialogs.Expect(IDD_SAVE_SHAPE, [](CDialog& d) {
            ClickDlgButton(d, IDOK);
            return static_cast<int>(IDOK);
        });
        EXPECT_EQ(StopShapeRecording(), 0);
        // Write access must come back before the folder can be emptied. The check above is an
        // EXPECT, so this line runs even when that check fails.
        std::filesystem::permissions(Path("Shapes/User"), std::filesystem::perms::owner_all);
    }
}

} // namespace
} // namespace vireon::test
