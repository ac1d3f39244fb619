/*
 * Turns an arrangement of the main frame's bars into a compact binary record and back, and fits
 * stored positions to the current screen. Building writes a header with room for 16-bit offsets,
 * the frame data and view masks, then the bar records, and fills in the offsets last. Parsing
 * follows those offsets, gathers everything in a temporary layout and hands it over once the whole
 * record has been read. A replaceable source supplies the screen rectangle that a newly made
 * layout takes and that scaling is measured against.
 */
#include "app/LayoutRecord.h"

#include "libs/sceneio/TextDecoding.h"
#include "platform/base/BinaryIo.h"
#include "platform/base/UserException.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The flag bits are part of the stored format: besides the bar's state they tell the reader which
// optional groups follow, so a changed value would misread existing records.
constexpr uint16_t kFlagVisible = 0x01;
constexpr uint16_t kFlagFloating = 0x02;
constexpr uint16_t kFlagHorz = 0x04;
constexpr uint16_t kFlagDockBar = 0x08;
constexpr uint16_t kFlagDocking = 0x10;
constexpr uint16_t kFlagViewBar = 0x20;
constexpr uint16_t kFlagCustomToolBar = 0x40;
constexpr uint16_t kFlagLocked = 0x80;
// Counts of buttons and dock bar entries are stored in one byte.
constexpr size_t kMaxCount = 255;
// Screen size to active view, after the offsets.
constexpr size_t kFixedBytes = 40;

// The function-local static is built on first use, so a layout made during static initialization
// already finds it.
LayoutScreenSource& ScreenSource()
{
    static LayoutScreenSource source;
    return source;
}

// The longest prefix of at most kLayoutMaxNameBytes bytes that does not end inside a UTF-8
// sequence.
size_t NameBytes(const std::string& name)
{
    // With a two-byte character at bytes 254 and 255, n starts at 255, finds a continuation byte
    // there, steps back to the lead byte at 254 and keeps 254 bytes.
    size_t n = std::min(name.size(), kLayoutMaxNameBytes);
    if (n == name.size())
        return n;
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

void WritePoint(CBinaryWriter& out, const POINT& pt)
{
    out.WriteI32(pt.x);
    out.WriteI32(pt.y);
}

POINT ReadPoint(CBinaryReader& in)
{
    POINT pt;
    pt.x = in.ReadI32();
    pt.y = in.ReadI32();
    return pt;
}

void WriteRect(CBinaryWriter& out, const CRect& rect)
{
    out.WriteI32(rect.left);
    out.WriteI32(rect.top);
    out.WriteI32(rect.right);
    out.WriteI32(rect.bottom);
}

CRect ReadRect(CBinaryReader& in)
{
    CRect rect;
    rect.left = in.ReadI32();
    rect.top = in.ReadI32();
    rect.right = in.ReadI32();
    rect.bottom = in.ReadI32();
    return rect;
}

// The first zero allowed mask ends the views: allowed masks {5, 3, 0, 7} give 2, and the fourth
// view is not written.
int ViewCount(const CLayoutData& layout)
{
    int k = 0;
    while (k < kLayoutMaxViews && layout.m_dwAllowedBars[k] != 0)
        ++k;
    return k;
}

// Reads into a temporary and assigns it to the layout as the last step, so an exception on the way
// leaves the caller's layout untouched.
uint32_t ParseOrThrow(CLayoutData& layout, std::span<const uint8_t> bytes)
{
    CBinaryReader head(bytes);
    char magic[4];
    head.ReadBytes(magic, sizeof magic);
    if (std::memcmp(magic, kLayoutMagic, sizeof magic) != 0)
        throw CUserException("not a layout record");
    const uint16_t resourceId = head.ReadU16();
    const uint16_t count = head.ReadU16();
    // Checks the count against the bytes left before the vector is sized by it.
    head.RequireElements(count, 2);
    std::vector<uint16_t> offsets(count);
    for (uint16_t& offset : offsets)
        offset = head.ReadU16();

    CLayoutData read;
    // Must come before SetScreenSize, which compares the record's screen with this rectangle. The
    // layout keeps the screen it was made with.
    read.m_rectScreen = layout.m_rectScreen;
    head.RequireElements(1, kFixedBytes);
    const int screenWidth = head.ReadU16();
    const int screenHeight = head.ReadU16();
    read.SetScreenSize(screenWidth, screenHeight);
    read.m_nPlanState = head.ReadU32();
    read.m_nTxmState = head.ReadU32();
    read.m_nReserved = head.ReadU32();
    // Skips the two zero words BuildLayoutBlob writes ahead of the window rectangle.
    head.Skip(4);
    read.m_rectWindow = ReadRect(head);
    read.m_bMaximized = head.ReadU16() != 0 ? TRUE : FALSE;
    // Masks beyond the eighth view stay unread. That does not disturb the bar records, which are
    // found by offset and not by reading on.
    const int views = std::min<int>(head.ReadU8(), kLayoutMaxViews);
    read.m_nActiveView = head.ReadU8();
    head.RequireElements(static_cast<uint64_t>(views), 8);
    // Masks the record does not give keep the values the loader gave them.
    std::copy(std::begin(layout.m_dwAllowedBars), std::end(layout.m_dwAllowedBars), read.m_dwAllowedBars);
    std::copy(std::begin(layout.m_dwVisibleBars), std::end(layout.m_dwVisibleBars), read.m_dwVisibleBars);
    for (int i = 0; i < views; ++i) {
        read.m_dwAllowedBars[i] = head.ReadU32();
        read.m_dwVisibleBars[i] = head.ReadU32();
    }

    read.m_arrBarInfo.reserve(count);
    for (uint16_t offset : offsets) {
        // Offsets count from the start of the record. Each bar gets its own reader running to the
        // end of the bytes, so the records may stand in any order.
        if (offset >= bytes.size())
            throw CUserException("bar record offset past the end");
        CBinaryReader in(bytes.subspan(offset));
        ReadLayoutBarRecord(read.m_arrBarInfo.emplace_back(), in);
    }
    // The record holds no name, and its resource id is answered rather than stored, so both are
    // carried over from the caller's layout.
    read.m_strName = std::move(layout.m_strName);
    read.m_nResourceID = layout.m_nResourceID;
    layout = std::move(read);
    return resourceId;
}

} // namespace

// Answers the source that was installed before, so that a caller can put it back. An empty source
// brings back the fixed default screen.
LayoutScreenSource SetLayoutScreenSource(LayoutScreenSource source)
{
    return std::exchange(ScreenSource(), std::move(source));
}

bool HasLayoutScreenSource()
{
    return static_cast<bool>(ScreenSource());
}

CRect GetLayoutScreen()
{
    if (ScreenSource())
        return ScreenSource()();
    return CRect{0, 0, 1024, 768};
}

// The fixed parts with every group present take 67 bytes: 4 for id and flags, 8 for the position,
// 4 for the width, 32 for docking, 16 for the view bar and 3 count bytes. 128 leaves room to
// spare; a new field must stay within it.
size_t CLayoutBarInfo::GetMaxRecordSize() const
{
    return 128 + 2 * (m_arrBarID.size() + m_arrButtons.size()) + m_strName.size();
}

CLayoutData::CLayoutData() : m_rectScreen(GetLayoutScreen())
{
}

void CLayoutData::ClearMasks()
{
    std::fill(std::begin(m_dwAllowedBars), std::end(m_dwAllowedBars), 0u);
    std::fill(std::begin(m_dwVisibleBars), std::end(m_dwVisibleBars), 0u);
}

// A stored size of zero or less keeps scaling off, which also keeps zero out of the divisors in
// ScaleRectPos and ScaleSize.
void CLayoutData::SetScreenSize(int nWidth, int nHeight)
{
    m_nStoredScreenWidth = nWidth;
    m_nStoredScreenHeight = nHeight;
    const int width = m_rectScreen.right - m_rectScreen.left;
    const int height = m_rectScreen.bottom - m_rectScreen.top;
    m_bScaling = nWidth > 0 && nHeight > 0 && (nWidth != width || nHeight != height) ? TRUE : FALSE;
}

// From a stored width of 1024 to a current one of 1920, a left edge of 512 moves to 960, and the
// right edge moves by the same 448.
void CLayoutData::ScaleRectPos(CRect& rect) const
{
    LONG x = rect.left;
    LONG y = rect.top;
    if (m_bScaling) {
        x = MulDiv(x, m_rectScreen.right - m_rectScreen.left, m_nStoredScreenWidth);
        y = MulDiv(y, m_rectScreen.bottom - m_rectScreen.top, m_nStoredScreenHeight);
    }
    // The corner may lie at most on the last pixel: on a screen from 0 to 1024, x = 2000 becomes
    // 1023. The inner max keeps the upper bound from falling below the lower one when the screen
    // is empty, as std::clamp requires.
    x = std::clamp<LONG>(x, m_rectScreen.left, std::max(m_rectScreen.left, m_rectScreen.right - 1));
    y = std::clamp<LONG>(y, m_rectScreen.top, std::max(m_rectScreen.top, m_rectScreen.bottom - 1));
    // Right and bottom are shifted before left and top are overwritten, since the shift is taken
    // from the old corner.
    rect.right += x - rect.left;
    rect.bottom += y - rect.top;
    rect.left = x;
    rect.top = y;
}

void CLayoutData::ScaleSize(int& nWidth, int& nHeight) const
{
    if (!m_bScaling)
        return;
    nWidth = MulDiv(nWidth, m_rectScreen.right - m_rectScreen.left, m_nStoredScreenWidth);
    nHeight = MulDiv(nHeight, m_rectScreen.bottom - m_rectScreen.top, m_nStoredScreenHeight);
}

// ScaleRectPos preserves the size, so width and height are still the stored ones when they are
// scaled afterwards. Only the corner is kept on the screen; the far edges may reach beyond it.
void CLayoutData::ScaleWindowRect()
{
    if (m_rectWindow.IsRectEmpty())
        return;
    ScaleRectPos(m_rectWindow);
    int width = m_rectWindow.right - m_rectWindow.left;
    int height = m_rectWindow.bottom - m_rectWindow.top;
    ScaleSize(width, height);
    m_rectWindow.right = m_rectWindow.left + width;
    m_rectWindow.bottom = m_rectWindow.top + height;
}

// The order of the groups must match ReadLayoutBarRecord, as only the flags tell which are
// present. A bar with none of them takes 8 bytes: id, flags and width.
void WriteLayoutBarRecord(const CLayoutBarInfo& info, CBinaryWriter& out, bool bForceLocked)
{
    uint16_t flags = 0;
    flags |= info.m_bVisible ? kFlagVisible : 0;
    flags |= info.m_bFloating ? kFlagFloating : 0;
    flags |= info.m_bHorz ? kFlagHorz : 0;
    flags |= info.m_bDockBar ? kFlagDockBar : 0;
    flags |= info.m_bDocking ? kFlagDocking : 0;
    flags |= info.m_bViewBar ? kFlagViewBar : 0;
    flags |= info.m_bCustomToolBar ? kFlagCustomToolBar : 0;
    flags |= info.m_bLocked || bForceLocked ? kFlagLocked : 0;
    out.WriteU16(static_cast<uint16_t>(info.m_nBarID));
    out.WriteU16(flags);
    // A docking bar stores its position even when it is not floating; the reader tests the same
    // pair of flags.
    if (flags & (kFlagFloating | kFlagDocking))
        WritePoint(out, info.m_pointPos);
    out.WriteU32(static_cast<uint32_t>(info.m_nMRUWidth));
    if (flags & kFlagDocking) {
        out.WriteU32(info.m_uMRUDockID);
        WriteRect(out, info.m_rectMRUDockPos);
        out.WriteU32(info.m_dwMRUFloatStyle);
        WritePoint(out, info.m_ptMRUFloatPos);
    }
    if (flags & kFlagViewBar) {
        out.WriteI32(info.m_nFloatWidth);
        out.WriteI32(info.m_nFloatHeight);
        out.WriteU16(static_cast<uint16_t>(info.m_nVertDockWidth));
        out.WriteU16(static_cast<uint16_t>(info.m_nHorzDockHeight));
        out.WriteU32(info.m_nMode);
    }
    if (flags & kFlagCustomToolBar) {
        const size_t nameBytes = NameBytes(info.m_strName);
        out.WriteU8(static_cast<uint8_t>(nameBytes));
        out.WriteBytes(info.m_strName.data(), nameBytes);
        const size_t buttons = std::min(info.m_arrButtons.size(), kMaxCount);
        out.WriteU8(static_cast<uint8_t>(buttons));
        for (size_t i = 0; i < buttons; ++i)
            out.WriteU16(static_cast<uint16_t>(info.m_arrButtons[i]));
    }
    if (flags & kFlagDockBar) {
        const size_t entries = std::min(info.m_arrBarID.size(), kMaxCount);
        out.WriteU8(static_cast<uint8_t>(entries));
        for (size_t i = 0; i < entries; ++i) {
            // Placeholders lose bit 15 and the bits above it, so bit 15 tells the two kinds apart
            // on reading: a placeholder 0x1E800 is stored as 0x6800, while a bar id 0xE800 stays
            // as it is.
            const uint32_t entry = info.m_arrBarID[i];
            out.WriteU16(static_cast<uint16_t>(IsPlaceholder(entry) ? entry & 0x7FFF : entry & 0xFFFF));
        }
    }
}

// The info must be fresh: buttons and bar ids are appended to its lists, and fields of absent
// groups keep the values they had.
void ReadLayoutBarRecord(CLayoutBarInfo& info, CBinaryReader& in)
{
    info.m_nBarID = in.ReadU16();
    const uint16_t flags = in.ReadU16();
    info.m_bVisible = (flags & kFlagVisible) != 0;
    info.m_bFloating = (flags & kFlagFloating) != 0;
    info.m_bHorz = (flags & kFlagHorz) != 0;
    info.m_bDockBar = (flags & kFlagDockBar) != 0;
    info.m_bDocking = (flags & kFlagDocking) != 0;
    info.m_bViewBar = (flags & kFlagViewBar) != 0;
    info.m_bCustomToolBar = (flags & kFlagCustomToolBar) != 0;
    info.m_bLocked = (flags & kFlagLocked) != 0;
    if (flags & (kFlagFloating | kFlagDocking))
        info.m_pointPos = ReadPoint(in);
    info.m_nMRUWidth = static_cast<int>(in.ReadU32());
    if (flags & kFlagDocking) {
        info.m_uMRUDockID = in.ReadU32();
        info.m_rectMRUDockPos = ReadRect(in);
        info.m_dwMRUFloatStyle = in.ReadU32();
        info.m_ptMRUFloatPos = ReadPoint(in);
    }
    if (flags & kFlagViewBar) {
        info.m_nFloatWidth = in.ReadI32();
        info.m_nFloatHeight = in.ReadI32();
        info.m_nVertDockWidth = in.ReadU16();
        info.m_nHorzDockHeight = in.ReadU16();
        info.m_nMode = in.ReadU32();
    }
    if (flags & kFlagCustomToolBar) {
        const uint8_t nameBytes = in.ReadU8();
        std::string raw(nameBytes, '\0');
        in.ReadBytes(raw.data(), raw.size());
        info.m_strName = DecodeLenientText(raw);
        const uint8_t buttons = in.ReadU8();
        in.RequireElements(buttons, 2);
        for (uint8_t i = 0; i < buttons; ++i)
            info.m_arrButtons.push_back(in.ReadU16());
    }
    if (flags & kFlagDockBar) {
        const uint8_t entries = in.ReadU8();
        in.RequireElements(entries, 2);
        for (uint8_t i = 0; i < entries; ++i) {
            const uint16_t entry = in.ReadU16();
            // Zero and entries with bit 15 set are taken as they are. Others are placeholders and
            // get their upper bits back: 0x6800 becomes 0x1E800.
            if (entry == 0 || (entry & 0x8000) != 0)
                info.m_arrBarID.push_back(entry);
            else
                info.m_arrBarID.push_back(0x18000u | entry);
        }
    }
}

std::vector<uint8_t> BuildLayoutBlob(const CLayoutData& layout, bool bForceLocked)
{
    const size_t count = std::min<size_t>(layout.m_arrBarInfo.size(), 0xFFFF);
    CBinaryWriter out;
    out.WriteBytes(kLayoutMagic, sizeof kLayoutMagic);
    out.WriteU16(static_cast<uint16_t>(layout.m_nResourceID));
    out.WriteU16(static_cast<uint16_t>(count));
    // The offsets are not known yet, so zeros hold their places until the bar records are written.
    // With 3 bars and 2 views the first record starts at 8 + 6 + 40 + 16 = 70.
    const size_t offsetsAt = out.Position();
    for (size_t i = 0; i < count; ++i)
        out.WriteU16(0);
    // The size written is that of the layout's current screen, not the stored size of the record
    // it was read from, because the window rectangle has been fitted to the current one.
    const CRect screen = layout.m_rectScreen;
    out.WriteU16(static_cast<uint16_t>(screen.right - screen.left));
    out.WriteU16(static_cast<uint16_t>(screen.bottom - screen.top));
    out.WriteU32(layout.m_nPlanState);
    out.WriteU32(layout.m_nTxmState);
    out.WriteU32(layout.m_nReserved);
    out.WriteU16(0);
    out.WriteU16(0);
    WriteRect(out, layout.m_rectWindow);
    out.WriteU16(layout.m_bMaximized ? 1 : 0);
    const int views = ViewCount(layout);
    out.WriteU8(static_cast<uint8_t>(views));
    out.WriteU8(static_cast<uint8_t>(layout.m_nActiveView));
    for (int i = 0; i < views; ++i) {
        out.WriteU32(layout.m_dwAllowedBars[i]);
        out.WriteU32(layout.m_dwVisibleBars[i]);
    }
    std::vector<uint16_t> offsets;
    for (size_t i = 0; i < count; ++i) {
        // The offsets are 16 bits wide; a record never comes near 64 KiB (a few dozen bars).
        offsets.push_back(static_cast<uint16_t>(out.Position()));
        WriteLayoutBarRecord(layout.m_arrBarInfo[i], out, bForceLocked);
    }
    std::vector<uint8_t> bytes = out.TakeBytes();
    for (size_t i = 0; i < count; ++i) {
        // Low byte first: offset 0x0146 goes in as 0x46, 0x01.
        bytes[offsetsAt + 2 * i] = static_cast<uint8_t>(offsets[i] & 0xFF);
        bytes[offsetsAt + 2 * i + 1] = static_cast<uint8_t>(offsets[i] >> 8);
    }
    return bytes;
}

// On failure just the bars and masks are emptied; name, resource id, window rectangle and screen
// stay as they were.
uint32_t ParseLayoutBlob(CLayoutData& layout, std::span<const uint8_t> bytes)
{
    try {
        return ParseOrThrow(layout, bytes);
    } catch (const CUserException&) {
        layout.ClearBars();
        layout.ClearMasks();
        return 0;
    }
}

// Uses the throwing parser because an answer of 0 from ParseLayoutBlob is ambiguous: a sound
// record may hold resource id 0 as well.
bool IsSoundLayoutBlob(std::span<const uint8_t> bytes)
{
    CLayoutData probe;
    try {
        ParseOrThrow(probe, bytes);
        return true;
    } catch (const CUserException&) {
        return false;
    }
}
