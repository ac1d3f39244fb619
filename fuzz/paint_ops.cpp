// Arbitrary sequences of painting-library calls with arbitrary values, on 5-6-5 surfaces from
// 1 x 1 to 64 x 64 in picture and texture mode: strokes, lines, fills, picks, masks and mixes,
// settings out of every range, surfaces of the wrong form, and the lookup tables freed between
// calls. Every buffer is a heap block of exactly its size, so that ASan sees any access past it;
// the redraw rectangles must lie on the surface; no single allocation may pass a fixed bound.

#include "libs/paint/PaintTool.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// The largest single allocation the library may make for a surface of at most 64 x 64 pixels
// and masks of the same size.
constexpr size_t kAllocationBound = size_t{1} << 20;
// The bound holds while the calls run; the fuzzing engine's own buffers are not the library's.
bool g_bBounded = false;

struct Reader {
    const uint8_t* p;
    size_t n;
    bool Empty() const { return n == 0; }
    uint8_t Byte()
    {
        if (n == 0)
            return 0;
        --n;
        return *p++;
    }
    int32_t Int()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | Byte();
        return static_cast<int32_t>(v);
    }
};

struct Picture {
    Picture(int w, int h, int depth, uint32_t redMask)
        : width(w), height(h), stride((w * 2 + 3) / 4 * 2), bits(static_cast<size_t>(stride) * h)
    {
        std::memset(&info, 0, sizeof info);
        info.h.biSize = 40;
        info.h.biWidth = w;
        info.h.biHeight = h;
        info.h.biPlanes = 1;
        info.h.biBitCount = static_cast<uint16_t>(depth);
        info.h.biCompression = kDibBitFields;
        info.masks[0] = redMask;
        info.masks[1] = kMask565Green;
        info.masks[2] = kMask565Blue;
        for (size_t i = 0; i < bits.size(); ++i)
            bits[i] = static_cast<uint16_t>(i * 2654435761u >> 7);
    }
    uint8_t* Bits() { return reinterpret_cast<uint8_t*>(bits.data()); }
    struct {
        BITMAPINFOHEADER h;
        uint32_t masks[3];
    } info;
    int width, height, stride;
    std::vector<uint16_t> bits;
};

struct Context {
    int width = 0, height = 0;
};

int Redraw(void* pContext, const CDibRect& rect)
{
    const auto* c = static_cast<const Context*>(pContext);
    if (rect.IsEmpty() || rect.left < 0 || rect.top < 0 || rect.right > c->width || rect.bottom > c->height)
        std::abort();
    return 0;
}

int Message(void*, unsigned, int) { return 0; }

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

} // namespace

void* operator new(size_t size)
{
    if (g_bBounded && size > kAllocationBound)
        std::abort();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_bBounded = true;
    Reader in{data, size};
    const int width = 1 + in.Byte() % 64;
    const int height = 1 + in.Byte() % 64;
    Picture surface(width, height, 16, kMask565Red);
    Context context{width, height};

    CPaintTool tool;
    tool.Init(nullptr, &context, &Redraw, &Message);
    tool.SetPaintMode(in.Byte() & 1 ? CPaintTool::kTexture : CPaintTool::kPicture);
    tool.AttachSurface(&surface.info.h, surface.Bits());

    for (int step = 0; step < 200 && !in.Empty(); ++step) {
        switch (in.Byte() % 18) {
        case 0:
            tool.AttachSurface(&surface.info.h, surface.Bits());
            break;
        case 1: {
            // Pictures the library must refuse: another depth, other masks, no pixels, null.
            const int kind = in.Byte() % 4;
            if (kind == 3) {
                tool.AttachSurface(nullptr, surface.Bits());
            } else {
                Picture wrong(kind == 2 ? 0 : width, height, kind == 0 ? 24 : 16, kind == 1 ? 0x7C00 : kMask565Red);
                tool.AttachSurface(&wrong.info.h, wrong.Bits());
                if (tool.HasSurface())
                    std::abort();
            }
            break;
        }
        case 2:
            tool.SetPaintMode(static_cast<uint32_t>(in.Int()));
            break;
        case 3:
            tool.SetToolStyle(in.Int());
            break;
        case 4: {
            const int w = in.Int();
            tool.SetToolWidth(w, in.Int());
            if (tool.GetTipDiameter() < 1 || tool.GetTipDiameter() > 64)
                std::abort();
            break;
        }
        case 5:
            tool.SetColor(static_cast<uint32_t>(in.Int()));
            break;
        case 6:
            tool.SetTransparency(in.Int());
            break;
        case 7:
            tool.SetWater(in.Int());
            break;
        case 8:
            tool.SetTolerance(in.Int());
            break;
        case 9: {
            const int qx = in.Int(), qy = in.Int();
            const CDibRect clip{in.Int(), in.Int(), in.Int(), in.Int()};
            tool.PaintingLoop(qx, qy, clip);
            break;
        }
        case 10:
        case 11: {
            const int qx = in.Int();
            tool.PaintingMove(qx, in.Int());
            break;
        }
        case 12:
            tool.PaintingEnd();
            break;
        case 13: {
            const int qx = in.Int();
            tool.FloodFill(qx, in.Int());
            break;
        }
        case 14: {
            const int x = in.Int();
            const uint32_t picked = tool.PickColor(x, in.Int());
            if ((picked & 0xFF000000u) != 0)
                std::abort();
            break;
        }
        case 15: {
            const int qx = in.Int(), qy = in.Int(), intensity = in.Int();
            if (in.Byte() & 1)
                tool.MoveTo(qx, qy, intensity);
            else
                tool.LineTo(qx, qy, intensity);
            const CDibRect updated = tool.UpdatedRect();
            if (!updated.IsEmpty()
                && (updated.left < 0 || updated.top < 0 || updated.right > width || updated.bottom > height))
                std::abort();
            if (in.Byte() & 1)
                tool.EmptyUpdatedRect();
            break;
        }
        case 16: {
            // A second picture, its mask, and where it goes.
            const int mw = 1 + in.Byte() % 64;
            const int mh = 1 + in.Byte() % 64;
            Picture source(mw, mh, 16, kMask565Red);
            std::vector<uint8_t> mask(static_cast<size_t>(mw) * mh);
            tool.FillMixMask(mask.data(), source.Bits(), &source.info.h, in.Byte() & 1);
            const int left = Clamp(in.Int(), -(1 << 30), 1 << 30);
            const int top = Clamp(in.Int(), -(1 << 30), 1 << 30);
            tool.MixDIBWithMask({left, top, left + mw, top + mh}, mask.data(), source.Bits(), &source.info.h);
            break;
        }
        case 17:
            CPaintTool::FreeStaticData();
            break;
        }
    }
    tool.PaintingEnd();
    g_bBounded = false;
    return 0;
}
