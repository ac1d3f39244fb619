// What the 3D view draws in a frame: the scene traversal with its model frames, the face-set
// meshes cached on the nodes, the selection box and the shape tool's preview. The 3D view owns
// one and hands it the render-thread copy of its state.
#pragma once

#include "model/Geometry.h"
#include "platform/base/PrefetchWalk.h"

#include <functional>
#include <memory>
#include <vector>

class CRenderContext;
class CRenderKit;
class CRenderMesh;
class CSceneNode;
class CFacesetNode;
class CGroupNode;
class CPositNode;
class CShapeDescription;

// The selection box's mesh, or null.
struct RenderMeshRef {
    CRenderMesh* pMesh = nullptr;

    RenderMeshRef() = default;
    ~RenderMeshRef() { Free(); }
    RenderMeshRef(const RenderMeshRef&) = delete;
    RenderMeshRef& operator=(const RenderMeshRef&) = delete;

    void Free();
    void Draw(CRenderContext& context);
};

// The shape tool's geometry: a group outside the scene whose face-set children carry their
// meshes in their render data.
struct PreviewNodeRef {
    CGroupNode* pNode = nullptr;

    PreviewNodeRef() = default;
    ~PreviewNodeRef() { Free(); }
    PreviewNodeRef(const PreviewNodeRef&) = delete;
    PreviewNodeRef& operator=(const PreviewNodeRef&) = delete;

    void Free();
    // A new group with the shape applied to it at the scale: shaded faces (light (0, -1, 0.5),
    // range 40 to 200) with the checkerboard mask, nothing else. False (and no node) when the
    // shape could not be applied.
    bool Build(CShapeDescription& shape, const CVector3& scale);
    // Takes over a group built elsewhere.
    void Adopt(std::unique_ptr<CGroupNode> node);
    // Draws every face-set child, making missing meshes on the context's kit.
    void Draw(CRenderContext& context);
};

// The checkerboard mask of the selection box and the shape preview.
inline constexpr uint8_t kCheckerboardMask[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};

class CSceneRenderer {
public:
    explicit CSceneRenderer(CRenderContext* context = nullptr) : m_pContext(context) {}

    void SetContext(CRenderContext* context) { m_pContext = context; }
    CRenderContext* GetContext() const { return m_pContext; }

    // The render-thread copy's selected node, tool frame and shape.
    void SetSelected(const CSceneNode* node) { m_pSelected = node; }
    void SetToolFrame(const CFrame& frame) { m_toolFrame = frame; }
    const CFrame& GetToolFrame() const { return m_toolFrame; }
    void SetShape(CShapeDescription* shape) { m_pShape = shape; }

    // True when the frame is to be abandoned (quit, or the redraw bits withdrawn).
    void SetAbandonTest(std::function<bool()> test) { m_abandon = std::move(test); }

    // Draws the subtree; false when the frame was abandoned. Takes each node's lock, parent
    // before child, and releases it on the way back.
    bool RenderNode(CSceneNode& node);
    // Draws the face set's cached mesh; a mesh of another kit than the context's is skipped
    // (the user-interface thread rebuilds it on a kit change).
    void DrawFacesetMesh(CFacesetNode& faceset);

    // User-interface thread: builds meshes on the kit for face sets met for the first time and
    // for changed ones, depth first.
    void UpdateRenderMeshes(CSceneNode* root, CRenderKit& kit);
    void UpdateRenderMeshesOf(CSceneNode& node, CRenderKit& kit);
    static void UpdateFacesetMesh(CFacesetNode& faceset, CRenderKit& kit);

    // The selection box around the selected object's box (its own coordinates), built on the
    // context's kit; a flat or empty box gets none.
    void RebuildSelectionBox(const CVector3& minimum, const CVector3& maximum);
    void BuildSelectionBoxMesh(RenderMeshRef& holder, const CVector3& minimum, const CVector3& maximum);
    static void AddFramedRectangle(CFacesetNode& faceset, const CFrame& frame, double width, double height,
                                   double border);
    RenderMeshRef& GetSelectionBox() { return m_selectionBox; }

    // Destroys the preview and, when there is a shape, builds it again at scale 1.
    void RebuildShapePreview();
    PreviewNodeRef& GetShapePreview() { return m_shapePreview; }
    // The model frame at the tool placement, then the preview.
    void DrawShapePreview();

private:
    bool RenderNodeOf(CSceneNode& node);
    // The node's model frame set, its children drawn and its parent's frame set again; true
    // (the abandon test is the children's).
    bool RenderPlacedNode(CPositNode& node);
    // Each child in turn, until one finds the frame abandoned.
    void RenderChildren(CSceneNode& node);
    // True when the node's children are face sets only, at least one with a mesh on the
    // context's kit, and every such mesh lies outside the view at the model frame with nothing
    // to ask for (CRenderMesh::IsOutsideView).
    bool MeshesOutsideView(CSceneNode& node, const CFrame& model);
    // A step of the walk: asks for what the node a few steps ahead read in the last walk, and
    // gathers what the node's draw reads, which EndWalkStep notes. In between, a placed node's
    // MeshesOutsideView adds what it reads of each face-set child (NoteMeshStep) under the
    // child's lock: a child outside the view has no step of its own.
    void BeginWalkStep(const CSceneNode& node);
    void NoteMeshStep(const CSceneNode& faceset, const CRenderMesh& mesh);
    void EndWalkStep();

    // What each node's draw read, in walk order.
    CPrefetchWalk m_walk;
    // The step's addresses as they are gathered; m_stepOpen while they are to be noted.
    static constexpr size_t kMaxStepAddresses = 24;
    const void* m_step[kMaxStepAddresses];
    size_t m_stepCount = 0;
    bool m_stepOpen = false;

    CRenderContext* m_pContext = nullptr;
    const CSceneNode* m_pSelected = nullptr;
    CFrame m_toolFrame = kIdentityFrame;
    CShapeDescription* m_pShape = nullptr;
    std::function<bool()> m_abandon;
    CFrame m_modelFrame = kIdentityFrame;
    // The model-view floats the context was given for m_modelFrame in this walk, or null when
    // not yet known: a placed node's own on its stack frame, or the frame the walk started in.
    const float* m_pModelView = nullptr;
    float m_startView[12] = {};
    RenderMeshRef m_selectionBox;
    PreviewNodeRef m_shapePreview;
};

// The frame with the same origin and view axis, made orthonormal; a zero axis stays zero.
void NormalizeViewFrame(CFrame& out, const CFrame& in);
