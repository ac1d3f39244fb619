// The profile's get and write operations, as the render settings use them. The application's
// profile implements it; tests use an in-memory one.
#pragma once

#include <string>

class CProfileStore {
public:
    virtual ~CProfileStore() = default;
    virtual int GetProfileInt(const std::string& section, const std::string& key, int defaultValue) = 0;
    virtual std::string GetProfileString(const std::string& section, const std::string& key,
                                         const std::string& defaultValue) = 0;
    virtual void WriteProfileInt(const std::string& section, const std::string& key, int value) = 0;
    virtual void WriteProfileString(const std::string& section, const std::string& key, const std::string& value) = 0;
};
