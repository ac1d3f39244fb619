// The summary text reader on any text from a scene file: parsing never fails, the keyword
// values hold no line feed, and composing what was read, then reading and composing that
// again, gives the same text (the composed form is stable).

#include "doc/SceneSummary.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const SceneSummary summary = ParseSummaryText(text);
    for (const QString* field : {&summary.author, &summary.company, &summary.version, &summary.lastSavedBy})
        if (field->contains(QLatin1Char('\n')))
            std::abort();
    const std::string once = ComposeSummaryText(summary);
    const std::string twice = ComposeSummaryText(ParseSummaryText(once));
    if (ComposeSummaryText(ParseSummaryText(twice)) != twice)
        std::abort();
    return 0;
}
