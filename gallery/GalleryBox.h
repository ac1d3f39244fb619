#pragma once

#include "platform/DragImage.h"
#include "platform/HandlerSlot.h"
#include "platform/View.h"

#include <QtCore/QSet>
#include <QtCore/QString>

#include <vector>

class CGalleryBar;
struct CGalleryItem;
class QFontMetrics;
class QScrollBar;

// The list of one gallery folder (a category, or the gallery's only list): fixed cells of the
// bar's cell size, filled top to bottom in columns, scrolled sideways. Each entry is a file
// name and either the gallery item the bar made when it first drew the entry, or, before that,
// whether the file lies in the source folder. The bar draws the cells. The list belongs to no
// document; commands reach it first, then its bar.
class CGalleryBox : public CView, public CHandlerSlot, public CDropTarget {
public:
    CGalleryBox(CGalleryBar* pBar, const QString& folder);
    ~CGalleryBox() override;

    // Makes the list a hidden child of the bar's contents with id 0xE900.
    BOOL Create(QWidget* pParent);

    QString Folder;       // relative to the gallery's folder, ending with "/"; empty for the top
    BOOL Synced = FALSE;  // filled once by SyncItems
    BOOL SourceItems = FALSE;

    // Brings the entries in step with a folder's file names (each followed by "\n"), listed
    // from the source folder when SourceItems is set, else from the main folder.
    void SyncItems(const QString& names, CGalleryBar* pBar, const QSet<QString>* pTouched = nullptr);

    // The entries.
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    QString GetText(int nIndex) const;
    CGalleryItem* GetItem(int nIndex) const;
    void SetItem(int nIndex, CGalleryItem* pItem);
    bool IsSourceEntry(int nIndex) const;
    // The entry's full path: its item's path, or the main or source base and the text.
    QString GetEntryPath(int nIndex) const;
    // An exact match first, then one that ignores letter case; -1 when none.
    int FindStringExact(const QString& text) const;
    // Sorted insertion (letter case ignored, after entries that compare equal); the index.
    int AddString(const QString& text, bool bSource);
    int InsertString(int nIndex, const QString& text, bool bSource);
    // Removes an entry; the bar frees its item.
    void DeleteString(int nIndex);
    void ResetContent();
    int GetCurSel() const { return m_nSelection; }
    void SetCurSel(int nIndex);

    // Cell geometry in client coordinates (the frame included).
    QRect GetItemRect(int nIndex) const;
    int ItemFromPoint(const QPoint& pt) const;
    int GetRowCount() const;
    QRect ClientArea() const;
    QScrollBar* GetScrollBar() const { return m_pScrollBar; }
    // Recomputes the scroll range after the cell size or the entries changed.
    void UpdateScrollRange();
    static int FrameWidth() { return 2; }

    // The drop protocol: the bar's answer, with the point in the list's client coordinates.
    int OnQueryDrop(const QPoint& pt, CDragImage* pDrag) override;
    void OnDoDrop(const QPoint& pt, CDragImage* pDrag) override;

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void OnUpdate(CView*, LPARAM, void*) override {}

    CGalleryBar* GetBar() const { return m_pBar; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct Entry {
        QString text;
        CGalleryItem* pItem = nullptr;
        bool bSource = false;
    };
    int FirstVisibleColumn() const;
    void SelectAndNotify(int nIndex);
    void EnsureVisible(int nIndex);

    CGalleryBar* m_pBar;
    std::vector<Entry> m_entries;
    int m_nSelection = -1;
    QScrollBar* m_pScrollBar = nullptr;
};

// Shortens text in place with "..." so that it fits the width in the font's metrics: its
// beginning, "..." and its last two characters.
void EllipsizeText(QString& text, const QFontMetrics& metrics, int width);
