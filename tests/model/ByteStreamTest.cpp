/*
 * Checks a byte stream that keeps written data in 508-byte chunks and reads it back in order from
 * a separate read position. The tests write a reproducible byte sequence, read it back in pieces
 * of other sizes and compare, watching the chunk count, written size and read position on the way.
 * A failing read is expected to throw CUserException and to leave both the position and the
 * caller's variable as they were, so the stream stays usable afterwards.
 */
#include "model/ByteStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/base/UserException.h"

namespace {

// Adding i / 256 makes bytes 256 apart differ: byte 0 is 0, byte 256 is 1793 mod 256 = 1. Without
// it the sequence would repeat every 256 bytes and a read from the wrong place could pass.
std::vector<uint8_t> Pattern(size_t n)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 256);
    return bytes;
}

TEST(ByteStream, NewStreamIsEmpty)
{
    CByteStream s;
    EXPECT_EQ(s.GetChunkCount(), 0);
    EXPECT_EQ(s.GetWrittenSize(), 0u);
    EXPECT_EQ(s.GetReadPosition(), 0u);
    // A null pointer is accepted with a length of zero, and such a write allocates no chunk.
    s.Write(nullptr, 0);
    EXPECT_EQ(s.GetChunkCount(), 0);
    uint8_t b = 42;
    EXPECT_THROW(s.GetByte(b), CUserException);
    EXPECT_EQ(b, 42);
    s.Read(nullptr, 0);
}

TEST(ByteStream, ChunksHold508Bytes)
{
    const std::vector<uint8_t> data = Pattern(509);
    CByteStream s;
    for (size_t i = 0; i < 508; ++i)
        s.PutByte(data[i]);
    EXPECT_EQ(s.GetChunkCount(), 1);
    s.PutByte(data[508]);
    EXPECT_EQ(s.GetChunkCount(), 2);
    EXPECT_EQ(s.GetWrittenSize(), 509u);

    for (size_t i = 0; i < 509; ++i) {
        uint8_t b = 0;
        s.GetByte(b);
        ASSERT_EQ(b, data[i]) << i;
    }
    EXPECT_EQ(s.GetReadPosition(), 509u);
}

TEST(ByteStream, BlocksCrossChunks)
{
    // The sizes sit on and around one and two full chunks (508 and 1016); 5000 bytes need ten.
    const size_t sizes[] = {1, 507, 508, 509, 1016, 1017, 5000};
    for (size_t n : sizes) {
        SCOPED_TRACE(n);
        const std::vector<uint8_t> data = Pattern(n);
        CByteStream s;
        // The three-byte head makes the second write start off a chunk boundary. For n = 1 the
        // head is the whole block and the second write has length zero.
        const size_t head = std::min<size_t>(3, n);
        s.Write(data.data(), head).Write(data.data() + head, n - head);
        EXPECT_EQ(s.GetChunkCount(), static_cast<int>((n + 507) / 508));
        std::vector<uint8_t> back(n);
        s.Read(back.data(), n / 2).Read(back.data() + n / 2, n - n / 2);
        EXPECT_EQ(back, data);
    }
}

TEST(ByteStream, WrittenDataNeverMoves)
{
    CByteStream s;
    const std::vector<uint8_t> data = Pattern(3000);
    s.Write(data.data(), 100);
    uint8_t first[100];
    s.Read(first, 50);
    // These 2900 bytes take the stream from one chunk to six while the reader is halfway through
    // the first 100.
    s.Write(data.data() + 100, data.size() - 100);
    s.Read(first + 50, 50);
    EXPECT_TRUE(std::equal(first, first + 100, data.begin()));
}

template <class T>
void ExpectRoundTrip(std::initializer_list<T> values)
{
    CByteStream s;
    for (T v : values)
        s.WriteValue(v);
    EXPECT_EQ(s.GetWrittenSize(), values.size() * sizeof(T));
    for (T v : values) {
        T back{};
        s.ReadValue(back);
        // Bit patterns are compared because a NaN is unequal to itself and -0.0 equals 0.0: ==
        // would reject a right answer and miss a lost sign.
        if constexpr (std::is_floating_point_v<T>) {
            using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
            EXPECT_EQ(std::bit_cast<Bits>(back), std::bit_cast<Bits>(v));
        } else
            EXPECT_EQ(back, v);
    }
}

TEST(ByteStream, ValuesRoundTrip)
{
    ExpectRoundTrip<uint8_t>({0, 1, 0x7F, 0xFF});
    ExpectRoundTrip<int8_t>({0, -1, -128, 127});
    ExpectRoundTrip<uint16_t>({0, 0x1234, 0xFFFF});
    ExpectRoundTrip<int16_t>({-1, -32768, 32767});
    ExpectRoundTrip<uint32_t>({0, 0x12345678u, 0xFFFFFFFFu});
    ExpectRoundTrip<int32_t>({-1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()});
    ExpectRoundTrip<uint64_t>({0, 0x0123456789ABCDEFull, ~0ull});
    ExpectRoundTrip<int64_t>({-1, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()});
    ExpectRoundTrip<float>({0.0f, -0.0f, 1.5f, -3.25e-30f, std::numeric_limits<float>::infinity(),
                            std::bit_cast<float>(0x7FC12345u), std::numeric_limits<float>::denorm_min()});
    ExpectRoundTrip<double>({0.0, -0.0, 0.1, -1e300, std::numeric_limits<double>::infinity(),
                             std::bit_cast<double>(0x7FF0000000000ABCull), std::bit_cast<double>(0xFFF8000000000001ull)});
}

TEST(ByteStream, ValuesAreLittleEndian)
{
    CByteStream s;
    s.WriteValue<uint32_t>(0x11223344u).WriteValue(1.0).WriteValue<int16_t>(-2);
    uint8_t bytes[14];
    s.Read(bytes, sizeof bytes);
    // 1.0 is 0x3FF0000000000000, so its six zero bytes come first; -2 is 0xFFFE.
    const uint8_t expected[14] = {0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0xFE, 0xFF};
    EXPECT_TRUE(std::equal(bytes, bytes + 14, expected));
}

TEST(ByteStream, ReadPastTheEndThrowsAndConsumesNothing)
{
    // Ending inside a chunk, at a chunk's end, and just after one.
    for (size_t n : {size_t{10}, size_t{508}, size_t{509}}) {
        SCOPED_TRACE(n);
        const std::vector<uint8_t> data = Pattern(n + 8);
        CByteStream s;
        s.Write(data.data(), n);
        std::vector<uint8_t> back(n + 1, 0xAA);
        EXPECT_THROW(s.Read(back.data(), n + 1), CUserException);
        EXPECT_EQ(s.GetReadPosition(), 0u);
        EXPECT_TRUE(std::all_of(back.begin(), back.end(), [](uint8_t b) { return b == 0xAA; }));

        // One byte is left, too few for the four-byte value. The failed ReadValue must not use it
        // up, since GetByte fetches it next.
        s.Read(back.data(), n - 1);
        uint32_t value = 7;
        EXPECT_THROW(s.ReadValue(value), CUserException);
        EXPECT_EQ(value, 7u);
        uint8_t b = 0;
        s.GetByte(b);
        EXPECT_EQ(b, data[n - 1]);
        EXPECT_THROW(s.GetByte(b), CUserException);
        EXPECT_EQ(s.GetReadPosition(), n);

        // Writing more lets the reader go on from the same place.
        s.Write(data.data() + n, 8);
        uint64_t next = 0;
        s.ReadValue(next);
        uint64_t expected = 0;
        // Starts at the highest byte so that data[n] ends up lowest, matching the stream's byte
        // order.
        for (int i = 7; i >= 0; --i)
            expected = (expected << 8) | data[n + i];
        EXPECT_EQ(next, expected);
        EXPECT_EQ(s.GetChunkCount(), static_cast<int>((n + 8 + 507) / 508));
    }
}

} // namespace
