/*
 * Maps textures to the small numbers stored in face records and back. Slot i of the vector holds
 * identifier i + 1, and the map finds the identifier from the handle, so both must change
 * together. Each slot takes a reference on entry, which ReleaseTable gives back.
 */
#include "model/SceneStream.h"

#include "platform/base/UserException.h"

CSceneStream::~CSceneStream()
{
    ReleaseTable();
}

void CSceneStream::ReleaseTable()
{
    for (TextureHandle h : m_textures)
        ReleaseTexture(h);
    m_textures.clear();
    m_ids.clear();
}

uint32_t CSceneStream::GetTextureId(TextureHandle handle)
{
    if (!handle)
        return 0;
    const auto it = m_ids.find(handle);
    if (it != m_ids.end())
        return it->second;
    if (m_textures.size() >= UINT32_MAX)
        throw CUserException("too many textures in one stream");
    m_textures.push_back(AddTextureRef(handle));
    const auto id = static_cast<uint32_t>(m_textures.size());
    m_ids.emplace(handle, id);
    return id;
}

uint32_t CSceneStream::AppendTexture(TextureHandle handle)
{
    if (m_textures.size() >= UINT32_MAX)
        throw CUserException("too many textures in one stream");
    m_textures.push_back(AddTextureRef(handle));
    const auto id = static_cast<uint32_t>(m_textures.size());
    // emplace leaves an existing entry alone: a handle appended as 1 and again as 3 is still
    // written as 1, yet both identifiers read back.
    if (handle)
        m_ids.emplace(handle, id);
    return id;
}

TextureHandle CSceneStream::GetTextureHandle(uint32_t id) const
{
    if (id == 0)
        return nullptr;
    if (id > m_textures.size())
        throw CUserException("unknown texture identifier in a face record");
    return m_textures[id - 1];
}

void CSceneStream::CopyTextureTable(const CSceneStream& other)
{
    if (&other == this)
        return;
    // New references are taken before the old ones are released, so a texture in both tables does
    // not lose its last one in between.
    std::vector<TextureHandle> copy;
    copy.reserve(other.m_textures.size());
    for (TextureHandle h : other.m_textures)
        copy.push_back(AddTextureRef(h));
    ReleaseTable();
    m_textures = std::move(copy);
    for (size_t i = 0; i < m_textures.size(); ++i)
        m_ids.emplace(m_textures[i], static_cast<uint32_t>(i + 1));
}

void CSceneStream::RequireElements(uint64_t count, size_t elementSize) const
{
    // Dividing avoids the overflow a product could have: with 10 bytes left and 4-byte elements, 2
    // pass and 3 throw.
    if (elementSize != 0 && count > GetBytesLeft() / elementSize)
        throw CUserException("count exceeds the bytes left in the stream");
}
