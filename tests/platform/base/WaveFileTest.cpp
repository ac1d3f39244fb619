/*
 * Checks reading, writing and converting wave files. Small builders assemble RIFF images byte by
 * byte, so ParseWave can be given headers that are wrong in one chosen way. Other tests use
 * generated tones and follow the samples through ParseWave, WriteWaveBytes and ConvertWave,
 * comparing length, peak and level. ReadWaveFile is tested last among the readers, for the
 * difference between a path that cannot be opened and contents that are refused.
 */
#include "platform/base/WaveFile.h"

#include "tests/support/SoundFiles.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using vireon::test::CTempFolder;
using vireon::test::MakeWaveFile;

namespace {

// Low byte first, as RIFF stores its numbers.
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

// The size field leaves out the padding byte that brings an odd body to an even length: "abc" is
// stored with size 3 but takes 8 + 4 bytes. A reader that ignores the padding would look for the
// next chunk one byte too early.
std::string Chunk(const std::string& id, const std::string& body)
{
    std::string out = id;
    PutU32(out, static_cast<uint32_t>(body.size()));
    out += body;
    if (body.size() & 1u)
        out.push_back('\0');
    return out;
}

// Builds the 16-byte format body. A negative blockAlign derives the block size, for example 2
// channels * 16 bits / 8 = 4; another value is written as given, so a case can state a block that
// does not fit the other fields.
std::string FormatBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                       int blockAlign = -1)
{
    const uint16_t block = blockAlign >= 0 ? static_cast<uint16_t>(blockAlign)
                                           : static_cast<uint16_t>(channels * bits / 8);
    std::string body;
    PutU16(body, tag);
    PutU16(body, channels);
    PutU32(body, rate);
    PutU32(body, rate * block);
    PutU16(body, block);
    PutU16(body, bits);
    return body;
}

std::string ExtensibleBody(uint16_t subFormat, uint16_t channels, uint32_t rate, uint16_t bits)
{
    std::string body = FormatBody(0xFFFE, channels, rate, bits);
    // Counts the bytes after this field: 2 for the valid bits, 4 for the channel mask and 16 for
    // the subformat, whose first two bytes carry the format tag.
    PutU16(body, 22);
    PutU16(body, bits);
    PutU32(body, 0);
    PutU16(body, subFormat);
    body += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    return body;
}

std::string Riff(const std::string& chunks)
{
    std::string out = "RIFF";
    // The RIFF size covers the "WAVE" mark and the chunks, but not the eight bytes of id and size
    // before them.
    PutU32(out, static_cast<uint32_t>(chunks.size() + 4));
    return out + "WAVE" + chunks;
}

// The last three fields are compared only for accepted input, so refused cases leave them at zero.
struct ParseCase {
    const char* name;
    std::string bytes;
    bool accepted;
    uint16_t channels;
    uint16_t bits;
    size_t frames;
};

} // namespace

TEST(WaveFileTest, AcceptsTheEncodingsAndRefusesTheRest)
{
    // 0x80 is the midpoint of unsigned 8-bit samples, which means silence.
    const std::string data8(8, '\x80');
    // In "data cut to the file" the chunk claims 0x7FFFFFFF bytes but six follow, and at 2 bytes a
    // frame that gives 3 frames. The same tolerance does not extend to the format: "fmt past the
    // end" claims 64 bytes, has 16 and is refused. "wrong block" states 2 where two 16-bit
    // channels need 4, and "short fmt" stops before the bit count.
    const ParseCase cases[] = {
        {"pcm8", Riff(Chunk("fmt ", FormatBody(1, 1, 11025, 8)) + Chunk("data", data8)), true, 1, 8, 8},
        {"pcm16 stereo", Riff(Chunk("fmt ", FormatBody(1, 2, 44100, 16)) + Chunk("data", std::string(16, 0))), true, 2, 16, 4},
        {"pcm24", Riff(Chunk("fmt ", FormatBody(1, 1, 48000, 24)) + Chunk("data", std::string(9, 0))), true, 1, 24, 3},
        {"pcm32", Riff(Chunk("fmt ", FormatBody(1, 1, 48000, 32)) + Chunk("data", std::string(8, 0))), true, 1, 32, 2},
        {"float", Riff(Chunk("fmt ", FormatBody(3, 1, 48000, 32)) + Chunk("data", std::string(8, 0))), true, 1, 32, 2},
        {"extensible pcm", Riff(Chunk("fmt ", ExtensibleBody(1, 8, 96000, 16)) + Chunk("data", std::string(32, 0))), true, 8, 16, 2},
        {"extensible float", Riff(Chunk("fmt ", ExtensibleBody(3, 2, 96000, 32)) + Chunk("data", std::string(16, 0))), true, 2, 32, 2},
        {"odd unknown chunk skipped", Riff(Chunk("fmt ", FormatBody(1, 1, 11025, 8)) + Chunk("LIST", "abc") + Chunk("data", data8)), true, 1, 8, 8},
        {"data cut to the file", Riff(Chunk("fmt ", FormatBody(1, 1, 11025, 16))).append("data\xFF\xFF\xFF\x7F", 8).append(6, '\0'), true, 1, 16, 3},
        {"no fmt", Riff(Chunk("data", data8)), false, 0, 0, 0},
        {"no data", Riff(Chunk("fmt ", FormatBody(1, 1, 11025, 8))), false, 0, 0, 0},
        {"adpcm", Riff(Chunk("fmt ", FormatBody(2, 1, 11025, 4, 1)) + Chunk("data", data8)), false, 0, 0, 0},
        {"float 64", Riff(Chunk("fmt ", FormatBody(3, 1, 11025, 64)) + Chunk("data", data8)), false, 0, 0, 0},
        {"12 bits", Riff(Chunk("fmt ", FormatBody(1, 1, 11025, 12, 2)) + Chunk("data", data8)), false, 0, 0, 0},
        {"no channels", Riff(Chunk("fmt ", FormatBody(1, 0, 11025, 8)) + Chunk("data", data8)), false, 0, 0, 0},
        {"nine channels", Riff(Chunk("fmt ", FormatBody(1, 9, 11025, 8)) + Chunk("data", data8)), false, 0, 0, 0},
        {"rate too low", Riff(Chunk("fmt ", FormatBody(1, 1, 999, 8)) + Chunk("data", data8)), false, 0, 0, 0},
        {"rate too high", Riff(Chunk("fmt ", FormatBody(1, 1, 384001, 8)) + Chunk("data", data8)), false, 0, 0, 0},
        {"wrong block", Riff(Chunk("fmt ", FormatBody(1, 2, 11025, 16, 2)) + Chunk("data", data8)), false, 0, 0, 0},
        {"short fmt", Riff(Chunk("fmt ", FormatBody(1, 1, 11025, 8).substr(0, 14)) + Chunk("data", data8)), false, 0, 0, 0},
        {"fmt past the end", Riff(std::string("fmt \x40\x00\x00\x00", 8) + FormatBody(1, 1, 11025, 8)), false, 0, 0, 0},
        {"not riff", std::string("RIFX") + Riff("").substr(4), false, 0, 0, 0},
        {"empty", std::string(), false, 0, 0, 0},
    };
    for (const ParseCase& c : cases) {
        CWaveData wave;
        EXPECT_EQ(ParseWave(c.bytes, wave), c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_EQ(wave.format.nChannels, c.channels) << c.name;
            EXPECT_EQ(wave.format.wBitsPerSample, c.bits) << c.name;
            EXPECT_EQ(wave.FrameCount(), c.frames) << c.name;
        }
    }
}

TEST(WaveFileTest, WrittenFilesReadBackWithTheirSamples)
{
    const std::string bytes = MakeWaveFile(2, 22050, 16, 2205);
    CWaveData wave;
    ASSERT_TRUE(ParseWave(bytes, wave));
    EXPECT_EQ(wave.format, (CWaveFormat{2, 22050, 16, false}));
    // 2205 frames at 22050 Hz are a tenth of a second.
    EXPECT_EQ(wave.LengthMs(), 100u);
    // Writing the parsed data again must give the same file byte for byte, header included.
    EXPECT_EQ(WriteWaveBytes(wave), bytes);
    // A quarter period of 440 Hz in: the sine's value.
    const size_t frame = 22050 / 440 / 4;
    // Integer division makes 22050 / 440 equal 50 and then 12, so the frame lies just before the
    // peak. The expected value is computed for frame 12 itself, about 0.499, and the tolerance is
    // far wider than one 16-bit step.
    EXPECT_NEAR(wave.Sample(frame, 0), 0.5 * std::sin(2 * M_PI * 440.0 * frame / 22050), 0.001);
}

TEST(WaveFileTest, ConversionMixesChannelsAndResamples)
{
    CWaveData stereo;
    ASSERT_TRUE(ParseWave(MakeWaveFile(2, 22050, 16, 22050), stereo));
    const CWaveData mono = ConvertWave(stereo, CWaveFormat{1, 11025, 8, false});
    EXPECT_EQ(mono.format, (CWaveFormat{1, 11025, 8, false}));
    // One second of sound stays one second: half the rate gives half the frames, with one frame of
    // leeway for rounding at the end.
    EXPECT_NEAR(static_cast<double>(mono.FrameCount()), 11025.0, 1.0);
    EXPECT_EQ(mono.LengthMs(), 1000u);
    float peak = 0;
    for (size_t i = 0; i < mono.FrameCount(); ++i)
        peak = std::max(peak, mono.Sample(i, 0));
    // The channels have to be averaged, since adding two equal ones would double the peak to 1.0.
    // The tolerance leaves room for 8-bit steps of about 0.008 and for resampling.
    EXPECT_NEAR(peak, 0.5f, 0.03f);

    CWaveData up = ConvertWave(mono, CWaveFormat{2, 44100, 16, false});
    // Each mono frame becomes four at 44100 Hz, so the leeway of 4 equals one source frame.
    EXPECT_NEAR(static_cast<double>(up.FrameCount()), 44100.0, 4.0);
    // A mono source has to reach both output channels alike.
    EXPECT_NEAR(up.Sample(1000, 0), up.Sample(1000, 1), 1e-6);
}

TEST(WaveFileTest, FilesThatAreNotRegularOrAreMissingAreRefused)
{
    CTempFolder folder;
    CWaveData wave;
    EXPECT_EQ(ReadWaveFile(folder.Path("missing.wav"), wave), WaveReadResult::CannotOpen);
    // A folder and a device exist but are not regular files, hence Invalid; CannotOpen is for the
    // missing path above.
    EXPECT_EQ(ReadWaveFile(folder.Folder(), wave), WaveReadResult::Invalid);
    EXPECT_EQ(ReadWaveFile("/dev/zero", wave), WaveReadResult::Invalid);
    folder.Put("bad.wav", "RIFF....WAVEjunk");
    EXPECT_EQ(ReadWaveFile(folder.Path("bad.wav"), wave), WaveReadResult::Invalid);
    {
        std::ofstream big(folder.Path("big.wav"));
    }
    // Sets the size one byte over the cap without the test writing the contents. The stream above
    // is closed first by its block.
    std::filesystem::resize_file(folder.Path("big.wav"), kMaxWaveFileBytes + 1);
    EXPECT_EQ(ReadWaveFile(folder.Path("big.wav"), wave), WaveReadResult::Invalid);
    folder.Put("good.wav", MakeWaveFile(1, 8000, 8, 800));
    ASSERT_EQ(ReadWaveFile(folder.Path("good.wav"), wave), WaveReadResult::Ok);
    EXPECT_EQ(wave.LengthMs(), 100u);
}

TEST(WaveFileTest, EveryFormatConvertsToTheRecordingFormat)
{
    // Half a second of a 440 Hz tone at half level, in each source format; the conversion that
    // devices refusing the file's format get, without a device.
    const CWaveFormat target{1, 11025, 8, false};
    // Five encodings, two channel counts and six rates give 60 combinations. The trace names the
    // one that failed.
    for (const auto& [bits, isFloat] : {std::pair{8, false}, std::pair{16, false}, std::pair{24, false},
                                        std::pair{32, false}, std::pair{32, true}}) {
        for (uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
            for (uint32_t rate : {8000u, 11025u, 22050u, 44100u, 48000u, 96000u}) {
                SCOPED_TRACE(std::to_string(bits) + (isFloat ? " float " : " bits ") + std::to_string(channels) +
                             " channels " + std::to_string(rate) + " Hz");
                CWaveData source;
                // The format has to be set before AppendSamples, which receives plain floats and
                // has no other source for the encoding.
                source.format = CWaveFormat{channels, rate, static_cast<uint16_t>(bits), isFloat};
                ASSERT_TRUE(source.format.IsSupported());
                std::vector<float> samples;
                // Samples are interleaved: the inner loop writes the same tone to each channel of
                // a frame before time moves on.
                for (uint32_t i = 0; i < rate / 2; ++i)
                    for (uint16_t c = 0; c < channels; ++c)
                        samples.push_back(static_cast<float>(0.5 * std::sin(2 * M_PI * 440.0 * i / rate)));
                // The count is in single values, not frames: half a second of stereo at 8000 Hz is
                // 4000 frames but 8000 values.
                AppendSamples(source, samples.data(), samples.size());
                ASSERT_EQ(source.FrameCount(), rate / 2);

                const CWaveData converted = ConvertWave(source, target);
                EXPECT_EQ(converted.format, target);
                // Half a second at 11025 Hz is 5512.5 frames, so an exact count cannot be
                // expected.
                EXPECT_NEAR(static_cast<double>(converted.FrameCount()), 11025.0 / 2, 2.0);
                EXPECT_NEAR(static_cast<double>(converted.LengthMs()), 500.0, 1.0);
                double peak = 0;
                double power = 0;
                for (size_t i = 0; i < converted.FrameCount(); ++i) {
                    const double value = converted.Sample(i, 0);
                    peak = std::max(peak, std::fabs(value));
                    power += value * value;
                }
                EXPECT_NEAR(peak, 0.5, 0.03);
                // The root mean square of a sine is its peak divided by the square root of 2, here
                // about 0.354. It covers what the peak alone would miss, such as a tone that drops
                // out part of the time.
                EXPECT_NEAR(std::sqrt(power / static_cast<double>(converted.FrameCount())), 0.5 / std::sqrt(2.0), 0.02);
            }
        }
    }
}
