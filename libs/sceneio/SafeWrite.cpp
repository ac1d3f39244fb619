#include "libs/sceneio/SafeWrite.h"

#include <sys/stat.h>

#include <atomic>
#include <system_error>

namespace fs = std::filesystem;

namespace {
std::atomic<SceneWriteSeam> g_seam{nullptr};
}

void SetSceneWriteSeamForTests(SceneWriteSeam seam) { g_seam = seam; }

int ReplaceFileSafely(const fs::path& target, std::string_view bytes)
{
    fs::path real = target;
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
        real = fs::weakly_canonical(target, ec);
        if (ec)
            return -4;
    }
    struct stat old {};
    const bool existed = ::stat(real.c_str(), &old) == 0;
    bool produced = false;
    const SceneWriteSeam seam = g_seam.load();
    const bool ok = SaveFileAtomically(real, [&](CFileOutput& out) {
        produced = true;
        return seam ? seam(out, bytes) : out.Write(bytes.data(), bytes.size());
    });
    if (!ok)
        return produced ? -1 : -4;
    if (existed)
        ::chmod(real.c_str(), old.st_mode & 07777);
    return 0;
}
