/*
 * Compares, prefix-tests and hashes byte strings with ASCII capitals folded; the equality and
 * prefix tests both end in CompareNoCase, and the hash folds the same way, so equal names hash
 * alike.
 */
#include "platform/base/NoCase.h"

int CompareNoCase(std::string_view a, std::string_view b)
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(FoldCaseAscii(a[i]));
        const auto cb = static_cast<unsigned char>(FoldCaseAscii(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // The shared length matched, so the shorter text comes first: "abc" sorts before "ABCD".
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    // The size test comes first so that substr yields exactly prefix.size() bytes.
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

size_t HashNoCase(std::string_view text)
{
    // FNV-1a over the folded bytes.
    size_t h = sizeof(size_t) == 8 ? static_cast<size_t>(14695981039346656037ull) : 2166136261u;
    const size_t prime = sizeof(size_t) == 8 ? static_cast<size_t>(1099511628211ull) : 16777619u;
    for (char c : text) {
        h ^= static_cast<unsigned char>(FoldCaseAscii(c));
        h *= prime;
    }
    return h;
}
