#pragma once

#include "gallery/GalleryBar.h"
#include "gallery/ScenePreview.h"
#include "model/TextureListener.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class CScenePreview;
class CSceneNode;

// The galleries of 3D material: every item gets a two-state thumbnail rendered off-screen on
// the worker through the current render kit, and a moving preview while the mouse rests on it.
// The scenes gallery itself shows scene files, opens them as the document and saves the scene
// dropped from the scene tree.
class CScenesBar : public CGalleryBar, public CTextureListener {
public:
    explicit CScenesBar(int nKind = kGalleryScenes);
    ~CScenesBar() override;

    BOOL IsGalleryFile(const QString& fileName) override;
    void* AllocItemData() override;
    void FreeItemData(void* pData) override;
    QImage MakeThumbnail(const QString& path, int nWidth, int nHeight, void* pData, const QImage& old,
                         BOOL* pWriteFile) override;
    QString GetItemInfo(void* pData) override;
    int StartPreview() override;
    void StopPreview() override;
    CGalleryItem* NextItemWithoutThumbnail() override;
    BOOL AnimatePreview(int nFrame, QImage* pFrames, const QRect& rect) override;
    void SerializeItemData(void* pData, CBinaryReader* pLoad, CBinaryWriter* pStore) override;
    void OpenItem(void* pData, const QString& path) override;
    int QueryDrop(int x, int y, CDragImage* pDrag) override;
    void DoDrop(int x, int y, CDragImage* pDrag) override;
    void StartWorker() override;
    void StopWorker() override;

    // The scene of an item: mode 0 reuses a kept root while its kit is current, 1 always reads
    // afresh (shapes: 2 also wears the document's current texture). Null when it cannot be
    // loaded; the caller owns the result unless it is the item's KeptRoot.
    virtual CSceneNode* LoadItemScene(SceneItemData* pData, const QString& path, int nMode);
    virtual void SetupPreviewCamera(CScenePreview* pPreview);

    // A texture arrived: a kept root may now render completely (loader's thread).
    void OnTextureLoaded(uintptr_t handle, uintptr_t deviceTexture) override;

    // The two backgrounds (0x00BBGGRR), taken from the palette on the window's thread.
    uint32_t GetBaseColor() const { return m_crBase; }
    uint32_t GetHighlightColor() const { return m_crHighlight; }
    // Reads the palette's Base and Highlight into the values the worker uses.
    void TakePaletteColors();
    // Textures arrived since the run began.
    uint32_t GetTextureArrivals() const { return m_nTextureArrivals; }

    // The file extension and the drag kind a drop saves.
    virtual QString ItemExtension() const { return QStringLiteral(".wrl"); }
    virtual int DropKind() const { return kDropScene; }
    // Writes the dropped node to the path; FALSE on failure.
    virtual BOOL SaveDroppedNode(CSceneNode* pNode, const QString& path);

protected:
    void OnPaletteChange() override;
    // What a moving preview renders at each frame, after the camera step.
    virtual CSceneNode* StepPreviewFrame(CScenePreview* pPreview);

    std::atomic<uint32_t> m_crBase{0xFFFFFF};
    std::atomic<uint32_t> m_crHighlight{0x800000};
    std::atomic<uint32_t> m_nTextureArrivals{0};

private:
    std::mutex m_wakeLock;
    std::shared_ptr<CEvent> m_hTextureWake;
    uint64_t m_nListenerToken = 0;
    bool m_bListening = false;
};

// Shape description files: their tumbling previews wear the document's current texture, a
// selected entry becomes the document's current shape and opening one gives it to the plan's
// shape tool.
class CShapesBar : public CScenesBar {
public:
    CShapesBar();
    ~CShapesBar() override;

    BOOL IsGalleryFile(const QString& fileName) override;
    void* AllocItemData() override;
    QString GetItemInfo(void* pData) override;
    int StartPreview() override;
    void SerializeItemData(void* pData, CBinaryReader* pLoad, CBinaryWriter* pStore) override;
    void SetCurrentItem(CGalleryItem* pItem) override;
    void OpenItem(void* pData, const QString& path) override;
    int QueryDrop(int x, int y, CDragImage* pDrag) override;
    void DoDrop(int x, int y, CDragImage* pDrag) override;
    CSceneNode* LoadItemScene(SceneItemData* pData, const QString& path, int nMode) override;
    void SetupPreviewCamera(CScenePreview* pPreview) override;
    BOOL SetStatusText(int nHit) override;

    // The document's current texture as the hovered entry was wished for (the worker reads
    // this copy, never the document).
    QString GetPreviewTexture() const;

protected:
    CSceneNode* StepPreviewFrame(CScenePreview* pPreview) override;

private:
    QString m_strPreviewTexture;  // guarded by m_lock
};

// Object files: orbiting and swaying previews; opening one edits it in object edit mode, and an
// object dropped from the scene tree is saved as an object file.
class CObjectsBar : public CScenesBar {
public:
    CObjectsBar();
    ~CObjectsBar() override;

    BOOL IsGalleryFile(const QString& fileName) override;
    void OpenItem(void* pData, const QString& path) override;
    void SetupPreviewCamera(CScenePreview* pPreview) override;
    QString ItemExtension() const override { return QStringLiteral(".vcd"); }
    int DropKind() const override { return kDropObject; }
    BOOL SaveDroppedNode(CSceneNode* pNode, const QString& path) override;

protected:
    CSceneNode* StepPreviewFrame(CScenePreview* pPreview) override;
};
