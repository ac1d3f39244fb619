// The plan settings' value checks and texts, and grid snapping.

#include "plan/PlanSettings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Restores the process-wide settings after a test.
class PlanSettingsTest : public testing::Test {
protected:
    void TearDown() override { g_PlanSettings = PlanSettings(); }
};

TEST_F(PlanSettingsTest, BadTextsKeepTheDefaults)
{
    struct Case {
        const char* key;
        const char* text;
    };
    // A number must fill the whole text: a comma, a leading space or a trailing letter refuses it,
    // as do infinity, NaN and overflow. The guides also have limits: 1000 and -1000 are stored in
    // the next test, while 5000 and -1000.5 are refused here.
    const Case cases[] = {
        {"Grid Size", "0"},         {"Grid Size", "-1"},          {"Grid Size", "abc"},
        {"Grid Size", "inf"},       {"Grid Size", "nan"},         {"Grid Size", "1e999"},
        {"Grid Size", "2,5"},       {"Grid Size", " 2"},          {"Wall Thickness", "-1"},
        {"Top Guide Z", "nan"},     {"Top Guide Z", "5000"},      {"Bottom Guide Z", "-1000.5"},
        {"Floor Thickness", "1x"},  {"Ceiling Thickness", "-0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.text);
        PlanSettings s;
        EXPECT_FALSE(StorePlanSettingText(s, c.key, c.text));
        EXPECT_EQ(PlanSettingText(s, c.key), PlanSettingText(PlanSettings(), c.key));
    }
    PlanSettings s;
    EXPECT_FALSE(StorePlanSettingText(s, "Grid Size", ""));
    EXPECT_EQ(s.dGridSize, 1.0);
    // The snap count divides the grid size, as 1.0 / 4 gives the 0.25 step in the snapping test,
    // so a count of zero has no step.
    for (int snap : {0, -3}) {
        EXPECT_FALSE(StorePlanSettingInt(s, "Grid Snap", snap));
        EXPECT_EQ(s.nGridSnap, 1);
    }
}

TEST_F(PlanSettingsTest, GoodValuesAreStoredAndWrittenBack)
{
    PlanSettings s;
    EXPECT_TRUE(StorePlanSettingText(s, "Grid Size", "2.5"));
    EXPECT_EQ(s.dGridSize, 2.5);
    EXPECT_TRUE(StorePlanSettingText(s, "Top Guide Z", "1000"));
    EXPECT_TRUE(StorePlanSettingText(s, "Bottom Guide Z", "-1000"));
    EXPECT_TRUE(StorePlanSettingText(s, "Wall Thickness", "0"));
    EXPECT_TRUE(StorePlanSettingInt(s, "Grid Snap", 7));
    EXPECT_TRUE(StorePlanSettingInt(s, "Grid Visible", -5));
    EXPECT_EQ(s.bGridVisible, TRUE);
    // The key is matched exactly as spelled here; "Bottom Guide" is refused a few lines down.
    EXPECT_TRUE(StorePlanSettingInt(s, "Bottomp Guide", 2));
    EXPECT_EQ(s.bBottomGuide, TRUE);
    // The colour keeps the bits above its 24.
    EXPECT_TRUE(StorePlanSettingInt(s, "Grid Color", static_cast<int>(0x7F0080FFu)));
    EXPECT_EQ(s.crGridColor, 0x7F0080FFu);
    EXPECT_FALSE(StorePlanSettingInt(s, "Bottom Guide", 1));

    struct Case {
        double value;
        const char* text;
    };
    // The text keeps eight significant digits and drops trailing zeros but not the point, so 10.0
    // / 3 ends after seven threes.
    for (const Case& c : {Case{1.0, "1."}, Case{0.25, "0.25"}, Case{10.0 / 3, "3.3333333"}}) {
        s.dFloorThickness = c.value;
        EXPECT_EQ(PlanSettingText(s, "Floor Thickness"), c.text);
    }
}

TEST_F(PlanSettingsTest, SnappingToTheGridStep)
{
    PlanSettings& s = g_PlanSettings;
    s.bGridActive = TRUE;
    s.dGridSize = 1.0;
    s.nGridSnap = 4;
    struct Case {
        double in, out;
    };
    // The step is 1.0 / 4 = 0.25 and halves round upwards: 0.125 is half a step and goes to 0.25,
    // -0.125 goes to 0, and -0.13 is -0.52 steps and goes to -0.25. A value as large as 1e300 must
    // come back unchanged.
    for (const Case& c : {Case{0.125, 0.25}, Case{-0.125, 0.0}, Case{-0.13, -0.25}, Case{1e300, 1e300}}) {
        double v = c.in;
        SnapToGrid(v);
        EXPECT_EQ(v, c.out) << c.in;
    }
    CVector3 p{0.3, -0.3, 0.6};
    SnapToGrid(p);
    EXPECT_EQ(p, (CVector3{0.25, -0.25, 0.5}));

    // The step is now 0.1 and its half 0.05, so a result must be a multiple of 0.05 and at most
    // 0.025 from its input; 0.026 is 0.52 half steps and goes to 0.05.
    s.nGridSnap = 10;
    for (double x : {0.02, 0.026, 0.074, -0.31, 1.2345}) {
        CPoint2D q{x, x};
        SnapToHalfGrid(q);
        const double steps = q.x / 0.05;
        EXPECT_NEAR(steps, std::round(steps), 1e-9) << x;
        EXPECT_NEAR(q.x, x, 0.025 + 1e-12);
    }

    s.bGridActive = FALSE;
    CPoint2D corners[2] = {{0.3, 0.7}, {1.1, 2.9}};
    SnapRectToGrid(corners);
    EXPECT_EQ(corners[0].x, 0.3);
    EXPECT_EQ(corners[1].y, 2.9);
}

} // namespace
