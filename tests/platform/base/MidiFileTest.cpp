/*
 * Checks that MIDI bytes are validated event by event and that the resulting CMidiInfo converts
 * between ticks and milliseconds through the tempo changes. The tests build tracks from raw bytes,
 * wrap them in a file image and pass them to CheckMidiBytes; the last test goes through
 * CheckMidiFile, which also reports why a path was refused.
 */
#include "platform/base/MidiFile.h"

#include "tests/support/SoundFiles.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using vireon::test::CTempFolder;
using vireon::test::MakeMidiFile;
using vireon::test::MakeMidiFromTrack;

namespace {

// Delta time 0 followed by the end-of-track meta event. The length is given because the text
// starts with a zero byte.
const std::string kEnd("\x00\xFF\x2F\x00", 4);

std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

} // namespace

TEST(MidiFileTest, ALengthFollowsTheTempoMap)
{
    CMidiInfo info;
    ASSERT_TRUE(CheckMidiBytes(MakeMidiFile(4, 250000), info));
    // Four quarter notes of 480 ticks at 250000 microseconds each last 4 * 250 = 1000 ms.
    EXPECT_EQ(info.nEndTick, 4u * 480);
    EXPECT_EQ(info.LengthMs(), 1000u);

    // 480 ticks at the default 120 bpm, then 480 ticks at 60 bpm.
    const std::string track = Bytes({0x00, 0x90, 60, 100}) + Bytes({0x83, 0x60, 0xFF, 0x51, 3, 0x0F, 0x42, 0x40}) +
                              Bytes({0x83, 0x60, 0x80, 60, 0}) + kEnd;
    // The delta 0x83 0x60 is 3 * 128 + 96 = 480 ticks, and the tempo 0x0F4240 is 1000000
    // microseconds per quarter note. The length is therefore 500 + 1000 = 1500 ms.
    ASSERT_TRUE(CheckMidiBytes(MakeMidiFromTrack(track), info));
    EXPECT_EQ(info.LengthMs(), 1500u);
    // Tick 720 is 240 ticks into the slower part: 500 + 240 / 480 * 1000 = 1000 ms. The reverse
    // conversion has to pick the same tempo segment.
    EXPECT_NEAR(info.TickToMs(720), 1000.0, 0.01);
    EXPECT_EQ(info.MsToTick(1000.0), 720u);
    EXPECT_EQ(info.MsToTick(250.0), 240u);
}

TEST(MidiFileTest, TheCheckWalksEveryEvent)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool accepted;
    };
    const std::string note = Bytes({0x00, 0x90, 60, 100});
    // Replacements at fixed offsets rely on the header taking 14 bytes: the track count is at 10,
    // the track chunk starts at 14 and its length field is at 18. Division 0xE728 has its top bit
    // set, which marks SMPTE time: 25 frames per second with 40 ticks each.
    const Case cases[] = {
        {"running status", MakeMidiFromTrack(note + Bytes({0x10, 62, 100, 0x10, 0x80, 60, 0}) + kEnd), true},
        {"program and pressure", MakeMidiFromTrack(Bytes({0x00, 0xC0, 5, 0x00, 0xD0, 7}) + kEnd), true},
        {"sysex", MakeMidiFromTrack(Bytes({0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7}) + note + kEnd), true},
        {"format 1, two tracks", MakeMidiFromTrack(note + kEnd, 1, 2), true},
        {"no end of track", MakeMidiFromTrack(note), true},
        {"smpte division", MakeMidiFromTrack(note + kEnd, 0, 1, 0xE728), true},
        {"unknown chunk skipped", [&] {
             std::string file = MakeMidiFromTrack(note + kEnd);
             // Goes between the header and the track: a four-byte id, a big-endian length of 2 and
             // two bytes of body.
             file.insert(14, std::string("XFIH\x00\x00\x00\x02zz", 10));
             return file;
         }(), true},
        {"running status without a status", MakeMidiFromTrack(Bytes({0x00, 60, 100}) + kEnd), false},
        {"running status after sysex", MakeMidiFromTrack(note + Bytes({0x00, 0xF0, 0x01, 0xF7, 0x00, 62, 100}) + kEnd), false},
        {"five-byte delta", MakeMidiFromTrack(Bytes({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 100}) + kEnd), false},
        {"meta past the track", MakeMidiFromTrack(Bytes({0x00, 0xFF, 0x01, 0x7F, 'a'})), false},
        {"sysex past the track", MakeMidiFromTrack(Bytes({0x00, 0xF0, 0x7F, 1, 2})), false},
        {"note cut short", MakeMidiFromTrack(Bytes({0x00, 0x90, 60})), false},
        {"system byte", MakeMidiFromTrack(Bytes({0x00, 0xF8}) + kEnd), false},
        {"format 3", MakeMidiFromTrack(note + kEnd, 3), false},
        {"no tracks", MakeMidiFromTrack(note + kEnd, 0, 0), false},
        {"zero division", MakeMidiFromTrack(note + kEnd, 0, 1, 0), false},
        {"more tracks than present", MakeMidiFromTrack(note + kEnd).replace(10, 2, Bytes({0, 2})), false},
        {"track past the file", MakeMidiFromTrack(note + kEnd).replace(18, 4, Bytes({0, 0, 1, 0})), false},
        {"short header", std::string("MThd\x00\x00\x00\x04\x00\x00\x00\x01", 12), false},
        {"not midi", std::string("RIFF0000WAVE"), false},
    };
    for (const Case& c : cases) {
        CMidiInfo info;
        EXPECT_EQ(CheckMidiBytes(c.bytes, info), c.accepted) << c.name;
    }
}

TEST(MidiFileTest, OnlyRegularFilesOfAtMostSixteenMegabytesPass)
{
    CTempFolder folder;
    std::string bytes;
    CMidiInfo info;
    EXPECT_EQ(CheckMidiFile(folder.Path("none.mid"), bytes, info), MidiCheckResult::CannotOpen);
    // The device can be opened, so the refusal is Invalid and not CannotOpen; a read to its end
    // would never finish.
    EXPECT_EQ(CheckMidiFile("/dev/zero", bytes, info), MidiCheckResult::Invalid);
    EXPECT_EQ(CheckMidiFile(folder.Folder(), bytes, info), MidiCheckResult::Invalid);
    {
        std::ofstream big(folder.Path("big.mid"));
    }
    // Grows the empty file to one byte over the cap without the test writing all those bytes.
    std::filesystem::resize_file(folder.Path("big.mid"), kMaxMidiFileBytes + 1);
    EXPECT_EQ(CheckMidiFile(folder.Path("big.mid"), bytes, info), MidiCheckResult::Invalid);
    folder.Put("tune.mid", MakeMidiFile(2));
    ASSERT_EQ(CheckMidiFile(folder.Path("tune.mid"), bytes, info), MidiCheckResult::Ok);
    EXPECT_EQ(bytes, MakeMidiFile(2));
    EXPECT_EQ(info.LengthMs(), 1000u);
}
