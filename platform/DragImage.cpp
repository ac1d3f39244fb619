/*
 * Shows a picture and a label beside the cursor during a drag, and negotiates with the drop target
 * under it. The constructor composes the image once; Track then moves it, finds the target and
 * turns its answer into the image's visibility and the cursor shape, and Drop delivers to that
 * target at the last tracked point. CurrentDragImage names the drag under way, so that a target
 * being destroyed can remove itself from it. Destroying the object ends the drag: a target still
 * set is cancelled and the cursor restored.
 */
#include "platform/DragImage.h"

#include "platform/ResourceImage.h"
#include "platform/SysColor.h"

#include "res/resource.h"

#include <QtGui/QBitmap>
#include <QtGui/QCursor>
#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <QtWidgets/QWidget>

#include <algorithm>

CDragImage* CurrentDragImage = nullptr;

namespace {

// The image stands this far right of and below the cursor, so it never lies under the hot spot.
constexpr int kImageOffset = 16;

QCursor LoadDragCursor(UINT nID)
{
    switch (nID) {
    case IDC_DRAG_COPY: return LoadCursorResource(nID, Qt::DragCopyCursor);
    case IDC_NODROP: return LoadCursorResource(nID, Qt::ForbiddenCursor);
    default: return LoadCursorResource(nID, Qt::ArrowCursor);
    }
}

} // namespace

// The image's window: frameless, translucent, never active and transparent for input. The
// window is also shaped to the image's opaque pixels: without a compositing manager (plain
// X11) a translucent background shows black, a shape does not.
class CDragImage::CImageWindow : public QWidget {
public:
    explicit CImageWindow(const QImage& image)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput), m_image(image)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        resize(std::max(1, image.width()), std::max(1, image.height()));
        if (!image.isNull())
            setMask(QBitmap::fromImage(image.createAlphaMask(Qt::ThresholdAlphaDither)));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Source mode replaces the window's pixels, alpha included, instead of blending over what
        // was there.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, m_image);
    }

private:
    QImage m_image;
};

CDropTarget::~CDropTarget()
{
    // A target can be destroyed in mid-drag; without this, Track, Drop or the end of the drag
    // could call into it.
    if (CurrentDragImage != nullptr && CurrentDragImage->m_pTarget == this) {
        CurrentDragImage->m_pTarget = nullptr;
        CurrentDragImage->m_pTargetWnd = nullptr;
    }
}

void CDropTarget::OnDoDrop(const QPoint&, CDragImage*)
{
}

void CDropTarget::OnCancelDrag(CDragImage*)
{
}

QWidget* GetDropClientWindow(QWidget* pWnd)
{
    // A scroll area shows its contents in the viewport, so drop points are measured there, without
    // the frame and scroll bars.
    if (auto* pScroll = qobject_cast<QAbstractScrollArea*>(pWnd))
        return pScroll->viewport();
    return pWnd;
}

CDropTarget* FindDropTarget(const QPoint& ptScreen, QWidget** ppWnd, QPoint* pptClient)
{
    for (QWidget* pWnd = QApplication::widgetAt(ptScreen); pWnd != nullptr; pWnd = pWnd->parentWidget()) {
        auto* pTarget = dynamic_cast<CDropTarget*>(pWnd);
        if (pTarget == nullptr) {
            // The walk ends at a window, because a dialog's parent widget is its owner, which must
            // not receive a drop made over the dialog.
            if (pWnd->isWindow())
                return nullptr;
            continue;
        }
        QWidget* pClient = GetDropClientWindow(pWnd);
        const QPoint pt = pClient->mapFromGlobal(ptScreen);
        // A point on the target's scroll bar or frame counts as no target; outer widgets are not
        // tried.
        if (!pClient->rect().contains(pt))
            return nullptr;
        if (ppWnd != nullptr)
            *ppWnd = pWnd;
        if (pptClient != nullptr)
            *pptClient = pt;
        return pTarget;
    }
    return nullptr;
}

QSize CDragImage::GetPictureBox()
{
    const int extent = QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize);
    return {extent, extent};
}

QSize CDragImage::FitPreview(const QSize& preview, const QSize& box)
{
    const int bw = preview.width();
    const int bh = preview.height();
    const int cx = box.width();
    const int cy = box.height();
    if (bw <= 0 || bh <= 0 || cx <= 0 || cy <= 0)
        return {0, 0};
    // Compares the proportions by cross-multiplying in 64 bits, which avoids both rounding and
    // overflow. A 64x32 preview in a 16x16 box gives 1024 against 512, so the width fills the box:
    // 16x8. A 32x64 one fills the height: 8x16. A very thin preview can round to a zero side, and
    // ComposeImage then leaves the picture out.
    if (static_cast<long long>(cy) * bw <= static_cast<long long>(cx) * bh)
        return {MulDiv(cy, bw, bh), cy};
    return {cx, MulDiv(cx, bh, bw)};
}

QImage CDragImage::ComposeImage(const QString& name, const QImage& preview, BOOL bTwoState, const QSize& box)
{
    // The label is drawn without smoothing, so that each of its pixels is opaque or clear, as
    // the window's shape is.
    QFont font = QApplication::font();
    font.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(font);
    const int tw = name.isEmpty() ? 0 : metrics.horizontalAdvance(name);
    const int th = metrics.height();

    QImage upper = preview.convertToFormat(QImage::Format_ARGB32);
    QImage lower;
    // A two-state preview holds two pictures of equal size, one above the other. With an odd
    // height the last row is dropped: 33 rows give two halves of 16.
    if (bTwoState && !upper.isNull()) {
        const int half = upper.height() / 2;
        lower = upper.copy(0, half, upper.width(), half);
        upper = upper.copy(0, 0, upper.width(), half);
    }
    const QSize picture = FitPreview(upper.size(), box);
    const int pw = picture.width();
    const int ph = picture.height();
    // The gap of 3 pixels is there even without a name or picture, so the image is never empty.
    const int w = tw + 3 + pw;
    const int h = std::max(ph, th);

    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (pw > 0 && ph > 0) {
        // Fast scaling picks existing pixels instead of mixing them, so both halves are sampled at
        // the same places and can be compared exactly.
        QImage picturePixels = upper.scaled(pw, ph, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        if (bTwoState) {
            const QImage lowerPixels = lower.scaled(pw, ph, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            for (int y = 0; y < ph; ++y) {
                auto* row = reinterpret_cast<QRgb*>(picturePixels.scanLine(y));
                const auto* other = reinterpret_cast<const QRgb*>(lowerPixels.constScanLine(y));
                // A pixel equal in both halves is kept and made opaque; one that differs, such as
                // black above and white below, becomes clear.
                for (int x = 0; x < pw; ++x)
                    row[x] = row[x] == other[x] ? (row[x] | 0xFF000000u) : 0u;
            }
        } else {
            // The preview's own alpha is ignored: the whole rectangle becomes opaque.
            for (int y = 0; y < ph; ++y) {
                auto* row = reinterpret_cast<QRgb*>(picturePixels.scanLine(y));
                for (int x = 0; x < pw; ++x)
                    row[x] |= 0xFF000000u;
            }
        }
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // The picture stands on the bottom edge: 16 rows beside a label 20 high start at y = 4.
        painter.drawImage(0, h - ph, picturePixels);
    }
    if (tw > 0) {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(GetSysQColor(COLOR_WINDOWTEXT));
        painter.drawText(QRect(pw + 3, 0, w - pw - 3, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    }
    return image;
}

CDragImage::CDragImage(QWidget* pSource, int nKind, const QString& name, const QString& path, const QPoint& ptScreen,
                       const QImage& preview, CDragData data, BOOL bTwoState)
    : m_pSource(pSource), m_nKind(nKind), m_strName(name), m_strPath(path), m_data(std::move(data)),
      m_ptLast(-32768, -32768)
{
    CurrentDragImage = this;
    m_image = ComposeImage(name, preview, bTwoState, GetPictureBox());
    m_pImageWnd = std::make_unique<CImageWindow>(m_image);
    // This also records the starting point, so a Track at that same point finds no target yet and
    // leaves the state as it is.
    MoveTo(ptScreen);
    m_pImageWnd->show();
}

CDragImage::~CDragImage()
{
    if (CurrentDragImage == this)
        CurrentDragImage = nullptr;
    // The window goes first, so the target no longer has the image on screen when OnCancelDrag
    // runs; the target can still read this object's data.
    m_pImageWnd.reset();
    CancelTarget();
    if (m_bCursorSet)
        QApplication::restoreOverrideCursor();
}

QWidget* CDragImage::GetImageWindow() const
{
    return m_pImageWnd.get();
}

void CDragImage::MoveTo(const QPoint& ptScreen)
{
    m_ptLast = ptScreen;
    if (m_pImageWnd)
        m_pImageWnd->move(ptScreen + QPoint(kImageOffset, kImageOffset));
}

int CDragImage::Query(CDropTarget* pTarget, QWidget* pWnd, const QPoint& ptScreen)
{
    const int answer = pTarget->OnQueryDrop(GetDropClientWindow(pWnd)->mapFromGlobal(ptScreen), this);
    // An answer other than copy or move is taken as a refusal.
    return answer == DROP_COPY || answer == DROP_MOVE ? answer : DROP_REFUSED;
}

void CDragImage::CancelTarget()
{
    // Both pointers are cleared before the call, so a nested cancel finds nothing to do. A target
    // whose window is gone is not called.
    CDropTarget* pTarget = m_pTargetWnd ? m_pTarget : nullptr;
    m_pTarget = nullptr;
    m_pTargetWnd = nullptr;
    if (pTarget != nullptr)
        pTarget->OnCancelDrag(this);
}

int CDragImage::Track(const QPoint& ptScreen)
{
    int answer = DROP_REFUSED;
    if (!m_pTargetWnd)
        m_pTarget = nullptr;
    // A resting cursor asks the target again, so its answer can change without movement. Moving
    // within one target reuses the last answer: entering at A, moving to B and resting at B asks
    // at A and on the second call at B.
    if (ptScreen == m_ptLast) {
        answer = m_pTarget != nullptr ? Query(m_pTarget, m_pTargetWnd, ptScreen) : m_nState;
    } else {
        MoveTo(ptScreen);
        QWidget* pWnd = nullptr;
        CDropTarget* pFound = FindDropTarget(ptScreen, &pWnd, nullptr);
        if (pFound != nullptr && pFound == m_pTarget) {
            answer = m_nState;
        } else {
            // The old target hears of the cancel before the new one is asked.
            CancelTarget();
            if (pFound != nullptr) {
                m_pTarget = pFound;
                m_pTargetWnd = pWnd;
                answer = Query(pFound, pWnd, ptScreen);
            }
        }
    }
    // The window and cursor are touched only when the answer changes. An image hidden through Hide
    // stays hidden, while its state is still kept up to date for Show.
    if (answer != m_nState) {
        m_nState = answer;
        if (m_pImageWnd && !m_bHidden)
            m_pImageWnd->setVisible(m_nState != DROP_REFUSED);
        SetCursorForState();
    }
    return m_nState;
}

void CDragImage::SetCursorForState()
{
    const UINT nCursor = m_nState == DROP_COPY ? IDC_DRAG_COPY : m_nState == DROP_MOVE ? IDC_DRAG_MOVE : IDC_NODROP;
    const QCursor cursor = LoadDragCursor(nCursor);
    // Override cursors form a stack: the first call pushes one and later calls replace it, so the
    // single restore in the destructor balances it.
    if (m_bCursorSet) {
        QApplication::changeOverrideCursor(cursor);
    } else {
        QApplication::setOverrideCursor(cursor);
        m_bCursorSet = true;
    }
}

void CDragImage::Drop()
{
    if (m_pImageWnd)
        m_pImageWnd->hide();
    if (!m_pTargetWnd || m_pTarget == nullptr || m_nState == 0 || m_nState == DROP_REFUSED)
        return;  // a refusing target stays set: ending the drag cancels it
    CDropTarget* pTarget = m_pTarget;
    // The point comes from the last Track or MoveTo, so the release position must have been
    // tracked before.
    const QPoint pt = GetDropClientWindow(m_pTargetWnd)->mapFromGlobal(m_ptLast);
    // Cleared before the drop is delivered; otherwise the destructor would also send OnCancelDrag
    // to the target that took it.
    m_pTarget = nullptr;
    m_pTargetWnd = nullptr;
    pTarget->OnDoDrop(pt, this);
}

void CDragImage::Hide()
{
    m_bHidden = true;
    if (m_pImageWnd)
        m_pImageWnd->hide();
}

void CDragImage::Show()
{
    m_bHidden = false;
    // After a refusal the image stays hidden until Track gets a copy or move answer.
    if (m_pImageWnd && m_nState != DROP_REFUSED)
        m_pImageWnd->show();
}

void CDragImage::Suspend()
{
    Hide();
}

void CDragImage::Resume()
{
    Show();
}
