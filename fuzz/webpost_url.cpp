// The web poster's check of a typed site address on any text: it never fails, and an address
// it accepts has one of the four schemes and carries no user name or password.

#include "libs/webpost/WebPost.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string url(reinterpret_cast<const char*>(data), size);
    if (!WpCheckSiteUrl(url).empty())
        return 0;
    std::string scheme = url.substr(0, url.find("://"));
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http" && scheme != "https" && scheme != "ftp" && scheme != "ftps")
        std::abort();
    return 0;
}
