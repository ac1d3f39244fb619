/*
 * Keeps one write cursor and one read cursor over a linked list of chunks. Writing fills the tail
 * chunk and appends another when more bytes follow; reading walks the same chunks from the head.
 * The byte totals of both cursors decide whether a read can be served.
 */
#include "model/ByteStream.h"

#include <algorithm>
#include <cstring>

#include "platform/base/UserException.h"

CByteStream::CByteStream()
{
    m_chunks.SetOwnsItems(true);
}

CByteStream::~CByteStream() = default;

CByteStream& CByteStream::PutByte(uint8_t b)
{
    return Write(&b, 1);
}

CByteStream& CByteStream::GetByte(uint8_t& b)
{
    return Read(&b, 1);
}

CByteStream& CByteStream::Write(const void* bytes, size_t n)
{
    const auto* from = static_cast<const uint8_t*>(bytes);
    while (n > 0) {
        // The chunk is added only when bytes remain, so a zero-length write allocates nothing.
        // Writing 600 bytes to an empty stream fills 508, then puts 92 in a second chunk.
        if (m_pWriteChunk == nullptr || m_writeOffset == kChunkDataSize) {
            auto* chunk = new CChunk();
            m_chunks.AddTail(chunk);
            m_pWriteChunk = chunk;
            m_writeOffset = 0;
        }
        const size_t step = std::min(n, kChunkDataSize - m_writeOffset);
        std::memcpy(m_pWriteChunk->data + m_writeOffset, from, step);
        m_writeOffset += step;
        m_writtenSize += step;
        from += step;
        n -= step;
    }
    return *this;
}

CByteStream& CByteStream::Read(void* bytes, size_t n)
{
    // The read position never passes the written size, so this subtraction cannot wrap, while
    // adding n to the position could.
    if (n > m_writtenSize - m_readPosition)
        throw CUserException("byte stream: read past the end of the data");
    auto* to = static_cast<uint8_t*>(bytes);
    while (n > 0) {
        if (m_pReadChunk == nullptr) {
            m_pReadChunk = m_chunks.GetHead();
            m_readOffset = 0;
        } else if (m_readOffset == kChunkDataSize) {
            m_pReadChunk = CSList<CChunk>::GetNext(m_pReadChunk);
            m_readOffset = 0;
        }
        const size_t step = std::min(n, kChunkDataSize - m_readOffset);
        std::memcpy(to, m_pReadChunk->data + m_readOffset, step);
        m_readOffset += step;
        m_readPosition += step;
        to += step;
        n -= step;
    }
    return *this;
}
