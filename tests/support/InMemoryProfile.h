// A profile held in memory, for tests of code that reads and writes settings.
#pragma once

#include "view3d/ProfileStore.h"

#include <map>
#include <string>
#include <utility>

// Integers and strings live in separate maps keyed by section and key, so a value written as one
// kind is not found when read as the other. Both maps are public, so a test can fill them
// beforehand and inspect them afterwards.
class CInMemoryProfile : public CProfileStore {
public:
    int GetProfileInt(const std::string& section, const std::string& key, int defaultValue) override
    {
        // find, unlike operator[], adds no entry, so reading a missing key leaves the map
        // unchanged.
        auto it = ints.find({section, key});
        return it == ints.end() ? defaultValue : it->second;
    }
    std::string GetProfileString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) override
    {
        auto it = strings.find({section, key});
        return it == strings.end() ? defaultValue : it->second;
    }
    void WriteProfileInt(const std::string& section, const std::string& key, int value) override
    {
        ints[{section, key}] = value;
    }
    void WriteProfileString(const std::string& section, const std::string& key, const std::string& value) override
    {
        strings[{section, key}] = value;
    }

    std::map<std::pair<std::string, std::string>, int> ints;
    std::map<std::pair<std::string, std::string>, std::string> strings;
};
