// The tiling settings in the profile, kept in range.

#include "model/ShapeApply.h"
#include "platform/WinApp.h"
#include "tests/support/gui/PrivateProfile.h"
#include "texmap/TilingSettings.h"

#include <gtest/gtest.h>

namespace {

class TilingSettingsTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_app.SetRegistryKey(QStringLiteral("Morvane"));
        g_TilingSettings = TilingSettings{};
    }
    // The settings are global, so values set by one test would otherwise reach the next.
    void TearDown() override { SetTilingSettings(TilingSettings{}); }
    // Declared before m_app, so it is constructed first and destroyed last and exists for the
    // application object's whole life.
    CPrivateProfile m_profile;
    CWinApp m_app;
};

TEST_F(TilingSettingsTest, ValuesAreWrittenShortAndReadBack)
{
    SetTilingSettings({2.5, 0.01, 100, 7});
    SaveTilingSettings();
    EXPECT_EQ(m_app.GetProfileString("Texture Mapper", "TileSmpt"), QStringLiteral("2.5"));
    // Back to the defaults, so that the values checked below can only come from the profile.
    g_TilingSettings = TilingSettings{};
    LoadTilingSettings();
    EXPECT_EQ(g_TilingSettings.dTileSmpt, 2.5);
    EXPECT_EQ(g_TilingSettings.dTileTmpt, 0.01);
    EXPECT_EQ(g_TilingSettings.dToolTileSmpt, 100.0);
    // The shape operation uses the loaded shape pair.
    EXPECT_EQ(GetToolTilingSettings().toolTileSmpt, 100.0);
    EXPECT_EQ(GetToolTilingSettings().toolTileTmpt, 7.0);
}

TEST_F(TilingSettingsTest, MissingUnreadableAndOutOfRangeValuesReadAsFive)
{
    // Nothing has been written by this test yet, which makes this the case of missing values.
    LoadTilingSettings();
    EXPECT_EQ(g_TilingSettings.dTileSmpt, 5.0);
    // 0.009 lies just under the 0.01 that the test above reads back unchanged. nan compares false
    // with any limit, so a check has to be written to reject it.
    for (const char* text : {"0", "-1", "abc", "1e9", "0.009", "nan", ""}) {
        m_app.WriteProfileString("Texture Mapper", "TileTmpt", QString::fromLatin1(text));
        m_app.WriteProfileString("Texture Mapper", "ToolTileSmpt", QString::fromLatin1(text));
        LoadTilingSettings();
        EXPECT_EQ(g_TilingSettings.dTileTmpt, 5.0) << text;
        EXPECT_EQ(GetToolTilingSettings().toolTileSmpt, 5.0) << text;
    }
    // Each field is judged on its own: the first three fall back to 5 while the 50 beside them
    // survives.
    SetTilingSettings({0, -3, 1e9, 50});
    EXPECT_EQ(g_TilingSettings.dTileSmpt, 5.0);
    EXPECT_EQ(g_TilingSettings.dTileTmpt, 5.0);
    EXPECT_EQ(g_TilingSettings.dToolTileSmpt, 5.0);
    EXPECT_EQ(g_TilingSettings.dToolTileTmpt, 50.0);
}

} // namespace
