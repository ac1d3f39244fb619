// The Plan Wheel and drops onto the plan:
// - a wheel turn of 3 degrees, from the control's notification to the repainted panes, on a
//   scene of 1 000 and of 10 000 objects. Target: the time per object at 10 000 within 1.5× of
//   that at 1 000;
// - dropping an object file of 100 000 faces onto the top pane, from the drop to the repainted
//   plan, beside reading the same file alone. Target: within 1.5× of the reading.

#include "bench/plan/PlanDocBench.h"
#include "doc/ObjectFile.h"
#include "plan/TurnCtrl.h"
#include "platform/DragImage.h"
#include "platform/IdleTask.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <numbers>

namespace {

using planbench::DocFixture;

void BM_WheelTurn(benchmark::State& state)
{
    g_PlanSettings.bGridActive = FALSE;
    DocFixture f(static_cast<int>(state.range(0)));
    if (!f.ok) {
        state.SkipWithError("no document");
        return;
    }
    CTurnCtrl& wheel = f.plan.m_wheel;
    for (auto _ : state) {
        wheel.m_dAngle = CTurnCtrl::WrapAngle(wheel.m_dAngle + 3 * std::numbers::pi / 180);
        wheel.NotifyParent();
        QCoreApplication::processEvents();
        RunIdleTasks();
    }
    state.counters["objects"] = static_cast<double>(state.range(0));
    state.counters["per object"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                      benchmark::Counter::kIsIterationInvariantRate
                                                          | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WheelTurn)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// An object of 100 000 triangles on a 250 × 200 grid of squares, saved by the scene library.
const QString& ObjectFile()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = QDir(folder.path()).filePath(QStringLiteral("terrain.vcd"));
        auto object = std::make_unique<CPositNode>();
        auto faceset = std::make_unique<CFacesetNode>();
        for (int i = 0; i < 250; ++i)
            for (int j = 0; j < 200; ++j) {
                const double x = i * 0.1;
                const double z = j * 0.1;
                const double y = 0.05 * ((i + j) % 7);
                const CVector3 a[3] = {{x, y, z}, {x + 0.1, y, z}, {x, y, z + 0.1}};
                const CVector3 b[3] = {{x + 0.1, y, z}, {x + 0.1, y, z + 0.1}, {x, y, z + 0.1}};
                for (const CVector3* v : {a, b}) {
                    auto* face = new CFace;
                    face->m_outer.SetVertices(3, v, false);
                    faceset->GetFaces().AddTail(face);
                }
            }
        AppendChildUnrecorded(*object, std::move(faceset));
        SaveObjectFile(object.get(), file, FALSE);
        return file;
    }();
    return path;
}

void BM_ReadObjectFile(benchmark::State& state)
{
    planbench::App();
    const QString& path = ObjectFile();
    for (auto _ : state) {
        std::unique_ptr<CPositNode> object = LoadObjectFile(path);
        if (object == nullptr) {
            state.SkipWithError("the file does not read");
            break;
        }
        benchmark::DoNotOptimize(object.get());
    }
}
BENCHMARK(BM_ReadObjectFile)->Unit(benchmark::kMillisecond);

void BM_DropObjectFile(benchmark::State& state)
{
    g_PlanSettings.bGridActive = FALSE;
    DocFixture f(0);
    if (!f.ok) {
        state.SkipWithError("no document");
        return;
    }
    const QString& path = ObjectFile();
    CPlanView* pane = f.plan.GetTopPane();
    const QPoint at(pane->width() / 2, pane->height() / 2);
    CUndoManager* undo = GetCurrentUndoManager();
    for (auto _ : state) {
        const int before = undo->GetUndoCount();
        {
            CDragImage drag(pane, kDropObject, QStringLiteral("Terrain"), path, pane->mapToGlobal(at), QImage(),
                            CDragData(), FALSE);
            pane->OnDoDrop(at, &drag);
        }
        pane->repaint();
        state.PauseTiming();
        if (undo->GetUndoCount() != before + 1) {
            state.SkipWithError("the drop inserted nothing");
            break;
        }
        undo->Undo();
        f.doc.UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DropObjectFile)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
