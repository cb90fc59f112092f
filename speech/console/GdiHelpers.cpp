#include "GdiHelpers.h"

#include <algorithm>
#include <vector>

#include "WndBase.h"
#include "window/ce_commctrl.h"

namespace talk {

// ---- the framework's decoration painter -----------------------------------
void DrawDecoration(HDC dc, const RECT& rc, int style, int midRow) {
    static const COLORREF kBase[] = {0xF0F0F0, 0xFFE8D0, 0xE8F4FF, 0xD0FFD8};
    if (!dc) return;
    RECT r = rc;
    InflateRect(&r, -1, -1);
    if (r.right <= r.left || r.bottom <= r.top) return;
    COLORREF base = kBase[unsigned(style) % 4];
    int mid = midRow >= 0 ? midRow : (r.top + r.bottom) / 2;
    for (int y = r.top; y < r.bottom; ++y) {
        int dark = y <= mid ? y - r.top : (mid - r.top) + 3 * (y - mid);
        auto ch = [&](int shift) { return std::max(0, int((base >> shift) & 0xFF) - dark); };
        COLORREF c = RGB(ch(0), ch(8), ch(16));
        HPEN pen = CreatePen(PS_SOLID, 1, c);
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, r.left, y, nullptr);
        LineTo(dc, r.right, y);
        SelectObject(dc, old);
        DeleteObject(pen);
    }
}

// ---- the painting family of the drawing surface ------------------------------
HDC CDrawSurface::BeginNestedDC(HWND hwnd) {
    if (m_nestUses++ == 0) m_nestDC = AcquireWindowDC(hwnd);
    return m_nestDC;
}

void CDrawSurface::EndNestedDC(HWND hwnd) {
    if (m_nestUses <= 0) return;
    if (--m_nestUses == 0) {
        if (m_nestDC) ReleaseWindowDC(hwnd);
        m_nestDC = nullptr;
    }
}

HDC CDrawSurface::BeginOffscreenPaint(HWND hwnd) {
    if (!hwnd) return nullptr;
    if (m_offUses++ > 0) return m_offDC;
    RECT rc;
    ::GetClientRect(hwnd, &rc);
    HDC wdc = GetDC(hwnd);
    if (!wdc) {
        m_offUses = 0;
        return nullptr;
    }
    m_offDC = CreateCompatibleDC(wdc);
    m_offBitmap = CreateCompatibleBitmap(wdc, std::max(1, int(rc.right)), std::max(1, int(rc.bottom)));
    if (!m_offDC || !m_offBitmap) {
        if (m_offDC) DeleteDC(m_offDC);
        if (m_offBitmap) DeleteObject(m_offBitmap);
        m_offDC = nullptr, m_offBitmap = nullptr, m_offUses = 0;
        ReleaseDC(hwnd, wdc);
        return nullptr;
    }
    m_offOld = SelectObject(m_offDC, m_offBitmap);
    BitBlt(m_offDC, 0, 0, rc.right, rc.bottom, wdc, 0, 0, SRCCOPY);
    ReleaseDC(hwnd, wdc);
    // Every painter that takes the window's DC now draws into the bitmap.
    m_suppliedDC[0] = m_offDC;
    return m_offDC;
}

void CDrawSurface::EndOffscreenPaint(HWND hwnd) {
    if (m_offUses <= 0) return;
    if (--m_offUses > 0) return;
    m_suppliedDC[0] = nullptr;
    RECT rc;
    ::GetClientRect(hwnd, &rc);
    if (HDC wdc = GetDC(hwnd)) {
        BitBlt(wdc, 0, 0, rc.right, rc.bottom, m_offDC, 0, 0, SRCCOPY);
        ReleaseDC(hwnd, wdc);
    }
    SelectObject(m_offDC, m_offOld);
    DeleteObject(m_offBitmap);
    DeleteDC(m_offDC);
    m_offDC = nullptr, m_offBitmap = nullptr, m_offOld = nullptr;
}

void CDrawSurface::SelectPen(HDC dc, int colorIndex, int width) {
    if (!dc) return;
    if (m_pen) ReleasePen(dc);
    m_pen = CreatePen(PS_SOLID, width, ColorFromIndex(colorIndex));
    m_oldPen = SelectObject(dc, m_pen);
}

void CDrawSurface::ReleasePen(HDC dc) {
    if (!m_pen) return;
    if (dc) SelectObject(dc, m_oldPen);
    DeleteObject(m_pen);
    m_pen = nullptr, m_oldPen = nullptr;
}

void CDrawSurface::SelectBrush(HDC dc, DWORD colors) {
    if (!dc) return;
    if (m_brush) ReleaseBrush(dc);
    m_brush = CreateSolidBrush(ColorFromIndex(int(colors >> 16)));
    m_oldBrush = SelectObject(dc, m_brush);
}

void CDrawSurface::ReleaseBrush(HDC dc) {
    if (!m_brush) return;
    if (dc) SelectObject(dc, m_oldBrush);
    DeleteObject(m_brush);
    m_brush = nullptr, m_oldBrush = nullptr;
}

void CDrawSurface::FillWindowBrush(HWND hwnd, DWORD colors) {
    HDC dc = AcquireWindowDC(hwnd);
    if (!dc) return;
    SelectBrush(dc, colors);
    ReleaseBrush(dc);
    ReleaseWindowDC(hwnd);
}

void CDrawSurface::DrawRectangle(HDC dc, int l, int t, int r, int b, DWORD colors) {
    if (!dc) return;
    SelectPen(dc, int(colors >> 16), 1);
    SelectBrush(dc, 0x00290029);
    Rectangle(dc, l, t, r, b);
    ReleaseBrush(dc);
    ReleasePen(dc);
}

void CDrawSurface::DrawRectangle(HWND hwnd, int l, int t, int r, int b, DWORD colors) {
    HDC dc = AcquireWindowDC(hwnd);
    if (!dc) return;
    DrawRectangle(dc, l, t, r, b, colors);
    ReleaseWindowDC(hwnd);
}

void CDrawSurface::DrawHLine(HDC dc, int x1, int x2, int y, int colorIndex) {
    if (!dc) return;
    SelectPen(dc, colorIndex, 1);
    MoveToEx(dc, x1, y, nullptr);
    LineTo(dc, x2, y);
    ReleasePen(dc);
}

void CDrawSurface::DrawVLine(HDC dc, int x, int y1, int y2, int colorIndex) {
    if (!dc) return;
    SelectPen(dc, colorIndex, 1);
    MoveToEx(dc, x, y1, nullptr);
    LineTo(dc, x, y2);
    ReleasePen(dc);
}

namespace {
// Light on the top and left, dark on the bottom and right.
void Edge(CDrawSurface& s, HDC dc, const RECT& rc, DWORD pairs) {
    int light = int(pairs >> 16), dark = int(pairs & 0xFFFF);
    s.DrawHLine(dc, rc.left, rc.right - 1, rc.top, light);
    s.DrawVLine(dc, rc.left, rc.top, rc.bottom - 1, light);
    s.DrawHLine(dc, rc.left, rc.right, rc.bottom - 1, dark);
    s.DrawVLine(dc, rc.right - 1, rc.top, rc.bottom, dark);
}
}  // namespace

void CDrawSurface::DrawRaisedEdge(HDC dc, const RECT& rc) { Edge(*this, dc, rc, 0x00060021); }
void CDrawSurface::DrawSunkenEdge(HDC dc, const RECT& rc) { Edge(*this, dc, rc, 0x00210006); }

void CDrawSurface::DrawDoubleFrame(HDC dc, const RECT& rc) {
    Edge(*this, dc, rc, 0x00210004);
    RECT in = rc;
    InflateRect(&in, -1, -1);
    Edge(*this, dc, in, 0x00060018);
}

void CDrawSurface::DrawArrow(HDC dc, RECT rc, ArrowDirection dir, int colorIndex) {
    if (!dc) return;
    SelectPen(dc, colorIndex, 1);
    // One line a step, each step a pixel shorter at both ends, until the
    // half width is 1.
    bool vertical = dir == kArrowUp || dir == kArrowDown;
    while ((vertical ? rc.right - rc.left : rc.bottom - rc.top) / 2 >= 1 && rc.right > rc.left &&
           rc.bottom > rc.top) {
        switch (dir) {
            case kArrowUp:
                MoveToEx(dc, rc.left, rc.bottom - 1, nullptr), LineTo(dc, rc.right, rc.bottom - 1), --rc.bottom;
                break;
            case kArrowDown:
                MoveToEx(dc, rc.left, rc.top, nullptr), LineTo(dc, rc.right, rc.top), ++rc.top;
                break;
            case kArrowLeft:
                MoveToEx(dc, rc.right - 1, rc.top, nullptr), LineTo(dc, rc.right - 1, rc.bottom), --rc.right;
                break;
            case kArrowRight:
                MoveToEx(dc, rc.left, rc.top, nullptr), LineTo(dc, rc.left, rc.bottom), ++rc.left;
                break;
        }
        if (vertical) ++rc.left, --rc.right;
        else ++rc.top, --rc.bottom;
    }
    ReleasePen(dc);
}

// ---- the off-screen bitmap holder ------------------------------------------------
void CMemoryBitmap::Init() {
    m_width = m_height = 0;
    m_hwnd = nullptr;
    m_windowDC = m_memDC = nullptr;
    m_loaded = m_created = nullptr;
    m_old = nullptr;
}

void CMemoryBitmap::Release() {
    if (m_memDC && m_old) SelectObject(m_memDC, m_old);
    if (m_created) DeleteObject(m_created);
    if (m_memDC) DeleteDC(m_memDC);
    if (m_loaded) DeleteObject(m_loaded);
    if (m_windowDC) ReleaseDC(m_hwnd, m_windowDC);
    Init();
}

int CMemoryBitmap::AttachDC(HDC dc) {
    if (!dc) return 0;
    if (m_memDC) {
        if (m_old) SelectObject(m_memDC, m_old);
        DeleteDC(m_memDC);
        m_memDC = nullptr, m_old = nullptr;
    }
    if (m_loaded) GetBitmapSize(m_loaded, &m_width, &m_height);
    m_memDC = CreateCompatibleDC(dc);
    return m_memDC ? 1 : 0;
}

int CMemoryBitmap::AttachWindow(HWND hwnd) {
    if (!hwnd) return 0;
    if (!m_windowDC) {
        m_windowDC = GetDC(hwnd);
        m_hwnd = hwnd;
    }
    if (!m_windowDC || !AttachDC(m_windowDC)) {
        Release();
        return 0;
    }
    return 1;
}

int CMemoryBitmap::CreateForDC(HDC dc, int width, int height) {
    if (!dc || width <= 0 || height <= 0) return 0;
    if (!m_memDC && !AttachDC(dc)) return 0;
    m_created = CreateCompatibleBitmap(dc, width, height);
    if (!m_created) {
        Release();
        return 0;
    }
    m_width = width, m_height = height;
    HGDIOBJ old = SelectObject(m_memDC, m_created);
    if (!m_old) m_old = old;
    return 1;
}

int CMemoryBitmap::CreateForWindow(HWND hwnd, int width, int height) {
    if (!AttachWindow(hwnd)) return 0;
    return CreateForDC(m_windowDC, width, height);
}

int CMemoryBitmap::KeepBitmap(HDC dc, HBITMAP bitmap) {
    if (!bitmap || (!m_memDC && !AttachDC(dc))) {
        if (bitmap) DeleteObject(bitmap);
        Release();
        return 0;
    }
    m_loaded = bitmap;
    GetBitmapSize(bitmap, &m_width, &m_height);
    HGDIOBJ old = SelectObject(m_memDC, bitmap);
    if (!m_old) m_old = old;
    return 1;
}

int CMemoryBitmap::SelectBitmapForDC(HDC dc, HBITMAP bitmap) { return dc ? KeepBitmap(dc, bitmap) : 0; }
int CMemoryBitmap::SelectBitmapForWindow(HWND hwnd, HBITMAP bitmap) {
    return AttachWindow(hwnd) ? KeepBitmap(m_windowDC, bitmap) : 0;
}
int CMemoryBitmap::LoadResourceBitmapForDC(HDC dc, const WCHAR* name) {
    return dc && name ? KeepBitmap(dc, LoadBitmap(FrameworkInstance(), name)) : 0;
}
int CMemoryBitmap::LoadResourceBitmapForWindow(HWND hwnd, const WCHAR* name) {
    return name && AttachWindow(hwnd) ? KeepBitmap(m_windowDC, LoadBitmap(FrameworkInstance(), name)) : 0;
}
int CMemoryBitmap::LoadBitmapFileForDC(HDC dc, const WCHAR* path) {
    return dc && path ? KeepBitmap(dc, SHLoadDIBitmap(path)) : 0;
}
int CMemoryBitmap::LoadBitmapFileForWindow(HWND hwnd, const WCHAR* path) {
    return path && AttachWindow(hwnd) ? KeepBitmap(m_windowDC, SHLoadDIBitmap(path)) : 0;
}

// ---- free helpers --------------------------------------------------------------------
void GetBitmapSize(HBITMAP bitmap, int* width, int* height) {
    BITMAP bm{};
    if (!bitmap || !GetObject(bitmap, sizeof bm, &bm)) bm.bmWidth = bm.bmHeight = 0;
    if (width) *width = int(bm.bmWidth);
    if (height) *height = int(bm.bmHeight);
}

void GetBitmapRect(HBITMAP bitmap, RECT* rc) {
    int w = 0, h = 0;
    GetBitmapSize(bitmap, &w, &h);
    SetRect(rc, 0, 0, w, h);
}

void BlitMemoryBitmap(const CMemoryBitmap& holder, HDC dc, const RECT* rc, DWORD rop) {
    if (!dc || !holder.m_memDC) return;
    RECT r = rc ? *rc : RECT{0, 0, holder.m_width, holder.m_height};
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, holder.m_memDC, 0, 0, rop);
}

void BlitToRect(HDC dc, HDC src, const RECT& rc, int sx, int sy, DWORD rop) {
    // The rectangle is left, top, width, height.
    if (dc && src) BitBlt(dc, rc.left, rc.top, rc.right, rc.bottom, src, sx, sy, rop);
}

void TileMemoryBitmap(const CMemoryBitmap& holder, HDC dc, const RECT* rc) {
    if (!dc || !holder.m_memDC || holder.m_width <= 0 || holder.m_height <= 0) return;
    RECT r = rc ? *rc : RECT{0, 0, holder.m_width, holder.m_height};
    for (int y = r.top; y < r.bottom; y += holder.m_height)
        for (int x = r.left; x < r.right; x += holder.m_width)
            BitBlt(dc, x, y, std::min(holder.m_width, int(r.right) - x), std::min(holder.m_height, int(r.bottom) - y),
                   holder.m_memDC, 0, 0, SRCCOPY);
}

void TileBitmapHandle(HWND hwnd, HBITMAP bitmap) {
    if (!hwnd || !bitmap) return;
    HDC dc = GetDC(hwnd);
    if (!dc) return;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bitmap);
    CMemoryBitmap view;
    view.m_memDC = mem;
    GetBitmapSize(bitmap, &view.m_width, &view.m_height);
    RECT rc;
    ::GetClientRect(hwnd, &rc);
    TileMemoryBitmap(view, dc, &rc);
    view.m_memDC = nullptr;  // not the holder's to free
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(hwnd, dc);
}

void TileResourceBitmap(HWND hwnd, const WCHAR* name) {
    HBITMAP b = name ? LoadBitmap(FrameworkInstance(), name) : nullptr;
    if (!b) return;
    TileBitmapHandle(hwnd, b);
    DeleteObject(b);
}

int MakeKeyMask(CMemoryBitmap& holder, HDC dc, const RECT& rc, COLORREF key) {
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    if (!dc || w <= 0 || h <= 0) return 0;
    if (!holder.m_created && !holder.CreateForDC(dc, w, h)) return 0;
    HDC m = holder.m_memDC;
    BitBlt(m, 0, 0, w, h, dc, rc.left, rc.top, SRCCOPY);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((GetPixel(m, x, y) & 0xFFFFFF) != (key & 0xFFFFFF)) SetPixel(m, x, y, 0xFFFFFF);
    return 1;
}

namespace {

// Copies source (w x h in its DC) to dc at (l, t) with black as the
// transparent colour, through a saved background, a mask and the inverted
// source, as raster operations alone can.
void TransparentFromDC(HDC dc, HDC src, int sw, int sh, int l, int t, int r, int b) {
    int w = std::min(sw, r - l), h = std::min(sh, b - t);
    if (!dc || !src || w <= 0 || h <= 0) return;
    CMemoryBitmap back, mask, inv;
    if (!back.CreateForDC(dc, w, h) || !mask.CreateForDC(dc, w, h) || !inv.CreateForDC(dc, w, h)) return;
    BitBlt(back.m_memDC, 0, 0, w, h, dc, l, t, SRCCOPY);
    BitBlt(mask.m_memDC, 0, 0, w, h, src, 0, 0, SRCCOPY);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((GetPixel(mask.m_memDC, x, y) & 0xFFFFFF) != 0) SetPixel(mask.m_memDC, x, y, 0xFFFFFF);
    BitBlt(inv.m_memDC, 0, 0, w, h, mask.m_memDC, 0, 0, SRCCOPY);
    BitBlt(inv.m_memDC, 0, 0, w, h, src, 0, 0, SRCINVERT);
    BitBlt(back.m_memDC, 0, 0, w, h, mask.m_memDC, 0, 0, SRCPAINT);
    BitBlt(back.m_memDC, 0, 0, w, h, inv.m_memDC, 0, 0, SRCINVERT);
    BitBlt(dc, l, t, w, h, back.m_memDC, 0, 0, SRCCOPY);
}

}  // namespace

void TransparentBlit(HDC dc, HBITMAP bitmap, int l, int t, int r, int b) {
    if (!dc || !bitmap) return;
    int w = 0, h = 0;
    GetBitmapSize(bitmap, &w, &h);
    HDC src = CreateCompatibleDC(dc);
    if (!src) return;
    HGDIOBJ old = SelectObject(src, bitmap);
    TransparentFromDC(dc, src, w, h, l, t, r, b);
    SelectObject(src, old);
    DeleteDC(src);
}

void TransparentBlitResource(HDC dc, const WCHAR* name, int l, int t, int r, int b) {
    HBITMAP bmp = name ? LoadBitmap(FrameworkInstance(), name) : nullptr;
    if (!bmp) return;
    TransparentBlit(dc, bmp, l, t, r, b);
    DeleteObject(bmp);
}

void TransparentBlitHolder(const CMemoryBitmap& holder, HDC dc, const RECT& rc) {
    TransparentFromDC(dc, holder.m_memDC, holder.m_width, holder.m_height, rc.left, rc.top, rc.right, rc.bottom);
}

void DrawBitmapCentred(HDC dc, const RECT& rc, const WCHAR* name) {
    HBITMAP bmp = name ? LoadBitmap(FrameworkInstance(), name) : nullptr;
    if (!bmp) return;
    int w = 0, h = 0;
    GetBitmapSize(bmp, &w, &h);
    int l = rc.left + std::max(0, int(rc.right - rc.left - w) / 2);
    int t = rc.top + std::max(0, int(rc.bottom - rc.top - h) / 2);
    TransparentBlit(dc, bmp, l, t, rc.right, rc.bottom);
    DeleteObject(bmp);
}

}  // namespace talk
