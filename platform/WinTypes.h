#pragma once

#include <cstdint>

// The small value types and constants that the shell's code is written in: 32-bit BOOL results,
// pointer-sized message parameters, message box styles and answers, file dialog flags.

using BOOL = int;
using UINT = unsigned int;
using LONG = int32_t;
using DWORD = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Message box buttons (low four bits), icons and default button.
inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_OKCANCEL = 0x0001;
inline constexpr UINT MB_YESNOCANCEL = 0x0003;
inline constexpr UINT MB_YESNO = 0x0004;
inline constexpr UINT MB_RETRYCANCEL = 0x0005;
inline constexpr UINT MB_TYPEMASK = 0x000F;
inline constexpr UINT MB_ICONSTOP = 0x0010;
inline constexpr UINT MB_ICONHAND = MB_ICONSTOP;
inline constexpr UINT MB_ICONERROR = MB_ICONSTOP;
inline constexpr UINT MB_ICONQUESTION = 0x0020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x0030;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONINFORMATION = 0x0040;
inline constexpr UINT MB_ICONMASK = 0x00F0;
inline constexpr UINT MB_DEFBUTTON1 = 0x0000;
inline constexpr UINT MB_DEFBUTTON2 = 0x0100;
inline constexpr UINT MB_DEFMASK = 0x0F00;

// Message box answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDRETRY = 4;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// File dialog flags (the ones the shell passes; others are carried but have no effect).
inline constexpr DWORD OFN_READONLY = 0x00000001;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

// Show commands of the main window.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_RESTORE = 9;

// ---- Pixel types: points, rectangles and colours of the drawing code ------------------------

// Window styles of the plan window (the splitter with its own scroll bars).
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD SPLS_DYNAMIC_SPLIT = 0x0001;

// A colour as 0x00BBGGRR: red in the low byte, then green, then blue. The top byte is carried
// but ignored when drawing.
using COLORREF = DWORD;

constexpr COLORREF RGB(int r, int g, int b)
{
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

// A pixel point.
struct POINT {
    LONG x = 0;
    LONG y = 0;
};

constexpr bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }

// A pixel extent or offset.
struct CSize {
    LONG cx = 0;
    LONG cy = 0;
};

constexpr bool operator==(const CSize& a, const CSize& b) { return a.cx == b.cx && a.cy == b.cy; }

// A pixel rectangle; right and bottom are exclusive, so Width() is right − left. Sizes are
// computed in 64 bits and saturate, so a rectangle whose edges are ±2^30 still answers.
struct CRect {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;

    constexpr CRect() = default;
    constexpr CRect(LONG l, LONG t, LONG r, LONG b) : left(l), top(t), right(r), bottom(b) {}
    constexpr CRect(const POINT& topLeft, const POINT& bottomRight)
        : left(topLeft.x), top(topLeft.y), right(bottomRight.x), bottom(bottomRight.y) {}

    constexpr LONG Width() const { return Saturate(static_cast<int64_t>(right) - left); }
    constexpr LONG Height() const { return Saturate(static_cast<int64_t>(bottom) - top); }
    constexpr POINT TopLeft() const { return {left, top}; }
    constexpr POINT BottomRight() const { return {right, bottom}; }
    constexpr bool IsRectEmpty() const { return right <= left || bottom <= top; }
    constexpr bool PtInRect(const POINT& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    // Swaps the edges so that left <= right and top <= bottom.
    constexpr void NormalizeRect()
    {
        if (left > right) {
            const LONG t = left;
            left = right;
            right = t;
        }
        if (top > bottom) {
            const LONG t = top;
            top = bottom;
            bottom = t;
        }
    }
    constexpr void InflateRect(LONG dx, LONG dy)
    {
        left -= dx;
        top -= dy;
        right += dx;
        bottom += dy;
    }
    constexpr void OffsetRect(LONG dx, LONG dy)
    {
        left += dx;
        top += dy;
        right += dx;
        bottom += dy;
    }
    // The common part; an empty rectangle (all 0) when they do not overlap.
    constexpr bool IntersectRect(const CRect& a, const CRect& b)
    {
        const CRect r(a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
                      a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom);
        *this = r.IsRectEmpty() ? CRect() : r;
        return !IsRectEmpty();
    }
    constexpr bool operator==(const CRect& b) const
    {
        return left == b.left && top == b.top && right == b.right && bottom == b.bottom;
    }

private:
    static constexpr LONG Saturate(int64_t v)
    {
        return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<LONG>(v);
    }
};

// nNumber × nNumerator / nDenominator with a 64-bit product, rounded to the nearest integer
// with halves away from zero. A zero divisor, or a result outside 32 bits, answers -1.
constexpr int MulDiv(int nNumber, int nNumerator, int nDenominator)
{
    if (nDenominator == 0)
        return -1;
    const long long product = static_cast<long long>(nNumber) * nNumerator;
    const bool negative = (product < 0) != (nDenominator < 0);
    const unsigned long long p = product < 0 ? 0ULL - static_cast<unsigned long long>(product)
                                             : static_cast<unsigned long long>(product);
    const unsigned long long d = nDenominator < 0
                                     ? 0ULL - static_cast<unsigned long long>(static_cast<long long>(nDenominator))
                                     : static_cast<unsigned long long>(nDenominator);
    const unsigned long long q = (p + d / 2) / d;
    if (q > (negative ? 0x80000000ULL : 0x7FFFFFFFULL))
        return -1;
    return negative ? static_cast<int>(0LL - static_cast<long long>(q)) : static_cast<int>(q);
}

// Key flags of mouse messages.
inline constexpr UINT MK_LBUTTON = 0x0001;
inline constexpr UINT MK_RBUTTON = 0x0002;
inline constexpr UINT MK_SHIFT = 0x0004;
inline constexpr UINT MK_CONTROL = 0x0008;

// Virtual-key codes of the keys windows act on.
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_SHIFT = 0x10;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_SPACE = 0x20;
inline constexpr UINT VK_PRIOR = 0x21;
inline constexpr UINT VK_HOME = 0x24;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_DELETE = 0x2E;
inline constexpr UINT VK_NUMPAD7 = 0x67;
inline constexpr UINT VK_NUMPAD9 = 0x69;
inline constexpr UINT VK_ADD = 0x6B;
inline constexpr UINT VK_SUBTRACT = 0x6D;
