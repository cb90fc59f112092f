// The speech library's window framework: one base window class whose
// objects own a system window, and one shared window procedure that routes
// each message to the object that owns the window.
#pragma once

#include "PtrArray.h"
#include "base/ce_types.h"
#include "window/ce_window.h"

namespace talk {

// Sent with the receiver's own handle in wParam and a CWndBase pointer in lParam. A message whose
// handle does not match is not acted on.
inline constexpr UINT kMsgAddChild = WM_USER + 1;
// Same form as kMsgAddChild, with a CDrawPart pointer in lParam.
inline constexpr UINT kMsgAddPart = WM_USER + 2;
// Marks a WM_COMMAND as coming from a part. The unsigned literal is not sign-extended where LPARAM
// has 64 bits, so senders should use this constant, not a signed int of the same bits.
inline constexpr LPARAM kPartCommand = LPARAM(0xF0F0F0F0u);
// Reserved in every window: a WM_TIMER with this id destroys the window, so derived classes need
// other ids for their own timers.
inline constexpr UINT_PTR kAutoCloseTimer = 4;

COLORREF ColorFromIndex(int index);

// A part draws inside its owner's window and takes its mouse messages first.
class CDrawPart {
public:
    virtual ~CDrawPart() = default;
    // Decides which window's mouse messages the part gets, and whether OnDestroy drops it from the
    // list.
    virtual HWND GetOwnerHwnd() = 0;
    // Non-zero means handled and ends the search through the parts.
    virtual int OnMouseMessage(UINT msg, LPARAM pos) = 0;
    // The caption is null when called from CWndBase::PaintParts.
    virtual void Paint(const WCHAR* caption) = 0;
};

// Belongs to one PrepareWindowDC and RestoreWindowDC pair. modeSet tells whether oldMode holds a
// mode to put back.
struct PaintRecord {
    HDC dc = nullptr;
    HGDIOBJ oldFont = nullptr;
    bool modeSet = false;
    int oldMode = 0;
};

class CDrawSurface {
public:
    virtual ~CDrawSurface() = default;
    // A non-null result takes precedence over every other DC in AcquireWindowDC.
    virtual HDC GetOffscreenDC() { return nullptr; }  // slot 0
    HDC AcquireWindowDC(HWND hwnd);
    void ReleaseWindowDC(HWND hwnd);
    // The painting family of the console's windows (GdiHelpers.cpp).
    HDC BeginNestedDC(HWND hwnd);
    void EndNestedDC(HWND hwnd);
    HDC BeginOffscreenPaint(HWND hwnd);
    void EndOffscreenPaint(HWND hwnd);
    void SelectPen(HDC dc, int colorIndex, int width);
    void ReleasePen(HDC dc);
    void SelectBrush(HDC dc, DWORD colors);
    void ReleaseBrush(HDC dc);
    void FillWindowBrush(HWND hwnd, DWORD colors);
    void DrawRectangle(HDC dc, int l, int t, int r, int b, DWORD colors);
    void DrawRectangle(HWND hwnd, int l, int t, int r, int b, DWORD colors);
    void DrawHLine(HDC dc, int x1, int x2, int y, int colorIndex);
    void DrawVLine(HDC dc, int x, int y1, int y2, int colorIndex);
    void DrawRaisedEdge(HDC dc, const RECT& rc);
    void DrawSunkenEdge(HDC dc, const RECT& rc);
    void DrawDoubleFrame(HDC dc, const RECT& rc);
    enum ArrowDirection { kArrowUp, kArrowDown, kArrowLeft, kArrowRight };
    void DrawArrow(HDC dc, RECT rc, ArrowDirection dir, int colorIndex);

    HDC m_windowDC = nullptr;
    // Set from outside to redirect drawing; the first non-null entry is used. ReleaseWindowDC does
    // not release them, so they remain the supplier's.
    HDC m_suppliedDC[2] = {nullptr, nullptr};
    // Off-screen painting: memory DC, its bitmap, the bitmap it held, uses.
    HDC m_offDC = nullptr;
    HBITMAP m_offBitmap = nullptr;
    HGDIOBJ m_offOld = nullptr;
    int m_offUses = 0;
    // Number of AcquireWindowDC calls that still hold m_windowDC; the DC is released when it falls
    // to 0.
    int m_dcUses = 0;
    int m_nestUses = 0;
    HDC m_nestDC = nullptr;
    HPEN m_pen = nullptr;
    HGDIOBJ m_oldPen = nullptr;
    HBRUSH m_brush = nullptr;
    HGDIOBJ m_oldBrush = nullptr;
};

class CFontHolder {
public:
    virtual ~CFontHolder();
    // Override to choose another font; CreateWindowFont derives the cell size from the result.
    virtual void GetLogFont(LOGFONT* lf);
    virtual HWND GetHwnd() = 0;
    void CreateWindowFont(HDC dc);
    int GetCellWidth() const { return m_cellWidth; }
    int GetCellHeight() const { return m_cellHeight; }
    // Owned here: replaced by CreateWindowFont and deleted by the destructor.
    HFONT m_font = nullptr;
    // In pixels. Until a font has been measured, a cell is a single pixel.
    int m_cellWidth = 1, m_cellHeight = 1;
};

class CTextPainter : public CDrawSurface, public CFontHolder {
public:
    HDC PrepareWindowDC(HWND hwnd, PaintRecord& rec, int bkMode);
    void RestoreWindowDC(HWND hwnd, PaintRecord& rec);
    virtual void DrawTextAtCell(HDC dc, int col, int row, const WCHAR* text, DWORD colors);      // 1
    virtual void DrawTextInRect(HDC dc, const RECT& rc, const WCHAR* text, DWORD colors, UINT fmt);  // 2
    virtual void DrawTextShadowed(HDC dc, int l, int t, int r, int b, const WCHAR* text, DWORD colors,
                                  bool fill, UINT fmt);                                          // 3
    virtual void DrawTextSunken(HDC dc, int l, int t, int r, int b, const WCHAR* text, DWORD colors,
                                bool fill, UINT fmt);                                            // 4
    virtual void DrawTextByCells(HDC dc, const RECT& rc, const WCHAR* text, DWORD colors, UINT fmt);  // 5
    // Pixels that DrawTextAtCell adds above the text of a row.
    virtual int GetTextTopMargin() { return 0; }                                                // 6
    POINT PointToCell(int x, int y) const;
};

class CWndBase : public CTextPainter {
public:
    CWndBase();
    ~CWndBase() override;

    // An override must pass WM_CREATE on to MainWndProc, or the object is not added to
    // LiveWindows.
    virtual WNDPROC GetWndProc();                    // 7
    virtual int GetX() { return m_x; }               // 8
    virtual int GetY() { return m_y; }               // 9
    virtual int GetWidth() { return 200; }           // 10
    // Without caption and frame, which MoveTo adds according to the style.
    virtual int GetHeight() { return 200; }          // 11
    virtual const WCHAR* GetTitle() { return u"MyApp"; }      // 12
    // Registration goes by this name, so a class with another procedure or background brush needs
    // a name of its own.
    virtual const WCHAR* GetClassName() { return u"MyApp"; }  // 13
    virtual UINT GetShowFlags() { return SWP_SHOWWINDOW; }    // 14
    virtual DWORD GetStyle() { return WS_CAPTION | WS_SYSMENU; }  // 15
    virtual HBRUSH GetBackgroundBrush() { return static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)); }  // 16
    // An override must call this version too, or the object stays listed with a dead handle and
    // DoModal does not end.
    virtual void OnDestroy();                        // 17
    virtual void DrawFrame();                        // 18
    virtual void OnKey(WPARAM key);                  // 19
    virtual void OnDrawItem(WPARAM, LPARAM) {}       // 20
    virtual void OnPaint(HDC) {}                     // 21
    virtual void PaintParts();                       // 22
    virtual void OnCreate() {}                       // 23
    // Also called with kAutoCloseTimer just before the window is destroyed.
    virtual void OnTimer(UINT_PTR) {}                // 24
    virtual void OnCommand(WPARAM) {}                // 25
    virtual void OnMove(int, int) {}                 // 26
    virtual void OnMouseWheel(HWND, WPARAM) {}       // 27
    // Passed to CreateWindowEx as the menu handle; for a child window Win32 reads it as the
    // control's id.
    virtual UINT_PTR GetMenuOrId() { return 0; }     // 28
    // Gets the mouse messages that no part took. Non-zero keeps them from DefWindowProc.
    virtual int OnMouse(UINT, LPARAM) { return 0; }  // 29
    virtual LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);  // 30
    // Returns 1 on success or when the window already exists, and 0 when creation fails.
    virtual int Create(CWndBase* parent, int centre, int topmost);       // 31

    HWND GetHwnd() override { return m_hwnd; }
    int CreateWindowObject(HINSTANCE inst, CWndBase* parent);
    int CreateAt(int x, int y, CWndBase* parent, int topmost);
    int AttachOrCreate(HWND hwnd, int topmost);
    POINT CentreInParent(CWndBase* parent);
    void CentreAndMove(CWndBase* parent);
    void MoveTo(int x, int y);
    int GetFrameHeight();
    void GetClientRect(RECT* rc);
    int MessageBox(const WCHAR* text, const WCHAR* caption, UINT flags);
    // The timeout is in milliseconds, and -1 means no automatic close. The result is 0 however the
    // loop ended.
    int DoModal(int quitAfter, int timeout);
    CWndList& Children() { return m_children; }
    CPartList& Parts() { return m_parts; }
    bool InModalLoop() const { return m_modal != 0; }

    // Null before creation and again after OnDestroy; many methods test it to see whether there is
    // a window.
    HWND m_hwnd = nullptr;
    // Relative to the parent's client area when there is a parent, otherwise to the screen.
    int m_x = 0, m_y = 0;
    // Text colour index in the low word, background in the high word: here 4, black, on 61, which
    // has no case and so is light grey.
    DWORD m_colors = 0x003D0004;
    int m_topmost = 0;
    int m_modal = 0;
    // Not owned. Whichever of the two goes first clears the link, so neither keeps a stale
    // pointer.
    CWndBase* m_parent = nullptr;

private:
    CWndList m_children;
    CPartList m_parts;
};

// The list of every bound window object, and the framework's globals.
CWndList& LiveWindows();
HINSTANCE FrameworkInstance();
int RegisterWndClass(const WCHAR* name, WNDPROC proc, HBRUSH brush);
void DestroyAllWindows();
LRESULT MainWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
void FillRectWithColor(HDC dc, const RECT& rc, DWORD colors);
// The vertical shade of a decorated part: from a base colour of the style,
// darker by 1 a row above the middle row (or midRow) and by 3 below it.
void DrawDecoration(HDC dc, const RECT& rc, int style, int midRow = -1);
void DrawWindowFrame(HWND hwnd, DWORD colors);

}  // namespace talk
