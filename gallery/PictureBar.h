#pragma once

#include "gallery/GalleryBar.h"

#include <QtCore/QStringList>

#include <cstdint>
#include <string_view>


// The item data of the flat-image galleries, also the 12-byte record of their preview files:
// the image's size and the file's own bits per pixel.
struct PictureItemData {
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    int32_t nBitCount = 0;
};

// The size of an image fitted into a box keeping its proportions, each side at least 1; an
// empty size for an image without width or height.
QSize FitImageSize(int nWidth, int nHeight, int nBoxWidth, int nBoxHeight);
// "W x H, N colors" for the size and bit count.
QString PictureInfoText(int nWidth, int nHeight, int nBitCount);
// The frame number at the end of a name without its extension: the last two characters while
// they are digits, then further zeros before them ("Walk001" 001, "Walk12" 12, "Walk100" 00).
QString MovieFrameField(const QString& stem);
// Compares two runs of digits as numbers of any length: negative, 0 or positive.
int CompareDigitRuns(std::u16string_view a, std::u16string_view b);
// The names (each ended by "\n") reduced to one entry per movie: per prefix the frame with the
// smallest number, the first of equal ones. Names without a frame number are dropped.
void GroupMovieFrames(QString& names);
// Reads an image file at 24 bits and stretches it (nearest pixel centres) into an RGB32 image
// of the size; with bFit the size is first fitted to the image's proportions. A null image
// when it cannot be read; the item data gets the file's size and depth.
QImage ReadStretchedImage(const QString& path, QSize size, bool bFit, PictureItemData* pData);

class CPictureBar : public CGalleryBar {
public:
    explicit CPictureBar(int nKind = kGalleryPictures);
    ~CPictureBar() override;

    BOOL IsGalleryFile(const QString& fileName) override;
    void* AllocItemData() override;
    void FreeItemData(void* pData) override;
    QImage MakeThumbnail(const QString& path, int nWidth, int nHeight, void* pData, const QImage& old,
                         BOOL* pWriteFile) override;
    QString GetItemInfo(void* pData) override;
    void SerializeItemData(void* pData, CBinaryReader* pLoad, CBinaryWriter* pStore) override;
    void ItemChanged(const QString& path) override;
    void OpenItem(void* pData, const QString& path) override;
};

class CTextureBar : public CPictureBar {
public:
    CTextureBar();
    ~CTextureBar() override;
    void SetCurrentItem(CGalleryItem* pItem) override;
};

class CMoviesBar : public CPictureBar {
public:
    CMoviesBar();
    ~CMoviesBar() override;

    void PostScan(QString& names) override;
    void MakeDisplayName(QString& name) override;
    void AdjustPath(QString& path) override;
    int StartPreview() override;
    void StopPreview() override;
    BOOL AnimatePreview(int nFrame, QImage* pFrames, const QRect& rect) override;
    void OpenItem(void* pData, const QString& path) override;

    // The frame files of a movie's entry in frame order; with bInterruptible the search ends
    // when the worker stops or another entry is wanted. FALSE when none was found.
    BOOL CollectFrames(QStringList& frames, const QString& path, BOOL bInterruptible);

    // The frame paths of the movie being animated.
    QStringList Frames;
};
