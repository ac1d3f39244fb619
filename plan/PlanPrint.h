#pragma once

#include "model/Geometry.h"
#include "platform/Print.h"

#include <QtCore/QDateTime>

#include <cstdint>
#include <functional>

class CDC;
class CPlan;

// The numbers of a printed plan page, in device pixels.
struct CPlanPageLayout {
    uint32_t gap = 0;
    uint32_t S = 0;
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t fontHeight = 0;
    uint32_t topH = 0;
    uint32_t elevH = 0;
    uint32_t y0 = 0;
    double zoom = 0.0;
    CBox3 page{0, 0, 0, 0, 0, 0};
};

// The clock of the printed date; tests set it.
extern std::function<QDateTime()> g_planPrintClock;

// The plan on one page of cx × cy device pixels: the top view and, when the plan is split, the
// side view, each in a black frame filling a square, with the title, the date and the grid
// spacing. The plan's view is borrowed for the page and given back exactly as it was.
void PrintPlanPage(CPlan* pPlan, CDC* pDC, int cx, int cy, BOOL bLandscape, CPlanPageLayout* pLayout = nullptr);

// The plan's print job for the framework's print command of its top pane.
class CPlanPrintJob : public CPrintable {
public:
    explicit CPlanPrintJob(CPlan* pPlan) : m_pPlan(pPlan) {}
    // One page; direct printing without the dialog is refused.
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override;
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override;

private:
    CPlan* m_pPlan;
};
