/*
 * Drives a tab strip inside a shown parent window with real mouse events and direct calls. The
 * strip reports to its owner by control id; the owner's command table turns each report into a
 * code in a log, and presses the strip does not keep land in a second log. Positions are computed
 * from the rectangles the strip reports, because tab widths depend on the font. The fixture owns
 * both windows, and a strip has to be made before a test can use it.
 */
#include "platform/CmdTarget.h"
#include "platform/SysColor.h"
#include "platform/TabStrip.h"
#include "tests/support/gui/TestArtifacts.h"

#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// The strip is created with this id and the command table entries are keyed by it, so both have to
// use the same constant.
constexpr UINT kStripId = 32791;

// A parent window that takes the strip's notifications through ON_CONTROL entries and records
// the mouse presses that reach it.
class CStripOwner : public QWidget, public CCmdTarget {
    DECLARE_COMMAND_TABLE()
public:
    void OnSelect() { m_codes.push_back(TSN_SELCHANGE); }
    void OnDoubleClick() { m_codes.push_back(TSN_DBLCLK); }
    // A value that differs from both notification codes, so a plain command that arrives by
    // mistake shows up in the log.
    void OnCommand() { m_codes.push_back(-100); }

    std::vector<int> m_codes;
    std::vector<QPoint> m_presses;

protected:
    // Stores the point in the owner's own coordinates, which lets a test check the conversion from
    // strip coordinates.
    void mousePressEvent(QMouseEvent* event) override { m_presses.push_back(event->position().toPoint()); }
};

BEGIN_COMMAND_TABLE(CStripOwner, CCmdTarget)
    ON_CONTROL(TSN_SELCHANGE, kStripId, OnSelect)
    ON_CONTROL(TSN_DBLCLK, kStripId, OnDoubleClick)
    ON_COMMAND(kStripId, OnCommand)
END_COMMAND_TABLE()

class TabStripTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The owner is shown first, since a child widget becomes visible only once its parent is.
        m_owner.resize(640, 100);
        m_owner.show();
    }

    CTabStrip& MakeStrip(int width, DWORD style = 0, int height = 21)
    {
        // Assigning here destroys a strip made earlier in the same test, so references to that one
        // end with this call.
        m_strip = std::make_unique<CTabStrip>();
        m_strip->Create(style, QRect(30, 40, width, height), &m_owner, kStripId);
        m_strip->show();
        return *m_strip;
    }

    // An index that names no tab leaves the rectangle as constructed, which is an empty QRect.
    // QRect::right() is the last pixel inside, so the tests add 1 where they need the edge just
    // past a tab.
    static QRect TabRect(const CTabStrip& strip, int index)
    {
        QRect rect;
        strip.GetItemText(index, nullptr, &rect);
        return rect;
    }

    CStripOwner m_owner;
    // Declared after the owner and so destroyed before it. The strip then leaves its parent's
    // child list first, and the parent cannot delete it a second time.
    std::unique_ptr<CTabStrip> m_strip;
};

TEST_F(TabStripTest, AStripOf21PixelsHasSlant10Overlap14AndCharacterHeight16)
{
    CTabStrip& strip = MakeStrip(300);
    EXPECT_EQ(strip.GetSlant(), 10);
    EXPECT_EQ(strip.GetOverlap(), 14);
    EXPECT_EQ(strip.GetCharHeight(), 16);

    CTabStrip face;
    face.Create(TSS_FIXEDHEIGHT | TSS_FACE, QRect(0, 0, 300, 50), &m_owner, kStripId);
    const int extent = face.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &face);
    // With TSS_FIXEDHEIGHT the 50 pixels asked for are not used: the height is the style's scroll
    // bar extent plus 1. The characters get 6 pixels less than the height here, against 5 less (21
    // to 16) for the plain strip above.
    EXPECT_EQ(face.height(), extent + 1);
    EXPECT_EQ(face.GetCharHeight(), extent + 1 - 6);
}

TEST_F(TabStripTest, SelectionChangesNotifyTheOwnerWithCode1AndDoubleClicksWithCode2)
{
    CTabStrip& strip = MakeStrip(400);
    // Only the addresses matter: they tell the tabs apart after deletions have moved the indexes.
    int data[3] = {};
    EXPECT_EQ(strip.InsertItem(0, QStringLiteral("Front"), &data[0]), 0);
    EXPECT_EQ(strip.GetCurSel(), 0);
    EXPECT_EQ(m_owner.m_codes, (std::vector<int>{TSN_SELCHANGE}));  // once, and no plain command

    strip.InsertItem(1, QStringLiteral("Top"), &data[1]);
    strip.InsertItem(2, QStringLiteral("Side"), &data[2]);
    EXPECT_EQ(m_owner.m_codes.size(), 1u);  // after the selection: no notification
    EXPECT_EQ(strip.GetItemText(2), &data[2]);

    strip.DeleteItem(0);  // the selected first tab
    // The index is still 0 but now means another tab, so the owner has to be told although the
    // number did not change.
    EXPECT_EQ(strip.GetCurSel(), 0);
    EXPECT_EQ(m_owner.m_codes.size(), 2u);
    QString name;
    EXPECT_EQ(strip.GetItemText(0, &name), &data[1]);
    EXPECT_EQ(name, QStringLiteral("Top"));

    // Index 1 is "Side" by now, because the first deletion moved the later tabs down by one.
    strip.DeleteItem(1);  // after the selection
    EXPECT_EQ(m_owner.m_codes.size(), 2u);

    strip.SetCurSel(0, TRUE);  // already selected
    EXPECT_EQ(m_owner.m_codes.size(), 2u);

    QTest::mouseDClick(&strip, Qt::LeftButton, {}, TabRect(strip, 0).center());
    ASSERT_FALSE(m_owner.m_codes.empty());
    // Only the last code is checked, since a double-click starts with an ordinary press and
    // release.
    EXPECT_EQ(m_owner.m_codes.back(), TSN_DBLCLK);

    // A plain command of the same id reaches only the ON_COMMAND entry.
    m_owner.m_codes.clear();
    EXPECT_TRUE(m_owner.OnCmdMsg(kStripId, CN_COMMAND, nullptr, nullptr));
    // No entry exists for code 3, so the message is reported as not handled and nothing is logged.
    EXPECT_FALSE(m_owner.OnCmdMsg(kStripId, 3, nullptr, nullptr));
    EXPECT_EQ(m_owner.m_codes, (std::vector<int>{-100}));

    const size_t before = m_owner.m_codes.size();
    strip.DeleteAllItems();
    EXPECT_EQ(strip.GetCurSel(), -1);
    EXPECT_EQ(strip.GetItemCount(), 0);
    // Clearing the strip drops the selection to -1 without a notification, unlike deleting the
    // selected tab while others remain.
    EXPECT_EQ(m_owner.m_codes.size(), before);
}

TEST_F(TabStripTest, AStaleIndexReadsNothing)
{
    CTabStrip& strip = MakeStrip(400);
    strip.InsertItem(0, QStringLiteral("Only"), nullptr);
    QString name = QStringLiteral("untouched");
    QRect rect(1, 2, 3, 4);
    // With one tab only index 0 is valid; these are one below, the count itself and far beyond.
    // The tab's own data is null too, so the null result alone proves nothing and the untouched
    // outputs carry the check.
    for (int index : {-1, 1, 1000}) {
        EXPECT_EQ(strip.GetItemText(index, &name, &rect), nullptr);
        EXPECT_EQ(name, QStringLiteral("untouched"));
        EXPECT_EQ(rect, QRect(1, 2, 3, 4));
    }
}

TEST_F(TabStripTest, HitTestingFollowsTheSlantsAndLetsTheSelectedTabWin)
{
    CTabStrip& strip = MakeStrip(500);
    for (int i = 0; i < 3; ++i)
        strip.InsertItem(i, QStringLiteral("Camera %1").arg(i + 1), nullptr);
    const QRect t0 = TabRect(strip, 0);
    const QRect t1 = TabRect(strip, 1);
    const QRect t2 = TabRect(strip, 2);
    const int l0 = t0.left();
    // One past the last pixel, the edge from which the right slant is measured.
    const int r2 = t2.right() + 1;
    const int y = 9;  // inside the left slant when y <= 2 (x - left); the right when y < 2 (right - x)
    // Halfway between the second tab's left edge and the first tab's right edge, and near the top,
    // where the slants make a tab widest, so both tabs contain the point.
    const QPoint overlap01((t1.left() + t0.right() + 1) / 2, 1);

    struct Case {
        QPoint pt;
        int selection;
        int expected;
    };
    // At y = 9 the left slant takes x = left + 5, as 9 <= 10, but not left + 4, as 9 > 8; at y = 8
    // that second point lies on the edge and counts. The right test is strict: right - 5 gives 9 <
    // 10 and hits, right - 4 gives 9 < 8 and misses, while y = 7 hits again.
    const Case cases[] = {
        {{l0 + 5, y}, 0, 0},           // on the left slant
        {{l0 + 4, y}, 0, -1},          // just outside it
        {{l0 + 4, 8}, 0, 0},           // the slant's edge itself
        {{r2 - 5, y}, 0, 2},           // on the last tab's right slant
        {{r2 - 4, y}, 0, -1},          // just outside it
        {{r2 - 4, 7}, 0, 2},
        {overlap01, 0, 0},             // on the overlap: the selected tab wins
        {overlap01, 2, 1},             // neither selected: the higher index
        {{r2 + 20, 5}, 0, -1},         // the empty part
        {{t1.center().x(), 20}, 0, 1}, // the bottom row of a tab's middle
    };
    for (const Case& c : cases) {
        // Set anew for each case, because on an overlap the answer depends on the selection.
        strip.SetCurSel(c.selection, FALSE);
        EXPECT_EQ(strip.HitTest(c.pt), c.expected) << "at " << c.pt.x() << "," << c.pt.y() << " selection " << c.selection;
    }
}

TEST_F(TabStripTest, TheArrowsScrollOneTabAndChangeNothingAtEitherEnd)
{
    CTabStrip& strip = MakeStrip(220);
    for (int i = 0; i < 8; ++i)
        strip.InsertItem(i, QStringLiteral("Category number %1").arg(i), nullptr);
    QToolButton* left = strip.GetSpinButton(-1);
    QToolButton* right = strip.GetSpinButton(1);
    // The arrows are enabled while the tabs do not all fit, even at an end, where a click simply
    // has no effect.
    ASSERT_TRUE(left->isEnabled());
    ASSERT_TRUE(right->isEnabled());
    // The span is the fixed stretch in which tabs show, so it is read once; the tabs' start and
    // end move as the strip scrolls and are read again after each click.
    const int spanStart = strip.GetSpanStart();
    const int spanEnd = strip.GetSpanEnd();
    EXPECT_EQ(strip.GetTabsStart(), spanStart);  // the selected first tab shows at the start

    left->click();  // already at the start
    EXPECT_EQ(strip.GetTabsStart(), spanStart);

    int clicks = 0;
    // The limit of 20 clicks keeps a strip that fails to scroll from looping forever.
    while (strip.GetTabsEnd() > spanEnd && clicks < 20) {
        // The tab the span's end cuts ends at the span's end after the click.
        int cut = -1;
        for (int i = 0; i < strip.GetItemCount() && cut < 0; ++i) {
            const QRect r = TabRect(strip, i);
            // Half the overlap is taken off both sides, so neighbouring tabs meet at one boundary
            // and only one of them counts as cut. With an overlap of 14, a tab from 150 to 240
            // counts for a span end from 158 to 233.
            if (r.left() + strip.GetOverlap() / 2 < spanEnd && spanEnd <= r.right() + 1 - strip.GetOverlap() / 2)
                cut = i;
        }
        ASSERT_GE(cut, 0);
        // The last tab is left out of the exact check in the loop; the checks after the loop cover
        // its alignment.
        const bool last = cut == strip.GetItemCount() - 1;
        right->click();
        ++clicks;
        if (!last) {
            EXPECT_EQ(TabRect(strip, cut).right() + 1, spanEnd);
        }
        EXPECT_GE(strip.GetTabsEnd(), spanEnd);  // never shows past the last tab
    }
    EXPECT_EQ(strip.GetTabsEnd(), spanEnd);
    const int endStart = strip.GetTabsStart();
    right->click();  // already at the end
    EXPECT_EQ(strip.GetTabsStart(), endStart);
    EXPECT_EQ(strip.GetTabsEnd(), spanEnd);

    left->click();
    // Scrolling back moves the tabs to the right, so their start grows. Twenty more clicks are
    // more than eight tabs need, which shows that the start stops at the span's start.
    EXPECT_GT(strip.GetTabsStart(), endStart);
    for (int i = 0; i < 20; ++i)
        left->click();
    EXPECT_EQ(strip.GetTabsStart(), spanStart);
}

TEST_F(TabStripTest, WhenEveryTabFitsBothArrowsAreDisabled)
{
    CTabStrip& strip = MakeStrip(500);
    strip.InsertItem(0, QStringLiteral("A"), nullptr);
    strip.InsertItem(1, QStringLiteral("B"), nullptr);
    EXPECT_FALSE(strip.GetSpinButton(-1)->isEnabled());
    EXPECT_FALSE(strip.GetSpinButton(1)->isEnabled());
    EXPECT_EQ(strip.GetTabsStart(), strip.GetSpanStart());
}

TEST_F(TabStripTest, AClickOnTheEmptyPartReachesTheParentAtTheConvertedPoint)
{
    CTabStrip& strip = MakeStrip(400);
    strip.InsertItem(0, QStringLiteral("Tab"), nullptr);
    // Measured from the end of the last tab, so the point is past every tab whatever the font.
    const QPoint inStrip(strip.GetTabsEnd() + 30, 6);
    QTest::mouseClick(&strip, Qt::LeftButton, {}, inStrip);
    ASSERT_EQ(m_owner.m_presses.size(), 1u);
    // The strip sits at 30, 40 in its owner, so that offset turns a strip point into an owner
    // point.
    EXPECT_EQ(m_owner.m_presses[0], inStrip + QPoint(30, 40));

    QTest::mouseClick(&strip, Qt::LeftButton, {}, TabRect(strip, 0).center());
    EXPECT_EQ(m_owner.m_presses.size(), 1u);  // a tab keeps its click
}

TEST_F(TabStripTest, TheGripSharesTheWidthAndKeepsItsProportionWhenResized)
{
    // The width is chosen for round numbers: 307 less the 7 of the grip leaves 300 to share, a
    // third of it, 100, for the tabs and 200 for the bar.
    CTabStrip& strip = MakeStrip(307, TSS_SCROLLBAR);
    QWidget* grip = strip.GetGripper();
    QScrollBar* bar = strip.GetScrollBarCtrl();
    ASSERT_NE(grip, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(grip->x(), 100);  // position 1 of range 3
    EXPECT_EQ(grip->width(), 7);
    EXPECT_EQ(bar->geometry(), QRect(107, 0, 200, 21));
    EXPECT_EQ(strip.GetSpanEnd(), 100);

    // Drag the grip far to the left: it stops at the left end and the bar takes the rest.
    QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(3, 3));
    // The points are relative to the grip, which starts at x = 100, so this asks for x = -400 and
    // has to be clamped to 0.
    QTest::mouseMove(grip, QPoint(3 - 500, 3));
    QTest::mouseRelease(grip, Qt::LeftButton, {}, QPoint(3 - 500, 3));
    EXPECT_EQ(grip->x(), 0);
    EXPECT_EQ(bar->geometry(), QRect(7, 0, 300, 21));

    strip.BeginGripDrag(strip.mapToGlobal(QPoint(0, 3)));
    // The first move asks for 600 and is held at the right limit, 300. The second has to put the
    // grip at 150, under the pointer; a step of -450 counted from the held position would end at 0
    // instead.
    strip.MoveGripDrag(strip.mapToGlobal(QPoint(600, 3)));
    strip.MoveGripDrag(strip.mapToGlobal(QPoint(150, 3)));
    strip.EndGripDrag();
    EXPECT_EQ(grip->x(), 150);
    strip.resize(407, 21);
    // The new width leaves 400 to share, and 150 of 300 becomes 200 of 400.
    EXPECT_EQ(grip->x(), 200);  // half of the width, as before
    EXPECT_EQ(bar->geometry(), QRect(207, 0, 200, 21));

    // These widths leave nothing, or less than nothing, beside the 7-pixel grip, so there is no
    // proportion to compute and the grip stays at 0.
    for (int width : {7, 5, 0}) {
        strip.resize(width, 21);
        strip.BeginGripDrag(strip.mapToGlobal(QPoint(0, 3)));
        strip.MoveGripDrag(strip.mapToGlobal(QPoint(2, 3)));
        strip.EndGripDrag();
        EXPECT_EQ(grip->x(), 0) << "width " << width;
    }

    CTabStrip plain;
    plain.Create(0, QRect(0, 0, 200, 21), &m_owner, kStripId);
    EXPECT_EQ(plain.GetScrollBarCtrl(), nullptr);
}

TEST_F(TabStripTest, FiveTabsAreDrawnInTheSystemColours)
{
    const QPalette saved = QApplication::palette();
    QPalette palette = saved;
    // Base, Button and Shadow all differ, so a pixel tells whether window, face or frame colour
    // was drawn.
    palette.setColor(QPalette::Base, QColor(250, 250, 240));
    palette.setColor(QPalette::Button, QColor(192, 192, 192));
    palette.setColor(QPalette::Shadow, QColor(10, 20, 90));
    palette.setColor(QPalette::Dark, QColor(128, 128, 128));
    palette.setColor(QPalette::WindowText, QColor(0, 0, 0));
    QApplication::setPalette(palette);
    {
        CTabStrip& strip = MakeStrip(600);
        for (int i = 0; i < 5; ++i)
            strip.InsertItem(i, QStringLiteral("Gallery %1").arg(i + 1), nullptr);
        strip.SetCurSel(2, FALSE);
        // RGB32 pixels read back as opaque, which makes them comparable with QColor::rgb().
        const QImage image = strip.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_FALSE(WriteTestArtifact(image, QStringLiteral("tab-strip.png")).isEmpty());

        const int s = strip.GetSlant();
        const int mid = image.height() / 2;
        const QRect selected = TabRect(strip, 2);
        const QRect unselected = TabRect(strip, 4);
        // One pixel past the slant lies in the tab's body and off its outline. The selected tab
        // has the window colour even in row 0, so the base line is broken there.
        EXPECT_EQ(image.pixel(selected.left() + s + 1, mid), GetSysQColor(COLOR_WINDOW).rgb());
        EXPECT_EQ(image.pixel(selected.left() + s + 1, 0), GetSysQColor(COLOR_WINDOW).rgb());
        EXPECT_EQ(image.pixel(unselected.left() + s + 1, mid), GetSysQColor(COLOR_BTNFACE).rgb());
        ASSERT_LT(strip.GetTabsEnd() + 10, image.width());
        // Two unselected tabs, the empty part and the last column: the line in row 0 has to run
        // through all of them.
        for (int x : {TabRect(strip, 0).left() + s + 2, unselected.left() + s + 1, strip.GetTabsEnd() + 10, image.width() - 1})
            EXPECT_EQ(image.pixel(x, 0), GetSysQColor(COLOR_WINDOWFRAME).rgb()) << "base line at x " << x;
        // The picture is a copy and outlives the strip, but the reference named strip is invalid
        // from here on.
        m_strip.reset();
    }
    QApplication::setPalette(saved);
}

} // namespace
