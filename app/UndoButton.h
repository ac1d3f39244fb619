#pragma once

#include "platform/WinTypes.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtWidgets/QAbstractButton>

#include <array>

class CDialog;
class QLabel;
class QListWidget;

// The Undo and Redo buttons of the toolbars: a 22-pixel button that undoes (redoes) one action
// and an arrow part that opens a list of the undoable (redoable) actions, newest first. The user
// selects the first N lines by dragging or with the arrow keys, and the button sends its command
// with the count N to the main window. While the list is open the button holds the mouse and the
// keyboard.
class CUndoButton : public QAbstractButton {
public:
    explicit CUndoButton(QWidget* pParent = nullptr);
    ~CUndoButton() override;

    // Makes the button for the command (57643 Undo, 57644 Redo): its text is the base name of
    // its bitmaps ("IDB_UNDO" or "IDB_REDO"), it loads them and takes the size of the normal
    // one. FALSE when the normal bitmap is missing.
    BOOL Create(const QString& caption, DWORD dwStyle, const CRect& rect, QWidget* pParent, UINT nID);
    // Loads the normal, pushed, drop-down and disabled bitmaps by name in the desktop's button
    // colours; FALSE when one that was named is missing (the normal one is required).
    BOOL LoadBitmaps(const QString& normal, const QString& pushed, const QString& dropDown, const QString& disabled);

    // The toolbar control factory: a new button for the command, null when it cannot be made.
    static QWidget* CreateForToolBar(QWidget* pParent, UINT nID);

    UINT GetCommandID() const { return m_nCommandID; }
    bool IsListOpen() const { return m_pDropDown != nullptr; }
    QWidget* GetDropDown() const;
    QListWidget* GetList() const { return m_pList; }
    QLabel* GetStatus() const { return m_pStatus; }
    int GetSelectedCount() const { return m_nSelected; }
    bool IsPressedLook() const { return m_bPressedLook; }
    bool IsTimerRunning(UINT nIDEvent) const;
    // Runs a timer's step now (tests step the timers instead of waiting for them).
    void FireTimer(UINT nIDEvent) { OnTimer(nIDEvent); }

    QSize sizeHint() const override;

    // The x from which a press opens the list; the main part lies left of it.
    static constexpr int kArrowPartStart = 22;
    // How far above or below the list the cursor still counts as at its edge.
    static constexpr int kEdgeReach = 20;

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void Open();
    void Close();
    void Commit();
    void SelectUpTo(int nCount);
    // Selects lines 0 to the line under the screen point; false when no line is there.
    bool SelectFromPoint(const QPoint& globalPos);
    void SetStatusText();
    void OnTimer(UINT nIDEvent);
    void StartTimer(UINT nIDEvent);
    void StopEdgeTimers();
    void StopAllTimers();
    void SetPressedLook(bool bOn);

    void OnOpenPress(const QPoint& globalPos, Qt::MouseButton button);
    void OnOpenMove(const QPoint& globalPos);
    void OnOpenRelease(const QPoint& globalPos);

    QRect ListRect() const;       // the list in screen coordinates
    QRect DropDownRect() const;   // the drop-down window in screen coordinates
    bool IsOverButton(const QPoint& globalPos) const;

    UINT m_nCommandID = 0;
    bool m_bPressedLook = false;
    bool m_bMouseHeld = false;
    int m_nSelected = 0;
    QImage m_bitmap;
    QImage m_bitmapSel;
    QImage m_bitmapDropDown;
    QImage m_bitmapDisabled;
    std::array<QString, 4> m_names;
    CDialog* m_pDropDown = nullptr;
    QListWidget* m_pList = nullptr;
    QLabel* m_pStatus = nullptr;
    std::array<QTimer, 4> m_timers;
};
