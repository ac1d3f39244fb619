#include "view3d/SceneRenderer.h"

#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"
#include "model/ShapeApply.h"
#include "platform/base/UserException.h"
#include "renderhost/RenderContext.h"
#include "renderhost/RenderKit.h"
#include "renderhost/RenderMesh.h"

#include <algorithm>
#include <mutex>
#include <new>

void RenderMeshRef::Free()
{
    delete pMesh;
    pMesh = nullptr;
}

void RenderMeshRef::Draw(CRenderContext& context)
{
    if (pMesh != nullptr)
        pMesh->Draw(context);
}

void PreviewNodeRef::Free()
{
    delete pNode;
    pNode = nullptr;
}

bool PreviewNodeRef::Build(CShapeDescription& shape, const CVector3& scale)
{
    Free();
    auto node = std::make_unique<CGroupNode>();
    ShapeApplyOptions options;
    options.flags = ShapeApplyOptions::kShade | ShapeApplyOptions::kMask;
    options.light = CVector3(0.0, -1.0, 0.5);
    options.low = 40;
    options.high = 200;
    std::copy(std::begin(kCheckerboardMask), std::end(kCheckerboardMask), options.mask.begin());
    int applied = 0;
    try {
        std::lock_guard lock(node->GetLock());
        applied = shape.ApplyToNode(node.get(), scale, kIdentityFrame, options, 0);
    } catch (const CUserException&) {
        applied = 0; // a cut that failed: no preview
    }
    if (applied == 0)
        return false;
    pNode = node.release();
    return true;
}

void PreviewNodeRef::Adopt(std::unique_ptr<CGroupNode> node)
{
    Free();
    pNode = node.release();
}

void PreviewNodeRef::Draw(CRenderContext& context)
{
    if (pNode == nullptr)
        return;
    for (CSceneNode* child : pNode->GetChildren()) {
        if (child->GetType() != kNodeFaceset)
            continue;
        CRenderMesh* mesh = CRenderMesh::OnKit(static_cast<CFacesetNode&>(*child), context.GetKit());
        if (mesh != nullptr)
            mesh->Draw(context);
    }
}

bool CSceneRenderer::RenderNode(CSceneNode& node)
{
    m_walk.Begin();
    // The camera may have moved since the last walk: the floats of the frame the walk starts
    // in are worked out again when it first returns to it.
    m_pModelView = nullptr;
    return RenderNodeOf(node);
}

void CSceneRenderer::BeginWalkStep(const CSceneNode& node)
{
    // A scene's nodes and their meshes lie apart in memory: without these requests each step
    // of the walk waits on several loads one after another.
    constexpr size_t kStepsAhead = 4;
    m_stepCount = 0;
    m_stepOpen = m_walk.Step(kStepsAhead);
    if (!m_stepOpen)
        return;
    const auto* base = reinterpret_cast<const char*>(&node);
    // The node's first two lines hold its type, lock and render data.
    m_step[m_stepCount++] = base;
    m_step[m_stepCount++] = base + 64;
    const NodeType type = node.GetType();
    if (type == kNodePosit || type == kNodePicture) {
        // Its children's list, and its frame's first and last lines.
        const auto& posit = static_cast<const CPositNode&>(node);
        m_step[m_stepCount++] = &posit.GetChildren();
        m_step[m_stepCount++] = &posit.GetTransform().O;
        m_step[m_stepCount++] = &posit.GetTransform().Z;
    } else if (type == kNodeFaceset) {
        if (const auto* mesh = static_cast<const CRenderMesh*>(node.GetRenderData())) {
            const void* objects[3];
            mesh->GetDrawObjects(objects);
            const auto* meshBytes = reinterpret_cast<const char*>(mesh);
            m_step[m_stepCount++] = meshBytes;
            m_step[m_stepCount++] = meshBytes + 64;
            // The kit's objects' sizes are the kit's own: their first lines, more of the face
            // set (objects[1]), which its draw reads most of.
            for (int i = 0; i < 3; ++i)
                if (objects[i] != nullptr)
                    for (int line = 0; line < (i == 1 ? 4 : 2); ++line)
                        m_step[m_stepCount++] = static_cast<const char*>(objects[i]) + 64 * line;
        }
    }
}

void CSceneRenderer::NoteMeshStep(const CSceneNode& faceset, const CRenderMesh& mesh)
{
    // What MeshesOutsideView reads of it: the node's type, lock and render data, the mesh's
    // kit and bound (the centre, then the radius and texture mark).
    if (!m_stepOpen || m_stepCount + 5 > kMaxStepAddresses)
        return;
    const auto* base = reinterpret_cast<const char*>(&faceset);
    m_step[m_stepCount++] = base;
    m_step[m_stepCount++] = base + 64;
    m_step[m_stepCount++] = &mesh;
    m_step[m_stepCount++] = &mesh.GetBoundCentre();
    m_step[m_stepCount++] = &mesh.GetBoundCentre() + 1;
}

void CSceneRenderer::EndWalkStep()
{
    if (m_stepOpen)
        m_walk.Note(m_step, m_stepCount);
    m_stepOpen = false;
}

bool CSceneRenderer::RenderNodeOf(CSceneNode& node)
{
    if (m_abandon && m_abandon())
        return false;
    if (m_pContext == nullptr)
        return true;
    std::lock_guard lock(node.GetLock());
    BeginWalkStep(node);
    const NodeType type = node.GetType();
    if (type == kNodePosit || type == kNodePicture)
        return RenderPlacedNode(static_cast<CPositNode&>(node));
    EndWalkStep();
    if (type == kNodeFaceset)
        DrawFacesetMesh(static_cast<CFacesetNode&>(node));
    RenderChildren(node);
    return true;
}

void CSceneRenderer::RenderChildren(CSceneNode& node)
{
    if (node.IsGroup())
        for (CSceneNode* child : static_cast<CGroupNode&>(node).GetChildren()) {
            // The next sibling comes into the cache while this one's subtree draws: a scene's
            // nodes lie apart in memory, and a walk over many small objects would otherwise wait
            // on each one.
            if (const CSceneNode* next = CSceneList<CSceneNode>::GetNext(child)) {
                __builtin_prefetch(next);
                __builtin_prefetch(&next->GetLock());
            }
            if (!RenderNodeOf(*child))
                break;
        }
}

bool CSceneRenderer::RenderPlacedNode(CPositNode& node)
{
    const CFrame model = ComposeFrames(node.GetTransform(), m_modelFrame);
    // An object whose every mesh lies outside the view shows nothing: its frame is neither
    // set nor restored, and its meshes are not handed to the renderer.
    const bool outside = &node != m_pSelected && MeshesOutsideView(node, model);
    EndWalkStep();
    if (outside)
        return true;
    // The parent's model-view floats, when known: handed back as they are on the way back
    // instead of being worked out again.
    const float* const parentView = m_pModelView;
    float view[12];
    const CFrame saved = m_modelFrame;
    m_modelFrame = model;
    m_pModelView = m_pContext->SetModelFrame(ToFrameF(m_modelFrame), view) ? view : nullptr;
    if (&node == m_pSelected)
        m_selectionBox.Draw(*m_pContext);
    RenderChildren(node);
    m_modelFrame = saved;
    if (parentView != nullptr) {
        m_pContext->SetModelView(parentView);
        m_pModelView = parentView;
    } else {
        // The frame the walk started in, met for the first time.
        m_pModelView = m_pContext->SetModelFrame(ToFrameF(m_modelFrame), m_startView) ? m_startView : nullptr;
    }
    return true;
}

bool CSceneRenderer::MeshesOutsideView(CSceneNode& node, const CFrame& model)
{
    if (!node.IsGroup())
        return false;
    bool outside = false;
    for (CSceneNode* child : static_cast<CGroupNode&>(node).GetChildren()) {
        // Anything but a face set without children may draw: the object is walked as usual.
        if (child->GetType() != kNodeFaceset || child->IsGroup())
            return false;
        std::lock_guard lock(child->GetLock());
        const auto* mesh = static_cast<const CRenderMesh*>(child->GetRenderData());
        // No mesh, or one of another kit: its draw shows nothing either.
        if (mesh == nullptr)
            continue;
        NoteMeshStep(*child, *mesh);
        if (&mesh->GetKit() != &m_pContext->GetKit())
            continue;
        if (!mesh->IsOutsideView(*m_pContext, model))
            return false;
        outside = true;
    }
    return outside;
}

void CSceneRenderer::DrawFacesetMesh(CFacesetNode& faceset)
{
    auto* mesh = static_cast<CRenderMesh*>(faceset.GetRenderData());
    if (mesh != nullptr && m_pContext != nullptr && &mesh->GetKit() == &m_pContext->GetKit())
        mesh->Draw(*m_pContext);
}

void CSceneRenderer::UpdateRenderMeshes(CSceneNode* root, CRenderKit& kit)
{
    if (root != nullptr)
        UpdateRenderMeshesOf(*root, kit);
}

void CSceneRenderer::UpdateRenderMeshesOf(CSceneNode& node, CRenderKit& kit)
{
    if (node.GetType() == kNodeFaceset)
        UpdateFacesetMesh(static_cast<CFacesetNode&>(node), kit);
    if (node.IsGroup())
        for (CSceneNode* child : static_cast<CGroupNode&>(node).GetChildren())
            UpdateRenderMeshesOf(*child, kit);
}

void CSceneRenderer::UpdateFacesetMesh(CFacesetNode& faceset, CRenderKit& kit)
{
    std::lock_guard lock(faceset.GetLock());
    if (faceset.GetRenderData() != nullptr && !faceset.IsChanged())
        return;
    CRenderMesh* mesh = kit.CreateMesh(faceset);
    if (mesh != nullptr)
        mesh->UpdateMaterials();
    CRenderMesh::AttachTo(faceset, mesh);
}

void CSceneRenderer::RebuildSelectionBox(const CVector3& minimum, const CVector3& maximum)
{
    m_selectionBox.Free();
    if (!(maximum.x > minimum.x && maximum.y > minimum.y && maximum.z > minimum.z))
        return;
    const CVector3 size = maximum - minimum;
    const CVector3 grow = size * 0.001;
    BuildSelectionBoxMesh(m_selectionBox, minimum - grow, maximum + grow);
}

void CSceneRenderer::BuildSelectionBoxMesh(RenderMeshRef& holder, const CVector3& minimum, const CVector3& maximum)
{
    if (m_pContext == nullptr)
        return;
    const CVector3 size = maximum - minimum;
    const double border = std::min({size.x, size.y, size.z}) / 30.0;
    CFacesetNode temporary;
    // Each side in a frame whose X and Y axes span it and whose Z axis points into the box.
    const CVector3 mn = minimum, mx = maximum;
    const struct {
        CVector3 origin, x, y;
        double w, h;
    } sides[6] = {
        {mn, kUnitX, kUnitY, size.x, size.y},
        {CVector3(mn.x, mn.y, mx.z), CVector3(0, 0, -1), kUnitY, size.z, size.y},
        {CVector3(mx.x, mn.y, mx.z), CVector3(-1, 0, 0), kUnitY, size.x, size.y},
        {CVector3(mx.x, mn.y, mn.z), kUnitZ, kUnitY, size.z, size.y},
        {CVector3(mn.x, mx.y, mn.z), kUnitX, kUnitZ, size.x, size.z},
        {CVector3(mn.x, mn.y, mx.z), kUnitX, CVector3(0, 0, -1), size.x, size.z},
    };
    for (const auto& side : sides) {
        const CFrame frame{side.origin, side.x, side.y, Cross(side.x, side.y)};
        AddFramedRectangle(temporary, frame, side.w, side.h, border);
    }
    holder.Free();
    holder.pMesh = m_pContext->GetKit().CreateMesh(temporary);
    if (holder.pMesh != nullptr)
        for (int i = 0; i < holder.pMesh->GetFaceCount(); ++i)
            holder.pMesh->SetFaceMask(i, kCheckerboardMask);
}

void CSceneRenderer::AddFramedRectangle(CFacesetNode& faceset, const CFrame& frame, double width, double height,
                                        double border)
{
    const double w = width, h = height, t = border;
    const CVector3 outer[4] = {{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0}};
    const CVector3 inner[4] = {{t, t, 0}, {w - t, t, 0}, {w - t, h - t, 0}, {t, h - t, 0}};
    for (bool back : {false, true}) {
        auto face = std::make_unique<CFace>();
        auto hole = std::make_unique<CHole>();
        for (int i = 0; i < 4; ++i) {
            const int k = back ? 3 - i : i;
            face->m_outer.m_vertices.push_back(TransformPoint(outer[k], frame));
            hole->m_contour.m_vertices.push_back(TransformPoint(inner[k], frame));
        }
        face->m_holes.AddTail(hole.release());
        face->m_appearance.color = back ? CColorRGB{128, 128, 0} : CColorRGB{255, 255, 0};
        faceset.GetFaces().AddTail(face.release());
    }
}

void CSceneRenderer::RebuildShapePreview()
{
    m_shapePreview.Free();
    if (m_pShape != nullptr)
        m_shapePreview.Build(*m_pShape, kUnitScale);
}

void CSceneRenderer::DrawShapePreview()
{
    if (m_pContext == nullptr || m_shapePreview.pNode == nullptr)
        return;
    m_pContext->SetModelFrame(ToFrameF(m_toolFrame));
    m_shapePreview.Draw(*m_pContext);
}

void NormalizeViewFrame(CFrame& out, const CFrame& in)
{
    const CVector3 origin = in.O;
    CVector3 z = in.Z;
    const double zLength = Length(z);
    if (zLength != 0.0)
        z = z / zLength;
    CVector3 x = Cross(in.Y, z);
    const double xLength = Length(x);
    if (xLength != 0.0)
        x = x / xLength;
    const CVector3 y = Cross(z, x);
    out = CFrame{origin, x, y, z};
}
