#pragma once

#include <cstdint>

// A window that shows textures and wants to draw again when an image has arrived.
class CTextureListener {
public:
    virtual ~CTextureListener() = default;

    // An image reached the device texture of the entry. Called on the loader's thread while it
    // holds its list lock: an implementation only posts a message and returns. The values are
    // the texture handle and the device texture as opaque numbers: by the time the message is
    // handled both may be gone, so they are only ever compared, never dereferenced.
    virtual void OnTextureLoaded(uintptr_t handle, uintptr_t deviceTexture) = 0;
};
