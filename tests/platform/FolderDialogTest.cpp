// The folder chooser: where it starts, what its lists show, opening folders by double click and
// Return, the places list, the read-only box, OK and Cancel, and its run through the prompt
// service.
#include "platform/FolderDialog.h"

#include "platform/Prompt.h"
#include "platform/WndId.h"
#include "res/resource.h"
#include "tests/support/TempFolder.h"
#include "tests/support/gui/ScriptedPrompts.h"

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vireon::test {
namespace {

// Fixture that fills a temporary folder with a small tree and offers short ways to a dialog's
// controls. Tests name folders relative to the temporary one and turn them into full paths with Q.
class FolderDialogTest : public testing::Test, protected CTempFolder {
protected:
    void SetUp() override
    {
        // create_directories also makes missing parents, so root needs no call of its own. The dot
        // folder and the plain file are there to be left out of the lists.
        std::filesystem::create_directories(Path("root/beta"));
        std::filesystem::create_directories(Path("root/Alpha/inner"));
        std::filesystem::create_directories(Path("root/.hidden"));
        // The unnamed stream closes at the end of the statement, so the file is complete on disk
        // before a test reads the folder.
        std::ofstream(Path("root/file.txt")) << "x";
    }
    QString Q(const std::string& name) const { return QString::fromStdString(Path(name).string()); }
    // The lookup goes by control id, and qobject_cast gives null for another widget type, so the
    // id has to belong to a line edit.
    static QLineEdit* Box(CFolderDialog& d) { return qobject_cast<QLineEdit*>(GetDescendantWindow(&d, IDC_FOLDER_NAME)); }
    static QListWidget* List(CFolderDialog& d)
    {
        return qobject_cast<QListWidget*>(GetDescendantWindow(&d, IDC_FOLDER_LIST));
    }
    static QStringList Names(QListWidget* list)
    {
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        return names;
    }
};

TEST_F(FolderDialogTest, StartsInTheFolderOrItsNearestAncestor)
{
    EXPECT_EQ(CFolderDialog::StartFolder(QString()), QDir::currentPath());
    EXPECT_EQ(CFolderDialog::StartFolder(Q("root/beta")), Q("root/beta"));
    // Neither of the last two parts exists, so the search climbs two levels and ends at root. The
    // file below is no folder either, which leads to its parent.
    EXPECT_EQ(CFolderDialog::StartFolder(Q("root/missing/deeper")), Q("root"));
    EXPECT_EQ(CFolderDialog::StartFolder(Q("root/file.txt")), Q("root"));
    CFolderDialog empty;
    EXPECT_EQ(Box(empty)->text(), QDir::currentPath());
}

TEST_F(FolderDialogTest, ListsSubfoldersAndOpensThem)
{
    CFolderDialog dialog(Q("root"));
    QLineEdit* box = Box(dialog);
    EXPECT_TRUE(box->isReadOnly());
    EXPECT_EQ(box->text(), Q("root"));
    QListWidget* list = List(dialog);
    // The parent entry comes first, then the subfolders by name. Neither .hidden nor file.txt
    // appears.
    EXPECT_EQ(Names(list), (QStringList{QStringLiteral(".."), QStringLiteral("Alpha"), QStringLiteral("beta")}));
    // A double click opens a folder; the box follows at once.
    QListWidgetItem* alpha = list->item(1);
    // Emitting the signal directly needs no shown window or mouse position. Row 1 is Alpha because
    // ".." takes row 0. The list changes its contents here, so the item is not used again
    // afterwards.
    emit list->itemDoubleClicked(alpha);
    EXPECT_EQ(box->text(), Q("root/Alpha"));
    EXPECT_EQ(Names(list), (QStringList{QStringLiteral(".."), QStringLiteral("inner")}));
    // Return on ".." goes up.
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(box->text(), Q("root"));
    EXPECT_FALSE(dialog.isVisible());
    // The places offer the file system's root and the home folder.
    auto* places = qobject_cast<QComboBox*>(GetDescendantWindow(&dialog, IDC_FOLDER_PLACES));
    // findData gives -1 for a missing entry, so any index from 0 up means the place is offered.
    EXPECT_GE(places->findData(QStringLiteral("/")), 0);
    EXPECT_GE(places->findData(QDir::homePath()), 0);
    // Qt emits activated only for a choice by the user, not for an index set from code, so the
    // test emits it itself.
    emit places->activated(places->findData(QStringLiteral("/")));
    EXPECT_EQ(box->text(), QStringLiteral("/"));
    EXPECT_FALSE(Names(List(dialog)).contains(QStringLiteral("..")));
}

TEST_F(FolderDialogTest, OkReturnsTheOpenFolderAndCancelKeepsTheValue)
{
    CFolderDialog dialog(Q("root"));
    // RunWindow blocks until the dialog closes, so the clicks are queued first and run once its
    // event loop turns.
    QTimer::singleShot(0, &dialog, [&] {
        emit List(dialog)->itemDoubleClicked(List(dialog)->item(2));
        // Typing into the box is impossible, and would not count.
        Box(dialog)->setText(QStringLiteral("/elsewhere"));
        qobject_cast<QPushButton*>(GetDescendantWindow(&dialog, IDOK))->click();
    });
    EXPECT_EQ(dialog.RunWindow(), IDOK);
    // The result is the folder opened from row 2, beta, and not the text forced into the box.
    EXPECT_EQ(dialog.m_strFolder, Q("root/beta"));

    CFolderDialog cancelled(Q("root"));
    QTimer::singleShot(0, &cancelled, [&] {
        emit List(cancelled)->itemDoubleClicked(List(cancelled)->item(1));
        qobject_cast<QPushButton*>(GetDescendantWindow(&cancelled, IDCANCEL))->click();
    });
    EXPECT_EQ(cancelled.RunWindow(), IDCANCEL);
    // Alpha was opened before the cancel, yet the member still holds the folder given to the
    // constructor.
    EXPECT_EQ(cancelled.m_strFolder, Q("root"));
}

TEST_F(FolderDialogTest, RunsThroughThePromptService)
{
    CScriptedPrompts prompts;
    // The scripted answer replaces the window: the callback checks what the dialog asked for, and
    // DoModal then ends with root/beta as the chosen folder.
    prompts.ExpectFolderDialog(Q("root/beta"), [&](const CPromptRequest& request) {
        EXPECT_EQ(request.kind, PromptKind::Folder);
        EXPECT_EQ(request.fileName, Q("root"));
        EXPECT_EQ(request.caption, QStringLiteral("Choose Folder"));
    });
    CFolderDialog dialog(Q("root"));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_strFolder, Q("root/beta"));
    // Answering with a null string makes DoModal return IDCANCEL and leaves the folder as it was.
    prompts.ExpectFolderDialog(QString());
    CFolderDialog cancelled(Q("root"));
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(cancelled.m_strFolder, Q("root"));
}

} // namespace
} // namespace vireon::test
