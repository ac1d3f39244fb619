/*
 * Owns one dlopen handle and releases it on Close, on reopening and on destruction. Open records
 * the reason for a failure; FindSymbol needs an open library and gives null without one.
 */
#include "platform/base/DynamicLibrary.h"

#include <dlfcn.h>

CDynamicLibrary& CDynamicLibrary::operator=(CDynamicLibrary&& other) noexcept
{
    // Without this test a self-move would close the library and lose the handle.
    if (this != &other) {
        Close();
        m_handle = other.m_handle;
        other.m_handle = nullptr;
    }
    return *this;
}

bool CDynamicLibrary::Open(const std::string& path)
{
    Close();
    m_lastError.clear();
    if (path.empty()) {
        m_lastError = "no path";
        return false;
    }
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        const char* error = dlerror();
        m_lastError = error != nullptr ? error : "cannot load";
        return false;
    }
    return true;
}

void CDynamicLibrary::Close()
{
    if (m_handle != nullptr) {
        dlclose(m_handle);
        m_handle = nullptr;
    }
}

void* CDynamicLibrary::FindSymbol(const char* name) const
{
    if (m_handle == nullptr || name == nullptr)
        return nullptr;
    return dlsym(m_handle, name);
}

bool CDynamicLibrary::IsLoaded(const std::string& path)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    // A successful RTLD_NOLOAD open still adds a reference, which must be dropped again.
    dlclose(handle);
    return true;
}
