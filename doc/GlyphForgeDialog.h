#pragma once

#include "doc/GlyphForgeSettings.h"
#include "platform/Dialog.h"

#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtGui/QFont>

#include <memory>
#include <thread>

class CFacesetNode;
class CPositNode;
class IObjectGallery;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class CGlyphPreview;
struct CGlyphPreviewShared;

// "Add Text": makes a solid 3D text object from a font, style, colour, script, height, depth,
// quality and a line of text, and says where it goes (the scene, the clipboard or the Objects
// gallery). While it is open a preview thread renders the text object turning slowly; dragging
// in the preview turns it by hand. After IDOK the caller takes the object (TakeObject) and
// reads the destination, and for the gallery the object file's path.
class CGlyphForgeDialog : public CDialog {
    DECLARE_COMMAND_TABLE()

public:
    static constexpr int kMaxTextLength = 64;
    static constexpr int kMaxCategoryLength = 40;
    // The rebuild waits this long after the last change.
    static constexpr int kRebuildDelayMs = 400;
    // How long closing waits for the preview thread.
    static constexpr int kStopWaitMs = 7000;

    explicit CGlyphForgeDialog(QWidget* pParent = nullptr);
    ~CGlyphForgeDialog() override;

    // Runs the dialog; the preview thread is stopped before it answers.
    int DoModal() override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    // The lasting settings, loaded and saved with the document's settings.
    static void LoadSettings();
    static void SaveSettings();
    static CGlyphForgeSettings& Settings();

    // The finished object; the dialog no longer holds it.
    std::unique_ptr<CPositNode> TakeObject();
    CPositNode* GetObject() const { return m_pObject.get(); }
    int GetInsertTo() const { return m_nInsertTo; }
    const QString& GetObjectPath() const { return m_strObjectPath; }
    IObjectGallery* GetGallery() const { return m_pGallery; }

    // What the dialog shows now.
    const CTextFontDescription& GetFontDescription() const { return m_font; }
    uint32_t GetColor() const { return m_color; }
    QFont GetTextFont() const;
    bool IsRebuildPending() const { return m_rebuildTimer.isActive(); }
    int GetBuildCount() const { return m_nBuildCount; }
    // The preview's last frame, and how many frames the preview thread has drawn.
    QImage GetPreviewImage() const;
    int GetPreviewFrameCount() const;
    bool IsPreviewThreadRunning() const { return m_thread.joinable(); }

    // Builds the text now (what the rebuild timer does).
    void BuildTextMesh();

    // The up-down rule: ±0.1 from the edit's number (upper arrow adds), clamped to 0.1..100.0,
    // written with 6 significant digits; a number of 0 or one that does not read stays.
    static QString StepValue(const QString& text, bool up);
    // The name of the object: the text with each of \ / : ? * < > | . , " replaced by '_'.
    static QString MakeObjectName(const QString& text);

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    void OnDestination();
    void OnFontChanged();
    void OnStyleChanged();
    void OnColorChanged();
    void OnScriptChanged();
    void OnControlsChanged();
    void OnStep(QLineEdit* edit, bool up);

    // Applying the font settings: the colour from its list, the height from the quality level,
    // the rebuild restarted, the counts cleared.
    void ApplyFontSettings();
    // The font description from the font, style and script lists.
    void ReadCurrentFont();
    void FillStyles();
    void FillScripts();
    void UpdateCategoryEnabling();
    // Hands the built face set (or none) to the object and a copy to the preview thread.
    void AttachBuilt(std::unique_ptr<CFacesetNode> faceset);
    void StartPreview();
    void StopPreview();

private:
    std::unique_ptr<CPositNode> m_pObject;
    std::shared_ptr<CGlyphPreviewShared> m_pShared;
    std::thread m_thread;
    CTextFontDescription m_font;
    uint32_t m_color;
    double m_dHeight;
    double m_dDepth;
    int m_nQuality;
    int m_nInsertTo;
    QString m_strCategory;
    QString m_strText;
    QString m_strObjectPath;
    IObjectGallery* m_pGallery = nullptr;
    bool m_bCategories = false;
    QTimer m_rebuildTimer;
    int m_nBuildCount = 0;
    bool m_bFilling = false;

    QListWidget* m_pFonts = nullptr;
    QListWidget* m_pStyles = nullptr;
    QComboBox* m_pColors = nullptr;
    QComboBox* m_pScripts = nullptr;
    QLineEdit* m_pHeight = nullptr;
    QLineEdit* m_pDepth = nullptr;
    QComboBox* m_pQuality = nullptr;
    QButtonGroup* m_pDestinations = nullptr;
    QComboBox* m_pCategory = nullptr;
    QLineEdit* m_pText = nullptr;
    CGlyphPreview* m_pPreview = nullptr;
    QLabel* m_pCounts = nullptr;
};
