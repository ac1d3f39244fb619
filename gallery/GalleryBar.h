#pragma once

#include "platform/ViewBar.h"
#include "gallery/GallerySettings.h"
#include "platform/HandlerSlot.h"

#include <QtCore/QStringList>

class CDocument;
class CGalleryBox;

// A gallery bar (stand-in): a view bar hosting its (empty) item list, entered in its kind's
// settings record while it exists.
class CGalleryBar : public CViewBar, public CHandlerSlot {
public:
    explicit CGalleryBar(int nKind);
    ~CGalleryBar() override;

    int GetKind() const { return m_nKind; }
    CGalleryBox* GetItemList() const { return m_pList; }
    // The item window: the gallery makes one only while it shows an item; none in the stand-in,
    // so File > Choose stays disabled.
    QWidget* GetItemWindow() const { return nullptr; }

    // Take over the settings record again, and rebuild the previews. The stand-in only counts
    // the calls.
    virtual void ApplySettings();
    virtual void RefreshPreviews();
    int m_nApplySettingsCount = 0;
    int m_nRefreshPreviewsCount = 0;

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // The class settings each gallery class's constructor sets.
    UINT m_nHelpTopicId = 0;
    BOOL m_bTwoStatePreviews = FALSE;
    int m_nAnimationPeriod = 50;
    // The gallery's folder on remote or read-only media; empty otherwise.
    QString m_strSourcePath;
    CDocument* m_pDocument = nullptr;

protected:
    BOOL OnCreateBar(CCreateContext* pContext) override;

private:
    int m_nKind;
    CGalleryBox* m_pList = nullptr;  // owned by the bar as its hosted window
};

class CScenesBar : public CGalleryBar {
public:
    explicit CScenesBar(int nKind = kGalleryScenes);
};

class CPictureBar : public CGalleryBar {
public:
    explicit CPictureBar(int nKind = kGalleryPictures);
};

class CTextureBar : public CPictureBar {
public:
    CTextureBar();
};

class CMoviesBar : public CPictureBar {
public:
    CMoviesBar();
    // The movie's frame file names.
    QStringList m_frameNames;
};

class CShapesBar : public CScenesBar {
public:
    CShapesBar();
};

class CObjectsBar : public CScenesBar {
public:
    CObjectsBar();
};
