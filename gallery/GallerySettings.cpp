/*
 * Holds the settings of the six gallery kinds and moves them between memory and the application's
 * profile. A constant table supplies each kind's folder, profile section and starting values.
 * Loading first fills the global records from that table and then lets each record read its own
 * section, so a missing key falls back to the default. Saving writes the same keys back, followed
 * by the default save categories and the next shape number, which sit in some of the same
 * sections. Without an application object nothing is read or written, and loading leaves the
 * table's defaults in place.
 */
#include "gallery/GallerySettings.h"

#include "platform/WinApp.h"
#include "platform/base/ProgramDir.h"

#include <algorithm>

CGallerySettings g_GallerySettings[kGalleryKindCount];
int g_NextShapeNumber = 1;
QString g_DefShapeDir = QStringLiteral("User");
QString g_DefObjectDir = QStringLiteral("User");
QString g_DefPictureDir = QStringLiteral("User");
QString g_DefTextureDir = QStringLiteral("User");
BOOL g_bGalleryDriveNotReady = FALSE;
// Atomic because the gallery worker thread raises and lowers it around its work while the window's
// thread reads it.
std::atomic<int32_t> g_nGalleryBusy{0};

namespace {

struct CKindDefaults {
    const char* folder;
    const char* section;
    BOOL subfolders;
    int32_t width;
    int32_t height;
    BOOL animationApplies;
    BOOL animation;
    BOOL fastLoad;
    BOOL tooltips;
    BOOL titles;
    int32_t sortBy;
};

// Indexed by GalleryKind, so the rows must keep the enum's order. The values are positional: the
// Textures row means subfolders on, 48 × 48 previews, no animation, fast load off, tooltips and
// titles on, sorted by name.
constexpr CKindDefaults kDefaults[kGalleryKindCount] = {
    {"Scenes", "Scenes Gallery", 0, 96, 96, 1, 1, 1, 1, 1, 1},
    {"Textures", "Texture Gallery", 1, 48, 48, 0, 0, 0, 1, 1, 0},
    {"Pictures", "Pictures Gallery", 0, 64, 64, 0, 0, 0, 1, 1, 0},
    {"Movies", "Movies Gallery", 0, 64, 64, 1, 1, 0, 1, 1, 0},
    {"Shapes", "Shapes Gallery", 1, 48, 48, 1, 1, 0, 1, 1, 1},
    {"Objects", "ComponentsSection", 1, 64, 64, 1, 1, 0, 1, 1, 0},
};

// The position is the SortBy value and the text is what the profile stores, so changing a text
// makes stored choices unrecognised on the next read.
constexpr const char* kSortNames[3] = {"Name", "Ascending Date", "Descending Date"};

// Any nonzero number becomes TRUE, so a stored 5 still compares equal to a flag set to TRUE in
// operator==.
BOOL ReadFlag(CWinApp* app, const char* section, const char* key, BOOL current)
{
    return app->GetProfileInt(section, key, current) != 0 ? TRUE : FALSE;
}

// The clamp applies to the fallback as well as to a stored number: 500 gives 256 and 3 gives 8.
int32_t ReadSize(CWinApp* app, const char* section, const char* key, int32_t current)
{
    return std::clamp(app->GetProfileInt(section, key, current), kMinPreviewSize, kMaxPreviewSize);
}

// A stored path written with "\" separators is taken with "/", except the drive-letter and
// network forms, which the bar recognises as written.
QString PathFromProfile(const QString& stored)
{
    // Only a backslash after the colon counts here: "C:\Art\Shapes" is returned untouched, while
    // "Art\Shapes" becomes "Art/Shapes".
    const bool driveLetter = stored.size() >= 3 && stored[1] == QLatin1Char(':') && stored[2] == QLatin1Char('\\');
    if (driveLetter || stored.startsWith(QLatin1String("\\\\")))
        return stored;
    QString path = stored;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

} // namespace

CGallerySettings& CGallerySettings::operator=(const CGallerySettings& other)
{
    if (this == &other)
        return *this;
    Path = other.Path;
    HasSubfolders = other.HasSubfolders;
    PreviewWidth = other.PreviewWidth;
    PreviewHeight = other.PreviewHeight;
    AnimationApplies = other.AnimationApplies;
    EnableAnimation = other.EnableAnimation;
    EnableFastLoad = other.EnableFastLoad;
    EnableTooltips = other.EnableTooltips;
    ShowTitles = other.ShowTitles;
    SortBy = other.SortBy;
    // Only the pointer is copied, so both records then refer to the same bar.
    Bar = other.Bar;
    return *this;
}

bool CGallerySettings::operator==(const CGallerySettings& other) const
{
    // Bar is compared by address, so records with equal options but different bars are unequal.
    return Path == other.Path && HasSubfolders == other.HasSubfolders && PreviewWidth == other.PreviewWidth
        && PreviewHeight == other.PreviewHeight && EnableAnimation == other.EnableAnimation
        && EnableFastLoad == other.EnableFastLoad && EnableTooltips == other.EnableTooltips
        && ShowTitles == other.ShowTitles && SortBy == other.SortBy && Bar == other.Bar;
}

void CGallerySettings::ReadProfile(const char* section)
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    Path = PathFromProfile(app->GetProfileString(section, "Path", Path));
    HasSubfolders = ReadFlag(app, section, "HasSubfolders", HasSubfolders);
    PreviewWidth = ReadSize(app, section, "PreviewWidth", PreviewWidth);
    PreviewHeight = ReadSize(app, section, "PreviewHeight", PreviewHeight);
    // AnimationApplies must already hold the kind's value, which SetDefaultGallerySettings puts
    // there before LoadGallerySettings calls this.
    if (AnimationApplies)
        EnableAnimation = ReadFlag(app, section, "EnableAnimation", EnableAnimation);
    EnableFastLoad = ReadFlag(app, section, "EnableFastLoad", EnableFastLoad);
    EnableTooltips = ReadFlag(app, section, "EnableTooltips", EnableTooltips);
    ShowTitles = ReadFlag(app, section, "ShowTitles", ShowTitles);
    // Read without a fallback: a missing or unknown text matches no name and SortBy keeps its
    // value, while "descending date" in any letter case gives 2.
    const QString sortBy = app->GetProfileString(section, "SortBy");
    for (int i = 0; i < 3; ++i)
        if (sortBy.compare(QLatin1String(kSortNames[i]), Qt::CaseInsensitive) == 0)
            SortBy = i;
    // Tests the flag just read from the profile, not the kind's default, so HasSubfolders has to
    // be read first.
    if (HasSubfolders)
        Bookmark = app->GetProfileString(section, "Bookmark");
}

void CGallerySettings::WriteProfile(const char* section) const
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    app->WriteProfileString(section, "Path", Path);
    app->WriteProfileInt(section, "HasSubfolders", HasSubfolders);
    app->WriteProfileInt(section, "PreviewWidth", PreviewWidth);
    app->WriteProfileInt(section, "PreviewHeight", PreviewHeight);
    if (AnimationApplies)
        app->WriteProfileInt(section, "EnableAnimation", EnableAnimation);
    app->WriteProfileInt(section, "EnableFastLoad", EnableFastLoad);
    app->WriteProfileInt(section, "EnableTooltips", EnableTooltips);
    app->WriteProfileInt(section, "ShowTitles", ShowTitles);
    // The check guards the index into kSortNames; a value outside 0..2 leaves the stored text as
    // it was.
    if (SortBy >= 0 && SortBy <= 2)
        app->WriteProfileString(section, "SortBy", kSortNames[SortBy]);
    if (HasSubfolders)
        app->WriteProfileString(section, "Bookmark", Bookmark);
}

const char* GalleryFolderName(int nKind)
{
    // An out-of-range kind, such as -1 or kGalleryKindCount, gives an empty text rather than a
    // null pointer.
    return nKind >= 0 && nKind < kGalleryKindCount ? kDefaults[nKind].folder : "";
}

const char* GallerySectionName(int nKind)
{
    return nKind >= 0 && nKind < kGalleryKindCount ? kDefaults[nKind].section : "";
}

// The argument must point to kGalleryKindCount records, since all of them are written.
void SetDefaultGallerySettings(CGallerySettings* pSettings)
{
    const QString programDir = QString::fromStdString(GetProgramDir());
    for (int kind = 0; kind < kGalleryKindCount; ++kind) {
        const CKindDefaults& d = kDefaults[kind];
        CGallerySettings& settings = pSettings[kind];
        // The two parts are joined with no separator between them, so the program folder's text
        // has to end with one.
        settings.Path = programDir + QLatin1String(d.folder);
        settings.HasSubfolders = d.subfolders;
        settings.PreviewWidth = d.width;
        settings.PreviewHeight = d.height;
        settings.AnimationApplies = d.animationApplies;
        settings.EnableAnimation = d.animation;
        settings.EnableFastLoad = d.fastLoad;
        settings.EnableTooltips = d.tooltips;
        settings.ShowTitles = d.titles;
        settings.SortBy = d.sortBy;
    }
}

void LoadGallerySettings()
{
    // Must come before the reads: ReadProfile takes the current values as fallbacks and relies on
    // AnimationApplies being set.
    SetDefaultGallerySettings(g_GallerySettings);
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    for (int kind = 0; kind < kGalleryKindCount; ++kind)
        g_GallerySettings[kind].ReadProfile(kDefaults[kind].section);
    // These globals are not reset by the defaults above, so a missing key keeps whatever they
    // hold, at first "User" and 1. The section names must match those in kDefaults to stay beside
    // the kind's other keys.
    g_DefShapeDir = app->GetProfileString("Shapes Gallery", "DefShapeDir", g_DefShapeDir);
    g_NextShapeNumber = app->GetProfileInt("Shapes Gallery", "NextShapeNumber", g_NextShapeNumber);
    g_DefObjectDir = app->GetProfileString("ComponentsSection", "DefObjectDir", g_DefObjectDir);
    g_DefPictureDir = app->GetProfileString("Pictures Gallery", "DefPictureDir", g_DefPictureDir);
    g_DefTextureDir = app->GetProfileString("Texture Gallery", "DefTextureDir", g_DefTextureDir);
}

void SaveGallerySettings()
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    for (int kind = 0; kind < kGalleryKindCount; ++kind)
        g_GallerySettings[kind].WriteProfile(kDefaults[kind].section);
    app->WriteProfileString("Shapes Gallery", "DefShapeDir", g_DefShapeDir);
    app->WriteProfileInt("Shapes Gallery", "NextShapeNumber", g_NextShapeNumber);
    app->WriteProfileString("ComponentsSection", "DefObjectDir", g_DefObjectDir);
    app->WriteProfileString("Pictures Gallery", "DefPictureDir", g_DefPictureDir);
    app->WriteProfileString("Texture Gallery", "DefTextureDir", g_DefTextureDir);
}
