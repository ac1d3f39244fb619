#include "platform/base/FileIo.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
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

class CDescriptorOutput : public CFileOutput {
public:
    explicit CDescriptorOutput(int fd) : m_fd(fd) {}

    bool Write(const void* data, size_t count) override
    {
        const auto* p = static_cast<const uint8_t*>(data);
        while (m_ok && count > 0) {
            const ssize_t written = ::write(m_fd, p, count);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                m_ok = false;
                break;
            }
            p += written;
            count -= static_cast<size_t>(written);
        }
        return m_ok;
    }
    bool Ok() const { return m_ok; }

private:
    int m_fd;
    bool m_ok = true;
};

std::filesystem::path TemporarySibling(const std::filesystem::path& target)
{
    static std::atomic<unsigned> counter{0};
    std::string name = "." + target.filename().string() + ".tmp" + std::to_string(::getpid()) + "-" +
                       std::to_string(counter.fetch_add(1));
    return target.parent_path() / name;
}

} // namespace

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, size_t maxBytes)
{
    CFileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        static_cast<uint64_t>(info.st_size) > maxBytes)
        return std::nullopt;

    std::string text(static_cast<size_t>(info.st_size), '\0');
    size_t used = 0;
    for (;;) {
        if (used == text.size()) {
            // The file may have grown since fstat: go on reading, but never past the cap.
            if (text.size() >= maxBytes) {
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
    const std::filesystem::path temporary = TemporarySibling(target);
    // 0666 so that the process's umask gives the saved file its usual permissions.
    CFileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.Get() < 0)
        return false;

    CDescriptorOutput output(fd.Get());
    bool ok = produce(output) && output.Ok();
    ok = ok && ::fsync(fd.Get()) == 0;
    ok = fd.Close() && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable; the save has already succeeded when this fails.
    CFileDescriptor folder(::open(target.parent_path().empty() ? "." : target.parent_path().c_str(),
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0)
        ::fsync(folder.Get());
    return true;
}

bool SaveFileAtomically(const std::filesystem::path& target, std::span<const uint8_t> bytes)
{
    return SaveFileAtomically(target, [bytes](CFileOutput& out) { return out.Write(bytes.data(), bytes.size()); });
}
