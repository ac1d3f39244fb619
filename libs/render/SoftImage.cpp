/*
 * Converts the host's picture memory into immutable texel arrays and decides which image source
 * shows which picture. SetImage builds a picture before it locks and then swaps it in; ShareImage
 * points one source at another instead. GetPicture follows those pointers to the end of the chain
 * and, when no picture is there, asks the host for one through the registered callback. Each
 * source guards its fields with its own lock, and the code here holds one such lock at a time and
 * none during the callback.
 */
#include "libs/render/SoftImage.h"

#include "libs/render/SoftObjects.h"

#include <cstring>
#include <new>

// Repeating the top bits makes the levels span 0 to 255: level 31 gives 248 | 7 = 255, and level
// 16 gives 128 | 4 = 132.
uint32_t Widen565(uint16_t value)
{
    const uint32_t r = (value >> 11) & 0x1F;
    const uint32_t g = (value >> 5) & 0x3F;
    const uint32_t b = value & 0x1F;
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// Adding 127 before dividing by 255 rounds to the nearest level, so widened values come back
// unchanged: red 132 gives (4092 + 127) / 255 = 16, the level it was widened from.
uint16_t Narrow565(uint32_t rgb)
{
    const uint32_t r = (((rgb >> 16) & 0xFF) * 31 + 127) / 255;
    const uint32_t g = (((rgb >> 8) & 0xFF) * 63 + 127) / 255;
    const uint32_t b = ((rgb & 0xFF) * 31 + 127) / 255;
    return static_cast<uint16_t>(r << 11 | g << 5 | b);
}

// The top byte goes first, because texels have it zero and a packed colour does not. For a 16-bit
// picture 0x808080 becomes 0x848284; at other depths the colour stays as it is.
uint32_t CSoftPicture::KeyOf(uint32_t rgb) const
{
    rgb &= 0xFFFFFFu;
    return sourceBits == 16 ? Widen565(Narrow565(rgb)) : rgb;
}

std::shared_ptr<const CSoftPicture> ReadSoftPicture(const void* bits, int width, int height, int bitCount,
                                                    const void* colorTable, int colorsUsed)
{
    // INT32_MIN is refused because its negation below would overflow an int.
    if (bits == nullptr || width <= 0 || height == 0 || height == INT32_MIN)
        return nullptr;
    if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return nullptr;
    const bool topDown = height < 0;
    const int rows = topDown ? -height : height;
    // Multiplied in 64 bits so that the limit is tested on the true product; 8192 x 8192 is
    // exactly the limit and passes.
    const int64_t texels = int64_t(width) * int64_t(rows);
    if (texels > kMaxPictureTexels)
        return nullptr;
    // Rows padded to 4 bytes; width and texels are bounded, so this cannot overflow.
    const int64_t pitch = (int64_t(width) * bitCount + 31) / 32 * 4;

    // The colour table as 0x00RRGGBB; entries past the count, or without a table, are black.
    uint32_t table[256] = {};
    if (bitCount == 8 && colorTable != nullptr) {
        // A count outside 1..256 reads all 256 entries, so the caller's table must then be 1024
        // bytes long.
        int count = colorsUsed <= 0 || colorsUsed > 256 ? 256 : colorsUsed;
        const auto* quads = static_cast<const uint8_t*>(colorTable);
        for (int i = 0; i < count; ++i)
            table[i] = uint32_t(quads[4 * i + 2]) << 16 | uint32_t(quads[4 * i + 1]) << 8 | quads[4 * i];
    }

    std::shared_ptr<CSoftPicture> picture;
    // A failed allocation answers null like an unusable format, so it does not throw into the
    // host.
    try {
        picture = std::make_shared<CSoftPicture>();
        picture->texels.resize(size_t(texels));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    picture->width = width;
    picture->height = rows;
    picture->sourceBits = bitCount;
    const auto* in = static_cast<const uint8_t*>(bits);
    // Input rows advance by the padded pitch: 3 pixels of 24 bits fill 9 bytes but step 12. Of 4
    // top-down rows, output row 0 reads input row 3.
    for (int row = 0; row < rows; ++row) {
        // Row 0 of the picture is the bottom row.
        const uint8_t* src = in + pitch * (topDown ? rows - 1 - row : row);
        uint32_t* out = picture->texels.data() + size_t(row) * size_t(width);
        switch (bitCount) {
        case 8:
            for (int x = 0; x < width; ++x)
                out[x] = table[src[x]];
            break;
        case 16:
            for (int x = 0; x < width; ++x)
                out[x] = Widen565(static_cast<uint16_t>(src[2 * x] | src[2 * x + 1] << 8));
            break;
        case 24:
            for (int x = 0; x < width; ++x)
                out[x] = uint32_t(src[3 * x + 2]) << 16 | uint32_t(src[3 * x + 1]) << 8 | src[3 * x];
            break;
        default:
            for (int x = 0; x < width; ++x)
                out[x] = uint32_t(src[4 * x + 2]) << 16 | uint32_t(src[4 * x + 1]) << 8 | src[4 * x];
            break;
        }
    }
    return picture;
}

CSoftImageSource* CSoftImageSource::Create()
{
    return AdoptSelf(new (std::nothrow) CSoftImageSource);
}

void CSoftImageSource::Destroy()
{
    // Declared before the lock so that it is released after it: if this is the last reference, the
    // mutex is unlocked before it is destroyed with the object.
    std::shared_ptr<CSoftImageSource> self = std::move(m_self);
    // Materials may keep the source, and it keeps showing what it showed; the host's callback
    // registration ends here.
    std::lock_guard lock(m_lock);
    m_callback = nullptr;
    m_entry = nullptr;
}

// Callback and entry are kept both set or both null, so GetPicture needs to test the callback
// alone.
void CSoftImageSource::SetRequestCallback(RenderRequestCallback callback, void* entry)
{
    std::lock_guard lock(m_lock);
    m_callback = entry != nullptr ? callback : nullptr;
    m_entry = m_callback != nullptr ? entry : nullptr;
}

void CSoftImageSource::SetImage(const void* bits, int width, int height, int bitCount, const void* colorTable,
                                int colorsUsed)
{
    // An unusable image gives null here and still replaces the former picture; the next GetPicture
    // then asks again.
    std::shared_ptr<const CSoftPicture> picture = ReadSoftPicture(bits, width, height, bitCount, colorTable, colorsUsed);
    std::shared_ptr<CSoftImageSource> old;
    std::lock_guard lock(m_lock);
    // An answer, even an unusable one, ends the outstanding request.
    m_requested = false;
    m_picture = std::move(picture);
    old = std::move(m_sharedFrom);
}

void CSoftImageSource::ShareImage(CPluginImageSource* other)
{
    auto* ours = dynamic_cast<CSoftImageSource*>(other);
    if (ours == nullptr || ours == this)
        return;
    std::shared_ptr<CSoftImageSource> target = ours->shared_from_this();
    // Refuse a share that would close a circle: the chain from the other source must not lead
    // back here.
    std::shared_ptr<CSoftImageSource> walk = target;
    // With A showing B, a call of B.ShareImage(A) visits A, then B, and returns with B unchanged.
    for (int depth = 0; walk; ++depth) {
        if (walk.get() == this || depth > kMaxShareDepth)
            return;
        std::lock_guard lock(walk->m_lock);
        walk = walk->m_sharedFrom;
    }
    std::shared_ptr<CSoftImageSource> old;
    std::lock_guard lock(m_lock);
    m_requested = false;
    old = std::move(m_sharedFrom);
    m_sharedFrom = std::move(target);
    // A source has its own picture or a shared source, not both; SetImage clears the other side.
    m_picture.reset();
}

// Copies each link under its source's lock, which keeps the next source alive once that lock is
// gone. The end of the chain is returned even without a picture, so that the caller can ask there;
// null means that more than kMaxShareDepth links were found.
std::shared_ptr<CSoftImageSource> CSoftImageSource::Resolve(std::shared_ptr<const CSoftPicture>& picture)
{
    std::shared_ptr<CSoftImageSource> source = shared_from_this();
    for (int depth = 0; depth <= kMaxShareDepth; ++depth) {
        std::shared_ptr<CSoftImageSource> next;
        {
            std::lock_guard lock(source->m_lock);
            if (!source->m_sharedFrom) {
                picture = source->m_picture;
                return source;
            }
            next = source->m_sharedFrom;
        }
        source = std::move(next);
    }
    picture.reset();
    return nullptr;
}

std::shared_ptr<const CSoftPicture> CSoftImageSource::GetPicture()
{
    std::shared_ptr<const CSoftPicture> picture;
    std::shared_ptr<CSoftImageSource> end = Resolve(picture);
    if (picture || !end)
        return picture;
    RenderRequestCallback callback = nullptr;
    void* entry = nullptr;
    {
        std::lock_guard lock(end->m_lock);
        // Tested again under the lock, since another thread may have delivered or requested a
        // picture after Resolve let go of it. The caller still gets null and finds a delivered
        // picture on its next call.
        if (end->m_requested || end->m_callback == nullptr || end->m_picture)
            return nullptr;
        // Marked before the call so that other threads do not ask as well. Callback and entry are
        // copied because Destroy may clear them once the lock is released.
        end->m_requested = true;
        callback = end->m_callback;
        entry = end->m_entry;
    }
    // Outside our lock: the callback takes the entry's lock, which the loader may hold while it
    // hands a picture to this source.
    callback(entry, kRequestDepth);
    return nullptr;
}
