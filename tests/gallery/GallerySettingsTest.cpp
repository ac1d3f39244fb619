/*
 * Checks how the gallery settings travel between the global table g_GallerySettings and the
 * profile, and the copy and comparison rules that editing them relies on. The fixture has already
 * loaded the table from an empty profile when a test starts. Tests of reading put one value in the
 * profile with Store and load again; tests of saving change the table, save, and look at the file
 * through Ini. The last test runs the edit, OK and reset steps against live bars, which the table
 * points to through Bar.
 */
#include "tests/gallery/GalleryFixture.h"

#include <QtCore/QSettings>

namespace vireon::test {
namespace {

class GallerySettingsTest : public GalleryTest {
protected:
    // Opens the profile anew at each call. The path comes from m_app, so the application object
    // must exist. QSettings cannot be copied, and returning it works because the object is built
    // directly in the caller.
    QSettings Ini() const { return QSettings(m_app->GetProfileFilePath(), QSettings::IniFormat); }
    void Store(const char* section, const char* key, const QVariant& value)
    {
        QSettings ini = Ini();
        // As the profile stores every value: as text.
        ini.setValue(QString::fromLatin1(section) + "/" + key, value.toString());
        // Writes the value to disk at once, so that the next LoadGallerySettings finds it.
        ini.sync();
    }
};

TEST_F(GallerySettingsTest, AFreshProfileGivesTheDefaultTable)
{
    struct Row {
        const char* folder;
        BOOL subfolders;
        int width, height;
        BOOL animationApplies, animation, fastLoad, tooltips, titles;
        int sortBy;
    };
    // Indexed by gallery kind, so the order of the rows must follow the kind constants. Textures
    // and pictures are the two kinds that animation does not apply to, and their animation flag is
    // 0 as well.
    const Row rows[] = {
        {"Scenes", 0, 96, 96, 1, 1, 1, 1, 1, 1},   {"Textures", 1, 48, 48, 0, 0, 0, 1, 1, 0},
        {"Pictures", 0, 64, 64, 0, 0, 0, 1, 1, 0}, {"Movies", 0, 64, 64, 1, 1, 0, 1, 1, 0},
        {"Shapes", 1, 48, 48, 1, 1, 0, 1, 1, 1},   {"Objects", 1, 64, 64, 1, 1, 0, 1, 1, 0},
    };
    for (int kind = 0; kind < kGalleryKindCount; ++kind) {
        SCOPED_TRACE(kind);
        const CGallerySettings& s = g_GallerySettings[kind];
        const Row& r = rows[kind];
        EXPECT_EQ(s.Path, Program() + r.folder);
        EXPECT_EQ(s.Bookmark, QString());
        EXPECT_EQ(s.HasSubfolders, r.subfolders);
        EXPECT_EQ(s.PreviewWidth, r.width);
        EXPECT_EQ(s.PreviewHeight, r.height);
        EXPECT_EQ(s.AnimationApplies, r.animationApplies);
        EXPECT_EQ(s.EnableAnimation, r.animation);
        EXPECT_EQ(s.EnableFastLoad, r.fastLoad);
        EXPECT_EQ(s.EnableTooltips, r.tooltips);
        EXPECT_EQ(s.ShowTitles, r.titles);
        EXPECT_EQ(s.SortBy, r.sortBy);
        EXPECT_EQ(s.Bar, nullptr);
    }
    EXPECT_EQ(g_DefShapeDir, QStringLiteral("User"));
    EXPECT_EQ(g_DefObjectDir, QStringLiteral("User"));
    EXPECT_EQ(g_DefPictureDir, QStringLiteral("User"));
    EXPECT_EQ(g_DefTextureDir, QStringLiteral("User"));
    EXPECT_EQ(g_NextShapeNumber, 1);
}

TEST_F(GallerySettingsTest, SavingWritesTheKeysThatApply)
{
    SaveGallerySettings();
    QSettings ini = Ini();
    ini.beginGroup(QStringLiteral("Texture Gallery"));
    QStringList keys = ini.childKeys();
    keys.sort();
    // The whole list is compared, so an extra key fails as well as a missing one. EnableAnimation
    // is absent because it does not apply to textures; Bookmark is there, although empty, because
    // this kind has subfolders by default.
    EXPECT_EQ(keys, (QStringList{"Bookmark", "DefTextureDir", "EnableFastLoad", "EnableTooltips", "HasSubfolders", "Path",
                                 "PreviewHeight", "PreviewWidth", "ShowTitles", "SortBy"}));
    ini.endGroup();
    ini.beginGroup(QStringLiteral("Pictures Gallery"));
    EXPECT_FALSE(ini.childKeys().contains("EnableAnimation"));
    EXPECT_FALSE(ini.childKeys().contains("Bookmark")) << "no subfolders: no bookmark";
    // The group must be closed before the full keys below are read, or they would be looked up
    // inside the Pictures Gallery section.
    ini.endGroup();
    // The sort order is kept as text, not as its number: the default 1 for scenes is written as
    // Ascending Date.
    EXPECT_EQ(ini.value("Scenes Gallery/SortBy").toString(), QStringLiteral("Ascending Date"));
    EXPECT_EQ(ini.value("Scenes Gallery/EnableAnimation").toInt(), 1);
    EXPECT_EQ(ini.value("Shapes Gallery/NextShapeNumber").toInt(), 1);
    EXPECT_EQ(ini.value("ComponentsSection/DefObjectDir").toString(), QStringLiteral("User"));
}

TEST_F(GallerySettingsTest, ReadingTakesWhatTheProfileHolds)
{
    struct Case {
        const char* what;
        const char* section;
        const char* key;
        QVariant stored;
        int kind;
        std::function<bool(const CGallerySettings&)> check;
    };
    // Each case stores one value and checks one field. Sizes are held to 8 to 256, so -1 gives 8
    // and 70000 gives 256. Sort texts match in any letter case, and an unknown one leaves the
    // default. A value that does not apply to its kind is passed over even though the profile
    // holds it.
    const Case cases[] = {
        {"sort in other letter case", "Scenes Gallery", "SortBy", "dEsCeNdInG dAtE", kGalleryScenes,
         [](const CGallerySettings& s) { return s.SortBy == 2; }},
        {"sort by name", "Shapes Gallery", "SortBy", "NAME", kGalleryShapes,
         [](const CGallerySettings& s) { return s.SortBy == 0; }},
        {"unknown sort text keeps the default", "Scenes Gallery", "SortBy", "Size", kGalleryScenes,
         [](const CGallerySettings& s) { return s.SortBy == 1; }},
        {"animation not read for textures", "Texture Gallery", "EnableAnimation", 1, kGalleryTextures,
         [](const CGallerySettings& s) { return s.EnableAnimation == 0; }},
        {"animation not read for pictures", "Pictures Gallery", "EnableAnimation", 1, kGalleryPictures,
         [](const CGallerySettings& s) { return s.EnableAnimation == 0; }},
        {"animation read for movies", "Movies Gallery", "EnableAnimation", 0, kGalleryMovies,
         [](const CGallerySettings& s) { return s.EnableAnimation == 0; }},
        {"bookmark ignored without subfolders", "Pictures Gallery", "Bookmark", "Sea/", kGalleryPictures,
         [](const CGallerySettings& s) { return s.Bookmark.isEmpty(); }},
        {"bookmark read with subfolders", "Texture Gallery", "Bookmark", "Wood/", kGalleryTextures,
         [](const CGallerySettings& s) { return s.Bookmark == "Wood/"; }},
        {"width below the range", "Pictures Gallery", "PreviewWidth", -1, kGalleryPictures,
         [](const CGallerySettings& s) { return s.PreviewWidth == 8; }},
        {"height above the range", "Pictures Gallery", "PreviewHeight", 70000, kGalleryPictures,
         [](const CGallerySettings& s) { return s.PreviewHeight == 256; }},
        {"a flag of 7 reads as 1", "Pictures Gallery", "EnableFastLoad", 7, kGalleryPictures,
         [](const CGallerySettings& s) { return s.EnableFastLoad == 1; }},
        {"a backslashed path takes slashes", "Pictures Gallery", "Path", "/data\\art\\Pictures", kGalleryPictures,
         [](const CGallerySettings& s) { return s.Path == "/data/art/Pictures"; }},
        {"a drive letter path stays as written", "Pictures Gallery", "Path", "D:\\Art", kGalleryPictures,
         [](const CGallerySettings& s) { return s.Path == "D:\\Art"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the profile so that no key of an earlier case is left. The temporary object
        // writes the change when it is destroyed at the end of this statement.
        QSettings(m_app->GetProfileFilePath(), QSettings::IniFormat).clear();
        Store(c.section, c.key, c.stored);
        // Loading has to start from the defaults, not from the table's present values: the first
        // case leaves SortBy of the scenes at 2, and the third expects 1 again.
        LoadGallerySettings();
        EXPECT_TRUE(c.check(g_GallerySettings[c.kind]));
    }
}

TEST_F(GallerySettingsTest, BookmarkIsWrittenOnlyWithSubfolders)
{
    g_GallerySettings[kGalleryTextures].Bookmark = QStringLiteral("Wood/");
    // Set in memory only. Pictures have no subfolders by default, so saving must leave this one
    // out.
    g_GallerySettings[kGalleryPictures].Bookmark = QStringLiteral("Sea/");
    SaveGallerySettings();
    QSettings ini = Ini();
    EXPECT_EQ(ini.value("Texture Gallery/Bookmark").toString(), QStringLiteral("Wood/"));
    EXPECT_FALSE(ini.contains("Pictures Gallery/Bookmark"));
}

TEST_F(GallerySettingsTest, CopyKeepsTheBookmarkAndComparisonIgnoresIt)
{
    CGallerySettings a = g_GallerySettings[kGalleryTextures];
    a.Bookmark = QStringLiteral("Wood/");
    CGallerySettings b;
    b.Bookmark = QStringLiteral("Brick/");
    // Assignment copies the path but leaves the target's bookmark alone. The next checks show that
    // records differing just in the bookmark count as equal.
    b = a;
    EXPECT_EQ(b.Bookmark, QStringLiteral("Brick/"));
    EXPECT_EQ(b.Path, a.Path);
    EXPECT_TRUE(b == a);
    b.AnimationApplies = !a.AnimationApplies;
    EXPECT_TRUE(b == a) << "the kind's animation flag is not compared";
    b.SortBy = 2;
    EXPECT_FALSE(b == a);
    // Brings SortBy back in line, so that the path is the one compared field that differs below.
    b = a;
    b.Path += "x";
    EXPECT_FALSE(b == a) << "paths compare exactly";
}

// The Galleries page's rules: it edits copies, OK re-applies only the records that differ,
// Reset gives all six copies their defaults.
class GalleriesPageRulesTest : public GallerySettingsTest {
protected:
    // The array must hold one record for each kind, in the order of the global table.
    void Ok(CGallerySettings* copies)
    {
        for (int kind = 0; kind < kGalleryKindCount; ++kind) {
            if (copies[kind] == g_GallerySettings[kind])
                continue;
            // The table is updated before the bar is told, since ApplySettings takes no arguments
            // and the new values have to be in place by then. Bar is null for a kind without a
            // live bar.
            g_GallerySettings[kind] = copies[kind];
            if (g_GallerySettings[kind].Bar != nullptr)
                g_GallerySettings[kind].Bar->ApplySettings();
        }
    }
};

TEST_F(GalleriesPageRulesTest, OkAppliesOnlyChangedRecordsAndResetRestoresTheDefaults)
{
    m_temp.Put("Pics/Sea.bmp", "BM");
    // LiveBar writes the folder into the global table, so both bars are made before the copies are
    // taken. They are locals, and so are gone before TearDown resets the table and the
    // application.
    auto pictures = LiveBar(kGalleryPictures, Q(m_temp.Path("Pics")));
    auto scenes = LiveBar(kGalleryScenes, Q(m_temp.Path("Pics")));
    g_GallerySettings[kGalleryTextures].Bookmark = QStringLiteral("Wood/");

    CGallerySettings copies[kGalleryKindCount];
    for (int kind = 0; kind < kGalleryKindCount; ++kind)
        copies[kind] = g_GallerySettings[kind];
    EXPECT_EQ(copies[kGalleryPictures].Bar, pictures.get());
    copies[kGalleryPictures].SortBy = 2;
    // Kept to compare later: the same list pointer after Ok is the sign that the scenes bar was
    // left alone.
    CGalleryBox* scenesList = scenes->m_pList;
    Ok(copies);
    EXPECT_EQ(pictures->m_nSortBy, 2);
    EXPECT_EQ(scenes->m_pList, scenesList) << "an unchanged record is not re-applied";

    // Resets the copies alone; the table and the bars do not change until Ok runs. Pictures then
    // differ in path and sort order, so their bar is applied a second time.
    SetDefaultGallerySettings(copies);
    Ok(copies);
    EXPECT_EQ(g_GallerySettings[kGalleryPictures].Path, Program() + "Pictures");
    EXPECT_EQ(g_GallerySettings[kGalleryPictures].SortBy, 0);
    // The private program folder has no Pictures folder in it, so the bar drops its list and shows
    // a properties button.
    EXPECT_EQ(pictures->m_pList, nullptr) << "the default folder does not exist";
    EXPECT_NE(pictures->m_btnProperties, nullptr);
    // The bookmark was never part of the copies, as assignment skips it, so resetting them cannot
    // lose it.
    EXPECT_EQ(g_GallerySettings[kGalleryTextures].Bookmark, QStringLiteral("Wood/"));
    // The pointer has to survive the reset. Ok assigns the record first and then calls through its
    // Bar, so a null there would leave the window on its old folder.
    EXPECT_EQ(g_GallerySettings[kGalleryPictures].Bar, pictures.get());
}

} // namespace
} // namespace vireon::test
