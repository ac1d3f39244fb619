// A shared library loaded at run time (dlopen, dlsym, dlclose).
#pragma once

#include <string>

class CDynamicLibrary {
public:
    CDynamicLibrary() = default;
    ~CDynamicLibrary() { Close(); }
    CDynamicLibrary(const CDynamicLibrary&) = delete;
    CDynamicLibrary& operator=(const CDynamicLibrary&) = delete;
    CDynamicLibrary(CDynamicLibrary&& other) noexcept : m_handle(other.m_handle) { other.m_handle = nullptr; }
    CDynamicLibrary& operator=(CDynamicLibrary&& other) noexcept;

    // Loads the library at the path with every symbol bound at once and kept local to it; closes
    // any library loaded before. FALSE when it does not load; LastError then says why.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_handle != nullptr; }

    // The address of an exported symbol, or null.
    void* FindSymbol(const char* name) const;

    const std::string& LastError() const { return m_lastError; }

    // TRUE when the library at the path is mapped in this process now (it is not loaded by asking).
    static bool IsLoaded(const std::string& path);

private:
    void* m_handle = nullptr;
    std::string m_lastError;
};
