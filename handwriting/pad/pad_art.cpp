// The pad's pictures. They are drawn with GDI when the pad first needs them
// and kept as ordinary bitmap resources of the pad's module (8-bit background
// and OK/Cancel faces, 4-bit candidate and key faces), so that the buttons
// load them by number as they load any resource.
#include <cstring>
#include <mutex>
#include <vector>

#include "base/ce_module.h"
#include "pad_button.h"
#include "window/ce_dib.h"

namespace penpad {

HINSTANCE PadResources() { return CE_THIS_MODULE; }

namespace {

struct Rgb {
    uint8_t r, g, b;
};

Rgb Split(uint32_t p) { return {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)}; }

int Dist(Rgb a, Rgb b) {
    int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr * 3 + dg * dg * 4 + db * db * 2;
}

std::vector<Rgb> Palette(int bpp) {
    std::vector<Rgb> pal;
    if (bpp == 4) {
        static const uint32_t vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                         0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                         0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
        for (uint32_t c : vga) pal.push_back(Split(c));
        return pal;
    }
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) pal.push_back({uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51)});
    for (int i = 0; i < 40; ++i) {
        uint8_t v = uint8_t(i * 255 / 39);
        pal.push_back({v, v, v});
    }
    return pal;
}

// Bitmap-resource bytes (header, colour table, bottom-up rows) of pixels.
std::vector<uint8_t> Encode(int w, int h, const std::vector<uint32_t>& px, int bpp) {
    std::vector<Rgb> pal = Palette(bpp);
    size_t stride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
    std::vector<uint8_t> out(40 + pal.size() * 4 + stride * h, 0);
    auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i)); };
    auto put16 = [&](size_t at, uint16_t v) { out[at] = uint8_t(v); out[at + 1] = uint8_t(v >> 8); };
    put32(0, 40);
    put32(4, static_cast<uint32_t>(w));
    put32(8, static_cast<uint32_t>(h));
    put16(12, 1);
    put16(14, static_cast<uint16_t>(bpp));
    put32(16, 0);  // BI_RGB
    put32(20, static_cast<uint32_t>(stride * h));
    put32(32, static_cast<uint32_t>(pal.size()));
    for (size_t i = 0; i < pal.size(); ++i) {
        out[40 + 4 * i] = pal[i].b;
        out[41 + 4 * i] = pal[i].g;
        out[42 + 4 * i] = pal[i].r;
    }
    size_t bits = 40 + pal.size() * 4;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = out.data() + bits + stride * static_cast<size_t>(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            Rgb c = Split(px[static_cast<size_t>(y) * w + x]);
            int best = 0, bestD = 1 << 30;
            for (size_t i = 0; i < pal.size(); ++i) {
                int d = Dist(c, pal[i]);
                if (d < bestD) bestD = d, best = static_cast<int>(i);
            }
            if (bpp == 8) row[x] = uint8_t(best);
            else row[x / 2] |= uint8_t(x % 2 ? best : best << 4);
        }
    }
    return out;
}

// A GDI canvas whose pixels become one picture.
class Canvas {
public:
    Canvas(int w, int h) : w_(w), h_(h) {
        dc_ = CreateCompatibleDC(nullptr);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bmp_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        old_ = SelectObject(dc_, bmp_);
    }
    ~Canvas() {
        SelectObject(dc_, old_);
        DeleteObject(bmp_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    void Fill(int l, int t, int r, int b, COLORREF c) {
        RECT rc{l, t, r, b};
        HBRUSH br = CreateSolidBrush(c);
        FillRect(dc_, &rc, br);
        DeleteObject(br);
    }
    void Line(int x0, int y0, int x1, int y1, COLORREF c) {
        HPEN p = CreatePen(PS_SOLID, 1, c);
        HGDIOBJ o = SelectObject(dc_, p);
        MoveToEx(dc_, x0, y0, nullptr);
        LineTo(dc_, x1, y1);
        SelectObject(dc_, o);
        DeleteObject(p);
    }
    // Raised (or, pressed, sunken) two-pixel bevel around the whole canvas.
    void Bevel(bool sunken, COLORREF light, COLORREF dark) {
        COLORREF tl = sunken ? dark : light, br = sunken ? light : dark;
        for (int i = 0; i < 2; ++i) {
            Line(i, h_ - 1 - i, i, i, tl);
            Line(i, i, w_ - 1 - i, i, tl);
            Line(w_ - 1 - i, i, w_ - 1 - i, h_ - 1 - i, br);
            Line(w_ - 1 - i, h_ - 1 - i, i, h_ - 1 - i, br);
        }
    }
    // Normal weight: the faces are small and bold strokes run together.
    void Text(const WCHAR* s, int height, COLORREF c, int dx = 0, int dy = 0) {
        HFONT f = CreateFont(height, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 1, 0, u"System");
        HGDIOBJ o = SelectObject(dc_, f);
        SetBkMode(dc_, TRANSPARENT);
        SetTextColor(dc_, c);
        RECT rc{dx, dy, w_ + dx, h_ + dy};
        DrawText(dc_, s, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectObject(dc_, o);
        DeleteObject(f);
    }
    void Register(UINT id, int bpp) {
        int w = 0, h = 0;
        std::vector<uint32_t> px;
        if (!ce::gdi::BitmapPixels(bmp_, &w, &h, &px) || w != w_ || h != h_) return;
        Store().push_back(Encode(w, h, px, bpp));
        auto& data = Store().back();
        ce::RegisterResource(PadResources(), RT_BITMAP, MAKEINTRESOURCE(id), data.data(), data.size());
    }

private:
    static std::vector<std::vector<uint8_t>>& Store() {
        // Resources must outlive every lookup: they stay for the process.
        static auto* s = new std::vector<std::vector<uint8_t>>;
        return *s;
    }
    int w_, h_;
    HDC dc_;
    HBITMAP bmp_;
    HGDIOBJ old_;
};

COLORREF Mix(COLORREF a, COLORREF b, int t, int n) {
    auto m = [&](int sa, int sb) { return (sa * (n - t) + sb * t) / n; };
    return RGB(m(GetRValue(a), GetRValue(b)), m(GetGValue(a), GetGValue(b)), m(GetBValue(a), GetBValue(b)));
}

void DrawBackground() {
    Canvas c(480, 234);
    for (int y = 0; y < 234; ++y) c.Fill(0, y, 480, y + 1, Mix(RGB(0xDC, 0xE6, 0xF2), RGB(0x9C, 0xB4, 0xD0), y, 233));
    // The panel that holds the edit box and the buttons.
    c.Fill(240, 5, 460, 232, RGB(0xB8, 0xC8, 0xDC));
    c.Line(240, 231, 240, 5, RGB(0xFF, 0xFF, 0xFF));
    c.Line(240, 5, 460, 5, RGB(0xFF, 0xFF, 0xFF));
    c.Line(460, 5, 460, 232, RGB(0x60, 0x70, 0x88));
    c.Register(130, 8);
}

void DrawFace(UINT id, int w, int h, int bpp, COLORREF face, bool sunken, const WCHAR* label, int textHeight,
              COLORREF ink) {
    Canvas c(w, h);
    // Sixteen colours show no gradient: the small faces are flat.
    for (int y = 0; y < h; ++y)
        c.Fill(0, y, w, y + 1,
               sunken ? Mix(face, RGB(0, 0, 0), 1, 6)
                      : bpp == 4 ? face : Mix(RGB(255, 255, 255), face, 1 + y, h + 1));
    c.Bevel(sunken, RGB(255, 255, 255), RGB(0x40, 0x40, 0x40));
    if (label) c.Text(label, textHeight, ink, sunken ? 1 : 0, sunken ? 1 : 0);
    c.Register(id, bpp);
}

}  // namespace

void RegisterPadPictures() {
    static std::once_flag once;
    std::call_once(once, [] {
        DrawBackground();
        const COLORREF white = RGB(255, 255, 255);
        DrawFace(199, 105, 40, 8, RGB(0xC8, 0xC8, 0xC8), false, u"確定", 24, RGB(0x80, 0x80, 0x80));
        DrawFace(200, 105, 40, 8, RGB(0x2E, 0x8B, 0x46), false, u"確定", 24, white);
        DrawFace(201, 105, 40, 8, RGB(0x2E, 0x8B, 0x46), true, u"確定", 24, white);
        DrawFace(202, 105, 40, 8, RGB(0xB8, 0x40, 0x30), false, u"取消", 24, white);
        DrawFace(203, 105, 40, 8, RGB(0xB8, 0x40, 0x30), true, u"取消", 24, white);
        DrawFace(204, 43, 43, 4, RGB(0xFF, 0xFF, 0xFF), false, nullptr, 0, 0);
        DrawFace(205, 43, 43, 4, RGB(0xC0, 0xC0, 0xC0), true, nullptr, 0, 0);
        static const WCHAR* const keys[5] = {u"空白", u"←", u"-", u"(", u")"};
        for (int i = 0; i < 5; ++i) {
            int size = i == 0 ? 16 : 26;
            DrawFace(206 + i, 43, 43, 4, RGB(0xC0, 0xC0, 0xC0), false, keys[i], size, RGB(0, 0, 0x80));
            DrawFace(211 + i, 43, 43, 4, RGB(0x80, 0x80, 0x80), true, keys[i], size, white);
        }
    });
}

}  // namespace penpad
