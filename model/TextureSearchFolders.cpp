/*
 * Guards the folder settings with one mutex; readers get a whole copy to use unlocked.
 */
#include "model/TextureSearchFolders.h"

void CTextureSearchFolders::SetGallery(GalleryKind kind, Gallery gallery)
{
    // A kind of 3 or -1 would index outside the three-element array.
    if (kind < 0 || kind >= kGalleryCount)
        return;
    std::lock_guard lock(m_lock);
    m_folders.galleries[kind] = std::move(gallery);
}

void CTextureSearchFolders::SetProgramFolder(std::string folder)
{
    std::lock_guard lock(m_lock);
    m_folders.programFolder = std::move(folder);
}

CTextureSearchFolders::Snapshot CTextureSearchFolders::Get() const
{
    std::lock_guard lock(m_lock);
    return m_folders;
}
