// The plan settings through the profile file: every stored value comes back, under any locale,
// and what the file holds is checked before it is taken.

#include "plan/Plan.h"
#include "plan/PlanObjPolygon.h"
#include "platform/WinApp.h"
#include "tests/support/LocaleGuard.h"
#include "tests/support/gui/PrivateProfile.h"

#include <gtest/gtest.h>

#include <memory>

namespace vireon::test {
namespace {

class PlanSettingsProfileTest : public testing::Test {
protected:
    void SetUp() override { m_app.SetRegistryKey(QStringLiteral("Morvane")); }
    // The settings are global, and the bad-values test loads without resetting them first, so it
    // relies on starting from the defaults.
    void TearDown() override { g_PlanSettings = PlanSettings(); }

    CPrivateProfile m_profile;
    CWinApp m_app;
};

PlanSettings Changed()
{
    PlanSettings s;
    s.dGridSize = 2.5;
    s.bGridVisible = FALSE;
    s.bGridActive = TRUE;
    s.nGridSnap = 7;
    s.crGridColor = 0x120080FFu;
    s.bTopGuide = TRUE;
    s.bBottomGuide = TRUE;
    // A value with no finite decimal form, to show how many digits survive the file: it comes back
    // as 3.3333333, eight significant digits.
    s.dTopGuideZ = 10.0 / 3;
    s.dBottomGuideZ = -0.25;
    s.dWallThickness = 0.123456789;
    s.dFloorThickness = 1.0;
    s.dCeilingThickness = 987.5;
    return s;
}

TEST_F(PlanSettingsProfileTest, EveryStoredValueComesBackUnderEitherLocale)
{
    for (bool comma : {false, true}) {
        SCOPED_TRACE(comma ? "decimal comma" : "C locale");
        std::unique_ptr<CLocaleGuard> guard;
        if (comma) {
            guard = std::make_unique<CLocaleGuard>(CLocaleGuard::CommaDecimalNames());
            // Without a comma locale on the machine this pass is skipped; the C locale pass has
            // already run.
            if (!guard->Active())
                continue;
        }
        g_PlanSettings = Changed();
        CPlanObjPolygon::s_dTension = 40;
        CPlan::SaveSettings();
        // Back to the defaults between saving and loading, so that a changed value can only return
        // from the file.
        g_PlanSettings = PlanSettings();
        // A value other than the saved 40: had the tension been stored, loading would bring 40
        // back and the check for 0 below would fail.
        CPlanObjPolygon::s_dTension = 0;
        CPlan::LoadSettings();
        const PlanSettings& s = g_PlanSettings;
        EXPECT_EQ(s.dGridSize, 2.5);
        EXPECT_EQ(s.bGridVisible, FALSE);
        EXPECT_EQ(s.bGridActive, TRUE);
        EXPECT_EQ(s.nGridSnap, 7);
        EXPECT_EQ(s.crGridColor, 0x120080FFu);
        EXPECT_EQ(s.bTopGuide, TRUE);
        EXPECT_EQ(s.bBottomGuide, TRUE);
        EXPECT_EQ(s.dTopGuideZ, 3.3333333);
        EXPECT_EQ(s.dBottomGuideZ, -0.25);
        EXPECT_EQ(s.dWallThickness, 0.12345679);
        EXPECT_EQ(s.dFloorThickness, 1.0);
        EXPECT_EQ(s.dCeilingThickness, 987.5);
        // The spline values are not stored.
        EXPECT_EQ(CPlanObjPolygon::s_dTension, 0.0);
        // The raw text is checked as well, since a comma written and read under the same locale
        // would survive the round trip. A whole number keeps its bare point: 1.0 is stored as
        // "1.".
        EXPECT_EQ(m_app.GetProfileString("Plan", "Floor Thickness"), QStringLiteral("1."));
        EXPECT_EQ(m_app.GetProfileString("Plan", "Grid Size"), QStringLiteral("2.5"));
        // The key is spelled this way in the file; under another spelling the fallback 0 would
        // come back.
        EXPECT_EQ(m_app.GetProfileInt("Plan", "Bottomp Guide", 0), 1);
    }
}

TEST_F(PlanSettingsProfileTest, EmptyOrBadValuesInTheFileKeepTheDefaults)
{
    m_app.WriteProfileString("Plan", "Grid Size", "");
    // Every comparison with nan is false, so a test for too low or too high alone would let it
    // through.
    m_app.WriteProfileString("Plan", "Top Guide Z", "nan");
    m_app.WriteProfileString("Plan", "Bottom Guide Z", "5000");
    m_app.WriteProfileString("Plan", "Wall Thickness", "-1");
    // Too large for a double, unlike the 5000 above, which is a finite number but is refused as a
    // guide height.
    m_app.WriteProfileString("Plan", "Floor Thickness", "1e999");
    m_app.WriteProfileInt("Plan", "Grid Snap", 0);
    m_app.WriteProfileInt("Plan", "Grid Active", 9);
    CPlan::LoadSettings();
    const PlanSettings& s = g_PlanSettings;
    EXPECT_EQ(s.dGridSize, 1.0);
    EXPECT_EQ(s.dTopGuideZ, 3.0);
    EXPECT_EQ(s.dBottomGuideZ, 0.0);
    EXPECT_EQ(s.dWallThickness, 1.0);
    EXPECT_EQ(s.dFloorThickness, 1.0);
    EXPECT_EQ(s.nGridSnap, 1);
    // A flag is not refused for being other than 0 or 1: the 9 is taken as TRUE.
    EXPECT_EQ(s.bGridActive, TRUE);
}

} // namespace
} // namespace vireon::test
