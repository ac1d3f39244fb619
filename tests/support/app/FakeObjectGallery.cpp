#include "tests/support/app/FakeObjectGallery.h"

#include "platform/Prompt.h"
#include "platform/StringTable.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

namespace vireon::test {

CFakeObjectGallery::CFakeObjectGallery(QString folder) : m_folder(std::move(folder))
{
    m_pPrevious = SetObjectGallery(this);
}

CFakeObjectGallery::~CFakeObjectGallery()
{
    SetObjectGallery(m_pPrevious);
}

int CFakeObjectGallery::MakeItemPath(QString& path, const QString& name, const QString& ext, const QString& category,
                                     unsigned nIDPrompt)
{
    if (!category.isEmpty() && !m_categories.contains(category))
        return -2;
    QString folder = m_folder;
    if (!category.isEmpty())
        folder += QLatin1Char('/') + category;
    QDir().mkpath(folder);
    path = folder + QLatin1Char('/') + name + ext;
    if (QFile::exists(path)) {
        QString prompt;
        AfxFormatString1(prompt, nIDPrompt, name);
        if (AfxMessageBox(prompt, MB_YESNO) != IDYES)
            return -1;
    }
    return 0;
}

} // namespace vireon::test
