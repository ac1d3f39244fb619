#pragma once

#include <array>
#include <mutex>
#include <string>

// The folders the texture loader searches for relative texture names: for the galleries
// Textures, Pictures and Movies (in that order) whether the gallery's bar exists, its working
// folder and its media folder; last the program folder. The user-interface thread sets it (at
// start-up and whenever a gallery applies its settings); the loader thread copies it at the
// start of each resolution.
class CTextureSearchFolders {
public:
    enum GalleryKind { kTextures = 0, kPictures = 1, kMovies = 2, kGalleryCount = 3 };

    struct Gallery {
        bool barExists = false;
        std::string workingFolder;
        std::string mediaFolder;  // empty when the gallery's folder is local and writable
    };

    struct Snapshot {
        std::array<Gallery, kGalleryCount> galleries;
        std::string programFolder;
    };

    void SetGallery(GalleryKind kind, Gallery gallery);
    void SetProgramFolder(std::string folder);
    Snapshot Get() const;

private:
    mutable std::mutex m_lock;
    Snapshot m_folders;  // guarded by m_lock
};
