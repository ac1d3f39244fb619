// A texture-cache entry's picture on one render kit: the kit's image source, asking the texture
// loader for the picture through its request callback.
#pragma once

#include "libs/render/RenderPlugin.h"
#include "model/TextureSource.h"

class CRenderKit;

class CRenderTextureSource final : public CTextureSource {
public:
    // Image source := the kit's (a do-nothing one when the plug-in has none), registered with
    // the loader's request callback and the entry; holds one reference on the kit.
    CRenderTextureSource(CRenderKit& kit, CTextureEntry* entry);

    // Image source 2: bits, width, height, bit count, the colour table after the 40-byte header
    // and colours used. Called under the kit's render lock.
    void SetImage(const BITMAPINFOHEADER* header, const uint8_t* bits) override;
    // Image source 3 with the other source's image source (of the same kit).
    void ShareImage(CTextureSource& other) override;
    // Image source 1 again with another entry; null removes the registration.
    void SetLoadCallback(CTextureEntry* entry) override;

    CPluginImageSource* GetImageSource() const { return m_pImageSource; }
    CRenderKit& GetRenderKit() const { return m_renderKit; }

    // The request callback: the texture loader's RequestLoadWithDepth with the entry.
    static void RequestCallback(void* entry, int depth);

protected:
    ~CRenderTextureSource() override;

private:
    CRenderKit& m_renderKit;
    CPluginImageSource* m_pImageSource = nullptr;
};
