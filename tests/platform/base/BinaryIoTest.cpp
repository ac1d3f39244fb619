/*
 * Checks the binary writer and reader against each other: a record with every field type is
 * written, its byte order inspected, and then read back whole, cut short at each length, or with
 * counts that promise too much. The reader has to throw CUserException when data runs out and
 * leave its position where it was. WriteSampleRecord and ReadSampleRecord have to list the same
 * fields in the same order.
 */
#include "platform/base/BinaryIo.h"

#include "platform/base/UserException.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// One record with a field of every kind, written and then read in the same order.
std::vector<uint8_t> WriteSampleRecord()
{
    CBinaryWriter w;
    w.WriteU8(0xAB);
    w.WriteU16(0xBEEF);
    w.WriteU32(0xDEADBEEF);
    w.WriteU64(0x0123456789ABCDEFull);
    w.WriteI8(-2);
    w.WriteI16(-30000);
    w.WriteI32(std::numeric_limits<int32_t>::min());
    w.WriteI64(-1234567890123ll);
    w.WriteFloat(-0.0f);
    // This bit pattern is a signalling NaN, which a floating-point conversion on the way could
    // turn into a quiet one.
    w.WriteDouble(std::bit_cast<double>(0x7FF4000000000123ull));  // a NaN with a payload
    w.WriteDouble(1.0 / 3.0);
    w.WriteString("Cube");
    const uint8_t raw[3] = {1, 2, 3};
    w.WriteBytes(raw, 3);
    return w.TakeBytes();
}

void ReadSampleRecord(CBinaryReader& r)
{
    EXPECT_EQ(r.ReadU8(), 0xAB);
    EXPECT_EQ(r.ReadU16(), 0xBEEF);
    EXPECT_EQ(r.ReadU32(), 0xDEADBEEFu);
    EXPECT_EQ(r.ReadU64(), 0x0123456789ABCDEFull);
    EXPECT_EQ(r.ReadI8(), -2);
    EXPECT_EQ(r.ReadI16(), -30000);
    EXPECT_EQ(r.ReadI32(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(r.ReadI64(), -1234567890123ll);
    // Compared as bits, since -0.0 equals 0.0 and a NaN does not equal even itself.
    EXPECT_EQ(std::bit_cast<uint32_t>(r.ReadFloat()), 0x80000000u);
    EXPECT_EQ(std::bit_cast<uint64_t>(r.ReadDouble()), 0x7FF4000000000123ull);
    EXPECT_EQ(r.ReadDouble(), 1.0 / 3.0);
    EXPECT_EQ(r.ReadString(), "Cube");
    EXPECT_EQ(r.ReadByteVector(3), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(BinaryIo, EveryTypeRoundTripsLittleEndian)
{
    const std::vector<uint8_t> bytes = WriteSampleRecord();
    // The byte order is fixed, whatever the host's.
    ASSERT_GE(bytes.size(), 7u);
    // The one-byte field is at offset 0, the 16-bit one at 1 and 2, and the 32-bit one at 3 to 6,
    // each with its lowest byte first.
    EXPECT_EQ(bytes[1], 0xEF);
    EXPECT_EQ(bytes[2], 0xBE);
    EXPECT_EQ(bytes[3], 0xEF);
    EXPECT_EQ(bytes[6], 0xDE);

    CBinaryReader r(bytes);
    ReadSampleRecord(r);
    EXPECT_TRUE(r.AtEnd());
}

TEST(BinaryIo, EveryProperPrefixOfARecordThrows)
{
    const std::vector<uint8_t> bytes = WriteSampleRecord();
    // The full length is left out, as only that one reads without throwing.
    for (size_t n = 0; n < bytes.size(); ++n) {
        // An exact-size heap copy, so that ASan reports any read past the prefix.
        std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        CBinaryReader r(prefix);
        bool threw = false;
        try {
            ReadSampleRecord(r);
        } catch (const CUserException&) {
            threw = true;
        }
        EXPECT_TRUE(threw) << "prefix of " << n << " bytes";
    }
}

TEST(BinaryIo, AShortReadConsumesNothing)
{
    const uint8_t bytes[] = {1, 2, 3};
    CBinaryReader r(bytes);
    EXPECT_THROW(r.ReadU32(), CUserException);
    EXPECT_EQ(r.Position(), 0u);
    // The failed read left all three bytes, so 1 and 2 come back as 0x0201. One byte remains, too
    // few for the next 16-bit read but still there for ReadU8.
    EXPECT_EQ(r.ReadU16(), 0x0201);
    EXPECT_THROW(r.ReadU16(), CUserException);
    EXPECT_EQ(r.ReadU8(), 3);
    EXPECT_TRUE(r.AtEnd());
}

TEST(BinaryIo, ACountLargerThanTheDataLeftThrowsBeforeAnyAllocation)
{
    CBinaryWriter w;
    w.WriteU32(0xFFFFFFFFu);
    w.WriteU32(7);
    CBinaryReader r(w.Bytes());
    // Twelve bytes for each of 2^32-1 elements cannot fit in the 4 bytes after the count, and the
    // count itself is given back as well.
    EXPECT_THROW(r.ReadCount(12), CUserException);
    EXPECT_EQ(r.Position(), 0u);
    EXPECT_THROW(r.RequireElements(0xFFFFFFFFull, 1), CUserException);
    EXPECT_THROW(r.ReadString(), CUserException);  // the length 2^32-1 is checked first
    EXPECT_EQ(r.Position(), 0u);
    // The limit case: 2 * 4 is exactly the 8 bytes left.
    EXPECT_NO_THROW(r.RequireElements(2, 4));
    r.Skip(4);
    EXPECT_THROW(r.ReadCount(4), CUserException);  // 7 elements of 4 bytes, none left

    CBinaryWriter fits;
    fits.WriteU32(2);
    fits.WriteU32(10);
    fits.WriteU32(20);
    // The same limit for ReadCount: after the count, 2 elements of 4 bytes use up the 8 bytes
    // left.
    CBinaryReader ok(fits.Bytes());
    EXPECT_EQ(ok.ReadCount(4), 2u);
    EXPECT_EQ(ok.ReadU32(), 10u);
}

} // namespace
