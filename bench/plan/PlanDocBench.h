#pragma once

// What the plan benchmarks on a real document share: a box as a face set, and a document whose
// scene holds a room with a floor slab and n objects beside it, with the plan on it and the
// room current.

#include "bench/plan/PlanBench.h"
#include "doc/KvaDoc.h"
#include "doc/UpdateHint.h"
#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"
#include "model/UndoManager.h"
#include "plan/Plan.h"
#include "plan/PlanView.h"
#include "platform/ControlBar.h"
#include "platform/FrameWnd.h"
#include "platform/WinApp.h"

#include <QtWidgets/QApplication>

#include <cmath>
#include <cstdio>
#include <memory>

namespace planbench {

// The six faces of an axis-aligned box as a face set.
inline std::unique_ptr<CFacesetNode> BoxFaceset(const CVector3& lo, const CVector3& hi)
{
    auto faceset = std::make_unique<CFacesetNode>();
    auto corner = [&](int i) {
        return CVector3{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    };
    // Counter-clockwise seen from outside.
    const int sides[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    for (const auto& side : sides) {
        CVector3 v[4];
        for (int k = 0; k < 4; ++k)
            v[k] = corner(side[k]);
        auto* face = new CFace;
        face->m_outer.SetVertices(4, v, false);
        faceset->GetFaces().AddTail(face);
    }
    return faceset;
}

// A document whose scene holds a room with a floor slab and n objects beside it, and the plan
// on it with the room current.
struct DocFixture {
    explicit DocFixture(int objects)
    {
        app.SetRegistryKey(QStringLiteral("Morvane"));
        if (GetCurrentUndoManager() == nullptr)
            SetCurrentUndoManager(&undoLog);
        CKvaDoc::s_strGround.clear();
        ok = doc.NewDocument() != FALSE;
        CRootNode* root = doc.GetSceneRoot();
        ok = ok && root != nullptr;
        if (!ok) {
            std::fprintf(stderr, "no new document\n");
            return;
        }
        auto r = std::make_unique<CPositNode>();
        r->SetFrame(kIdentityFrame);
        room = r.get();
        AppendChildUnrecorded(*room, BoxFaceset({-10, -0.5, -10}, {10, 0, 10}));
        AppendChildUnrecorded(*root, std::move(r));
        const int perRow = static_cast<int>(std::ceil(std::sqrt(objects)));
        for (int i = 0; i < objects; ++i) {
            CFrame f = kIdentityFrame;
            f.O = {20.0 + 2.0 * (i % perRow), 0, 2.0 * (i / perRow) - 100};
            auto posit = std::make_unique<CPositNode>();
            posit->SetFrame(f);
            AppendChildUnrecorded(*posit, BoxFaceset({0, 0, 0}, {1, 1, 1}));
            AppendChildUnrecorded(*root, std::move(posit));
        }
        root->SetLive(1);
        CCreateContext context;
        context.m_pNewViewClass = RuntimeViewClass<CPlanView>();
        context.m_pCurrentDoc = &doc;
        ok = plan.Create(nullptr, 2, 1, QSize(10, 10), &context, WS_CHILD | WS_VISIBLE, 59648) != FALSE;
        if (!ok)
            return;
        plan.resize(1320, 840);
        plan.show();
        QApplication::processEvents();
        plan.GetTopPane()->OnInitialUpdate();
        doc.UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
        doc.SetCurrentNode(room);
        doc.UpdateAllViewsEx(nullptr, kHintCurrentNode, nullptr);
        if (plan.m_pDoc == nullptr)
            plan.m_pDoc = &doc;
        ok = plan.m_pDoc == &doc && GetCurrentUndoManager() != nullptr;
        if (!ok)
            std::fprintf(stderr, "plan doc %p undo %p\n", static_cast<void*>(plan.m_pDoc),
                         static_cast<void*>(GetCurrentUndoManager()));
    }
    ~DocFixture()
    {
        plan.m_root.DeleteAll(nullptr, FALSE);
        if (GetCurrentUndoManager() == &undoLog)
            SetCurrentUndoManager(nullptr);
    }

    int appReady = (App(), 0);
    CUndoManager undoLog;
    CWinApp app;
    CKvaDoc doc;
    CPlan plan;
    CPositNode* room = nullptr;
    bool ok = false;
};

} // namespace planbench
