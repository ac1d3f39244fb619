// The image library's JPEG path against bare TurboJPEG on the same files: ours is TxReadImage
// (path, 24) + TxGetImageData + TxDeleteImage; bare is the file read into memory, then
// tjDecompressHeader3 + tjDecompress2 to BGR into a preallocated buffer. The JPEGs (4:2:0,
// quality 90, with detail) are made at the start of the run.

#include "libs/pixbank/Pixbank.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Fills a side × side RGB picture with smooth waves plus noise, compresses it in memory and writes
// it to the temp directory. The process id and the side in the name keep concurrent runs and the
// two sizes apart. Throws when compression fails; the caller removes the file.
std::string MakeJpegFile(int side)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(side) * side * 3);
    // A fixed seed gives the same pixels on each run, so timings compare like with like.
    uint32_t noise = 12345;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            noise = noise * 1664525u + 1013904223u;
            uint8_t* p = rgb.data() + (static_cast<size_t>(y) * side + x) * 3;
            double fx = x * 0.05, fy = y * 0.031;
            // The sum must stay within a byte: the wave spans 27 to 227 and the top four noise
            // bits add at most 15, so the peak is 242. Blue peaks at 63 * 3 + 31 = 220.
            p[0] = static_cast<uint8_t>(127 + 100 * std::sin(fx + std::cos(fy)) + (noise >> 28));
            p[1] = static_cast<uint8_t>(127 + 100 * std::cos(fx * 1.7 - fy) + ((noise >> 20) & 15));
            p[2] = static_cast<uint8_t>(((x ^ y) & 0x3F) * 3 + ((noise >> 12) & 31));
        }
    tjhandle tj = tjInitCompress();
    // A null buffer lets TurboJPEG allocate the output itself, which is why tjFree releases it
    // below.
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    if (tjCompress2(tj, rgb.data(), side, 0, side, TJPF_RGB, &buf, &size, TJSAMP_420, 90, 0) != 0)
        throw std::runtime_error("compress");
    auto path = std::filesystem::temp_directory_path()
        / ("vireon-bench-" + std::to_string(::getpid()) + "-" + std::to_string(side) + ".jpg");
    // The temporary stream closes at the end of this statement, so the data is flushed before the
    // path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(buf), static_cast<std::streamsize>(size));
    tjFree(buf);
    tjDestroy(tj);
    return path.string();
}

// The two files, removed when the run ends.
struct CJpegFiles {
    std::string small = MakeJpegFile(1024);
    std::string large = MakeJpegFile(4096);
    ~CJpegFiles()
    {
        std::filesystem::remove(small);
        std::filesystem::remove(large);
    }
};

const std::string& JpegFile(int side)
{
    // The first call makes both files, and callers ask for the path before their timed loop, so
    // encoding is never measured. Any side other than 1024 gets the large file.
    static const CJpegFiles files;
    return side == 1024 ? files.small : files.large;
}

void Ours(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const std::string& path = JpegFile(side);
    for (auto _ : state) {
        TxImage* image = TxReadImage(path, 24);
        const uint8_t* bits = nullptr;
        const BITMAPINFOHEADER* header = TxGetImageData(image, bits);
        if (header == nullptr)
            state.SkipWithError("no image");
        benchmark::DoNotOptimize(bits);
        TxDeleteImage(image);
    }
    // Megapixels per iteration, scaled by the iteration count and divided by the elapsed time:
    // side 1024 gives 1.048576, so 10 ms per iteration reads as about 105 Mpx/s.
    state.counters["Mpx/s"] = benchmark::Counter(side * double(side) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void Bare(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const std::string& path = JpegFile(side);
    std::vector<uint8_t> out(static_cast<size_t>(side) * side * 3);
    tjhandle tj = tjInitDecompress();
    for (auto _ : state) {
        // Opening at the end makes tellg return the file size; the seek back to 0 must precede the
        // read.
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        std::vector<uint8_t> data(static_cast<size_t>(in.tellg()));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
        int w = 0, h = 0, subsampling = 0, colorspace = 0;
        // The header comes first because it supplies w and h for the decode. Pitch 0 means tightly
        // packed rows, matching the side * side * 3 bytes of out.
        if (tjDecompressHeader3(tj, data.data(), data.size(), &w, &h, &subsampling, &colorspace) != 0
            || tjDecompress2(tj, data.data(), data.size(), out.data(), w, 0, h, TJPF_BGR, 0) != 0)
            state.SkipWithError("decode");
        benchmark::DoNotOptimize(out.data());
    }
    tjDestroy(tj);
    state.counters["Mpx/s"] = benchmark::Counter(side * double(side) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(Ours)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Bare)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
