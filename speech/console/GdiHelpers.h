// The drawing kit of the console's windows: an off-screen bitmap holder,
// plain, tiled and transparent bitmap copies, and bitmap sizes.
#pragma once

#include "window/ce_window.h"

namespace talk {

class CTextPainter;

class CMemoryBitmap {
public:
    CMemoryBitmap() { Init(); }
    ~CMemoryBitmap() { Release(); }
    CMemoryBitmap(const CMemoryBitmap&) = delete;
    CMemoryBitmap& operator=(const CMemoryBitmap&) = delete;

    void Init();
    int AttachDC(HDC dc);
    int AttachWindow(HWND hwnd);
    int CreateForDC(HDC dc, int width, int height);
    int CreateForWindow(HWND hwnd, int width, int height);
    int SelectBitmapForDC(HDC dc, HBITMAP bitmap);
    int SelectBitmapForWindow(HWND hwnd, HBITMAP bitmap);
    int LoadResourceBitmapForDC(HDC dc, const WCHAR* name);
    int LoadResourceBitmapForWindow(HWND hwnd, const WCHAR* name);
    int LoadBitmapFileForDC(HDC dc, const WCHAR* path);
    int LoadBitmapFileForWindow(HWND hwnd, const WCHAR* path);
    void Release();
    HDC GetMemoryDC() const { return m_memDC; }
    HBITMAP GetBitmap() const { return m_loaded; }

    int m_width = 0, m_height = 0;
    HWND m_hwnd = nullptr;
    HDC m_windowDC = nullptr;
    HDC m_memDC = nullptr;
    HBITMAP m_loaded = nullptr;
    HBITMAP m_created = nullptr;
    HGDIOBJ m_old = nullptr;

private:
    int KeepBitmap(HDC dc, HBITMAP bitmap);
};

void GetBitmapSize(HBITMAP bitmap, int* width, int* height);
void GetBitmapRect(HBITMAP bitmap, RECT* rc);
void BlitMemoryBitmap(const CMemoryBitmap& holder, HDC dc, const RECT* rc, DWORD rop);
void BlitToRect(HDC dc, HDC src, const RECT& rc, int sx, int sy, DWORD rop);
void TileMemoryBitmap(const CMemoryBitmap& holder, HDC dc, const RECT* rc);
void TileResourceBitmap(HWND hwnd, const WCHAR* name);
void TileBitmapHandle(HWND hwnd, HBITMAP bitmap);
// Copies the area into the holder; every pixel not of the key colour turns white.
int MakeKeyMask(CMemoryBitmap& holder, HDC dc, const RECT& rc, COLORREF key);
// Black is the transparent colour.
void TransparentBlit(HDC dc, HBITMAP bitmap, int l, int t, int r, int b);
void TransparentBlitResource(HDC dc, const WCHAR* name, int l, int t, int r, int b);
void TransparentBlitHolder(const CMemoryBitmap& holder, HDC dc, const RECT& rc);
// The named bitmap centred in the rectangle (cut to it), drawn transparent.
void DrawBitmapCentred(HDC dc, const RECT& rc, const WCHAR* name);

}  // namespace talk
