/*
 * Carries pictures between CDib and the clipboard by way of QMimeData and QImage. Copying turns
 * the bitmap into mime data and hands that over; pasting goes through kPastedImageTypes in order,
 * then tries a plain image. The work is done by functions on mime data, which the clipboard
 * functions wrap, and failures come back as false or null.
 */
#include "platform/ClipboardImage.h"

#include "model/PastedImage.h"
#include "platform/DrawDib.h"

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>

#include <cstring>
#include <memory>
#include <new>

bool ImageToDib(const QImage& image, CDib& out16, int nMaxSide)
{
    if (image.isNull() || image.width() > nMaxSide || image.height() > nMaxSide)
        return false;
    try {
        const QImage rgb = image.convertToFormat(QImage::Format_BGR888);
        if (rgb.isNull())
            return false;
        CDib decoded;
        if (!decoded.Create(24, rgb.width(), rgb.height()))
            return false;
        const int h = rgb.height();
        const size_t row = decoded.GetRowLength();
        // BGR888 has the byte order of a 24-bit bitmap, whose rows are stored bottom up: with 3
        // rows, image row 0 goes to row 2. Only the pixel bytes are copied, since a row may end in
        // padding.
        for (int y = 0; y < h; ++y)
            std::memcpy(decoded.GetBits() + static_cast<size_t>(h - 1 - y) * row, rgb.constScanLine(y),
                        static_cast<size_t>(rgb.width()) * 3);
        CDib converted;
        if (!converted.ConvertFrom(decoded, 16))
            return false;
        // Swapped in only after the steps above have worked, so a failure leaves out16 as it was.
        out16.Swap(converted);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

QMimeData* MakeImageMimeData(const CDib& dib)
{
    try {
        CDib copy;
        if (dib.GetBits() == nullptr || !copy.ConvertFrom(dib, 24))
            return nullptr;
        const std::vector<uint8_t> bmp = MakeBmpFileBytes(copy);
        const QImage image = DibToImage(copy);
        if (bmp.empty() || image.isNull())
            return nullptr;
        auto data = std::make_unique<QMimeData>();
        data->setData(QStringLiteral("image/bmp"),
                      QByteArray(reinterpret_cast<const char*>(bmp.data()), static_cast<qsizetype>(bmp.size())));
        data->setImageData(image);
        // The caller owns the result from here; until now an exception would have freed it.
        return data.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool PutClipboardImage(const CDib& dib)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr)
        return false;
    QMimeData* data = MakeImageMimeData(dib);
    if (data == nullptr)
        return false;
    // QClipboard takes ownership, so data is not deleted here.
    clipboard->setMimeData(data);
    return true;
}

bool MimeDataOffersImage(const QMimeData* data)
{
    if (data == nullptr)
        return false;
    // Looks through the same list as ReadMimeDataImage, so both accept the same forms; true does
    // not promise that the picture can be read.
    for (std::string_view type : kPastedImageTypes)
        if (data->hasFormat(QString::fromLatin1(type.data(), static_cast<qsizetype>(type.size()))))
            return true;
    return data->hasImage();
}

bool ClipboardOffersImage()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard != nullptr && MimeDataOffersImage(clipboard->mimeData());
}

bool ReadMimeDataImage(const QMimeData* data, CDib& out, int nMaxSide)
{
    if (data == nullptr)
        return false;
    for (std::string_view type : kPastedImageTypes) {
        const QString name = QString::fromLatin1(type.data(), static_cast<qsizetype>(type.size()));
        if (!data->hasFormat(name))
            continue;
        // Has to outlive the call below, which gets a pointer into it.
        const QByteArray bytes = data->data(name);
        // The first form offered decides: a malformed one is not read through another.
        return ReadPastedImage(type, {reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())},
                               nMaxSide, out);
    }
    if (data->hasImage())
        return ImageToDib(qvariant_cast<QImage>(data->imageData()), out, nMaxSide);
    return false;
}

bool ReadClipboardImage(CDib& out, int nMaxSide)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard != nullptr && ReadMimeDataImage(clipboard->mimeData(), out, nMaxSide);
}
