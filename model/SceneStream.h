#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "model/ByteStream.h"
#include "model/TextureCache.h"

// The byte stream in which scene nodes and faces write themselves and read themselves back.
//
// A face record keeps 4 bytes for its texture. A handle is pointer-sized, so the record carries
// a 32-bit identifier instead: the 1-based position of the handle in the stream's own table of
// the textures written into it (0: no texture). The stream holds one reference on every handle
// in its table until it is destroyed, so an identifier stays mapped to a living entry for as
// long as the bytes can be read back. Two trees with the same textures on the same faces give
// identical bytes.
class CSceneStream : public CByteStream {
public:
    CSceneStream() = default;
    CSceneStream(const CSceneStream&) = delete;
    CSceneStream& operator=(const CSceneStream&) = delete;
    ~CSceneStream();

    // The identifier written for the handle; a handle seen for the first time joins the table.
    uint32_t GetTextureId(TextureHandle handle);
    // Appends the handle at the next identifier even when the table already holds it, taking a
    // reference: a reader restoring a file's table, where two names may lead to one entry. A
    // null handle (the do-nothing cache) keeps its place and stands for no texture.
    uint32_t AppendTexture(TextureHandle handle);
    // The handle an identifier stands for, without a new reference; throws CUserException for
    // an identifier the table does not hold. 0 gives null.
    TextureHandle GetTextureHandle(uint32_t id) const;
    // Makes this stream's table a copy of the other's (taking references of its own), so that
    // bytes copied from the other stream can be read back here.
    void CopyTextureTable(const CSceneStream& other);
    const std::vector<TextureHandle>& GetTextureTable() const { return m_textures; }

    // Bytes written and not yet read: the bound every count is checked against before a reader
    // allocates anything.
    size_t GetBytesLeft() const { return GetWrittenSize() - GetReadPosition(); }
    // Throws CUserException unless count elements of at least elementSize bytes each can
    // still be read.
    void RequireElements(uint64_t count, size_t elementSize) const;

private:
    void ReleaseTable();

    std::vector<TextureHandle> m_textures;
    std::unordered_map<TextureHandle, uint32_t> m_ids;
};
