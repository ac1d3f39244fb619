#pragma once

#include "app/ToolbarDrag.h"
#include "platform/Dialog.h"

#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <vector>

class QLabel;
class QListWidget;

// The Customize Toolbars dialog's button bar: the buttons of one category, wrapped into rows
// after the last plain separator that fits (or the last button when the row has none). Its
// buttons are always copied when dragged.
class CCustomizeButtonBar : public QWidget, public IToolBarButtonSource {
public:
    explicit CCustomizeButtonBar(QWidget* pParent = nullptr);
    ~CCustomizeButtonBar() override;

    // Fills the bar with category k (the index of its image record); -1 or a missing record
    // leaves it empty.
    void SetCategory(int nCategory);
    int GetCategory() const { return m_nCategory; }

    int GetButtonCount() const { return static_cast<int>(m_items.size()); }
    QRect GetItemRect(int nIndex) const;
    // Whether the item ends its row.
    bool IsRowEnd(int nIndex) const;
    int HitTestItem(const QWidget* pWidget, const QPoint& point) const;

    QWidget* GetDragWindow() override { return this; }
    QRect GetItemScreenRect(int nIndex) const override;
    UINT GetItemID(int nIndex) const override;
    QImage GetItemImage(int nIndex) const override;
    bool AlwaysCopies() const override { return true; }
    int RemoveButton(int) override { return 0; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    struct Item {
        UINT nID = 0;
        int nImage = -1;     // the image slot in the record, -1 for a separator
        int nWidth = 0;
        bool bWrap = false;
        QRect rect;
        QWidget* pControl = nullptr;
    };
    void Layout();
    void Clear();

    std::vector<Item> m_items;
    int m_nCategory = -1;
};

// The modeless Customize Toolbars dialog (130): while it exists the program is in customise
// mode (g_pCustomizeDialog): toolbar buttons are picked and dragged instead of run, and input
// for the rest of the program is dropped. It holds the toolbar image records while it exists.
class CCustomizeToolbarsDialog : public CDialog {
public:
    CCustomizeToolbarsDialog();
    ~CCustomizeToolbarsDialog() override;

    BOOL OnInitDialog() override;

    QListWidget* GetCategories() const { return m_pCategories; }
    CCustomizeButtonBar* GetButtonBar() const { return m_pButtons; }
    QLabel* GetDescription() const { return m_pDescription; }
    IToolBarButtonSource* GetSelBar() const { return m_pSelWindow != nullptr ? m_pSelBar : nullptr; }
    int GetSelIndex() const { return m_nSelIndex; }

    // Makes button nIndex of the bar the selection (null: none) and shows its description.
    void SelectButton(IToolBarButtonSource* pBar, int nIndex);
    void OnSelChangeCategory();

    // A press while customising; true when it was taken.
    bool OnCustomizeClick(QWidget* pWidget, QMouseEvent* pEvent);

protected:
    void OnDestroyModeless() override;
    void changeEvent(QEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void PlaceSelectionFrame();

    QListWidget* m_pCategories;
    CCustomizeButtonBar* m_pButtons;
    QLabel* m_pDescription;
    IToolBarButtonSource* m_pSelBar = nullptr;
    QPointer<QWidget> m_pSelWindow;
    int m_nSelIndex = -1;
    QPointer<QWidget> m_pSelectionFrame;
    QObject* m_pInputFilter = nullptr;
};

// Undoes SubclassForCustomize on the widget and its children.
void UnsubclassForCustomize(QWidget* pWidget);
// Subclasses (or restores) every custom toolbar of the main frame.
void SubclassCustomToolBars(bool bSubclass);
