#include "texmap/TilingSettings.h"

#include "model/ShapeApply.h"
#include "platform/WinApp.h"
#include "platform/base/NumberText.h"

TilingSettings g_TilingSettings;

namespace {

constexpr const char* kSection = "Texture Mapper";

double ReadTiling(CWinApp* app, const char* entry)
{
    const QByteArray text = app->GetProfileString(kSection, entry, QStringLiteral("5")).toLatin1();
    double value = 0.0;  // text that does not convert reads as 0, which is out of range
    ParseDouble(std::string_view(text.constData(), static_cast<size_t>(text.size())), value);
    return value;
}

} // namespace

double ValidTiling(double value)
{
    return value >= kMinTiling && value <= kMaxTiling ? value : kDefaultTiling;
}

void SetTilingSettings(const TilingSettings& values)
{
    g_TilingSettings.dTileSmpt = ValidTiling(values.dTileSmpt);
    g_TilingSettings.dTileTmpt = ValidTiling(values.dTileTmpt);
    g_TilingSettings.dToolTileSmpt = ValidTiling(values.dToolTileSmpt);
    g_TilingSettings.dToolTileTmpt = ValidTiling(values.dToolTileTmpt);
    ToolTilingSettings& tool = GetToolTilingSettings();
    tool.toolTileSmpt = g_TilingSettings.dToolTileSmpt;
    tool.toolTileTmpt = g_TilingSettings.dToolTileTmpt;
}

void LoadTilingSettings()
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    TilingSettings values;
    values.dTileSmpt = ReadTiling(app, "TileSmpt");
    values.dTileTmpt = ReadTiling(app, "TileTmpt");
    values.dToolTileSmpt = ReadTiling(app, "ToolTileSmpt");
    values.dToolTileTmpt = ReadTiling(app, "ToolTileTmpt");
    SetTilingSettings(values);
}

void SaveTilingSettings()
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    auto write = [app](const char* entry, double value) {
        app->WriteProfileString(kSection, entry, QString::fromStdString(FormatG(value)));
    };
    write("TileSmpt", g_TilingSettings.dTileSmpt);
    write("TileTmpt", g_TilingSettings.dTileTmpt);
    write("ToolTileSmpt", g_TilingSettings.dToolTileSmpt);
    write("ToolTileTmpt", g_TilingSettings.dToolTileTmpt);
}
