// What the texture loader needs of a render kit without depending on the render plug-in host.
#pragma once

#include <mutex>

class CRenderKitBase {
public:
    // Serialises material texture binding, face-set drawing and material release of this kit's
    // objects, and the texture loader's image hand-over to the kit. Lock order: the texture
    // cache's list lock, then this lock, then a texture entry's lock.
    std::recursive_mutex& GetRenderLock() { return m_renderLock; }

protected:
    CRenderKitBase() = default;
    ~CRenderKitBase() = default;
    CRenderKitBase(const CRenderKitBase&) = delete;
    CRenderKitBase& operator=(const CRenderKitBase&) = delete;

private:
    std::recursive_mutex m_renderLock;
};
