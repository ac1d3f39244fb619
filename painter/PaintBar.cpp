/*
 * Keeps the painter's tool table and runs the bar that selects a tool and its width or shape. The
 * picker reads and writes the global table directly, so a new choice counts at once for whatever
 * else reads it. Setup has to run when the bar already has its parent, because the buttons and the
 * picker take their command target from it there. Tool commands come in through OnCmdMsg, which
 * answers the state query of the buttons, switches the tool and then tells the parent with a
 * command of its own. The profile functions pack the adjustable values of a tool into one integer.
 */
#include "painter/PaintBar.h"

#include "platform/CmdUI.h"
#include "platform/ResourceImage.h"
#include "platform/StringTable.h"
#include "platform/WndId.h"
#include "platform/WinApp.h"
#include "res/resource.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

constexpr const char* kSection = "Paint Bar";

// The commands of the tools in the button order.
constexpr struct {
    UINT nID;
    int nTool;
} kToolCommands[] = {
    {ID_PAINT_PEN, kToolPen},         {ID_PAINT_STYLUS, kToolStylus},   {ID_PAINT_BRUSH, kToolBrush},
    {ID_PAINT_FILL, kToolFill},       {ID_PAINT_LINE, kToolLine},       {ID_PAINT_RECTANGLE, kToolRectangle},
    {ID_PAINT_PICKER, kToolPicker},   {ID_PAINT_SELECT, kToolSelect},   {ID_PAINT_ZOOM, kToolZoom},
};

} // namespace

// The rows are indexed by tool number and must keep the order of PaintTool. The first text is also
// the profile entry's name, so changing it loses the stored settings. The slider value adds up
// bits: 3 is transparency and blur, 5 transparency and tolerance.
const PaintToolRecord kDefaultPaintToolTable[kToolCount] = {
    {"", 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"Pen", 3, IDB_PAINT_WIDTHS, 16, 16, 6, 0, 0, 0, 0},
    {"Pheaser", 3, IDB_PAINT_WIDTHS, 16, 16, 6, 1, 64, 0, 0},
    {"Brush", 3, IDB_PAINT_WIDTHS, 16, 16, 6, 5, 128, 128, 0},
    {"Fill", 5, 0, 0, 0, 0, 0, 0, 0, 0},
    {"Line", 3, IDB_PAINT_LINES, 48, 12, 5, 0, 0, 0, 0},
    {"Rectangle", 3, IDB_PAINT_LINES, 48, 12, 5, 0, 0, 0, 0},
    {"Picker", 4, 0, 0, 0, 0, 0, 0, 0, 0},
    {"Select", 5, IDB_PAINT_SELECT, 45, 27, 2, 0, 0, 0, 0},
    {"Zoom", 0, IDB_PAINT_ZOOMS, 32, 12, 4, 0, 0, 0, 0},
};

// The copy is written out by element because a plain array cannot be initialised from another. A
// new tool needs its entry here too; a record left out would be zeroed, with a null key that
// LoadSettings reads through.
PaintToolRecord PaintToolTable[kToolCount] = {
    kDefaultPaintToolTable[0], kDefaultPaintToolTable[1], kDefaultPaintToolTable[2], kDefaultPaintToolTable[3],
    kDefaultPaintToolTable[4], kDefaultPaintToolTable[5], kDefaultPaintToolTable[6], kDefaultPaintToolTable[7],
    kDefaultPaintToolTable[8], kDefaultPaintToolTable[9],
};

int PaintToolFromCommand(UINT nID)
{
    for (const auto& c : kToolCommands)
        if (c.nID == nID)
            return c.nTool;
    return kToolNone;
}

UINT PaintCommandFromTool(int nTool)
{
    for (const auto& c : kToolCommands)
        if (c.nTool == nTool)
            return c.nID;
    return 0;
}

// ---- The width and shape picker -----------------------------------------------------------

CBrushPicker::CBrushPicker(QWidget* parent) : QWidget(parent)
{
    SetDlgCtrlID(this, IDC_BRUSH_PICKER);
    setCursor(Qt::ArrowCursor);
    setAutoFillBackground(true);
    setMinimumSize(60, 40);
}

void CBrushPicker::SetTool(int nTool)
{
    // The old picture and count go first, so a tool without choices leaves an empty picker. The
    // current choice is not copied; painting reads it from the table.
    m_nTool = nTool;
    m_bmpChoices = QImage();
    m_nChoices = 0;
    if (nTool > 0 && nTool < kToolCount && PaintToolTable[nTool].bitmap != 0) {
        m_bmpChoices = LoadBitmapResource(static_cast<UINT>(PaintToolTable[nTool].bitmap));
        m_nChoices = PaintToolTable[nTool].choices;
    }
    update();
}

CRect CBrushPicker::GetCellRect(int i, const CRect& client) const
{
    if (m_nTool <= 0 || m_nTool >= kToolCount || m_nChoices <= 0)
        return {};
    const PaintToolRecord& t = PaintToolTable[m_nTool];
    const int W = client.Width(), H = client.Height(), cw = t.cellWidth, ch = t.cellHeight;
    // Six 16 x 16 choices in a client of 60 x 40 make 3 columns and 2 rows, with 20 x 20 for a
    // place. Choice 4 is in column 1 of row 1, and centring adds 2, so its cell starts at (22,
    // 22).
    const int columns = std::max(1, W / cw);
    const int rows = (m_nChoices - 1) / columns + 1;
    // In a client that is too low the rows keep the full cell height and run past the bottom edge
    // instead of overlapping.
    const int rowHeight = std::max(H / rows, ch);
    int cells = columns;
    // An incomplete last row spreads over the full width. In a client 70 wide, six such choices
    // stand four in the first row, 17 pixels apart, and two in the second, 35 apart.
    if (i >= (m_nChoices / columns) * columns && m_nChoices % columns != 0)
        cells = m_nChoices % columns;
    const int columnWidth = W / cells;
    const int left = client.left + (i % columns) * columnWidth + (columnWidth - cw) / 2;
    const int top = client.top + (i / columns) * rowHeight + (rowHeight - ch) / 2;
    return {left, top, left + cw, top + ch};
}

int CBrushPicker::HitChoice(const QPoint& point) const
{
    const CRect client(0, 0, width(), height());
    // The cells are the ones that are painted, so a click in the space between them hits nothing.
    for (int i = 0; i < m_nChoices; ++i)
        if (GetCellRect(i, client).PtInRect({point.x(), point.y()}))
            return i;
    return -1;
}

void CBrushPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // This also protects the division and the table access below: the count is above zero only
    // after SetTool got a valid tool number.
    if (m_nChoices <= 0 || m_bmpChoices.isNull())
        return;
    const CRect client(0, 0, width(), height());
    // The picture holds the choices one below the other at equal heights.
    const int slice = m_bmpChoices.height() / m_nChoices;
    const int current = PaintToolTable[m_nTool].choice;
    for (int i = 0; i < m_nChoices; ++i) {
        const CRect cell = GetCellRect(i, client);
        const QRect r(cell.left, cell.top, cell.Width(), cell.Height());
        painter.fillRect(r, i == current ? palette().color(QPalette::Highlight) : QColor(Qt::white));
        // The choices are black lines on white, combined like an AND so that they stand on
        // the highlight.
        const QImage part = m_bmpChoices.copy(0, i * slice, m_bmpChoices.width(), slice);
        const QPoint at(r.left() + (r.width() - part.width()) / 2, r.top() + (r.height() - part.height()) / 2);
        // Multiplying by white leaves the background as it is, and multiplying by black gives
        // black.
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        painter.drawImage(at, part);
        // The normal mode has to return before the next cell, whose background would otherwise be
        // multiplied into what lies below it.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
}

void CBrushPicker::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_nTool <= 0 || m_nTool >= kToolCount)
        return;
    const int hit = HitChoice(event->position().toPoint());
    // A click on the current choice sends no command.
    if (hit < 0 || hit == PaintToolTable[m_nTool].choice)
        return;
    // The choice is stored before the command goes out, so the handler finds the new value in the
    // table.
    PaintToolTable[m_nTool].choice = hit;
    update();
    if (m_pOwner != nullptr)
        AfxDispatchCommand(m_pOwner, ID_PAINT_CHOICE_CLICKED);
}

// ---- The bar ------------------------------------------------------------------------------

CPaintBar::CPaintBar()
{
    setMinimumSize(24, 24);
}

CCmdTarget* CPaintBar::Owner() const
{
    return dynamic_cast<CCmdTarget*>(parentWidget());
}

void CPaintBar::Setup()
{
    UINT ids[std::size(kToolCommands)];
    for (size_t i = 0; i < std::size(kToolCommands); ++i)
        ids[i] = kToolCommands[i].nID;
    SetButtons(ids, static_cast<int>(std::size(ids)));
    const QImage strip = LoadBitmapResource(IDR_PAINT_BAR);

    // The nine buttons stand in three rows of three, the picker below them.
    auto* panel = new QWidget(this);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(2, 3, 2, 2);
    column->setSpacing(5);
    auto* grid = new QGridLayout;
    grid->setSpacing(1);
    const QList<QAction*> actions = GetToolBarCtrl()->actions();
    for (qsizetype i = 0; i < actions.size(); ++i) {
        QAction* action = actions[i];
        action->setCheckable(true);
        // The strip has one 16-pixel picture per button in the order of kToolCommands: button 4,
        // the line tool, takes the pixels from x = 64.
        if (!strip.isNull())
            action->setIcon(QIcon(QPixmap::fromImage(strip.copy(static_cast<int>(i) * 16, 0, 16, 16))));
        if (CCmdTarget* owner = Owner())
            ConnectCommandAction(action, owner, CMD_CODE_MENU);
        auto* button = new QToolButton(panel);
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        // Button 7 goes to row 2, column 1.
        grid->addWidget(button, static_cast<int>(i / 3), static_cast<int>(i % 3));
    }
    column->addLayout(grid);
    // The picker is a member with a Qt parent. Members are destroyed before the base class deletes
    // its child widgets, so the picker has left the panel by then; deleting the panel earlier
    // would delete a member.
    m_wndPicker.setParent(panel);
    m_wndPicker.m_pOwner = Owner();
    m_wndPicker.setToolTip(LoadToolTip(IDC_BRUSH_PICKER));
    m_wndPicker.setStatusTip(LoadStatusPrompt(IDC_BRUSH_PICKER));
    column->addWidget(&m_wndPicker, 1);
    GetToolBarCtrl()->setParent(panel);
    // The toolbar itself is not shown; the tool buttons in the panel act through its actions.
    GetToolBarCtrl()->hide();
    setWidget(panel);
    m_wndPicker.SetTool(m_nCurTool);
}

void CPaintBar::SetCurrentTool(int nTool)
{
    if (nTool <= kToolNone || nTool >= kToolCount)
        return;
    m_nCurTool = nTool;
    UpdatePicker();
}

void CPaintBar::UpdatePicker()
{
    // Idle passes call this again and again, and SetTool loads the picture anew, so it runs only
    // on a change.
    if (m_wndPicker.GetTool() != m_nCurTool)
        m_wndPicker.SetTool(m_nCurTool);
}

BOOL CPaintBar::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // An installed handler comes first and can take over even the tool commands.
    if (InstalledCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    const int tool = PaintToolFromCommand(nID);
    if (tool != kToolNone) {
        if (nCode == CN_UPDATE_COMMAND_UI) {
            // The buttons show the current tool; the picker follows it at every idle pass.
            auto* ui = static_cast<CCmdUI*>(pExtra);
            ui->Enable(TRUE);
            ui->SetCheck(tool == m_nCurTool ? 1 : 0);
            UpdatePicker();
            return TRUE;
        }
        // With handler info given, the caller only asks whether the command is handled, so the
        // tool must not change.
        if (nCode == CN_COMMAND && pHandlerInfo == nullptr) {
            m_nCurTool = tool;
            UpdatePicker();
            if (CCmdTarget* owner = Owner())
                AfxDispatchCommand(owner, ID_PAINT_TOOL_CHOSEN);
        }
        return TRUE;
    }
    return CToolBar::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CPaintBar::LoadSettings()
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    for (PaintToolRecord& t : PaintToolTable) {
        if (t.key[0] == '\0')
            continue;
        const int value = app->GetProfileInt(kSection, t.key, -1);
        // The default of -1 doubles as the mark for a missing entry. It would need a choice of
        // 255, which no tool has, so it cannot collide with a saved value.
        if (value == -1)
            continue;
        // Unsigned, so that the shift for the top byte brings in no sign bits.
        const auto v = static_cast<uint32_t>(value);
        t.s1 = static_cast<int>(v & 0xFF);
        t.s2 = static_cast<int>((v >> 8) & 0xFF);
        t.s3 = static_cast<int>((v >> 16) & 0xFF);
        // A choice the tool does not have (a damaged or hand-edited profile) keeps the
        // built-in one: it would give widths the picker cannot show and mask modes that do
        // not exist.
        const int choice = static_cast<int>(v >> 24);
        if (choice < t.choices)
            t.choice = choice;
    }
}

void CPaintBar::SaveSettings()
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    for (const PaintToolRecord& t : PaintToolTable) {
        if (t.key[0] == '\0')
            continue;
        // The brush's built-in values, s1 and s2 at 128, s3 at 0 and choice 5, become 0x05008080.
        // The masks keep a value beyond 255 out of its neighbour's byte.
        const uint32_t v = (t.s1 & 0xFFu) | (t.s2 & 0xFFu) << 8 | (t.s3 & 0xFFu) << 16 | (t.choice & 0xFFu) << 24;
        app->WriteProfileInt(kSection, t.key, static_cast<int>(v));
    }
}
