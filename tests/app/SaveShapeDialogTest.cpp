// The New Shape dialog on the real Shapes gallery: the title following the name, the category
// list, and the checks of OK with where each leaves the focus.
#include "tests/app/ShapeGalleryFixture.h"

#include "doc/SaveShapeDialog.h"
#include "platform/StringTable.h"
#include "res/resource.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

#include <fstream>
#include <unistd.h>

namespace vireon::test {
namespace {

// Plays a user in the modal New Shape dialog and checks what it hands back to its caller. A test
// first queues the answers to the message boxes it expects, in the order they will appear, then
// calls RunDialog, which queues the action and blocks in DoModal while the action types and
// clicks. Accepted entries come back as a path and a category; refused ones leave the dialog open,
// so the action has to end it with IDCANCEL. The dialog only settles the target path: an existing
// file keeps its content even after the user agrees to overwrite it.
const QString kEmptyText = QStringLiteral("The Object name and category should not be empty");
QString ExistsText(const char* name)
{
    return QStringLiteral("Shape '%1' already exists. Do you want to overwrite the existing shape?").arg(QLatin1String(name));
}
const QString kReadOnlyText = QStringLiteral("The target file has a read-only attribute. Do you want to continue?");
const QString kCantCreateText = QStringLiteral("Can't create the output file!");

// A gallery without categories, for the dialog's own rule.
class CFlatShapeGallery : public IShapeGallery {
public:
    explicit CFlatShapeGallery(QString folder) : m_folder(std::move(folder)) {}
    bool HasFolder() const override { return true; }
    bool ShowsCategories() const override { return false; }
    QStringList GetCategories() const override { return {}; }
    // Files the item directly in the folder, so "Flat" with ".ctd" gives <folder>/Flat.ctd
    // whatever the category is. The category is recorded to let a test see what the dialog passed.
    int MakeItemPath(QString& path, const QString& name, const QString& ext, const QString& category, unsigned) override
    {
        m_lastCategory = category;
        path = m_folder + QLatin1Char('/') + name + ext;
        return 0;
    }
    void OnItemWritten() override {}
    int GetNextShapeNumber() const override { return 1; }
    void SetNextShapeNumber(int) override {}
    QString GetDefaultCategory() const override { return {}; }
    void SetDefaultCategory(const QString&) override {}

    QString m_folder;
    // Starts as a non-empty word, so that an empty value afterwards proves MakeItemPath was called
    // with an empty category.
    QString m_lastCategory = QStringLiteral("unset");
};

// Keeps the path and category of the last run in members, because the dialog itself is gone when
// RunDialog returns.
class SaveShapeDialogTest : public ShapeGalleryTest {
protected:
    // Runs the dialog as SaveSelectionAsShape fills it; act types and clicks and answers the
    // dialog's end, or -1 to click OK and expect it to stay open.
    int RunDialog(std::function<int(CSaveShapeDialog&)> act, CSaveShapeDialog** ppDialog = nullptr)
    {
        CSaveShapeDialog dialog(GetShapeGallery());
        // The caller's values have to be in the members before DoModal, which shows them in the
        // controls.
        dialog.m_strName = QStringLiteral("Shape1");
        dialog.m_strCategory = QStringLiteral("User");
        dialog.m_strInfo = QStringLiteral("1 shape(s)\n6 faces\nNo textures");
        if (ppDialog)
            *ppDialog = &dialog;
        CScriptedDialogs dialogs;
        dialogs.ExpectDialog<CSaveShapeDialog>(IDD_SAVE_SHAPE, std::move(act));
        const int result = dialog.DoModal();
        m_path = dialog.m_strPath;
        m_category = dialog.m_strCategory;
        return result;
    }
    // Clicks OK and expects the dialog to stay open with the focus on control nIDC.
    static void ExpectRefused(CSaveShapeDialog& d, UINT nIDC)
    {
        ClickDlgButton(d, IDOK);
        EXPECT_FALSE(d.IsEnded());
        // Asks the dialog for its own focus child, which does not depend on the window being the
        // active one on the desktop.
        EXPECT_EQ(d.focusWidget(), d.GetDlgItem(nIDC));
    }
    // For use as the last step of an action: the dialog must have accepted its entries, and its
    // own result is passed on as the action's answer.
    static int ClickOk(CSaveShapeDialog& d)
    {
        ClickDlgButton(d, IDOK);
        EXPECT_TRUE(d.IsEnded());
        return d.GetModalResult();
    }
    // The file is named after the title, not the shape's name: "ArchFile" gives
    // <Shapes>/User/ArchFile.ctd.
    QString Target(const char* title) const { return ShapesFolder() + QStringLiteral("/User/") + QLatin1String(title) + QStringLiteral(".ctd"); }

    QString m_path;
    QString m_category;
};

TEST_F(SaveShapeDialogTest, OpensWithTheCallersValuesAndTheGalleryCategories)
{
    RunDialog([](CSaveShapeDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("New Shape"));
        EXPECT_EQ(GetDlgItemText(d, IDC_SHAPE_NAME), QStringLiteral("Shape1"));
        EXPECT_EQ(GetDlgItemText(d, IDC_SHAPE_TITLE), QStringLiteral("Shape1"));
        EXPECT_EQ(GetDlgItemText(d, IDC_SHAPE_CATEGORY), QStringLiteral("User"));
        EXPECT_EQ(GetDlgItemText(d, IDC_SHAPE_INFORMATION), QStringLiteral("1 shape(s)\n6 faces\nNo textures"));
        auto* category = qobject_cast<QComboBox*>(d.GetDlgItem(IDC_SHAPE_CATEGORY));
        // The two categories are those of the fixture's gallery, listed in alphabetical order.
        EXPECT_EQ(category->count(), 2);
        EXPECT_EQ(category->itemText(0), QStringLiteral("Basic"));
        EXPECT_EQ(category->itemText(1), QStringLiteral("User"));
        EXPECT_EQ(category->lineEdit()->maxLength(), 40);
        EXPECT_EQ(qobject_cast<QLineEdit*>(d.GetDlgItem(IDC_SHAPE_NAME))->maxLength(), 64);
        EXPECT_EQ(qobject_cast<QLineEdit*>(d.GetDlgItem(IDC_SHAPE_TITLE))->maxLength(), 64);
        // Keep texturing starts on but disabled, keep aspect ratio off; Help has no content.
        EXPECT_FALSE(IsDlgItemEnabled(d, IDC_SHAPE_KEEP_TEXTURING));
        EXPECT_TRUE(qobject_cast<QCheckBox*>(d.GetDlgItem(IDC_SHAPE_KEEP_TEXTURING))->isChecked());
        EXPECT_FALSE(qobject_cast<QCheckBox*>(d.GetDlgItem(IDC_SHAPE_KEEP_ASPECT))->isChecked());
        EXPECT_FALSE(IsDlgItemEnabled(d, ID_HELP));
        return static_cast<int>(IDCANCEL);
    });
}

TEST_F(SaveShapeDialogTest, TheTitleFollowsTheNameUntilTheUserEditsIt)
{
    CSaveShapeDialog* dialog = nullptr;
    EXPECT_EQ(RunDialog(
                  [](CSaveShapeDialog& d) {
                      SetDlgItemText(d, IDC_SHAPE_NAME, QStringLiteral("Arch"));
                      EXPECT_EQ(GetDlgItemText(d, IDC_SHAPE_TITLE), QStringLiteral("Arch"));
                      // Typing a title of its own breaks the link, so the next change of the name
                      // must leave "ArchFile" alone.
                      SetDlgItemText(d, IDC_SHAPE_TITLE, QStringLiteral("ArchFile"));
                      SetDlgItemText(d, IDC_SHAPE_NAME, QStringLiteral("Arch 2"));
                      EXPECT_EQ(GetDlgItemText(d, IDC_SHAPE_TITLE), QStringLiteral("ArchFile"));
                      return ClickOk(d);
                  },
                  &dialog),
              IDOK);
    // The name ended as "Arch 2", but the path follows the edited title.
    EXPECT_EQ(m_path, Target("ArchFile"));
    EXPECT_EQ(m_category, QStringLiteral("User"));
}

TEST_F(SaveShapeDialogTest, AGalleryWithoutCategoriesDisablesTheComboAndSavesNoCategory)
{
    // RunDialog is bound to the fixture's gallery, so this test builds its dialog by hand around
    // the flat one.
    CFlatShapeGallery flat(ShapesFolder());
    CSaveShapeDialog dialog(&flat);
    dialog.m_strName = QStringLiteral("Flat");
    // The caller still proposes a category; OK has to drop it, both in the result and in the call
    // to the gallery.
    dialog.m_strCategory = QStringLiteral("User");
    CScriptedDialogs dialogs;
    dialogs.ExpectDialog<CSaveShapeDialog>(IDD_SAVE_SHAPE, [](CSaveShapeDialog& d) {
        EXPECT_FALSE(IsDlgItemEnabled(d, IDC_SHAPE_CATEGORY));
        return ClickOk(d);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_strCategory, QString());
    EXPECT_EQ(flat.m_lastCategory, QString());
    EXPECT_EQ(dialog.m_strPath, ShapesFolder() + QStringLiteral("/Flat.ctd"));
}

TEST_F(SaveShapeDialogTest, RefusedEntriesKeepTheDialogOpenWithTheFocusOnTheProblem)
{
    // Each case spoils one field, so the focus shows which check refused it. An empty field is
    // reported in a message box (message is true), while a forbidden character is refused without
    // one. A slash matters because "Us/er" would otherwise mean a folder "er" inside "Us".
    const struct {
        const char* what;
        const char* name;
        const char* title;
        const char* category;
        bool message;
        UINT focus;
    } cases[] = {
        {"empty name", "", "T", "User", true, IDC_SHAPE_NAME},
        {"empty title", "N", "", "User", true, IDC_SHAPE_TITLE},
        {"empty category", "N", "T", "", true, IDC_SHAPE_CATEGORY},
        {"title with a point", "N", "a.b", "User", false, IDC_SHAPE_TITLE},
        {"title with a comma", "N", "a,b", "User", false, IDC_SHAPE_TITLE},
        {"category with a slash", "N", "T", "Us/er", false, IDC_SHAPE_CATEGORY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.message)
            m_prompts.ExpectMessageBox(kEmptyText, IDOK);
        RunDialog([&c](CSaveShapeDialog& d) {
            // The name goes first: changing it can rewrite the title, which the next line then
            // sets to the value of the case.
            SetDlgItemText(d, IDC_SHAPE_NAME, QString::fromLatin1(c.name));
            SetDlgItemText(d, IDC_SHAPE_TITLE, QString::fromLatin1(c.title));
            SetDlgItemText(d, IDC_SHAPE_CATEGORY, QString::fromLatin1(c.category));
            ExpectRefused(d, c.focus);
            return static_cast<int>(IDCANCEL);
        });
        // Zero here means the queued message box was really shown. It is checked per case, so that
        // a box left over cannot be taken by the next one.
        EXPECT_EQ(m_prompts.Remaining(), 0u);
    }
    // Nothing was written or made.
    EXPECT_FALSE(QDir(ShapesFolder() + QStringLiteral("/Us")).exists());
    // Only the fixture's Block.ctd is left, so none of the refused runs created a file for its
    // title.
    EXPECT_EQ(QDir(ShapesFolder() + QStringLiteral("/User")).entryList(QDir::Files), QStringList{QStringLiteral("Block.ctd")});
}

TEST_F(SaveShapeDialogTest, AnExistingFileIsOverwrittenOnlyWhenTheUserSaysYes)
{
    // Written just now, so the gallery may not list it yet: the question is asked all the same.
    std::ofstream(Path("Shapes/User/Shape1.ctd")) << "old";
    // No returns the user to the title, where another file name can be chosen.
    m_prompts.ExpectMessageBox(ExistsText("Shape1"), IDNO);
    RunDialog([](CSaveShapeDialog& d) {
        ExpectRefused(d, IDC_SHAPE_TITLE);
        return static_cast<int>(IDCANCEL);
    });
    // The same file serves a second run, now answered with Yes.
    m_prompts.ExpectMessageBox(ExistsText("Shape1"), IDYES);
    EXPECT_EQ(RunDialog([](CSaveShapeDialog& d) { return ClickOk(d); }), IDOK);
    EXPECT_EQ(m_path, Target("Shape1"));
    // Agreeing to overwrite does not empty or delete the file; the dialog returns its path and
    // leaves the old content in place.
    EXPECT_EQ(Get("Shapes/User/Shape1.ctd"), "old");
}

TEST_F(SaveShapeDialogTest, AReadOnlyFileIsMadeWritableOnlyWhenTheUserSaysYes)
{
    const std::filesystem::path file = Path("Shapes/User/Shape1.ctd");
    std::ofstream(file) << "old";
    // This replaces the whole mode, so no write permission remains for anyone, the owner included.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    // The order is part of the check: the overwrite question comes first, and the read-only
    // question follows only after a Yes.
    m_prompts.ExpectMessageBox(ExistsText("Shape1"), IDYES).ExpectMessageBox(kReadOnlyText, IDNO);
    RunDialog([](CSaveShapeDialog& d) {
        ExpectRefused(d, IDC_SHAPE_TITLE);
        return static_cast<int>(IDCANCEL);
    });
    // After No the file must still be read-only, which the second run also relies on to get the
    // same two questions.
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::owner_write, std::filesystem::perms::none);

    m_prompts.ExpectMessageBox(ExistsText("Shape1"), IDYES).ExpectMessageBox(kReadOnlyText, IDYES);
    EXPECT_EQ(RunDialog([](CSaveShapeDialog& d) { return ClickOk(d); }), IDOK);
    // After Yes the owner may write, so the caller can open the returned path for output.
    EXPECT_NE(std::filesystem::status(file).permissions() & std::filesystem::perms::owner_write, std::filesystem::perms::none);
    EXPECT_EQ(Get("Shapes/User/Shape1.ctd"), "old");
}

TEST_F(SaveShapeDialogTest, AFileThatCannotBeMadeWritableKeepsTheDialogOpen)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "runs as root, who may write and change every file";
    // Another owner's file, reached under the target's name.
    std::filesystem::create_symlink("/etc/hostname", Path("Shapes/User/Shape1.ctd"));
    // Changing the mode follows the link to a file this user does not own and fails. Two Yes
    // answers therefore lead to a third box, and the dialog returns to the title instead of
    // closing.
    m_prompts.ExpectMessageBox(ExistsText("Shape1"), IDYES)
        .ExpectMessageBox(kReadOnlyText, IDYES)
        .ExpectMessageBox(kCantCreateText, IDOK);
    RunDialog([](CSaveShapeDialog& d) {
        ExpectRefused(d, IDC_SHAPE_TITLE);
        return static_cast<int>(IDCANCEL);
    });
}

} // namespace
} // namespace vireon::test
