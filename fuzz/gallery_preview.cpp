// Arbitrary bytes as a gallery preview file: the reader is run for a one-state and a two-state
// gallery of 16 × 12 previews, with a kind's 12-byte item record, the 3D galleries' 20-byte
// scene record, and the shapes' record followed by the stored description. It must refuse what
// it cannot read, allocate only what the file's checked size allows, and leak nothing.

#include "gallery/GalleryPreviewFile.h"
#include "gallery/ScenePreview.h"
#include "model/ShapeDescription.h"
#include "platform/base/BinaryIo.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    const PreviewItemReader record = [](CBinaryReader& in) {
        for (int i = 0; i < 3; ++i)
            in.ReadU32();
    };
    const PreviewItemReader sceneRecord = [](CBinaryReader& in) {
        SceneItemData item;
        ReadSceneItemRecord(item, in);
    };
    const PreviewItemReader shapeRecord = [](CBinaryReader& in) {
        ShapeItemData item;
        ReadSceneItemRecord(item, in);
        item.pShape->Serialize(in);
    };
    for (bool twoState : {false, true}) {
        for (const auto& [kind, reader] : {std::pair{0, &record}, {2, &record}, {0, &sceneRecord}, {4, &shapeRecord}}) {
            const CPreviewFormat format{kind, QSize(16, 12), twoState, QColor(255, 255, 255), QColor(0, 0, 128)};
            const QImage image = DecodePreviewFile(format, bytes, reader);
            if (image.isNull())
                continue;
            // What was read fits the gallery's preview.
            if (image.width() > 16 || image.height() > (twoState ? 24 : 12))
                std::abort();
        }
    }
    return 0;
}
