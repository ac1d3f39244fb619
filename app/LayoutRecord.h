#pragma once

// The layout record: one named arrangement of the main frame in its binary form, as the
// built-in layouts, the profile's "Layout%d" values and the exported "Layout.bin" hold it. This
// part has no widgets, so that the fuzz target can use it alone.

#include "platform/ControlBarInfo.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class CBinaryReader;
class CBinaryWriter;

// One control bar of a layout: the frame's docking data plus what view bars and custom
// toolbars remember.
struct CLayoutBarInfo : CControlBarInfo {
    BOOL m_bViewBar = FALSE;
    BOOL m_bCustomToolBar = FALSE;
    int m_nFloatWidth = -1;
    int m_nFloatHeight = -1;
    int m_nVertDockWidth = -1;
    int m_nHorzDockHeight = -1;
    uint32_t m_nMode = 0;
    BOOL m_bLocked = FALSE;
    std::vector<UINT> m_arrButtons;
    std::string m_strName;  // UTF-8

    // An upper bound of the bytes the info's record takes.
    size_t GetMaxRecordSize() const;

    bool operator==(const CLayoutBarInfo&) const = default;
};

// The most views a layout holds masks for, and the record's magic.
inline constexpr int kLayoutMaxViews = 8;
inline constexpr char kLayoutMagic[4] = {'K', 'V', 'A', 'L'};
// The longest toolbar name a record keeps, in bytes; longer names are cut on a character
// boundary.
inline constexpr size_t kLayoutMaxNameBytes = 255;

// The screen that layouts are scaled to: the primary screen's available area. The program
// installs its source; tests put their own screen in. Without a source, 1024 × 768.
using LayoutScreenSource = std::function<CRect()>;
LayoutScreenSource SetLayoutScreenSource(LayoutScreenSource source);
bool HasLayoutScreenSource();
CRect GetLayoutScreen();

// The data of one layout. The screen is the one current when the data was made; the stored
// screen size is the one of the record that was read.
struct CLayoutData {
    CLayoutData();

    std::string m_strName;  // UTF-8
    uint32_t m_nResourceID = 0;
    uint32_t m_nPlanState = 0;
    uint32_t m_nTxmState = 0;
    uint32_t m_nReserved = 0;
    CRect m_rectWindow;
    BOOL m_bMaximized = FALSE;
    int m_nActiveView = 0;
    uint32_t m_dwAllowedBars[kLayoutMaxViews] = {};
    uint32_t m_dwVisibleBars[kLayoutMaxViews] = {};
    std::vector<CLayoutBarInfo> m_arrBarInfo;

    CRect m_rectScreen;
    int m_nStoredScreenWidth = 0;
    int m_nStoredScreenHeight = 0;
    BOOL m_bScaling = FALSE;

    bool operator==(const CLayoutData&) const = default;

    // Loaded: the layout holds bar infos.
    bool IsLoaded() const { return !m_arrBarInfo.empty(); }
    void ClearBars() { m_arrBarInfo.clear(); }
    // Zeroes every mask.
    void ClearMasks();
    // Records the size of the screen the record was written on; scaling is on when it differs
    // from the current screen.
    void SetScreenSize(int nWidth, int nHeight);
    // Moves the rectangle's top-left corner in proportion to the change of screen size, then
    // keeps that corner inside the current screen. The size is left alone.
    void ScaleRectPos(CRect& rect) const;
    // Scales a width and a height to the current screen (unchanged without scaling).
    void ScaleSize(int& nWidth, int& nHeight) const;
    // The window rectangle brought to the current screen: its corner placed, its size
    // scaled. An empty rectangle is left as it is.
    void ScaleWindowRect();
};

// Writes one bar record; counts above 255 keep their first 255 items, a name its first 255
// bytes.
void WriteLayoutBarRecord(const CLayoutBarInfo& info, CBinaryWriter& out, bool bForceLocked);
// Reads one bar record into a fresh info; throws CUserException when the bytes run out.
void ReadLayoutBarRecord(CLayoutBarInfo& info, CBinaryReader& in);

// The whole record of a layout, with the current screen's size.
std::vector<uint8_t> BuildLayoutBlob(const CLayoutData& layout, bool bForceLocked);
// Replaces the layout's bar infos and frame data by the record's and answers its resource id
// field. A record that is not sound (wrong magic, an offset, a count or a group past the end)
// leaves the layout empty: no bar infos and every mask zero; the answer is then 0. Nothing
// outside the bytes is read.
uint32_t ParseLayoutBlob(CLayoutData& layout, std::span<const uint8_t> bytes);
// Whether the bytes hold a sound layout record.
bool IsSoundLayoutBlob(std::span<const uint8_t> bytes);
