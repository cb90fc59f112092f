// Small drawing helpers over cairo shared by the picture families.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>

#include "dib.h"

namespace skinart {

// A transparent ARGB canvas of one picture.
class Canvas {
public:
    Canvas(int w, int h);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    cairo_t* cr() const { return cr_; }
    int w() const { return w_; }
    int h() const { return h_; }
    Picture picture();

private:
    int w_, h_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

// 0xRRGGBB colours.
void SetColour(cairo_t* cr, uint32_t rgb, double alpha = 1.0);
uint32_t Mix(uint32_t a, uint32_t b, double t);  // t 0 gives a, 1 gives b
void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r);
void VerticalGradient(cairo_t* cr, double y0, double y1, uint32_t top, uint32_t bottom);

// Text centred on (cx, cy) by its ink box, shrunk to fit maxWidth when given.
// Returns the width drawn.
double Text(cairo_t* cr, const std::string& utf8, double cx, double cy, double size, uint32_t rgb,
            bool bold = true, double maxWidth = 0);
// Text with a dark outline, for numbers on small badges.
void OutlinedText(cairo_t* cr, const std::string& utf8, double cx, double cy, double size, uint32_t fill,
                  uint32_t outline, double outlineWidth);

// A raised (normal) or sunk (pressed) button face filling the canvas rectangle
// (x, y, w, h). Normal faces are dark with light captions, pressed faces light
// with dark captions, as the screens expect when they write on them.
void ButtonFace(cairo_t* cr, double x, double y, double w, double h, double radius, bool pressed,
                uint32_t tint = 0x1E4F8F);
uint32_t CaptionColour(bool pressed);

// Pictograms of the menu and choice buttons, drawn in a square of `size`
// centred on (cx, cy). Unknown names draw nothing.
void Pictogram(cairo_t* cr, const std::string& what, double cx, double cy, double size, uint32_t rgb);

std::string Utf8(const char16_t* text);

}  // namespace skinart
