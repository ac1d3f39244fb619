// The 3D view's camera reports while the user walks: hint 10 code 0 for the active camera and
// the repaint of both panes at 1280 × 800, with 10 and with 10 000 positioned objects on the
// plan. Cameras are drawn over the finished picture, so a report never draws the picture
// again and the 10 000 case must stay within 1.5× of the 10 case.

#include "doc/UpdateHint.h"
#include "model/CameraNode.h"
#include "plan/Plan.h"
#include "plan/PlanObj.h"
#include "plan/PlanObjCamera.h"
#include "plan/PlanObjList.h"
#include "plan/PlanView.h"
#include "platform/ControlBar.h"
#include "platform/DC.h"
#include "platform/FrameWnd.h"

#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

QApplication& App()
{
    static int argc = 1;
    static char name[] = "plan_camera_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// A rectangle in the top pane, or a closed outline of many segments about a centre.
class CBenchObj : public CPlanObj {
public:
    CBenchObj(PlanObjKind kind, double x, double z, double r, int nSegments)
        : CPlanObj(kIdentityFrame, CVector3{2 * r, 1, 2 * r}), m_kind(kind), m_x(x), m_z(z), m_r(r),
          m_nSegments(nSegments)
    {
    }
    void Draw(CDC* pDC, CPlanView* pPane) override
    {
        const POINT scroll = pPane->GetPictureScroll();
        const double cx = m_x + m_placement.O.x;
        const double cz = m_z + m_placement.O.z;
        pDC->SelectPen(RGB(0, 0, 0));
        pDC->SelectNullBrush();
        if (m_nSegments == 0) {
            const POINT a = pPane->PlanToClient(cx - m_r, cz - m_r);
            const POINT b = pPane->PlanToClient(cx + m_r, cz + m_r);
            pDC->Rectangle(a.x + scroll.x, a.y + scroll.y, b.x + scroll.x, b.y + scroll.y);
            return;
        }
        m_points.resize(static_cast<size_t>(m_nSegments) + 1);
        for (int i = 0; i <= m_nSegments; ++i) {
            const double t = 2 * std::numbers::pi * i / m_nSegments;
            const POINT p = pPane->PlanToClient(cx + m_r * std::cos(t), cz + m_r * std::sin(t));
            m_points[static_cast<size_t>(i)] = {p.x + scroll.x, p.y + scroll.y};
        }
        const DWORD count = static_cast<DWORD>(m_points.size());
        pDC->PolyPolyline(m_points.data(), &count, 1);
    }
    void Detach(CPlan* pPlan, BOOL bRedraw) override { CPlanObjList::RemoveAndDelete(this, pPlan, bRedraw); }
    PlanObjKind GetType() const override { return m_kind; }
    BOOL GetExtents(CPlan*, CBox3* pBox, int nKindMask, BOOL bReset) override
    {
        if (bReset)
            *pBox = CBox3{1, -1, -1, -1, 1, 1};
        if ((nKindMask & m_kind) == 0)
            return FALSE;
        const double x = m_x + m_placement.O.x;
        const double z = m_z + m_placement.O.z;
        for (double u : {x - m_r, x + m_r})
            WidenRange(pBox->minX, pBox->maxX, u);
        for (double v : {z - m_r, z + m_r})
            WidenRange(pBox->minZ, pBox->maxZ, v);
        WidenRange(pBox->minY, pBox->maxY, 0);
        WidenRange(pBox->minY, pBox->maxY, 1);
        return TRUE;
    }
    BOOL OnBeginDrag(CPlan*, int, UINT, BOOL) override { return TRUE; }
    BOOL ComputeStep(CPlan*, CVector3, CVector3, CVector3) override { return TRUE; }
    void ApplyStep(CPlan*, CVector3 move, CVector3, CVector3) override { m_placement.O += move; }

private:
    PlanObjKind m_kind;
    double m_x, m_z, m_r;
    int m_nSegments;
    std::vector<POINT> m_points;
};

void BM_CameraReport(benchmark::State& state)
{
    App();
    const int others = static_cast<int>(state.range(0));
    CPlan plan;
    CCreateContext context;
    context.m_pNewViewClass = RuntimeViewClass<CPlanView>();
    if (!plan.Create(nullptr, 2, 1, QSize(10, 10), &context, WS_CHILD | WS_VISIBLE, 59648)) {
        state.SkipWithError("the plan could not be created");
        return;
    }
    plan.resize(kWidth + 40, kHeight + 40);
    plan.show();
    QApplication::processEvents();
    CPlanView* pane = plan.GetTopPane();
    pane->OnInitialUpdate();
    plan.SplitRow(kHeight / 2);
    QApplication::processEvents();
    const int side = static_cast<int>(std::ceil(std::sqrt(others)));
    const CPlanRect view = pane->GetVisibleRect();
    const double step = (view.uMax - view.uMin) / (side + 1);
    for (int i = 0; i < others; ++i) {
        auto* object = new CBenchObj(kPlanPosit, view.uMin + step * (1 + i % side), view.vMin + step * (1 + i / side),
                                     step / 3, 0);
        plan.m_root.AddHead(object);
        object->GetExtents(&plan, &object->m_extents, kAllKinds, TRUE);
    }
    CCameraNode node;
    CFrame frame = kIdentityFrame;
    frame.O = {(view.uMin + view.uMax) / 2, 1.6, (view.vMin + view.vMax) / 2};
    node.SetFrame(frame);
    auto* camera = new CPlanObjCamera("Walker", frame, &node, nullptr, TRUE);
    plan.m_root.AddHead(camera);
    camera->GetExtents(&plan, &camera->m_extents, kAllKinds, TRUE);
    CPlanView* elevation = plan.GetElevationPane();
    for (CPlanView* p : {pane, elevation})
        if (p != nullptr) {
            p->Invalidate();
            p->repaint();
        }
    double sign = 1;
    for (auto _ : state) {
        frame.O.x += sign * 0.05;
        node.SetFrame(frame);
        CameraHintRecord record;
        record.nCode = kCameraMovedByNavigation;
        record.pCamera = &node;
        record.frame = frame;
        plan.OnDocUpdate(nullptr, kHintCamera, &record);
        pane->repaint();
        if (elevation != nullptr)
            elevation->repaint();
        sign = -sign;
    }
    state.counters["objects"] = others;
    state.counters["panes"] = elevation != nullptr ? 2 : 1;
}

BENCHMARK(BM_CameraReport)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
