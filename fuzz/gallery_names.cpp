// Arbitrary bytes as a folder's listing (names ended by "\n", as the gallery scan hands them
// on): the movie gallery's grouping keeps one name per movie, every kept name came from the
// listing and has a frame number, and the digit-run comparison agrees with itself whatever the
// length of the runs.

#include "gallery/PictureBar.h"

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

int Sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList listed = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QString names;
    for (const QString& name : listed)
        names += name + QLatin1Char('\n');
    QString grouped = names;
    GroupMovieFrames(grouped);
    if (!grouped.isEmpty() && !grouped.endsWith(QLatin1Char('\n')))
        std::abort();
    const QSet<QString> inputs(listed.begin(), listed.end());
    const QStringList kept = grouped.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (kept.size() > listed.size())
        std::abort();
    QString again = grouped;
    GroupMovieFrames(again);
    if (again != grouped)
        std::abort();  // one name per movie: grouping the result changes nothing
    for (const QString& name : kept) {
        if (!inputs.contains(name))
            std::abort();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString stem = dot >= 0 ? name.left(dot) : name;
        const QString field = MovieFrameField(stem);
        if (field.isEmpty() || !stem.endsWith(field))
            std::abort();
    }
    // The digit runs of the listing, compared pairwise in both orders.
    QStringList runs;
    for (const QString& name : listed) {
        QString run;
        for (QChar c : name)
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                run += c;
        if (!run.isEmpty())
            runs.push_back(run);
        if (runs.size() >= 16)
            break;
    }
    for (const QString& a : runs)
        for (const QString& b : runs) {
            const std::u16string_view va(reinterpret_cast<const char16_t*>(a.utf16()), static_cast<size_t>(a.size()));
            const std::u16string_view vb(reinterpret_cast<const char16_t*>(b.utf16()), static_cast<size_t>(b.size()));
            if (Sign(CompareDigitRuns(va, vb)) != -Sign(CompareDigitRuns(vb, va)))
                std::abort();
            if (a == b && CompareDigitRuns(va, vb) != 0)
                std::abort();
        }
    return 0;
}
