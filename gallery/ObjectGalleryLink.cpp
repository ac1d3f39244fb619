/*
 * Exposes gallery bars through the IObjectGallery interface. Each adapter stores just a gallery
 * kind and looks its bar up in g_GallerySettings on every call, so queries give empty or false
 * results while no bar exists. Default categories live in globals and work without a bar. The
 * register functions install static adapters.
 */
#include "gallery/ObjectGalleryLink.h"

#include "doc/ObjectGallery.h"
#include "gallery/GalleryBar.h"
#include "gallery/GallerySettings.h"

namespace {

class CObjectGalleryLink : public IObjectGallery {
public:
    explicit CObjectGalleryLink(int nKind) : m_nKind(nKind) {}

    bool HasItemList() const override
    {
        const CGalleryBar* bar = Bar();
        return bar != nullptr && bar->GetItemList() != nullptr;
    }
    QStringList GetCategories() const override
    {
        const CGalleryBar* bar = Bar();
        return bar != nullptr ? bar->GetCategoryNames() : QStringList();
    }
    bool ShowsCategories() const override
    {
        const CGalleryBar* bar = Bar();
        return bar != nullptr && bar->GetItemList() != nullptr && bar->HasTabs();
    }
    int MakeItemPath(QString& path, const QString& name, const QString& ext, const QString& category,
                     unsigned nIDPrompt) override
    {
        CGalleryBar* bar = Bar();
        // Here -1 means there is no bar; otherwise the bar's own result is passed on.
        if (bar == nullptr)
            return -1;
        return bar->MakeItemPath(path, name, ext, category, nIDPrompt);
    }
    QWidget* GetBarWindow() const override { return Bar(); }
    QString GetSelectedCategory() const override
    {
        QString text;
        const CGalleryBar* bar = Bar();
        // A negative index means no tab is selected, so the text stays empty.
        if (bar != nullptr && bar->GetItemList() != nullptr && bar->HasTabs() && bar->m_wndTabs.GetCurSel() >= 0)
            bar->m_wndTabs.GetItemText(bar->m_wndTabs.GetCurSel(), &text);
        return text;
    }
    void SetSelectNew() override
    {
        if (CGalleryBar* bar = Bar())
            bar->m_bSelectNew = TRUE;
    }
    QString GetDefaultCategory() const override { return DefaultCategory(); }
    void SetDefaultCategory(const QString& category) override { DefaultCategory() = category; }

private:
    CGalleryBar* Bar() const { return g_GallerySettings[m_nKind].Bar; }
    // Returns a reference to the global itself, so SetDefaultCategory can assign through it. Kinds
    // other than pictures and textures share the object directory.
    QString& DefaultCategory() const
    {
        switch (m_nKind) {
        case kGalleryPictures: return g_DefPictureDir;
        case kGalleryTextures: return g_DefTextureDir;
        default: return g_DefObjectDir;
        }
    }

    // Must be a valid index into g_GallerySettings, as Bar() subscripts with it directly.
    int m_nKind;
};

} // namespace

void RegisterObjectGalleryLink()
{
    // Static, so the registered pointer outlives this call. An already registered gallery is kept.
    static CObjectGalleryLink link(kGalleryObjects);
    if (GetObjectGallery() == nullptr)
        SetObjectGallery(&link);
}

void RegisterImageGalleryLinks()
{
    static CObjectGalleryLink pictures(kGalleryPictures), textures(kGalleryTextures);
    // Slots are tested separately, so a filled slot 0 does not stop textures from taking slot 1.
    if (GetImageGallery(0) == nullptr)
        SetImageGallery(0, &pictures);
    if (GetImageGallery(1) == nullptr)
        SetImageGallery(1, &textures);
}
