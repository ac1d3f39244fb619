/*
 * Joins a texture-cache entry to a kit's image source: pictures handed in by the cache go to the
 * plug-in, and the plug-in's requests come back to the loader through a static callback carrying
 * the entry. Every operation does nothing if the kit made no image source.
 */
#include "renderhost/RenderTextureSource.h"

#include "model/TextureLoader.h"
#include "renderhost/RenderKit.h"
#include "renderhost/RenderMesh.h"

CRenderTextureSource::CRenderTextureSource(CRenderKit& kit, CTextureEntry* entry) : CTextureSource(kit), m_renderKit(kit)
{
    m_pImageSource = static_cast<CPluginImageSource*>(kit.CreateObject(kRenderInterfaceImageSource));
    // The entry travels as a raw pointer, so it must outlive the registration or be taken out with
    // SetLoadCallback(nullptr).
    if (m_pImageSource != nullptr)
        m_pImageSource->SetRequestCallback(entry != nullptr ? &RequestCallback : nullptr, entry);
    kit.AddRef();
}

CRenderTextureSource::~CRenderTextureSource()
{
    ReleaseRenderObject(m_pImageSource);
    // Dropped after the image source, which came from this kit.
    m_renderKit.Release();
}

void CRenderTextureSource::RequestCallback(void* entry, int depth)
{
    if (entry != nullptr)
        CTextureLoader::RequestLoadWithDepth(static_cast<CTextureEntry*>(entry), depth);
}

void CRenderTextureSource::SetImage(const BITMAPINFOHEADER* header, const uint8_t* bits)
{
    if (m_pImageSource == nullptr)
        return;
    // A null header clears the picture.
    if (header == nullptr) {
        m_pImageSource->SetImage(nullptr, 0, 0, 0, nullptr, 0);
        return;
    }
    const auto* table = reinterpret_cast<const uint8_t*>(header) + sizeof(BITMAPINFOHEADER);
    // The colour count is capped at 256: 300 is passed as 256.
    m_pImageSource->SetImage(bits, header->biWidth, header->biHeight, header->biBitCount, table,
                             static_cast<int>(header->biClrUsed > 256 ? 256 : header->biClrUsed));
}

void CRenderTextureSource::ShareImage(CTextureSource& other)
{
    auto* ours = dynamic_cast<CRenderTextureSource*>(&other);
    if (m_pImageSource == nullptr || ours == nullptr || &ours->m_renderKit != &m_renderKit)
        return;
    m_pImageSource->ShareImage(ours->m_pImageSource);
}

void CRenderTextureSource::SetLoadCallback(CTextureEntry* entry)
{
    if (m_pImageSource != nullptr)
        m_pImageSource->SetRequestCallback(entry != nullptr ? &RequestCallback : nullptr, entry);
}
