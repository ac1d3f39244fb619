// Procedural starter content. Every picture is drawn from integer hashes with fixed seeds, so
// the output never depends on a random source. Textures repeat with a period that divides
// their size, so each one tiles without a seam.

#include "tools/datagen/DataGen.h"
#include "tools/datagen/DataGen3D.h"

#include "model/Dib.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

// Draws the starter textures, pictures and flame frames and writes them as bitmaps. A shader
// function turns a pixel position into a colour, Write24 runs it over the whole picture and stores
// the bytes, and the poster alone goes through a palette instead. The shaders share the hash and
// noise functions at the top, whose seeds are constants, so changing a seed or a multiplier
// changes the pictures. The name list and the writer at the end must be kept in step, and both
// pass on to their counterparts for the 3D content.
constexpr int kTextureSize = 128;
constexpr double kPi = 3.14159265358979323846;

// Channels are on a 0 to 255 scale but may overshoot while colours are being mixed; Byte brings
// them into range at the end.
struct Rgb {
    double r, g, b;
};

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed)
{
    // Unsigned multiplication wraps by definition, so the result is the same on every platform.
    // The shifts fold high bits into the low ones, which are the bits Unit uses.
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

double Unit(uint32_t x, uint32_t y, uint32_t seed)
{
    // The low 16 bits are divided by 65535, so both 0 and 1 can occur.
    return (Hash(x, y, seed) & 0xffffu) / 65535.0;
}

// Value noise on a lattice of `cells` per side that wraps, so it repeats every `size` pixels.
double TileNoise(double x, double y, int cells, int size, uint32_t seed)
{
    // With 8 cells over 128 pixels, x = 124 gives fx = 7.75: lattice column 7, three quarters of
    // the way to column 8, which wraps to column 0. That wrap is what closes the seam.
    const double fx = x * cells / size, fy = y * cells / size;
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const double tx = fx - x0, ty = fy - y0;
    auto at = [&](int cx, int cy) {
        // Adding cells and taking the remainder again keeps the index in range for negative input
        // too, where % alone gives a negative result.
        return Unit(static_cast<uint32_t>(((cx % cells) + cells) % cells), static_cast<uint32_t>(((cy % cells) + cells) % cells),
                    seed);
    };
    // The smoothing curve is flat at 0 and 1, which hides the lattice lines that plain linear
    // blending would show.
    const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Several octaves of tiling noise, 0..1.
double Fbm(double x, double y, int cells, int size, uint32_t seed, int octaves = 4)
{
    double sum = 0, weight = 0, amplitude = 1;
    for (int i = 0; i < octaves; ++i) {
        // Doubling the cell count keeps a whole number of cells per period, so the sum still
        // tiles. Starting at 16 cells, four octaves use 16, 32, 64 and 128. The seed step gives
        // each octave its own values.
        sum += amplitude * TileNoise(x, y, cells << i, size, seed + static_cast<uint32_t>(i) * 7919u);
        weight += amplitude;
        amplitude *= 0.5;
    }
    // Dividing by the summed weights, 1.875 for four octaves, brings the result back to 0..1.
    return sum / weight;
}

Rgb Mix(Rgb a, Rgb b, double t)
{
    // Callers rely on this clamp: several pass factors above 1 or below 0 to hold an end colour
    // over a stretch.
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb Scale(Rgb c, double f)
{
    return {c.r * f, c.g * f, c.b * f};
}

uint8_t Byte(double v)
{
    // Clamping comes before the cast, as a value of 283 would otherwise wrap round to 27.
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

using Shader = std::function<Rgb(int x, int y)>;

bool Write24(const fs::path& path, int width, int height, const Shader& shader)
{
    CDib dib;
    if (!dib.Create(24, width, height))
        return false;
    const size_t stride = dib.GetRowLength();
    uint8_t* bits = dib.GetBits();
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom up, so y = 0, the top of the picture, goes to the last row in
        // memory. The stride comes from the bitmap because its rows may be padded.
        uint8_t* row = bits + stride * static_cast<size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const Rgb c = shader(x, y);
            // The bytes of a 24-bit pixel lie in the order blue, green, red.
            row[3 * x] = Byte(c.b);
            row[3 * x + 1] = Byte(c.g);
            row[3 * x + 2] = Byte(c.r);
        }
    }
    // A failure to make the folder is not reported here; it shows when the save fails.
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    return dib.SaveBmp(path.string());
}

// ---- Textures -------------------------------------------------------------------------------

Rgb Bricks(int x, int y, Rgb brick, Rgb mortar, uint32_t seed)
{
    const int row = y / 16;
    // Odd rows are shifted by half a brick and wrapped. At x = 120, y = 20 the row is 1 and
    // shifted is 136 % 128 = 8, so the brick cut by the right edge goes on at the left with the
    // same column number and tone.
    const int shifted = (x + (row % 2) * 16) % kTextureSize;
    const int column = shifted / 32;
    const bool joint = y % 16 < 2 || shifted % 32 < 2;
    const double grain = Fbm(x, y, 16, kTextureSize, seed);
    if (joint)
        return Scale(mortar, 0.85 + 0.3 * grain);
    // One tone per brick and the grain multiply to at most 1.15 * 1.2 = 1.38, enough to push light
    // bricks past 255, where Byte clamps them.
    const double tone = 0.8 + 0.35 * Unit(static_cast<uint32_t>(column), static_cast<uint32_t>(row), seed);
    return Scale(brick, tone * (0.8 + 0.4 * grain));
}

Rgb Tiles(int x, int y)
{
    const bool grout = x % 32 < 2 || y % 32 < 2;
    const double grain = Fbm(x, y, 8, kTextureSize, 31);
    if (grout)
        return Scale({150, 145, 135}, 0.9 + 0.2 * grain);
    const double tone = 0.9 + 0.15 * Unit(static_cast<uint32_t>(x / 32), static_cast<uint32_t>(y / 32), 32);
    return Scale({205, 215, 225}, tone * (0.92 + 0.16 * grain));
}

Rgb Checker(int x, int y)
{
    // The 128 pixels hold eight squares, an even number, so the colours also alternate across the
    // seam.
    const bool dark = ((x / 16) + (y / 16)) % 2 != 0;
    const double grain = Fbm(x, y, 16, kTextureSize, 41, 2);
    return Scale(dark ? Rgb{40, 40, 48} : Rgb{225, 222, 210}, 0.94 + 0.12 * grain);
}

Rgb Grass(int x, int y)
{
    const double n = Fbm(x, y, 8, kTextureSize, 51);
    const double blade = Unit(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 52);
    // The two weights add up to 1.1, so the brightest spots reach the light colour and stay there.
    return Mix({40, 95, 30}, {110, 170, 60}, n * 0.8 + blade * 0.3);
}

Rgb Sand(int x, int y)
{
    const double n = Fbm(x, y, 4, kTextureSize, 61);
    const double speck = Unit(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 62);
    return Scale(Mix({196, 170, 120}, {232, 210, 160}, n), 0.93 + 0.12 * speck);
}

Rgb Gravel(int x, int y)
{
    const double coarse = TileNoise(x, y, 32, kTextureSize, 71);
    const double n = Fbm(x, y, 8, kTextureSize, 72);
    return Mix({80, 78, 74}, {175, 170, 160}, coarse * 0.7 + n * 0.4);
}

Rgb Clouds(int x, int y)
{
    const double n = Fbm(x, y, 4, kTextureSize, 81, 5);
    // Noise up to 0.45 is clear sky and from 0.85 full cloud; 0.65 lies halfway.
    const double cloud = std::clamp((n - 0.45) * 2.5, 0.0, 1.0);
    return Mix({70, 120, 205}, {245, 245, 250}, cloud);
}

// Worley-like cells on a wrapping grid: the distance to the nearest and second nearest point.
void Cells(int x, int y, int cells, uint32_t seed, double* pNearest, double* pSecond, int* pId)
{
    const double cell = static_cast<double>(kTextureSize) / cells;
    const int cx = static_cast<int>(x / cell), cy = static_cast<int>(y / cell);
    double nearest = 1e9, second = 1e9;
    int id = 0;
    // Looking one cell around is enough to find the nearest point. Points keep 0.2 of a cell away
    // from their cell's edges, so the one in the pixel's own cell is at most 1.14 cells off, while
    // those two cells away are at least 1.2 off.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int gx = cx + dx, gy = cy + dy;
            // The hash takes the wrapped cell, but the position below uses the unwrapped one. A
            // neighbour across the seam thus has the same jitter and id as on the other side and
            // still lies at the right distance.
            const auto wx = static_cast<uint32_t>((gx % cells + cells) % cells);
            const auto wy = static_cast<uint32_t>((gy % cells + cells) % cells);
            const double px = (gx + 0.2 + 0.6 * Unit(wx, wy, seed)) * cell;
            const double py = (gy + 0.2 + 0.6 * Unit(wx, wy, seed + 1)) * cell;
            const double d = std::hypot(px - x, py - y);
            if (d < nearest) {
                second = nearest;
                nearest = d;
                id = static_cast<int>(wx + wy * static_cast<uint32_t>(cells));
            } else if (d < second) {
                second = d;
            }
        }
    *pNearest = nearest;
    *pSecond = second;
    *pId = id;
}

Rgb Cobble(int x, int y)
{
    double nearest = 0, second = 0;
    int id = 0;
    Cells(x, y, 8, 91, &nearest, &second, &id);
    // Both distances are equal on the border between two stones, which gives the dark joint
    // colour. A difference of 3 pixels or more is full stone.
    const double edge = std::clamp((second - nearest) / 3.0, 0.0, 1.0);
    const double tone = 0.75 + 0.3 * Unit(static_cast<uint32_t>(id), 0, 92);
    const double grain = Fbm(x, y, 16, kTextureSize, 93, 2);
    return Scale(Mix({60, 58, 55}, Scale({150, 145, 138}, tone), edge), 0.9 + 0.2 * grain);
}

Rgb Marble(int x, int y)
{
    const double n = Fbm(x, y, 4, kTextureSize, 101, 5);
    // The stripes run through two whole turns across and one down, so they meet at the seam. The
    // noise bends them without breaking that, as it tiles as well.
    const double vein = std::abs(std::sin(2 * kPi * (2.0 * x / kTextureSize + 1.0 * y / kTextureSize) + 6 * n));
    // The small exponent lifts low values quickly, 0.1 to about 0.45, so dark veins stay thin on a
    // mostly light ground.
    return Mix({120, 115, 112}, {238, 235, 228}, std::pow(vein, 0.35));
}

Rgb Plaster(int x, int y)
{
    const double n = Fbm(x, y, 16, kTextureSize, 111, 3);
    const double speck = Unit(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 112);
    return Scale({222, 212, 190}, 0.88 + 0.14 * n + 0.04 * speck);
}

Rgb Water(int x, int y)
{
    const double n = Fbm(x, y, 4, kTextureSize, 121, 4);
    // Whole numbers of waves, three down and one across, keep the tile seamless.
    const double wave = 0.5 + 0.5 * std::sin(2 * kPi * (3.0 * y / kTextureSize + 1.0 * x / kTextureSize) + 5 * n);
    return Mix({20, 70, 130}, {90, 160, 210}, 0.3 * n + 0.6 * wave);
}

Rgb WoodGrain(double along, double across, uint32_t seed, int board)
{
    // Stretching the noise four times faster across than along draws it out into grain. The board
    // number goes into the seed so that neighbouring boards differ.
    const double n = TileNoise(along, across * 4, 8, kTextureSize, seed + static_cast<uint32_t>(board));
    const double rings = 0.5 + 0.5 * std::sin(2 * kPi * (across / 6.0 + 3 * n));
    const double tone = 0.85 + 0.25 * Unit(static_cast<uint32_t>(board), 0, seed);
    return Scale(Mix({120, 72, 36}, {190, 130, 75}, rings), tone);
}

// Boards 16 rows wide, shifted half a board so that the tile's top and bottom edges fall in the
// middle of one board, which continues across the seam (the last rows and the first rows are
// the same board).
Rgb Planks(int x, int y)
{
    // Rows 120 to 127 become 0 to 7 and rows 0 to 7 become 8 to 15, all of board 0. The dark joint
    // then falls on y = 8, 24 and so on, never at the tile's edge.
    const int shifted = (y + 8) % kTextureSize;
    const int board = shifted / 16;
    if (shifted % 16 == 0)
        return {60, 35, 20};
    return WoodGrain(x, shifted % 16, 131, board);
}

Rgb Parquet(int x, int y)
{
    const int bx = x / 32, by = y / 32;
    const bool horizontal = (bx + by) % 2 == 0;
    const int lx = x % 32, ly = y % 32;
    if (lx == 0 || ly == 0)
        return {70, 45, 25};
    const int strip = horizontal ? ly / 8 : lx / 8;
    if ((horizontal ? ly : lx) % 8 == 0)
        return {95, 60, 32};
    // Strips are numbered 0 to 63 over the tile. At x = 45, y = 20 the block is (1, 0) and
    // vertical, the strip is 13 / 8 = 1, and the board is 1 + 4 * 1 = 5, with y running along the
    // grain.
    return WoodGrain(horizontal ? x : y, horizontal ? ly % 8 : lx % 8, 141, strip + 4 * (bx + 4 * by));
}

struct Texture {
    const char* path;
    Rgb (*shader)(int, int);
};

Rgb RedBrick(int x, int y)
{
    return Bricks(x, y, {160, 60, 45}, {190, 185, 175}, 11);
}

Rgb YellowBrick(int x, int y)
{
    return Bricks(x, y, {205, 170, 90}, {120, 115, 110}, 21);
}

// Both the name list and the writer walk this table, so a new texture needs just one row here.
const Texture kTextures[] = {
    {"Textures/Brick/RedBrick.bmp", RedBrick}, {"Textures/Brick/YellowBrick.bmp", YellowBrick},
    {"Textures/Floor/Tiles.bmp", Tiles},       {"Textures/Floor/Checker.bmp", Checker},
    {"Textures/Ground/Grass.bmp", Grass},      {"Textures/Ground/Sand.bmp", Sand},
    {"Textures/Ground/Gravel.bmp", Gravel},    {"Textures/Sky/Clouds.bmp", Clouds},
    {"Textures/Stone/Cobble.bmp", Cobble},     {"Textures/Stone/Marble.bmp", Marble},
    {"Textures/Wall/Plaster.bmp", Plaster},    {"Textures/Water/Water.bmp", Water},
    {"Textures/Wood/Planks.bmp", Planks},      {"Textures/Wood/Parquet.bmp", Parquet},
};

// ---- Pictures -------------------------------------------------------------------------------

Rgb Evening(int x, int y)
{
    const int w = 160, h = 120;
    // The factor 1.4 brings the sky to its full horizon colour at about y = 86, and Mix holds it
    // below that.
    const double t = static_cast<double>(y) / h;
    Rgb sky = Mix({60, 40, 110}, {250, 150, 70}, t * 1.4);
    const double sun = std::hypot(x - w * 0.65, y - h * 0.62);
    if (sun < 12)
        sky = Mix({255, 235, 150}, sky, sun / 12 * 0.3);
    // The hill is drawn after the sun and hides its lower part: at the sun's column its edge lies
    // between about y = 75 and 82, while the sun reaches down to 86.
    const double hill = h * (0.7 + 0.08 * std::sin(x * 0.05) + 0.05 * Fbm(x, 0, 8, w, 151));
    if (y > hill)
        return Mix({50, 30, 40}, {20, 12, 20}, (y - hill) / (h - hill + 1));
    return sky;
}

Rgb Mountains(int x, int y)
{
    const int w = 192, h = 256;
    Rgb c = Mix({120, 170, 230}, {220, 235, 250}, static_cast<double>(y) / (h * 0.5));
    // The ridge lies between rows 90 and 154 and the near hills start between rows 184 and 210, so
    // a strip of mountain always stays visible. The near hills are painted last, over the
    // mountain.
    const double ridge = h * (0.35 + 0.25 * Fbm(x, 0, 4, w, 161, 5));
    if (y > ridge) {
        const double depth = (y - ridge) / (h - ridge + 1);
        c = y < ridge + 14 ? Rgb{240, 240, 245} : Mix({110, 100, 95}, {60, 80, 50}, depth * 1.3);
    }
    const double near = h * (0.72 + 0.1 * Fbm(x, 0, 4, w, 162, 4));
    if (y > near)
        c = Mix({50, 90, 40}, {25, 50, 20}, (y - near) / (h - near + 1));
    return c;
}

Rgb Abstract(int x, int y)
{
    const double u = x / 128.0, v = y / 96.0;
    const double a = std::sin(2 * kPi * (u * 2 + v)) + std::sin(2 * kPi * (v * 3 - u)) + std::cos(2 * kPi * u * v * 4);
    // The three channels follow one sine about a third of a turn apart. They stay between 8 and
    // 248, so nothing is clamped.
    return {128 + 120 * std::sin(a), 128 + 120 * std::sin(a + 2.1), 128 + 120 * std::sin(a + 4.2)};
}

// An 8-bit poster: a 256-entry palette of bands, and the index picture.
bool WritePoster(const fs::path& path)
{
    const int w = 320, h = 200;
    CDib dib;
    if (!dib.Create(8, w, h))
        return false;
    CDibInfo* info = dib.GetInfo();
    for (int i = 0; i < 256; ++i) {
        const double t = i / 255.0;
        info->colors[i] = {Byte(255 * (1 - t) * 0.3 + 40 * t), Byte(200 * std::sin(kPi * t)), Byte(60 + 195 * t), 0};
    }
    const size_t stride = dib.GetRowLength();
    uint8_t* bits = dib.GetBits();
    for (int y = 0; y < h; ++y) {
        uint8_t* row = bits + stride * static_cast<size_t>(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const double d = std::hypot(x - w / 2.0, y - h / 2.0);
            const double ring = 0.5 + 0.5 * std::sin(d / 9.0);
            // The rings and the left-to-right ramp weigh 0.7 and 0.3, which keeps the palette
            // index within 0..255.
            row[x] = Byte((ring * 0.7 + 0.3 * x / w) * 255);
        }
    }
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    return dib.SaveBmp(path.string());
}

// ---- Movie ----------------------------------------------------------------------------------

constexpr int kFlameFrames = 12;

Rgb Flame(int x, int y, int frame)
{
    const int size = 64;
    const double phase = 2 * kPi * frame / kFlameFrames;
    const double u = (x - size / 2.0) / (size / 2.0);
    const double v = 1.0 - static_cast<double>(y) / size;  // 0 at the bottom
    // Both terms go through whole turns in 12 frames, so the sway joins up when the frames repeat.
    // Multiplying it by v below keeps the base still while the tip moves.
    const double flicker = 0.08 * std::sin(phase + v * 6) + 0.05 * std::sin(2 * phase + v * 11);
    const double width = 0.55 * (1 - v) * (1 - v) + 0.05;
    const double n = TileNoise(x, y + frame * 4.0, 8, size, 171);
    const double heat = std::clamp(1 - std::abs(u - flicker * v) / width - 0.3 * v * n, 0.0, 1.0);
    if (heat <= 0)
        return {12, 8, 16};
    // Heat up to 0.5 goes from the background to red, and above that from red to yellow. At 0.75
    // the inner mix is clamped to red and the outer one is halfway to yellow.
    return Mix(Mix({12, 8, 16}, {200, 40, 10}, heat * 2), {255, 230, 120}, (heat - 0.5) * 2);
}

} // namespace

std::vector<std::string> StarterContentFiles()
{
    std::vector<std::string> files;
    for (const Texture& texture : kTextures)
        files.emplace_back(texture.path);
    for (const char* picture : {"Pictures/Evening.bmp", "Pictures/Mountains.bmp", "Pictures/Poster.bmp",
                                "Pictures/Abstract.bmp"})
        files.emplace_back(picture);
    for (int i = 1; i <= kFlameFrames; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Movies/Flame%02d.bmp", i);
        files.emplace_back(name);
    }
    // The range-based loop keeps the returned vector alive until it ends, so its strings can be
    // moved out.
    for (std::string& file : StarterContent3DFiles())
        files.push_back(std::move(file));
    return files;
}

bool WriteStarterContent(const std::string& folder)
{
    const fs::path base(folder);
    bool ok = true;
    for (const Texture& texture : kTextures)
        ok = Write24(base / texture.path, kTextureSize, kTextureSize, [&texture](int x, int y) {
                 return texture.shader(x, y);
             }) && ok;
    // The sizes here must match the constants inside the picture functions, which scale their
    // drawing by them.
    ok = Write24(base / "Pictures/Evening.bmp", 160, 120, Evening) && ok;
    ok = Write24(base / "Pictures/Mountains.bmp", 192, 256, Mountains) && ok;
    ok = Write24(base / "Pictures/Abstract.bmp", 128, 96, Abstract) && ok;
    ok = WritePoster(base / "Pictures/Poster.bmp") && ok;
    for (int i = 1; i <= kFlameFrames; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Movies/Flame%02d.bmp", i);
        // File numbers start at 1 and animation frames at 0, hence i - 1.
        ok = Write24(base / name, 64, 64, [i](int x, int y) { return Flame(x, y, i - 1); }) && ok;
    }
    ok = WriteStarterContent3D(folder) && ok;
    return ok;
}
