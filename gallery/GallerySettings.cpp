#include "gallery/GallerySettings.h"

#include "platform/WinApp.h"
#include "platform/base/ProgramDir.h"

CGallerySettings g_GallerySettings[kGalleryKindCount];
BOOL g_bGalleryDriveNotReady = FALSE;
int g_nNextShapeNumber = 1;
QString g_strDefShapeDir;
QString g_strDefObjectDir = QStringLiteral("User");

CGallerySettings& CGallerySettings::operator=(const CGallerySettings& other)
{
    if (this == &other)
        return *this;
    const QString bookmark = Bookmark;
    Path = other.Path;
    HasSubfolders = other.HasSubfolders;
    PreviewWidth = other.PreviewWidth;
    PreviewHeight = other.PreviewHeight;
    AnimationApplicable = other.AnimationApplicable;
    EnableAnimation = other.EnableAnimation;
    EnableFastLoad = other.EnableFastLoad;
    EnableTooltips = other.EnableTooltips;
    ShowTitles = other.ShowTitles;
    SortBy = other.SortBy;
    pOwnerBar = other.pOwnerBar;
    Bookmark = bookmark;
    return *this;
}

bool CGallerySettings::operator==(const CGallerySettings& other) const
{
    return Path == other.Path && HasSubfolders == other.HasSubfolders && PreviewWidth == other.PreviewWidth
        && PreviewHeight == other.PreviewHeight && EnableAnimation == other.EnableAnimation
        && EnableFastLoad == other.EnableFastLoad && EnableTooltips == other.EnableTooltips
        && ShowTitles == other.ShowTitles && SortBy == other.SortBy && pOwnerBar == other.pOwnerBar;
}

void SetDefaultGallerySettings(CGallerySettings* pSettings)
{
    static const char* const folders[kGalleryKindCount] = {"Scenes", "Textures", "Pictures", "Movies", "Shapes", "Objects"};
    const QString programDir = QString::fromStdString(GetProgramDir());
    for (int kind = 0; kind < kGalleryKindCount; ++kind) {
        CGallerySettings& settings = pSettings[kind];
        settings.Path = programDir + QLatin1String(folders[kind]);
        settings.HasSubfolders = TRUE;
        settings.PreviewWidth = 64;
        settings.PreviewHeight = 64;
        settings.AnimationApplicable = kind == kGalleryMovies;
        settings.EnableAnimation = kind == kGalleryMovies;
        settings.EnableFastLoad = FALSE;
        settings.EnableTooltips = TRUE;
        settings.ShowTitles = TRUE;
        settings.SortBy = 0;
    }
}

void LoadGallerySettings()
{
    SetDefaultGallerySettings(g_GallerySettings);
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    g_nNextShapeNumber = app->GetProfileInt("Shapes Gallery", "NextShapeNumber", 1);
    g_strDefShapeDir = app->GetProfileString("Shapes Gallery", "DefShapeDir");
    g_strDefObjectDir = app->GetProfileString("ComponentsSection", "DefObjectDir", QStringLiteral("User"));
}

void SaveGallerySettings()
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    app->WriteProfileInt("Shapes Gallery", "NextShapeNumber", g_nNextShapeNumber);
    app->WriteProfileString("Shapes Gallery", "DefShapeDir", g_strDefShapeDir);
    app->WriteProfileString("ComponentsSection", "DefObjectDir", g_strDefObjectDir);
}
