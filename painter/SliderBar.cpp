/*
 * Ties three vertical sliders to the current tool's record in PaintToolTable, in both directions.
 * OnUpdateCmdUI copies the record into the sliders with their signals blocked; a move by the user
 * arrives at OnSliderMoved, which writes the record and then notifies the frame. The tool is
 * looked up afresh each time, so the bar holds no tool values beyond what the sliders show. An
 * inner widget places the sliders in three columns and paints a picture above each.
 */
#include "painter/SliderBar.h"

#include "painter/PaintBar.h"
#include "platform/CmdTarget.h"
#include "platform/FrameWnd.h"
#include "platform/StringTable.h"
#include "res/resource.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>

#include <algorithm>

namespace {

// The position in this array is the slider index used throughout: it selects s1, s2 or s3 in
// ToolValue, the enabling bit in OnUpdateCmdUI and the column in Place.
constexpr UINT kSliderIds[3] = {IDC_SLIDER_TRANSPARENCY, IDC_SLIDER_BLUR, IDC_SLIDER_TOLERANCE};

int* ToolValue(int nTool, int nIndex)
{
    // The result points into the shared table, so callers can read and write through it. They must
    // test for null, which stands for no tool or an index outside the table.
    if (nTool <= kToolNone || nTool >= kToolCount)
        return nullptr;
    PaintToolRecord& record = PaintToolTable[nTool];
    switch (nIndex) {
    case 0: return &record.s1;
    case 1: return &record.s2;
    case 2: return &record.s3;
    default: return nullptr;
    }
}

// The dialog base width unit of the application's font.
int BaseUnit()
{
    const QFontMetrics metrics(QApplication::font());
    const int average = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Dividing the width of 52 letters by 26 gives twice the average, and the halving then rounds
    // up: 364 pixels give 14, then 15 / 2 = 7, while 390 give 15, then 16 / 2 = 8.
    return std::max(1, (average / 26 + 1) / 2);
}

} // namespace

// ---- The slider ---------------------------------------------------------------------------------

CValueSlider::CValueSlider(QWidget* parent) : QSlider(Qt::Vertical, parent)
{
    setRange(0, 255);
    // Positions run opposite to the tool's values: Update stores 255 minus the value, so a full
    // value puts the handle at the top and zero at the bottom.
    setInvertedAppearance(true);  // position 0 at the top
    setInvertedControls(true);
    setTickPosition(QSlider::NoTicks);
    // Dragging a slider leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setValue(255);
}

int CValueSlider::Percent(int nValue)
{
    // Adding 127, about half the divisor, rounds to the nearest percent: 129 gives 13027 / 255 =
    // 51, where plain division would give 50.
    return (nValue * 100 + 127) / 255;
}

void CValueSlider::Update(BOOL bEnabled, int nValue)
{
    if (isEnabled() != static_cast<bool>(bEnabled))
        setEnabled(bEnabled);
    // A disabled slider rests at the bottom and shows 0, whatever value it was passed.
    const int shown = bEnabled ? std::clamp(nValue, 0, 255) : 0;
    if (value() != 255 - shown) {
        // If valueChanged got through, OnSliderMoved would write the shown number into the tool's
        // record, so merely choosing a tool with a disabled slider would overwrite that value with
        // 0. The earlier blocking state is restored, not simply cleared.
        const bool blocked = blockSignals(true);
        setValue(255 - shown);
        blockSignals(blocked);
        update();
    }
}

void CValueSlider::paintEvent(QPaintEvent* event)
{
    QSlider::paintEvent(event);
    QPainter painter(this);
    QFont font = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
    painter.setFont(font);
    const QString text = QString::number(Percent(GetValue()));
    const QFontMetrics metrics(font);
    const int h = metrics.height();
    const QRect strip(0, height() - h, width(), h);
    // The strip is filled after the base class has drawn the slider, so the number stays readable
    // where the groove or handle reaches the bottom.
    painter.fillRect(strip, palette().color(QPalette::Button));
    painter.setPen(palette().color(QPalette::Light));
    // The light copy, one pixel right and down, is drawn first so that the text proper lies over
    // it and looks engraved.
    painter.drawText(strip.translated(1, 1), Qt::AlignHCenter | Qt::AlignBottom, text);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(strip, Qt::AlignHCenter | Qt::AlignBottom, text);
}

// ---- Layout ---------------------------------------------------------------------------------------

int SliderBarLayout::InsideHeight(bool bDocked, int nFloatingHeight)
{
    if (bDocked)
        return kDockedHeight;
    return std::clamp(nFloatingHeight, kMinHeight, kMaxHeight);
}

std::array<CRect, 3> SliderBarLayout::Place(const CRect& inside, int nBaseUnit)
{
    std::array<CRect, 3> rects;
    const int column = (inside.Width() + 1) / 3;
    // The product is formed before the division to keep precision. With a base unit of 6 and an
    // inside 120 wide, w is 54 / 4 + 1 = 14 and a column is 40, so the sliders start 13, 53 and 93
    // pixels from the left edge.
    const int w = 9 * nBaseUnit / 4 + 1;
    for (int i = 0; i < 3; ++i) {
        const int left = inside.left + i * column + (column - w) / 2;
        rects[static_cast<size_t>(i)] = CRect(left, inside.top + kTitleHeight, left + w, inside.bottom);
    }
    return rects;
}

// ---- The bar ----------------------------------------------------------------------------------------

// The inside: the three titles' pictures and the sliders.
class CSliderBar::CInside : public QWidget {
public:
    explicit CInside(CSliderBar* pBar) : QWidget(pBar), m_pBar(pBar) {}

    QSize sizeHint() const override
    {
        const bool docked = !m_pBar->IsFloating();
        // The border is added here because the remembered floating height excludes it; resizeEvent
        // takes it off again.
        return {SliderBarLayout::kWidth + 2 * kBorder,
                SliderBarLayout::InsideHeight(docked, m_pBar->m_nFloatingHeight) + 2 * kBorder};
    }
    QSize minimumSizeHint() const override
    {
        return {SliderBarLayout::kWidth + 2 * kBorder, SliderBarLayout::kMinHeight + 2 * kBorder};
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // Only a floating bar records its height, so docking does not overwrite the height it will
        // float at next. The limits are applied later, in InsideHeight.
        if (m_pBar->IsFloating())
            m_pBar->m_nFloatingHeight = height() - 2 * kBorder;
        const CRect inside(kBorder, kBorder, width() - kBorder, height() - kBorder);
        if (inside.Width() <= 0 || inside.Height() <= 0)
            return;
        const std::array<CRect, 3> rects = SliderBarLayout::Place(inside, BaseUnit());
        // This widget is created before its sliders, hence the test for null.
        for (size_t i = 0; i < 3; ++i)
            if (CValueSlider* slider = m_pBar->m_sliders[i])
                slider->setGeometry(rects[i].left, rects[i].top, rects[i].Width(), rects[i].Height());
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Button));
        painter.setRenderHint(QPainter::Antialiasing);
        // Three small pictures over the columns: overlapping discs (transparency), a drop
        // (blur) and a colour gradient (tolerance).
        const int column = (width() - 2 * kBorder + 1) / 3;
        const int top = kBorder - 1;
        // The column is worked out as in Place, which keeps each picture over its slider.
        auto centre = [column](int i) { return kBorder + i * column + column / 2; };
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 0, 0, 200));
        painter.drawEllipse(QPoint(centre(0) - 3, top + 7), 5, 5);
        // The discs' centres are 6 pixels apart with a radius of 5, so they overlap, and the
        // second is translucent enough for the first to show through.
        painter.setBrush(QColor(0, 0, 255, 160));
        painter.drawEllipse(QPoint(centre(0) + 3, top + 7), 5, 5);
        QPainterPath drop;
        drop.moveTo(centre(1), top + 1);
        drop.cubicTo(centre(1) + 6, top + 9, centre(1) + 4, top + 14, centre(1), top + 14);
        drop.cubicTo(centre(1) - 4, top + 14, centre(1) - 6, top + 9, centre(1), top + 1);
        painter.setBrush(QColor(0, 128, 255));
        painter.drawPath(drop);
        // The gradient spans the same 16 pixels as the rectangle below, so the whole range of
        // colours is visible.
        QLinearGradient gradient(centre(2) - 8, 0, centre(2) + 8, 0);
        gradient.setColorAt(0, Qt::red);
        gradient.setColorAt(0.5, Qt::green);
        gradient.setColorAt(1, Qt::blue);
        painter.setBrush(gradient);
        painter.drawRect(centre(2) - 8, top + 3, 16, 9);
    }

private:
    CSliderBar* m_pBar;
};

CSliderBar::CSliderBar() : m_pInside(new CInside(this))
{
    setWidget(m_pInside);
    for (size_t i = 0; i < 3; ++i) {
        auto* slider = new CValueSlider(m_pInside);
        slider->setProperty("controlId", kSliderIds[i]);
        slider->setObjectName(QStringLiteral("Slider%1").arg(i));
        m_sliders[i] = slider;
        // The lambda captures the index by value, so each slider reports its own after the loop
        // has ended.
        const int index = static_cast<int>(i);
        // Only the user's moves (programmatic sets block the signals).
        connect(slider, &QSlider::valueChanged, this, [this, index](int) { OnSliderMoved(index); });
    }
}

BOOL CSliderBar::Create(CFrameWnd* pParent, DWORD dwStyle, UINT nID)
{
    if (!CDockControlBar::Create(pParent, dwStyle, nID))
        return FALSE;
    // Until this is set GetTool returns kToolNone, so the sliders have no record to write to.
    m_pFrame = pParent;
    for (size_t i = 0; i < 3; ++i) {
        m_sliders[i]->setToolTip(LoadToolTip(kSliderIds[i]));
        m_sliders[i]->setStatusTip(LoadStatusPrompt(kSliderIds[i]));
    }
    return TRUE;
}

int CSliderBar::GetTool() const
{
    if (m_pFrame != nullptr)
        if (auto* bar = dynamic_cast<CPaintBar*>(m_pFrame->GetControlBar(ID_BAR_PAINT)))
            return bar->GetCurrentTool();
    return kToolNone;
}

void CSliderBar::OnUpdateCmdUI(CFrameWnd*, BOOL)
{
    const int tool = GetTool();
    // The range is checked before the table is indexed; without a tool the mask is 0 and all three
    // sliders are disabled. A mask of 5 has bits 0 and 2 set, enabling transparency and tolerance
    // but not blur.
    const int sliders = tool > kToolNone && tool < kToolCount ? PaintToolTable[tool].sliders : 0;
    for (int i = 0; i < 3; ++i) {
        const int* value = ToolValue(tool, i);
        m_sliders[static_cast<size_t>(i)]->Update((sliders & (1 << i)) ? TRUE : FALSE, value != nullptr ? *value : 0);
    }
}

void CSliderBar::OnSliderMoved(int nIndex)
{
    // The record is written before the command goes out, so whoever handles it reads the new
    // value.
    if (int* value = ToolValue(GetTool(), nIndex))
        *value = m_sliders[static_cast<size_t>(nIndex)]->GetValue();
    if (m_pFrame != nullptr)
        AfxDispatchCommand(m_pFrame, ID_PAINT_ATTRIBUTE_CHANGED);
}
