#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "model/SList.h"

// A growable in-memory stream of fixed-size chunks into which scene nodes and faces write
// themselves and from which they read themselves back. Data already written never moves: each
// chunk holds 508 data bytes and a new chunk is started when the last one is full.
//
// Reading beyond the last byte written throws CUserException, consumes nothing and leaves the
// stream as it was, so a reader that meets a short stream can report it without corrupting
// anything.
class CByteStream {
public:
    static constexpr size_t kChunkDataSize = 508;

    CByteStream();
    ~CByteStream();
    CByteStream(const CByteStream&) = delete;
    CByteStream& operator=(const CByteStream&) = delete;

    CByteStream& PutByte(uint8_t b);
    CByteStream& GetByte(uint8_t& b);
    CByteStream& Write(const void* bytes, size_t n);
    // Checks that all n bytes are there before it copies any.
    CByteStream& Read(void* bytes, size_t n);

    // Integers in their declared width, floats and doubles as their IEEE forms, little-endian.
    template <class T>
    CByteStream& WriteValue(T value);
    // On a short stream, throws and leaves value unchanged.
    template <class T>
    CByteStream& ReadValue(T& value);

    int GetChunkCount() const { return m_chunks.GetCount(); }
    size_t GetWrittenSize() const { return m_writtenSize; }
    size_t GetReadPosition() const { return m_readPosition; }

private:
    struct CChunk : CSListLink<CChunk> {
        uint8_t data[kChunkDataSize];
    };

    template <class T>
    static constexpr bool kStreamable =
        (std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_same_v<T, float> || std::is_same_v<T, double>;

    template <size_t N>
    using UnsignedOfSize = std::conditional_t<
        N == 1, uint8_t, std::conditional_t<N == 2, uint16_t, std::conditional_t<N == 4, uint32_t, uint64_t>>>;

    CSList<CChunk> m_chunks;  // owns its chunks
    CChunk* m_pWriteChunk = nullptr;
    CChunk* m_pReadChunk = nullptr;
    size_t m_writeOffset = 0;  // within the write chunk
    size_t m_readOffset = 0;   // within the read chunk
    size_t m_writtenSize = 0;
    size_t m_readPosition = 0;
};

template <class T>
CByteStream& CByteStream::WriteValue(T value)
{
    static_assert(kStreamable<T>, "only integers, float and double are streamed");
    using U = UnsignedOfSize<sizeof(T)>;
    const U bits = std::bit_cast<U>(value);
    uint8_t bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
    return Write(bytes, sizeof(T));
}

template <class T>
CByteStream& CByteStream::ReadValue(T& value)
{
    static_assert(kStreamable<T>, "only integers, float and double are streamed");
    using U = UnsignedOfSize<sizeof(T)>;
    uint8_t bytes[sizeof(T)];
    Read(bytes, sizeof(T));
    U bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        bits = static_cast<U>(bits | static_cast<U>(static_cast<U>(bytes[i]) << (8 * i)));
    value = std::bit_cast<T>(bits);
    return *this;
}
