// The tip file reader on any bytes and any index: the index it answers is within the tips the
// bytes hold, a found tip is one of their lines without a line end, and nothing is found only
// when the bytes hold no tip line. The first four bytes are the index, the rest the file.

#include "app/TipFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int32_t index = 0;
    if (size >= sizeof index) {
        std::memcpy(&index, data, sizeof index);
        data += sizeof index;
        size -= sizeof index;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // The tip lines, counted here independently of the reader.
    int32_t tips = 0;
    bool lineStart = true;
    for (char c : bytes) {
        if (lineStart && c != '\r' && c != '\n' && c != ' ' && c != '\t' && c != ';')
            ++tips;
        lineStart = c == '\r' || c == '\n';
    }

    const CTipFound found = FindTip(bytes, index);
    if (found.bFound != (tips > 0))
        std::abort();
    if (found.nIndex < 0 || (tips > 0 && found.nIndex >= tips) || (tips == 0 && found.nIndex != 0))
        std::abort();
    if (found.bFound && index >= 0 && index < tips && found.nIndex != index)
        std::abort();
    if (found.text.find('\r') != std::string::npos || found.text.find('\n') != std::string::npos)
        std::abort();
    // Windows-1252 decoding at most triples a byte.
    if (found.text.size() > 3 * bytes.size())
        std::abort();
    if (NextTipIndex(index) < 0)
        std::abort();
    return 0;
}
