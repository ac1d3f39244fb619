#include "gallery/ShapeGalleryLink.h"

#include "doc/ShapeGallery.h"
#include "gallery/GalleryBar.h"
#include "gallery/GallerySettings.h"
#include "platform/base/Event.h"

#include <QtCore/QFileInfo>


namespace {

class CShapeGalleryLink : public IShapeGallery {
public:
    bool HasFolder() const override
    {
        const CGalleryBar* bar = Bar();
        // A bar in its no-folder state shows the Properties button instead of its lists.
        return bar != nullptr && !bar->m_strMainFolder.isEmpty() && bar->m_btnProperties == nullptr
            && QFileInfo(bar->m_strMainFolder).isDir();
    }
    bool ShowsCategories() const override
    {
        const CGalleryBar* bar = Bar();
        return bar != nullptr && bar->HasTabs();
    }
    QStringList GetCategories() const override
    {
        const CGalleryBar* bar = Bar();
        return bar != nullptr ? bar->GetCategoryNames() : QStringList();
    }
    int MakeItemPath(QString& path, const QString& name, const QString& ext, const QString& category,
                     unsigned nIDPrompt) override
    {
        CGalleryBar* bar = Bar();
        if (bar == nullptr)
            return -1;
        return bar->MakeItemPath(path, name, ext, category, nIDPrompt);
    }
    void OnItemWritten() override
    {
        CGalleryBar* bar = Bar();
        if (bar == nullptr)
            return;
        bar->m_bSelectNew = TRUE;
        // The worker's folder watch brings the new file into the list at its next scan, which
        // selects it; without a worker it appears at the next listing. The scan time is left
        // alone: a cleared time makes every file look new, and the first of them would take
        // the selection.
        if (bar->m_hWake)
            bar->m_hWake->Set();
    }
    int GetNextShapeNumber() const override { return g_NextShapeNumber; }
    void SetNextShapeNumber(int number) override { g_NextShapeNumber = number; }
    QString GetDefaultCategory() const override { return g_DefShapeDir; }
    void SetDefaultCategory(const QString& category) override { g_DefShapeDir = category; }

private:
    static CGalleryBar* Bar() { return g_GallerySettings[kGalleryShapes].Bar; }
};

} // namespace

void RegisterShapeGalleryLink()
{
    static CShapeGalleryLink link;
    if (GetShapeGallery() == nullptr)
        SetShapeGallery(&link);
}
