#pragma once

#include "platform/WinTypes.h"

#include "model/SceneNode.h"

#include <QtCore/QPoint>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <cstdint>
#include <memory>

class CDragImage;
class QWidget;

// Dragging items between the program's own windows. The source makes a CDragImage when a drag
// starts, runs its own mouse loop (Track on moves, Drop on release, deleting the drag on
// Escape, the right button or a lost grab) and deletes it at the end. The drag asks the
// CDropTarget under the cursor whether it takes the item, shows the answer by the cursor, and
// tells an accepting target to perform the drop. Everything runs on the user-interface thread.

// What is dragged.
enum KvaDropKind : int32_t {
    kDropScene = 1,
    kDropTexture,
    kDropPicture,
    kDropMovie,
    kDropShape,
    kDropObject,
    kDropCamera,
    kDropColor,
};

// A target's answers, and the drag's states after 0 (not yet asked).
inline constexpr int DROP_REFUSED = 1, DROP_COPY = 2, DROP_MOVE = 3;

// The dragged item's data: the node for scenes, pictures, objects and cameras dragged from the
// scene tree (watched: a node deleted during the drag reads as null), the colour of a colour.
struct CDragData {
    CWatchedNodePtr<CSceneNode> pNode;
    COLORREF crColor = 0;
};

// A window that takes drops: mixed into the target's widget class. Points are in the target's
// client coordinates: its rect(), or its viewport's for a scroll area (scroll bars and frames
// are not client area).
class CDropTarget {
public:
    virtual ~CDropTarget();
    // The cursor entered the target, or rests on it: DROP_REFUSED, DROP_COPY or DROP_MOVE; any
    // other answer counts as DROP_REFUSED.
    virtual int OnQueryDrop(const QPoint& pt, CDragImage* pDrag) = 0;
    // The drop, at the last tracked point; only after an accepting answer.
    virtual void OnDoDrop(const QPoint& pt, CDragImage* pDrag);
    // The drag left this target, or ended while it was still the target.
    virtual void OnCancelDrag(CDragImage* pDrag);
};

// One drag. The image (a small picture with the item's name beside it) is its own frameless,
// input-transparent window at the cursor + (16, 16); targets simply repaint themselves while a
// drag runs.
class CDragImage {
public:
    // Starts a drag at ptScreen. With bTwoState the preview holds the same picture twice, one
    // above the other, over two different backgrounds: the image is transparent where they
    // differ.
    CDragImage(QWidget* pSource, int nKind, const QString& name, const QString& path, const QPoint& ptScreen,
               const QImage& preview, CDragData data, BOOL bTwoState);
    // Ends the drag: a target still set is cancelled, the cursor is restored.
    ~CDragImage();
    CDragImage(const CDragImage&) = delete;
    CDragImage& operator=(const CDragImage&) = delete;

    // The cursor is at ptScreen (the same point again asks the target again): the state 0-3.
    int Track(const QPoint& ptScreen);
    // The button was released: an accepting target performs the drop.
    void Drop();

    void Hide();
    void Show();
    void Suspend();
    void Resume();

    QWidget* GetSource() const { return m_pSource; }
    int GetKind() const { return m_nKind; }
    const QString& GetName() const { return m_strName; }
    const QString& GetPath() const { return m_strPath; }
    // Null when the node is gone.
    CSceneNode* GetNode() const { return m_data.pNode.Get(); }
    COLORREF GetColor() const { return m_data.crColor; }
    int GetState() const { return m_nState; }

    // The window now asked, null for none.
    QWidget* GetTargetWindow() const { return m_pTargetWnd; }
    // The image's window and its picture.
    QWidget* GetImageWindow() const;
    const QImage& GetImage() const { return m_image; }

    // The picture box a preview is fitted into: the style's small icon size.
    static QSize GetPictureBox();
    // The preview's size fitted into box, keeping its aspect (integer rule).
    static QSize FitPreview(const QSize& preview, const QSize& box);
    // The image: the preview (its upper half, masked by the lower, when two-state) fitted into
    // box at the left, bottom-aligned, and the name 3 pixels right of it.
    static QImage ComposeImage(const QString& name, const QImage& preview, BOOL bTwoState, const QSize& box);

private:
    class CImageWindow;
    friend class CDropTarget;

    void MoveTo(const QPoint& ptScreen);
    int Query(CDropTarget* pTarget, QWidget* pWnd, const QPoint& ptScreen);
    void CancelTarget();
    void SetCursorForState();

    QPointer<QWidget> m_pSource;
    int m_nKind;
    QString m_strName;
    QString m_strPath;
    CDragData m_data;
    QPoint m_ptLast;
    int m_nState = 0;
    QImage m_image;
    std::unique_ptr<CImageWindow> m_pImageWnd;
    QPointer<QWidget> m_pTargetWnd;
    CDropTarget* m_pTarget = nullptr;
    bool m_bHidden = false;
    bool m_bCursorSet = false;
};

// The drag in progress, null when none runs.
extern CDragImage* CurrentDragImage;

// The drop target under a screen point and the point in its client coordinates; null when
// the point is over no target or outside the target's client area.
CDropTarget* FindDropTarget(const QPoint& ptScreen, QWidget** ppWnd, QPoint* pptClient);

// The widget whose rect() is a target's client area: the viewport of a scroll area, else the
// target's widget itself.
QWidget* GetDropClientWindow(QWidget* pWnd);
