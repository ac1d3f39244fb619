#pragma once

#include "gallery/GallerySettings.h"
#include "platform/PropertySheet.h"
#include "platform/WinTypes.h"

#include <QtCore/QString>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class CGalleryBar;
class CGroupNode;
class CKvaDoc;
class CMainFrame;
class CRenderContext;
class CRenderKit;
class QListWidget;
class QTimer;

// The ground scene's rendered preview on the General page. Its picture and render context are
// made once, at the first rendering, of the control's size. A renderer that answers "not done"
// is asked again on a 100 ms timer, at most 20 times, with the event loop running in between;
// then what was drawn is shown. Until then it shows "Working...".
struct CFrame;
class QPainter;

class CGroundPreview : public QWidget {
public:
    static constexpr int kRetryInterval = 100;
    static constexpr int kMaxRetries = 20;

    explicit CGroundPreview(QWidget* pParent = nullptr);
    ~CGroundPreview() override;

    // Renders the scene (null: the background only). The scene must live until the next Render
    // or Stop.
    void Render(CGroupNode* pScene);
    // Forgets the scene being rendered (its retries stop).
    void Stop();
    // Shows "Working..." until the next rendering is done.
    void SetNotReady();

    // What one rendering calls: by default the context's RenderScene (tests put a renderer
    // that never finishes here). Answers the previous one.
    using RenderCall = std::function<bool(CRenderContext&, QPainter&, CGroupNode&, const CFrame&)>;
    static RenderCall SetRenderCall(RenderCall call);

    bool IsReady() const { return m_bReady; }
    const QImage& GetPicture() const { return m_picture; }
    int GetRenderCount() const { return m_nRenders; }
    QSize sizeHint() const override { return {160, 120}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool RenderOnce();
    void Finish();

    std::unique_ptr<CRenderContext> m_pContext;
    QImage m_picture;
    bool m_bReady = false;
    CGroupNode* m_pScene = nullptr;
    std::unique_ptr<CGroupNode> m_pEmpty;
    QTimer* m_pRetry;
    int m_nTries = 0;
    int m_nRenders = 0;
};

// General: the ground scene with its preview, the undo history size and the background music.
class CGeneralPage : public CPropertyPage {
public:
    CGeneralPage();
    ~CGeneralPage() override;

    BOOL OnInitDialog() override;
    BOOL OnApply() override;

    // Lists the ground folder's "*.wgr" files (any case, no hidden files, no folders) without
    // their extension, sorted without regard to case, with "None" on top; selects "Ground"
    // (looked up without regard to case) and answers its index (0: "None").
    int FillGroundList(QListWidget* pList);
    void OnSelchangeGround();

    CGroundPreview* GetPreview() const { return m_pPreview; }
    CGroupNode* GetPreviewScene() const { return m_pPreviewScene; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void OnPlayMidiClicked();
    bool OwnsPreviewScene() const;

    CGroundPreview* m_pPreview = nullptr;
    QListWidget* m_pList = nullptr;
    CKvaDoc* m_pDoc = nullptr;
    CGroupNode* m_pPreviewScene = nullptr;
    int m_nSelected = -1;
    int m_nDocGround = -1;
    int m_nUndoSize;
    BOOL m_bPlayMidi;
    BOOL m_bRepeatMidi;
};

// Save: compression, the user's name and company, and the web page template with its Insert
// menu and Reset.
class CSavePage : public CPropertyPage {
public:
    CSavePage();

    BOOL OnInitDialog() override;
    BOOL OnApply() override;
    void OnReset() override;
    // The Insert menu's commands (59408-59440) insert their text at the caret; others go to
    // the command table.
    void OnCommand(UINT nID) override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void OnInsertMenu();

    BOOL m_bZipNewScenes;
    BOOL m_bZipObjects;
    BOOL m_bZipPublishes;
    QString m_strUserName;
    QString m_strCompany;
    QString m_strHtmlTemplate;
};

// Plan: the grid, the snap, the wall thicknesses and the spline.
class CPlanOptionsPage : public CPropertyPage {
public:
    CPlanOptionsPage();

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnApply() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    // Reads the page without messages; a changed field marks the page modified and sets the
    // scale buttons.
    void OnChange();
    void EnableScaleButtons();

    BOOL m_bGridActive;
    BOOL m_bGridVisible;
    int m_nSnapIndex;
    double m_dSpacing;
    double m_dWall;
    double m_dFloor;
    double m_dCeiling;
    double m_dTension;
    int m_nGranularity;
};

// Camera: the render engine, the pictures' resolution, the 3D view's background colour and
// the collider.
class CCameraPage : public CPropertyPage {
public:
    CCameraPage();

    BOOL OnInitDialog() override;
    BOOL OnApply() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    void OnCommand(UINT nID) override;

private:
    void OnBackgroundColor();
    CRenderKit* SelectedKit() const;

    QListWidget* m_pEngines = nullptr;
    double m_dXppm;
    double m_dYppm;
    BOOL m_bCollider;
};

// Galleries: each gallery's folder, preview size, sorting and switches, on copies of the six
// records.
class CGalleriesPage : public CPropertyPage {
public:
    CGalleriesPage();

    BOOL OnInitDialog() override;
    BOOL OnApply() override;
    void OnReset() override;

    // The kind shown (0-5); set before the sheet runs it fixes the kind.
    int m_nKind = -1;
    const CGallerySettings& GetCopy(int nKind) const { return m_copies[nKind]; }
    // Browse and Reset.
    void OnCommand(UINT nID) override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void OnKindChanged();
    void OnWidthEdited(const QString& text);
    void OnBrowse();
    void OnResetButton();

    CGallerySettings m_copies[kGalleryKindCount];
    CGallerySettings* m_pCurrent = nullptr;
};

// Texture Mapper: the default tiling of scene and shape textures.
class CTxmOptionsPage : public CPropertyPage {
public:
    CTxmOptionsPage();

    BOOL OnInitDialog() override;
    BOOL OnApply() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    double m_dTileS = 5;
    double m_dTileT = 5;
    double m_dToolTileS = 5;
    double m_dToolTileT = 5;
};

// "Options": the program-wide settings on six pages. Page index 0-5 shows that page alone;
// any other index all six, General first. Each page edits copies and writes them back on OK;
// the settings' owners store them at exit.
class COptionsDialog : public CPropertySheet {
public:
    enum { kGeneral, kSave, kPlan, kCamera, kGalleries, kTextureMapper, kAllPages };

    COptionsDialog(UINT nIDCaption, int nPage, QWidget* pParent = nullptr);
    ~COptionsDialog() override { ReleasePages(); }

    CGeneralPage m_generalPage;
    CSavePage m_savePage;
    CPlanOptionsPage m_planPage;
    CCameraPage m_cameraPage;
    CGalleriesPage m_galleriesPage;
    CTxmOptionsPage m_txmPage;
};

// Runs the sheet from a command: the caption "Options", the page, and for the Galleries page
// the gallery kind (-1: the kind list is free).
void RunOptionsDialog(int nPage, int nGalleryKind = -1);

// What the pages ask of the galleries, replaceable by tests that count the calls; an empty
// entry calls the bar.
struct COptionsHooks {
    std::function<void(CGalleryBar&)> applySettings;
    std::function<void(CGalleryBar&)> refreshPreviews;
    // The plan's whole repaint.
    std::function<void()> repaintPlan;
};
COptionsHooks SetOptionsHooks(COptionsHooks hooks);
COptionsHooks& OptionsHooks();

// The main frame the pages work on (the application's main window), or null.
CMainFrame* GetOptionsFrame();
