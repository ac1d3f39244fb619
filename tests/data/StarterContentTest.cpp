// The starter textures, pictures and movie that ship in data/: read as the galleries read
// them, they hold the categories, sizes and depths a fresh installation shows; textures tile
// without a seam; the movie is one entry whose frames change a little at each step; the content
// stays within its budget, and the generator reproduces every file.

#include "gallery/PictureBar.h"
#include "libs/pixbank/Pixbank.h"
#include "tests/support/TempFolder.h"
#include "tools/datagen/DataGen.h"

#include <QtCore/QFile>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vireon::test {
namespace {

namespace fs = std::filesystem;

const fs::path kData = VIREON_DATA_DIR;

// The image at its own size, as the gallery's stretch reads it, with the file's size and depth.
QImage ReadWhole(const fs::path& path, PictureItemData* pData)
{
    int width = 0, height = 0;
    if (!TxGetImageSize(path.string(), width, height))
        return {};
    return ReadStretchedImage(QString::fromStdString(path.string()), QSize(width, height), false, pData);
}

// Hidden files (".keep" holds an empty folder in the repository) are never gallery entries.
bool IsHidden(const fs::path& path)
{
    return path.filename().string().starts_with('.');
}

// The names in a folder: files or subfolders, sorted, without hidden ones.
std::vector<std::string> Names(const fs::path& folder, bool bFolders)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.is_directory() == bFolders && !IsHidden(entry.path()))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

int Difference(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// The mean difference between row (or column) a and b.
double LineDifference(const QImage& image, int a, int b, bool bRows)
{
    const int n = bRows ? image.width() : image.height();
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += bRows ? Difference(image.pixel(i, a), image.pixel(i, b)) : Difference(image.pixel(a, i), image.pixel(b, i));
    return sum / n;
}

double MeanDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            sum += Difference(a.pixel(x, y), b.pixel(x, y));
    return sum / (a.width() * a.height());
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(StarterContentTest, TexturesHaveTheirCategoriesAndAre24BitSquaresOf128)
{
    const fs::path textures = kData / "Textures";
    EXPECT_EQ(Names(textures, true), (std::vector<std::string>{"Brick", "Custom", "Floor", "Ground", "Sky", "Stone",
                                                                "User", "Wall", "Water", "Wood"}));
    EXPECT_TRUE(Names(textures / "User", false).empty());
    EXPECT_TRUE(Names(textures / "Custom", false).empty());
    const std::map<std::string, std::vector<std::string>> expected = {
        {"Brick", {"RedBrick.bmp", "YellowBrick.bmp"}},
        {"Floor", {"Checker.bmp", "Tiles.bmp"}},
        {"Ground", {"Grass.bmp", "Gravel.bmp", "Sand.bmp"}},
        {"Sky", {"Clouds.bmp"}},
        {"Stone", {"Cobble.bmp", "Marble.bmp"}},
        {"Wall", {"Plaster.bmp"}},
        {"Water", {"Water.bmp"}},
        {"Wood", {"Parquet.bmp", "Planks.bmp"}},
    };
    for (const auto& [category, files] : expected) {
        EXPECT_EQ(Names(textures / category, false), files) << category;
        for (const std::string& file : files) {
            PictureItemData data;
            const QImage image = ReadWhole(textures / category / file, &data);
            ASSERT_FALSE(image.isNull()) << file;
            EXPECT_EQ(data.nWidth, 128) << file;
            EXPECT_EQ(data.nHeight, 128) << file;
            EXPECT_EQ(data.nBitCount, 24) << file;
            EXPECT_EQ(PictureInfoText(data.nWidth, data.nHeight, data.nBitCount),
                      QStringLiteral("128 x 128, 16M colors"));
        }
    }
}

// Tiled, a texture's last row meets its first and its last column its first: that edge may be
// no sharper than the sharpest edge between two neighbouring lines inside the texture (a brick
// joint, a checker border), and never a jump of its own.
TEST(StarterContentTest, TexturesTileWithoutASeam)
{
    for (const std::string& file : StarterContentFiles()) {
        if (!file.starts_with("Textures/"))
            continue;
        PictureItemData data;
        const QImage image = ReadWhole(kData / file, &data);
        ASSERT_FALSE(image.isNull()) << file;
        for (bool rows : {true, false}) {
            const int n = rows ? image.height() : image.width();
            double sharpest = 0;
            for (int i = 0; i + 1 < n; ++i)
                sharpest = std::max(sharpest, LineDifference(image, i, i + 1, rows));
            const double seam = LineDifference(image, n - 1, 0, rows);
            EXPECT_LE(seam, sharpest * 1.05 + 2) << file << (rows ? " top and bottom" : " left and right");
        }
    }
}

// The planks' boards run across the tile's top and bottom edge: the first and last rows are
// the same board, so that edge is as smooth as the inside of a board.
TEST(StarterContentTest, PlanksContinueOneBoardAcrossTheSeam)
{
    PictureItemData data;
    const QImage planks = ReadWhole(kData / "Textures/Wood/Planks.bmp", &data);
    ASSERT_FALSE(planks.isNull());
    std::vector<double> inner;
    for (int y = 0; y + 1 < planks.height(); ++y)
        inner.push_back(LineDifference(planks, y, y + 1, true));
    std::sort(inner.begin(), inner.end());
    const double median = inner[inner.size() / 2];
    EXPECT_LE(LineDifference(planks, planks.height() - 1, 0, true), median * 2 + 2);
}

TEST(StarterContentTest, PicturesAreFourWithAn8BitAndATallOne)
{
    const fs::path pictures = kData / "Pictures";
    const std::vector<std::string> files = Names(pictures, false);
    EXPECT_EQ(files, (std::vector<std::string>{"Abstract.bmp", "Evening.bmp", "Mountains.bmp", "Poster.bmp"}));
    int eightBit = 0;
    bool tall = false;
    for (const std::string& file : files) {
        PictureItemData data;
        const QImage image = ReadWhole(pictures / file, &data);
        ASSERT_FALSE(image.isNull()) << file;
        if (data.nBitCount == 8) {
            ++eightBit;
            EXPECT_TRUE(PictureInfoText(data.nWidth, data.nHeight, data.nBitCount).endsWith(", 256 colors")) << file;
        } else {
            EXPECT_EQ(data.nBitCount, 24) << file;
        }
        if (data.nWidth == 192 && data.nHeight == 256) {
            tall = true;
            EXPECT_EQ(FitImageSize(data.nWidth, data.nHeight, 64, 64), QSize(48, 64));
        }
    }
    EXPECT_EQ(eightBit, 1);
    EXPECT_TRUE(tall);
}

TEST(StarterContentTest, MoviesHoldOneFlameOfTwelveFramesThatMoveSmoothly)
{
    const fs::path movies = kData / "Movies";
    const std::vector<std::string> files = Names(movies, false);
    ASSERT_EQ(files.size(), 12u);
    QString names;
    for (const std::string& file : files)
        names += QString::fromStdString(file) + QLatin1Char('\n');
    GroupMovieFrames(names);
    EXPECT_EQ(names, QStringLiteral("Flame01.bmp\n")) << "one movie entry";
    EXPECT_EQ(MovieFrameField(QStringLiteral("Flame01")), QStringLiteral("01"));

    std::vector<QImage> frames;
    for (int i = 1; i <= 12; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Flame%02d.bmp", i);
        PictureItemData data;
        frames.push_back(ReadWhole(movies / name, &data));
        ASSERT_FALSE(frames.back().isNull()) << name;
        EXPECT_EQ(QSize(data.nWidth, data.nHeight), QSize(64, 64)) << name;
        EXPECT_EQ(data.nBitCount, 24) << name;
    }
    // Played back and forth, every step changes the picture, and no step jumps: a step differs
    // far less than the flame differs from the dark background around it.
    QImage black(64, 64, QImage::Format_RGB32);
    black.fill(Qt::black);
    const double contrast = MeanDifference(frames[0], black);
    for (size_t i = 0; i + 1 < frames.size(); ++i) {
        const double step = MeanDifference(frames[i], frames[i + 1]);
        EXPECT_GT(step, 0.5) << "frame " << i + 1;
        EXPECT_LT(step, contrast * 0.5) << "frame " << i + 1;
    }
}

TEST(StarterContentTest, ContentStaysWithinItsBudget)
{
    uintmax_t total = 0;
    for (const char* folder : {"Textures", "Pictures", "Movies"})
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kData / folder))
            if (entry.is_regular_file() && !IsHidden(entry.path()))
                total += entry.file_size();
    EXPECT_LT(total, uintmax_t{1536} * 1024);
}

TEST(StarterContentTest, GeneratorReproducesEveryFileByteForByte)
{
    CTempFolder out("datagen");
    ASSERT_TRUE(WriteStarterContent(out.Folder().string()));
    std::set<std::string> listed;
    for (const std::string& file : StarterContentFiles()) {
        listed.insert(file);
        EXPECT_EQ(ReadBytes(out.Folder() / file), ReadBytes(kData / file)) << file;
    }
    // Nothing else lies in the generated folders, and the generator wrote nothing unlisted.
    for (const fs::path& base : {kData, out.Folder()})
        for (const char* folder : {"Textures", "Pictures", "Movies"})
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(base / folder))
                if (entry.is_regular_file() && !IsHidden(entry.path()))
                    EXPECT_EQ(listed.count(fs::relative(entry.path(), base).generic_string()), 1u) << entry.path();
}

} // namespace
} // namespace vireon::test
