#pragma once

// The gallery preview file ("gpi"): one item's preview image and the kind's information record,
// kept beside the item so that the next scan reads it instead of building the preview again.
//
// Layout, little-endian: "HGPI", version 0x0200, kind byte, bits per pixel (32), the gallery's
// preview width and height, the image's width W and height H (16 bytes); the three colour masks
// red, green, blue; H rows of W 32-bit pixels, bottom row first; for two-state galleries H rows
// of a 1-bit mask (bit set = background), bottom row first, each padded to 4 bytes; then the
// kind's item record.

#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtCore/QSize>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class CBinaryReader;
class CBinaryWriter;

inline constexpr uint16_t kPreviewFileVersion = 0x0200;
inline constexpr int kPreviewFileBits = 32;
inline constexpr int kPreviewHeaderSize = 16;

// What a preview file must match: the gallery's kind and preview size, whether its previews
// carry a selected state below the normal one, and the colours that the two states' backgrounds
// take when a file is read.
struct CPreviewFormat {
    int nKind = 0;
    QSize sizePreview;
    bool bTwoState = false;
    QColor colorWindow;
    QColor colorHighlight;
};

// The kind's item record: the writer appends it, the reader takes it from a reader limited to
// the bytes left in the file (a short record throws, which refuses the file).
using PreviewItemWriter = std::function<void(CBinaryWriter&)>;
using PreviewItemReader = std::function<void(CBinaryReader&)>;

// The file's bytes for a preview image (W × H, or W × 2H in two-state galleries); nothing when
// the image is null or does not fit the header's fields.
std::optional<std::vector<uint8_t>> EncodePreviewFile(const CPreviewFormat& format, const QImage& preview,
                                                      const PreviewItemWriter* pItemWriter);
// The preview image of a file's bytes, or a null image when the file is refused: short, another
// magic, version, kind, preview size or depth, an image larger than the preview, rows or mask
// cut short, or a short item record.
QImage DecodePreviewFile(const CPreviewFormat& format, std::span<const uint8_t> bytes,
                         const PreviewItemReader* pItemReader);

// Whether the first bytes are a preview file of this program for the kind (magic, version and
// kind byte); the purge deletes only such files.
bool IsOwnPreviewFile(const QString& path, int nKind);

// Creates every missing folder of the path up to its last "/"; the part after it is never
// created. FALSE when no folder of the path exists at all or one cannot be created.
bool EnsureFolderExists(const QString& path);
