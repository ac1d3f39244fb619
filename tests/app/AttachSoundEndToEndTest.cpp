// Object sounds end to end through the real main window: Object > Attach Sound... on the
// current object opens "Edit Sound Attachment", the user browses for a wave file and plays it,
// OK attaches it in one undo step, Play Sound plays it and Detach Sound removes it. The
// dialog's picture is written as an artifact.
#include "tests/app/ShellFixture.h"

#include "doc/SoundDialog.h"
#include "model/PositNode.h"
#include "model/SceneTree.h"
#include "model/UndoManager.h"
#include "platform/CmdUI.h"
#include "platform/Sound.h"
#include "platform/StringTable.h"
#include "res/resource.h"
#include "tests/support/SceneBuilders.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/gui/ScriptedDialogs.h"
#include "tests/support/gui/TestArtifacts.h"
#include "tests/support/gui/WaitFor.h"

#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include <filesystem>
#include <fstream>

namespace vireon::test {
namespace {

class AttachSoundEndToEndTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        SoundTesting::SelectBackend(SoundTesting::Backend::Silent);
        std::ofstream(Path("bell.wav"), std::ios::binary) << MakeWaveFile(1, 11025, 8, 4410);
        WriteScene("yard.wrl");
        ASSERT_TRUE(Start({QPath("yard.wrl")}));
    }
    QAction* ObjectMenuItem(UINT nID)
    {
        for (QAction* top : m_app->Frame()->menuBar()->actions())
            if (QMenu* menu = top->menu(); menu != nullptr && top->text() == QStringLiteral("&Object")) {
                UpdateMenuItems(menu, m_app->Frame());
                for (QAction* item : menu->actions())
                    if (GetCommandId(item) == nID)
                        return item;
            }
        return nullptr;
    }
    CPositNode* Tower()
    {
        for (CSceneNode* child : ChildrenOf(m_app->Doc()->GetSceneRoot()))
            if (child->GetType() == kNodePosit)
                return static_cast<CPositNode*>(child);
        return nullptr;
    }

    CScriptedDialogs m_dialogs;
};

// Pixels of the area of widget in the dialog's picture that satisfy the test.
template <class Test>
int CountPixels(const QImage& image, const QWidget* widget, const QWidget* dialog, Test test)
{
    const qreal scale = image.devicePixelRatio();
    const QRect area(widget->mapTo(dialog, QPoint(0, 0)) * scale, widget->size() * scale);
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (test(QColor(image.pixel(x, y))))
                ++count;
    return count;
}

TEST_F(AttachSoundEndToEndTest, AttachPlayAndDetachTheObjectsSound)
{
    // With the scene's root current the commands are off.
    EXPECT_FALSE(ObjectMenuItem(ID_OBJECT_ATTACH_SOUND)->isEnabled());
    CPositNode* tower = Tower();
    ASSERT_NE(tower, nullptr);
    m_app->Doc()->SetCurrentNode(tower);
    EXPECT_TRUE(ObjectMenuItem(ID_OBJECT_ATTACH_SOUND)->isEnabled());
    EXPECT_FALSE(ObjectMenuItem(ID_OBJECT_PLAY_SOUND)->isEnabled());
    EXPECT_FALSE(ObjectMenuItem(ID_OBJECT_DETACH_SOUND)->isEnabled());

    m_dialogs.Expect(IDD_SOUND, [&](CDialog& dialog) {
        auto& sound = static_cast<CSoundDialog&>(dialog);
        dialog.show();
        m_prompts.ExpectFileDialog(PromptKind::FileOpen, QPath("bell.wav"));
        ClickDlgButton(dialog, IDC_SOUND_BROWSE);
        ClickDlgButton(dialog, IDC_SOUND_PLAY);
        EXPECT_TRUE(WaitFor([&] { return !sound.IsPlaying(); }));
        QApplication::processEvents();
        const QImage picture = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_FALSE(WriteTestArtifact(picture, QStringLiteral("attach-sound.png")).isEmpty());
        // The Record button shows its red dot, Play its black triangle, and the file box the
        // chosen file's name in dark text.
        const auto red = [](const QColor& c) { return c.red() > 150 && c.green() < 60 && c.blue() < 60; };
        const auto dark = [](const QColor& c) { return qGray(c.rgb()) < 60; };
        EXPECT_GT(CountPixels(picture, dialog.GetDlgItem(IDC_SOUND_RECORD), &dialog, red), 30);
        EXPECT_GT(CountPixels(picture, dialog.GetDlgItem(IDC_SOUND_PLAY), &dialog, dark), 40);
        EXPECT_GT(CountPixels(picture, dialog.GetDlgItem(IDC_SOUND_FILE), &dialog, dark), 60);
        ClickDlgButton(dialog, IDOK);
        return IDOK;
    });
    ASSERT_TRUE(Run(ID_OBJECT_ATTACH_SOUND));
    ASSERT_TRUE(tower->GetSound());
    EXPECT_EQ(QString::fromStdString(*tower->GetSound()), QPath("bell.wav"));
    EXPECT_EQ(LoadString(GetCurrentUndoManager()->GetUndoNameId(0)), QStringLiteral("Attach Sound"));
    EXPECT_TRUE(m_app->Doc()->IsModified());
    EXPECT_TRUE(ObjectMenuItem(ID_OBJECT_PLAY_SOUND)->isEnabled());

    SoundTesting::ClearLog();
    ASSERT_TRUE(Run(ID_OBJECT_PLAY_SOUND));
    ASSERT_FALSE(SoundTesting::Log().empty());
    EXPECT_EQ(SoundTesting::Log().front(), "playsound " + Path("bell.wav").string());
    PlaySound(nullptr, SND_PURGE);

    ASSERT_TRUE(Run(ID_OBJECT_DETACH_SOUND));
    EXPECT_FALSE(tower->GetSound());
    EXPECT_FALSE(ObjectMenuItem(ID_OBJECT_DETACH_SOUND)->isEnabled());
    // Undo brings the sound back.
    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    EXPECT_TRUE(tower->GetSound());
}

// The darkness of the button's picture at its centre (a 3 x 3 mean): the U images draw their
// glyph in black there, the X images in the shadow grey.
int CentreGray(const QImage& image, const QWidget* button, const QWidget* dialog)
{
    const qreal scale = image.devicePixelRatio();
    const QPoint centre = button->mapTo(dialog, button->rect().center()) * scale;
    int sum = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            sum += qGray(image.pixel(centre + QPoint(dx, dy)));
    return sum / 9;
}

TEST_F(AttachSoundEndToEndTest, RecordSaveAndAttachTheRecording)
{
    CPositNode* tower = Tower();
    ASSERT_NE(tower, nullptr);
    m_app->Doc()->SetCurrentNode(tower);
    // The silent clock at a quarter of real time, so that the picture is taken while the sound plays.
    SoundTesting::SetTimeScale(0.25);
    m_dialogs.Expect(IDD_SOUND, [&](CDialog& dialog) {
        auto& sound = static_cast<CSoundDialog&>(dialog);
        dialog.show();
        QWidget* play = dialog.GetDlgItem(IDC_SOUND_PLAY);
        QWidget* stop = dialog.GetDlgItem(IDC_SOUND_STOP);
        QWidget* record = dialog.GetDlgItem(IDC_SOUND_RECORD);
        ClickDlgButton(dialog, IDC_SOUND_RECORD);
        EXPECT_TRUE(WaitFor([&] { return sound.GetPosition() >= 100; }));
        ClickDlgButton(dialog, IDC_SOUND_STOP);
        EXPECT_TRUE(WaitFor([&] { return !sound.IsRecording(); }));

        ClickDlgButton(dialog, IDC_SOUND_PLAY);
        EXPECT_TRUE(sound.IsPlaying());
        QApplication::processEvents();
        const QImage playing = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_FALSE(WriteTestArtifact(playing, QStringLiteral("attach-sound-playing.png")).isEmpty());
        // While playing: Play and Record show their X images, Stop its U image.
        EXPECT_GT(CentreGray(playing, play, &dialog), 80);
        EXPECT_GT(CentreGray(playing, record, &dialog), 80);
        EXPECT_LT(CentreGray(playing, stop, &dialog), 40);
        EXPECT_TRUE(WaitFor([&] { return !sound.IsPlaying(); }));
        QApplication::processEvents();
        const QImage ended = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_LT(CentreGray(ended, play, &dialog), 40);
        EXPECT_GT(CentreGray(ended, stop, &dialog), 80);

        m_prompts.ExpectFileDialog(PromptKind::FileSave, QPath("voice.wav"));
        ClickDlgButton(dialog, IDOK);
        EXPECT_TRUE(dialog.IsEnded());
        return IDOK;
    });
    ASSERT_TRUE(Run(ID_OBJECT_ATTACH_SOUND));
    ASSERT_TRUE(tower->GetSound());
    EXPECT_EQ(QString::fromStdString(*tower->GetSound()), QPath("voice.wav"));
    EXPECT_TRUE(std::filesystem::is_regular_file(Path("voice.wav")));
    EXPECT_EQ(LoadString(GetCurrentUndoManager()->GetUndoNameId(0)), QStringLiteral("Attach Sound"));
    SoundTesting::ClearLog();
    ASSERT_TRUE(Run(ID_OBJECT_PLAY_SOUND));
    ASSERT_FALSE(SoundTesting::Log().empty());
    EXPECT_EQ(SoundTesting::Log().front(), "playsound " + Path("voice.wav").string());
    PlaySound(nullptr, SND_PURGE);
}

} // namespace
} // namespace vireon::test
