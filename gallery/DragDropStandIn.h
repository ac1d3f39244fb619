#pragma once

// The drop side of the program's drag and drop, behind the platform's names, used by the
// gallery lists until the platform's protocol is built; it goes then, and the galleries
// include platform/DragImage.h instead. Answers: 1 refuse, 2 accept as a copy, 3 accept as a
// move of the dragged item.

class QWidget;

class CDragImage {
public:
    virtual ~CDragImage() = default;
    // The window the drag started from.
    QWidget* m_pSourceWnd = nullptr;
};

// The drag under way, null when none.
CDragImage* CurrentDragImage();
void SetCurrentDragImage(CDragImage* pDrag);

class CDropTarget {
public:
    virtual ~CDropTarget() = default;
    virtual int OnQueryDrop(int x, int y, CDragImage* pDrag) = 0;
    virtual int OnDoDrop(int x, int y, CDragImage* pDrag) = 0;
    virtual void OnCancelDrag() {}
};
