#pragma once

#include "platform/WinTypes.h"

#include <QtCore/QString>

#include <atomic>
#include <cstdint>

class CGalleryBar;

// The gallery kinds: the index of a gallery's settings record, the kind byte of its preview
// files and, plus 1, the drag kind of its items.
enum GalleryKind {
    kGalleryScenes,
    kGalleryTextures,
    kGalleryPictures,
    kGalleryMovies,
    kGalleryShapes,
    kGalleryObjects,
    kGalleryKindCount,
};

// The range the sizes read from the profile are kept in (the Galleries page's range).
inline constexpr int kMinPreviewSize = 8;
inline constexpr int kMaxPreviewSize = 256;

// The settings of one gallery kind.
struct CGallerySettings {
    QString Path;
    QString Bookmark;  // the category shown when the bar last closed, relative, ending with "/"
    BOOL HasSubfolders = FALSE;
    int32_t PreviewWidth = 0;
    int32_t PreviewHeight = 0;
    BOOL AnimationApplies = FALSE;  // fixed per kind, never stored
    BOOL EnableAnimation = FALSE;
    BOOL EnableFastLoad = FALSE;
    BOOL EnableTooltips = FALSE;
    BOOL ShowTitles = FALSE;
    int32_t SortBy = 0;  // 0 name, 1 ascending date, 2 descending date
    CGalleryBar* Bar = nullptr;

    CGallerySettings() = default;
    CGallerySettings(const CGallerySettings& other) = default;
    // Copies every field except the bookmark.
    CGallerySettings& operator=(const CGallerySettings& other);
    // Compares everything but the animation flag of the kind and the bookmark.
    bool operator==(const CGallerySettings& other) const;

    // One profile section. Reading keeps the current value for a missing key, clamps the
    // preview sizes to 8..256 and reads flags as 0 or 1.
    void ReadProfile(const char* section);
    void WriteProfile(const char* section) const;
};

// The six records, one per kind.
extern CGallerySettings g_GallerySettings[kGalleryKindCount];

// The kind's folder name under the program folder ("Scenes", "Textures", ...) and its profile
// section.
const char* GalleryFolderName(int nKind);
const char* GallerySectionName(int nKind);

// Each record's kind defaults: the program folder followed by the kind's folder name, and the
// kind's flags. Bookmark and bar stay as they were.
void SetDefaultGallerySettings(CGallerySettings* pSettings);

// The gallery settings, fourth in the settings order: the six sections, then the default save
// categories and the next shape number.
void LoadGallerySettings();
void SaveGallerySettings();

// Read and updated in memory by the features that save into the galleries.
extern int g_NextShapeNumber;
extern QString g_DefShapeDir;
extern QString g_DefObjectDir;
extern QString g_DefPictureDir;
extern QString g_DefTextureDir;

// Set by a gallery whose folder lies on a drive that is not ready or on a network path; the
// idle pass asks Retry/Cancel and clears it.
extern BOOL g_bGalleryDriveNotReady;
// The preview builds and animation preparations under way in all galleries.
extern std::atomic<int32_t> g_nGalleryBusy;
