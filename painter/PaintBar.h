#pragma once

#include "platform/ControlBar.h"
#include "platform/HandlerSlot.h"

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

// One tool of the painter: its profile key, the attribute sliders that apply to it (bit 1
// transparency, 2 blur, 4 tolerance), the picture of its choices in the width and shape picker
// (0: no choices), a choice's cell size, the number of choices, the current choice and the three
// attribute values s1 (transparency), s2 (blur) and s3 (tolerance), each 0-255.
struct PaintToolRecord {
    const char* key;
    int sliders;
    int bitmap;
    int cellWidth;
    int cellHeight;
    int choices;
    int choice;
    int s1;
    int s2;
    int s3;
};

// Tool numbers.
enum PaintTool : int {
    kToolNone = 0,
    kToolPen = 1,
    kToolStylus,
    kToolBrush,
    kToolFill,
    kToolLine,
    kToolRectangle,
    kToolPicker,
    kToolSelect,
    kToolZoom,
    kToolCount
};

// The table of the nine tools, indexed by tool number (record 0 stands for no tool). Shared by
// the paint bar, the attributes bar and the painter view; stored in the profile section
// "Paint Bar".
extern PaintToolRecord PaintToolTable[kToolCount];
// The built-in records.
extern const PaintToolRecord kDefaultPaintToolTable[kToolCount];

// The tool of a paint bar command, 0 for any other id.
int PaintToolFromCommand(UINT nID);
// The command of a tool, 0 for no tool.
UINT PaintCommandFromTool(int nTool);

// The width and shape picker: the choices of one tool as a grid of small pictures. A click on
// another choice makes it the tool's choice and sends 32859 to the bar's frame.
class CBrushPicker : public QWidget {
public:
    explicit CBrushPicker(QWidget* parent = nullptr);

    void SetTool(int nTool);
    int GetTool() const { return m_nTool; }
    int GetChoiceCount() const { return m_nChoices; }
    // The cell of choice i within the client rectangle.
    CRect GetCellRect(int i, const CRect& client) const;
    // The choice whose cell holds the point, -1 for none.
    int HitChoice(const QPoint& point) const;

    // Where 32859 goes; the bar sets it.
    CCmdTarget* m_pOwner = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int m_nTool = -1;
    int m_nChoices = 0;
    QImage m_bmpChoices;
};

// The "Paint Bar": the nine tools in three rows of three over the width and shape picker.
class CPaintBar : public CToolBar, public CHandlerSlot {
public:
    CPaintBar();

    // The tool buttons, their rows and the picker; the buttons' commands go to the frame.
    void Setup();

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // Makes the tool current as a click on its button does, without telling the painter.
    void SetCurrentTool(int nTool);
    int GetCurrentTool() const { return m_nCurTool; }
    // The picker follows the current tool (the frame's idle update calls this).
    void UpdatePicker();
    CBrushPicker& GetPicker() { return m_wndPicker; }

    // Profile section "Paint Bar": per tool s1 | s2 << 8 | s3 << 16 | choice << 24.
    static void LoadSettings();
    static void SaveSettings();

private:
    CCmdTarget* Owner() const;

    CBrushPicker m_wndPicker;
    int m_nCurTool = kToolPen;
};
