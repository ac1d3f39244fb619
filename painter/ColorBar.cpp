/*
 * Shows a colour grid and turns mouse input on it into changes of two globals, the palette and the
 * active colour. The inner widget keeps no state but its pointer to the bar: it hands its events
 * on, and painting and hit testing share one slot arithmetic based on the bar's column count. A
 * press picks a colour and arms a drag, enough movement creates the drag image, and one clean-up
 * routine ends it whichever way it stops. A change of the active colour is sent to the parent as a
 * command after the global is set. Loading and saving work on the globals alone and need no bar.
 */
#include "painter/ColorBar.h"

#include "platform/CmdTarget.h"
#include "platform/ColorDialog.h"
#include "platform/FrameWnd.h"
#include "platform/ResourceImage.h"
#include "platform/SysColor.h"
#include "platform/WinApp.h"
#include "res/resource.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kSection = "Color Bar";

QColor ToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

} // namespace

// Four columns are the layout behind this order: the active colour fills the first row, so each
// later row of four holds a grey, then the dark, full and light tone of one hue.
const std::array<COLORREF, CColorBar::kPaletteSize> CColorBar::kDefaultPalette = {
    RGB(0, 0, 0),       RGB(128, 0, 0),     RGB(255, 0, 0),     RGB(255, 127, 127), RGB(63, 63, 63),
    RGB(128, 128, 0),   RGB(255, 255, 0),   RGB(255, 255, 127), RGB(128, 128, 128), RGB(0, 128, 0),
    RGB(0, 255, 0),     RGB(127, 255, 127), RGB(192, 192, 192), RGB(0, 128, 128),   RGB(0, 255, 255),
    RGB(127, 255, 255), RGB(213, 213, 213), RGB(0, 0, 128),     RGB(0, 0, 255),     RGB(127, 127, 255),
    RGB(255, 255, 255), RGB(128, 0, 128),   RGB(255, 0, 255),   RGB(255, 127, 255),
};
// Globals of one source file are initialised in the order of their definitions, so this copy
// belongs below the defaults it reads.
std::array<COLORREF, CColorBar::kPaletteSize> g_ColorBarPalette = CColorBar::kDefaultPalette;
COLORREF g_ActiveColor = CColorBar::kDefaultActive;

// The bar's inside: it paints the grid and takes the mouse for the bar.
class CColorBar::CGrid : public QWidget {
public:
    explicit CGrid(CColorBar* pBar) : QWidget(pBar), m_pBar(pBar)
    {
        // Without tracking, moves arrive only while a button is held, and the cursor could not
        // change over the cells.
        setMouseTracking(true);
        setAutoFillBackground(true);
    }
    QSize sizeHint() const override { return SizeForColumns(m_pBar->m_nColumns); }
    // The bound keeps the minimum from exceeding the preferred size: four columns need 78 x 124,
    // but a bar of 28 columns is only 28 high, so its minimum becomes 78 x 28.
    QSize minimumSizeHint() const override { return SizeForColumns(kMinColumns).boundedTo(sizeHint()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_pBar->Paint(painter);
    }
    // The real width has the last word on the columns, whatever SetColumns asked for. A width of
    // 78 gives 68 without the borders, which makes 4 columns.
    void resizeEvent(QResizeEvent*) override { m_pBar->m_nColumns = ColumnsForWidth(width() - 2 * kBorderX); }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_pBar->OnLButtonDown(event->position().toPoint(), event->globalPosition().toPoint());
        else if (event->button() == Qt::RightButton)
            m_pBar->EndDrag();
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_pBar->OnLButtonDblClk(event->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        m_pBar->OnMouseMove(event->position().toPoint(), event->globalPosition().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_pBar->OnLButtonUp();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape)
            m_pBar->EndDrag();
    }
    // A hidden grid gets no release event, so the drag and the mouse grab have to end here.
    void hideEvent(QHideEvent*) override { m_pBar->EndDrag(); }

private:
    CColorBar* m_pBar;
};

// The grid is built before the bar's later members, the column count among them, so its
// constructor may store the bar pointer but not read through it.
CColorBar::CColorBar() : m_pGrid(new CGrid(this))
{
    setWidget(m_pGrid);
    m_hCursorPick = LoadCursorResource(IDC_PAINT_PICK, Qt::CrossCursor);
    // Docked at the top or bottom the grid is one row; at a side it is four columns wide.
    connect(this, &QDockWidget::dockLocationChanged, this, [this](Qt::DockWidgetArea area) {
        SetColumns(area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea ? kMaxColumns : kMinColumns);
    });
}

CColorBar::~CColorBar()
{
    // The grid goes first: while the bar is taken apart it must not call back into it.
    EndDrag();
    // Deleting a child widget also takes it off its parent's list, so the base class does not
    // delete it again.
    delete m_pGrid;
    m_pGrid = nullptr;
}

QWidget* CColorBar::GetGridWindow() const
{
    return m_pGrid;
}

BOOL CColorBar::Create(CFrameWnd* pParent, DWORD dwStyle, UINT nID)
{
    return CDockControlBar::Create(pParent, dwStyle, nID);
}

// The 4 is the 2-pixel frame on both sides. A width of 100 gives 96 / 16 = 6 columns; 500 would
// give 31 and is cut to 28.
int CColorBar::ColumnsForWidth(int nWidth)
{
    return std::clamp((nWidth - 4) / kSlot, kMinColumns, kMaxColumns);
}

// The grid has 28 slots, 4 for the active colour and 24 for the palette. 27 / columns is the row
// number of the last slot, and the 20 adds that row itself and the frame. Four columns give 78 x
// 124, 28 columns 462 x 28. The clamp also rules out a division by zero.
QSize CColorBar::SizeForColumns(int nColumns)
{
    nColumns = std::clamp(nColumns, kMinColumns, kMaxColumns);
    return {nColumns * kSlot + 4 + 2 * kBorderX, (27 / nColumns) * kSlot + 20 + 2 * kBorderY};
}

void CColorBar::SetColumns(int nColumns)
{
    m_nColumns = std::clamp(nColumns, kMinColumns, kMaxColumns);
    m_pGrid->setMinimumSize(SizeForColumns(m_nColumns));
    m_pGrid->updateGeometry();
    m_pGrid->update();
}

CRect CColorBar::GridRect() const
{
    // The inside less the borders shows a sunken frame; the grid lies 2 pixels within it.
    return {kBorderX + 2, kBorderY + 2, m_pGrid->width() - kBorderX - 2, m_pGrid->height() - kBorderY - 2};
}

int CColorBar::HitTest(const QPoint& point) const
{
    const CRect grid = GridRect();
    if (!grid.PtInRect({point.x(), point.y()}))
        return -1;
    const int dx = point.x() - grid.left, dy = point.y() - grid.top;
    // The active colour covers slots 0 to 3, so palette cell n lies in slot n + 3. With 4 columns,
    // an offset of (20, 20) gives 4 * 1 + 1 - 3 = 2.
    const int s = m_nColumns * (dy / kSlot) + dx / kSlot - 3;
    if (s <= 0)
        return 0;
    // The last row can have slots beyond the palette: 5 columns make 30 slots in 6 rows, and the
    // last two come out as 25 and 26.
    return s > kPaletteSize ? -1 : s;
}

CRect CColorBar::GetCellRect(int nIndex) const
{
    const CRect grid = GridRect();
    if (nIndex <= 0)
        return {grid.left, grid.top, grid.left + 4 * kSlot, grid.top + kSlot};
    // The reverse of the formula in HitTest, so the two must change together. Index 5 with 4
    // columns is slot 8: row 2, column 0.
    const int slot = nIndex + 3;
    const int x = grid.left + (slot % m_nColumns) * kSlot, y = grid.top + (slot / m_nColumns) * kSlot;
    return {x, y, x + kSlot, y + kSlot};
}

void CColorBar::Paint(QPainter& painter)
{
    const QColor shadow = ToQColor(GetSysColor(COLOR_BTNSHADOW)), light = ToQColor(GetSysColor(COLOR_BTNHIGHLIGHT));
    auto sunken = [&](const QRect& r) {
        painter.setPen(shadow);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        // The light lines come second and so own the two corners they share with the shadow lines.
        painter.setPen(light);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    };
    const QRect inside(kBorderX, kBorderY, m_pGrid->width() - 2 * kBorderX, m_pGrid->height() - 2 * kBorderY);
    sunken(inside);
    for (int i = 0; i <= kPaletteSize; ++i) {
        const CRect c = GetCellRect(i);
        // One pixel is left free around the frame and one goes to its lines, so a 16-pixel slot
        // shows 12 x 12 of colour.
        const QRect box(c.left + 1, c.top + 1, c.Width() - 2, c.Height() - 2);
        sunken(box);
        painter.fillRect(box.adjusted(1, 1, -1, -1), ToQColor(i == 0 ? g_ActiveColor : g_ColorBarPalette[static_cast<size_t>(i - 1)]));
    }
}

CCmdTarget* CColorBar::Owner() const
{
    return dynamic_cast<CCmdTarget*>(parentWidget());
}

void CColorBar::SetActiveColor(COLORREF color, int nIndex)
{
    color &= 0x00FFFFFFu;
    if (nIndex < 0 || nIndex > kPaletteSize)
        return;
    if (nIndex == 0)
        g_ActiveColor = color;
    else
        g_ColorBarPalette[static_cast<size_t>(nIndex - 1)] = color;
    // Only the changed slot is repainted. The command follows the store, so its handler already
    // reads the new colour.
    const CRect r = GetCellRect(nIndex);
    m_pGrid->update(QRect(r.left, r.top, r.Width(), r.Height()));
    if (nIndex == 0)
        if (CCmdTarget* owner = Owner())
            AfxDispatchCommand(owner, ID_PAINT_COLOR_CHANGED);
}

void CColorBar::OnLButtonDown(const QPoint& point, const QPoint& screen)
{
    const int hit = HitTest(point);
    if (hit < 0)
        return;
    // The pick comes before the drag is armed, so a drag begun on a palette cell carries that
    // cell's colour. A press on the active colour only arms.
    if (hit > 0)
        SetActiveColor(g_ColorBarPalette[static_cast<size_t>(hit - 1)], 0);
    EndDrag();
    m_bDragArmed = true;
    m_ptDragStart = screen;
    // The grab brings the moves and the release here even when the pointer is outside the grid.
    m_pGrid->grabMouse();
}

void CColorBar::OnLButtonDblClk(const QPoint& point)
{
    // The drag ends first, so that the modal dialog does not open while the grid holds the mouse.
    EndDrag();
    const int hit = HitTest(point);
    if (hit < 0)
        return;
    CColorDialog dialog(hit == 0 ? g_ActiveColor : g_ColorBarPalette[static_cast<size_t>(hit - 1)], CC_FULLOPEN);
    if (dialog.DoModal() == IDOK)
        SetActiveColor(dialog.GetColor(), hit);
}

void CColorBar::OnMouseMove(const QPoint& point, const QPoint& screen)
{
    if (m_bDragArmed) {
        if (!m_pDrag) {
            // Either direction is enough: a move of (3, 3) does not start the drag, (4, 0) does.
            if (std::abs(screen.x() - m_ptDragStart.x()) < 4 && std::abs(screen.y() - m_ptDragStart.y()) < 4)
                return;
            QImage swatch(32, 32, QImage::Format_RGB32);
            swatch.fill(ToQColor(g_ActiveColor));
            CDragData data;
            data.crColor = g_ActiveColor;
            m_pDrag = std::make_unique<CDragImage>(this, kDropColor, QString(), QString(), screen, swatch, data, FALSE);
        }
        m_pDrag->Track(screen);
        return;
    }
    m_pGrid->setCursor(HitTest(point) > 0 ? m_hCursorPick : QCursor(Qt::ArrowCursor));
}

void CColorBar::OnLButtonUp()
{
    // The drop needs the drag image, which EndDrag destroys.
    if (m_pDrag)
        m_pDrag->Drop();
    EndDrag();
}

void CColorBar::EndDrag()
{
    // The flag is cleared before anything is torn down, so a nested call finds nothing left to do.
    // Calling this without a drag is harmless, and the mouse is released only if a press had
    // grabbed it.
    const bool armed = m_bDragArmed;
    m_bDragArmed = false;
    m_pDrag.reset();
    if (armed)
        m_pGrid->releaseMouse();
}

int CColorBar::OnQueryDrop(const QPoint&, CDragImage* pDrag)
{
    // Only a colour drag that began on this very bar is accepted.
    return pDrag != nullptr && pDrag->GetKind() == kDropColor && pDrag->GetSource() == this ? DROP_MOVE : DROP_REFUSED;
}

void CColorBar::LoadSettings()
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    QByteArray bytes;
    // The palette is taken whole or not at all; with any size but 96 bytes the current colours
    // stay.
    if (app->GetProfileBinary(kSection, "Colors", bytes) && bytes.size() == 4 * kPaletteSize)
        std::memcpy(g_ColorBarPalette.data(), bytes.constData(), 4 * kPaletteSize);
    g_ActiveColor = static_cast<COLORREF>(app->GetProfileInt(kSection, "Active Color", static_cast<int>(g_ActiveColor)));
    // Only the colour counts of a stored value; the high byte is dropped.
    for (COLORREF& color : g_ColorBarPalette)
        color &= 0x00FFFFFFu;
    g_ActiveColor &= 0x00FFFFFFu;
}

void CColorBar::SaveSettings()
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    app->WriteProfileBinary(kSection, "Colors",
                            QByteArray(reinterpret_cast<const char*>(g_ColorBarPalette.data()), 4 * kPaletteSize));
    app->WriteProfileInt(kSection, "Active Color", static_cast<int>(g_ActiveColor));
}
