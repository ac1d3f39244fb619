/*
 * Turns one small palette picture into encoded image files and works out the bits a decoder should
 * give back for it. The makers all start from a CRefPicture: BMP and PCX bytes are assembled by
 * hand, GIF, JPEG and PNG are encoded in memory by their libraries, and TIFF goes through a
 * temporary file. AllFixtures runs the makers over three pictures and pairs each result with its
 * source picture and expected depth. The temporary files share one folder per process, which
 * RemoveTempFiles deletes as a whole, so call it only when no written path is needed any more.
 */
#include "PixFixtures.h"

#include <gif_lib.h>
#include <spng.h>
#include <tiffio.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// Appends the low 16 bits, low byte first, as BMP fields need; higher bits are dropped, so a
// negative int keeps its two's complement form.
void Put16(std::vector<uint8_t>& v, uint32_t x)
{
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}

void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}

// Bytes of a DIB row, rounded up to a multiple of 4: 24 bits at width 13 is 312 bits, so (312 +
// 31) / 32 = 10 words, or 40 bytes for 39 bytes of pixels.
size_t RowLength(int bits, int width) { return ((static_cast<size_t>(bits) * width + 31) / 32) * 4; }

// Scales each 8-bit component down to its mask's width and moves it to the mask's lowest bit. With
// green mask 0x07E0 the width is 6 and the shift 5, so 200 becomes 50 << 5. Masks must be
// contiguous and at most 8 bits wide, or the shift by 8 - width goes wrong.
uint32_t PackByMasks(const std::array<uint8_t, 3>& c, const uint32_t masks[3])
{
    uint32_t v = 0;
    for (int i = 0; i < 3; ++i) {
        uint32_t m = masks[i];
        // __builtin_ctz is undefined for zero, so an absent mask has to be skipped before it.
        if (m == 0)
            continue;
        int shift = __builtin_ctz(m);
        int width = __builtin_popcount(m);
        v |= (static_cast<uint32_t>(c[i]) >> (8 - width)) << shift;
    }
    return v;
}

// Packed rows (bottom-up order unless top-down) of an uncompressed BMP.
std::vector<uint8_t> BmpRows(const CRefPicture& p, const CBmpOptions& o)
{
    size_t row = RowLength(o.bitCount, p.width);
    // Zero-filled, because the 1-bit and 4-bit cases OR their pixels in and the row padding is
    // never written.
    std::vector<uint8_t> out(row * p.height, 0);
    for (int r = 0; r < p.height; ++r) {
        // r is the row's place in the file and yTop the picture row stored there: with height 7,
        // file row 0 holds picture row 6 unless the file is top-down.
        int yTop = o.topDown ? r : p.height - 1 - r;
        uint8_t* dst = out.data() + r * row;
        for (int x = 0; x < p.width; ++x) {
            uint8_t idx = p.index[yTop * p.width + x];
            const auto& c = p.At(x, yTop);
            switch (o.bitCount) {
            case 1:
                // The leftmost pixel takes the highest bit: x = 0 is shifted by 7, x = 9 goes to
                // byte 1 shifted by 6.
                dst[x / 8] |= static_cast<uint8_t>((idx & 1) << (7 - x % 8));
                break;
            case 4:
                // An even x takes the high nibble, the odd one after it the low nibble.
                dst[x / 2] |= static_cast<uint8_t>((x & 1) ? (idx & 15) : (idx & 15) << 4);
                break;
            case 8:
                dst[x] = idx;
                break;
            case 16: {
                // Without bit fields a 16-bit BMP is 5-5-5, so green loses three bits here, not
                // two.
                uint32_t v = o.compression == 3 ? PackByMasks(c, o.masks)
                                                : (uint32_t{c[0]} >> 3) << 10 | (uint32_t{c[1]} >> 3) << 5 | (c[2] >> 3);
                dst[2 * x] = static_cast<uint8_t>(v);
                dst[2 * x + 1] = static_cast<uint8_t>(v >> 8);
                break;
            }
            case 24:
                dst[3 * x] = c[2], dst[3 * x + 1] = c[1], dst[3 * x + 2] = c[0];
                break;
            case 32: {
                // The plain 32-bit form gets a nonzero fourth byte, so a reader that lets this
                // byte into the colours no longer matches ExpectedBits.
                uint32_t v = o.compression == 3 ? PackByMasks(c, o.masks)
                                                : (0xAAu << 24 | uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2]);
                std::memcpy(dst + 4 * x, &v, 4);
                break;
            }
            }
        }
    }
    return out;
}

// RLE8 or RLE4: even rows as encoded runs, odd rows in absolute mode where possible.
std::vector<uint8_t> BmpRle(const CRefPicture& p, bool four)
{
    std::vector<uint8_t> s;
    for (int r = 0; r < p.height; ++r) {
        int yTop = p.height - 1 - r;
        const uint8_t* idx = p.index.data() + yTop * p.width;
        int x = 0;
        // An absolute block needs at least 3 pixels, because after a zero byte the counts 0, 1 and
        // 2 mean end of line, end of picture and delta.
        if (r % 2 == 1 && p.width >= 3) {
            int n = std::min(p.width, 255);
            s.push_back(0);
            s.push_back(static_cast<uint8_t>(n));
            size_t start = s.size();
            if (four) {
                // Two pixels go into each byte, and an odd count leaves the last low nibble zero:
                // 13 pixels take 7 bytes.
                for (int i = 0; i < n; i += 2)
                    s.push_back(static_cast<uint8_t>((idx[i] & 15) << 4 | (i + 1 < n ? idx[i + 1] & 15 : 0)));
            } else {
                s.insert(s.end(), idx, idx + n);
            }
            // Absolute data is padded to an even length, not counted in n: the 7 bytes of 13 RLE4
            // pixels are followed by one zero. Without it the reader would take the next code from
            // the wrong byte.
            if ((s.size() - start) % 2)
                s.push_back(0);
            x = n;
        }
        while (x < p.width) {
            int n = 1;
            // The count is a single byte, so longer runs are split at 255.
            while (x + n < p.width && n < 255 && idx[x + n] == idx[x])
                ++n;
            s.push_back(static_cast<uint8_t>(n));
            // An RLE4 run alternates between the two nibbles of its value byte, so a run of one
            // colour repeats the index in both.
            s.push_back(four ? static_cast<uint8_t>((idx[x] & 15) << 4 | (idx[x] & 15)) : idx[x]);
            x += n;
        }
        // End of line; the single end-of-picture mark, 0 and 1, follows the last row's.
        s.push_back(0);
        s.push_back(0);
    }
    s.push_back(0);
    s.push_back(1);
    return s;
}

// Appends to out, after the header already there. A count byte has its top two bits set, which
// leaves six bits for the count: 70 equal bytes become a run of 63 and a run of 7.
void PcxEncode(const std::vector<uint8_t>& raw, std::vector<uint8_t>& out)
{
    // One stream for the whole picture, so that runs cross scan-line ends.
    for (size_t i = 0; i < raw.size();) {
        size_t n = 1;
        while (i + n < raw.size() && n < 63 && raw[i + n] == raw[i])
            ++n;
        // A single byte whose top two bits are set would be read as a count, so it needs a count
        // of 1 in front: 0xC5 is written as 0xC1 0xC5. Other single bytes go out as they are.
        if (n > 1 || (raw[i] & 0xC0) == 0xC0)
            out.push_back(static_cast<uint8_t>(0xC0 | n));
        out.push_back(raw[i]);
        i += n;
    }
}

// The write callback for giflib. UserData is the vector passed to EGifOpen, which must outlive the
// GIF handle; returning the full length tells giflib that the write succeeded.
int GifOutput(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// A file that can't be opened gives an empty vector, not an error.
std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The process id keeps test processes running at the same time out of each other's files, and lets
// RemoveTempFiles find the folder again without stored state.
std::filesystem::path TempFolder()
{
    return std::filesystem::temp_directory_path() / ("vireon-pix-" + std::to_string(::getpid()));
}

// The counter makes each path differ even when names repeat, and being atomic it holds for calls
// from several threads. It stands before the name, so the extension is kept. The folder is created
// on each call, so paths can still be made after RemoveTempFiles.
std::string TempPath(const std::string& name)
{
    static std::atomic<int> counter{0};
    auto dir = TempFolder();
    std::filesystem::create_directories(dir);
    return (dir / (std::to_string(counter++) + "-" + name)).string();
}

// The weights add up to 256, so a grey input comes back unchanged: 120 * 256 >> 8 is 120, and 255
// can't overflow the byte.
uint8_t Luma(const std::array<uint8_t, 3>& c) { return static_cast<uint8_t>((c[0] * 77 + c[1] * 150 + c[2] * 29) >> 8); }

} // namespace

std::vector<uint8_t> CRefPicture::Rgb() const
{
    std::vector<uint8_t> out;
    out.reserve(index.size() * 3);
    for (uint8_t i : index)
        out.insert(out.end(), palette[i].begin(), palette[i].end());
    return out;
}

// y counts rows in memory, so the first one is the picture's bottom row. Padding stays zero and
// takes part in the tests' comparisons: a 13-pixel row has 39 colour bytes and one zero.
std::vector<uint8_t> CRefPicture::ExpectedBits() const
{
    size_t row = RowLength(24, width);
    std::vector<uint8_t> out(row * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto& c = At(x, height - 1 - y);
            uint8_t* d = out.data() + y * row + 3 * x;
            d[0] = c[2], d[1] = c[1], d[2] = c[0];
        }
    return out;
}

// Deterministic, so two calls with the same arguments give the same picture. colors must be from 1
// to 256, because the indexes are taken modulo it and stored in a byte.
CRefPicture MakeRefPicture(int width, int height, int colors)
{
    CRefPicture p;
    p.width = width;
    p.height = height;
    for (int i = 0; i < colors; ++i) {
        // Two colours are plain black and white. Otherwise each component is a 5-bit value times
        // 8, at most 248: entry 0 is 24, 40, 72 and entry 1 is 64, 128, 0. The multipliers are
        // odd, so the first 32 entries differ from each other; after that the colours repeat, and
        // entry 32 equals entry 0.
        if (colors == 2)
            p.palette.push_back({static_cast<uint8_t>(i * 255), static_cast<uint8_t>(i * 255), static_cast<uint8_t>(i * 255)});
        else
            p.palette.push_back({static_cast<uint8_t>(((i * 37 + 3) % 32) * 8), static_cast<uint8_t>(((i * 11 + 5) % 32) * 8),
                                 static_cast<uint8_t>(((i * 23 + 9) % 32) * 8)});
    }
    // Halving x makes pairs of equal pixels, which the run-length writers need for runs: row 0
    // starts 0, 0, 1, 1, 2, 2. The terms with y make the rows differ, so a swapped or flipped row
    // shows.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.index.push_back(static_cast<uint8_t>((x / 2 + y * 3 + (x * y) % 5) % colors));
    return p;
}

// The pixel data and colour table are built first, because the header holds the data size and
// colour count, and the file header needs the sizes of all parts.
std::vector<uint8_t> MakeBmp(const CRefPicture& p, const CBmpOptions& o)
{
    const bool core = o.headerSize == 12;
    const bool rle = o.compression == 1 || o.compression == 2;
    std::vector<uint8_t> bits = rle ? BmpRle(p, o.compression == 2) : BmpRows(p, o);
    std::vector<uint8_t> table;
    uint32_t colorsUsed = 0;
    if (o.bitCount <= 8) {
        // A count of 0 in the header means a full table. With 200 colours at 8 bits, 200 entries
        // are written and declared; 16 colours at 4 bits fill the table, so 0 is declared. A core
        // header has no count field, so its table is padded with black to the full size.
        size_t full = size_t{1} << o.bitCount;
        size_t count = std::min(full, p.palette.size());
        colorsUsed = core || count == full ? 0 : static_cast<uint32_t>(count);
        for (size_t i = 0; i < (core ? full : count); ++i) {
            std::array<uint8_t, 3> c = i < p.palette.size() ? p.palette[i] : std::array<uint8_t, 3>{0, 0, 0};
            // Entries are blue, green, red, with a fourth zero byte except after a core header:
            // 256 core entries take 768 bytes.
            table.push_back(c[2]), table.push_back(c[1]), table.push_back(c[0]);
            if (!core)
                table.push_back(0);
        }
    }
    std::vector<uint8_t> h;
    if (core) {
        Put32(h, 12), Put16(h, p.width), Put16(h, p.height), Put16(h, 1), Put16(h, o.bitCount);
    } else {
        // These fields make up exactly 40 bytes. A top-down picture is marked by a negative
        // height.
        Put32(h, o.headerSize), Put32(h, p.width), Put32(h, o.topDown ? -p.height : p.height), Put16(h, 1),
            Put16(h, o.bitCount), Put32(h, o.compression), Put32(h, static_cast<uint32_t>(bits.size())),
            Put32(h, 2835), Put32(h, 2835), Put32(h, colorsUsed), Put32(h, 0);
        // Headers of 52 bytes or more hold the masks inside, at the place where a 40-byte header
        // ends.
        if (o.headerSize >= 52)
            for (uint32_t m : o.masks)
                Put32(h, m);
        // The alpha mask is set at 32 bits, though PackByMasks writes no alpha, so the pixels'
        // alpha bits are zero under the fixtures' masks.
        if (o.headerSize >= 56)
            Put32(h, o.bitCount == 32 ? 0xFF000000u : 0);
        // Fills the rest of the longer headers with zeros. It must come before the masks of a
        // 40-byte header are appended, or it would cut them off again.
        h.resize(o.headerSize, 0);
        if (o.headerSize == 40 && o.compression == 3)
            for (uint32_t m : o.masks)
                Put32(h, m);
    }
    std::vector<uint8_t> f = {'B', 'M'};
    // h.size() includes masks that follow a 40-byte header, so the 5-6-5 file's pixels start at 14
    // + 52 = 66. The 8-bit file with 200 colours has them at 14 + 40 + 800 = 854.
    uint32_t offset = static_cast<uint32_t>(14 + h.size() + table.size());
    Put32(f, static_cast<uint32_t>(offset + bits.size())), Put32(f, 0), Put32(f, offset);
    f.insert(f.end(), h.begin(), h.end());
    f.insert(f.end(), table.begin(), table.end());
    f.insert(f.end(), bits.begin(), bits.end());
    return f;
}

// The file is a 128-byte header, the compressed lines and, for one 8-bit plane, a trailing
// palette.
std::vector<uint8_t> MakePcx(const CRefPicture& p, int planes, int bits)
{
    std::vector<uint8_t> f(128, 0);
    f[0] = 0x0A, f[1] = 5, f[2] = 1, f[3] = static_cast<uint8_t>(bits);
    auto set16 = [&](size_t at, int v) { f[at] = static_cast<uint8_t>(v), f[at + 1] = static_cast<uint8_t>(v >> 8); };
    // The window's right and bottom edges are inclusive, hence the minus one; its left and top
    // stay 0.
    set16(8, p.width - 1), set16(10, p.height - 1), set16(12, 72), set16(14, 72);
    // The header has room for 16 colours only; an 8-bit picture gets its full palette at the end
    // of the file.
    for (size_t i = 0; i < 16 && i < p.palette.size(); ++i)
        for (int k = 0; k < 3; ++k)
            f[16 + 3 * i + k] = p.palette[i][k];
    f[65] = static_cast<uint8_t>(planes);
    // Bytes per line of one plane, rounded up to even: 19 pixels at 1 bit need 3 bytes and get 4,
    // 13 pixels at 4 bits need 7 and get 8.
    int bpl = (p.width * bits + 7) / 8;
    bpl += bpl & 1;
    set16(66, bpl), set16(68, 1);
    std::vector<uint8_t> raw;
    // All planes of a scan line are stored one after another before the next scan line starts.
    for (int y = 0; y < p.height; ++y)
        for (int plane = 0; plane < planes; ++plane) {
            std::vector<uint8_t> line(bpl, 0);
            for (int x = 0; x < p.width; ++x) {
                // Three planes hold red, green and blue bytes. Four planes hold one bit of the
                // index each, lowest bit first, so index 5 sets its bit in planes 0 and 2. A
                // single plane packs the index by its depth.
                uint8_t idx = p.index[y * p.width + x];
                if (planes == 3)
                    line[x] = p.At(x, y)[plane];
                else if (planes == 4)
                    line[x / 8] |= static_cast<uint8_t>(((idx >> plane) & 1) << (7 - x % 8));
                else if (bits == 8)
                    line[x] = idx;
                else if (bits == 4)
                    line[x / 2] |= static_cast<uint8_t>((x & 1) ? idx & 15 : (idx & 15) << 4);
                else
                    line[x / 8] |= static_cast<uint8_t>((idx & 1) << (7 - x % 8));
            }
            raw.insert(raw.end(), line.begin(), line.end());
        }
    PcxEncode(raw, f);
    if (planes == 1 && bits == 8) {
        // The marker byte and 256 colours make 769 uncompressed bytes at the very end, where a
        // reader finds them by counting back from the file size.
        f.push_back(0x0C);
        for (int i = 0; i < 256; ++i)
            for (int k = 0; k < 3; ++k)
                f.push_back(i < static_cast<int>(p.palette.size()) ? p.palette[i][k] : 0);
    }
    return f;
}

std::vector<uint8_t> MakeGif(const CRefPicture& p, const CGifOptions& o)
{
    // giflib takes only colour maps whose size is a power of two, so 12 colours get a map of 16,
    // the rest black.
    int mapSize = 2;
    while (mapSize < static_cast<int>(p.palette.size()))
        mapSize *= 2;
    std::vector<GifColorType> colors(mapSize, GifColorType{0, 0, 0});
    for (size_t i = 0; i < p.palette.size(); ++i)
        colors[i] = GifColorType{p.palette[i][0], p.palette[i][1], p.palette[i][2]};
    // With a local map the global one is filled with a single dark grey, so a reader that takes
    // colours from the wrong map gives a visibly different picture. o.background must be below
    // mapSize.
    std::vector<GifColorType> globalColors = colors;
    if (o.localMap)
        for (auto& c : globalColors)
            c = GifColorType{9, 9, 9};
    // A background entry the picture does not use gets a colour of its own.
    if (o.localMap || o.background >= static_cast<int>(p.palette.size()))
        globalColors[o.background] = GifColorType{200, 100, 50};

    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GifOutput, &error);
    ColorMapObject* global = GifMakeMapObject(mapSize, globalColors.data());
    ColorMapObject* local = o.localMap ? GifMakeMapObject(mapSize, colors.data()) : nullptr;
    // The version must be set before the screen descriptor, since that call writes the file's
    // signature.
    EGifSetGifVersion(gif, true);
    // The margin is the same on both sides: a 5 by 3 picture at left 2, top 1 sits on a 9 by 5
    // screen.
    EGifPutScreenDesc(gif, p.width + 2 * o.left, p.height + 2 * o.top, 8, o.background, global);
    // The graphic control block applies to the image that follows it, so it has to precede the
    // image descriptor. The first byte's low bit turns transparency on.
    if (o.transparentIndex >= 0) {
        uint8_t gce[4] = {1, 0, 0, static_cast<uint8_t>(o.transparentIndex)};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce);
    }
    EGifPutImageDesc(gif, o.left, o.top, p.width, p.height, o.interlaced, local);
    // giflib writes lines in the order it gets them, even for an interlaced image, so the four
    // passes are laid out here. Nine rows go out as 0, 8, 4, 2, 6, 1, 3, 5, 7.
    std::vector<int> order;
    if (o.interlaced) {
        for (int pass = 0; pass < 4; ++pass)
            for (int y = (int[]){0, 4, 2, 1}[pass]; y < p.height; y += (int[]){8, 8, 4, 2}[pass])
                order.push_back(y);
    } else {
        for (int y = 0; y < p.height; ++y)
            order.push_back(y);
    }
    for (int y : order) {
        // A copy, because EGifPutLine takes a pointer to writable pixels and the picture is const.
        std::vector<GifPixelType> line(p.index.begin() + y * p.width, p.index.begin() + (y + 1) * p.width);
        EGifPutLine(gif, line.data(), p.width);
    }
    // A second frame, which the reader must never need.
    EGifPutImageDesc(gif, 0, 0, 1, 1, false, local);
    GifPixelType one = 0;
    EGifPutLine(gif, &one, 1);
    // Closing writes the trailer through GifOutput, so out is complete only after this call. local
    // may be null, which GifFreeMapObject accepts.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(global);
    GifFreeMapObject(local);
    return out;
}

// rgb must hold width * height * 3 bytes: the pitch of 0 means rows without padding. With a null
// buf the library allocates the output itself, so it has to be released with tjFree after the
// copy.
std::vector<uint8_t> MakeJpegRgb(const std::vector<uint8_t>& rgb, int width, int height, int subsampling, int quality)
{
    tjhandle tj = tjInitCompress();
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    if (tjCompress2(tj, rgb.data(), width, 0, height, TJPF_RGB, &buf, &size, subsampling, quality, 0) != 0)
        throw std::runtime_error(tjGetErrorStr2(tj));
    std::vector<uint8_t> out(buf, buf + size);
    tjFree(buf);
    tjDestroy(tj);
    return out;
}

// Picks the pixel format, chroma subsampling and flags for the kind, then builds pixels to match:
// one byte each for grey, four for CMYK, three otherwise.
std::vector<uint8_t> MakeJpeg(const CRefPicture& p, EJpegKind kind, int quality)
{
    std::vector<uint8_t> pixels;
    int format = TJPF_RGB, subsampling = TJSAMP_444, flags = 0;
    switch (kind) {
    case EJpegKind::Baseline444:
        break;
    case EJpegKind::Baseline420:
        subsampling = TJSAMP_420;
        break;
    case EJpegKind::Progressive:
        flags = TJFLAG_PROGRESSIVE;
        subsampling = TJSAMP_422;
        break;
    case EJpegKind::Grey:
        format = TJPF_GRAY, subsampling = TJSAMP_GRAY;
        break;
    case EJpegKind::Cmyk:
        format = TJPF_CMYK;
        break;
    }
    for (size_t i = 0; i < p.index.size(); ++i) {
        const auto& c = p.palette[p.index[i]];
        if (format == TJPF_GRAY) {
            pixels.push_back(Luma(c));
        } else if (format == TJPF_CMYK) {
            pixels.insert(pixels.end(), {c[0], c[1], c[2], 255});  // inverted CMYK, no black ink
        } else {
            pixels.insert(pixels.end(), c.begin(), c.end());
        }
    }
    tjhandle tj = tjInitCompress();
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    if (tjCompress2(tj, pixels.data(), p.width, 0, p.height, format, &buf, &size, subsampling, quality, flags) != 0)
        throw std::runtime_error(tjGetErrorStr2(tj));
    std::vector<uint8_t> out(buf, buf + size);
    tjFree(buf);
    tjDestroy(tj);
    return out;
}

// Writes a real file through libtiff, reads it back and removes it; each call has its own path.
std::vector<uint8_t> MakeTiff(const CRefPicture& p, ETiffKind kind)
{
    std::string path = TempPath("fixture.tif");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (tif == nullptr)
        throw std::runtime_error("cannot write " + path);
    int samples = kind == ETiffKind::Rgba ? 4 : kind == ETiffKind::Rgb || kind == ETiffKind::RgbLzw ? 3 : 1;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // Two rows per strip spread the picture over several strips: 7 rows make 4, the last with a
    // single row.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 2);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, kind == ETiffKind::RgbLzw ? COMPRESSION_LZW : COMPRESSION_NONE);
    std::vector<uint16_t> map[3];
    switch (kind) {
    case ETiffKind::Palette:
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
        for (int k = 0; k < 3; ++k) {
            map[k].assign(256, 0);
            // Colour map entries are 16 bits wide. Multiplying by 257 repeats the byte in both
            // halves, so 255 becomes 65535 and the high byte is the original value.
            for (size_t i = 0; i < p.palette.size(); ++i)
                map[k][i] = static_cast<uint16_t>(p.palette[i][k] * 257);
        }
        // libtiff takes the map's length from the bits per sample, so that field must be set first
        // and each map must have 256 entries, used or not.
        TIFFSetField(tif, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
        break;
    case ETiffKind::Grey:
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        break;
    case ETiffKind::Rgba: {
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        uint16_t extra = EXTRASAMPLE_ASSOCALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
        break;
    }
    default:
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        break;
    }
    std::vector<uint8_t> line(static_cast<size_t>(p.width) * samples);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const auto& c = p.At(x, y);
            uint8_t* d = line.data() + x * samples;
            if (kind == ETiffKind::Palette)
                d[0] = p.index[y * p.width + x];
            else if (kind == ETiffKind::Grey)
                d[0] = Luma(c);
            else {
                d[0] = c[0], d[1] = c[1], d[2] = c[2];
                // Associated alpha means colours already multiplied by alpha; with full alpha the
                // stored colours equal the picture's.
                if (samples == 4)
                    d[3] = 255;
            }
        }
        TIFFWriteScanline(tif, line.data(), y, 0);
    }
    // Closing writes out the remaining data and the directory, so the file can only be read after
    // it.
    TIFFClose(tif);
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    std::filesystem::remove(path);
    return bytes;
}

// img must match the header's colour type and depth exactly, because SPNG_FMT_PNG hands the
// samples over as they are stored.
std::vector<uint8_t> MakePng(const CRefPicture& p, EPngKind kind)
{
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<uint32_t>(p.width);
    ihdr.height = static_cast<uint32_t>(p.height);
    std::vector<uint8_t> img;
    spng_plte plte{};
    switch (kind) {
    case EPngKind::Rgb:
        ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR, ihdr.bit_depth = 8;
        img = p.Rgb();
        break;
    case EPngKind::Rgba:
        ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, ihdr.bit_depth = 8;
        for (size_t i = 0; i < p.index.size(); ++i) {
            const auto& c = p.palette[p.index[i]];
            // Alpha varies from pixel to pixel and wraps at 256: pixel 37 gets 259 - 256 = 3. The
            // colours stay as they were, so the fixture is exact only for a reader that leaves
            // alpha out of them.
            img.insert(img.end(), {c[0], c[1], c[2], static_cast<uint8_t>(i * 7)});
        }
        break;
    case EPngKind::Palette: {
        ihdr.color_type = SPNG_COLOR_TYPE_INDEXED, ihdr.bit_depth = 8;
        plte.n_entries = static_cast<uint32_t>(p.palette.size());
        for (size_t i = 0; i < p.palette.size(); ++i)
            plte.entries[i] = spng_plte_entry{p.palette[i][0], p.palette[i][1], p.palette[i][2], 255};
        img = p.index;
        break;
    }
    case EPngKind::Grey16:
        ihdr.color_type = SPNG_COLOR_TYPE_GRAYSCALE, ihdr.bit_depth = 16;
        for (size_t i = 0; i < p.index.size(); ++i) {
            uint8_t g = Luma(p.palette[p.index[i]]);
            img.push_back(g), img.push_back(g);  // big-endian 16-bit samples
        }
        break;
    }
    spng_set_ihdr(ctx, &ihdr);
    // An indexed PNG can't be encoded without its palette, which must be set before encoding
    // starts.
    if (kind == EPngKind::Palette)
        spng_set_plte(ctx, &plte);
    if (int e = spng_encode_image(ctx, img.data(), img.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE); e != 0) {
        spng_ctx_free(ctx);
        throw std::runtime_error(std::string("png encode: ") + spng_strerror(e));
    }
    size_t size = 0;
    int error = 0;
    // The caller owns the returned buffer and releases it with free, not through the context.
    auto* buf = static_cast<uint8_t*>(spng_get_png_buffer(ctx, &size, &error));
    std::vector<uint8_t> out(buf, buf + size);
    std::free(buf);
    spng_ctx_free(ctx);
    return out;
}

// The widths 19, 13 and 21 all leave padding in the rows, so errors in row length show. JPEG
// fixtures are inexact because of compression, the grey TIFF and PNG because the colours are lost.
std::vector<CFixture> AllFixtures()
{
    const CRefPicture mono = MakeRefPicture(19, 6, 2);
    const CRefPicture sixteen = MakeRefPicture(13, 7, 16);
    const CRefPicture many = MakeRefPicture(21, 9, 200);
    // Tests depend on the names: a "jpeg" prefix selects looser checks, and the part before the
    // first underscore names the seed folder.
    std::vector<CFixture> f;
    auto bmp = [&](const std::string& name, const CRefPicture& p, CBmpOptions o) {
        f.push_back({name, MakeBmp(p, o), p, true, o.bitCount});
    };
    bmp("bmp_1", mono, {1});
    bmp("bmp_4", sixteen, {4});
    bmp("bmp_8", many, {8});
    bmp("bmp_16_555", sixteen, {16});
    bmp("bmp_16_565", sixteen, {16, 40, 3, false, {0xF800, 0x07E0, 0x001F}});
    bmp("bmp_24", sixteen, {24});
    bmp("bmp_32", sixteen, {32});
    bmp("bmp_32_fields", sixteen, {32, 40, 3, false, {0xFF0000, 0xFF00, 0xFF}});
    bmp("bmp_core_8", many, {8, 12});
    bmp("bmp_core_24", sixteen, {24, 12});
    bmp("bmp_v2_16", sixteen, {16, 52, 3, false, {0x7C00, 0x03E0, 0x001F}});
    bmp("bmp_v3_32", sixteen, {32, 56, 3, false, {0x00FF0000, 0x0000FF00, 0x000000FF}});
    bmp("bmp_v4_24", sixteen, {24, 108});
    bmp("bmp_v5_8", many, {8, 124});
    bmp("bmp_topdown_24", sixteen, {24, 40, 0, true});
    bmp("bmp_topdown_4", sixteen, {4, 40, 0, true});
    bmp("bmp_rle8", many, {8, 40, 1});
    bmp("bmp_rle4", sixteen, {4, 40, 2});
    f.push_back({"pcx_1x1", MakePcx(mono, 1, 1), mono, true, 1});
    f.push_back({"pcx_1x4", MakePcx(sixteen, 1, 4), sixteen, true, 4});
    f.push_back({"pcx_1x8", MakePcx(many, 1, 8), many, true, 8});
    f.push_back({"pcx_4x1", MakePcx(sixteen, 4, 1), sixteen, true, 4});
    f.push_back({"pcx_3x8", MakePcx(sixteen, 3, 8), sixteen, true, 24});
    f.push_back({"gif_plain", MakeGif(sixteen), sixteen, true, 4});
    f.push_back({"gif_interlaced", MakeGif(many, {true}), many, true, 8});
    f.push_back({"gif_local", MakeGif(sixteen, {false, true}), sixteen, true, 4});
    f.push_back({"gif_tiny", MakeGif(mono), mono, true, 1});
    f.push_back({"jpeg_444", MakeJpeg(sixteen, EJpegKind::Baseline444), sixteen, false, 24});
    f.push_back({"jpeg_420", MakeJpeg(sixteen, EJpegKind::Baseline420, 90), sixteen, false, 24});
    f.push_back({"jpeg_progressive", MakeJpeg(sixteen, EJpegKind::Progressive, 90), sixteen, false, 24});
    f.push_back({"jpeg_grey", MakeJpeg(sixteen, EJpegKind::Grey, 90), sixteen, false, 8});
    f.push_back({"jpeg_cmyk", MakeJpeg(sixteen, EJpegKind::Cmyk), sixteen, false, 24});
    f.push_back({"tiff_rgb", MakeTiff(sixteen, ETiffKind::Rgb), sixteen, true, 24});
    f.push_back({"tiff_lzw", MakeTiff(many, ETiffKind::RgbLzw), many, true, 24});
    f.push_back({"tiff_palette", MakeTiff(sixteen, ETiffKind::Palette), sixteen, true, 8});
    f.push_back({"tiff_grey", MakeTiff(sixteen, ETiffKind::Grey), sixteen, false, 8});
    f.push_back({"tiff_rgba", MakeTiff(sixteen, ETiffKind::Rgba), sixteen, true, 32});
    f.push_back({"png_rgb", MakePng(sixteen, EPngKind::Rgb), sixteen, true, 24});
    f.push_back({"png_rgba", MakePng(many, EPngKind::Rgba), many, true, 32});
    f.push_back({"png_palette", MakePng(sixteen, EPngKind::Palette), sixteen, true, 8});
    f.push_back({"png_grey16", MakePng(sixteen, EPngKind::Grey16), sixteen, false, 16});
    return f;
}

// The stream is closed when the function returns, so the caller can open the path at once. The
// path is new on each call, even for a name used before.
std::string WriteTempFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::string path = TempPath(name);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

void RemoveTempFiles()
{
    std::error_code error;
    // The error_code form doesn't throw, so this may run when no file was ever written.
    std::filesystem::remove_all(TempFolder(), error);
}
