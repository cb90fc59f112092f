// The drawing surface of the programs: one software back buffer of the
// screen's size (480 x 234, 32 bits, 0x00RRGGBB), drawn on by every painter
// and shown with Flip. Colours passed in are COLORREF (0x00BBGGRR);
// coordinates are screen pixels. Everything drawn is clipped to the active
// rectangle.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "../base/ce_types.h"

// The pixels that bitmaps are bound to (what CDxDraw::GetDraw gives).
struct CDxSurface {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // width * height, rows top first
    RECT active{};                 // the clip of every drawing call
};

class CE_API CDxDraw {
public:
    CDxDraw();
    virtual ~CDxDraw();
    CDxDraw(const CDxDraw&) = delete;
    CDxDraw& operator=(const CDxDraw&) = delete;

    // Binds the surface to the window whose screen area Flip shows it in.
    BOOL Initial(HWND hwnd);
    CDxSurface* GetDraw() { return &m_surface; }
    HWND GetWindow() const { return m_hwnd; }

    // Null: the whole surface again.
    void SetActiveRect(const RECT* rc);
    RECT GetActiveRect() const { return m_surface.active; }

    // blend 0 is solid; otherwise the share of what lies below that shows
    // through (0.6: mostly the old picture).
    void FillRect(const RECT* rc, COLORREF color, double blend);
    void DrawLine(int x1, int y1, int x2, int y2, COLORREF color);
    // step pixels drawn, step pixels left out, along the line.
    void DrawDotLine(int x1, int y1, int x2, int y2, int step, COLORREF color);
    void DrawPolyLine(const POINT* pts, int count, COLORREF color);
    void DrawAntiAliasLine(int x1, int y1, int x2, int y2, COLORREF color);
    // The outline of the ellipse that fits the rectangle.
    void DrawAntiAliasEllipse(const RECT* rc, COLORREF color);
    void FillConvexPolygon(const POINT* pts, int count, COLORREF color, double blend);
    // Any simple polygon (crossing edges fill by the even-odd rule).
    void FillAnyPolygon(const POINT* pts, int count, COLORREF color);

    // Big5 text in size class 1..5 with its top-left at (x, y). Text_Type 1:
    // plain in color; 2: in color with a one-pixel outline in color2.
    // Bytes that are not valid Big5 are left out.
    void DrawStr(const char* text, int size, int x, int y, int textType, COLORREF color, COLORREF color2);
    // Where DrawStr must start so that the text sits in rc: alignment 0 at
    // the left, 1 centred, 2 at the right; always centred from top to bottom.
    POINT CalculateRt(const char* text, int size, RECT rc, int alignment);
    // Width and height of a text in a size class.
    SIZE GetStrSize(const char* text, int size);
    // The same for Big5 held as bytes.
    void DrawStr(const unsigned char* text, int size, int x, int y, int textType, COLORREF color, COLORREF color2) {
        DrawStr(reinterpret_cast<const char*>(text), size, x, y, textType, color, color2);
    }
    POINT CalculateRt(const unsigned char* text, int size, RECT rc, int alignment) {
        return CalculateRt(reinterpret_cast<const char*>(text), size, rc, alignment);
    }
    SIZE GetStrSize(const unsigned char* text, int size) { return GetStrSize(reinterpret_cast<const char*>(text), size); }
    // The em height in pixels of a size class.
    static int SizeClassPixels(int size);

    // Shows the rectangle (null: all) of the surface on the screen, in the
    // window's screen area. The two numbers are accepted and not needed.
    void Flip(const RECT* rc, int flags, int wait);

    // A copy of what the surface holds at a point (0x00RRGGBB), for tests.
    uint32_t PixelAt(int x, int y) const;

private:
    CDxSurface m_surface;
    HWND m_hwnd = nullptr;
};

// The part of a bitmap that binds it to a surface.
class CE_API CShape {
public:
    CShape() = default;
    virtual ~CShape() = default;
    void Initial(CDxSurface* surface) { m_pSurface = surface; }
    CDxSurface* GetSurface() const { return m_pSurface; }

protected:
    CDxSurface* m_pSurface = nullptr;
};

class CE_API CReBitmap : public CShape {
public:
    CReBitmap() = default;
    ~CReBitmap() override = default;

    // A bitmap resource of a module by name (case does not matter). A load
    // that fails leaves the bitmap empty: it then draws nothing.
    BOOL LoadBmp(HINSTANCE inst, LPCWSTR name);
    // A copy of the pixels of a GDI bitmap.
    BOOL LoadBmp(HBITMAP bmp);
    void Release();
    bool IsLoaded() const { return m_width > 0; }

    // Draws the bitmap with its top-left at (x, y); pixels of the key colour
    // are left out.
    void MaskBitBlt(int x, int y, COLORREF key);
    // The same, see-through: alpha is the share of what lies below.
    void TransparentBitBltwithMask(int x, int y, double alpha, COLORREF key);
    // Plain copy.
    void BitBlt(int x, int y);
    SIZE GetBmpSize() const { return SIZE{m_width, m_height}; }
    const std::vector<uint32_t>& Pixels() const { return m_pixels; }

private:
    void Blit(int x, int y, bool keyed, uint32_t key, int keepBelow256);
    int m_width = 0, m_height = 0;
    std::vector<uint32_t> m_pixels;
    std::u16string m_name;
};

namespace ce::drawkit {
// Tests may follow the calls made on every surface: bitmap loads, blits,
// texts and flips, one line each ("Flip 0 0 480 234"). Null stops it.
CE_API void SetCallLog(std::function<void(const std::string&)> log);
// Big5 bytes to code points as DrawStr reads them (invalid bytes left out).
CE_API std::u32string DecodeBig5(const char* text);

// Every drawing call of every surface with its arguments, for a benchmark
// that replays a real frame on another library. Null stops it.
struct DrawCall {
    enum Kind { kActiveRect, kFillRect, kLine, kDotLine, kPolyLine, kAALine, kAAEllipse, kConvex, kAnyPolygon, kText,
                kBlit, kFlip };
    Kind kind;
    std::vector<POINT> pts;  // lines, polylines and polygons
    RECT rc{};               // rectangles, the ellipse's box, a blit's box (keyed: 1 in `type`)
    COLORREF color = 0, color2 = 0;
    double blend = 0;  // fills; a blit's share of what lies below
    int size = 0, type = 0, step = 0;
    std::string text;  // Big5
};
CE_API void SetCallRecorder(std::function<void(const DrawCall&)> recorder);
}  // namespace ce::drawkit
