/*
 * Replaces a file's content through SaveFileAtomically, with the bytes given directly or produced
 * by a callback. A symlink is resolved first, so the file it points to is replaced and the link
 * stays. The result is 0 on success, -1 when saving fails after the producer was called, and -4
 * when it fails before that.
 */
#include "libs/sceneio/SafeWrite.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::atomic<size_t> g_failAfter{SIZE_MAX};

// Passes writes on until the test's limit is reached, then fails them.
class CLimitedOutput : public CFileOutput {
public:
    CLimitedOutput(CFileOutput& out, size_t limit) : m_out(out), m_left(limit) {}
    bool Write(const void* data, size_t count) override
    {
        // With 10 bytes left, a write of 25 passes on 10 and fails, which imitates a disk filling
        // up midway.
        if (count > m_left) {
            m_out.Write(data, m_left);
            m_left = 0;
            return false;
        }
        m_left -= count;
        return m_out.Write(data, count);
    }

private:
    CFileOutput& m_out;
    size_t m_left;
};

} // namespace

void SetSceneWriteFailureForTests(size_t failAfterBytes) { g_failAfter = failAfterBytes; }

int ReplaceFileSafely(const fs::path& target, std::string_view bytes)
{
    return ReplaceFileSafely(target, [bytes](CFileOutput& out) { return out.Write(bytes.data(), bytes.size()); });
}

int ReplaceFileSafely(const fs::path& target, const std::function<bool(CFileOutput&)>& produce)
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
    const size_t failAfter = g_failAfter.load();
    const bool ok = SaveFileAtomically(real, [&](CFileOutput& out) {
        produced = true;
        if (failAfter == SIZE_MAX)
            return produce(out);
        CLimitedOutput limited(out, failAfter);
        return produce(limited);
    });
    if (!ok)
        return produced ? -1 : -4;
    // Puts back the permission bits read before the save, as the replacement may carry others.
    if (existed)
        ::chmod(real.c_str(), old.st_mode & 07777);
    return 0;
}
