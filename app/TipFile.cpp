#include "app/TipFile.h"

#include "libs/sceneio/TextDecoding.h"

#include <limits>

namespace {

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

bool IsTipLine(std::string_view line)
{
    return !line.empty() && line.front() != ' ' && line.front() != '\t' && line.front() != ';';
}

// The line at index nTipIndex among the tip lines, or none; *pnCount gets the number of tip
// lines scanned.
bool ScanTips(std::string_view bytes, int32_t nTipIndex, std::string_view* pTip, int32_t* pnCount)
{
    int32_t count = 0;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = pos;
        while (end < bytes.size() && !IsLineEnd(bytes[end]))
            ++end;
        const std::string_view line = bytes.substr(pos, end - pos);
        if (IsTipLine(line)) {
            if (count == nTipIndex) {
                *pTip = line;
                *pnCount = count + 1;
                return true;
            }
            ++count;
        }
        pos = end + 1;  // past the CR or LF; the LF of a CR LF pair is an empty line
    }
    *pnCount = count;
    return false;
}

} // namespace

CTipFound FindTip(std::string_view bytes, int32_t nTipIndex)
{
    CTipFound found;
    found.nIndex = nTipIndex < 0 ? 0 : nTipIndex;
    std::string_view tip;
    int32_t count = 0;
    found.bFound = ScanTips(bytes, found.nIndex, &tip, &count);
    if (!found.bFound && found.nIndex > 0) {
        found.nIndex = 0;
        found.bFound = count > 0 && ScanTips(bytes, 0, &tip, &count);
    }
    if (found.bFound)
        found.text = DecodeLenientText(tip);
    else
        found.nIndex = 0;
    return found;
}

int32_t NextTipIndex(int32_t nIndex)
{
    if (nIndex < 0)
        return 1;
    return nIndex == std::numeric_limits<int32_t>::max() ? nIndex : nIndex + 1;
}
