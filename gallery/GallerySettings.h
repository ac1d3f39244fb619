#pragma once

#include "platform/WinTypes.h"

#include <QtCore/QString>

#include <cstdint>

class CGalleryBar;

// The gallery kinds.
enum GalleryKind {
    kGalleryScenes,
    kGalleryTextures,
    kGalleryPictures,
    kGalleryMovies,
    kGalleryShapes,
    kGalleryObjects,
    kGalleryKindCount,
};

// The settings of one gallery kind.
struct CGallerySettings {
    QString Path;
    QString Bookmark;
    BOOL HasSubfolders = FALSE;
    int32_t PreviewWidth = 64;
    int32_t PreviewHeight = 64;
    BOOL AnimationApplicable = FALSE;
    BOOL EnableAnimation = FALSE;
    BOOL EnableFastLoad = FALSE;
    BOOL EnableTooltips = TRUE;
    BOOL ShowTitles = TRUE;
    int32_t SortBy = 0;  // 0 name, 1 ascending date, 2 descending date
    CGalleryBar* pOwnerBar = nullptr;

    CGallerySettings() = default;
    CGallerySettings(const CGallerySettings& other) = default;
    // Copies every field except the bookmark.
    CGallerySettings& operator=(const CGallerySettings& other);
    // Compares everything but the animation-applicable flag and the bookmark.
    bool operator==(const CGallerySettings& other) const;
};

// The six records, one per kind.
extern CGallerySettings g_GallerySettings[kGalleryKindCount];

// Each record's kind defaults: the program folder followed by the kind's folder name, and the
// kind's flags. Bookmark and owner bar stay as they were.
void SetDefaultGallerySettings(CGallerySettings* pSettings);

// The gallery settings, fourth in the settings order. Stand-in: the records take their
// defaults; the shape and object folders of the saving dialogs are read and written.
void LoadGallerySettings();
void SaveGallerySettings();

// Set by a gallery's folder check when the folder's drive or share cannot be reached; the idle
// pass asks the user to make it ready (and clears it).
extern BOOL g_bGalleryDriveNotReady;

// Read and updated in memory by the shape- and object-saving dialogs.
extern int g_nNextShapeNumber;
extern QString g_strDefShapeDir;
extern QString g_strDefObjectDir;
