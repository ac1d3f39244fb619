/*
 * Reads whole files under a size cap and replaces files through a temporary. SaveFileAtomically
 * builds a CSafeFileSave, lets the callback write into it and then commits; the byte-span overload
 * is a callback with a single write. In CSafeFileSave, m_fd and m_tempPath record what still has
 * to be cleaned up, and Discard, which the destructor also calls, releases whatever they name.
 */
#include "platform/base/FileIo.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes a descriptor on every path out of a scope.
class CFileDescriptor {
public:
    explicit CFileDescriptor(int fd) : m_fd(fd) {}
    ~CFileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;

    int Get() const { return m_fd; }
    // Closes now and reports whether the close succeeded (it can report a late write error).
    bool Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd >= 0 && ::close(fd) == 0;
    }

private:
    int m_fd;
};

} // namespace

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, size_t maxBytes)
{
    CFileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0)
        return std::nullopt;
    struct stat info {};
    // The sign is tested before the cast, since a negative size would turn into a huge unsigned
    // one.
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        static_cast<uint64_t>(info.st_size) > maxBytes)
        return std::nullopt;

    std::string text(static_cast<size_t>(info.st_size), '\0');
    size_t used = 0;
    // Even a file of unchanged size needs another read to see its end. With 100 bytes and a cap of
    // 200, the buffer grows to 200, the next read returns 0, and the text is cut back to 100.
    for (;;) {
        if (used == text.size()) {
            // The file may have grown since fstat: go on reading, but never past the cap.
            if (text.size() >= maxBytes) {
                // At the cap, reading one extra byte tells a file that ends exactly there from one
                // that goes on.
                char probe;
                const ssize_t more = ::read(fd.Get(), &probe, 1);
                if (more == 0)
                    break;
                if (more < 0 && errno == EINTR)
                    continue;
                return std::nullopt;
            }
            text.resize(std::min(maxBytes, text.size() + 65536));
        }
        const ssize_t got = ::read(fd.Get(), text.data() + used, text.size() - used);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (got == 0)
            break;
        used += static_cast<size_t>(got);
    }
    text.resize(used);
    return text;
}

bool SaveFileAtomically(const std::filesystem::path& target,
                        const std::function<bool(CFileOutput&)>& produce)
{
    CSafeFileSave file(target.string());
    // The order matters: when produce returns false, Commit is skipped and the destructor removes
    // the temporary.
    return file.IsOpen() && produce(file) && file.Commit();
}

bool SaveFileAtomically(const std::filesystem::path& target, std::span<const uint8_t> bytes)
{
    return SaveFileAtomically(target, [bytes](CFileOutput& out) { return out.Write(bytes.data(), bytes.size()); });
}

namespace {

std::atomic<unsigned> g_tempCounter{0};

std::string FolderOf(const std::string& path)
{
    // "/a/b" gives "/a", "/b" gives "/", and a bare "b" gives the current folder.
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

CSafeFileSave::CSafeFileSave(std::string path) : m_path(std::move(path))
{
    std::random_device random;
    // O_EXCL makes open fail if the name is taken, so another file is not overwritten. That case
    // alone is retried with a new name, up to 16 times; other errors, such as a missing folder,
    // end the loop.
    for (int attempt = 0; attempt < 16 && m_fd < 0; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%d-%u-%08x.tmp", static_cast<int>(::getpid()),
                      g_tempCounter.fetch_add(1, std::memory_order_relaxed), static_cast<unsigned>(random()));
        m_tempPath = m_path + suffix;
        // 0666: the umask gives a new file the usual permission bits.
        m_fd = ::open(m_tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    // Without a descriptor the last name tried is not ours, and Discard would unlink it if it
    // stayed set.
    if (m_fd < 0)
        m_tempPath.clear();
}

CSafeFileSave::~CSafeFileSave() { Discard(); }

void CSafeFileSave::Discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

bool CSafeFileSave::Write(const void* data, size_t size)
{
    if (m_fd < 0 || m_failed)
        return false;
    const auto* p = static_cast<const char*>(data);
    // write may take fewer bytes than asked, so the rest is offered again. A result of 0 counts as
    // failure, which keeps the loop from spinning.
    while (size > 0) {
        ssize_t n = ::write(m_fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_failed = true;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool CSafeFileSave::Commit()
{
    if (m_fd < 0 || m_failed) {
        Discard();
        return false;
    }
    struct stat old {};
    // The mask drops the file type: 0100644 becomes 0644. If stat fails, as for a new target, the
    // mode from open stays.
    if (::stat(m_path.c_str(), &old) == 0 && ::fchmod(m_fd, old.st_mode & 07777) != 0) {
        Discard();
        return false;
    }
    if (::fsync(m_fd) != 0 || ::close(m_fd) != 0) {
        m_fd = -1;
        Discard();
        return false;
    }
    m_fd = -1;
    // The data is synced and closed before this point, so the target's name does not come to refer
    // to contents that have not reached the disk.
    if (::rename(m_tempPath.c_str(), m_path.c_str()) != 0) {
        Discard();
        return false;
    }
    // The temporary name is gone after the rename; clearing it leaves Discard nothing to unlink.
    m_tempPath.clear();
    // Make the rename itself durable; a failure here no longer affects the result.
    int folder = ::open(FolderOf(m_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}
