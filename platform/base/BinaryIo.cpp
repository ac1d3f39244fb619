/*
 * Turns integers, floats and byte runs into a little-endian stream and back. The reader's methods
 * reach the data through Take, which checks the bounds, advances the position and hands back a
 * pointer into the caller's buffer; that buffer must therefore outlive the reader. The writer
 * appends to its own vector, and signed and floating values go through the unsigned path of the
 * same width on both sides.
 */
#include "platform/base/BinaryIo.h"

#include "platform/base/UserException.h"

#include <bit>
#include <cstring>

namespace {

template <typename T>
T LoadLittleEndian(const uint8_t* p)
{
    using U = std::make_unsigned_t<T>;
    U v = 0;
    // The first byte is the lowest: 34 12 gives 0x34 | 0x12 << 8 = 0x1234. The cast to U before
    // the shift lets the upper bytes of a 64-bit value shift without loss.
    for (size_t i = 0; i < sizeof(T); ++i)
        v = static_cast<U>(v | (static_cast<U>(p[i]) << (8 * i)));
    return static_cast<T>(v);
}

template <typename T>
void StoreLittleEndian(std::vector<uint8_t>& out, T value)
{
    using U = std::make_unsigned_t<T>;
    U v = static_cast<U>(value);
    for (size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

} // namespace

const uint8_t* CBinaryReader::Take(size_t count)
{
    // Comparing with what is left, not adding count to m_pos, keeps a huge count from wrapping
    // around.
    if (count > Remaining())
        throw CUserException("binary record: unexpected end of data");
    const uint8_t* p = m_bytes.data() + m_pos;
    m_pos += count;
    return p;
}

uint8_t CBinaryReader::ReadU8() { return *Take(1); }
uint16_t CBinaryReader::ReadU16() { return LoadLittleEndian<uint16_t>(Take(2)); }
uint32_t CBinaryReader::ReadU32() { return LoadLittleEndian<uint32_t>(Take(4)); }
uint64_t CBinaryReader::ReadU64() { return LoadLittleEndian<uint64_t>(Take(8)); }
int8_t CBinaryReader::ReadI8() { return static_cast<int8_t>(ReadU8()); }
int16_t CBinaryReader::ReadI16() { return static_cast<int16_t>(ReadU16()); }
int32_t CBinaryReader::ReadI32() { return static_cast<int32_t>(ReadU32()); }
int64_t CBinaryReader::ReadI64() { return static_cast<int64_t>(ReadU64()); }
float CBinaryReader::ReadFloat() { return std::bit_cast<float>(ReadU32()); }
double CBinaryReader::ReadDouble() { return std::bit_cast<double>(ReadU64()); }

void CBinaryReader::ReadBytes(void* out, size_t count)
{
    const uint8_t* p = Take(count);
    // memcpy must not get a null pointer even for zero bytes, and an empty read may have one on
    // either side.
    if (count)
        std::memcpy(out, p, count);
}

std::vector<uint8_t> CBinaryReader::ReadByteVector(size_t count)
{
    const uint8_t* p = Take(count);
    return std::vector<uint8_t>(p, p + count);
}

std::string CBinaryReader::ReadString()
{
    const size_t start = m_pos;
    const uint32_t length = ReadU32();
    if (length > Remaining()) {
        // Take has already consumed the length, so the position goes back to before it; a failed
        // read then leaves the reader where it was.
        m_pos = start;
        throw CUserException("binary record: string longer than the data left");
    }
    const uint8_t* p = Take(length);
    return std::string(reinterpret_cast<const char*>(p), length);
}

void CBinaryReader::RequireElements(uint64_t count, size_t elementSize) const
{
    // Dividing avoids the overflow that count * elementSize could have. With 10 bytes left and
    // 4-byte elements, 10 / 4 = 2, so a count of 3 is refused. An element size of 0 accepts any
    // count.
    if (elementSize != 0 && count > Remaining() / elementSize)
        throw CUserException("binary record: count exceeds the data left");
}

uint32_t CBinaryReader::ReadCount(size_t elementSize)
{
    const size_t start = m_pos;
    const uint32_t count = ReadU32();
    try {
        RequireElements(count, elementSize);
    } catch (...) {
        // As in ReadString, the count itself is given back before the exception goes on.
        m_pos = start;
        throw;
    }
    return count;
}

void CBinaryReader::Skip(size_t count) { Take(count); }

void CBinaryWriter::WriteU8(uint8_t v) { m_bytes.push_back(v); }
void CBinaryWriter::WriteU16(uint16_t v) { StoreLittleEndian(m_bytes, v); }
void CBinaryWriter::WriteU32(uint32_t v) { StoreLittleEndian(m_bytes, v); }
void CBinaryWriter::WriteU64(uint64_t v) { StoreLittleEndian(m_bytes, v); }
void CBinaryWriter::WriteFloat(float v) { WriteU32(std::bit_cast<uint32_t>(v)); }
void CBinaryWriter::WriteDouble(double v) { WriteU64(std::bit_cast<uint64_t>(v)); }

void CBinaryWriter::WriteBytes(const void* data, size_t count)
{
    const auto* p = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + count);
}

void CBinaryWriter::WriteString(std::string_view text)
{
    // The layout that ReadString expects: "abc" becomes 03 00 00 00 61 62 63.
    WriteU32(static_cast<uint32_t>(text.size()));
    WriteBytes(text.data(), text.size());
}
