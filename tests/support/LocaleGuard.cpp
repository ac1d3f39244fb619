/*
 * Saves the locale, applies the first name the system accepts, and puts the saved one back on
 * destruction; if no name is accepted, the locale stays unchanged.
 */
#include "tests/support/LocaleGuard.h"

#include <clocale>

namespace vireon::test {

CLocaleGuard::CLocaleGuard(const char* const* names)
{
    const char* current = std::setlocale(LC_ALL, nullptr);
    // Copied, because later setlocale calls may overwrite the returned text.
    m_previous = current ? current : "C";
    for (const char* const* name = names; *name; ++name) {
        if (std::setlocale(LC_ALL, *name)) {
            m_active = true;
            break;
        }
    }
}

CLocaleGuard::~CLocaleGuard()
{
    std::setlocale(LC_ALL, m_previous.c_str());
}

const char* const* CLocaleGuard::CommaDecimalNames()
{
    static const char* const names[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", nullptr};
    return names;
}

} // namespace vireon::test
