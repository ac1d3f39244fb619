/*
 * Registers itself as a gallery on construction and puts the previous one back on destruction, so
 * nested fakes must go in reverse order of creation. The sign of m_nImageKind tells which
 * registration to undo. MakeItemPath does the real work: it checks the names, makes the folder and
 * asks before an overwrite.
 */
#include "tests/support/app/FakeObjectGallery.h"

#include "platform/Prompt.h"
#include "platform/StringTable.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <algorithm>

namespace vireon::test {

CFakeObjectGallery::CFakeObjectGallery(QString folder) : m_folder(std::move(folder))
{
    m_pPrevious = SetObjectGallery(this);
}

CFakeObjectGallery::CFakeObjectGallery(QString folder, int nImageKind)
    : m_folder(std::move(folder)), m_bAnyCategory(true), m_nImageKind(nImageKind)
{
    m_pPrevious = SetImageGallery(nImageKind, this);
}

CFakeObjectGallery::~CFakeObjectGallery()
{
    if (m_nImageKind >= 0)
        SetImageGallery(m_nImageKind, m_pPrevious);
    else
        SetObjectGallery(m_pPrevious);
}

int CFakeObjectGallery::MakeItemPath(QString& path, const QString& name, const QString& ext, const QString& category,
                                     unsigned nIDPrompt)
{
    static const QString kRefused = QStringLiteral("\\/:?*<>|.,\"");
    auto refused = [](const QString& text) {
        return text.isEmpty() || std::any_of(text.begin(), text.end(), [](QChar c) { return kRefused.contains(c); });
    };
    // Only image galleries check characters: a name such as "a.b" gives -1 for its dot, and a bad
    // category gives -2.
    if (m_nImageKind >= 0 && refused(name))
        return -1;
    if (m_nImageKind >= 0 && !m_categories.isEmpty() && refused(category))
        return -2;
    if (!category.isEmpty() && !m_bAnyCategory && !m_categories.contains(category))
        return -2;
    QString folder = m_folder;
    if (!category.isEmpty())
        folder += QLatin1Char('/') + category;
    // The folder is made and the path recorded before the prompt, so both remain when the answer
    // is no.
    QDir().mkpath(folder);
    path = folder + QLatin1Char('/') + name + ext;
    m_made.push_back(path);
    if (QFile::exists(path)) {
        QString prompt;
        AfxFormatString1(prompt, nIDPrompt, name);
        if (AfxMessageBox(prompt, MB_YESNO) != IDYES)
            return -1;
    }
    return 0;
}

} // namespace vireon::test
