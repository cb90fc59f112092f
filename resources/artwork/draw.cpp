/*
 * Wraps cairo for the picture families: a canvas that owns its pixels, and free functions that
 * draw on whatever context they are given. A caller makes a Canvas, passes its cr() to the
 * helpers, then takes picture() and hands it to an encoder while the canvas still exists. The
 * helpers work together through the context's own state: SetColour and VerticalGradient set the
 * source that the next fill or stroke uses, and RoundRect only adds to the path. ButtonFace and
 * Pictogram save and restore the context, while the text helpers leave their font, size and colour
 * set on it.
 */
#include "draw.h"

#include <cmath>
#include <stdexcept>

namespace skinart {

namespace {
// CheckFont in skinart.cpp looks up this same family by its own literal, so the two names have to
// change together or the check would vouch for a font that is not drawn with.
const char* const kFont = "Noto Sans CJK TC";
}

// One status check covers both calls: cairo hands back an error object rather than null, and a
// context made on a failed surface carries that surface's error.
Canvas::Canvas(int w, int h) : w_(w), h_(h) {
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cr_ = cairo_create(surface_);
    if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cairo canvas");
    // Grey antialiasing keeps coloured subpixel fringes out of the pixels, and unrounded metrics
    // let measured widths scale evenly with the font size. The context copies the options, so they
    // can be destroyed straight after.
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr_, fo);
    cairo_font_options_destroy(fo);
}

// The context holds its own reference to the surface, so the pixels go only when both are
// released. A Picture taken from this canvas points at nothing valid afterwards.
Canvas::~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

// Lends out the surface's own memory without copying, so the result is valid only during the
// canvas's life and later drawing changes the same bytes. The flush finishes pending drawing
// before the bytes are read directly, and the stride is asked of cairo because rows may be wider
// than 4 * w.
Picture Canvas::picture() {
    cairo_surface_flush(surface_);
    return Picture{w_, h_, cairo_image_surface_get_stride(surface_), cairo_image_surface_get_data(surface_)};
}

// Splits the colour into the 0..1 channels cairo takes: 0xFFD040 becomes 1.0, 0.816 and 0.251. The
// top byte is ignored; opacity comes from alpha alone. This replaces any gradient that was the
// source.
void SetColour(cairo_t* cr, uint32_t rgb, double alpha) {
    cairo_set_source_rgba(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0, alpha);
}

// Blends blue, green and red separately, at shifts 0, 8 and 16, rounding each to the nearest step.
// Mix(0x1E4F8F, 0xFFFFFF, 0.25) takes blue from 143 to 171, green from 79 to 123 and red from 30
// to 86, giving 0x567BAB. Keep t within 0..1: a channel pushed outside 0..255 would spill into its
// neighbours.
uint32_t Mix(uint32_t a, uint32_t b, double t) {
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8) {
        double ca = (a >> s) & 255, cb = (b >> s) & 255;
        out |= uint32_t(std::lround(ca + (cb - ca) * t)) << s;
    }
    return out;
}

void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Corners larger than half the shorter side would overlap, so a 10 high box asked for radius 8
    // gets 5.
    r = std::min(r, std::min(w, h) / 2);
    // Starts a separate outline; without it cairo would draw a line from the current point to the
    // first arc. Earlier path pieces stay and are painted together with this one.
    cairo_new_sub_path(cr);
    // The arcs run clockwise on screen from the top right corner. Cairo joins each arc to the next
    // with a straight side, and closing the path adds the top edge.
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
    cairo_close_path(cr);
}

// Sets the source without painting anything; the caller fills its own path next. Both ends share x
// = 0, so the colour changes only with y, and beyond y0 and y1 the end colours carry on.
void VerticalGradient(cairo_t* cr, double y0, double y1, uint32_t top, uint32_t bottom) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgb(p, 0, ((top >> 16) & 255) / 255.0, ((top >> 8) & 255) / 255.0, (top & 255) / 255.0);
    cairo_pattern_add_color_stop_rgb(p, 1, ((bottom >> 16) & 255) / 255.0, ((bottom >> 8) & 255) / 255.0,
                                     (bottom & 255) / 255.0);
    cairo_set_source(cr, p);
    // The context keeps its own reference to the pattern, so only this function's reference is
    // dropped here.
    cairo_pattern_destroy(p);
}

double Text(cairo_t* cr, const std::string& utf8, double cx, double cy, double size, uint32_t rgb, bool bold,
            double maxWidth) {
    // Buttons without a caption come through here with an empty string; they leave the context
    // untouched.
    if (utf8.empty()) return 0;
    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, utf8.c_str(), &e);
    // Shrinks in one step by the ratio of the widths: ink 120 wide at size 20 with a limit of 90
    // gives size 15. The second measurement is needed because the bearings used for centring
    // change with the size. A limit of zero or less means no limit.
    if (maxWidth > 0 && e.width > maxWidth) {
        size *= maxWidth / e.width;
        cairo_set_font_size(cr, size);
        cairo_text_extents(cr, utf8.c_str(), &e);
    }
    SetColour(cr, rgb);
    // Cairo places text by its baseline origin, so the ink box offset is taken off. With cy 20,
    // y_bearing -14 and height 14 the baseline lands at 27. Rounding puts the origin on a whole
    // unit, which may move the text up to half a unit off centre.
    cairo_move_to(cr, std::round(cx - (e.x_bearing + e.width / 2)), std::round(cy - (e.y_bearing + e.height / 2)));
    cairo_show_text(cr, utf8.c_str());
    return e.width;
}

// Draws the glyphs as a path so they can be stroked as well as filled. Unlike Text it has no width
// limit, and it uses the bold face whatever the caller wants.
void OutlinedText(cairo_t* cr, const std::string& utf8, double cx, double cy, double size, uint32_t fill,
                  uint32_t outline, double outlineWidth) {
    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, utf8.c_str(), &e);
    cairo_move_to(cr, std::round(cx - (e.x_bearing + e.width / 2)), std::round(cy - (e.y_bearing + e.height / 2)));
    cairo_text_path(cr, utf8.c_str());
    SetColour(cr, outline);
    cairo_set_line_width(cr, outlineWidth);
    // Round joins stop the sharp corners of glyphs from growing spikes in the outline.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // The path is kept for the fill, which then covers the inner half of the stroke: an outline 3
    // wide shows about 1.5 around each glyph. Filling first would let the stroke eat into the
    // strokes of the letters.
    cairo_stroke_preserve(cr);
    SetColour(cr, fill);
    cairo_fill(cr);
}

// Goes with the two faces of ButtonFace: dark ink on the amber pressed face, white on the dark
// normal one.
uint32_t CaptionColour(bool pressed) { return pressed ? 0x10204A : 0xFFFFFF; }

// Paints in layers, each over the last: face, rim, then shadow or gloss. The tint colours only the
// normal face; pressed buttons are amber whatever their tint.
void ButtonFace(cairo_t* cr, double x, double y, double w, double h, double radius, bool pressed, uint32_t tint) {
    // The pressed branch sets a clip, which can otherwise only be narrowed, so the caller's state
    // is saved here and brought back at the end.
    cairo_save(cr);
    if (pressed) {
        // Pressed: lit amber, sunk by a shadow along the top and left edges.
        RoundRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, radius);
        VerticalGradient(cr, y, y + h, 0xFFD66B, 0xFFF1BE);
        cairo_fill_preserve(cr);
        SetColour(cr, 0x8A5A00);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        // The shadow line runs along the edge of this clip, so only the inner half of its 3 units
        // shows and the rim stays clear. The lower bound of 1 keeps a small radius from falling to
        // zero or below.
        RoundRect(cr, x + 2, y + 2, w - 4, h - 4, std::max(1.0, radius - 2));
        cairo_clip(cr);
        SetColour(cr, 0x6B4200, 0.45);
        cairo_set_line_width(cr, 3);
        cairo_move_to(cr, x + 2, y + h);
        cairo_line_to(cr, x + 2, y + 2);
        cairo_line_to(cr, x + w, y + 2);
        cairo_stroke(cr);
    } else {
        // Normal: raised dark face with a light rim and a gloss on the upper half.
        RoundRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, radius);
        // Both ends derive from the tint, lighter at the top and darker at the bottom; the default
        // tint starts at 0x567BAB.
        VerticalGradient(cr, y, y + h, Mix(tint, 0xFFFFFF, 0.25), Mix(tint, 0x000000, 0.45));
        cairo_fill_preserve(cr);
        SetColour(cr, Mix(tint, 0xFFFFFF, 0.6));
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        // The gloss covers 42 percent of the height: on a button 40 high at y = 0 it runs from 2.5
        // to 19.3.
        RoundRect(cr, x + 3, y + 2.5, w - 6, h * 0.42, std::max(1.0, radius - 3));
        SetColour(cr, 0xFFFFFF, 0.16);
        cairo_fill(cr);
        SetColour(cr, 0x000000, 0.35);
        cairo_set_line_width(cr, 1);
        cairo_move_to(cr, x + radius, y + h - 2.5);
        cairo_line_to(cr, x + w - radius, y + h - 2.5);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

// Reads UTF-16 up to the zero terminator, which the text must have; single characters are passed
// as two-element arrays ending in 0.
std::string Utf8(const char16_t* t) {
    std::string out;
    for (; *t; ++t) {
        uint32_t c = *t;
        // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600. Looking at t[1] stays inside the text, since *t is not the terminator. The
        // extra step skips the low half.
        if (c >= 0xD800 && c < 0xDC00 && t[1] >= 0xDC00 && t[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(t[1]) - 0xDC00);
            ++t;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 63));
        } else if (c < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: 0x3105 becomes E3 84 85.
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 63));
            out += char(0x80 | (c & 63));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 63));
            out += char(0x80 | ((c >> 6) & 63));
            out += char(0x80 | (c & 63));
        }
    }
    return out;
}

// Picks the drawing by name from one chain of comparisons. The path is not part of what cairo_save
// keeps, so callers must have painted or cleared theirs, or it would be painted along with the
// first shape here.
void Pictogram(cairo_t* cr, const std::string& what, double cx, double cy, double s, uint32_t rgb) {
    cairo_save(cr);
    // Moving before scaling puts grid point (16, 16) on (cx, cy). Line widths scale too: the 2.6
    // set below comes out 1.3 wide at size 16.
    cairo_translate(cr, cx - s / 2, cy - s / 2);
    cairo_scale(cr, s / 32.0, s / 32.0);  // every pictogram is drawn on a 32 x 32 grid
    SetColour(cr, rgb);
    cairo_set_line_width(cr, 2.6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (what == "flag") {
        cairo_move_to(cr, 8, 29);
        cairo_line_to(cr, 8, 3);
        cairo_stroke(cr);
        cairo_move_to(cr, 9, 4);
        cairo_curve_to(cr, 15, 1, 19, 8, 27, 5);
        cairo_line_to(cr, 27, 17);
        cairo_curve_to(cr, 19, 20, 15, 13, 9, 16);
        cairo_close_path(cr);
        cairo_fill(cr);
    } else if (what == "house") {
        cairo_move_to(cr, 3, 16);
        cairo_line_to(cr, 16, 4);
        cairo_line_to(cr, 29, 16);
        cairo_stroke(cr);
        cairo_rectangle(cr, 8, 15, 16, 14);
        cairo_fill(cr);
        // Half-clear black darkens the shape beneath, so the door shows whatever colour the caller
        // chose. The pin, gear and car use the same means for their details.
        SetColour(cr, 0x000000, 0.55);
        cairo_rectangle(cr, 14, 20, 5, 9);
        cairo_fill(cr);
    } else if (what == "route") {
        cairo_move_to(cr, 6, 28);
        cairo_curve_to(cr, 6, 14, 26, 20, 26, 6);
        cairo_stroke(cr);
        cairo_arc(cr, 6, 27, 3.5, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_arc(cr, 26, 6, 3.5, 0, 2 * M_PI);
        cairo_fill(cr);
    } else if (what == "play") {
        cairo_arc(cr, 16, 16, 13, 0, 2 * M_PI);
        cairo_stroke(cr);
        cairo_move_to(cr, 12, 9);
        cairo_line_to(cr, 24, 16);
        cairo_line_to(cr, 12, 23);
        cairo_close_path(cr);
        cairo_fill(cr);
    } else if (what == "gear") {
        for (int i = 0; i < 8; ++i) {
            double a = i * M_PI / 4;
            cairo_move_to(cr, 16 + 9 * std::cos(a), 16 + 9 * std::sin(a));
            cairo_line_to(cr, 16 + 14 * std::cos(a), 16 + 14 * std::sin(a));
        }
        cairo_set_line_width(cr, 5);
        cairo_stroke(cr);
        // The disc goes on after the teeth and hides their inner ends, which start at radius 9.
        cairo_arc(cr, 16, 16, 9.5, 0, 2 * M_PI);
        cairo_fill(cr);
        SetColour(cr, 0x000000, 0.6);
        cairo_arc(cr, 16, 16, 4, 0, 2 * M_PI);
        cairo_fill(cr);
    } else if (what == "satellite") {
        // The body and its panels are drawn along an axis and turned 45 degrees anticlockwise; the
        // restore returns to the upright grid for the dish.
        cairo_save(cr);
        cairo_translate(cr, 16, 16);
        cairo_rotate(cr, -M_PI / 4);
        cairo_rectangle(cr, -4, -4, 8, 8);
        cairo_fill(cr);
        cairo_rectangle(cr, -15, -3, 9, 6);
        cairo_rectangle(cr, 6, -3, 9, 6);
        cairo_fill(cr);
        cairo_restore(cr);
        cairo_arc(cr, 8, 24, 6, M_PI * 0.5, M_PI);
        cairo_stroke(cr);
    } else if (what == "exit") {
        cairo_rectangle(cr, 5, 4, 14, 24);
        cairo_stroke(cr);
        cairo_move_to(cr, 13, 16);
        cairo_line_to(cr, 29, 16);
        cairo_move_to(cr, 24, 11);
        cairo_line_to(cr, 29, 16);
        cairo_line_to(cr, 24, 21);
        cairo_stroke(cr);
    } else if (what == "map") {
        cairo_move_to(cr, 3, 7);
        cairo_line_to(cr, 11, 4);
        cairo_line_to(cr, 21, 8);
        cairo_line_to(cr, 29, 5);
        cairo_line_to(cr, 29, 25);
        cairo_line_to(cr, 21, 28);
        cairo_line_to(cr, 11, 24);
        cairo_line_to(cr, 3, 27);
        cairo_close_path(cr);
        cairo_stroke(cr);
        cairo_move_to(cr, 11, 4);
        cairo_line_to(cr, 11, 24);
        cairo_move_to(cr, 21, 8);
        cairo_line_to(cr, 21, 28);
        cairo_stroke(cr);
    } else if (what == "info") {
        cairo_arc(cr, 16, 16, 13, 0, 2 * M_PI);
        cairo_stroke(cr);
        cairo_arc(cr, 16, 9.5, 2.2, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_set_line_width(cr, 3.5);
        cairo_move_to(cr, 16, 14);
        cairo_line_to(cr, 16, 24);
        cairo_stroke(cr);
    } else if (what == "search") {
        cairo_arc(cr, 13, 13, 8.5, 0, 2 * M_PI);
        cairo_stroke(cr);
        cairo_set_line_width(cr, 4.5);
        cairo_move_to(cr, 19.5, 19.5);
        cairo_line_to(cr, 28, 28);
        cairo_stroke(cr);
    } else if (what == "pin") {
        cairo_move_to(cr, 16, 30);
        cairo_curve_to(cr, 10, 21, 6, 17, 6, 12);
        // With y pointing down, angles from pi to 2 pi pass over the top. The arc starts at (6,
        // 12), where the first curve ends, and stops at (26, 12), where the next begins.
        cairo_arc(cr, 16, 12, 10, M_PI, 2 * M_PI);
        cairo_curve_to(cr, 26, 17, 22, 21, 16, 30);
        cairo_fill(cr);
        SetColour(cr, 0x000000, 0.55);
        cairo_arc(cr, 16, 12, 4, 0, 2 * M_PI);
        cairo_fill(cr);
    } else if (what == "star") {
        cairo_move_to(cr, 16, 2);
        // Nine further points follow the tip, 36 degrees apart: odd ones lie on the inner radius
        // 6, even ones on the outer radius 14.
        for (int i = 1; i < 10; ++i) {
            double a = -M_PI / 2 + i * M_PI / 5, r = (i % 2) ? 6 : 14;
            cairo_line_to(cr, 16 + r * std::cos(a), 17 + r * std::sin(a));
        }
        cairo_close_path(cr);
        cairo_fill(cr);
    } else if (what == "clock") {
        cairo_arc(cr, 16, 16, 13, 0, 2 * M_PI);
        cairo_stroke(cr);
        cairo_move_to(cr, 16, 8);
        cairo_line_to(cr, 16, 16);
        cairo_line_to(cr, 22, 19);
        cairo_stroke(cr);
    } else if (what == "cross") {  // crossroads
        cairo_set_line_width(cr, 6);
        cairo_move_to(cr, 16, 2);
        cairo_line_to(cr, 16, 30);
        cairo_move_to(cr, 2, 16);
        cairo_line_to(cr, 30, 16);
        cairo_stroke(cr);
    } else if (what == "grid") {  // coordinates
        cairo_set_line_width(cr, 1.8);
        // Lines at 6, 16 and 26 each way make four cells; the dot at (21, 11) is the middle of the
        // upper right one.
        for (int i = 6; i <= 26; i += 10) {
            cairo_move_to(cr, i, 3);
            cairo_line_to(cr, i, 29);
            cairo_move_to(cr, 3, i);
            cairo_line_to(cr, 29, i);
        }
        cairo_stroke(cr);
        cairo_arc(cr, 21, 11, 4, 0, 2 * M_PI);
        cairo_fill(cr);
    } else if (what == "phone") {
        RoundRect(cr, 9, 2, 14, 28, 3);
        cairo_stroke(cr);
        cairo_arc(cr, 16, 25, 1.8, 0, 2 * M_PI);
        cairo_fill(cr);
    } else if (what == "keyboard") {
        RoundRect(cr, 2, 8, 28, 17, 3);
        cairo_stroke(cr);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 5; ++c) cairo_rectangle(cr, 5 + c * 5, 11 + r * 5, 3, 3);
        cairo_rectangle(cr, 9, 21, 14, 2);
        cairo_fill(cr);
    } else if (what == "book") {
        cairo_move_to(cr, 16, 8);
        cairo_curve_to(cr, 11, 5, 6, 5, 3, 7);
        cairo_line_to(cr, 3, 27);
        cairo_curve_to(cr, 6, 25, 11, 25, 16, 28);
        cairo_curve_to(cr, 21, 25, 26, 25, 29, 27);
        cairo_line_to(cr, 29, 7);
        cairo_curve_to(cr, 26, 5, 21, 5, 16, 8);
        cairo_close_path(cr);
        cairo_move_to(cr, 16, 8);
        cairo_line_to(cr, 16, 28);
        cairo_stroke(cr);
    } else if (what == "sun") {
        cairo_arc(cr, 16, 16, 7, 0, 2 * M_PI);
        cairo_fill(cr);
        for (int i = 0; i < 8; ++i) {
            double a = i * M_PI / 4;
            cairo_move_to(cr, 16 + 10 * std::cos(a), 16 + 10 * std::sin(a));
            cairo_line_to(cr, 16 + 14 * std::cos(a), 16 + 14 * std::sin(a));
        }
        cairo_stroke(cr);
    } else if (what == "moon") {
        cairo_arc(cr, 16, 16, 12, 0, 2 * M_PI);
        cairo_arc_negative(cr, 21, 12, 10, 2 * M_PI, 0);
        // The fill rule belongs to the saved state, so the restore at the end gives the caller's
        // rule back.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
    } else if (what == "sunmoon") {
        // Clips can only shrink, so the left half's clip must be undone before the right half's is
        // set, or nothing of the moon would show. The nested calls use centre 16 and size 32,
        // which keeps them on this same grid.
        cairo_save(cr);
        cairo_rectangle(cr, 0, 0, 16, 32);
        cairo_clip(cr);
        Pictogram(cr, "sun", 16, 16, 32, rgb);
        cairo_restore(cr);
        cairo_rectangle(cr, 16, 0, 16, 32);
        cairo_clip(cr);
        Pictogram(cr, "moon", 16, 16, 32, rgb);
    } else if (what == "speaker") {
        cairo_move_to(cr, 3, 12);
        cairo_line_to(cr, 9, 12);
        cairo_line_to(cr, 17, 5);
        cairo_line_to(cr, 17, 27);
        cairo_line_to(cr, 9, 20);
        cairo_line_to(cr, 3, 20);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_arc(cr, 17, 16, 6, -M_PI / 3, M_PI / 3);
        cairo_stroke(cr);
        cairo_arc(cr, 17, 16, 11, -M_PI / 3, M_PI / 3);
        cairo_stroke(cr);
    } else if (what == "screen") {
        RoundRect(cr, 3, 5, 26, 18, 2);
        cairo_stroke(cr);
        cairo_move_to(cr, 11, 28);
        cairo_line_to(cr, 21, 28);
        cairo_move_to(cr, 16, 23);
        cairo_line_to(cr, 16, 28);
        cairo_stroke(cr);
    } else if (what == "touch") {
        cairo_arc(cr, 16, 16, 12, 0, 2 * M_PI);
        cairo_stroke(cr);
        cairo_arc(cr, 16, 16, 5, 0, 2 * M_PI);
        cairo_stroke(cr);
        cairo_move_to(cr, 16, 1);
        cairo_line_to(cr, 16, 8);
        cairo_move_to(cr, 16, 24);
        cairo_line_to(cr, 16, 31);
        cairo_move_to(cr, 1, 16);
        cairo_line_to(cr, 8, 16);
        cairo_move_to(cr, 24, 16);
        cairo_line_to(cr, 31, 16);
        cairo_stroke(cr);
    } else if (what == "view3d") {
        cairo_move_to(cr, 12, 6);
        cairo_line_to(cr, 20, 6);
        cairo_line_to(cr, 30, 28);
        cairo_line_to(cr, 2, 28);
        cairo_close_path(cr);
        cairo_stroke(cr);
        cairo_move_to(cr, 16, 8);
        cairo_line_to(cr, 16, 26);
        cairo_stroke(cr);
    } else if (what == "view2d") {
        cairo_rectangle(cr, 4, 4, 24, 24);
        cairo_stroke(cr);
        cairo_move_to(cr, 16, 4);
        cairo_line_to(cr, 16, 28);
        cairo_move_to(cr, 4, 16);
        cairo_line_to(cr, 28, 16);
        cairo_stroke(cr);
    } else if (what == "x") {
        cairo_set_line_width(cr, 4);
        cairo_move_to(cr, 7, 7);
        cairo_line_to(cr, 25, 25);
        cairo_move_to(cr, 25, 7);
        cairo_line_to(cr, 7, 25);
        cairo_stroke(cr);
    } else if (what == "left" || what == "right" || what == "up" || what == "down") {
        // One triangle pointing right serves all four directions. Positive angles turn clockwise
        // on screen, so down is pi / 2; for up, the tip (11, 0) turns to (0, -11), which is grid
        // point (16, 5).
        double a = what == "right" ? 0 : what == "down" ? M_PI / 2 : what == "left" ? M_PI : -M_PI / 2;
        cairo_translate(cr, 16, 16);
        cairo_rotate(cr, a);
        cairo_move_to(cr, 11, 0);
        cairo_line_to(cr, -7, -12);
        cairo_line_to(cr, -7, 12);
        cairo_close_path(cr);
        cairo_fill(cr);
    } else if (what == "car") {
        RoundRect(cr, 3, 13, 26, 11, 3);
        cairo_fill(cr);
        cairo_move_to(cr, 8, 14);
        cairo_line_to(cr, 11, 7);
        cairo_line_to(cr, 21, 7);
        cairo_line_to(cr, 24, 14);
        cairo_close_path(cr);
        cairo_fill(cr);
        SetColour(cr, 0x000000, 0.6);
        cairo_arc(cr, 9, 24, 3.5, 0, 2 * M_PI);
        // Cairo joins this arc to the first wheel with a line along y = 24. The way back runs
        // along the same line, so the join adds no area to the fill.
        cairo_arc(cr, 23, 24, 3.5, 0, 2 * M_PI);
        cairo_fill(cr);
    } else if (what == "back") {
        cairo_set_line_width(cr, 3.5);
        cairo_move_to(cr, 26, 26);
        cairo_line_to(cr, 26, 16);
        cairo_curve_to(cr, 26, 11, 22, 10, 18, 10);
        cairo_line_to(cr, 8, 10);
        cairo_stroke(cr);
        // The arrowhead spans x from 2 to 11 and so covers the end of the shaft at x = 8.
        cairo_move_to(cr, 2, 10);
        cairo_line_to(cr, 11, 3);
        cairo_line_to(cr, 11, 17);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    // Undoes the grid, the colour and line settings, and any clip. Each branch reaches this line,
    // and a new one must too, or the caller would go on drawing in the 32 x 32 grid.
    cairo_restore(cr);
}

}  // namespace skinart
