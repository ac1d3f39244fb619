#include "texmap/TilingSettings.h"

#include "platform/WinApp.h"
#include "platform/base/NumberText.h"

TilingSettings g_TilingSettings;

namespace {

constexpr const char* kSection = "Texture Mapper";

double ReadDouble(CWinApp* app, const char* entry)
{
    const QByteArray text = app->GetProfileString(kSection, entry).toLatin1();
    double value = 5.0;
    if (text.isEmpty() || ParseDouble(std::string_view(text.constData(), static_cast<size_t>(text.size())), value) == 0)
        return 5.0;
    return value;
}

} // namespace

void LoadTilingSettings()
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    g_TilingSettings.dTileSmpt = ReadDouble(app, "TileSmpt");
    g_TilingSettings.dTileTmpt = ReadDouble(app, "TileTmpt");
    g_TilingSettings.dToolTileSmpt = ReadDouble(app, "ToolTileSmpt");
    g_TilingSettings.dToolTileTmpt = ReadDouble(app, "ToolTileTmpt");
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
