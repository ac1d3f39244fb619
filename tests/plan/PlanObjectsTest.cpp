// The plan objects in the real plan window of a shown main frame: the list's hit order, layers
// and extents with small doubles of every kind; positioned objects' hits, extents, names,
// drawing, printing pens, masks, highlight moves and ruler bars.

#include "tests/plan/PlanFixture.h"

#include "plan/PlanObjPosit.h"
#include "plan/PlanRulerView.h"
#include "platform/DC.h"
#include "tests/support/SceneBuilders.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace vireon::test {
namespace {

// A plan object of any kind that answers hits from a flag, has a fixed box and logs its draws.
class CDoubleObj : public CPlanObj {
public:
    // A hitPart of 0 makes an object that is never hit, and a null log makes one that draws
    // without a trace. The frame is the identity, so tests move a double by changing m_placement.
    CDoubleObj(PlanObjKind kind, std::vector<CPlanObj*>* log = nullptr, int hitPart = 0)
        : CPlanObj(kIdentityFrame, CVector3{0, 0, 0}), m_kind(kind), m_pLog(log), m_nPart(hitPart)
    {
    }
    void Draw(CDC*, CPlanView*) override
    {
        // Logs the pointer instead of painting, so the order of the log is the drawing order of
        // the list.
        if (m_pLog)
            m_pLog->push_back(this);
    }
    // Only counts. The double stays alive, so a test can still read the counter.
    void Detach(CPlan*, BOOL) override { ++m_nDetached; }
    PlanObjKind GetType() const override { return m_kind; }
    int HitTest(CPlanView*, CPoint2D, CVector3* offset) override
    {
        // The offset is written on a hit only, and only if the caller passed one. The list tests
        // rely on this when they check that a miss leaves it alone.
        if (m_nPart != 0 && offset != nullptr)
            *offset = {1, 2, 3};
        return m_nPart;
    }
    BOOL GetExtents(CPlan*, CBox3* box, int mask, BOOL reset) override
    {
        // The reset comes before the early return, so a caller who asks for it gets an empty box
        // even from an object that adds nothing.
        if (reset)
            *box = kEmptyBox;
        if ((mask & m_kind) == 0 || !m_bHasBox)
            return FALSE;
        // Widens the caller's box instead of replacing it, so calls without reset add up over
        // several objects.
        UnionBox(*box, *box, m_box);
        return TRUE;
    }
    BOOL OnBeginDrag(CPlan*, int, UINT, BOOL) override { return FALSE; }
    void ApplyStep(CPlan*, CVector3, CVector3, CVector3) override {}

    PlanObjKind m_kind;
    // Not owned; the vector must outlive the double.
    std::vector<CPlanObj*>* m_pLog;
    int m_nPart;
    int m_nDetached = 0;
    // False at first, so a double adds nothing to the extents unless a test gives it a box.
    bool m_bHasBox = false;
    CBox3 m_box{0, 0, 0, 0, 0, 0};
};

// A positioned object with the given top segments (and the same as side segments).
std::unique_ptr<CPlanObjPosit> MakeOutlined(std::vector<PlanSegment> segments, int state = 0)
{
    auto posit = std::make_unique<CPlanObjPosit>();
    // Copied here and moved on the next line. The order matters, because after the move segments
    // can no longer be relied on.
    posit->m_topOutline = segments;
    posit->m_sideOutline = std::move(segments);
    posit->m_nHighlight = state;
    return posit;
}

class PlanObjectsTest : public PlanWindowTest {
protected:
    void SetUp() override
    {
        PlanWindowTest::SetUp();
        Start();
        // Set after Start, which leaves the plan in Build mode, where outlines are not hit.
        Plan().m_nMode = kPlanModeObject;
    }
    // Draws the object alone on white, as the pane's picture would hold it.
    QImage Drawn(CPlanObj& object, BOOL printing = FALSE)
    {
        QImage image(Pane().width(), Pane().height(), QImage::Format_RGB32);
        image.fill(0xFFFFFFFFu);
        CDC dc(image, printing);
        const POINT scroll = Pane().GetPictureScroll();
        // Shifts the drawing back by the scroll, so a pixel of the image matches the client pixel
        // that PlanToClient returns. The pixel tests below depend on this.
        dc.SetViewportOrg(-scroll.x, -scroll.y);
        object.Draw(&dc, &Pane());
        return image;
    }
};

TEST_F(PlanObjectsTest, HitOrderCamerasFirstTheCurrentObjectOverOthersAndTheHeadAmongEquals)
{
    CPlanObjList list;
    CDoubleObj posit(kPlanPosit, nullptr, 2);
    CDoubleObj camera(kPlanCamera, nullptr, 1);
    // Added first, so the posit ends up in front of it at the head. The camera must win by its
    // kind, not by its place.
    list.AddHead(&camera);
    list.AddHead(&posit);
    CPlanObj* hit = nullptr;
    CVector3 offset{9, 9, 9};
    EXPECT_EQ(list.HitTestAll(&Pane(), {0, 0}, &hit, &offset), 1);
    EXPECT_EQ(hit, &camera);
    EXPECT_EQ(offset, (CVector3{1, 2, 3}));

    // Two real outlines through the origin: the current one, further from the head, wins.
    CPlanObjList objects;
    auto current = MakeOutlined({{-1, 0, 1, 0}}, kHighlightCurrent);
    auto other = MakeOutlined({{-1, 0, 1, 0}}, kHighlightInside);
    auto first = MakeOutlined({{-1, 0, 1, 0}}, kHighlightNone);
    // Ends up behind other, so plain list order would give the wrong answer here.
    objects.AddHead(current.get());
    objects.AddHead(other.get());
    EXPECT_EQ(objects.HitTestAll(&Pane(), {0, 0}, &hit, nullptr), 2);
    EXPECT_EQ(hit, current.get());
    // With no current object left, place alone decides. The new head wins although its highlight
    // is None and the one behind it is Inside.
    current->m_nHighlight = kHighlightNone;
    objects.AddHead(first.get());
    EXPECT_EQ(objects.HitTestAll(&Pane(), {0, 0}, &hit, nullptr), 2);
    EXPECT_EQ(hit, first.get());
}

TEST_F(PlanObjectsTest, AnEmptyHitWritesNeitherOutParameter)
{
    CPlanObjList list;
    CDoubleObj miss(kPlanPosit);
    // The first pass runs on an empty list, the second on a list whose one object reports no hit.
    // Both must behave alike.
    for (int pass = 0; pass < 2; ++pass) {
        // A marker address that is only compared and never followed. Null would not do, because a
        // list that clears the pointer would go unnoticed.
        CPlanObj* hit = reinterpret_cast<CPlanObj*>(0x1);
        CVector3 offset{7, 7, 7};
        EXPECT_EQ(list.HitTestAll(&Pane(), {0, 0}, &hit, &offset), 0);
        EXPECT_EQ(hit, reinterpret_cast<CPlanObj*>(0x1));
        EXPECT_EQ(offset, (CVector3{7, 7, 7}));
        list.AddHead(&miss);
    }
}

TEST_F(PlanObjectsTest, LayersGuidesAtTheBottomCamerasOnTopAndDraggedChildrenLeftOut)
{
    std::vector<CPlanObj*> log;
    CPlanObjList list;
    std::vector<std::unique_ptr<CDoubleObj>> doubles;
    // AddHead reverses this order, so the cameras end up last in the list. The layers therefore
    // have to come from the kind, not from the position.
    for (PlanObjKind kind : {kPlanCamera, kPlanManip, kPlanPolygon, kPlanTool, kPlanPosit, kPlanBottomGuide, kPlanTopGuide}) {
        doubles.push_back(std::make_unique<CDoubleObj>(kind, &log));
        list.AddHead(doubles.back().get());
    }
    auto dragged = std::make_unique<CDoubleObj>(kPlanPosit, &log);
    // A child whose drag has begun is left to the drag's own drawing. Eight objects are in the
    // list, but only seven may appear in the log.
    dragged->m_bDragStarted = TRUE;
    list.AddHead(dragged.get());
    // The doubles paint nothing, so a tiny image is enough to give the list a device context.
    QImage image(8, 8, QImage::Format_RGB32);
    CDC dc(image);
    list.Draw(&dc, &Pane());
    std::vector<int> kinds;
    for (CPlanObj* o : log)
        kinds.push_back(o->GetType());
    EXPECT_EQ(kinds, (std::vector<int>{32, 64, 2, 8, 128, 4, 1}));
}

TEST_F(PlanObjectsTest, GuidesAloneWidenOnlyTheHeightAndDoNotCount)
{
    CPlanObjList list;
    CDoubleObj top(kPlanTopGuide);
    CDoubleObj bottom(kPlanBottomGuide);
    // A guide's height is read from the origin of its placement, not from m_box, which stays
    // unused here.
    top.m_placement.O.y = 3;
    bottom.m_placement.O.y = 0;
    list.AddHead(&top);
    list.AddHead(&bottom);
    // Starts with values that must vanish. Without the reset the upper height would stay 5 instead
    // of becoming 3.
    CBox3 box{5, 5, 5, 5, 5, 5};
    EXPECT_FALSE(list.GetExtents(&Plan(), &box, kAllKinds, TRUE));
    // A minimum above its maximum marks an empty range: the guides have set the height but left x
    // and z without any extent.
    EXPECT_GT(box.minX, box.maxX);
    EXPECT_GT(box.minZ, box.maxZ);
    EXPECT_EQ(box.minY, 0);
    EXPECT_EQ(box.maxY, 3);
}

TEST_F(PlanObjectsTest, RemoveKindsDeletesCamerasAndObjectsOnlyAndAListLeavesItsChildrenAlive)
{
    // On the heap, so the test can delete the list while the doubles in it are still alive.
    auto* list = new CPlanObjList;
    std::vector<std::unique_ptr<CDoubleObj>> kept;
    for (PlanObjKind kind : {kPlanTopGuide, kPlanBottomGuide, kPlanTool, kPlanManip, kPlanPolygon}) {
        kept.push_back(std::make_unique<CDoubleObj>(kind));
        list->AddHead(kept.back().get());
    }
    // Has no other owner, because RemoveKinds deletes it. The kept doubles belong to the vector
    // instead.
    list->AddHead(new CDoubleObj(kPlanCamera));
    list->AddHead(MakeOutlined({{0, 0, 1, 1}}).release());
    list->AddHead(new CDoubleObj(kPlanPosit));
    list->RemoveKinds(kCamerasAndPosits, &Plan(), TRUE);
    ASSERT_EQ(list->GetCount(), kept.size());
    EXPECT_EQ(list->FindFirstOfKind(kCamerasAndPosits), nullptr);
    // The list must not delete its children; if it did, the vector would delete them a second
    // time.
    delete list;  // the kept doubles are still theirs to delete
    for (auto& k : kept)
        EXPECT_EQ(k->m_nDetached, 0);
}

TEST_F(PlanObjectsTest, OutlineHitsWithinFivePixelsAndOnlyInObjectMode)
{
    // The second segment has no length, which would divide by zero in a plain projection onto the
    // line. Its distance has to be that to the point.
    auto posit = MakeOutlined({{0, 0, 4, 0}, {10, 10, 10, 10}});
    // The tolerance is in pixels, so the distances are converted at the pane's present scale. In
    // the table the factors 0.6 and 0.8 form a direction of length 1, and 0.999 keeps the point
    // just inside the limit despite rounding.
    const double five = Pane().PixelsToLength(5);
    const double six = Pane().PixelsToLength(6);
    const CPoint2D along{2, 0};
    const struct {
        CPoint2D point;
        int part;
    } cases[] = {
        {{2, five}, 2},
        {{2, six}, 0},
        {{2, -five}, 2},
        {{-five, 0}, 2},  // beyond the end by 5 pixels
        {{-six, 0}, 0},
        {{4 + five, 0}, 2},
        {{10 + 0.6 * five * 0.999, 10 + 0.8 * five * 0.999}, 2},  // a zero-length segment
        {{10 + 0.6 * six, 10 + 0.8 * six}, 0},
        {along, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(posit->HitTest(&Pane(), c.point, nullptr), c.part) << c.point.x << "," << c.point.y;
    // Uses the point that was hit in the table above, so the mode is the only thing that can turn
    // the result to 0.
    for (int mode : {kPlanModeBuild, kPlanModePolygon, kPlanModeZoom}) {
        Plan().m_nMode = mode;
        EXPECT_EQ(posit->HitTest(&Pane(), along, nullptr), 0);
    }
}

TEST_F(PlanObjectsTest, ExtentsNeedBothOutlines)
{
    CPlanObjPosit empty;
    CBox3 box{1, 2, 3, 4, 5, 6};
    const CBox3 before = box;
    EXPECT_FALSE(empty.GetExtents(&Plan(), &box, kAllKinds, FALSE));
    // Without outlines and without reset not one byte of the box may change.
    EXPECT_EQ(std::memcmp(&box, &before, sizeof box), 0);
    CPlanObjPosit topOnly;
    // The four values are x and z of the start, then x and z of the end, so this spans x from -1
    // to 3 and z from 2 to 4.
    topOnly.m_topOutline = {{-1, 2, 3, 4}};
    box = kEmptyBox;
    // The result is FALSE because the heights are missing, yet x and z are still widened. Callers
    // must not take FALSE to mean an untouched box.
    EXPECT_FALSE(topOnly.GetExtents(&Plan(), &box, kAllKinds, TRUE));
    EXPECT_EQ(box.minX, -1);
    EXPECT_EQ(box.maxX, 3);
    EXPECT_EQ(box.minZ, 2);
    EXPECT_EQ(box.maxZ, 4);
    EXPECT_GT(box.minY, box.maxY);
}

TEST_F(PlanObjectsTest, NamesTheSceneAndCutsLongNamesOnACharacter)
{
    auto root = MakeRoot();
    CPlanObjPosit object;
    std::string text;
    object.SetNode(root.get());
    object.GetName(0, text);
    // The root of the scene is shown under a fixed name.
    EXPECT_EQ(text, "Scene");
    const std::string umlaut = "\xC3\xA4";  // two bytes, one character
    std::string seventy;
    // Makes 70 characters in 140 bytes. The limit counts characters: 79 are kept, and 80 are cut
    // to 60 plus three dots. A count in bytes would wrongly cut this name.
    for (int i = 0; i < 70; ++i)
        seventy += umlaut;
    std::string sixtyUmlauts;
    for (int i = 0; i < 60; ++i)
        sixtyUmlauts += umlaut;
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {std::string(79, 'a'), std::string(79, 'a')},
        {std::string(80, 'b'), std::string(60, 'b') + "..."},
        {seventy + std::string(10, 'c'), sixtyUmlauts + "..."},
        {seventy, seventy},
    };
    for (const auto& c : cases) {
        auto posit = MakeNamedPosit(c.name.c_str());
        // The object refers to the node, so posit has to stay alive until GetName has run.
        object.SetNode(posit.get());
        object.GetName(0, text);
        EXPECT_EQ(text, c.shown);
    }
    object.SetNode(nullptr);
    // Without a node the text is emptied, so the name of the previous case does not linger.
    object.GetName(0, text);
    EXPECT_EQ(text, "");
}

TEST_F(PlanObjectsTest, ManySegmentsDrawTheSamePixelsThroughATemporaryCountTable)
{
    std::vector<PlanSegment> segments;
    // Upright lines from x = -10 to 9.996 in steps of 0.004, so that neighbouring lines can fall
    // on the same pixel column.
    for (int i = 0; i < 5000; ++i)
        segments.push_back({-10.0 + i * 0.004, -3, -10.0 + i * 0.004, 3});
    auto shared = MakeOutlined(segments);
    // Repeats the last segment, which makes 5001 without touching any new pixel. The larger table
    // is needed, but the picture must stay the same.
    segments.push_back(segments.back());
    auto temporary = MakeOutlined(segments);
    EXPECT_EQ(Drawn(*shared), Drawn(*temporary));
    // Two blank images would also be equal, so this makes sure that something was drawn.
    EXPECT_FALSE(PixelsOf(Drawn(*shared), qRgb(0, 0, 255)).empty());
}

TEST_F(PlanObjectsTest, PrintedPensAreBlackThreeWideBlackAndDarkGrey)
{
    const struct {
        int state;
        QRgb colour;
        int width;
    } cases[] = {{kHighlightCurrent, qRgb(0, 0, 0), 3}, {kHighlightInside, qRgb(0, 0, 0), 1},
                 {kHighlightDeeper, qRgb(0, 0, 0), 1}, {kHighlightNone, qRgb(64, 64, 64), 1}};
    for (const auto& c : cases) {
        auto posit = MakeOutlined({{-2, 0, 2, 0}}, c.state);
        const QImage image = Drawn(*posit, TRUE);
        const POINT mid = Pane().PlanToClient(0, 0);
        int rows = 0;
        // Counts the matching pixels in a column of seven across the line, which gives the pen's
        // width: 3 for the current object and 1 for the others.
        for (int dy = -3; dy <= 3; ++dy)
            rows += image.pixel(mid.x, mid.y + dy) == (c.colour | 0xFF000000u) ? 1 : 0;
        EXPECT_EQ(rows, c.width) << c.state;
    }
    // The same current object drawn for the screen is red, so the black above comes from the
    // printing flag.
    auto screen = MakeOutlined({{-2, 0, 2, 0}}, kHighlightCurrent);
    const POINT mid = Pane().PlanToClient(0, 0);
    EXPECT_EQ(Drawn(*screen).pixel(mid.x, mid.y), qRgb(255, 0, 0));
}

TEST_F(PlanObjectsTest, MasksHoldTheOutlineTreeWhiteOnBlackAndLargeOnesAreNotBuilt)
{
    auto parent = MakeOutlined({{-2, -1, 2, -1}, {-2, -1, -2, 1}}, kHighlightCurrent);
    auto child = MakeOutlined({{0, 0, 1, 0.5}}, kHighlightInside);
    parent->m_children.AddHead(child.get());
    // The extents must be up to date before the mask is built, because they set its size and its
    // corner.
    parent->GetExtents(&Plan(), &parent->m_extents, kAllKinds, TRUE);
    parent->BuildMask(&Pane(), FALSE);
    const QImage& mask = *parent->m_pMasks[0];
    ASSERT_FALSE(mask.isNull());
    const CRect r = CPlanObj::ExtentsToClient(&Pane(), parent->m_extents);
    // Both edges belong to the mask, hence the added 1: columns 10 to 14 make a width of 5.
    EXPECT_EQ(mask.width(), r.right - r.left + 1);
    EXPECT_EQ(mask.height(), r.bottom - r.top + 1);
    QImage expected(mask.size(), QImage::Format_RGB32);
    expected.fill(0xFF000000u);
    {
        CDC dc(expected);
        dc.SelectPen(RGB(255, 255, 255));
        // The shift moves the corner of the extents to pixel (0, 0), as the mask stores it.
        parent->DrawOutlineTree(&dc, &Pane(), -r.left, -r.top);
    }
    EXPECT_EQ(mask, expected);
    EXPECT_FALSE(PixelsOf(mask, 0xFFFFFFFFu).empty());

    // Drawn while dragged and small: the mask inverts exactly the outline pixels.
    parent->m_bDragStarted = TRUE;
    // Inverting white gives black, so the black pixels of this picture are the ones the mask has
    // touched. It must be drawn before the lambda below, which clears the drag flag.
    const QImage blitted = Drawn(*parent);
    const QImage outlined = [&] {
        parent->m_bDragStarted = FALSE;
        QImage image(Pane().width(), Pane().height(), QImage::Format_RGB32);
        image.fill(0xFFFFFFFFu);
        CDC dc(image);
        const POINT scroll = Pane().GetPictureScroll();
        dc.SetViewportOrg(-scroll.x, -scroll.y);
        dc.SelectPen(RGB(0, 0, 0));
        parent->DrawOutlineTree(&dc, &Pane(), scroll.x, scroll.y);
        return image;
    }();
    // Compares positions only: what the mask turned black must be just what a black pen draws for
    // the whole tree.
    EXPECT_EQ(PixelsOf(blitted, 0xFF000000u), PixelsOf(outlined, 0xFF000000u));
    // Its child draws nothing while the drag holds it in the mask.
    child->m_bDragStarted = TRUE;
    EXPECT_TRUE(PixelsOf(Drawn(*child), qRgb(255, 0, 255)).empty());

    // Larger than 250 000 pixels: no mask, and the outline is drawn instead.
    auto large = MakeOutlined({{-100, -100, 100, 100}}, kHighlightCurrent);
    large->GetExtents(&Plan(), &large->m_extents, kAllKinds, TRUE);
    large->BuildMask(&Pane(), FALSE);
    // The pointer stays valid and leads to a null image, so the drawing code has to test the image
    // and not the pointer.
    EXPECT_TRUE(large->m_pMasks[0]->isNull());
    large->m_bDragStarted = TRUE;
    EXPECT_FALSE(PixelsOf(Drawn(*large), qRgb(255, 0, 0)).empty());
    large->SwapMasks();
    // The swap exchanges the two pointers and copies no pixels.
    EXPECT_EQ(large->m_pMasks[0], &large->m_maskImages[1]);
    large->RefreshTree(&Plan());
    // A refresh brings the pointers back to their first order, whatever swaps came before.
    EXPECT_EQ(large->m_pMasks[0], &large->m_maskImages[0]);
}

TEST_F(PlanObjectsTest, RulerBarsHandlesAndParts)
{
    CPlanRulerView* ruler = Plan().GetRulerView();
    ASSERT_NE(ruler, nullptr);
    // The scale as constructed: 4 metres at the top edge (its first size centres height 0).
    ruler->m_dTop = 4.0;
    auto root = MakeRoot();
    CPositNode* node = Link(root.get(), MakePosit());
    auto object = MakeOutlined({{0, 0, 1, 1}}, kHighlightCurrent);
    // In a side segment the second and fourth values are heights, and these give the bar its ends.
    object->m_sideOutline = {{0, 1, 2, 3}};  // heights 1 to 3
    object->SetNode(node);
    object->GetExtents(&Plan(), &object->m_extents, kAllKinds, TRUE);
    // The ruler shows 16 pixels per metre from 4 at the top: height 3 lies at (4 - 3) * 16 = 16,
    // and height 1 at (4 - 1) * 16 = 48.
    const int yTop = ruler->HeightToY(3);
    const int yBottom = ruler->HeightToY(1);
    ASSERT_EQ(yTop, 16);
    ASSERT_EQ(yBottom, 48);

    auto render = [&] {
        QImage image(138, 100, QImage::Format_RGB32);
        image.fill(0xFFFFFFFFu);
        CDC dc(image);
        object->DrawOnRuler(&dc, ruler);
        return image;
    };
    QImage image = render();
    // Row 32 is height 2, the middle of the bar, in the plain colour. The handles near both ends
    // are darker.
    EXPECT_EQ(image.pixel(45, 32), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(45, yTop + 4), qRgb(128, 0, 0));
    EXPECT_EQ(image.pixel(45, yBottom - 4), qRgb(128, 0, 0));
    EXPECT_EQ(image.pixel(34, yTop), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(34, yBottom - 1), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(50, 32), qRgb(255, 255, 255));
    EXPECT_EQ(object->HitTestRuler(ruler, 2.0, 45), 2);
    // The lower handle reaches up 8 pixels, which is half a metre here. So 1.49 still belongs to
    // it, while 1.5 already falls into the gap and gives 0.
    EXPECT_EQ(object->HitTestRuler(ruler, 1.49, 45), 6);
    EXPECT_EQ(object->HitTestRuler(ruler, 1.5, 45), 0);
    EXPECT_EQ(object->HitTestRuler(ruler, 2.51, 45), 4);
    // Column 50 is beside the bar, so even a height in its middle hits nothing.
    EXPECT_EQ(object->HitTestRuler(ruler, 2.0, 50), 0);

    // Tilted 0.01 from vertical: no handles, the whole bar is part 2.
    const double tilt = 2 * std::asin(0.005) + 1e-12;
    // The tip of a unit vector tilted by t is 2 * sin(t / 2) away from vertical, which gives 0.01
    // for this angle. The tiny addition keeps rounding from falling below the limit.
    object->m_placement.Y = CVector3{std::sin(tilt), std::cos(tilt), 0};
    ASSERT_GE(Length(object->m_placement.Y - kUnitY), 0.01);
    image = render();
    EXPECT_EQ(image.pixel(45, yTop + 4), qRgb(255, 0, 0));
    // Height 1.2 belonged to the lower handle before the tilt, and now counts as the bar itself.
    EXPECT_EQ(object->HitTestRuler(ruler, 1.2, 45), 2);
    // The scene root never has handles.
    object->m_placement = kIdentityFrame;
    // The placement has just been set upright again, so the missing handles are due to the root
    // and not to the tilt.
    object->SetNode(root.get());
    EXPECT_EQ(render().pixel(45, yTop + 4), qRgb(255, 0, 0));
    QString text;
    // The root offers no size text but still a position text, so the two calls have to be checked
    // separately.
    EXPECT_FALSE(object->GetRulerSizeText(ruler, text));
    EXPECT_TRUE(object->GetRulerPositionText(ruler, text));
    EXPECT_EQ(text, QStringLiteral("2.00"));
    // Objects not current draw nothing on the ruler.
    object->m_nHighlight = kHighlightInside;
    EXPECT_TRUE(PixelsOf(render(), qRgb(255, 0, 0)).empty());
}

} // namespace
} // namespace vireon::test
