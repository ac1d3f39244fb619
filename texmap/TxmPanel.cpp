/*
 * Builds a docked column of small controls that show and edit a face's transparency mask, colour
 * and texture motion. The Set methods load values into a control and enable it without telling the
 * view, while user input changes the control's own copy first and then passes it to the view;
 * Reset disables a control, after which it ignores edits. The panel hands its view pointer to the
 * controls during creation, so that pointer has to be set before Create. From then on, each resize
 * of the client area places the rows again.
 */
#include "texmap/TxmPanel.h"

#include "platform/ColorDialog.h"
#include "platform/StringTable.h"
#include "res/resource.h"
#include "texmap/TxmView.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QToolButton>

#include <cmath>

namespace {

constexpr int kSmallCx = 60, kSmallCy = 22;
constexpr int kLargeCx = 60, kLargeCy = 60;
// Eight cells of 7 pixels fill the 56 that a 60-pixel control has left inside its 2-pixel frame.
constexpr int kCell = 7;

QColor PaletteColour(const QWidget* w, QPalette::ColorRole role)
{
    return w->palette().color(role);
}

// A COLORREF keeps red in its low byte, unlike Qt's packed colours, so both conversions go
// component by component.
QColor FromColorRef(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

COLORREF ToColorRef(const QColor& c)
{
    return RGB(c.red(), c.green(), c.blue());
}

} // namespace

// ---- the controls ----------------------------------------------------------------------------

CTxmPanelCtrl::CTxmPanelCtrl()
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    hide();
}

CTxmPatternSpin::CTxmPatternSpin() : m_pLeft(new QToolButton(this)), m_pRight(new QToolButton(this))
{
    m_pLeft->setArrowType(Qt::LeftArrow);
    m_pRight->setArrowType(Qt::RightArrow);
    // The buttons take no focus, so the arrow keys stay with this widget and reach keyPressEvent
    // even after a click.
    m_pLeft->setFocusPolicy(Qt::NoFocus);
    m_pRight->setFocusPolicy(Qt::NoFocus);
    QObject::connect(m_pLeft, &QToolButton::clicked, [this] { StepBy(-1); });
    QObject::connect(m_pRight, &QToolButton::clicked, [this] { StepBy(1); });
    setFocusPolicy(Qt::StrongFocus);
    hide();
}

void CTxmPatternSpin::StepBy(int delta)
{
    // The remainder of a negative number is negative in C++, hence the second step: from 0 back,
    // −1 % 8 = −1, plus 8 is 7. The receiver gets the delta and not the position, so whoever
    // listens keeps an index of its own.
    m_nPos = ((m_nPos + delta) % 8 + 8) % 8;
    if (m_receiver)
        m_receiver(delta);
}

void CTxmPatternSpin::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Down)
        StepBy(-1);
    else if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Up)
        StepBy(1);
    else
        QWidget::keyPressEvent(event);
}

void CTxmPatternSpin::resizeEvent(QResizeEvent*)
{
    // The right button takes the odd pixel: a width of 61 splits into 30 and 31.
    const int half = width() / 2;
    m_pLeft->setGeometry(0, 0, half, height());
    m_pRight->setGeometry(half, 0, width() - half, height());
}

// One byte per row from the top, the high bit leftmost, as the painting and the clicks read them.
// Entry 0 doubles as the default mask, and Step wraps at exactly eight entries.
const CTxmMask CTxmMaskCtrl::kPatterns[8] = {
    {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, {0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa},
    {0x00, 0x55, 0x00, 0x55, 0x00, 0x55, 0x00, 0x55}, {0xee, 0xdd, 0xbb, 0x77, 0xee, 0xdd, 0xbb, 0x77},
    {0x77, 0xbb, 0xdd, 0xee, 0x77, 0xbb, 0xdd, 0xee}, {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55},
    {0x00, 0xff, 0x00, 0xff, 0x00, 0xff, 0x00, 0xff}, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
};

CTxmMaskCtrl::CTxmMaskCtrl() : m_mask(kPatterns[0])
{
}

// A non-null pMask must point to at least 8 bytes. The index goes to 0 even when the given mask is
// no predefined pattern, so the first step forward shows pattern 1 and the first one back pattern
// 7. The spin is set to 0 as well to keep its position level with the index; SetPos does not call
// the receiver, so nothing comes back as a step.
void CTxmMaskCtrl::SetMask(const uint8_t* pMask)
{
    m_bEnabled = TRUE;
    m_nIndex = 0;
    if (m_pSpin != nullptr)
        m_pSpin->SetPos(0);
    if (pMask != nullptr)
        std::copy(pMask, pMask + 8, m_mask.begin());
    else
        m_mask = kPatterns[0];
    update();
}

void CTxmMaskCtrl::Reset()
{
    m_bEnabled = FALSE;
    m_nIndex = 0;
    if (m_pSpin != nullptr)
        m_pSpin->SetPos(0);
    m_mask = kPatterns[0];
    update();
}

// Replaces the whole mask, including cells toggled by hand. Wrapping by a single test is enough
// because the spin sends only −1 or +1.
void CTxmMaskCtrl::Step(int delta)
{
    if (!m_bEnabled)
        return;
    m_nIndex += delta;
    if (m_nIndex < 0)
        m_nIndex = 7;
    else if (m_nIndex > 7)
        m_nIndex = 0;
    m_mask = kPatterns[m_nIndex];
    if (m_pView != nullptr)
        m_pView->SetTransparencyMask(m_mask.data());
    update();
}

void CTxmMaskCtrl::ClickCell(const QPoint& client)
{
    if (!m_bEnabled)
        return;
    // Integer division truncates toward zero, so x = −3 would give column 0; that is why the
    // coordinates themselves are tested for being negative below.
    const int column = client.x() / kCell, row = client.y() / kCell;
    // Only the 8 x 8 cells take clicks; the frame and anything beyond the grid do not.
    if (client.x() < 0 || client.y() < 0 || column > 7 || row > 7)
        return;
    // A click at (15, 30) is column 2, row 4 and flips bit 0x20 of byte 4. The pattern index
    // stays, so the next step continues from the last pattern chosen.
    m_mask[static_cast<size_t>(row)] ^= static_cast<uint8_t>(0x80 >> column);
    if (m_pView != nullptr)
        m_pView->SetTransparencyMask(m_mask.data());
    update();
}

void CTxmMaskCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        ClickCell(ToClient(event->position().toPoint()));
}

void CTxmMaskCtrl::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.translate(contentsRect().topLeft());
    const QColor dark = PaletteColour(this, QPalette::Shadow);
    const QColor light = PaletteColour(this, QPalette::Light);
    const int size = 8 * kCell;
    // Each grid line takes the first pixel of its cell, from the second cell on.
    for (int i = 1; i < 8; ++i) {
        painter.fillRect(i * kCell, 0, 1, size, dark);
        painter.fillRect(0, i * kCell, size, 1, dark);
    }
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            // A lit cell starts after its grid line: cell 3 begins at 21, where the line is, and
            // fills the 6 pixels from 22 to 27. The first row and column have no line before them
            // and fill all 7.
            const int x = c * kCell + (c > 0 ? 1 : 0), y = r * kCell + (r > 0 ? 1 : 0);
            if (m_mask[static_cast<size_t>(r)] & (0x80 >> c))
                painter.fillRect(x, y, c == 0 ? 7 : 6, r == 0 ? 7 : 6, light);
            else
                painter.fillRect(x, y, kCell, kCell, dark);
        }
}

CTxmColorSwatch::CTxmColorSwatch() : m_color(ToColorRef(QPalette().color(QPalette::Light)))
{
}

void CTxmColorSwatch::SetColor(COLORREF colour)
{
    m_bEnabled = TRUE;
    // Keeps the three colour bytes and drops the top one, so the view later gets a plain RGB
    // value.
    m_color = colour & 0x00FFFFFFu;
    update();
}

void CTxmColorSwatch::Reset()
{
    m_bEnabled = FALSE;
    m_color = ToColorRef(PaletteColour(this, QPalette::Light));
    update();
}

void CTxmColorSwatch::Redraw(BOOL)
{
    // Paints at once, where update() would wait for the event loop; the argument has no effect.
    repaint();
}

void CTxmColorSwatch::Click()
{
    if (!m_bEnabled)
        return;
    // The dialog opens on the current colour, and leaving it other than by OK changes nothing. On
    // OK the swatch is set first, and the view gets the value as the swatch stored it.
    CColorDialog dialog(m_color, CC_FULLOPEN, this);
    if (dialog.DoModal() != IDOK)
        return;
    SetColor(dialog.GetColor());
    if (m_pView != nullptr)
        m_pView->SetFaceColor(m_color);
}

void CTxmColorSwatch::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Click();
}

void CTxmColorSwatch::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(contentsRect(), FromColorRef(m_color));
}

CTxmMotionCtrl::CTxmMotionCtrl()
{
}

// The caption names what the next click will do, not the present state: Stop while the texture is
// moving.
void CTxmMotionCtrl::UpdateCaption()
{
    if (m_pButton != nullptr)
        m_pButton->setText(LoadString(m_bRunning ? IDS_TXM_STOP : IDS_TXM_START));
}

// Inverse of MoveKnobTo, apart from the truncation. With a radius of 28 and the centre at (28,
// 28), u = 0.01 gives −9.33, cut to −9, and v = 0.02 gives 18.67, cut to 18, so the knob sits at
// (19, 46).
void CTxmMotionCtrl::PlaceKnob()
{
    const double scale = m_dRadius / kFullScale;
    const double dx = std::trunc(-double(m_u) * scale), dy = std::trunc(double(m_v) * scale);
    // A speed far beyond full scale keeps the knob inside the window's integers.
    const double limit = 1 << 20;
    // Clamped before the cast, since converting a double that does not fit an int is undefined.
    m_knob = QPoint(m_centre.x() + static_cast<int>(std::clamp(dx, -limit, limit)),
                    m_centre.y() + static_cast<int>(std::clamp(dy, -limit, limit)));
}

void CTxmMotionCtrl::SetMotion(float u, float v, BOOL bRunning)
{
    m_bEnabled = TRUE;
    // A NaN or infinite speed is taken as 0, as it would otherwise carry through into the knob's
    // position.
    m_u = std::isfinite(u) ? u : 0.0f;
    m_v = std::isfinite(v) ? v : 0.0f;
    m_bRunning = bRunning ? TRUE : FALSE;
    PlaceKnob();
    UpdateCaption();
    update();
}

void CTxmMotionCtrl::Reset()
{
    m_bEnabled = FALSE;
    m_centre = QPoint(contentsRect().width() / 2, contentsRect().height() / 2);
    m_knob = m_centre;
    m_u = m_v = 0.0f;
    m_bRunning = FALSE;
    // Ends a drag in progress, so later mouse moves no longer shift the knob.
    m_bDragging = FALSE;
    UpdateCaption();
    update();
}

void CTxmMotionCtrl::ToggleRunning()
{
    if (!m_bEnabled)
        return;
    m_bRunning = !m_bRunning;
    UpdateCaption();
    if (m_pView != nullptr)
        m_pView->SetMovingTexture(m_u, m_v, m_bRunning);
}

void CTxmMotionCtrl::MoveKnobTo(const QPoint& client)
{
    const int dx = client.x() - m_centre.x(), dy = client.y() - m_centre.y();
    // A point on the rim or beyond is ignored, and the knob waits at its last place inside. The
    // combined speed from a drag thus stays below full scale.
    if (!(std::hypot(double(dx), double(dy)) < m_dRadius))
        return;
    m_knob = client;
    // With a radius of 28, a knob 14 right of the centre and 14 above it gives u = −0.015 and v =
    // −0.015.
    m_u = static_cast<float>(-dx * kFullScale / m_dRadius);
    m_v = static_cast<float>(dy * kFullScale / m_dRadius);
}

void CTxmMotionCtrl::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    const QRect client = contentsRect();
    // An empty client area would make the radius 0, and both speed formulas divide by or scale
    // with it; the previous geometry is kept instead.
    if (client.width() <= 0 || client.height() <= 0)
        return;
    // The stored speeds stay: the knob is placed from them on the new size.
    m_centre = QPoint(client.width() / 2, client.height() / 2);
    m_dRadius = client.width() / 2.0;
    PlaceKnob();
}

void CTxmMotionCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = ToClient(event->position().toPoint());
    // The hit box is the same 6 x 6 square in which paintEvent draws the knob.
    if (m_bEnabled && p.x() >= m_knob.x() - 3 && p.x() < m_knob.x() + 3 && p.y() >= m_knob.y() - 3
        && p.y() < m_knob.y() + 3)
        m_bDragging = TRUE;
    // Grabbed on every left press, on the knob or not, and paired with the release in
    // mouseReleaseEvent.
    grabMouse();
}

// During a drag only the dial follows, repainted at once; the view hears of the speeds on release.
void CTxmMotionCtrl::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_bDragging)
        return;
    MoveKnobTo(ToClient(event->position().toPoint()));
    repaint();
}

void CTxmMotionCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Comes before the enabled test: if Reset disabled the dial in mid-drag, the mouse would
    // otherwise stay grabbed.
    releaseMouse();
    if (!m_bEnabled)
        return;
    m_bDragging = FALSE;
    if (m_pView != nullptr)
        m_pView->SetMovingTexture(m_u, m_v, m_bRunning);
}

void CTxmMotionCtrl::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect client = contentsRect();
    painter.translate(client.topLeft());
    painter.fillRect(0, 0, client.width(), client.height(), PaletteColour(this, QPalette::Button));
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(PaletteColour(this, QPalette::Shadow), 1));
    painter.setBrush(Qt::white);
    // The one-pixel outline reaches one pixel past the given size, hence the −1 that keeps it
    // within the client area.
    painter.drawEllipse(0, 0, client.width() - 1, client.height() - 1);
    painter.drawLine(m_centre.x(), 0, m_centre.x(), client.height() - 1);
    painter.drawLine(0, m_centre.y(), client.width() - 1, m_centre.y());
    const QPen red(QColor(255, 0, 0), 2);
    painter.setPen(red);
    painter.drawLine(m_centre, m_knob);
    painter.setBrush(QColor(255, 0, 0));
    painter.drawEllipse(QRect(m_knob.x() - 3, m_knob.y() - 3, 6, 6));
}

// ---- the panel -------------------------------------------------------------------------------

CTxmPanel::CTxmPanel()
{
    m_wndStartStop.hide();
}

// The steps depend on one another: the client must exist before the controls are made its
// children, and the controls need their links before CreateControls resets them. A resize that
// arrives before BuildRows finds no rows and places nothing.
BOOL CTxmPanel::Create(CFrameWnd* pParent, DWORD dwStyle, UINT nID)
{
    if (!CDockControlBar::Create(pParent, dwStyle, nID))
        return FALSE;
    // A bar without a docking context: the frame places it, and the user neither moves nor
    // floats nor closes it there.
    setFeatures(QDockWidget::NoDockWidgetFeatures);
    setTitleBarWidget(new QWidget(this));
    m_pClient = new QWidget(this);
    m_pClient->setFixedWidth(kInsideWidth);
    m_pClient->installEventFilter(this);
    setWidget(m_pClient);
    BindControls();
    BuildRows();
    return CreateControls();
}

// Copies the pointer as it is now; a later change of the panel's m_pView does not reach the
// controls unless this runs again.
void CTxmPanel::BindControls()
{
    m_wndColor.m_pView = m_pView;
    m_wndBlank.m_pView = m_pView;
    m_wndMask.m_pView = m_pView;
    m_wndMotion.m_pView = m_pView;
    m_wndMask.m_pSpin = &m_wndSpin;
    m_wndMotion.m_pButton = &m_wndStartStop;
}

// A row's index is its bit in m_nPanelMask, so the order here is part of the mask's meaning: 0xB
// shows rows 0, 1 and 3. Within a row the first item is the lowest, and the row's height must
// equal the sum of its items, 22 + 60 = 82 for a pair.
void CTxmPanel::BuildRows()
{
    m_rows = {
        {{{&m_wndSpin, kSmallCx, kSmallCy}, {&m_wndMask, kLargeCx, kLargeCy}}, kSmallCy + kLargeCy},
        {{{&m_wndColor, kLargeCx, kLargeCy}}, kLargeCy},
        {{{&m_wndBlank, kLargeCx, kLargeCy}}, kLargeCy},
        {{{&m_wndStartStop, kSmallCx, kSmallCy}, {&m_wndMotion, kLargeCx, kLargeCy}}, kSmallCy + kLargeCy},
    };
}

BOOL CTxmPanel::CreateControls()
{
    struct {
        QWidget* pWnd;
        UINT nID;
    } const controls[] = {
        {&m_wndSpin, IDC_TXM_PATTERN_SPIN}, {&m_wndMask, IDC_TXM_MASK},         {&m_wndColor, IDC_TXM_COLOR},
        {&m_wndBlank, IDC_TXM_BLANK},       {&m_wndStartStop, IDC_TXM_START_STOP}, {&m_wndMotion, IDC_TXM_MOTION},
    };
    for (const auto& control : controls) {
        if (IsCreateFailing(control.nID))
            return FALSE;
        // The controls are members of the panel, not heap objects. They are destroyed before the
        // base class deletes its child widgets, and each leaves its parent as it goes, so the
        // client never deletes them.
        control.pWnd->setParent(m_pClient);
        control.pWnd->hide();
        // The control's ID is also the ID of its text, split at the first line break: the part
        // before it becomes the status tip, the part after it the tooltip. Without a break the
        // whole text is the status tip.
        const QString prompt = LoadString(control.nID);
        const qsizetype split = prompt.indexOf(QLatin1Char('\n'));
        control.pWnd->setStatusTip(split < 0 ? prompt : prompt.left(split));
        if (split >= 0)
            control.pWnd->setToolTip(prompt.mid(split + 1));
    }
    m_wndSpin.SetPos(0);
    m_wndSpin.m_receiver = [this](int delta) { m_wndMask.Step(delta); };
    QFont font = m_wndStartStop.font();
    font.setPointSize(8);
    m_wndStartStop.setFont(font);
    m_wndStartStop.setText(LoadString(IDS_TXM_START));
    QObject::connect(&m_wndStartStop, &QPushButton::clicked, [this] { m_wndMotion.ToggleRunning(); });
    // The resets come last because they reach through the links to the spin and the button, and
    // set the button's caption.
    m_wndColor.Reset();
    m_wndMask.Reset();
    m_wndMotion.Reset();
    return TRUE;
}

void CTxmPanel::RecalcLayout()
{
    if (m_pClient == nullptr)
        return;
    const QRect client = m_pClient->rect();
    const int available = client.height();
    int y = 0;
    bool placed = false;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        if (!(m_nPanelMask & (1u << i))) {
            for (const Item& item : row.items)
                item.pWnd->hide();
            continue;
        }
        // Rows switched off by the mask take no height. With rows 0, 1 and 3 the heights add up to
        // 82 + 60 + 82 = 224, so all three need a client area of at least 225; at 224 the last one
        // is hidden.
        if (y + row.cy >= available) {
            for (size_t j = i; j < m_rows.size(); ++j)
                for (const Item& item : m_rows[j].items)
                    item.pWnd->hide();
            break;
        }
        int offset = y;
        for (const Item& item : row.items) {
            const int x = client.left() + (client.width() - item.cx) / 2;
            // Counted up from the bottom edge. At a height of 300 the spin's top is 300 − 22 − 0 =
            // 278, the mask's 300 − 60 − 22 = 218 and the colour swatch's 300 − 60 − 82 = 158.
            const int top = client.top() + available - item.cy - offset;
            item.pWnd->setGeometry(x, top, item.cx, item.cy);
            item.pWnd->show();
            offset += item.cy;
        }
        y += row.cy;
        placed = true;
    }
    if (!placed)
        for (const Row& row : m_rows)
            for (const Item& item : row.items)
                item.pWnd->hide();
}

// Only reacts to the resize and does not consume it; the base class still decides the result.
bool CTxmPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pClient && event->type() == QEvent::Resize)
        RecalcLayout();
    return CDockControlBar::eventFilter(watched, event);
}

BOOL CTxmPanel::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The installed handler is asked first; a command it does not take goes on along the bar's
    // usual route.
    if (InstalledCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CDockControlBar::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
