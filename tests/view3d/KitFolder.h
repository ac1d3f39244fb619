// A temporary folder of render plug-ins copied from the test build under names of the test's
// choosing, so that each test decides what a scan finds and in which order.
#pragma once

#include "platform/base/DynamicLibrary.h"

#include <filesystem>
#include <string>

class CKitFolder {
public:
    CKitFolder();
    ~CKitFolder();
    CKitFolder(const CKitFolder&) = delete;
    CKitFolder& operator=(const CKitFolder&) = delete;

    // Copies test kit `kit` (or the real plug-in for "softrast") as `name` (default kit + ".so").
    std::string Add(const std::string& kit, std::string name = {});
    std::string Path(const std::string& name) const { return (m_folder / name).string(); }
    const std::string Folder() const { return m_folder.string(); }
    static bool IsMapped(const std::string& path) { return CDynamicLibrary::IsLoaded(path); }

private:
    std::filesystem::path m_folder;
};
