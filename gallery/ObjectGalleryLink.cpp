#include "gallery/ObjectGalleryLink.h"

#include "doc/ObjectGallery.h"
#include "gallery/GalleryBar.h"
#include "gallery/GallerySettings.h"

namespace {

class CObjectGalleryLink : public IObjectGallery {
public:
    bool HasItemList() const override
    {
        const CGalleryBar* bar = Bar();
        return bar != nullptr && bar->GetItemList() != nullptr;
    }
    QStringList GetCategories() const override
    {
        QStringList categories;
        const CGalleryBar* bar = Bar();
        if (bar == nullptr || !bar->HasTabs())
            return categories;
        for (int i = 0; i < bar->m_wndTabs.GetItemCount(); ++i) {
            QString text;
            bar->m_wndTabs.GetItemText(i, &text);
            categories.push_back(text);
        }
        return categories;
    }
    int MakeItemPath(QString& path, const QString& name, const QString& ext, const QString& category,
                     unsigned nIDPrompt) override
    {
        CGalleryBar* bar = Bar();
        if (bar == nullptr)
            return -1;
        return bar->MakeItemPath(path, name, ext, category, nIDPrompt);
    }
    void SetSelectNew() override
    {
        if (CGalleryBar* bar = Bar())
            bar->m_bSelectNew = TRUE;
    }
    QString GetDefaultCategory() const override { return g_DefObjectDir; }
    void SetDefaultCategory(const QString& category) override { g_DefObjectDir = category; }

private:
    static CGalleryBar* Bar() { return g_GallerySettings[kGalleryObjects].Bar; }
};

} // namespace

void RegisterObjectGalleryLink()
{
    static CObjectGalleryLink link;
    if (GetObjectGallery() == nullptr)
        SetObjectGallery(&link);
}
