/*
 * Keeps one process-wide folder text and a flag telling whether it was set. Both ways of setting
 * it pass through SetProgramDir, which ensures the trailing slash, and the getters look the folder
 * up on first use.
 */
#include "platform/base/ProgramDir.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

std::string& ProgramDirText()
{
    static std::string folder;
    return folder;
}

bool& ProgramDirSet()
{
    static bool set = false;
    return set;
}

} // namespace

bool InitProgramDir()
{
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || exe.empty() || !exe.has_parent_path())
        return false;
    SetProgramDir(exe.parent_path().string());
    return true;
}

void SetProgramDir(std::string_view folder)
{
    std::string text(folder);
    if (text.empty() || text.back() != '/')
        text += '/';
    ProgramDirText() = std::move(text);
    ProgramDirSet() = true;
}

const std::string& GetProgramDir()
{
    // After a failed lookup the flag stays false, so this call returns the empty text and the next
    // one tries again.
    if (!ProgramDirSet())
        InitProgramDir();
    return ProgramDirText();
}

void GetProgramDir(char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return;
    const std::string& folder = GetProgramDir();
    // One byte is kept for the NUL: "/opt/" in a buffer of 4 becomes "/op".
    const size_t count = std::min(folder.size(), size - 1);
    std::memcpy(buffer, folder.data(), count);
    buffer[count] = '\0';
}
