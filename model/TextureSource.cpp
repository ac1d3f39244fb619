/*
 * Counts references; the last release unregisters and deletes the source.
 */
#include "model/TextureSource.h"

void CTextureSource::AddRef()
{
    std::lock_guard lock(m_lock);
    ++m_refCount;
}

void CTextureSource::Release()
{
    {
        // This scope unlocks the mutex before delete destroys it.
        std::lock_guard lock(m_lock);
        if (--m_refCount > 0)
            return;
    }
    SetLoadCallback(nullptr);
    delete this;
}

int CTextureSource::GetRefCount() const
{
    std::lock_guard lock(m_lock);
    return m_refCount;
}
