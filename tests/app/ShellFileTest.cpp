// File commands through the frame: Save As with the file types, Save, Open, New, drops and the
// recent-file list.
#include "tests/app/ShellFixture.h"

#include "platform/CmdUI.h"
#include "platform/RecentFileList.h"
#include "res/resource.h"

#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QAction>
#include <QtGui/QDropEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenuBar>

namespace vireon::test {
namespace {

// Runs the File commands through the frame with scripted file dialogs and message boxes, then
// checks the window title, the document's flags, the bytes on disk and the recent-file list. A
// test queues the answers first, runs the command, and then reads from the received request what
// the dialog was opened with. Opening and saving both feed the recent-file list, which Finish
// stores and the next Start loads. Menu items have to be updated before they are read, as the
// recent files get their texts at that moment.
const QString kPlainType = QStringLiteral("VRML 2.0 Files (*.wrl)");
const QString kCompressedType = QStringLiteral("Compressed VRML 2.0 Files (*.wrl)");

// Gives an empty array when the file cannot be opened, so a missing file shows up as a failed
// comparison. A file shorter than n gives what it has.
QByteArray Head(const QString& path, int n)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(n) : QByteArray();
}

class ShellFileTest : public ShellTest {
protected:
    std::string Title() const { return m_app->Frame()->windowTitle().toStdString(); }
    // Newest first, in the order of the list itself; without a list the result is empty.
    std::vector<std::string> Recent() const
    {
        std::vector<std::string> paths;
        if (CRecentFileList* list = m_app->GetRecentFileList())
            for (int i = 0; i < list->GetCount(); ++i)
                paths.push_back((*list)[i].toStdString());
        return paths;
    }
    std::string P(const std::string& name) const { return Path(name).string(); }
    // Found by its text, with the mnemonic mark included. Null when no such menu exists, so
    // callers assert on it first.
    QMenu* FileMenu() const
    {
        for (QAction* top : m_app->Frame()->menuBar()->actions())
            if (top->text() == QStringLiteral("&File"))
                return top->menu();
        return nullptr;
    }
};

TEST_F(ShellFileTest, SaveAsWithTheCompressedTypeWritesGzipAndSetsTheFlag)
{
    ASSERT_TRUE(Start());
    MakeEdits(1);
    const QString target = QPath("packed.wrl");
    // The last argument is the file type the user picks, counted from 1: 2 is the compressed type.
    m_prompts.ExpectFileDialog(PromptKind::FileSave, target, 2);
    ASSERT_TRUE(Run(ID_FILE_SAVE_AS));
    const CPromptRequest& dialog = m_prompts.Received().back();
    // The patterns spell out both cases of each letter, so that names such as scene.WRL match
    // where file names are case-sensitive.
    EXPECT_EQ(dialog.filters, (QStringList{kPlainType + " (*.[wW][rR][lL])", kCompressedType + " (*.[wW][rR][lL])"}));
    // This is the type preselected when the dialog opened, not the one picked: 1, since the new
    // scene was not compressed.
    EXPECT_EQ(dialog.nFilterIndex, 1);
    EXPECT_EQ(dialog.defaultExt, QStringLiteral("wrl"));
    EXPECT_TRUE(dialog.flags & OFN_OVERWRITEPROMPT);
    // The bytes 1F 8B open every gzip stream, so the content itself is packed although the
    // extension stays wrl.
    EXPECT_EQ(Head(target, 2), QByteArray("\x1f\x8b"));
    EXPECT_TRUE(m_app->Doc()->GetCompressFlag());
    EXPECT_EQ(Title(), std::string("Morvane Vireon - packed"));

    // Reopened, the file reads as compressed.
    m_app->Doc()->SetCompressFlag(FALSE);
    // The flag was cleared just before, so TRUE afterwards can only come from reading the file.
    ASSERT_NE(m_app->OpenDocumentFile(target), nullptr);
    EXPECT_TRUE(m_app->Doc()->GetCompressFlag());

    // The next Save As preselects the compressed type; the plain one clears the flag.
    const QString plain = QPath("plain.wrl");
    m_prompts.ExpectFileDialog(PromptKind::FileSave, plain, 1);
    ASSERT_TRUE(Run(ID_FILE_SAVE_AS));
    // The request holds 2 although the scripted answer picked 1: the preselection follows the
    // document's flag as it was before this save.
    EXPECT_EQ(m_prompts.Received().back().nFilterIndex, 2);
    EXPECT_FALSE(m_app->Doc()->GetCompressFlag());
    // The ten characters of the plain header can be read directly, so the file was written without
    // compression.
    EXPECT_EQ(Head(plain, 10), QByteArray("#VRML V2.0"));
}

TEST_F(ShellFileTest, CancelledSaveAsLeavesTheFlagAndWritesNothing)
{
    ASSERT_TRUE(Start());
    m_app->Doc()->SetCompressFlag(TRUE);
    // An empty path stands for Cancel. The command still counts as handled, so Run returns true.
    m_prompts.ExpectFileDialog(PromptKind::FileSave, QString());
    ASSERT_TRUE(Run(ID_FILE_SAVE_AS));
    EXPECT_TRUE(m_app->Doc()->GetCompressFlag());
    EXPECT_EQ(FileCount(), 0u);
}

TEST_F(ShellFileTest, SaveOfAKnownUpperCaseWrlFileAsksNothing)
{
    WriteScene("scene.WRL");
    // Opened from a path, the scene has a file to save to, and the upper-case extension must not
    // lead to Save As. A prompt here would show up in the received list.
    ASSERT_TRUE(Start({QPath("scene.WRL")}));
    MakeEdits(1);
    ASSERT_TRUE(Run(ID_FILE_SAVE));
    EXPECT_TRUE(m_prompts.Received().empty());
    EXPECT_FALSE(m_app->Doc()->IsModified());
}

TEST_F(ShellFileTest, OpenThroughTheDialogAndNewAfterEditsAsksToSave)
{
    WriteScene("tower.wrl");
    ASSERT_TRUE(Start());
    m_prompts.ExpectFileDialog(PromptKind::FileOpen, QPath("tower.wrl"));
    ASSERT_TRUE(Run(ID_FILE_OPEN));
    const CPromptRequest& dialog = m_prompts.Received().back();
    EXPECT_EQ(dialog.filters.size(), 5);
    EXPECT_EQ(dialog.filters.front(),
              QStringLiteral("3D Scene Files (*.wrl;*.k4t;*.hvq) (*.[wW][rR][lL] *.[kK]4[tT] *.[hH][vV][qQ])"));
    EXPECT_EQ(dialog.filters.back(), QStringLiteral("All Files (*.*) (*)"));
    EXPECT_TRUE(dialog.flags & OFN_FILEMUSTEXIST);
    EXPECT_EQ(Title(), std::string("Morvane Vireon - tower"));

    MakeEdits(1);
    // The question names the scene by its title, without the extension. No throws the edit away,
    // and New goes on.
    m_prompts.ExpectMessageBox(QStringLiteral("Save changes to tower?"), IDNO);
    ASSERT_TRUE(Run(ID_FILE_NEW));
    EXPECT_EQ(Title(), std::string("Morvane Vireon - Untitled"));
}

TEST_F(ShellFileTest, ADroppedFileOpens)
{
    WriteScene("dropped.wrl");
    ASSERT_TRUE(Start());
    QMimeData data;
    // Two files are dropped but just the first exists; the title below shows that it is the one
    // opened.
    data.setUrls({QUrl::fromLocalFile(QPath("dropped.wrl")), QUrl::fromLocalFile(QPath("second.wrl"))});
    // Qt delivers a drop only to a widget that accepted the drag on entering, so the frame has to
    // accept this event first.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_app->Frame(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_app->Frame(), &drop);
    EXPECT_EQ(Title(), std::string("Morvane Vireon - dropped"));
    ASSERT_FALSE(Recent().empty());
    EXPECT_EQ(Recent()[0], P("dropped.wrl"));
}

TEST_F(ShellFileTest, RecentFilesKeepTheNewestFirstAcrossARestart)
{
    WriteScene("a.wrl");
    WriteScene("b.wrl");
    ASSERT_TRUE(Start());
    ASSERT_NE(m_app->OpenDocumentFile(QPath("a.wrl")), nullptr);
    ASSERT_NE(m_app->OpenDocumentFile(QPath("b.wrl")), nullptr);
    m_prompts.ExpectFileDialog(PromptKind::FileSave, QPath("c.wrl"));
    ASSERT_TRUE(Run(ID_FILE_SAVE_AS));
    // Save As puts the written file at the head of the list just as opening does, so c comes
    // before b and a.
    const std::vector<std::string> expected = {P("c.wrl"), P("b.wrl"), P("a.wrl")};
    EXPECT_EQ(Recent(), expected);
    // Opening one already listed moves it to the top.
    ASSERT_NE(m_app->OpenDocumentFile(QPath("a.wrl")), nullptr);
    // The list a, c, b still has three entries: the reopened file is moved, not added a second
    // time.
    EXPECT_EQ(Recent(), (std::vector<std::string>{P("a.wrl"), P("c.wrl"), P("b.wrl")}));
    EXPECT_EQ(Finish(), 0);

    ASSERT_TRUE(Start());
    // The list survives because Finish wrote it and this second start read it back, in the same
    // order.
    EXPECT_EQ(Recent(), (std::vector<std::string>{P("a.wrl"), P("c.wrl"), P("b.wrl")}));

    // The menu shows them above Exit, with the full path as status tip.
    QMenu* menu = FileMenu();
    ASSERT_NE(menu, nullptr);
    // The entries get their text, tip and visibility in this update; read earlier, they would not
    // show the list yet.
    UpdateMenuItems(menu, m_app->Frame());
    std::vector<std::string> texts;
    std::vector<std::string> tips;
    for (QAction* item : menu->actions())
        if (const UINT id = GetCommandId(item); id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_FILE4 && item->isVisible()) {
            texts.push_back(item->text().toStdString());
            tips.push_back(item->statusTip().toStdString());
        }
    // The digit is both the position and the mnemonic, and the folder is left out of the text.
    // With three files the fourth slot is hidden, so it adds nothing here.
    EXPECT_EQ(texts, (std::vector<std::string>{"&1 a.wrl", "&2 c.wrl", "&3 b.wrl"}));
    EXPECT_EQ(tips, (std::vector<std::string>{P("a.wrl"), P("c.wrl"), P("b.wrl")}));

    // An entry whose file vanished fails once and is gone.
    QFile::remove(QPath("c.wrl"));
    // In the list a, c, b the second command stands for c, whose file is now gone. The failed open
    // removes the entry, so b moves up to second place.
    m_prompts.ExpectMessageBox(QStringLiteral("Cannot open the scene %1.").arg(QPath("c.wrl")), IDOK);
    EXPECT_TRUE(Run(ID_FILE_MRU_FILE2));
    EXPECT_EQ(Recent(), (std::vector<std::string>{P("a.wrl"), P("b.wrl")}));
    // The failed open leaves the current scene as it was.
    EXPECT_EQ(Title(), std::string("Morvane Vireon - Untitled"));
    // The second entry is b now, and it opens.
    EXPECT_TRUE(Run(ID_FILE_MRU_FILE2));
    EXPECT_EQ(Title(), std::string("Morvane Vireon - b"));
    EXPECT_EQ(Recent(), (std::vector<std::string>{P("b.wrl"), P("a.wrl")}));
}

TEST_F(ShellFileTest, AnEmptyListShowsOneDisabledItem)
{
    ASSERT_TRUE(Start());
    QMenu* menu = FileMenu();
    ASSERT_NE(menu, nullptr);
    UpdateMenuItems(menu, m_app->Frame());
    int shown = 0;
    for (QAction* item : menu->actions())
        if (const UINT id = GetCommandId(item); id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_FILE4 && item->isVisible()) {
            ++shown;
            EXPECT_EQ(item->text(), QStringLiteral("Recent File"));
            EXPECT_FALSE(item->isEnabled());
        }
    // One of the four slots stays visible as a placeholder and the others are hidden.
    EXPECT_EQ(shown, 1);
    // The placeholder is disabled, so its command is not carried out and Run returns false.
    EXPECT_FALSE(Run(ID_FILE_MRU_FILE1));
}

} // namespace
} // namespace vireon::test
