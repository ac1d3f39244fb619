#pragma once

#include <filesystem>
#include <string>

namespace vireon::test {

// A fresh, empty folder under the system's temporary folder, named after the running test and
// removed with everything in it when the object goes (write permission is restored first, so
// tests may make it read-only).
class CTempFolder {
public:
    explicit CTempFolder(const std::string& prefix = "vireon");
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::filesystem::path& Folder() const { return m_folder; }
    std::filesystem::path Path(const std::string& name) const { return m_folder / name; }

    // Writes a file, making its folders first.
    void Put(const std::string& name, const std::string& bytes) const;
    std::string Get(const std::string& name) const;
    size_t FileCount() const;

private:
    std::filesystem::path m_folder;
};

} // namespace vireon::test
