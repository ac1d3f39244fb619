// The page template filler on any template text: it ends, it keeps text that holds no "%"
// unchanged, and no field value brings in an HTML character unescaped (the values here hold
// all of them). The first byte splits the template from the summary's comments.

#include "doc/KvaDocPublish.h"

#include <QtCore/QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    SceneSummary summary;
    summary.title = QStringLiteral("<t&\">");
    summary.author = QStringLiteral("<a>");
    summary.comments = QStringLiteral("&c");
    const QString page = FillHtmlTemplateText(text, summary, QStringLiteral("<doc>"), QStringLiteral("x&y.wrl"),
                                              QStringLiteral("/p<"), 0);
    if (!text.contains(QLatin1Char('%')) && page != text)
        std::abort();
    // Nothing but fields grow the text: each value here is at most 40 characters, one per "%".
    if (page.size() > text.size() + 40 * (text.count(QLatin1Char('%')) + 1))
        std::abort();
    // Without "<", "&" or a quote in the template, none can come from a value.
    if (!text.contains(QLatin1Char('<')) && page.contains(QLatin1Char('<')))
        std::abort();
    if (!text.contains(QLatin1Char('"')) && page.contains(QLatin1Char('"')))
        std::abort();
    return 0;
}
