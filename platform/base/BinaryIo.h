#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Bounded little-endian binary reading and writing, for the program's own binary records
// (shape records, gallery cache files, layout records). The host's byte order is never assumed.
// Every read checks the bytes left first: a short read throws CUserException and consumes
// nothing.
class CBinaryReader {
public:
    explicit CBinaryReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    uint8_t ReadU8();
    uint16_t ReadU16();
    uint32_t ReadU32();
    uint64_t ReadU64();
    int8_t ReadI8();
    int16_t ReadI16();
    int32_t ReadI32();
    int64_t ReadI64();
    float ReadFloat();    // IEEE single, bit for bit
    double ReadDouble();  // IEEE double, bit for bit
    void ReadBytes(void* out, size_t count);
    std::vector<uint8_t> ReadByteVector(size_t count);
    // A 32-bit little-endian length followed by that many bytes.
    std::string ReadString();

    // Checks that count elements of elementSize bytes each can still be read, before the
    // caller allocates anything for them; throws CUserException otherwise.
    void RequireElements(uint64_t count, size_t elementSize) const;
    // Reads a 32-bit count and checks it with RequireElements.
    uint32_t ReadCount(size_t elementSize);

    size_t Position() const { return m_pos; }
    size_t Remaining() const { return m_bytes.size() - m_pos; }
    bool AtEnd() const { return m_pos == m_bytes.size(); }
    void Skip(size_t count);

private:
    const uint8_t* Take(size_t count);

    std::span<const uint8_t> m_bytes;
    size_t m_pos = 0;
};

class CBinaryWriter {
public:
    void WriteU8(uint8_t v);
    void WriteU16(uint16_t v);
    void WriteU32(uint32_t v);
    void WriteU64(uint64_t v);
    void WriteI8(int8_t v) { WriteU8(static_cast<uint8_t>(v)); }
    void WriteI16(int16_t v) { WriteU16(static_cast<uint16_t>(v)); }
    void WriteI32(int32_t v) { WriteU32(static_cast<uint32_t>(v)); }
    void WriteI64(int64_t v) { WriteU64(static_cast<uint64_t>(v)); }
    void WriteFloat(float v);
    void WriteDouble(double v);
    void WriteBytes(const void* data, size_t count);
    // A 32-bit little-endian length followed by the bytes.
    void WriteString(std::string_view text);

    size_t Position() const { return m_bytes.size(); }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    std::vector<uint8_t> TakeBytes() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};
