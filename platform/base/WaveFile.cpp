/*
 * Reads, writes and converts RIFF wave data. ReadWaveFile loads a file and ParseWave checks it
 * into a CWaveData, whose Sample turns each stored width into a float from -1 to 1. CWaveResampler
 * pulls those floats at another rate and channel count, and AppendSamples packs floats back into
 * bytes; ConvertWave joins the two. WriteWaveBytes puts a header before the bytes. ParseFormat
 * admits only formats that pass IsSupported, and the later arithmetic on widths and block sizes
 * relies on that.
 */
#include "platform/base/WaveFile.h"

#include "platform/base/FileIo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// The tail of the KSDATAFORMAT_SUBTYPE GUIDs after their first two bytes.
constexpr uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

uint16_t U16(const char* p)
{
    // The casts to uint8_t keep bytes above 0x7F from being sign-extended into the high half.
    // Building the value bytewise gives little-endian order on any host and needs no alignment.
    return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | (static_cast<uint8_t>(p[1]) << 8));
}

uint32_t U32(const char* p)
{
    return uint32_t{U16(p)} | (uint32_t{U16(p + 2)} << 16);
}

void PutU16(std::string& out, uint32_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void PutU32(std::string& out, uint32_t v)
{
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

bool ParseFormat(const char* p, uint32_t size, CWaveFormat& format)
{
    // The caller has checked that size bytes are present; the fields read below end at byte 16.
    if (size < 16)
        return false;
    uint16_t tag = U16(p);
    const uint16_t channels = U16(p + 2);
    const uint32_t rate = U32(p + 4);
    const uint16_t blockAlign = U16(p + 12);
    const uint16_t bits = U16(p + 14);
    if (tag == kFormatExtensible) {
        // The extensible form needs 16 basic bytes, a 2-byte extension size and at least 22 bytes
        // of extension, 40 in all.
        if (size < 40 || U16(p + 16) < 22)
            return false;
        const char* guid = p + 24;
        if (std::memcmp(guid + 2, kSubFormatTail, sizeof kSubFormatTail) != 0)
            return false;
        // The GUID's first two bytes hold the real tag, so from here on an extensible header is
        // treated like a plain one.
        tag = U16(guid);
    }
    if (tag != kFormatPcm && tag != kFormatFloat)
        return false;
    format.nChannels = channels;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = bits;
    format.bFloat = tag == kFormatFloat;
    // The stored block size must agree with the computed one, because frames are located with the
    // computed one.
    return format.IsSupported() && blockAlign == format.BlockAlign();
}

float Clamp(float v)
{
    return std::clamp(v, -1.0f, 1.0f);
}

} // namespace

bool CWaveFormat::IsSupported() const
{
    if (nChannels < 1 || nChannels > 8 || nSamplesPerSec < 1000 || nSamplesPerSec > 384000)
        return false;
    if (bFloat)
        return wBitsPerSample == 32;
    return wBitsPerSample == 8 || wBitsPerSample == 16 || wBitsPerSample == 24 ||
           wBitsPerSample == 32;
}

size_t CWaveData::FrameCount() const
{
    const uint32_t block = format.BlockAlign();
    return block == 0 ? 0 : bytes.size() / block;
}

float CWaveData::Sample(size_t frame, unsigned channel) const
{
    // The caller keeps frame and channel in range; nothing is checked here.
    const unsigned width = format.wBitsPerSample / 8u;
    const char* p = bytes.data() + frame * format.BlockAlign() + channel * width;
    if (format.bFloat) {
        float v;
        const uint32_t raw = U32(p);
        std::memcpy(&v, &raw, sizeof v);
        // Clamp would let a NaN through, so non-finite samples become silence.
        return std::isfinite(v) ? Clamp(v) : 0.0f;
    }
    switch (width) {
    // 8-bit samples are unsigned with silence at 128: 0 gives -1 and 255 gives 127/128.
    case 1: return (static_cast<uint8_t>(p[0]) - 128) / 128.0f;
    case 2: return static_cast<int16_t>(U16(p)) / 32768.0f;
    case 3: {
        // The three bytes go into the top of the word so that the sign lands in bit 31: 00 00 80
        // becomes 0x80000000, which is -1.
        const int32_t v = static_cast<int32_t>((uint32_t{static_cast<uint8_t>(p[0])} << 8) |
                                               (uint32_t{static_cast<uint8_t>(p[1])} << 16) |
                                               (uint32_t{static_cast<uint8_t>(p[2])} << 24));
        return static_cast<float>(v / 2147483648.0);
    }
    default: return static_cast<float>(static_cast<int32_t>(U32(p)) / 2147483648.0);
    }
}

uint32_t CWaveData::LengthMs() const
{
    return MsAtFrame(FrameCount());
}

size_t CWaveData::FrameAtMs(uint64_t ms) const
{
    // Rounds down and stops at the frame count: 1500 ms at 44100 Hz is frame 66150.
    const uint64_t frame = ms * format.nSamplesPerSec / 1000;
    return static_cast<size_t>(std::min<uint64_t>(frame, FrameCount()));
}

uint32_t CWaveData::MsAtFrame(size_t frame) const
{
    if (format.nSamplesPerSec == 0)
        return 0;
    // Half the rate is added to round to the nearest millisecond: at 44100 Hz frame 22 gives 0 and
    // frame 23 gives 1.
    return static_cast<uint32_t>((uint64_t{frame} * 1000 + format.nSamplesPerSec / 2) / format.nSamplesPerSec);
}

bool ParseWave(std::string_view bytes, CWaveData& out)
{
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE")
        return false;
    // The RIFF size is not trusted (streaming writers leave it 0 or too large): the chunks run
    // to the end of the bytes.
    const size_t end = bytes.size();
    size_t pos = 12;
    bool haveFormat = false;
    CWaveFormat format;
    while (pos + 8 <= end) {
        const std::string_view id = bytes.substr(pos, 4);
        const uint32_t size = U32(bytes.data() + pos + 4);
        const size_t body = pos + 8;
        const size_t present = end - body;
        if (id == "fmt ") {
            if (size > present || !ParseFormat(bytes.data() + body, size, format))
                return false;
            haveFormat = true;
        } else if (id == "data") {
            // The format must come first, since the block size is needed to cut the data to whole
            // frames.
            if (!haveFormat)
                return false;
            const size_t usable = std::min<size_t>(size, present);
            // A data chunk longer than the file is cut, not refused, and a partial last frame is
            // dropped: 10 bytes in blocks of 4 keep 8.
            const size_t whole = usable - usable % format.BlockAlign();
            out.format = format;
            out.bytes.assign(bytes.data() + body, whole);
            return true;
        }
        if (size > present)
            return false;
        // Chunks start on even offsets, so an odd size is followed by a pad byte that the size
        // does not count: 5 advances by 6.
        pos = body + size + (size & 1u);
    }
    return false;
}

WaveReadResult ReadWaveFile(const std::filesystem::path& path, CWaveData& out)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status))
        return WaveReadResult::CannotOpen;
    if (!std::filesystem::is_regular_file(status))
        return WaveReadResult::Invalid;
    // On failure file_size returns the largest value, so the error test keeps that from passing as
    // an oversized file; the read below then decides.
    if (std::filesystem::file_size(path, error) > kMaxWaveFileBytes && !error)
        return WaveReadResult::Invalid;
    const auto bytes = ReadWholeFile(path, kMaxWaveFileBytes);
    if (!bytes)
        return WaveReadResult::CannotOpen;
    CWaveData wave;
    if (!ParseWave(*bytes, wave))
        return WaveReadResult::Invalid;
    // out is assigned only after a full parse, so a failed read leaves the caller's data alone.
    out = std::move(wave);
    return WaveReadResult::Ok;
}

std::string WriteWaveBytes(const CWaveData& wave)
{
    const CWaveFormat& f = wave.format;
    const size_t dataSize = wave.FrameCount() * f.BlockAlign();
    std::string out;
    out.reserve(44 + dataSize + 1);
    out += "RIFF";
    // Counts all that follows this field: 4 for "WAVE", 24 for the format chunk, 8 for the data
    // header, then the data and its pad. Three data bytes give 40, while the data chunk's own size
    // stays 3.
    PutU32(out, static_cast<uint32_t>(36 + dataSize + (dataSize & 1u)));
    out += "WAVEfmt ";
    PutU32(out, 16);
    PutU16(out, f.bFloat ? kFormatFloat : kFormatPcm);
    PutU16(out, f.nChannels);
    PutU32(out, f.nSamplesPerSec);
    PutU32(out, f.AvgBytesPerSec());
    PutU16(out, f.BlockAlign());
    PutU16(out, f.wBitsPerSample);
    out += "data";
    PutU32(out, static_cast<uint32_t>(dataSize));
    out.append(wave.bytes.data(), dataSize);
    if (dataSize & 1u)
        out.push_back('\0');
    return out;
}

// A channel count or rate of 0 is raised to 1, since both are used as divisors or strides later.
CWaveResampler::CWaveResampler(const CWaveData& source, unsigned channels, uint32_t rate)
    : m_source(source), m_channels(std::max(1u, channels)), m_rate(std::max(1u, rate)),
      m_endFrame(source.FrameCount())
{
}

void CWaveResampler::SeekToSourceFrame(size_t frame)
{
    // Positions are worked out from this start and the count of frames produced, so the count
    // restarts at 0. The end frame stays as it was.
    m_startFrame = std::min(frame, m_source.FrameCount());
    m_produced = 0;
}

void CWaveResampler::SetEndSourceFrame(size_t frame)
{
    m_endFrame = std::min(frame, m_source.FrameCount());
}

size_t CWaveResampler::SourceFrame() const
{
    // Computed from the total instead of a running step, so rounding does not build up: from 22050
    // to 44100 Hz, 3 output frames have advanced 1 source frame.
    const uint64_t advanced = m_produced * m_source.format.nSamplesPerSec / m_rate;
    return static_cast<size_t>(std::min<uint64_t>(m_startFrame + advanced, m_endFrame));
}

bool CWaveResampler::AtEnd() const
{
    return SourceFrame() >= m_endFrame;
}

float CWaveResampler::SourceSample(size_t frame, unsigned channel) const
{
    const unsigned sourceChannels = m_source.format.nChannels;
    // Six channels played as stereo take the first two and drop the rest.
    if (sourceChannels == m_channels || (m_channels > 1 && channel < sourceChannels))
        return m_source.Sample(frame, channel);
    if (sourceChannels == 1)
        return m_source.Sample(frame, 0);
    // Reached for a mono output, or for an output channel the source lacks: stereo played on four
    // channels puts the average of both in channels 2 and 3.
    float sum = 0;
    for (unsigned c = 0; c < sourceChannels; ++c)
        sum += m_source.Sample(frame, c);
    return sum / static_cast<float>(sourceChannels);
}

size_t CWaveResampler::Render(float* out, size_t frames)
{
    const uint32_t sourceRate = m_source.format.nSamplesPerSec;
    size_t done = 0;
    while (done < frames) {
        // The output frame's place in the source, as a whole frame and a fraction.
        const uint64_t scaled = m_produced * sourceRate;
        const size_t frame = m_startFrame + static_cast<size_t>(scaled / m_rate);
        if (frame >= m_endFrame)
            break;
        // From 22050 to 44100 Hz, output frame 3 scales to 66150, which is source frame 1 and a
        // fraction of 0.5.
        const float t = static_cast<float>(scaled % m_rate) / static_cast<float>(m_rate);
        // The last frame is its own neighbour, so interpolation never reads past the end; frame <
        // m_endFrame makes the subtraction sound.
        const size_t next = std::min(frame + 1, m_endFrame - 1);
        for (unsigned c = 0; c < m_channels; ++c) {
            const float a = SourceSample(frame, c);
            // At equal rates the fraction is always 0, so samples pass through without a second
            // read.
            const float b = t == 0.0f ? a : SourceSample(next, c);
            out[done * m_channels + c] = a + (b - a) * t;
        }
        ++m_produced;
        ++done;
    }
    return done;
}

void AppendSamples(CWaveData& wave, const float* samples, size_t count)
{
    const CWaveFormat& f = wave.format;
    const unsigned width = f.wBitsPerSample / 8u;
    wave.bytes.reserve(wave.bytes.size() + count * width);
    for (size_t i = 0; i < count; ++i) {
        // Clamping first keeps the rounded integers below within their width. count is in samples,
        // not frames.
        const float v = std::isfinite(samples[i]) ? Clamp(samples[i]) : 0.0f;
        if (f.bFloat) {
            uint32_t raw;
            std::memcpy(&raw, &v, sizeof raw);
            PutU32(wave.bytes, raw);
            continue;
        }
        switch (width) {
        case 1:
            // -1, 0 and 1 become 1, 128 and 255.
            wave.bytes.push_back(static_cast<char>(std::lround(v * 127.0f) + 128));
            break;
        case 2:
            PutU16(wave.bytes, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767.0f))));
            break;
        case 3: {
            const auto s = static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 8388607.0f)));
            wave.bytes.push_back(static_cast<char>(s & 0xFF));
            wave.bytes.push_back(static_cast<char>((s >> 8) & 0xFF));
            wave.bytes.push_back(static_cast<char>((s >> 16) & 0xFF));
            break;
        }
        default:
            // Double is needed: as a float 2147483647 rounds up to 2147483648, which at full scale
            // would not fit in int32_t.
            PutU32(wave.bytes, static_cast<uint32_t>(static_cast<int32_t>(
                                   std::llround(static_cast<double>(v) * 2147483647.0))));
            break;
        }
    }
}

CWaveData ConvertWave(const CWaveData& source, const CWaveFormat& format)
{
    CWaveData out;
    out.format = format;
    // Copying keeps the bytes exact; going through floats would turn a 16-bit 32767 into 32766, as
    // reading divides by 32768 and writing multiplies by 32767.
    if (source.format == format) {
        out.bytes = source.bytes;
        return out;
    }
    CWaveResampler resampler(source, format.nChannels, format.nSamplesPerSec);
    float block[1024 * 8];
    // The format must have at least one channel, since the count divides here. Stereo gets 4096
    // frames a block.
    const size_t framesPerBlock = sizeof block / sizeof block[0] / format.nChannels;
    // Render returns 0 only once the source is used up, which ends the loop.
    while (const size_t frames = resampler.Render(block, framesPerBlock))
        AppendSamples(out, block, frames * format.nChannels);
    return out;
}
