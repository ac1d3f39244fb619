/*
 * Turns a gallery preview image, with an optional item record after it, into the bytes of a
 * preview file and back, checks a file's header for its kind, and creates the folders a file
 * needs. Encoder and decoder share one layout and must change in step: header, colour masks, pixel
 * rows from the bottom up, the background mask of a two-state preview, then the item record. The
 * decoder gives a null image when the header does not match the requested format or the data is
 * too short, and it repaints a two-state background in the colours the caller passes.
 */
#include "gallery/GalleryPreviewFile.h"

#include "platform/base/BinaryIo.h"
#include "platform/base/UserException.h"

#include <QtCore/QFile>

#include <filesystem>
#include <system_error>

namespace {

// IsOwnPreviewFile spells these four characters out again, so both places must change together.
constexpr uint8_t kMagic[4] = {'H', 'G', 'P', 'I'};
constexpr uint32_t kRedMask = 0x00FF0000;
constexpr uint32_t kGreenMask = 0x0000FF00;
constexpr uint32_t kBlueMask = 0x000000FF;
// Bytes taken by the three 32-bit colour masks that follow the sizes.
constexpr int kMaskTableSize = 12;

uint64_t ImageRowBytes(int width)
{
    return (static_cast<uint64_t>(kPreviewFileBits) * static_cast<uint64_t>(width) + 31) / 32 * 4;
}

uint64_t MaskRowBytes(int width)
{
    // Rounds one bit per pixel up to whole 32-bit words: width 32 gives 4 bytes, width 33 gives 8.
    return (static_cast<uint64_t>(width) + 31) / 32 * 4;
}

} // namespace

std::optional<std::vector<uint8_t>> EncodePreviewFile(const CPreviewFormat& format, const QImage& preview,
                                                      const PreviewItemWriter* pItemWriter)
{
    if (preview.isNull())
        return std::nullopt;
    const int w = preview.width();
    const int h = format.bTwoState ? preview.height() / 2 : preview.height();
    // The sizes are stored in 16 bits, so larger ones are refused rather than cut off.
    if (w < 1 || h < 1 || w > 0xFFFF || h > 0xFFFF || format.sizePreview.width() > 0xFFFF
        || format.sizePreview.height() > 0xFFFF)
        return std::nullopt;
    const QImage image = preview.convertToFormat(QImage::Format_RGB32);

    CBinaryWriter out;
    out.WriteBytes(kMagic, sizeof kMagic);
    out.WriteU16(kPreviewFileVersion);
    out.WriteU8(static_cast<uint8_t>(format.nKind));
    out.WriteU8(kPreviewFileBits);
    out.WriteU16(static_cast<uint16_t>(format.sizePreview.width()));
    out.WriteU16(static_cast<uint16_t>(format.sizePreview.height()));
    out.WriteU16(static_cast<uint16_t>(w));
    out.WriteU16(static_cast<uint16_t>(h));
    out.WriteU32(kRedMask);
    out.WriteU32(kGreenMask);
    out.WriteU32(kBlueMask);

    // A two-state preview is stored as its normal half with the background made black, and the
    // mask of the background: the pixels where the two states differ.
    std::vector<uint8_t> mask;
    if (format.bTwoState)
        mask.assign(static_cast<size_t>(MaskRowBytes(w) * static_cast<uint64_t>(h)), 0);
    for (int row = h - 1; row >= 0; --row) {
        const auto* normal = reinterpret_cast<const QRgb*>(image.constScanLine(row));
        // The selected state lies h rows below the normal one in the same image.
        const auto* selected = format.bTwoState ? reinterpret_cast<const QRgb*>(image.constScanLine(row + h)) : nullptr;
        // Mask rows follow the file order of the pixels: the bottom image row goes to mask row 0.
        const size_t maskRow = static_cast<size_t>(h - 1 - row) * MaskRowBytes(w);
        for (int x = 0; x < w; ++x) {
            uint32_t pixel = normal[x] & 0x00FFFFFF;
            if (selected != nullptr && ((selected[x] & 0x00FFFFFF) != pixel)) {
                pixel = 0;
                // The leftmost pixel of a byte has the highest bit: x = 10 sets 0x20 in byte 1.
                mask[maskRow + static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
            out.WriteU32(pixel);
        }
    }
    out.WriteBytes(mask.data(), mask.size());
    if (pItemWriter != nullptr && *pItemWriter)
        (*pItemWriter)(out);
    return out.TakeBytes();
}

QImage DecodePreviewFile(const CPreviewFormat& format, std::span<const uint8_t> bytes,
                         const PreviewItemReader* pItemReader)
{
    try {
        CBinaryReader in(bytes);
        uint8_t magic[4];
        in.ReadBytes(magic, sizeof magic);
        // Each operand reads the next header field, so their order is the file's order.
        if (std::memcmp(magic, kMagic, sizeof magic) != 0 || in.ReadU16() != kPreviewFileVersion
            || in.ReadU8() != format.nKind || in.ReadU8() != kPreviewFileBits)
            return {};
        const int previewWidth = in.ReadU16();
        const int previewHeight = in.ReadU16();
        const int w = in.ReadU16();
        const int h = in.ReadU16();
        if (previewWidth != format.sizePreview.width() || previewHeight != format.sizePreview.height())
            return {};
        // The picture may be smaller than the preview size but not larger.
        if (w < 1 || h < 1 || w > previewWidth || h > previewHeight)
            return {};
        // Everything the image needs must be in the file before anything is allocated.
        const uint64_t needed = kMaskTableSize + ImageRowBytes(w) * static_cast<uint64_t>(h)
                              + (format.bTwoState ? MaskRowBytes(w) * static_cast<uint64_t>(h) : 0);
        if (needed > in.Remaining())
            return {};
        if (in.ReadU32() != kRedMask || in.ReadU32() != kGreenMask || in.ReadU32() != kBlueMask)
            return {};

        QImage image(w, format.bTwoState ? 2 * h : h, QImage::Format_RGB32);
        if (image.isNull())
            return {};
        for (int row = h - 1; row >= 0; --row) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
            for (int x = 0; x < w; ++x)
                line[x] = 0xFF000000u | (in.ReadU32() & 0x00FFFFFF);
        }
        if (format.bTwoState) {
            const QRgb window = format.colorWindow.rgb() & 0x00FFFFFF;
            const QRgb highlight = format.colorHighlight.rgb() & 0x00FFFFFF;
            const uint64_t rowBytes = MaskRowBytes(w);
            std::vector<uint8_t> mask = in.ReadByteVector(static_cast<size_t>(rowBytes * static_cast<uint64_t>(h)));
            for (int row = h - 1; row >= 0; --row) {
                auto* top = reinterpret_cast<QRgb*>(image.scanLine(row));
                auto* bottom = reinterpret_cast<QRgb*>(image.scanLine(row + h));
                const size_t maskRow = static_cast<size_t>(h - 1 - row) * rowBytes;
                for (int x = 0; x < w; ++x) {
                    const bool background = mask[maskRow + static_cast<size_t>(x / 8)] & (0x80 >> (x % 8));
                    bottom[x] = top[x];
                    if (background) {
                        // The background was stored as black, so OR puts in exactly the colour
                        // wanted now, whatever colours were in use at encoding.
                        top[x] |= window;
                        bottom[x] |= highlight;
                    }
                }
            }
        }
        if (pItemReader != nullptr && *pItemReader) {
            // The item record gets a reader of its own that starts at the record and ends with the
            // file. A CUserException thrown by the callback discards the image too.
            std::span<const uint8_t> rest = bytes.subspan(in.Position());
            CBinaryReader record(rest);
            (*pItemReader)(record);
        }
        return image;
    } catch (const CUserException&) {
        return {};
    }
}

bool IsOwnPreviewFile(const QString& path, int nKind)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Seven bytes hold the magic, the version with its low byte first, and the kind.
    const QByteArray head = file.read(7);
    return head.size() == 7 && head.startsWith("HGPI") && static_cast<uint8_t>(head[4]) == (kPreviewFileVersion & 0xFF)
        && static_cast<uint8_t>(head[5]) == (kPreviewFileVersion >> 8) && static_cast<uint8_t>(head[6]) == nKind;
}

bool EnsureFolderExists(const QString& path)
{
    namespace fs = std::filesystem;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return false;
    // Cut at each "/" from the end until the text left names something that exists.
    std::vector<QString> missing;
    // What follows the last slash is taken as a file name and is not created.
    QString head = path.left(slash);
    std::error_code ec;
    // For "/a/b/f" with neither folder present, head goes from "/a/b" to "/a" and then to empty,
    // which ends the walk at the root.
    while (!head.isEmpty() && !fs::exists(fs::path(head.toStdString()), ec)) {
        missing.push_back(head);
        const qsizetype previous = head.lastIndexOf(QLatin1Char('/'));
        if (previous < 0)
            return false;
        head = head.left(previous);
    }
    if (head.isEmpty() && slash != 0 && !missing.empty() && !path.startsWith(QLatin1Char('/')))
        return false;
    // The deepest folder was pushed first, so the reverse walk makes parents before children.
    // create_directory also returns false for a folder that already exists, so is_directory
    // decides whether that is a failure.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (!fs::create_directory(fs::path(it->toStdString()), ec) && !fs::is_directory(fs::path(it->toStdString()), ec))
            return false;
    return true;
}
