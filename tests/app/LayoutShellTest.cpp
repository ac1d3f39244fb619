// Layouts end to end: the real application and frame on a private profile, the built-in layouts
// on the first start, switching, the profile at exit and the next start, the list operations
// and the Layouts dialogs.
#include "tests/app/ShellFixture.h"

#include "app/BuiltInLayouts.h"
#include "app/DockBarEx.h"
#include "app/LayoutList.h"
#include "app/LayoutsDialog.h"
#include "platform/CmdUI.h"
#include "platform/Profile.h"
#include "platform/WndId.h"
#include "platform/WinApp.h"
#include "res/resource.h"
#include "tests/support/gui/ScriptedDialogs.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>

#include <algorithm>
#include <map>

namespace vireon::test {
namespace {

// Marks a bar id as a kept place by setting bit 16. The ids used here are below 0x10000, so the
// bit cannot collide with one: P(39002) is 0x1985A, that is 65536 + 39002. In the row lists it
// stands where a floating bar was docked or would dock.
constexpr uint32_t P(UINT id)
{
    return 0x10000 | id;
}

// Each test calls Start() before it touches the frame or the list, since the helpers go through
// m_app and dereference it unchecked. Tests that start the application twice leave entries in the
// same profile for the next start to read.
class LayoutShellTest : public ShellTest {
protected:
    // Looked up on every call rather than kept in a member, because several tests close the frame
    // and start the application again. A reference taken before such a restart must not be used
    // after it.
    CShellFrame& F() { return *m_app->Frame(); }
    CLayoutList& List() { return m_app->GetLayoutList(); }

    // Brings the frame to rest before something is read from it. Handling one event can post
    // further ones, such as layout requests, so the queue is run three times, and the idle update
    // comes last so that it sees the finished geometry.
    void Settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        // The message number is obtained at run time, hence the cast to an event type. sendEvent
        // calls the handler directly and does not take ownership, so the event may live on the
        // stack and has been handled when the call returns.
        QEvent idle(static_cast<QEvent::Type>(GetIdleUpdateMessage()));
        QApplication::sendEvent(&F(), &idle);
    }

    // Settles first so that the idle update has run before the text is read. The pane is found by
    // its command id, which keeps the test independent of the order of the panes.
    QString PaneText()
    {
        Settle();
        CStatusBar& bar = F().m_wndStatusBar;
        return bar.GetPaneText(bar.CommandToIndex(ID_INDICATOR_LAYOUT));
    }

    // A drag on Qt's separator at the point; Qt moves it at its next timer.
    void DragSeparator(const QPoint& from, const QPoint& by)
    {
        // Both points are in frame coordinates, because the press goes to the frame and not to one
        // of the bars: the separator belongs to the main window.
        QTest::mousePress(&F(), Qt::LeftButton, {}, from);
        QApplication::processEvents();
        // The movement is made in two steps with the events run after each. For a shift of (0, 40)
        // the pointer goes to +20, then to +40, and the release comes at the same final point.
        QTest::mouseMove(&F(), from + by / 2);
        QApplication::processEvents();
        QTest::mouseMove(&F(), from + by);
        QApplication::processEvents();
        QTest::mouseRelease(&F(), Qt::LeftButton, {}, from + by);
        Settle();
    }

    // Gives null when the frame has no bar with this id or when the bar is not a CDockControlBar.
    // Most callers use the result at once, so they may ask just for bars that the active layout
    // has created.
    CDockControlBar* Bar(UINT id) { return dynamic_cast<CDockControlBar*>(F().GetControlBar(id)); }

    // Answers the rows of one dock site as a flat list: a 0 opens the list and closes each row,
    // and the ids between two zeros stand side by side. {0, 39003, 39006, 0} is one row of two
    // bars. The vector is the caller's own, so it can be compared after the frame has been closed.
    std::vector<uint32_t> Content(UINT site) { return F().GetDockBarEx(site)->GetContent(); }

    // The geometry of every shown docked bar and the floating ones, by id.
    std::map<UINT, QRect> Arrangement()
    {
        Settle();
        // Hidden bars get no entry, so a bar that vanishes or appears changes the size of the map.
        // A floating bar is entered with its size at the origin, which leaves its position on the
        // screen out of later comparisons.
        std::map<UINT, QRect> rects;
        for (CControlBar* bar : F().GetControlBars())
            if (auto* dock = dynamic_cast<CDockControlBar*>(bar); dock != nullptr && dock->IsVisible() && dock->HasDockContext())
                rects[bar->GetBarID()] = dock->IsFloating() ? QRect(QPoint(), dock->size()) : dock->geometry();
        return rects;
    }

    // The ASSERT checks leave this helper but not the calling test, which runs on with the failure
    // recorded.
    void ExpectSameArrangement(const std::map<UINT, QRect>& a, const std::map<UINT, QRect>& b)
    {
        // With equal sizes, finding each id of the first map in the second is enough to show that
        // both hold the same bars; no second pass in the other direction is needed.
        ASSERT_EQ(a.size(), b.size());
        for (const auto& [id, rect] : a) {
            SCOPED_TRACE(testing::Message() << id << " " << rect.x() << "," << rect.y() << " " << rect.width() << "x"
                                            << rect.height() << " / " << b.at(id).x() << "," << b.at(id).y() << " "
                                            << b.at(id).width() << "x" << b.at(id).height());
            ASSERT_EQ(b.count(id), 1u);
            const QRect other = b.at(id);
            // Each edge and extent may differ by one pixel, as Qt may round when it shares out the
            // space again: heights of 300 and 301 pass, 300 and 302 fail.
            EXPECT_LE(std::abs(rect.left() - other.left()), 1);
            EXPECT_LE(std::abs(rect.top() - other.top()), 1);
            EXPECT_LE(std::abs(rect.width() - other.width()), 1);
            EXPECT_LE(std::abs(rect.height() - other.height()), 1);
        }
    }

    // Paints each bar's hosted window (a toolbar's button row) in a colour of its own, grabs the
    // frame, writes it under the test artifacts folder and answers each shown bar's box in the
    // picture (where its colour is found). Checks that no hidden bar's colour shows.
    std::map<UINT, QRect> Picture(const char* name)
    {
        // Pairs each bar in the id range with the widget to be painted. A view bar without a
        // hosted window and a bar of another kind get no pair, and so neither a colour nor a check
        // at the end.
        std::vector<std::pair<UINT, QWidget*>> parts;
        for (CControlBar* bar : F().GetControlBars()) {
            const UINT id = bar->GetBarID();
            if (id < ID_BAR_FIRST || id > ID_BAR_LAST)
                continue;
            if (auto* view = dynamic_cast<CViewBar*>(bar); view != nullptr && view->GetHostedWindow() != nullptr)
                parts.emplace_back(id, view->GetHostedWindow());
            else if (auto* tool = dynamic_cast<CToolBar*>(bar))
                parts.emplace_back(id, tool->GetToolBarCtrl());
        }
        std::map<QRgb, UINT> byColour;
        for (size_t i = 0; i < parts.size(); ++i) {
            // The hues are spread evenly round the circle, so that each part gets a different
            // colour: with 12 parts they are 0, 30, 60 up to 330. The index stays below the number
            // of parts, so 360 is not reached.
            const QColor colour = QColor::fromHsv(static_cast<int>(i * 360 / parts.size()), 255, 200);
            QPalette palette = parts[i].second->palette();
            // Widgets differ in the role they fill their background with, so all three get the
            // colour. The palettes are not put back afterwards; the widgets stay coloured until
            // the test ends.
            for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
                palette.setColor(role, colour);
            parts[i].second->setPalette(palette);
            parts[i].second->setAutoFillBackground(true);
            // The alpha byte is forced to 0xFF here and again at the lookup, so that key and pixel
            // are compared by their red, green and blue values alone.
            byColour[colour.rgb() | 0xFF000000] = parts[i].first;
        }
        Settle();
        // The conversion to 32 bits per pixel is what allows the scan lines below to be read as
        // arrays of QRgb. The settling before it lets the new colours and the layout take effect.
        const QImage image = F().grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QString folder = QStringLiteral(VIREON_TEST_ARTIFACTS);
        QDir().mkpath(folder);
        EXPECT_TRUE(image.save(folder + QStringLiteral("/%1.png").arg(QLatin1String(name))));
        std::map<UINT, QRect> boxes;
        std::map<UINT, int> counts;
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            // Pixels count by exact colour. Text, icons and blended edges drawn over the
            // background match no key and are passed over.
            for (int x = 0; x < image.width(); ++x)
                if (auto found = byColour.find(line[x] | 0xFF000000); found != byColour.end()) {
                    // A new entry starts as a null rectangle, and uniting that with a pixel gives
                    // the pixel. Each further match widens the box, so it ends as the bounding box
                    // of the colour and may enclose pixels of other colours.
                    boxes[found->second] |= QRect(x, y, 1, 1);
                    ++counts[found->second];
                }
        }
        for (const auto& [id, widget] : parts) {
            SCOPED_TRACE(id);
            // Visibility is tested first, so a hidden bar is not asked whether it floats. A
            // floating bar is a window of its own and is not part of the frame's grab, so for a
            // visible one neither of the checks below applies.
            const bool docked = F().GetControlBar(id)->IsVisible() && !Bar(id)->IsFloating();
            // A hidden bar must not have left a single pixel, so not even an entry in the counts.
            // A docked one needs at least 51, which tells a really painted area from a stray
            // match.
            if (!F().GetControlBar(id)->IsVisible())
                EXPECT_EQ(counts.count(id), 0u);
            else if (docked)
                EXPECT_GT(counts[id], 50);
        }
        return boxes;
    }
};

// Nothing is written to the profile beforehand, so the list has to come from the built-in layouts
// and the first of them has to be the active one.
TEST_F(LayoutShellTest, FirstStartShowsNormal)
{
    ASSERT_TRUE(Start());
    ASSERT_EQ(List().GetCount(), 3);
    EXPECT_EQ(List().GetLayoutAt(0)->GetName(), QStringLiteral("Normal"));
    EXPECT_EQ(List().GetLayoutAt(1)->GetName(), QStringLiteral("Simple"));
    EXPECT_EQ(List().GetLayoutAt(2)->GetName(), QStringLiteral("Professional"));
    EXPECT_EQ(List().GetActiveIndex(), 0);
    EXPECT_EQ(PaneText(), QStringLiteral("Normal"));

    // The Layout menu.
    QMenu* menu = nullptr;
    // The menu is found by a command it must contain, not by its title or position. Top entries
    // that do not hold the command leave the variable alone, and the assertion after the loop
    // catches the case where none does.
    for (QAction* top : F().menuBar()->actions())
        if (QMenu* found = CLayoutList::FindMenuWithCommand(top->menu(), ID_LAYOUT_LIST))
            menu = found;
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    // Separators have no useful text, so they are written as a dash; one string list then checks
    // order, captions, shortcuts and the separator together.
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(texts, (QStringList{"Normal\tCtrl+Alt+1", "Simple\tCtrl+Alt+2", "Professional\tCtrl+Alt+3", "-", "&List..."}));

    // The rows of every site, as the Normal table says for the plan view.
    EXPECT_EQ(Content(AFX_IDW_DOCKBAR_TOP), (std::vector<uint32_t>{0, 39014, 39015, 39018, 39016, 0}));
    // Read as three rows: the kept place of the floating bar 39002, then 39000 and 39001 together,
    // then 39017 alone.
    EXPECT_EQ(Content(AFX_IDW_DOCKBAR_LEFT), (std::vector<uint32_t>{0, P(39002), 0, 39000, 39001, 0, 39017, 0}));
    EXPECT_EQ(Content(AFX_IDW_DOCKBAR_RIGHT),
              (std::vector<uint32_t>{0, 39007, 0, P(39005), 0, 39010, 39008, 39009, 0, 39004, 0}));
    EXPECT_EQ(Content(AFX_IDW_DOCKBAR_BOTTOM), (std::vector<uint32_t>{0, 39003, 39006, 0}));
    for (UINT id : {39002u, 39005u}) {
        EXPECT_TRUE(Bar(id)->IsFloating()) << id;
        EXPECT_FALSE(Bar(id)->IsVisible()) << id;
    }
    // Hidden is not the same as floating: 39004 keeps its plain id in the right site's list above,
    // without the place bit, because it is still docked there.
    EXPECT_FALSE(Bar(39004)->IsVisible());
    EXPECT_FALSE(Bar(39004)->IsFloating());
    // The Edit toolbar stands upright at the left, the others lie in the top row.
    EXPECT_EQ(dynamic_cast<CToolBar*>(Bar(39017))->GetToolBarCtrl()->orientation(), Qt::Vertical);
    EXPECT_EQ(dynamic_cast<CToolBar*>(Bar(39014))->GetToolBarCtrl()->orientation(), Qt::Horizontal);

    const std::map<UINT, QRect> box = Picture("layout-normal");
    // The plan's rectangle is mapped into frame coordinates, since the boxes from the picture are
    // measured from the frame's top left corner.
    const QRect plan(F().m_wndPlan.mapTo(&F(), QPoint()), F().m_wndPlan.size());
    // Each count is 0 or 1, so a sum of 4 means that all four boxes exist. This has to be an
    // ASSERT, because at() throws for a missing id and would hide the real failure.
    ASSERT_EQ(box.count(39000) + box.count(39001) + box.count(39017) + box.count(39007), 4u);
    EXPECT_LE(box.at(39000).bottom(), box.at(39001).top());
    EXPECT_LE(box.at(39000).right(), box.at(39017).left());
    EXPECT_LE(box.at(39017).right(), plan.left());
    EXPECT_GE(box.at(39007).left(), plan.right());
    ASSERT_EQ(box.count(39003) + box.count(39006), 2u);
    EXPECT_LE(box.at(39003).right(), box.at(39006).left());
    EXPECT_GE(box.at(39003).top(), plan.bottom());
    EXPECT_GE(box.at(39006).top(), plan.bottom());
    ASSERT_EQ(box.count(39014) + box.count(39015) + box.count(39016), 3u);
    EXPECT_LE(box.at(39014).right(), box.at(39015).left());
    EXPECT_LE(box.at(39015).right(), box.at(39016).left());
    for (UINT id : {39014u, 39015u, 39016u}) {
        EXPECT_LE(box.at(id).bottom(), plan.top()) << id;
        // The strip has the height of the first toolbar and is wider than the frame. Meeting it
        // means standing in the same row, even where the toolbars differ in height.
        EXPECT_TRUE(box.at(id).intersects(QRect(0, box.at(39014).top(), 10000, box.at(39014).height()))) << id;
    }
    // The 3D view is about 300 px tall above the scene tree in a maximised 1024 × 768 frame.
    EXPECT_GT(box.at(39000).height(), 100);
}

// Compares what a capture reads off the live frame with the record the layout was applied from.
// Bars are matched by id and floating sites by the bar they hold, so the order of the entries
// plays no part.
TEST_F(LayoutShellTest, ApplyingABuiltInAndCapturingAtOnceGivesItBack)
{
    ASSERT_TRUE(Start());
    // Layout 0 is active after the start, so it comes last; in this order each step is a real
    // switch and each layout is applied once.
    for (int index : {1, 2, 0}) {
        SCOPED_TRACE(index);
        List().SelectLayout(&F(), index);
        CLayoutData built;
        ParseLayoutBlob(built, FindBuiltInLayoutRecord(List().GetBuiltInLayouts()[index]));
        CLayoutData captured;
        CLayoutList::CaptureLayout(&F(), captured);
        for (int i = 0; i < kLayoutMaxViews; ++i) {
            EXPECT_EQ(captured.m_dwAllowedBars[i], built.m_dwAllowedBars[i]) << i;
            EXPECT_EQ(captured.m_dwVisibleBars[i], built.m_dwVisibleBars[i]) << i;
        }
        EXPECT_EQ(captured.m_nPlanState, built.m_nPlanState);
        EXPECT_EQ(captured.m_nTxmState, built.m_nTxmState);
        EXPECT_EQ(captured.m_nActiveView, built.m_nActiveView);
        std::map<UINT, const CLayoutBarInfo*> capturedBars;
        // The map points into the captured data, which must stay unchanged while the map is used.
        // Floating sites are left out because they are compared by the bar they hold and not by
        // their own id.
        for (const CLayoutBarInfo& info : captured.m_arrBarInfo)
            if (!(info.m_bDockBar && info.m_bFloating))
                capturedBars[info.m_nBarID] = &info;
        std::vector<uint32_t> builtFloating, capturedFloating;
        for (const CLayoutBarInfo& info : built.m_arrBarInfo) {
            if (info.m_bDockBar && info.m_bFloating) {
                // Entry 0 of a site's list is the leading zero, so entry 1 is the first bar in it.
                // at() throws if a floating site should have an empty list.
                builtFloating.push_back(info.m_arrBarID.at(1));
                continue;
            }
            SCOPED_TRACE(info.m_nBarID);
            ASSERT_EQ(capturedBars.count(info.m_nBarID), 1u);
            const CLayoutBarInfo& got = *capturedBars.at(info.m_nBarID);
            EXPECT_EQ(got.m_bVisible, info.m_bVisible);
            EXPECT_EQ(got.m_bDockBar, info.m_bDockBar);
            EXPECT_EQ(got.m_bViewBar, info.m_bViewBar);
            EXPECT_EQ(got.m_bCustomToolBar, info.m_bCustomToolBar);
            EXPECT_EQ(got.m_bFloating, info.m_bFloating);
            EXPECT_EQ(got.m_arrBarID, info.m_arrBarID);
            EXPECT_EQ(got.m_arrButtons, info.m_arrButtons);
            EXPECT_EQ(got.m_strName, info.m_strName);
            if (!info.m_bViewBar)
                continue;
            // The sizes the built-in gives, as the bar fits them to its content (the galleries
            // snap them to whole cells).
            auto* viewBar = dynamic_cast<CViewBar*>(F().GetControlBar(info.m_nBarID));
            ASSERT_NE(viewBar, nullptr);
            // The live bar serves as a calculator: it is given the built-in sizes and fits them,
            // and the result is what the capture should hold. The capture was taken before this,
            // so overwriting the members cannot influence the value it is compared with.
            viewBar->m_nFloatWidth = info.m_nFloatWidth;
            viewBar->m_nFloatHeight = info.m_nFloatHeight;
            viewBar->m_nVertDockWidth = info.m_nVertDockWidth;
            viewBar->m_nHorzDockHeight = info.m_nHorzDockHeight;
            viewBar->FitSizesToContent();
            EXPECT_EQ(got.m_nFloatWidth, viewBar->m_nFloatWidth);
            EXPECT_EQ(got.m_nFloatHeight, viewBar->m_nFloatHeight);
            // Docked sizes are the ones Qt could give; a bar not docked on screen keeps its own.
            if (!info.m_bVisible || info.m_bFloating) {
                EXPECT_EQ(got.m_nVertDockWidth, viewBar->m_nVertDockWidth);
                EXPECT_EQ(got.m_nHorzDockHeight, viewBar->m_nHorzDockHeight);
            }
        }
        for (const CLayoutBarInfo& info : captured.m_arrBarInfo)
            if (info.m_bDockBar && info.m_bFloating)
                capturedFloating.push_back(info.m_arrBarID.at(1));
        // The floating sites may be captured in another order than the record lists them, so both
        // id lists are sorted before they are compared.
        std::sort(builtFloating.begin(), builtFloating.end());
        std::sort(capturedFloating.begin(), capturedFloating.end());
        EXPECT_EQ(capturedFloating, builtFloating);
    }
}

// The layout is changed by hand before it is left, so that coming back shows whether the changed
// arrangement was kept and not just the built-in one applied again.
TEST_F(LayoutShellTest, SwitchingToSimpleAndBackKeepsNormalAsLeft)
{
    ASSERT_TRUE(Start());
    Settle();
    // Drag the separator between the 3D view and the scene tree 40 px down.
    const QRect world = Bar(39000)->geometry();
    const QRect tree = Bar(39001)->geometry();
    // A point in the gap between the two bars, where the separator lies. If the upper one ends at
    // 300 and the lower one starts at 305, this gives 605 / 2 + 1 = 303.
    const QPoint grip((world.left() + world.right()) / 2, (world.bottom() + tree.top()) / 2 + 1);
    DragSeparator(grip, QPoint(0, 40));
    Settle();
    EXPECT_NEAR(Bar(39000)->height(), world.height() + 40, 1);
    // Taken after the drag, so the comparison at the end includes the 40 extra pixels. Applying
    // the untouched built-in would fail it.
    const std::map<UINT, QRect> normal = Arrangement();

    ASSERT_TRUE(Run(ID_LAYOUT_FIRST + 1));
    EXPECT_EQ(List().GetActiveIndex(), 1);
    EXPECT_EQ(PaneText(), QStringLiteral("Simple"));
    for (UINT id : {39000u, 39003u, 39008u, 39015u, 39019u, 39021u}) {
        SCOPED_TRACE(id);
        ASSERT_NE(Bar(id), nullptr);
        EXPECT_TRUE(Bar(id)->IsFloating());
        EXPECT_TRUE(Bar(id)->IsVisible());
    }
    EXPECT_FALSE(Bar(39022)->IsFloating());
    EXPECT_TRUE(Bar(39022)->IsVisible());
    // SplitDockRows cuts the flat list at its zeros, so the second row can be checked without
    // tying the test to the contents of the first.
    const std::vector<std::vector<uint32_t>> bottom = SplitDockRows(Content(AFX_IDW_DOCKBAR_BOTTOM));
    ASSERT_EQ(bottom.size(), 2u);
    EXPECT_EQ(bottom[1], (std::vector<uint32_t>{39022}));
    EXPECT_FALSE(Bar(39007)->IsVisible());
    Picture("layout-simple");

    ASSERT_TRUE(Run(ID_LAYOUT_FIRST));
    EXPECT_EQ(PaneText(), QStringLiteral("Normal"));
    ExpectSameArrangement(Arrangement(), normal);
}

TEST_F(LayoutShellTest, EscapeDuringADragGivesBackTheArrangement)
{
    ASSERT_TRUE(Start());
    Settle();
    const std::map<UINT, QRect> before = Arrangement();
    CStatusBar& status = F().m_wndStatusBar;
    EXPECT_EQ(status.GetPaneText(0), QStringLiteral("Ready"));

    // A separator drag: the geometry comes back, the message pane is left alone.
    const QRect world = Bar(39000)->geometry();
    const QRect tree = Bar(39001)->geometry();
    const QPoint grip((world.left() + world.right()) / 2, (world.bottom() + tree.top()) / 2 + 1);
    // The drag is spelled out here instead of using DragSeparator, because Escape has to arrive
    // while the button is still down.
    QTest::mousePress(&F(), Qt::LeftButton, {}, grip);
    QApplication::processEvents();
    QTest::mouseMove(&F(), grip + QPoint(0, 40));
    QApplication::processEvents();
    EXPECT_TRUE(F().IsDraggingBar());
    QTest::keyClick(&F(), Qt::Key_Escape);
    // The release comes after the drag was cancelled and at the moved position, so it also shows
    // that a late release does not apply the movement after all.
    QTest::mouseRelease(&F(), Qt::LeftButton, {}, grip + QPoint(0, 40));
    ExpectSameArrangement(Arrangement(), before);
    EXPECT_EQ(status.GetPaneText(0), QStringLiteral("Ready"));

    // A bar dragged by its title: string 142 while it moves; Escape puts everything back.
    CDockControlBar* bar = Bar(39001);
    const QPoint title(40, 6);
    // The press is sent to the bar itself, so the point is in the bar's own coordinates. The
    // message is expected at once, before any movement.
    QTest::mousePress(bar, Qt::LeftButton, {}, title);
    EXPECT_EQ(status.GetPaneText(0), QStringLiteral("Press the Ctrl key to prevent docking"));
    QTest::mouseMove(bar, title + QPoint(60, 60));
    QApplication::processEvents();
    QTest::mouseMove(bar, title + QPoint(120, 120));
    QApplication::processEvents();
    // The key goes to the frame although the mouse events went to the bar, so the frame has to
    // cancel a drag that began in one of its bars.
    QTest::keyClick(&F(), Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(F().IsDraggingBar());
    EXPECT_FALSE(bar->IsFloating());
    ExpectSameArrangement(Arrangement(), before);
    EXPECT_EQ(status.GetPaneText(0), QStringLiteral("Ready"));
    // The row list has to match too: no place mark for 39001 and no extra row may be left behind
    // by the broken-off drag.
    EXPECT_EQ(Content(AFX_IDW_DOCKBAR_LEFT), (std::vector<uint32_t>{0, P(39002), 0, 39000, 39001, 0, 39017, 0}));

    // A press and release on a title without Escape: the idle message again.
    QTest::mousePress(bar, Qt::LeftButton, {}, title);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, title);
    EXPECT_EQ(status.GetPaneText(0), QStringLiteral("Ready"));
}

TEST_F(LayoutShellTest, AFloatedBarLeavesItsPlaceUntilItDocksElsewhere)
{
    ASSERT_TRUE(Start());
    Settle();
    CDockControlBar* tree = Bar(39001);
    tree->setFloating(true);
    Settle();
    // Floating replaces 39001 by its place mark in the same position, behind 39000 in the middle
    // row. That is where the bar could return to.
    EXPECT_EQ(Content(AFX_IDW_DOCKBAR_LEFT), (std::vector<uint32_t>{0, P(39002), 0, 39000, P(39001), 0, 39017, 0}));
    F().addDockWidget(Qt::RightDockWidgetArea, tree, Qt::Horizontal);
    tree->setFloating(false);
    Settle();
    // Once the bar is docked in another site, its place mark goes too. The row stays, since 39000
    // is still in it.
    EXPECT_EQ(Content(AFX_IDW_DOCKBAR_LEFT), (std::vector<uint32_t>{0, P(39002), 0, 39000, 0, 39017, 0}));
    const std::vector<uint32_t> right = Content(AFX_IDW_DOCKBAR_RIGHT);
    EXPECT_NE(std::find(right.begin(), right.end(), 39001u), right.end());
    // The next capture keeps it there.
    List().SelectLayout(&F(), 1);
    List().SelectLayout(&F(), 0);
    EXPECT_EQ(F().GetDockBarID(tree), static_cast<UINT>(AFX_IDW_DOCKBAR_RIGHT));
}

TEST_F(LayoutShellTest, ClickingIntoAViewBarKeepsItsActiveViewActiveAndFocused)
{
    ASSERT_TRUE(Start());
    Settle();
    auto* view = dynamic_cast<CView*>(F().m_wndSceneTreeBar.GetHostedWindow());
    ASSERT_NE(view, nullptr);
    F().SetActiveView(view);
    // A widget with a focus proxy hands its focus on, so the click goes to the proxy if there is
    // one.
    QWidget* target = view->focusProxy() != nullptr ? view->focusProxy() : view;
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(F().GetActiveView(), view);
    // The focus may rest on the view or on a widget inside it; either one means that the click did
    // not send it elsewhere.
    EXPECT_TRUE(IsDescendantOrSelf(view, QApplication::focusWidget()));
}

TEST_F(LayoutShellTest, ExitWritesTheLayoutsAndTheNextStartRebuildsThem)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Run(ID_LAYOUT_FIRST + 2));
    // Arrangement and rows are copied before the close, because they cannot be read from the frame
    // once the application has finished.
    const std::map<UINT, QRect> professional = Arrangement();
    const std::vector<uint32_t> left = Content(AFX_IDW_DOCKBAR_LEFT);
    F().close();
    EXPECT_EQ(Finish(), 0);
    {
        // The braces end the profile object's life before the application starts again on the same
        // file.
        CProfile profile(IniPath());
        EXPECT_EQ(profile.GetProfileString("Layouts", "Version"), QStringLiteral("2.10a"));
        // The default of -1 tells a missing entry from a stored one, since 0 would be a valid
        // count or index.
        EXPECT_EQ(profile.GetProfileInt("Layouts", "Count", -1), 3);
        EXPECT_EQ(profile.GetProfileInt("Layouts", "ActiveLayout", -1), 2);
        for (int i = 0; i < 3; ++i) {
            QByteArray value;
            EXPECT_TRUE(profile.GetProfileBinary("Layouts", QByteArray("Layout").append(QByteArray::number(i)).constData(), value));
            EXPECT_TRUE(IsSoundLayoutBlob({reinterpret_cast<const uint8_t*>(value.constData()), static_cast<size_t>(value.size())}));
        }
        EXPECT_EQ(profile.GetProfileString("Layouts", "LayoutName1"), QStringLiteral("Simple"));
    }
    ASSERT_TRUE(Start());
    EXPECT_EQ(List().GetActiveIndex(), 2);
    EXPECT_EQ(Content(AFX_IDW_DOCKBAR_LEFT), left);
    ExpectSameArrangement(Arrangement(), professional);
}

TEST_F(LayoutShellTest, AHostileProfileRecordGivesTheEmptyLayoutArrangement)
{
    const std::span<const uint8_t> normal = FindBuiltInLayoutRecord(IDR_LAYOUT_FIRST);
    const QByteArray sound(reinterpret_cast<const char*>(normal.data()), static_cast<qsizetype>(normal.size()));
    // Three kinds of damage: a changed first byte with the length intact, a record cut off in the
    // middle, and a stub of eight bytes. The length is given for the stub because it contains a
    // zero byte; without it the array would end after five bytes.
    QByteArray wrongMagic = sound;
    wrongMagic[0] = 'X';
    const QByteArray values[] = {wrongMagic, sound.left(sound.size() / 2), QByteArray("KVAL\x84\0\xFF\xFF", 8)};
    for (const QByteArray& value : values) {
        SCOPED_TRACE(value.size());
        {
            CProfile profile(IniPath());
            profile.WriteProfileString("Layouts", "Version", "2.10a");
            profile.WriteProfileInt("Layouts", "Count", 3);
            profile.WriteProfileString("Layouts", "LayoutName1", "Broken");
            profile.WriteProfileBinary("Layouts", "Layout1", value);
            profile.WriteProfileInt("Layouts", "ActiveLayout", 1);
        }
        ASSERT_TRUE(Start());
        // The damaged record does not cost the layout its place: its index stays active and its
        // name is still taken from the profile.
        EXPECT_EQ(List().GetActiveIndex(), 1);
        EXPECT_EQ(PaneText(), QStringLiteral("Broken"));
        // Every bar at its first side, the plan shown.
        EXPECT_EQ(F().GetCurrentView(), 0);
        EXPECT_EQ(F().GetDockBarID(&F().m_wndWorldViewBar), static_cast<UINT>(AFX_IDW_DOCKBAR_LEFT));
        EXPECT_EQ(F().GetDockBarID(&F().m_wndTextureBar), static_cast<UINT>(AFX_IDW_DOCKBAR_BOTTOM));
        // The toolbar 39014 exists under the Normal layout but not here, as no readable record
        // supplied it.
        EXPECT_EQ(F().GetControlBar(39014), nullptr);
        m_app->m_nCmdShow = SW_HIDE;  // no settings written: the next round starts the same
        F().close();
        Finish();
    }
    // A string where the record belongs, and a count of two thousand million.
    {
        CProfile profile(IniPath());
        profile.WriteProfileString("Layouts", "Layout1", "not a record");
        // The number fits into a 32-bit int, so it reaches the application as a large positive
        // count and not as an overflowed one. The result must still be three layouts.
        profile.WriteProfileInt("Layouts", "Count", 2000000000);
    }
    ASSERT_TRUE(Start());
    EXPECT_EQ(List().GetCount(), 3);
    EXPECT_EQ(F().GetControlBar(39014), nullptr);
}

TEST_F(LayoutShellTest, ActiveViewsOutsideTheFrameApplyAsThePlan)
{
    for (int view : {9, 5}) {
        SCOPED_TRACE(view);
        CLayoutData layout;
        ParseLayoutBlob(layout, FindBuiltInLayoutRecord(IDR_LAYOUT_FIRST));
        // Everything else in the record stays as in the Normal layout, so the view number is the
        // one thing the start has to cope with.
        layout.m_nActiveView = view;
        const std::vector<uint8_t> record = BuildLayoutBlob(layout, false);
        {
            CProfile profile(IniPath());
            profile.WriteProfileString("Layouts", "Version", "2.10a");
            profile.WriteProfileInt("Layouts", "Count", 3);
            profile.WriteProfileString("Layouts", "LayoutName0", "Odd");
            profile.WriteProfileBinary("Layouts", "Layout0", QByteArray(reinterpret_cast<const char*>(record.data()),
                                                                        static_cast<qsizetype>(record.size())));
            profile.WriteProfileInt("Layouts", "ActiveLayout", 0);
        }
        ASSERT_TRUE(Start());
        EXPECT_EQ(F().GetCurrentView(), 0);
        EXPECT_TRUE(F().m_wndWorldViewBar.IsVisible());
        m_app->m_nCmdShow = SW_HIDE;
        F().close();
        Finish();
    }
}

TEST_F(LayoutShellTest, TheActiveIndexIsClampedAndAVersionMismatchLoadsTheBuiltIns)
{
    // Three layouts have the indices 0 to 2, so a stored 7 must become 2 and a stored -4 must
    // become 0.
    for (const auto& [stored, active] : {std::pair{7, 2}, std::pair{-4, 0}}) {
        {
            CProfile profile(IniPath());
            profile.WriteProfileString("Layouts", "Version", "2.10a");
            profile.WriteProfileInt("Layouts", "Count", 3);
            profile.WriteProfileInt("Layouts", "ActiveLayout", stored);
        }
        ASSERT_TRUE(Start());
        EXPECT_EQ(List().GetActiveIndex(), active);
        m_app->m_nCmdShow = SW_HIDE;
        F().close();
        Finish();
    }
    {
        CProfile profile(IniPath());
        profile.WriteProfileString("Layouts", "Version", "1.00a");
        // An entry beyond the three built-in layouts, left as if by a longer list. The checks at
        // the end expect the exit to remove it, not just to write the first three.
        profile.WriteProfileString("Layouts", "LayoutName3", "Old");
    }
    ASSERT_TRUE(Start());
    EXPECT_EQ(List().GetCount(), 3);
    // Closed without hiding the window first, unlike the rounds above, because this time the
    // settings have to be written.
    F().close();
    Finish();
    CProfile profile(IniPath());
    EXPECT_EQ(profile.GetProfileString("Layouts", "Version"), QStringLiteral("2.10a"));
    QByteArray value;
    for (const char* key : {"Layout0", "Layout1", "Layout2"})
        EXPECT_TRUE(profile.GetProfileBinary("Layouts", key, value)) << key;
    EXPECT_FALSE(profile.GetProfileBinary("Layouts", "Layout3", value));
    EXPECT_EQ(profile.GetProfileString("Layouts", "LayoutName3"), QString());
}

TEST_F(LayoutShellTest, AddingDeletingAndResettingLayouts)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(List().ProposeLayoutName(), QStringLiteral("User1"));
    const std::map<UINT, QRect> normal = Arrangement();
    List().AddLayout(&F(), QStringLiteral("User1"));
    EXPECT_EQ(List().GetActiveIndex(), 3);
    EXPECT_EQ(List().GetLayoutAt(3)->m_nResourceID, 132u);
    EXPECT_EQ(PaneText(), QStringLiteral("User1"));
    // Adding a layout captures what is on the screen and makes the new entry active; the bars
    // themselves must not move.
    ExpectSameArrangement(Arrangement(), normal);
    List().AddLayout(&F(), QStringLiteral("User3"));
    // User1 and User3 are taken, so the proposal has to fill the gap with User2 and not go on with
    // User4.
    EXPECT_EQ(List().ProposeLayoutName(), QStringLiteral("User2"));

    // Back to Normal: as it was when User1 was added.
    ASSERT_TRUE(Run(ID_LAYOUT_FIRST));
    ExpectSameArrangement(Arrangement(), normal);

    // Deleting one before the active keeps the active one; deleting the active last one
    // activates the one before it.
    List().SelectLayout(&F(), 4);
    // The list is now the three built-ins, User1 at 3 and User3 at 4. Removing 3 moves User3 down,
    // so the active index has to follow from 4 to 3 to stay on the same layout.
    List().DeleteLayout(&F(), 3);
    EXPECT_EQ(List().GetActiveIndex(), 3);
    EXPECT_EQ(List().GetLayoutAt(3)->GetName(), QStringLiteral("User3"));
    List().AddLayout(&F(), QStringLiteral("User4"));
    // User4 was added at index 4 and became active. With it gone, index 4 no longer exists, and
    // the active index falls back to 3.
    List().DeleteLayout(&F(), 4);
    EXPECT_EQ(List().GetActiveIndex(), 3);

    // Resetting Simple while Normal... is not active: the built-in arrangement at exit.
    List().ResetLayout(&F(), 1);
    F().close();
    Finish();
    CProfile profile(IniPath());
    // Three built-ins and User3 remain. The entries for index 4 must be absent, as User4 had been
    // deleted before the exit.
    EXPECT_EQ(profile.GetProfileInt("Layouts", "Count", -1), 4);
    EXPECT_EQ(profile.GetProfileString("Layouts", "LayoutName3"), QStringLiteral("User3"));
    EXPECT_EQ(profile.GetProfileString("Layouts", "LayoutName4"), QString());
    QByteArray value;
    EXPECT_FALSE(profile.GetProfileBinary("Layouts", "Layout4", value));
    ASSERT_TRUE(profile.GetProfileBinary("Layouts", "Layout1", value));
    CLayoutData simple;
    ParseLayoutBlob(simple, {reinterpret_cast<const uint8_t*>(value.constData()), static_cast<size_t>(value.size())});
    CLayoutData builtIn;
    ParseLayoutBlob(builtIn, FindBuiltInLayoutRecord(IDR_LAYOUT_SECOND));
    // The number of bar records is compared, not their contents, so this shows that the reset
    // layout has as many bars as the built-in one.
    EXPECT_EQ(simple.m_arrBarInfo.size(), builtIn.m_arrBarInfo.size());
}

TEST_F(LayoutShellTest, ManyLayoutsKeepTheirOwnCommands)
{
    ASSERT_TRUE(Start());
    // Adds 27 layouts to the three built-ins, which gives indices 3 to 29 with the index as part
    // of the name.
    for (int i = 3; i < 30; ++i)
        List().AddLayout(&F(), QStringLiteral("L%1").arg(i));
    QMenu* menu = nullptr;
    for (QAction* top : F().menuBar()->actions())
        if (QMenu* found = CLayoutList::FindMenuWithCommand(top->menu(), ID_LAYOUT_LIST))
            menu = found;
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> items = menu->actions();
    // The layouts come first in the menu, so an item's position equals its layout index. The tenth
    // one has no tab and shortcut in its text, unlike the first three.
    EXPECT_EQ(items.at(9)->text(), QStringLiteral("L9"));
    // Layout 29 has the offset 20 in the second command range, that is, its index less 9.
    EXPECT_EQ(GetCommandId(items.at(29)), static_cast<UINT>(ID_LAYOUT_MORE_FIRST + 20));
    ShellLog().clear();
    const UINT before = F().GetCurrentView();
    items.at(29)->trigger();
    EXPECT_EQ(List().GetActiveIndex(), 29);
    // Choosing a layout far down the list must not set off some other command, so the current view
    // and the scenes bar are checked as well.
    EXPECT_EQ(F().GetCurrentView(), static_cast<int>(before));
    EXPECT_EQ(F().m_wndScenesBar.IsVisible(), FALSE);
}

TEST_F(LayoutShellTest, TheExportWritesTheArrangementOrSaysWhyNot)
{
    ASSERT_TRUE(Start());
    const QString previous = QDir::currentPath();
    const QString folder = QPath("export");
    QDir().mkpath(folder);
    // The export writes its file into the current folder, so the test moves to one of its own and
    // goes back at the end.
    QDir::setCurrent(folder);
    // The answer has to be registered before the command runs, because the message box is modal
    // and appears inside Run.
    m_prompts.ExpectMessageBox(QStringLiteral("The layout info was successfully stored into the 'Layout.bin'"), IDOK);
    EXPECT_TRUE(Run(ID_LAYOUT_EXPORT));
    QFile written(folder + QStringLiteral("/Layout.bin"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    CLayoutData layout;
    ParseLayoutBlob(layout, {reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())});
    ASSERT_TRUE(layout.IsLoaded());
    for (const CLayoutBarInfo& info : layout.m_arrBarInfo)
        EXPECT_TRUE(info.m_bLocked);
    // The file has to be closed before it is removed, since an open file cannot be deleted on
    // every platform.
    written.close();

    // A folder in the way: the message names the file and the system's reason.
    QFile::remove(folder + QStringLiteral("/Layout.bin"));
    QDir().mkpath(folder + QStringLiteral("/Layout.bin"));
    QFile blocked(folder + QStringLiteral("/Layout.bin"));
    // The open is meant to fail, as a folder has the file's name. It provides the system's own
    // wording of the error, so the expected message is right on any platform and in any language.
    EXPECT_FALSE(blocked.open(QIODevice::WriteOnly | QIODevice::Truncate));
    m_prompts.ExpectMessageBox(QStringLiteral("The layout info could not be stored into '%1':\n%2")
                                   .arg(QDir::toNativeSeparators(folder + QStringLiteral("/Layout.bin")), blocked.errorString()),
                               IDOK);
    // Run answers true here as well, although nothing could be stored: the failure is reported in
    // the message box and not by the result.
    EXPECT_TRUE(Run(ID_LAYOUT_EXPORT));
    QDir::setCurrent(previous);
}

TEST_F(LayoutShellTest, TheLayoutsDialog)
{
    ASSERT_TRUE(Start());
    CScriptedDialogs dialogs;
    // Button 4 follows the selection; Close after changing it keeps the active layout.
    dialogs.Expect(IDD_LAYOUTS, [](CDialog& dialog) {
        auto* list = static_cast<QListWidget*>(dialog.GetDlgItem(IDC_LAYOUT_LIST));
        auto* button = static_cast<QPushButton*>(dialog.GetDlgItem(4));
        EXPECT_EQ(list->count(), 3);
        EXPECT_EQ(list->currentRow(), 0);
        list->setCurrentRow(1);
        EXPECT_EQ(button->text(), QStringLiteral("&Reset"));
        return IDCANCEL;
    });
    ASSERT_TRUE(Run(ID_LAYOUT_LIST));
    EXPECT_EQ(List().GetActiveIndex(), 0);

    // Add proposes User1; an empty name cannot be taken; the new one is selected and removable.
    dialogs.Expect(IDD_LAYOUTS, [](CDialog& dialog) {
        // This click opens the name dialog and returns when that has closed. Its script is
        // therefore registered below, before Run, and the new entry can be checked right after the
        // click.
        ClickDlgButton(dialog, 3);
        auto* list = static_cast<QListWidget*>(dialog.GetDlgItem(IDC_LAYOUT_LIST));
        EXPECT_EQ(list->count(), 4);
        EXPECT_EQ(list->currentRow(), 3);
        EXPECT_EQ(static_cast<QPushButton*>(dialog.GetDlgItem(4))->text(), QStringLiteral("&Remove"));
        return IDCANCEL;
    });
    dialogs.Expect(IDD_LAYOUT_NAME, [](CDialog& dialog) {
        auto* edit = static_cast<QLineEdit*>(dialog.GetDlgItem(IDC_LAYOUT_NAME));
        EXPECT_EQ(edit->text(), QStringLiteral("User1"));
        edit->clear();
        EXPECT_FALSE(dialog.GetDlgItem(IDOK)->isEnabled());
        // Typed as key strokes rather than set as text, so that the OK button has to follow the
        // edit as it does for a user.
        QTest::keyClicks(edit, QStringLiteral("Mine"));
        EXPECT_TRUE(dialog.GetDlgItem(IDOK)->isEnabled());
        ClickDlgButton(dialog, IDOK);
        return IDOK;
    });
    ASSERT_TRUE(Run(ID_LAYOUT_LIST));
    // The dialog was left with Cancel, yet the added layout stays in the list and is active:
    // adding takes effect at once and Cancel does not undo it.
    EXPECT_EQ(List().GetActiveIndex(), 3);
    EXPECT_EQ(List().GetLayoutAt(3)->GetName(), QStringLiteral("Mine"));

    // Activating the active layout changes nothing; a double click activates.
    const std::map<UINT, QRect> mine = Arrangement();
    dialogs.Expect(IDD_LAYOUTS, [](CDialog& dialog) {
        ClickDlgButton(dialog, IDOK);
        return IDOK;
    });
    ASSERT_TRUE(Run(ID_LAYOUT_LIST));
    ExpectSameArrangement(Arrangement(), mine);
    dialogs.Expect(IDD_LAYOUTS, [](CDialog& dialog) {
        auto* list = static_cast<QListWidget*>(dialog.GetDlgItem(IDC_LAYOUT_LIST));
        list->setCurrentRow(1);
        // The signal is emitted directly, with no mouse events. The script then returns IDCANCEL,
        // so the change to layout 1 checked below comes from the double click.
        emit list->itemDoubleClicked(list->item(1));
        return IDCANCEL;
    });
    ASSERT_TRUE(Run(ID_LAYOUT_LIST));
    EXPECT_EQ(List().GetActiveIndex(), 1);
    // A script still waiting would mean that a dialog expected above did not open.
    EXPECT_EQ(dialogs.Remaining(), 0u);
}

} // namespace
} // namespace vireon::test
