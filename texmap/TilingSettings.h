#pragma once

// The texture points of tiling, profile section "Texture Mapper" (seventh in the settings
// order): scene faces and shapes, in texture units.
struct TilingSettings {
    double dTileSmpt = 5.0;
    double dTileTmpt = 5.0;
    double dToolTileSmpt = 5.0;
    double dToolTileTmpt = 5.0;
};
extern TilingSettings g_TilingSettings;

void LoadTilingSettings();
void SaveTilingSettings();
