// Arbitrary bytes as a file in a picture, texture or movie gallery: the thumbnail reader reads
// it, fits it into the preview and stretches it. It either refuses the file or gives an image
// within the box, each side at least one pixel, with the file's own size in the item data.

#include "gallery/PictureBar.h"

#include <QtCore/QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        char name[] = "/tmp/vireon-gallery-picture-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        return std::string(name);
    }();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    if (size > 0)
        std::fwrite(data, 1, size, file);
    std::fclose(file);
    for (const QSize box : {QSize(64, 64), QSize(48, 48), QSize(1, 1)}) {
        PictureItemData item;
        const QImage thumbnail = ReadStretchedImage(QString::fromStdString(path), box, true, &item);
        if (thumbnail.isNull())
            continue;
        if (thumbnail.width() < 1 || thumbnail.height() < 1 || thumbnail.width() > box.width()
            || thumbnail.height() > box.height())
            std::abort();
        if (item.nWidth <= 0 || item.nHeight <= 0)
            std::abort();
        if (FitImageSize(item.nWidth, item.nHeight, box.width(), box.height()) != thumbnail.size())
            std::abort();
    }
    std::remove(path.c_str());
    return 0;
}
