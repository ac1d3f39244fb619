// Strokes and lines of the painting library against a plain reference written here: every pixel
// of each segment's box takes the tip's coverage from its distance to the segment, in the same
// double arithmetic as the library's rule, keeps the largest along the stroke, and is recomputed
// from its value before the stroke (the 3 x 3 mean of those values for water, then the colour).
// Random strokes on random pictures in both modes are compared pixel for pixel after every call,
// with the rectangles each move reports.

#include "libs/paint/PaintTool.h"
#include "tests/libs/paint/Surface565.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using painttest::Surface;

// a + (b - a) w / scale, rounded to the nearest, halves away from zero.
int Mix(int a, int b, int64_t w, int64_t scale)
{
    const int64_t num = static_cast<int64_t>(b - a) * w;
    // Integer division truncates towards zero, so half the scale is added to the size of the
    // number and the sign put back after. Mix(10, 0, 1, 4) has num = -10, gives -((10 + 2) / 4) =
    // -3 and returns 7; adding half straight to -10 would give -2.
    const int64_t q = num >= 0 ? (num + scale / 2) / scale : -((-num + scale / 2) / scale);
    return a + static_cast<int>(q);
}

int Channel(uint32_t rgb, int c) { return static_cast<int>((rgb >> (8 * c)) & 0xFF); }

// Division rounded down, where plain / rounds towards zero: FloorDiv(-11, 64) is -1, not 0.
// Segment uses it to find the tile a point left of or above the surface lies in. b must not be 0.
int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if (a % b != 0 && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// The remainder brought into 0 .. n - 1, as % keeps the sign of v: Wrap(-1, 8) is 7. n must be
// positive.
int Wrap(int64_t v, int n)
{
    const int64_t m = v % n;
    return static_cast<int>(m < 0 ? m + n : m);
}

// The reference painter: the settings, the picture as it was when the stroke began, and each
// pixel's coverage and value from before the stroke.
class Reference {
public:
    // Holds a reference, so the surface must outlive the painter. The settings below are plain
    // fields; texture must be set before Begin, which picks the clip by it, and diameter must not
    // be 0, as Segment divides by the radius.
    Reference(Surface& s) : m_s(s) {}

    int style = 0, diameter = 1, opacity = 255, water = 0;
    uint32_t color = 0;  // the representative colour of the 5-6-5 value
    bool texture = false;

    void Begin(const CDibRect& clip)
    {
        // From here on Value reads this copy and not the surface being painted, so neither the
        // mean nor the blend sees the stroke's own paint.
        m_start = m_s.bits;
        m_coverage.assign(static_cast<size_t>(m_s.width) * m_s.height, 0);
        m_clip = {std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, m_s.width),
                  std::min(clip.bottom, m_s.height)};
        // A wrapped stroke may reach any pixel of the surface, so the caller's clip is dropped in
        // texture mode.
        if (texture)
            m_clip = {0, 0, m_s.width, m_s.height};
    }

    // The position of a quarter point.
    static void Position(int qx, int qy, double& x, double& y)
    {
        // The limit is applied before adding 2, which keeps the sum within int. Quarter point 4n
        // becomes n + 0.5, the centre of pixel n: 20 gives 5.5.
        const int limit = 1 << 26;
        x = (std::clamp(qx, -limit, limit) + 2) / 4.0;
        y = (std::clamp(qy, -limit, limit) + 2) / 4.0;
    }

    // Paints one segment, or a round dot when both ends are equal. Begin must have run first.
    // Segments after the same Begin share the coverage, so where they overlap the strongest wins
    // instead of adding up.
    void Segment(double ax, double ay, double bx, double by, int intensity)
    {
        const int w = m_s.width, h = m_s.height;
        intensity = std::clamp(intensity, 0, 255);
        if (texture) {
            // Both ends move by the same whole number of tiles, which brings the start onto the
            // surface and leaves the wrapped pixels as they were. With w = 64, ax = -10.5 lies in
            // tile -1, the shift is -64 and ax becomes 53.5.
            const double shiftX = static_cast<double>(FloorDiv(static_cast<int64_t>(std::floor(ax)), w) * w);
            const double shiftY = static_cast<double>(FloorDiv(static_cast<int64_t>(std::floor(ay)), h) * h);
            ax -= shiftX;
            bx -= shiftX;
            ay -= shiftY;
            by -= shiftY;
            // The end is held within four tiles of the start on each axis, which bounds the box
            // walked below. The ends are passed by value, so the caller goes on from the true
            // point.
            bx = std::clamp(bx, ax - 4.0 * w, ax + 4.0 * w);
            by = std::clamp(by, ay - 4.0 * h, ay + 4.0 * h);
        }
        // The soft edge of style 1 ends at r + 0.5, so a reach of r + 1 takes in every pixel that
        // can get coverage.
        const double r = diameter / 2.0, reach = r + 1;
        const double sx = bx - ax, sy = by - ay, len2 = sx * sx + sy * sy;
        // Equal ends would divide by zero; with 0 here t stays 0 and the distance is taken from
        // the start point.
        const double invLen2 = len2 > 0 ? 1 / len2 : 0;
        // The tiny margin keeps pixel centres lying exactly on the radius inside the hard tip
        // despite rounding: with r = 5, an offset of (3, 4) counts.
        const double pen2 = (r + 1e-9) * (r + 1e-9), reach2 = reach * reach, invR = 1 / r;
        int64_t x0 = static_cast<int64_t>(std::floor(std::min(ax, bx) - reach)) - 1;
        int64_t x1 = static_cast<int64_t>(std::ceil(std::max(ax, bx) + reach)) + 1;
        int64_t y0 = static_cast<int64_t>(std::floor(std::min(ay, by) - reach)) - 1;
        int64_t y1 = static_cast<int64_t>(std::ceil(std::max(ay, by) + reach)) + 1;
        // Clipping makes x and y valid indices in picture mode, and an empty clip leaves nothing
        // to loop over. In texture mode the box may hang over the edges, and the coordinates are
        // wrapped per pixel instead.
        if (!texture) {
            x0 = std::max<int64_t>(x0, m_clip.left);
            x1 = std::min<int64_t>(x1, m_clip.right - 1);
            y0 = std::max<int64_t>(y0, m_clip.top);
            y1 = std::min<int64_t>(y1, m_clip.bottom - 1);
        }
        for (int64_t y = y0; y <= y1; ++y)
            for (int64_t x = x0; x <= x1; ++x) {
                const double cx = static_cast<double>(x) + 0.5, cy = static_cast<double>(y) + 0.5;
                // How far along the segment the pixel centre projects, 0 at a and 1 at b. Clamping
                // it gives round ends: from (0, 0) to (4, 0), a centre at x = 6.5 has raw = 1.625,
                // so its distance is taken to b.
                const double raw = ((cx - ax) * sx + (cy - ay) * sy) * invLen2;
                const double t = std::clamp(raw, 0.0, 1.0);
                const double ex = ax + t * sx - cx, ey = ay + t * sy - cy;
                const double d2 = ex * ex + ey * ey;
                int coverage = 0;
                if (d2 <= reach2) {
                    if (style == 0) {
                        coverage = d2 <= pen2 ? 255 : 0;
                    } else if (style == 1) {
                        // A ramp one pixel wide about the radius: with r = 5, distance 4.5 gives
                        // 255, 5 gives 128 and 5.5 gives 0.
                        coverage = static_cast<int>(std::clamp(r + 0.5 - std::sqrt(d2), 0.0, 1.0) * 255 + 0.5);
                    } else {
                        const double u = std::sqrt(d2) * invR;
                        // A smooth fall from the middle to the radius: u = 0 gives 255, u = 0.5
                        // gives 128, and from u = 1 on it is 0.
                        coverage = u >= 1 ? 0 : static_cast<int>((1 - u * u * (3 - 2 * u)) * 255 + 0.5);
                    }
                }
                // Rounded scaling: coverage 200 at intensity 128 becomes (25600 + 127) / 255 =
                // 100.
                if (intensity != 255)
                    coverage = (coverage * intensity + 127) / 255;
                const int px = texture ? Wrap(x, w) : static_cast<int>(x);
                const int py = texture ? Wrap(y, h) : static_cast<int>(y);
                // When the box is wider than the tile, one segment can come to the same wrapped
                // pixel several times; it is then treated like any overlap.
                uint8_t& old = m_coverage[static_cast<size_t>(py) * w + px];
                // Equal or lower coverage leaves the pixel alone, so going over a place twice
                // doesn't darken it, and coverage 0 writes nothing.
                if (coverage <= old)
                    continue;
                old = static_cast<uint8_t>(coverage);
                m_s.At(px, py) = Value(px, py, coverage);
            }
    }

private:
    // Rows are stored bottom up: y = 0 is the last row of the buffer. The stride counts 16-bit
    // pixels and may differ from the width, so coverage, which is indexed by width from the top,
    // needs its own formula.
    uint16_t Start(int x, int y) const { return m_start[static_cast<size_t>(m_s.height - 1 - y) * m_s.stride + x]; }

    // Blends in two steps, first towards the mean by water, then towards the colour by opacity,
    // each weighted by coverage. Swapping them would blur the fresh colour away and change the
    // result.
    uint16_t Value(int x, int y, int coverage) const
    {
        const uint32_t before = ColorFromRgb565(Start(x, y));
        int sums[3] = {}, count = 0;
        if (water > 0) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    int nx = x + dx, ny = y + dy;
                    // Wrapping always yields nine samples; on a surface one pixel wide the same
                    // pixel is counted more than once.
                    if (texture) {
                        nx = Wrap(nx, m_s.width);
                        ny = Wrap(ny, m_s.height);
                    } else if (nx < 0 || ny < 0 || nx >= m_s.width || ny >= m_s.height) {
                        // Neighbours off the picture are left out and the mean divides by what
                        // remains, 4 in a corner and 6 on an edge. Those outside the clip but on
                        // the picture still count.
                        continue;
                    }
                    const uint32_t v = ColorFromRgb565(Start(nx, ny));
                    for (int c = 0; c < 3; ++c)
                        sums[c] += Channel(v, c);
                    ++count;
                }
        }
        uint32_t result = 0;
        for (int c = 0; c < 3; ++c) {
            int channel = Channel(before, c);
            // count is 0 without water, so this test also guards the division.
            if (water > 0)
                channel = Mix(channel, (sums[c] + count / 2) / count, water * coverage, 255 * 255);
            // At opacity 255 and coverage 255 the weight equals the scale, and the channel becomes
            // exactly the colour's.
            channel = Mix(channel, Channel(color, c), opacity * coverage, 255 * 255);
            result |= static_cast<uint32_t>(channel) << (8 * c);
        }
        return Rgb565FromColor(result);
    }

    Surface& m_s;
    std::vector<uint16_t> m_start;
    std::vector<uint8_t> m_coverage;
    CDibRect m_clip;
};

// Collects the rectangles the tool reports. The object's address goes to Init as the context, so
// it must stay in place while the tool paints; clearing rects before a call leaves that call's
// reports alone in it.
struct Reports {
    static int Redraw(void* context, const CDibRect& rect)
    {
        static_cast<Reports*>(context)->rects.push_back(rect);
        return 1;
    }
    std::vector<CDibRect> rects;
};

// Compares the pictures and checks the reports of one call: in picture mode one rectangle, the
// bounds of the pixels the call changed, or none when none changed; in texture mode rectangles
// on the surface that cover every changed pixel.
void Check(const Surface& ours, const Surface& theirs, const std::vector<uint16_t>& previous,
           const std::vector<CDibRect>& rects, bool texture, bool reported, const char* what, int step)
{
    // A failed ASSERT leaves just this function, so callers must look at HasFatalFailure
    // themselves before the next step.
    ASSERT_EQ(ours.bits, theirs.bits) << what << " at step " << step;
    const int w = ours.width, h = ours.height;
    // Empty bounds: maxX stays -1 when no pixel changed, which is tested below.
    int minX = w, minY = h, maxX = -1, maxY = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(h - 1 - y) * ours.stride + x;
            // A pixel painted with the value it already had counts as unchanged, so it must not
            // widen the expected rectangle.
            if (ours.bits[i] == previous[i])
                continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
            if (reported && texture) {
                bool covered = false;
                for (const CDibRect& r : rects)
                    covered = covered || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
                ASSERT_TRUE(covered) << what << " at step " << step << ": pixel " << x << "," << y;
            }
        }
    // Runs of lines are expected to report nothing, even when they changed pixels.
    if (!reported) {
        ASSERT_TRUE(rects.empty()) << what << " at step " << step;
        return;
    }
    for (const CDibRect& r : rects)
        ASSERT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h && !r.IsEmpty())
            << what << " at step " << step;
    if (maxX < 0) {
        ASSERT_TRUE(rects.empty()) << what << " at step " << step;
        return;
    }
    // A wrapped stroke can touch opposite edges, so several rectangles are allowed and their exact
    // bounds aren't compared.
    if (texture)
        return;
    ASSERT_EQ(rects.size(), 1u) << what << " at step " << step;
    EXPECT_EQ(rects[0].left, minX) << what << " at step " << step;
    EXPECT_EQ(rects[0].top, minY) << what << " at step " << step;
    // Right and bottom are exclusive: changed columns 3 to 7 give left 3 and right 8.
    EXPECT_EQ(rects[0].right, maxX + 1) << what << " at step " << step;
    EXPECT_EQ(rects[0].bottom, maxY + 1) << what << " at step " << step;
}

// One random case: a picture of noise, random settings, and a random stroke or run of lines.
void RunCase(std::mt19937& random, int index)
{
    // Every choice draws from the one generator, so adding, removing or reordering draws changes
    // the rest of this case and all later ones.
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    // One side in four is tiny, 1 to 6 pixels, where the tip outgrows the picture and the mean and
    // the wrapping meet the edges at once.
    const int w = uniform(1, 4) == 1 ? uniform(1, 6) : uniform(8, 72);
    const int h = uniform(1, 4) == 1 ? uniform(1, 6) : uniform(8, 72);
    Surface ours(w, h), theirs(w, h);
    for (uint16_t& v : ours.bits)
        v = static_cast<uint16_t>(uniform(0, 65535));
    // A flat patch too, where a stroke's colour may equal the pixels'.
    for (int y = 0; y < h / 3; ++y)
        for (int x = 0; x < w / 3; ++x)
            ours.At(x, y) = 0x8410;
    theirs.bits = ours.bits;

    Reports reports;
    CPaintTool tool;
    tool.Init(nullptr, &reports, &Reports::Redraw, nullptr);
    // The tool paints straight into the buffer of ours, which must not be reallocated while
    // attached; the copies into previous leave it in place.
    tool.AttachSurface(ours.Header(), ours.Bits());
    Reference ref(theirs);
    ref.texture = uniform(0, 2) == 0;
    tool.SetPaintMode(ref.texture ? CPaintTool::kTexture : CPaintTool::kPicture);
    ref.style = uniform(0, 2);
    tool.SetToolStyle(ref.style);
    const int widths[] = {0, 5, 10, 17, 30, 45, 60, 99, 160, 330, 700};
    tool.SetToolWidth(widths[uniform(0, 10)], 2);
    // The diameter is read back from the tool, so the rule from width to diameter is taken as
    // given and not tested here.
    ref.diameter = tool.GetTipDiameter();
    const int opacities[] = {255, 255, 128, 1, 200, 77};
    ref.opacity = opacities[uniform(0, 5)];
    // The same number serves as the reference's opacity: 255 covers fully, despite the setter's
    // name.
    tool.SetTransparency(ref.opacity);
    const int waters[] = {0, 0, 128, 255, 30};
    ref.water = waters[uniform(0, 4)];
    tool.SetWater(ref.water);
    const uint32_t colors[] = {0x2080F0, 0x000000, 0xFFFFFF, 0x808080, static_cast<uint32_t>(uniform(0, 0xFFFFFF))};
    const uint32_t color = colors[uniform(0, 4)];
    tool.SetColor(color);
    // The picture can hold just 5-6-5 values, so the reference blends towards the colour after the
    // same round trip; the full colour would round differently.
    ref.color = ColorFromRgb565(Rgb565FromColor(color));

    // A point: mostly near the last, sometimes anywhere around the picture, now and then far
    // off it or the same again.
    int qx = 4 * uniform(0, w - 1) + uniform(-2, 1), qy = 4 * uniform(0, h - 1) + uniform(-2, 1);
    auto next = [&] {
        switch (uniform(0, 19)) {
        case 0:
            return;  // the same point
        case 1:
        case 2:
            qx = uniform(-8 * w, 12 * w);
            qy = uniform(-8 * h, 12 * h);
            return;
        case 3:
            if (!ref.texture && uniform(0, 1) == 0) {
                // Up to twice the limit in Position, so the clamping of far points is compared
                // too.
                qx = uniform(0, 1) ? uniform(1 << 20, 1 << 27) : -uniform(1 << 20, 1 << 27);
                qy = uniform(-4 * h, 8 * h);
                return;
            }
            qx += uniform(-60, 60);
            qy += uniform(-60, 60);
            return;
        default:
            qx += uniform(-24, 24);
            qy += uniform(-24, 24);
            return;
        }
    };
    const int steps = uniform(1, 24);
    std::vector<uint16_t> previous;
    const char* what = nullptr;
    if (uniform(0, 3) != 0) {
        what = "stroke";
        CDibRect clip{0, 0, w, h};
        if (uniform(0, 2) == 0)
            clip = {uniform(0, w / 2), uniform(0, h / 2), uniform(w / 2, w), uniform(h / 2, h)};
        // The clip may be empty, for instance when left and right are both w / 2. The start is
        // kept on the surface, and the max below keeps the lower bound from passing the upper one,
        // which the distribution requires.
        const int x0 = std::min(std::max(clip.left, 0), w - 1), y0 = std::min(std::max(clip.top, 0), h - 1);
        // Offsets of -2 to 1 quarters stay within the chosen pixel n, as Position turns them into
        // n to n + 0.75.
        qx = 4 * uniform(x0, std::max(x0, clip.right - 1)) + uniform(-2, 1);
        qy = 4 * uniform(y0, std::max(y0, clip.bottom - 1)) + uniform(-2, 1);
        previous = ours.bits;
        reports.rects.clear();
        tool.PaintingLoop(qx, qy, clip);
        ref.Begin(clip);
        double x, y;
        Reference::Position(qx, qy, x, y);
        // A press alone already leaves a dot, a segment of no length.
        ref.Segment(x, y, x, y, 255);
        Check(ours, theirs, previous, reports.rects, ref.texture, true, what, 0);
        for (int step = 1; step <= steps; ++step) {
            next();
            previous = ours.bits;
            reports.rects.clear();
            tool.PaintingMove(qx, qy);
            double bx, by;
            Reference::Position(qx, qy, bx, by);
            ref.Segment(x, y, bx, by, 255);
            x = bx;
            y = by;
            Check(ours, theirs, previous, reports.rects, ref.texture, true, what, step);
            if (::testing::Test::HasFatalFailure())
                return;
        }
        tool.PaintingEnd();
    } else {
        what = "lines";
        // The reference has no counterpart that paints here, so a mark left by MoveTo would show
        // as a difference at the first LineTo.
        tool.MoveTo(qx, qy, 255);
        // One Begin for the whole run: coverage carries over from line to line, so a weaker line
        // doesn't lower what a stronger one left.
        ref.Begin({0, 0, w, h});
        double x, y;
        Reference::Position(qx, qy, x, y);
        const int intensities[] = {255, 255, 128, 40, 0, 254};
        for (int step = 1; step <= steps; ++step) {
            next();
            const int intensity = intensities[uniform(0, 5)];
            previous = ours.bits;
            reports.rects.clear();
            tool.LineTo(qx, qy, intensity);
            double bx, by;
            Reference::Position(qx, qy, bx, by);
            ref.Segment(x, y, bx, by, intensity);
            x = bx;
            y = by;
            Check(ours, theirs, previous, reports.rects, ref.texture, false, what, step);
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
    (void)index;
}

TEST(PaintStrokeReferenceTest, RandomStrokesAndLinesMatchThePlainRuleAfterEveryCall)
{
    // The fixed seed repeats the same cases on each run. The standard leaves the distribution's
    // algorithm open, so another standard library may build other cases from it.
    std::mt19937 random(20261219);
    for (int i = 0; i < 1500; ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        RunCase(random, i);
        if (HasFatalFailure())
            return;
    }
}

// The benchmark's kind of stroke, smaller: a spiral of short moves with each tip, on a checker,
// in both modes, compared after every move.
TEST(PaintStrokeReferenceTest, SpiralsOfEveryTipMatchThePlainRuleAfterEveryMove)
{
    struct Case {
        int style, opacity, water;
        bool texture;
    } const cases[] = {
        {0, 255, 0, false},  {1, 255, 0, true},    {2, 255, 0, false},  {2, 128, 0, true},
        {2, 255, 128, true}, {2, 128, 128, false}, {1, 200, 60, false}, {0, 128, 128, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " opacity " << c.opacity << " water " << c.water
                                        << (c.texture ? " texture" : " picture"));
        const int side = 96;
        Surface ours(side, side), theirs(side, side);
        // Squares of 8 x 8 pixels, whose borders give the water mean something to blur.
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                ours.At(x, y) = ((x >> 3) ^ (y >> 3)) & 1 ? Rgb565FromColor(0x606060) : Rgb565FromColor(0xE0E0E0);
        theirs.bits = ours.bits;
        Reports reports;
        CPaintTool tool;
        tool.Init(nullptr, &reports, &Reports::Redraw, nullptr);
        tool.AttachSurface(ours.Header(), ours.Bits());
        Reference ref(theirs);
        ref.texture = c.texture;
        tool.SetPaintMode(c.texture ? CPaintTool::kTexture : CPaintTool::kPicture);
        ref.style = c.style;
        tool.SetToolStyle(c.style);
        tool.SetToolWidth(60, 2);
        ref.diameter = tool.GetTipDiameter();
        ref.opacity = c.opacity;
        tool.SetTransparency(c.opacity);
        ref.water = c.water;
        tool.SetWater(c.water);
        tool.SetColor(0x2080F0);
        ref.color = ColorFromRgb565(Rgb565FromColor(0x2080F0));
        std::vector<std::pair<int, int>> points;
        for (int i = 0; i < 400; ++i) {
            // Four turns with the radius growing from 3 to 53 about (48, 48). The last turn passes
            // the edge of the 96-pixel surface, so it is clipped in picture mode and wraps in
            // texture mode.
            const double t = i / 399.0, angle = t * 4 * 2 * 3.14159265358979, radius = 3 + 50 * t;
            points.emplace_back(static_cast<int>(std::lround(4 * (48 + radius * std::cos(angle)))),
                                static_cast<int>(std::lround(4 * (48 + radius * std::sin(angle)))));
        }
        const CDibRect clip{0, 0, side, side};
        std::vector<uint16_t> previous = ours.bits;
        tool.PaintingLoop(points[0].first, points[0].second, clip);
        ref.Begin(clip);
        double x, y;
        Reference::Position(points[0].first, points[0].second, x, y);
        ref.Segment(x, y, x, y, 255);
        Check(ours, theirs, previous, reports.rects, c.texture, true, "spiral", 0);
        // Checked in the loop's condition, so the first mismatch ends the spiral instead of
        // repeating at every later move.
        for (size_t i = 1; i < points.size() && !HasFatalFailure(); ++i) {
            previous = ours.bits;
            reports.rects.clear();
            tool.PaintingMove(points[i].first, points[i].second);
            double bx, by;
            Reference::Position(points[i].first, points[i].second, bx, by);
            ref.Segment(x, y, bx, by, 255);
            x = bx;
            y = by;
            Check(ours, theirs, previous, reports.rects, c.texture, true, "spiral", static_cast<int>(i));
        }
        tool.PaintingEnd();
        if (HasFatalFailure())
            return;
    }
}

} // namespace
