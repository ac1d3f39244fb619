#pragma once

#include "model/ApplicationPalette.h"
#include "model/Geometry.h"
#include "platform/WinTypes.h"

#include <QtCore/QPoint>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CFullScreenDisplay;
class CKvaDoc;
class CRenderContext;
class CSceneNode;
struct CFrameBits;

// The input of one navigation step: the keys held and the mouse movement since the last.
struct FullScreenInput {
    bool up = false, down = false, left = false, right = false;
    bool pageUp = false, pageDown = false, home = false;
    bool shift = false, ctrl = false, alt = false;
    int dx = 0, dy = 0;
};

// Full Screen mode: the walk through the scene on the whole screen at 320 x 240 in the
// application palette's 256 colours, with a frame-rate bar, on the user-interface thread. The
// camera it walks with is handed back to the 3D view when the user ends the mode.
class CFullScreenWnd {
public:
    static constexpr int kFramesPerMeasure = 20;
    static constexpr int kFramePeriod = 50;  // milliseconds: k is 1 at this pace

    CFullScreenWnd(const CFrame& camera, float fieldOfView, CKvaDoc* pDoc);
    ~CFullScreenWnd();
    CFullScreenWnd(const CFullScreenWnd&) = delete;
    CFullScreenWnd& operator=(const CFullScreenWnd&) = delete;

    // Runs the mode: TRUE when the user ended it (the caller then keeps the camera), FALSE when
    // it could not start, a frame could not be read, or the program is closing.
    BOOL RunFullScreen();
    // The frame loop, inside RunFullScreen.
    BOOL FullScreenLoop();
    // One frame: a navigation step, the rendering, the copy, the bar and the display. FALSE
    // when the mode must end with the answer in *pResult.
    bool RunFrame(BOOL* pResult);
    // One navigation step.
    void FullScreenNavigate(const FullScreenInput& input);

    // The frame-rate indicator, drawn into a frame of 320 x 240 bytes (bottom row first).
    static void DrawFrameRateBar(uint8_t* pBits, double msPerFrame, const std::array<uint32_t, 8>& colors);
    // The palette entries nearest to dark blue, dark green, yellow and red (five times), each
    // index held in the second and third bytes of its pattern.
    static std::array<uint32_t, 8> MakeFrameRateBarColors(const CPaletteTable& palette);
    // The frame format: the 40-byte header and the palette as blue, green, red, 0.
    static std::vector<uint8_t> BuildFrameFormat(const CPaletteTable& palette);
    // Copies an 8-bit 320 x 240 frame row by row by its pitch; false for any other frame.
    static bool CopyFrame(const CFrameBits& frame, uint8_t* pOut);

    // The clock the frame time is measured with, in milliseconds; tests replace it.
    static std::function<uint64_t()> s_clock;
    // Made once the display window exists; tests drive the mode from it.
    static std::function<void(CFullScreenWnd&)> s_onStarted;

    const CFrame& GetCamera() const { return m_camera; }
    float GetFieldOfView() const { return m_fieldOfView; }
    CFullScreenDisplay* GetDisplay() const { return m_pDisplay.get(); }
    double GetMsPerFrame() const { return m_msPerFrame; }
    // Frames shown since the start.
    int GetFramesShown() const { return m_nShown; }

    // The walk's state (all 0 at the start).
    double m_forward = 0.0;
    double m_sideways = 0.0;
    double m_vertical = 0.0;
    double m_turn = 0.0;
    double m_pitch = 0.0;
    double m_yaw = 0.0;

private:
    FullScreenInput ReadInput();

    CFrame m_camera;
    float m_fieldOfView;
    CKvaDoc* m_pDoc;
    std::unique_ptr<CFullScreenDisplay> m_pDisplay;
    CRenderContext* m_pContext = nullptr;
    std::array<uint32_t, 8> m_barColors{};
    std::vector<uint8_t> m_frame;
    double m_msPerFrame = 0.0;
    uint64_t m_clockStart = 0;
    int m_nFrames = 0;
    int m_nShown = 0;
    QPoint m_cursorHome;
};
