#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <vector>

// The docking data of one control bar, as a frame gives it out and takes it back: where the
// bar sits, whether it floats, and what it remembers of its last docked and floating places.
// A dock bar (a side of the frame or a floating window) lists its content in m_arrBarID: 0
// ends a row, a bar id is a docked bar, and 0x10000 | id keeps the place of a hidden or
// floated bar.
struct CControlBarInfo {
    UINT m_nBarID = 0;
    BOOL m_bVisible = FALSE;
    BOOL m_bFloating = FALSE;
    BOOL m_bHorz = FALSE;
    BOOL m_bDockBar = FALSE;
    POINT m_pointPos;
    int m_nMRUWidth = 32767;
    BOOL m_bDocking = FALSE;
    UINT m_uMRUDockID = 0;
    CRect m_rectMRUDockPos;
    DWORD m_dwMRUFloatStyle = 0;
    POINT m_ptMRUFloatPos;
    std::vector<uint32_t> m_arrBarID;

    bool operator==(const CControlBarInfo&) const = default;
};

// The placeholder form of a bar id in a dock bar's content.
inline constexpr uint32_t kPlaceholderFlag = 0x10000;
inline bool IsPlaceholder(uint32_t entry) { return (entry & 0xFFFF0000u) != 0; }
inline UINT PlaceholderBarID(uint32_t entry) { return entry & 0xFFFFu; }
