// One renderer of a render kit with its viewport, camera, light and background, and the frame it
// draws: shown with Blit, read with GetFrameBits.
#pragma once

#include "libs/render/RenderPlugin.h"
#include "model/Geometry.h"

#include <QImage>
#include <QList>
#include <QRgb>

#include <cmath>
#include <cstdint>

class CRenderKit;
class CSceneNode;
class CFace;
class QPainter;

// A finished frame as the renderer's lock answers it: bottom row first, pitch bytes a row.
struct CFrameBits {
    const void* bits = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
};

// Screen point in viewport pixels, y from the top.
struct CScreenPos {
    int x = 0;
    int y = 0;
};

class CRenderContext {
public:
    // Creates the kit's renderer and takes one reference on the kit. Without a renderer (the kit
    // makes none, or has no kit object; the kit has told the user), the context draws nothing.
    explicit CRenderContext(CRenderKit& kit);
    ~CRenderContext();
    CRenderContext(const CRenderContext&) = delete;
    CRenderContext& operator=(const CRenderContext&) = delete;

    // The real viewport size, unclamped: CreateRenderContext clamps to 800 x 600 only when it
    // makes a context; a view gives its window's size here afterwards.
    void SetSize(int width, int height);
    void SetCamera(const CFrameF& camera);
    // 0x00BBGGRR.
    void SetBackgroundColor(uint32_t colorref);
    void SetFieldOfView(float fieldOfView);
    void SetFrontClip(float distance);
    void SetLight(const float direction[3], bool on);
    void BeginFrame();
    // The frame buffer is to have depth bits per pixel; 0 is the registry's display depth.
    void EndFrame(int depth);
    void SetModelFrame(const CFrameF& model);
    // The same, writing the model-view floats handed to the renderer; false (nothing handed or
    // written) without a renderer.
    bool SetModelFrame(const CFrameF& model, float modelView[12]);
    // Hands the renderer floats an earlier SetModelFrame wrote under the current camera: what
    // setting that model frame again would hand it, for a walk that returns to a parent's frame.
    void SetModelView(const float modelView[12]);

    // Draws the frame at the painter's (0, 0), bottom row first, without copying it. A frame the
    // renderer cannot lock, or whose answers are not 8, 16, 24 or 32 bits with a width and height
    // of at least 1 and a pitch of at least a row, draws nothing (and is still unlocked).
    void Blit(QPainter& painter);
    // The frame's bits address, or null (the same checks as Blit).
    const void* GetFrameBits();
    // The same with the lock's answers; false and nothing set when there is no usable frame.
    bool GetFrameBits(CFrameBits& frame);

    // Renders the tree off-screen and, with a painter, blits it; true when every texture met was
    // there.
    bool RenderScene(QPainter* painter, CSceneNode& root, const CFrame& camera, int depth);
    // The recursive part; true when some texture was still being loaded.
    bool RenderSubtree(CSceneNode& node, const CFrame& parentFrame);

    // Texture coordinates of the face under a screen point; false without a mapping, for a ray
    // parallel to the face's plane or a result that is not finite.
    bool ScreenToFaceUv(const CFace& face, const CFrame& nodeFrame, CScreenPos point, const CFrame& camera,
                        float fieldOfView, float& u, float& v) const;
    // The screen point showing the face's texture coordinates; false when there is none, the
    // point is not in front of the eye, or it does not fit the screen's integers.
    bool FaceUvToScreen(const CFace& face, const CFrame& nodeFrame, float u, float v, const CFrame& camera,
                        float fieldOfView, CScreenPos& result) const;

    // True when a sphere (centre and radius in the model frame's coordinates) lies wholly
    // outside the view volume the renderer was given: behind the front clip, or beyond a side of
    // the viewport by more than two pixels, with room to spare for the renderer's rounding. A
    // renderer draws no pixel of anything inside such a sphere. False whenever that cannot be
    // told: no field of view given yet, a camera without an inverse, values that are not finite.
    bool IsSphereOutsideView(const CFrame& model, const CVector3& centre, double radius) const;

    CRenderKit& GetKit() const { return m_kit; }
    CPluginRenderer* GetRenderer() const { return m_pRenderer; }
    CPluginLight* GetLight() const { return m_pLight; }
    const CFrameF& GetCamera() const { return m_camera; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // How often the cached image format was rebuilt (a new bit count).
    int GetHeaderBuildCount() const { return m_headerBuilds; }

private:
    bool LockFrame(CFrameBits& frame);
    // The model-view floats of a model frame under the current camera, from the cache when the
    // same camera and model frame were met since the camera last changed.
    void ModelViewOf(const CFrameF& model, float out[12]);

    CRenderKit& m_kit;
    CPluginRenderer* m_pRenderer = nullptr;
    CPluginLight* m_pLight = nullptr;
    CFrameF m_camera;
    CFrame m_cameraWide = kIdentityFrame; // m_camera widened to double
    int m_width = 1;
    int m_height = 1;
    // The view volume as the renderer was given it, for IsSphereOutsideView: the size it
    // answered, the field of view (0 until one is given) and the front clip's distance; the
    // camera's inverse and the most its axes stretch a length, valid when finite.
    int m_viewWidth = 1;
    int m_viewHeight = 1;
    double m_viewFieldOfView = 0.0;
    double m_viewFrontClip = 10.0;
    // Each side plane passes through the eye and a line two pixels beyond the viewport's edge:
    // the pixel distances of those lines from the centre, and the planes' gradient lengths; hf
    // the image plane's distance in pixels.
    struct CViewSides {
        double left = 0.0, right = 0.0, top = 0.0, bottom = 0.0, hf = HUGE_VAL;
        double gradients[4] = {HUGE_VAL, HUGE_VAL, HUGE_VAL, HUGE_VAL};
    };
    void UpdateViewSides();
    CViewSides m_viewSides;
    // The most a model frame's axes stretch a length, kept for the last axes met (like the rest
    // of the context, for the one thread that draws with it).
    double ModelStretch(const CFrame& model) const;
    // The axes' bits and their stretch; at first all-zero axes, whose stretch is 0.
    mutable uint64_t m_stretchAxes[9] = {};
    mutable double m_stretch = 0.0;
    CFrame m_cameraInverse = kIdentityFrame;
    double m_cameraInverseStretch = 0.0;
    double m_cameraOriginSize = 0.0; // |x| + |y| + |z| of the camera's origin
    bool m_cameraInverseValid = false;
    // The "bitmap header": the format of the last frame drawn and its colour table.
    int m_headerBits = 0;
    QList<QRgb> m_colorTable;
    QImage m_blitImage; // the last frame Blit drew, top row first
    int m_headerBuilds = 0;

    // The last model frames' model-view floats under m_cacheCamera: a walk sets each object's
    // frame and then its parent's again, so the parents' frames come back many times a frame.
    // Entries are matched on the frames' bytes, so a hit answers exactly what the computation
    // would.
    struct CModelViewEntry {
        CFrameF model;
        float modelView[12];
        uint64_t lastUse;
    };
    static constexpr int kModelViewCacheSize = 4;
    CFrameF m_cacheCamera{};
    CModelViewEntry m_modelViews[kModelViewCacheSize];
    int m_modelViewCount = 0;
    uint64_t m_modelViewClock = 0;
};

// A context on the registry's current kit: size clamped to 1..800 x 1..600, the background, the
// field of view clamped to 0.001..10, front clip 0.4 and the light (0.2, 0.8, 0.6). Null without
// a current kit or memory.
CRenderContext* CreateRenderContext(int width, int height, float fieldOfView, uint32_t background);
