#pragma once

// The tiling settings, profile section "Texture Mapper" (seventh in the settings order): the
// size in scene units of one texture repeat, across and up, for the default mappings of scene
// faces ("TileSmpt", "TileTmpt") and for faces made by shapes ("ToolTileSmpt", "ToolTileTmpt").
struct TilingSettings {
    double dTileSmpt = 5.0;
    double dTileTmpt = 5.0;
    double dToolTileSmpt = 5.0;
    double dToolTileTmpt = 5.0;
};
extern TilingSettings g_TilingSettings;

// The range the Options sheet keeps the values in; a value outside it (or one that is not a
// number) would make every default mapping divide by zero or by a nonsense, so it becomes the
// default 5.
inline constexpr double kMinTiling = 0.01;
inline constexpr double kMaxTiling = 100.0;
inline constexpr double kDefaultTiling = 5.0;
double ValidTiling(double value);

// Reads the four values (text; missing, unreadable or out of range: 5) and hands the shape
// pair to the shape operation.
void LoadTilingSettings();
// The same from a profile file opened by the caller.
class CProfile;
void LoadTilingSettingsFrom(const CProfile& profile);
// Writes the four values in the shortest general form ("%g").
void SaveTilingSettings();
// Sets the four values, each made valid as on loading, here and in the shape operation.
void SetTilingSettings(const TilingSettings& values);
