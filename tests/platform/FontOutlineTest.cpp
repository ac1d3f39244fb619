/*
 * Turns short texts into outline figures and then into extruded solids, and checks their point
 * counts, faces, holes, size and orientation. The fixture supplies the font and two shortcuts:
 * Outline gives the flat figures, and Build passes them on with a fixed height, depth and colour
 * to get the faceset. The tests that use the fixture loop over the quality levels, since quality
 * may change how finely curves are cut but not the shape's structure or size. Expected face counts
 * follow one rule: a side face for each distinct outline point, plus a front and a back cap for
 * each outer figure.
 */
#include "platform/FontOutline.h"

#include <algorithm>
#include <ostream>

#include <QtGui/QFont>
#include <QtGui/QFontInfo>

#include <gtest/gtest.h>

#include "model/TextMesh.h"
#include "tests/support/SolidMeasures.h"

namespace {

using vireon::test::EnclosedVolume;
using vireon::test::FacesNotFacingOut;

constexpr CColorRGB kGreen{0, 128, 0};
constexpr double kHeight = 3.0;
constexpr double kDepth = 0.5;
// Taken from the table's size, so the loops cover a newly added quality by themselves. The pixel
// size test lists its values by hand and has to be extended separately.
constexpr int kQualities = static_cast<int>(kTextQualityPoints.size());

// The letters are built in DejaVu Sans; a missing font fails here instead of being replaced by
// whatever the system offers.
QFont TestFont()
{
    return QFont(QStringLiteral("DejaVu Sans"));
}

class FontOutlineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // QFontInfo reports the font that was really matched, while QFont would only repeat the
        // requested name. A failed ASSERT in SetUp also keeps the test body from running.
        ASSERT_EQ(QFontInfo(font).family(), QStringLiteral("DejaVu Sans")) << "install fonts-dejavu-core";
    }

    TextOutline Outline(const char* text, int quality = 2) const
    {
        return GetTextOutline(font, QString::fromUtf8(text), quality);
    }
    // Gives null when the text has no figures, so callers check the pointer before they use it.
    std::unique_ptr<CFacesetNode> Build(const char* text, int quality = 2) const
    {
        return BuildTextFaceset(Outline(text, quality), kHeight, kDepth, kGreen);
    }

    QFont font = TestFont();
};

// Points of a figure once the closing repeat is left out, when Qt closes it that way and
// repeats no other point.
int DistinctPoints(const OutlineFigure& figure)
{
    // The smallest closed figure is a triangle, which has three corners and the repeated first
    // point.
    EXPECT_GE(figure.size(), 4u);
    EXPECT_EQ(figure.front(), figure.back());
    EXPECT_EQ(std::adjacent_find(figure.begin(), figure.end()), figure.end());
    return static_cast<int>(figure.size()) - 1;
}

// Counts the closing repeats too, which does no harm because the totals are only compared with
// each other for the same text.
int TotalPoints(const TextOutline& outline)
{
    int total = 0;
    for (const OutlineFigure& figure : outline.figures)
        total += static_cast<int>(figure.size());
    return total;
}

// The comparison is exact: a normal that merely leans towards +z does not count as a front cap.
bool IsFrontCap(const CFace& face)
{
    CVector3 n;
    FaceNormal(face, n);
    return n.z == 1;
}

// Keeps the faceset's own order, which the registered sign test relies on. The pointers are
// borrowed and valid only while the faceset lives.
std::vector<const CFace*> FrontCaps(const CFacesetNode& faceset)
{
    std::vector<const CFace*> caps;
    for (const CFace* face : faceset.GetFaces()) {
        if (IsFrontCap(*face))
            caps.push_back(face);
    }
    return caps;
}

// Even-odd test in the xy plane: a ray runs from p towards +x, and each edge it crosses flips the
// answer. For the square from (0,0) to (2,2) and p = (1,1), only the edge at x = 2 lies to the
// right, so one flip gives true.
bool Inside(const CVector3& p, const CContour& contour)
{
    const auto& v = contour.m_vertices;
    bool inside = false;
    // j trails i and starts at the last vertex, so the edge from last to first is tested as well.
    // With no vertices the loop does not run and the answer is false.
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        // Using the same strict comparison for both ends counts a vertex at p's height for one
        // side only. It also skips horizontal edges, so the division below never has a zero
        // divisor.
        if ((v[i].y > p.y) != (v[j].y > p.y) &&
            p.x < v[j].x + (p.y - v[j].y) * (v[i].x - v[j].x) / (v[i].y - v[j].y))
            inside = !inside;
    }
    return inside;
}

TEST(TextQualityPixelSizeTest, PointsAtNinetySixDotsPerInch)
{
    // Pixels are points times 96/72: 24 points give 32 pixels, and 576 points give 768.
    EXPECT_EQ(TextQualityPixelSize(0), 32);
    EXPECT_EQ(TextQualityPixelSize(1), 80);
    EXPECT_EQ(TextQualityPixelSize(2), 192);
    EXPECT_EQ(TextQualityPixelSize(3), 768);
    // A quality outside the table is clamped to the nearest end: -1 acts as 0 and 4 as 3.
    EXPECT_EQ(TextQualityPixelSize(-1), 32);
    EXPECT_EQ(TextQualityPixelSize(4), 768);
}

TEST_F(FontOutlineTest, LetterIIsOneFigureOfFourCorners)
{
    for (int quality = 0; quality < kQualities; ++quality) {
        const TextOutline outline = Outline("I", quality);
        ASSERT_EQ(outline.figures.size(), 1u) << quality;
        const int points = DistinctPoints(outline.figures[0]);
        EXPECT_EQ(points, 4) << quality;
        auto faceset = BuildTextFaceset(outline, kHeight, kDepth, kGreen);
        ASSERT_NE(faceset, nullptr);
        // Four side faces and two caps make six, at every quality, because straight edges gain no
        // points.
        EXPECT_EQ(faceset->GetFaces().GetCount(), points + 2) << quality;
    }
}

TEST_F(FontOutlineTest, LetterOGivesCapsWithOneHoleEach)
{
    for (int quality = 0; quality < kQualities; ++quality) {
        const TextOutline outline = Outline("O", quality);
        ASSERT_EQ(outline.figures.size(), 2u) << quality;
        const int n = DistinctPoints(outline.figures[0]);
        const int m = DistinctPoints(outline.figures[1]);
        auto faceset = BuildTextFaceset(outline, kHeight, kDepth, kGreen);
        ASSERT_NE(faceset, nullptr);
        EXPECT_EQ(faceset->GetFaces().GetCount(), n + m + 2) << quality;
        // The faces come in a fixed order: n + m sides at indices 0 to n + m - 1, then the front
        // cap, then the back cap as the tail.
        const CFace& front = *faceset->GetFaces().GetAt(n + m);
        const CFace& back = *faceset->GetFaces().GetTail();
        EXPECT_TRUE(IsFrontCap(front)) << quality;
        EXPECT_EQ(front.m_holes.GetCount(), 1) << quality;
        EXPECT_EQ(back.m_holes.GetCount(), 1) << quality;
    }
}

TEST_F(FontOutlineTest, RegisteredSignGivesTwoOutersWithTheirOwnHoles)
{
    // The ring's outer edge, its hole, the R and the R's counter.
    for (int quality = 0; quality < kQualities; ++quality) {
        ASSERT_EQ(Outline("\u00ae", quality).figures.size(), 4u) << quality;
        auto faceset = Build("\u00ae", quality);
        ASSERT_NE(faceset, nullptr);
        const std::vector<const CFace*> caps = FrontCaps(*faceset);
        ASSERT_EQ(caps.size(), 2u) << quality;
        for (const CFace* cap : caps) {
            ASSERT_EQ(cap->m_holes.GetCount(), 1) << quality;
            // One point is enough to place the whole hole, since the contours of a glyph do not
            // cross.
            EXPECT_TRUE(Inside(cap->m_holes.GetHead()->m_contour.m_vertices.front(), cap->m_outer)) << quality;
        }
        // The R stands in the ring's hole and keeps its counter: it is not a second hole of
        // the ring inside the first.
        const CFace& ring = *caps[0];
        const CFace& letter = *caps[1];
        // Depends on the ring's cap coming before the letter's in the faceset.
        EXPECT_TRUE(Inside(letter.m_outer.m_vertices.front(), ring.m_holes.GetHead()->m_contour)) << quality;
    }
}

TEST_F(FontOutlineTest, TextWithoutInkGivesNoFaceset)
{
    // Spaces move the pen but draw nothing. The builder answers with null rather than with a
    // faceset without faces.
    for (const char* text : {"", " ", "    "}) {
        EXPECT_TRUE(Outline(text).figures.empty()) << '"' << text << '"';
        EXPECT_EQ(Build(text), nullptr) << '"' << text << '"';
    }
}

struct WorldSize {
    double width, height;
};

// Measures the outer contours only, since holes lie within them and cannot widen the extent.
WorldSize SizeOf(const CFacesetNode& faceset)
{
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (const CFace* face : faceset.GetFaces()) {
        for (const CVector3& v : face->m_outer.m_vertices) {
            minX = std::min(minX, v.x);
            maxX = std::max(maxX, v.x);
            minY = std::min(minY, v.y);
            maxY = std::max(maxY, v.y);
        }
    }
    // The solid has to be centred on the origin, so a text 4 wide runs from -2 to 2. Every test
    // that measures a size checks this as well.
    EXPECT_DOUBLE_EQ(minX, -maxX);
    EXPECT_DOUBLE_EQ(minY, -maxY);
    return {maxX - minX, maxY - minY};
}

TEST_F(FontOutlineTest, QualityChangesPointsNotSize)
{
    // The font's metrics at 80 px differ from the exact scale by a 64th of a pixel in the cell
    // height; flattening cuts the curves' extremes by less than that.
    constexpr double kTolerance = 1e-3 * kHeight;
    for (const char* text : {"I", "O", "\u00ae", "Morvane"}) {
        auto draft = Build(text, 0);
        ASSERT_NE(draft, nullptr) << text;
        // The coarsest quality is the reference for the finer ones. The allowed difference is
        // 0.001 of the height, here 0.003.
        const WorldSize expected = SizeOf(*draft);
        int previousPoints = TotalPoints(Outline(text, 0));
        for (int quality = 1; quality < kQualities; ++quality) {
            auto faceset = Build(text, quality);
            ASSERT_NE(faceset, nullptr) << text;
            const WorldSize size = SizeOf(*faceset);
            EXPECT_NEAR(size.width, expected.width, kTolerance) << text << " " << quality;
            EXPECT_NEAR(size.height, expected.height, kTolerance) << text << " " << quality;
            const int points = TotalPoints(Outline(text, quality));
            // Equality is allowed because a letter of straight edges, such as I, keeps its points
            // at every quality. The O after the loop is curved and must gain points at each step.
            EXPECT_GE(points, previousPoints) << text << " " << quality;
            previousPoints = points;
        }
    }
    for (int quality = 1; quality < kQualities; ++quality)
        EXPECT_GT(TotalPoints(Outline("O", quality)), TotalPoints(Outline("O", quality - 1))) << quality;
}

TEST_F(FontOutlineTest, TextFitsTheCellHeight)
{
    // No letter of a line reaches outside the font's cell, which is height tall in the world.
    for (int quality = 0; quality < kQualities; ++quality) {
        // The accented capital, the descenders and the bar stretch the line up and down, so it
        // must fill more than 0.8 of the cell: between 2.4 and 3.
        auto faceset = Build("Morvane\u00c9gjq|", quality);
        ASSERT_NE(faceset, nullptr);
        const WorldSize size = SizeOf(*faceset);
        EXPECT_LE(size.height, kHeight) << quality;
        EXPECT_GT(size.height, 0.8 * kHeight) << quality;
    }
}

// The base already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class FontOutlineSolidTest : public FontOutlineTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FontOutlineSolidTest, EveryGlyphIsAClosedSolidFacingOut)
{
    for (int quality = 0; quality < kQualities; ++quality) {
        auto faceset = Build(GetParam(), quality);
        ASSERT_NE(faceset, nullptr) << quality;
        EXPECT_GT(EnclosedVolume(*faceset), 0) << quality;
        // Comparing with an empty vector, instead of asking empty(), makes a failure print the
        // entries found.
        EXPECT_EQ(FacesNotFacingOut(*faceset, kDepth), std::vector<int>{}) << quality;
        EXPECT_EQ(CountTextMesh(*faceset).faces, faceset->GetFaces().GetCount());
    }
}

INSTANTIATE_TEST_SUITE_P(Glyphs, FontOutlineSolidTest,
                         ::testing::Values("I", "O", "\u00ae", "B", "8", "g", "%", "@", "Morvane"),
                         [](const auto& info) {
                             // Test names must be unique and may hold only letters, digits and
                             // underscores, so other bytes become an underscore and their value.
                             // "%" gives _37, and the two UTF-8 bytes of the registered sign give
                             // _194_174.
                             const std::string text = info.param;
                             std::string name;
                             for (unsigned char c : text)
                                 name += std::isalnum(c) ? std::string(1, static_cast<char>(c)) : "_" + std::to_string(c);
                             return name;
                         });

} // namespace
