#pragma once

#include <string>

namespace vireon::test {

// Switches the process locale (LC_ALL) for the lifetime of the guard and restores the previous
// one afterwards. Number text must not depend on the user's locale, so tests run their cases
// again under a locale whose decimal separator is a comma.
class CLocaleGuard {
public:
    // Tries each name in turn; Active() tells whether one of them could be set.
    explicit CLocaleGuard(const char* const* names);
    ~CLocaleGuard();
    CLocaleGuard(const CLocaleGuard&) = delete;
    CLocaleGuard& operator=(const CLocaleGuard&) = delete;

    bool Active() const { return m_active; }

    // A guard for the first available comma-decimal locale (de_DE.UTF-8 and its spellings).
    static const char* const* CommaDecimalNames();

private:
    std::string m_previous;
    bool m_active = false;
};

} // namespace vireon::test
