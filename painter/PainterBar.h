#pragma once

#include "platform/ControlBar.h"
#include "platform/HandlerSlot.h"

#include <QtCore/QString>

class IObjectGallery;
class QComboBox;
class QLabel;
class QLineEdit;

// How the painter bar's two fields share the bar's free width: each at least 40 pixels, the
// Name field half of the total and the Category field the rest.
struct PainterBarWidths {
    int nName;
    int nCategory;
};
PainterBarWidths SharePainterBarWidth(int nNameWidth, int nCategoryWidth, int nExtra);

// The painter bar, 39013: New Picture, New Texture, the image's Name and Category fields and
// Save. The fields' texts are proposals until they are committed (CleanItemName); the committed
// values are what the painter files the image under. The bar object is a member of the painter
// view; the frame creates its window.
class CPainterBar : public CToolBar, public CHandlerSlot {
public:
    static constexpr int kNameLimit = 64;
    static constexpr int kCategoryLimit = 40;
    static constexpr int kFieldWidth = 100;
    static constexpr int kMinFieldWidth = 40;

    CPainterBar();

    BOOL Create(CFrameWnd* pParent, DWORD dwStyle, UINT nID) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // Stores and shows the name and the category; the Category field and its label are enabled
    // only with a category (null: the image has none). The gallery gives the category list.
    void SetImageInfo(const QString& name, const QString* pCategory, IObjectGallery* pGallery);
    // Commits a field's text when it is not empty and holds none of the characters a gallery
    // item refuses; the field then shows the committed value.
    void CleanItemName(BOOL bCategory);
    // TRUE when the text can name a gallery item or category.
    static BOOL IsCleanItemName(const QString& text);
    // Enter: the focus goes to the frame and the field commits. Escape: the typing is dropped.
    void OnOK();
    void OnCancel();
    // Refills the category list from the gallery's tabs (the list is opening).
    void FillCategoryList();
    // Puts the keyboard focus into a field (Alt+N, Alt+A, a refused name); FALSE when hidden.
    BOOL FocusField(BOOL bCategory);
    // The fields share the bar's free width (the Save button stays at the right end).
    void LayoutFields();

    QLineEdit* GetNameField() const { return m_pEditName; }
    QComboBox* GetCategoryField() const { return m_pComboCategory; }
    QLabel* GetCategoryLabel() const { return m_pStaticCategory; }

    QString m_strName;
    QString m_strCategory;
    IObjectGallery* m_pGallery = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowValues();

    QLabel* m_pStaticName = nullptr;
    QLabel* m_pStaticCategory = nullptr;
    QLineEdit* m_pEditName = nullptr;
    QComboBox* m_pComboCategory = nullptr;
    BOOL m_bHasCategory = FALSE;
};
