/*
 * Holds the texture tiling values in one global and moves them to and from the profile. Both
 * loaders give LoadTilingWith a reader for their own source; it parses the texts and passes them
 * to SetTilingSettings. That function also copies the tool pair into the settings behind
 * GetToolTilingSettings, so a direct write to the global would leave the two out of step.
 */
#include "texmap/TilingSettings.h"

#include "model/ShapeApply.h"
#include "platform/Profile.h"
#include "platform/WinApp.h"
#include "platform/base/NumberText.h"

TilingSettings g_TilingSettings;

namespace {

constexpr const char* kSection = "Texture Mapper";

double ParseTiling(const QString& stored)
{
    const QByteArray text = stored.toLatin1();
    double value = 0.0;  // text that does not convert reads as 0, which is out of range
    ParseDouble(std::string_view(text.constData(), static_cast<size_t>(text.size())), value);
    return value;
}

// Reads the four keys through read (section, entry, default) and sets them.
template <class Read>
void LoadTilingWith(Read read)
{
    TilingSettings values;
    values.dTileSmpt = ParseTiling(read(kSection, "TileSmpt", QStringLiteral("5")));
    values.dTileTmpt = ParseTiling(read(kSection, "TileTmpt", QStringLiteral("5")));
    values.dToolTileSmpt = ParseTiling(read(kSection, "ToolTileSmpt", QStringLiteral("5")));
    values.dToolTileTmpt = ParseTiling(read(kSection, "ToolTileTmpt", QStringLiteral("5")));
    SetTilingSettings(values);
}

} // namespace

double ValidTiling(double value)
{
    // Values outside the range are replaced by the default, not clamped to the nearer limit. NaN
    // fails both comparisons and so becomes the default too.
    return value >= kMinTiling && value <= kMaxTiling ? value : kDefaultTiling;
}

void SetTilingSettings(const TilingSettings& values)
{
    g_TilingSettings.dTileSmpt = ValidTiling(values.dTileSmpt);
    g_TilingSettings.dTileTmpt = ValidTiling(values.dTileTmpt);
    g_TilingSettings.dToolTileSmpt = ValidTiling(values.dToolTileSmpt);
    g_TilingSettings.dToolTileTmpt = ValidTiling(values.dToolTileTmpt);
    ToolTilingSettings& tool = GetToolTilingSettings();
    // Taken from the global, not from values, so that the tool receives the checked number.
    tool.toolTileSmpt = g_TilingSettings.dToolTileSmpt;
    tool.toolTileTmpt = g_TilingSettings.dToolTileTmpt;
}

void LoadTilingSettings()
{
    CWinApp* app = AfxGetApp();
    // Without an application object the current settings stay as they are.
    if (app == nullptr)
        return;
    LoadTilingWith([app](const char* section, const char* entry, const QString& fallback) {
        return app->GetProfileString(section, entry, fallback);
    });
}

void LoadTilingSettingsFrom(const CProfile& profile)
{
    LoadTilingWith([&profile](const char* section, const char* entry, const QString& fallback) {
        return profile.GetProfileString(section, entry, fallback);
    });
}

void SaveTilingSettings()
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    auto write = [app](const char* entry, double value) {
        app->WriteProfileString(kSection, entry, QString::fromStdString(FormatG(value)));
    };
    // The entry names must match those in LoadTilingWith, or a saved value would be read back as
    // the fallback 5.
    write("TileSmpt", g_TilingSettings.dTileSmpt);
    write("TileTmpt", g_TilingSettings.dTileTmpt);
    write("ToolTileSmpt", g_TilingSettings.dToolTileSmpt);
    write("ToolTileTmpt", g_TilingSettings.dToolTileTmpt);
}
