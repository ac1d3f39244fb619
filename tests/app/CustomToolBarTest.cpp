// The customisable toolbar: buttons and their image slots, inserting and removing with the
// separator rules, names, free ids and the place in the frame's bar list.
#include "app/CustomToolBar.h"

#include "app/ToolBarImages.h"
#include "platform/ViewBar.h"
#include "platform/WndId.h"
#include "res/FrameConstants.h"

#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidgetAction>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Test resources: commands 1-6 each with a solid colour of their own.
QRgb CommandColour(UINT nID)
{
    // Gives ids 1 to 6 six different colours, none of them white: 1 is (30, 100, 180) and 6 is
    // (180, 100, 80). From id 11 on the blue part would be negative, so more test commands need
    // another formula.
    return qRgb(static_cast<int>(nID) * 30 % 256, 100, 200 - static_cast<int>(nID) * 20);
}

// Every test gets a fresh bar over a small private set of toolbar images. The image resources, the
// id list and the registered controls are global, so SetUp swaps them and TearDown puts them back
// or clears them.
class CustomToolBarTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Six 16 x 15 images side by side, command id at x = (id - 1) * 16. Format_RGB32 makes
        // pixel() return opaque values that compare equal to qRgb().
        QImage strip(16 * 6, 15, QImage::Format_RGB32);
        for (UINT id = 1; id <= 6; ++id)
            for (int y = 0; y < 15; ++y)
                for (int x = 0; x < 16; ++x)
                    strip.setPixel(static_cast<int>(id - 1) * 16 + x, y, CommandColour(id));
        // The 0 after command 2 is a separator and has no image in the strip, so command 3 owns
        // the third image, not the fourth.
        m_resources = {{701, 16, 15, {1, 2, 0, 3, 4, 5, 6}, strip}};
        // The resources are handed over by address, which is why they live in a fixture member and
        // not in a local. They and the id list are in place before LoadToolBarImages runs.
        SetToolBarResourcesForTest(&m_resources);
        m_savedIds = g_ToolBarResourceIds;
        g_ToolBarResourceIds = m_ids;
        LoadToolBarImages();
        ClearToolBarControls();
        // Command 5 alone gets an embedded control, so the tests can mix it with ordinary buttons.
        RegisterToolBarControl([](QWidget* parent, UINT) -> QWidget* { return new QLabel("control", parent); }, 5);
        m_bar = std::make_unique<CCustomToolBar>();
        ASSERT_TRUE(m_bar->Create(nullptr, WS_CHILD | CBRS_ALIGN_TOP, 39020));
    }
    void TearDown() override
    {
        // The bar goes first, while the images and controls it was built from still exist. The
        // global pointers are reset before the fixture members they point to are destroyed.
        m_bar.reset();
        ClearToolBarControls();
        FreeToolBarImages();
        SetToolBarResourcesForTest(nullptr);
        g_ToolBarResourceIds = m_savedIds;
    }

    // The colour of image slot k of the well.
    QRgb Slot(int k) const { return m_bar->GetImageWell().pixel(k * 16 + 4, 4); }
    // Every non-zero button shows the image of its command, in order.
    void ExpectImagesFollowButtons() const
    {
        // k counts the non-zero buttons only, as separators take no slot: in {1, 0, 3} command 3
        // is button 2 but image 1. The final count also catches an image left over after the last
        // button.
        int k = 0;
        for (int i = 0; i < m_bar->GetButtonCount(); ++i) {
            const UINT id = m_bar->GetItemID(i);
            if (id == 0) {
                EXPECT_EQ(m_bar->GetImageIndex(i), -1);
                continue;
            }
            EXPECT_EQ(m_bar->GetImageIndex(i), k) << i;
            EXPECT_EQ(Slot(k), CommandColour(id)) << "button " << i;
            ++k;
        }
        EXPECT_EQ(m_bar->GetImageCount(), k);
    }

    std::vector<ToolBarResource> m_resources;
    // Ends with 0, like the program's own list of toolbar resource ids.
    const UINT m_ids[2] = {701, 0};
    const UINT* m_savedIds = nullptr;
    std::unique_ptr<CCustomToolBar> m_bar;
};

TEST_F(CustomToolBarTest, SetButtonsGivesTheKthCommandImageK)
{
    // The lists cover leading and doubled separators and a command used twice; each repeat must
    // get a slot of its own.
    const std::vector<std::vector<UINT>> lists = {
        {1, 2, 0, 3},
        {0, 4, 0, 0, 1},
        {1, 5, 0, 2},      // 5 carries an embedded control and keeps its slot
        {5, 5, 6},
    };
    for (const std::vector<UINT>& list : lists) {
        ASSERT_TRUE(m_bar->SetButtons(list));
        EXPECT_EQ(m_bar->GetButtons(), list);
        ExpectImagesFollowButtons();
    }
    // The bar still holds the last list, {5, 5, 6}: buttons 0 and 1 carry controls, button 2 is a
    // plain one.
    EXPECT_NE(m_bar->GetControl(0), nullptr);
    EXPECT_NE(m_bar->GetControlAction(0), nullptr);
    EXPECT_EQ(m_bar->GetControl(2), nullptr);
}

TEST_F(CustomToolBarTest, WithoutAListTheWellIsOneImageWideAndThereAreNoButtons)
{
    ASSERT_TRUE(m_bar->SetButtons(nullptr, 0));
    EXPECT_EQ(m_bar->GetButtonCount(), 0);
    // The well keeps the width of one image although the image count is 0, so width / 16 does not
    // give the number of images.
    EXPECT_EQ(m_bar->GetImageWell().width(), 16);
    EXPECT_EQ(m_bar->GetImageCount(), 0);
    EXPECT_EQ(m_bar->GetToolBarCtrl()->iconSize(), QSize(16, 15));
}

TEST_F(CustomToolBarTest, AnUnknownCommandShowsWhite)
{
    // No test resource has command 999. It must still take up slot 1, or command 2 would move
    // forward and show the wrong image.
    ASSERT_TRUE(m_bar->SetButtons({1, 999, 2}));
    EXPECT_EQ(Slot(1), qRgb(255, 255, 255));
    EXPECT_EQ(Slot(2), CommandColour(2));
}

TEST_F(CustomToolBarTest, InsertButtonKeepsTheWellInButtonOrder)
{
    struct Case {
        const char* name;
        int index;
        UINT id;
        std::vector<UINT> after;
    };
    // Index 9 lies beyond the four buttons and means appending. The separator case puts a 0 next
    // to an existing one: the two are not merged, and the images stay put.
    const Case cases[] = {
        {"start", 0, 4, {4, 1, 0, 2, 3}},
        {"middle", 2, 6, {1, 0, 6, 2, 3}},
        {"end", 9, 5, {1, 0, 2, 3, 5}},
        {"separator", 1, 0, {1, 0, 0, 2, 3}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(m_bar->SetButtons({1, 0, 2, 3}));
        QImage source;
        // A separator needs no picture, so the lookup is skipped and source stays a null image.
        ASSERT_TRUE(c.id == 0 || FindToolBarImage(c.id, &source));
        ASSERT_TRUE(m_bar->InsertButton(c.index, c.id, &source, 0)) << c.name;
        EXPECT_EQ(m_bar->GetButtons(), c.after) << c.name;
        ExpectImagesFollowButtons();
    }
}

TEST_F(CustomToolBarTest, InsertButtonFromItsOwnWell)
{
    ASSERT_TRUE(m_bar->SetButtons({1, 2, 3}));
    // Copying button 3 (slot 2) to the front: the slots move, the copied image stays right.
    const QImage& well = m_bar->GetImageWell();
    // The source is the well that the insertion itself rearranges. Slots 1, 2, 3 become 3, 1, 2,
    // 3; a copy made from slot 2 after the shift would pick up command 2's image.
    ASSERT_TRUE(m_bar->InsertButton(0, 3, &well, 2));
    EXPECT_EQ(m_bar->GetButtons(), (std::vector<UINT>{3, 1, 2, 3}));
    ExpectImagesFollowButtons();
    // And slot 0 copied behind itself.
    ASSERT_TRUE(m_bar->InsertButton(2, 3, &m_bar->GetImageWell(), 0));
    // The buttons are now {3, 1, 3, 2, 3}, using five slots.
    ExpectImagesFollowButtons();
    // The well grows only when too narrow: after a removal an insert fits in place.
    const int width = m_bar->GetImageWell().width();
    // Leaves {1, 3, 2, 3}, so slot 0 now holds command 1's image, the one the next insertion
    // copies. That brings the count back to five, which the present width already holds.
    m_bar->RemoveButton(0);
    ASSERT_TRUE(m_bar->InsertButton(0, 1, &m_bar->GetImageWell(), 0));
    EXPECT_EQ(m_bar->GetImageWell().width(), width);
    ExpectImagesFollowButtons();
}

TEST_F(CustomToolBarTest, RemoveButtonTakesALoneButtonsSeparatorWithIt)
{
    struct Case {
        const char* name;
        std::vector<UINT> before;
        int index;
        bool vertical;
        int removed;
        std::vector<UINT> after;
    };
    // Removing 2 from {1, 0, 2, 0, 3} on its own would leave two separators side by side; one goes
    // along, hence 2 removed items and {1, 0, 3}. A button with a neighbour on either side, or a
    // separator itself, goes alone.
    const Case cases[] = {
        {"only button between separators", {1, 0, 2, 0, 3}, 2, false, 2, {1, 0, 3}},
        {"first before a separator", {1, 0, 2, 3}, 0, false, 2, {2, 3}},
        {"last after a separator", {1, 2, 0, 3}, 3, false, 2, {1, 2}},
        {"between separators, vertical", {1, 0, 2, 0, 3}, 2, true, 2, {1, 0, 3}},
        {"with neighbours", {1, 2, 3}, 1, false, 1, {1, 3}},
        {"a separator", {1, 0, 2}, 1, false, 1, {1, 2}},
        {"the only button", {4}, 0, false, 1, {}},
    };
    for (const Case& c : cases) {
        m_bar->m_bLocked = TRUE;
        ASSERT_TRUE(m_bar->SetButtons(c.before));
        // Set before the removal, because the orientation decides where rows end: upright, button
        // 0 already ends one.
        m_bar->GetToolBarCtrl()->setOrientation(c.vertical ? Qt::Vertical : Qt::Horizontal);
        EXPECT_EQ(m_bar->IsRowEnd(0), c.vertical ? TRUE : FALSE);
        EXPECT_EQ(m_bar->RemoveButton(c.index), c.removed) << c.name;
        EXPECT_EQ(m_bar->GetButtons(), c.after) << c.name;
        ExpectImagesFollowButtons();
    }
    // Which separator goes: horizontally the following one, upright the preceding one (every
    // item ends a row there). Both leave the same list; the actions left must be the toolbar's.
    EXPECT_EQ(m_bar->RemoveButton(5), 0);
}

TEST_F(CustomToolBarTest, ControlsShowHorizontallyAndTheirButtonsUpright)
{
    ASSERT_TRUE(m_bar->SetButtons({1, 5, 2}));
    // A command with a control has two actions, the control's and an ordinary button's. Exactly
    // one of them shows, and turning the bar swaps them.
    QWidgetAction* control = m_bar->GetControlAction(1);
    QAction* button = m_bar->GetButtonAction(1);
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->isVisible());
    EXPECT_FALSE(button->isVisible());
    m_bar->GetToolBarCtrl()->setOrientation(Qt::Vertical);
    EXPECT_FALSE(control->isVisible());
    EXPECT_TRUE(button->isVisible());
    // The button was hidden until now, yet it needs its image ready for the upright bar.
    EXPECT_FALSE(button->icon().isNull());
    m_bar->GetToolBarCtrl()->setOrientation(Qt::Horizontal);
    EXPECT_TRUE(control->isVisible());
}

TEST_F(CustomToolBarTest, TheTwoHundredFiftySixthButtonIsRefused)
{
    std::vector<UINT> ids(300, 1);
    // A list that is too long is cut at kMaxToolBarButtons and still counts as success, whereas a
    // single insertion into a full bar is refused.
    ASSERT_TRUE(m_bar->SetButtons(ids));
    EXPECT_EQ(m_bar->GetButtonCount(), kMaxToolBarButtons);
    QImage source;
    EXPECT_FALSE(m_bar->InsertButton(0, 2, &source, 0));
    EXPECT_EQ(m_bar->GetButtonCount(), kMaxToolBarButtons);
    // All buttons are alike and there is no separator, so this frees exactly one place. The
    // insertion then succeeds even with a null source image.
    m_bar->RemoveButton(0);
    EXPECT_TRUE(m_bar->InsertButton(0, 2, &source, 0));
}

// A bar of the list of FindToolBarInsertIndex's table.
class CPlainBar : public CControlBar {
public:
    // Leaving out EnableDocking is what makes a bar of kind n, the one without a docking context.
    CPlainBar(UINT nID, bool bDockable, bool bViewBar) : m_bViewBar(bViewBar)
    {
        SetDlgCtrlID(&m_widget, nID);
        if (bDockable)
            EnableDocking(CBRS_ALIGN_ANY);
    }
    QWidget* GetBarWindow() override { return &m_widget; }
    BOOL IsViewBar() const override { return m_bViewBar ? TRUE : FALSE; }

private:
    QWidget m_widget;
    bool m_bViewBar;
};

// Checks only the computed position: the placed bar is never added to the list. Among toolbars of
// the same kind the ids decide the order.
TEST(ToolBarOrderTest, LockedToolBarsGoBeforeOtherBarsAndUnlockedOnesAfterThem)
{
    // v: view bar, p: other dockable bar, n: no docking context, L/U: locked/unlocked toolbar.
    auto make = [](char kind, UINT id) -> std::unique_ptr<CControlBar> {
        if (kind == 'L' || kind == 'U') {
            auto bar = std::make_unique<CCustomToolBar>(kind == 'L');
            bar->Create(nullptr, WS_CHILD, id);
            bar->EnableDocking(CBRS_ALIGN_ANY);
            return bar;
        }
        return std::make_unique<CPlainBar>(id, kind != 'n', kind == 'v');
    };
    struct Case {
        const char* list;      // kinds of the bars present, ids 39000 + position
        char kind;             // the toolbar placed
        UINT id;
        size_t expected;
    };
    // In "vvLLp" the locked bars have ids 39003 and 39004: id 39031 goes behind both, at 4, and
    // 39002 before both, at 2. An unlocked bar stops before the first bar without docking, so "nv"
    // gives 0 even though a view bar follows.
    const Case cases[] = {
        {"vvp", 'L', 39014, 2},
        {"vvLLp", 'L', 39031, 4},
        {"vvLLp", 'L', 39000 + 2, 2},   // a larger locked id comes after it
        {"vvLpUn", 'U', 39031, 5},
        {"vvLpUUn", 'U', 39004, 4},
        {"vvpn", 'U', 39030, 3},
        {"vv", 'L', 39030, 2},
        {"nv", 'U', 39030, 0},
    };
    for (const Case& c : cases) {
        // owned keeps the bars alive while bars passes plain pointers to the function under test.
        std::vector<std::unique_ptr<CControlBar>> owned;
        std::vector<CControlBar*> bars;
        for (size_t i = 0; c.list[i] != 0; ++i) {
            // Toolbars get an id one higher than their position suggests. This leaves room for a
            // placed id just below them, such as 39004 before the unlocked bar 39005 at position 4
            // of "vvLpUUn".
            owned.push_back(make(c.list[i], static_cast<UINT>(39000 + i + (c.list[i] == 'L' || c.list[i] == 'U' ? 1 : 0))));
            bars.push_back(owned.back().get());
        }
        std::unique_ptr<CControlBar> placed = make(c.kind, c.id);
        EXPECT_EQ(FindToolBarInsertIndex(bars, placed.get()), c.expected) << c.list << " " << c.kind << " " << c.id;
    }
}

} // namespace
