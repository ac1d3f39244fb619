// The Full Screen mode's parts: the navigation table with its bound and braking, the
// frame-rate bar, the frame format's bytes and the frame copy by the lock's pitch.
#include "renderhost/RenderContext.h"
#include "view3d/FullScreenDisplay.h"
#include "view3d/FullScreenWnd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Takes pointers to bool members, so a test names the held keys by field; fields not named keep
// the defaults of a fresh FullScreenInput.
FullScreenInput Keys(std::initializer_list<bool FullScreenInput::*> held)
{
    FullScreenInput in;
    for (bool FullScreenInput::*key : held)
        in.*key = true;
    return in;
}

TEST(FullScreenNavigateTest, HoldingUpAcceleratesAndReleasingBrakes)
{
    // Twenty steps to -1.0 make 0.05 a step; shift triples that to 0.15, which would sum to -3.0
    // and so also exercises the bound.
    for (const bool shift : {false, true}) {
        CFullScreenWnd mode(kIdentityFrame, 0.75f, nullptr);
        FullScreenInput up = Keys({&FullScreenInput::up});
        up.shift = shift;
        for (int i = 0; i < 20; ++i)
            mode.FullScreenNavigate(up);
        EXPECT_NEAR(mode.m_forward, shift ? -2.0 : -1.0, 1e-9) << "shift " << shift;  // -3.0 is bounded
        if (shift)
            continue;
        // An empty input holds no key, so this step brakes -1.0 to -0.2. The next must land on
        // exactly 0.0, hence the exact comparison: a small remainder would mean the mode never
        // comes to rest.
        mode.FullScreenNavigate({});
        EXPECT_NEAR(mode.m_forward, -0.2, 1e-9);
        mode.FullScreenNavigate({});
        EXPECT_EQ(mode.m_forward, 0.0);
        // The camera moved ahead, along its negative Z axis.
        EXPECT_LT(mode.GetCamera().O.z, -1.0);
    }
}

TEST(FullScreenNavigateTest, EveryInputByModifier)
{
    // The six numbers are the speeds expected after one step from rest. A positive forward value
    // means backing away, because the camera looks along its negative Z axis.
    struct Case {
        const char* what;
        FullScreenInput in;
        double forward, sideways, vertical, turn, pitch, yaw;
    };
    // The input is taken by value, so adding modifiers leaves the caller's copy alone; the plain
    // mouse row and the ctrl mouse row can share one object.
    const auto with = [](FullScreenInput in, bool ctrl, bool alt) {
        in.ctrl = ctrl;
        in.alt = alt;
        return in;
    };
    FullScreenInput mouse;
    mouse.dx = 10;
    mouse.dy = 5;
    // Ctrl is decided before alt: with both held, down gives the same pitch of -0.015 as with ctrl
    // alone, and vertical stays 0. In the last row dy = 5 gives a pitch of 0.01, while dx = 10
    // leaves yaw at 0.
    const Case cases[] = {
        {"down", Keys({&FullScreenInput::down}), 0.05, 0, 0, 0, 0, 0},
        {"ctrl down", with(Keys({&FullScreenInput::down}), true, false), 0, 0, 0, 0, -0.015, 0},
        {"alt down", with(Keys({&FullScreenInput::down}), false, true), 0, 0, -0.01, 0, 0, 0},
        {"ctrl before alt", with(Keys({&FullScreenInput::down}), true, true), 0, 0, 0, 0, -0.015, 0},
        {"down wins over up", Keys({&FullScreenInput::down, &FullScreenInput::up}), 0.05, 0, 0, 0, 0, 0},
        {"left", Keys({&FullScreenInput::left}), 0, 0, 0, 0.002, 0, 0},
        {"ctrl left", with(Keys({&FullScreenInput::left}), true, false), 0, 0, 0, 0, 0, 0.02},
        {"alt left", with(Keys({&FullScreenInput::left}), false, true), 0, -0.05, 0, 0, 0, 0},
        {"right", Keys({&FullScreenInput::right}), 0, 0, 0, -0.002, 0, 0},
        {"page up", Keys({&FullScreenInput::pageUp}), 0, 0, 0, 0, 0.015, 0},
        {"page down", Keys({&FullScreenInput::pageDown}), 0, 0, 0, 0, -0.015, 0},
        // The mouse: braking applies to what no key holds.
        {"mouse", mouse, 0.0, 0, 0, 0.0, 0, 0},
        {"ctrl mouse", with(mouse, true, false), 0, 0, 0, 0, 5 * 0.002, 0},
    };
    for (const Case& c : cases) {
        // A new mode for each row, since speeds carry over from step to step and would add the
        // previous row's result to this one.
        CFullScreenWnd mode(kIdentityFrame, 0.75f, nullptr);
        mode.FullScreenNavigate(c.in);
        EXPECT_NEAR(mode.m_forward, c.forward, 1e-12) << c.what;
        EXPECT_NEAR(mode.m_sideways, c.sideways, 1e-12) << c.what;
        EXPECT_NEAR(mode.m_vertical, c.vertical, 1e-12) << c.what;
        EXPECT_NEAR(mode.m_turn, c.turn, 1e-12) << c.what;
        EXPECT_NEAR(mode.m_pitch, c.pitch, 1e-12) << c.what;
        EXPECT_NEAR(mode.m_yaw, c.yaw, 1e-12) << c.what;
    }
}

TEST(FullScreenNavigateTest, BoundOnBothSidesAndHomeLevelsWithoutMoving)
{
    // A hundred steps of 0.05 would sum to 5.0. The exact comparison with 2.0 requires the limit
    // itself to be stored, not a rounded sum near it.
    CFullScreenWnd mode(kIdentityFrame, 0.75f, nullptr);
    for (int i = 0; i < 100; ++i)
        mode.FullScreenNavigate(Keys({&FullScreenInput::down}));
    EXPECT_EQ(mode.m_forward, 2.0);
    CFullScreenWnd back(kIdentityFrame, 0.75f, nullptr);
    for (int i = 0; i < 100; ++i)
        back.FullScreenNavigate(Keys({&FullScreenInput::up}));
    EXPECT_EQ(back.m_forward, -2.0);

    CFullScreenWnd look(kIdentityFrame, 0.75f, nullptr);
    for (int i = 0; i < 10; ++i)
        look.FullScreenNavigate(Keys({&FullScreenInput::pageUp}));
    EXPECT_LT(look.GetCamera().Z.y, 0.0);  // the view, along -Z, looks up
    // Copied before home is pressed, so the exact comparisons below show that levelling turns the
    // axes but leaves the position untouched.
    const CVector3 origin = look.GetCamera().O;
    look.FullScreenNavigate(Keys({&FullScreenInput::home}));
    EXPECT_NEAR(look.GetCamera().Z.y, 0.0, 1e-12);
    EXPECT_NEAR(look.GetCamera().Y.y, 1.0, 1e-12);
    EXPECT_EQ(look.GetCamera().O.x, origin.x);
    EXPECT_EQ(look.GetCamera().O.y, origin.y);
    EXPECT_EQ(look.GetCamera().O.z, origin.z);
}

// Entry i carries 10 + i in its second and third bytes and 0 in its lowest, for example 0x000D0D00
// for entry 3. A pixel taken from the lowest byte would therefore show up as 0.
std::array<uint32_t, 8> BarColors()
{
    std::array<uint32_t, 8> colors{};
    for (size_t i = 0; i < colors.size(); ++i)
        colors[i] = static_cast<uint32_t>(10 + i) << 8 | static_cast<uint32_t>(10 + i) << 16;
    return colors;
}

TEST(FrameRateBarTest, UnitsColoursAndRows)
{
    // The background value 1 lies outside the bar's colours 10 to 17, so a pixel written by
    // mistake can be told from one left alone.
    std::vector<uint8_t> frame(CFullScreenDisplay::kFrameSize, 1);
    CFullScreenWnd::DrawFrameRateBar(frame.data(), 25.0, BarColors());
    for (int row = 0; row < 8; ++row)
        for (int x = 0; x < 320; ++x) {
            const uint8_t p = frame[static_cast<size_t>(row) * 320 + x];
            // 25 ms gives 2000 / 25 = 80 units. Two units share a group of four pixels and colour
            // its middle two, so the bar spans 40 groups, or 160 pixels. The colour changes every
            // 40 pixels, which uses entries 0 to 3 here.
            const bool inBar = row >= 1 && row <= 6 && x < 160 && (x % 4 == 1 || x % 4 == 2);
            const uint8_t expected = inBar ? static_cast<uint8_t>(10 + x / 40) : 1;
            ASSERT_EQ(p, expected) << "row " << row << " x " << x;
        }
    // 0 ms and fewer than one unit: nothing.
    for (double ms : {0.0, 5000.0}) {
        // 5000 ms gives 2000 / 5000 = 0.4, which counts as no unit; 0 ms has no finite quotient
        // and needs its own answer.
        std::vector<uint8_t> untouched(CFullScreenDisplay::kFrameSize, 1);
        CFullScreenWnd::DrawFrameRateBar(untouched.data(), ms, BarColors());
        EXPECT_EQ(untouched, std::vector<uint8_t>(CFullScreenDisplay::kFrameSize, 1)) << ms;
    }
    // An odd last unit colours only the second pixel of its group: 2000 / 666.7 gives 3 units.
    std::vector<uint8_t> odd(CFullScreenDisplay::kFrameSize, 1);
    CFullScreenWnd::DrawFrameRateBar(odd.data(), 2000.0 / 3.0, BarColors());
    // The offset 320 selects row 1, the bar's first row. Units one and two fill x = 1 and 2, the
    // third fills x = 5, and x = 6 keeps the background.
    EXPECT_EQ(odd[320 + 5], 10);
    EXPECT_EQ(odd[320 + 6], 1);
    // At most 160 units: the full width.
    std::vector<uint8_t> full(CFullScreenDisplay::kFrameSize, 1);
    // 1 ms would give 2000 units; the cap of 160 makes 80 groups, exactly 320 pixels. x = 318 is
    // the last coloured pixel, and 318 / 40 = 7 selects colour 17.
    CFullScreenWnd::DrawFrameRateBar(full.data(), 1.0, BarColors());
    EXPECT_EQ(full[320 + 318], 17);
}

TEST(FullScreenFormatTest, HeaderAndSwappedColours)
{
    // The three channels follow different formulas, so exchanged channels are noticed, and the
    // nonzero fourth member shows that the block writes 0 there instead of copying it.
    CPaletteTable palette{};
    for (int i = 0; i < 256; ++i)
        palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 2), 4};
    const std::vector<uint8_t> block = CFullScreenWnd::BuildFrameFormat(palette);
    // A 40-byte header plus 256 colours of 4 bytes: 40 + 1024 = 1064.
    ASSERT_EQ(block.size(), 1064u);
    int32_t v;
    // The fields follow the Windows BITMAPINFOHEADER layout: header size, width, height, then
    // 16-bit planes and bit count at offsets 12 and 14. Copying the bytes out avoids reading an
    // int through a byte pointer.
    std::memcpy(&v, block.data(), 4);
    EXPECT_EQ(v, 40);
    std::memcpy(&v, block.data() + 4, 4);
    EXPECT_EQ(v, 320);
    std::memcpy(&v, block.data() + 8, 4);
    EXPECT_EQ(v, 240);
    EXPECT_EQ(block[12], 1);
    EXPECT_EQ(block[14], 8);
    for (int i = 16; i < 40; ++i)
        EXPECT_EQ(block[i], 0) << i;
    for (int i = 0; i < 256; ++i) {
        const uint8_t* c = block.data() + 40 + i * 4;
        EXPECT_EQ(c[0], palette[i].blue);
        EXPECT_EQ(c[1], palette[i].green);
        EXPECT_EQ(c[2], palette[i].red);
        EXPECT_EQ(c[3], 0);
    }
    // The display takes exactly this block and refuses others.
    CFullScreenDisplay display;
    EXPECT_EQ(display.SetFormat(block.data(), block.size()), 0);
    EXPECT_NE(display.SetFormat(block.data(), block.size() - 1), 0);
    std::vector<uint8_t> wrong = block;
    // Changes the bit count from 8 to 24 but keeps the block's length, so the refusal must come
    // from the content and not from the size check.
    wrong[14] = 24;
    EXPECT_NE(display.SetFormat(wrong.data(), wrong.size()), 0);
    std::vector<uint8_t> frame(CFullScreenDisplay::kFrameSize, 7);
    EXPECT_EQ(display.ShowFrame(frame.data(), frame.size()), 0);
    EXPECT_NE(display.ShowFrame(frame.data(), frame.size() - 1), 0);
    // Index 7 selects palette entry 7: red 7, green 255 - 7 = 248, blue 7 / 2 = 3. This confirms
    // that the display undoes the blue-first order of the block.
    EXPECT_EQ(display.GetFrameImage().pixel(0, 0), qRgb(7, 248, 3));
}

TEST(FullScreenCopyTest, CopiesByPitchAndRefusesOtherFrames)
{
    // Rows are 384 bytes apart but show 320 pixels; the other 64 bytes hold 0xEE. Because the
    // pattern shifts by one per row, a copy that advanced by 320 instead of the pitch would
    // mismatch from row 1 on.
    std::vector<uint8_t> wide(384 * 240);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 384; ++x)
            wide[static_cast<size_t>(y) * 384 + x] = static_cast<uint8_t>(x < 320 ? (x + y) & 0xFF : 0xEE);
    CFrameBits bits{wide.data(), 384, 320, 240, 8};
    std::vector<uint8_t> out(CFullScreenDisplay::kFrameSize, 0);
    ASSERT_TRUE(CFullScreenWnd::CopyFrame(bits, out.data()));
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(out[static_cast<size_t>(y) * 320 + x], static_cast<uint8_t>((x + y) & 0xFF));
    // In turn: 32 bits per pixel, a 200 x 100 picture, a pitch of 300 that is shorter than the
    // 320-pixel row, and null pixels. The remaining values of each entry are consistent, so each
    // refusal has a single cause.
    const CFrameBits others[] = {
        {wide.data(), 384, 320, 240, 32}, {wide.data(), 200, 200, 100, 8}, {wide.data(), 300, 320, 240, 8},
        {nullptr, 320, 320, 240, 8},
    };
    for (const CFrameBits& other : others)
        EXPECT_FALSE(CFullScreenWnd::CopyFrame(other, out.data()));
}

} // namespace
