// The 3D view's render thread: it brings its context in step with the user-interface thread's
// render state, runs the navigation steps, renders the scene under the node locks and delivers
// each finished frame into the view's front image.
#include "view3d/WorldView.h"

#include "doc/KvaDoc.h"
#include "model/ShapeDescription.h"
#include "platform/Messages.h"
#include "platform/Prompt.h"
#include "platform/base/UserException.h"
#include "renderhost/RenderContext.h"
#include "renderhost/RenderKit.h"
#include "renderhost/RenderKitList.h"

#include <QtCore/QMetaObject>

#include <algorithm>
#include <chrono>
#include <new>

namespace {

constexpr float kLightDirection[3] = {0.2f, 0.8f, 0.6f};
constexpr float kFrontClip = 0.4f;
// While motion runs, the loop steps at most this often.
constexpr uint64_t kStepPeriodMs = 15;
constexpr uint64_t kProgressPeriodMs = 60;
// This is the wait before the beep, not a limit on stopping: StopRenderThread joins the thread
// afterwards however long that takes.
constexpr int kStopWarningMs = 7000;

} // namespace

BOOL CWorldView::StartRenderThread()
{
    // A thread that has ended but was not joined is still joinable, so TRUE here means "not yet
    // stopped by StopRenderThread" rather than "certainly running".
    if (m_hRenderThread.joinable())
        return TRUE;
    // Both are reset before the thread exists. A quit flag left from the last stop would end the
    // new loop at its first test, and an event still set would cut short the wait in
    // StopRenderThread.
    m_bQuit = false;
    m_hThreadEndedEvent.Reset();
    try {
        m_hRenderThread = std::thread([this] { RenderThreadProc(); });
    } catch (const std::system_error&) {
        return FALSE;
    }
    return TRUE;
}

// Call this from another thread and without holding m_lock: the loop takes that lock on each pass,
// so joining while holding it would deadlock.
void CWorldView::StopRenderThread()
{
    if (!m_hRenderThread.joinable())
        return;
    // The flag goes up before the wake-up. In the other order the thread could wake, see no quit
    // request, go back to sleep and leave the join waiting.
    m_bQuit = true;
    Wake();
    // The thread gives up at its next node; it is never killed, since it reads the view and
    // holds node locks while it draws. A slow one is waited for after one beep.
    if (!m_hThreadEndedEvent.Wait(kStopWarningMs))
        MessageBeep(static_cast<UINT>(-1));
    m_hRenderThread.join();
}

void CWorldView::RenderThreadProc()
{
    for (;;) {
        // 1. Wait for a wake-up, or pace the steps while motion runs.
        uint32_t motion;
        uint64_t sinceStep = 0;
        {
            std::lock_guard lock(m_lock);
            motion = m_nMotion;
            if (m_bStepClockRunning) {
                // The tick difference is unsigned, so a clock reading below the last step would
                // wrap to a huge value; it counts as 0 instead. Example: last step at 100, now 108
                // gives 8, and the wait below is at most 7 ms.
                const uint64_t now = NavigationNow();
                sinceStep = now >= m_nLastStepTick ? now - m_nLastStepTick : 0;
            } else {
                // With the step clock stopped there is no earlier step to keep a distance from, so
                // the first step of a motion is due at once.
                sinceStep = kStepPeriodMs;
            }
        }
        if (motion & kMotionActiveMask) {
            if (sinceStep < kStepPeriodMs)
                m_hWakeEvent.Wait(static_cast<int>(kStepPeriodMs - sinceStep));
            else
                m_hWakeEvent.TryWait();
        } else {
            m_hWakeEvent.Wait();
        }
        // 2.
        if (m_bQuit)
            break;
        if (m_bPaused)
            continue;
        // 3 to 5: the exchange with the user-interface thread.
        {
            std::lock_guard lock(m_lock);
            // Read again because the wait above ran without the lock and keys, drag or a timed
            // move may have changed meanwhile.
            motion = m_nMotion;
            if (motion & kMotionKeysOrDragMask) {
                // The exchange posts only when the flag was clear, so poll messages do not pile up
                // while the user-interface thread is busy.
                if (!m_bPollPending.exchange(true))
                    PostMessage(this, RenderPollMessage());
                // The record is rebuilt from the current bits on each pass, so a released key
                // stops counting. Keys and drag also take precedence over a timed move, whose
                // record is wiped here.
                m_motion.Clear();
                if (motion & kMotionKeysMask)
                    m_motion.SetFromKeys(motion);
                if (motion & kMotionDrag)
                    m_motion.SetFromMouse(motion, m_nDragDx, m_nDragDy);
                StepNavigation();
            } else if (motion & kMotionTimed) {
                StepNavigation();
            }
            // This comes after the navigation step so that a camera moved in this pass is already
            // in this pass's frame. Bit 0x02 asks for a new rendering; other bits alone deliver
            // the context's present frame again.
            if (SyncRenderState())
                m_nFrameRedraw |= 0x02;
            // Requests move into the thread's own bits and are cleared under the same lock, so one
            // that arrives during drawing is kept for the next pass.
            m_nFrameRedraw |= m_nRedraw;
            m_nRedraw = 0;
            if (m_render.width <= 0 || m_render.height <= 0)
                m_nFrameRedraw = 0;
        }
        // 6.
        if (m_pContext == nullptr || m_nFrameRedraw == 0)
            continue;
        // 7.
        if (m_nFrameRedraw & 0x02)
            RenderStep();
        // 8. While the view is hidden the bits stay for the next wake-up.
        if (m_bQuit)
            break;
        if (m_nFrameRedraw != 0 && m_bVisible) {
            DeliverFrame();
            m_nFrameRedraw = 0;
        }
    }
    // 10. The thread's own render objects go with it.
    m_renderer.GetShapePreview().Free();
    m_renderer.GetSelectionBox().Free();
    // The renderer lets go of the context and shape before they are deleted or released, so it is
    // not left with dangling pointers.
    m_renderer.SetContext(nullptr);
    m_renderer.SetShape(nullptr);
    delete m_pContext;
    m_pContext = nullptr;
    if (m_render.pShape != nullptr)
        m_render.pShape->Release();
    m_render.pShape = nullptr;
    // With the kit forgotten, a thread started later finds the settings' kit different and makes a
    // new context in SyncRenderState.
    m_render.pKit = nullptr;
    m_hThreadEndedEvent.Set();
}

// Compares the shared m_settings with m_render, the thread's own copy, and applies the
// differences; TRUE means a new frame is needed. The caller must hold m_lock.
BOOL CWorldView::SyncRenderState()
{
    // A pending preview counts as a difference only with a context. Without one it could not be
    // built, and each pass would report a change.
    if (m_settings == m_render && !(m_bPreviewPending && m_pContext != nullptr))
        return FALSE;
    const RenderState& s = m_settings;
    if (s.pKit != m_render.pKit) {
        m_renderer.SetContext(nullptr);
        delete m_pContext;
        m_pContext = nullptr;
        if (s.pKit != nullptr) {
            // If this returns null, the loop draws nothing, and creation is not tried again until
            // the kit changes, because m_render takes over the new kit below.
            m_pContext = s.pKit->CreateContext();
            if (m_pContext != nullptr) {
                m_pContext->SetCamera(ToFrameF(s.camera));
                m_pContext->SetFieldOfView(static_cast<float>(s.fov));
                m_pContext->SetFrontClip(kFrontClip);
                m_pContext->SetBackgroundColor(s.background);
                m_pContext->SetLight(kLightDirection, true);
                m_pContext->SetSize(s.width, s.height);
            }
            m_renderer.SetContext(m_pContext);
            // Box and preview are built again below for the new kit.
            m_renderer.GetSelectionBox().Free();
            if (m_render.pShape != nullptr)
                m_render.pShape->Release();
            // Forgetting the held shape makes the comparison further down see a change if the
            // settings have a shape. It is then referenced again and its preview marked for
            // building with the new kit.
            m_render.pShape = nullptr;
            m_renderer.SetShape(nullptr);
            m_renderer.GetShapePreview().Free();
            m_bPreviewPending = false;
        }
    } else if (m_pContext != nullptr) {
        if (!(s.camera == m_render.camera))
            m_pContext->SetCamera(ToFrameF(s.camera));
        if (s.fov != m_render.fov)
            m_pContext->SetFieldOfView(static_cast<float>(s.fov));
        if (s.width != m_render.width || s.height != m_render.height)
            m_pContext->SetSize(s.width, s.height);
        if (s.background != m_render.background)
            m_pContext->SetBackgroundColor(s.background);
    }
    // The shape's reference follows the pointer, with or without a context.
    if (s.pShape != m_render.pShape) {
        // The thread's own reference keeps the shape alive for the renderer after m_lock is
        // released.
        if (s.pShape != nullptr)
            s.pShape->AddRef();
        if (m_render.pShape != nullptr)
            m_render.pShape->Release();
        m_render.pShape = s.pShape;
        m_renderer.SetShape(m_render.pShape);
        m_bPreviewPending = true;
    }
    if (m_pContext != nullptr) {
        // One attempt per change: the flag is cleared even when the shape yields no preview.
        if (m_bPreviewPending) {
            m_renderer.RebuildShapePreview();
            m_bPreviewPending = false;
        }
        // A box with no extent along some axis, such as (0,0,0) to (2,3,0), gets no mesh, so the
        // null test tries it again at each later change of state.
        if (s.pSelected != nullptr) {
            if (!(s.selMin == m_render.selMin) || !(s.selMax == m_render.selMax) ||
                m_renderer.GetSelectionBox().pMesh == nullptr)
                m_renderer.RebuildSelectionBox(s.selMin, s.selMax);
        } else {
            m_renderer.GetSelectionBox().Free();
        }
    }
    m_renderer.SetSelected(s.pSelected);
    m_renderer.SetToolFrame(s.toolFrame);
    CShapeDescription* const held = m_render.pShape;
    m_render = s;
    m_render.pShape = held;
    return TRUE;
}

// Runs without m_lock, so the user-interface thread can change settings during a long draw. It
// works from m_render and the context, which this thread alone changes. Each early way out clears
// the redraw bits, so the last delivered image stays in front.
void CWorldView::RenderStep()
{
    try {
        CKvaDoc::CLockedRoot root;
        if (m_pDoc != nullptr)
            root = m_pDoc->LockSceneRoot();
        if (!root) {
            m_nFrameRedraw = 0;
            return;
        }
        // A kit switched since the comparison: the next pass makes the new context.
        if (m_pSettingsKit.load() != m_render.pKit) {
            m_nFrameRedraw = 0;
            return;
        }
        m_pContext->BeginFrame();
        // The result is not used: when the walk was given up for a stop, the loop's test of
        // m_bQuit keeps the partial frame from being delivered.
        m_renderer.RenderNode(*root.Get());
        // Drawn after the scene because it sets the tool frame as model frame and does not restore
        // the previous one.
        m_renderer.DrawShapePreview();
        m_pContext->EndFrame(0);
        ++m_nRenderCount;
    } catch (const CUserException&) {
        m_nFrameRedraw = 0;
    } catch (const std::bad_alloc&) {
        m_nFrameRedraw = 0;
    }
}

void CWorldView::DeliverFrame()
{
    CFrameBits frame;
    if (m_pContext == nullptr || !m_pContext->GetFrameBits(frame))
        return;
    const QImage::Format format = frame.bitsPerPixel == 8    ? QImage::Format_Indexed8
                                  : frame.bitsPerPixel == 16 ? QImage::Format_RGB16
                                  : frame.bitsPerPixel == 24 ? QImage::Format_BGR888
                                                             : QImage::Format_RGB32;
    // The swap below alternates two images, so after a resize each of the first two frames
    // allocates a new one; later frames reuse them.
    if (m_backImage.width() != frame.width || m_backImage.height() != frame.height || m_backImage.format() != format)
        m_backImage = QImage(frame.width, frame.height, format);
    if (m_backImage.isNull())
        return;
    if (format == QImage::Format_Indexed8) {
        QList<QRgb> table;
        table.reserve(256);
        for (const CPaletteEntry& entry : GetRenderKitList().GetPalette().entries)
            table.push_back(qRgb(entry.red, entry.green, entry.blue));
        m_backImage.setColorTable(table);
    }
    // The frame's rows run bottom first: flipped to top-down.
    const size_t rowBytes = size_t(frame.width) * size_t(frame.bitsPerPixel / 8);
    const auto* bits = static_cast<const uchar*>(frame.bits);
    for (int y = 0; y < frame.height; ++y)
        std::copy_n(bits + size_t(frame.height - 1 - y) * size_t(frame.pitch), rowBytes, m_backImage.scanLine(y));
    {
        // Only the swap needs the lock; the slow copying was done on the back image, so a paint is
        // hardly held up.
        std::lock_guard lock(m_frameLock);
        std::swap(m_frontImage, m_backImage);
    }
    ++m_nDeliveryCount;
    // Widgets may be updated only from their own thread, so the call is queued there, and at most
    // one is outstanding.
    if (!m_bPaintPending.exchange(true))
        QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
}

// Needs m_lock held, since it changes the shared camera, field of view and motion bits;
// SyncRenderState then carries the result to the context.
void CWorldView::StepNavigation()
{
    // 1. dt from the clock: the measured length of the last step.
    const uint64_t now = NavigationNow();
    // The first step after the clock was stopped has nothing to measure and uses the length left
    // in m_nStepMs.
    if (m_bStepClockRunning)
        m_nStepMs = static_cast<uint32_t>(now >= m_nLastStepTick ? now - m_nLastStepTick : 0);
    m_nLastStepTick = now;
    m_bStepClockRunning = true;
    double dt = m_nStepMs * 0.001;
    // 2. A timed move ends when its time is used up.
    bool ended = false;
    if (m_motion.flags & MotionRecord::kTimed) {
        // Example: 0.010 s remaining and a step of 0.016 s gives dt = 0.010, so the move does not
        // overshoot. Clearing the timed bit lets the loop go back to plain waiting.
        if (m_motion.remaining <= dt) {
            dt = m_motion.remaining;
            ended = true;
            m_nMotion &= ~uint32_t(kMotionTimed);
        }
        m_motion.remaining -= dt;
    }
    // 3 to 9.
    ResolveCollision(ApplyMotion(m_settings.camera, m_motion, dt));
    // Puts the camera exactly on the target, whatever rounding the single steps added up.
    if (ended && m_motion.hasTarget)
        m_settings.camera = m_motion.target;
    // 10.
    if (m_motion.flags & MotionRecord::kFov)
        m_settings.fov = std::clamp(m_settings.fov + m_motion.fovRate * dt, 0.05, 100.0);
    // 11.
    if (now - m_nLastProgressTick > kProgressPeriodMs || ended) {
        m_nLastProgressTick = now;
        PostMessage(this, RenderProgressMessage());
    }
}

// Takes scene locks while the caller holds m_lock, so code holding a scene lock must not then wait
// for m_lock. FALSE means the move was refused and the camera stays where it was.
BOOL CWorldView::ResolveCollision(const CFrame& frame)
{
    if (s_nCollider.load() == 0 || (m_motion.flags & MotionRecord::kTimed) || frame == m_settings.camera) {
        m_settings.camera = frame;
        return TRUE;
    }
    // The probes walk the current root with each node's lock taken, inside the view lock.
    CKvaDoc::CLockedRoot root;
    if (m_pDoc != nullptr)
        root = m_pDoc->LockSceneRoot();
    CSceneNode* const scene = root.Get();
    CRayPicker picker;
    const RayCaster cast = [&](const CVector3& origin, const CVector3& direction, double& distance,
                               CVector3& normal) {
        if (!picker.Pick(scene, origin, direction, true, true))
            return false;
        distance = picker.GetHitDistance();
        // A hit for which the picker has no normal is reported as a miss.
        return picker.GetHitNormal(normal);
    };
    CFrame result;
    if (!ResolveMove(m_settings.camera, frame, m_settings.fov, cast, result))
        return FALSE;
    m_settings.camera = result;
    return TRUE;
}
