// The window title: application title, document part, the modified mark and object edit mode.

#include "tests/app/MainFrameFixture.h"

#include "model/GroupNode.h"
#include "model/PositNode.h"

namespace vireon::test {
namespace {

// Follows the window title as it is put together from the application title, the scene root's
// title or else the document's, and a star for unsaved changes. Title() forces an update before it
// reads the window, so a test can change the scene first and need not rely on a refresh. The
// edited objects live on the test body's stack, so TearDown takes the pointer off the document
// before the base teardown runs.
class MainFrameTitleTest : public MainFrameTest {
protected:
    void TearDown() override
    {
        if (m_doc)
            m_doc->SetEditedObject(nullptr);
        MainFrameTest::TearDown();
    }
    QString Title()
    {
        Frame().OnUpdateFrameTitle(TRUE);
        return Frame().windowTitle();
    }
};

TEST_F(MainFrameTitleTest, NewSceneAndModifiedMark)
{
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Morvane Vireon - Untitled"));
    m_doc->SetModifiedFlag(TRUE);
    // The document refreshes the title through the main window.
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Morvane Vireon - Untitled *"));
    m_doc->SetModifiedFlag(FALSE);
    EXPECT_EQ(Title(), QStringLiteral("Morvane Vireon - Untitled"));
    // FALSE drops the document part and leaves the application title alone.
    Frame().OnUpdateFrameTitle(FALSE);
    EXPECT_EQ(Frame().windowTitle(), QStringLiteral("Morvane Vireon"));
}

TEST_F(MainFrameTitleTest, RootTitleWinsOverTheDocumentTitle)
{
    m_doc->GetSceneRoot()->SetTitleText("Room");
    EXPECT_EQ(Title(), QStringLiteral("Morvane Vireon - Room"));
    // An empty root title counts as none, so the document's own title returns.
    m_doc->GetSceneRoot()->SetTitleText("");
    EXPECT_EQ(Title(), QStringLiteral("Morvane Vireon - Untitled"));
}

TEST_F(MainFrameTitleTest, ObjectEditMode)
{
    m_doc->GetSceneRoot()->SetTitleText("Room");
    CPositNode chair;
    chair.SetName("Chair");
    m_doc->SetEditedObject(&chair);
    m_doc->SetModifiedFlag(TRUE);
    // In object edit mode the star stands inside the brackets, after the object's name, and not
    // behind the scene's title.
    EXPECT_EQ(Title(), QStringLiteral("Morvane Vireon - Room - [Chair *]"));
    m_doc->SetModifiedFlag(FALSE);
    EXPECT_EQ(Title(), QStringLiteral("Morvane Vireon - Room - [Chair]"));
}

TEST_F(MainFrameTitleTest, LongTitlesAreCut)
{
    const std::string longTitle(150, 'r');
    m_doc->GetSceneRoot()->SetTitleText(longTitle);
    m_doc->SetModifiedFlag(TRUE);
    const QString prefix = QStringLiteral("Morvane Vireon - ");
    // Of the 150 letters 97 remain, not counting the prefix; the star is added after the cut, so a
    // long title cannot push it out.
    EXPECT_EQ(Title(), prefix + QString(97, QLatin1Char('r')) + QStringLiteral(" *"));

    CPositNode object;
    object.SetName(std::string(60, 'o'));
    m_doc->SetEditedObject(&object);
    // 97 + " - [" + 22 of the name make 123.
    EXPECT_EQ(Title(), prefix + QString(97, QLatin1Char('r')) + QStringLiteral(" - [") + QString(22, QLatin1Char('o'))
                           + QStringLiteral(" *]"));
}

} // namespace
} // namespace vireon::test
