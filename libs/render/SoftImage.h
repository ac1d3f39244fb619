// Texture pictures of our plug-in: the image source (id 2) and the picture it keeps.
#pragma once

#include "libs/render/RenderPlugin.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// A picture as the rasteriser samples it: texels as 0x00RRGGBB, row 0 the bottom row (v = 0).
// Never changed once made, so materials and renderers on any thread share it.
struct CSoftPicture {
    int width = 0;
    int height = 0;
    int sourceBits = 0; // the bit count the picture came in: its precision for colour keys
    std::vector<uint32_t> texels;

    // The texel value a colour (0x00RRGGBB) has in this picture's precision: 16-bit pictures
    // keep 5-6-5 levels, so the colour is taken to them with rounding and widened again.
    uint32_t KeyOf(uint32_t rgb) const;
};

// Reads an image by the program's conventions: 8 bits index the colour table (colours used 0
// means 256; at most 256 entries; larger indexes give black), 16 bits are 5-6-5, 24 bits B, G, R
// and 32 bits B, G, R, x; rows are bottom-up and padded to 4 bytes, a negative height means
// top-down rows. Null for any other depth, a size of 0 or less, sizes whose byte count overflows
// or cannot be allocated, or null bits.
std::shared_ptr<const CSoftPicture> ReadSoftPicture(const void* bits, int width, int height, int bitCount,
                                                    const void* colorTable, int colorsUsed);

// Widens a 5-6-5 value to 0x00RRGGBB (each level's top bits repeated into the low bits).
uint32_t Widen565(uint16_t value);
// Narrows 0x00RRGGBB to 5-6-5, each channel to the nearest of its 32 or 64 levels.
uint16_t Narrow565(uint32_t rgb);

// The most texels a picture may have.
inline constexpr int64_t kMaxPictureTexels = int64_t(1) << 26;

class CSoftImageSource final : public CPluginImageSource, public std::enable_shared_from_this<CSoftImageSource> {
public:
    static CSoftImageSource* Create();

    void Destroy() override;
    void SetRequestCallback(RenderRequestCallback callback, void* entry) override;
    void SetImage(const void* bits, int width, int height, int bitCount, const void* colorTable,
                  int colorsUsed) override;
    void ShareImage(CPluginImageSource* other) override;

    // The picture to show: this source's own, or, after ShareImage, the other source's current
    // one. Without a picture, the source that should have one is asked for it through its
    // callback (once while the answer is outstanding), and null is answered.
    std::shared_ptr<const CSoftPicture> GetPicture();

    // The depth our plug-in asks for.
    static constexpr int kRequestDepth = 24;
    // The longest chain of shared sources followed.
    static constexpr int kMaxShareDepth = 16;

private:
    template <class T>
    friend T* AdoptSelf(T* raw);
    CSoftImageSource() = default;

    // The end of the sharing chain and its picture (null when it has none).
    std::shared_ptr<CSoftImageSource> Resolve(std::shared_ptr<const CSoftPicture>& picture);

    std::shared_ptr<CSoftImageSource> m_self;
    std::mutex m_lock;
    RenderRequestCallback m_callback = nullptr;
    void* m_entry = nullptr;
    bool m_requested = false;
    std::shared_ptr<const CSoftPicture> m_picture;
    std::shared_ptr<CSoftImageSource> m_sharedFrom; // set by ShareImage until the next SetImage
};
