#pragma once

#include "doc/ObjectGallery.h"

namespace vireon::test {

// The Objects gallery on a test folder, registered while it lives: categories are subfolders
// made on demand, an existing file asks the overwrite prompt, and the select-new requests and
// the default category are kept for the test to read.
class CFakeObjectGallery : public IObjectGallery {
public:
    explicit CFakeObjectGallery(QString folder);
    // Registered as the painter's gallery of that kind (0 Pictures, 1 Textures) instead; any
    // category is taken and made.
    CFakeObjectGallery(QString folder, int nImageKind);
    ~CFakeObjectGallery() override;
    CFakeObjectGallery(const CFakeObjectGallery&) = delete;
    CFakeObjectGallery& operator=(const CFakeObjectGallery&) = delete;

    bool HasItemList() const override { return m_bHasList; }
    QStringList GetCategories() const override { return m_categories; }
    int MakeItemPath(QString& path, const QString& name, const QString& ext, const QString& category,
                     unsigned nIDPrompt) override;
    void SetSelectNew() override { ++m_nSelectNew; }
    QString GetDefaultCategory() const override { return m_default; }
    QWidget* GetBarWindow() const override { return m_pBarWindow; }
    QString GetSelectedCategory() const override { return m_selected; }
    void SetDefaultCategory(const QString& category) override { m_default = category; }

    QString m_folder;
    QStringList m_categories{QStringLiteral("Chairs"), QStringLiteral("Lamps")};
    bool m_bHasList = true;
    int m_nSelectNew = 0;
    QString m_default = QStringLiteral("User");
    bool m_bAnyCategory = false;
    // The bar window its drags come from, and its selected category tab.
    QWidget* m_pBarWindow = nullptr;
    QString m_selected;
    // The paths made, in order.
    QStringList m_made;

private:
    int m_nImageKind = -1;
    IObjectGallery* m_pPrevious;
};

} // namespace vireon::test
