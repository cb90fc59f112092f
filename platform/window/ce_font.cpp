/*
 * Resolves a font family to a file with fontconfig, opens it with FreeType and keeps what it
 * renders. GetFace hands out one Face per family, size and weight; Match finds the file behind it,
 * and an FtFace fills its glyph map as characters are asked for. Faces and glyphs stay cached, so
 * pointers and references given out hold until exit. Locks are taken in one order: facesMutex or a
 * face's mutex_ first, g_mutex inside.
 */
#include "ce_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>

#include "../base/ce_text.h"

namespace ce::font {
namespace {

// Guards g_ft, the cache in Match and the glyph loading of all faces, which share the one library
// object.
std::mutex g_mutex;
FT_Library g_ft = nullptr;

struct FileFace {
    std::string file;
    int index = 0;
};

// Call with g_mutex held: the cache has no lock of its own. A search without a result is cached as
// well, with an empty file name, and is not repeated.
FileFace Match(const std::u16string& family) {
    static std::map<std::u16string, FileFace> cache;
    auto it = cache.find(family);
    if (it != cache.end()) return it->second;
    FileFace r;
    static std::once_flag once;
    std::call_once(once, [] {
        FcInit();
        // The configuration lives until the process ends; handing it back
        // then keeps leak checkers quiet about fontconfig's own parse data.
        std::atexit([] { FcFini(); });
    });
    FcPattern* pat = FcPatternCreate();
    std::string fam = ce::ToUtf8(family);
    if (!fam.empty()) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(fam.c_str()));
    // Whatever the family, the face must draw traditional Chinese.
    FcLangSet* ls = FcLangSetCreate();
    FcLangSetAdd(ls, reinterpret_cast<const FcChar8*>("zh-tw"));
    FcPatternAddLangSet(pat, FC_LANG, ls);
    FcLangSetDestroy(ls);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    // Gives the nearest font rather than failing on an unknown family, so the file may belong to
    // another family.
    FcPattern* m = FcFontMatch(nullptr, pat, &res);
    if (m) {
        FcChar8* file = nullptr;
        int index = 0;
        // Copied, since the string belongs to m and goes with it.
        if (FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch) r.file = reinterpret_cast<char*>(file);
        if (FcPatternGetInteger(m, FC_INDEX, 0, &index) == FcResultMatch) r.index = index;
        FcPatternDestroy(m);
    }
    FcPatternDestroy(pat);
    cache[family] = r;
    return r;
}

class FtFace : public Face {
public:
    FtFace(FT_Face f, int px, bool bold) : face_(f), px_(px), bold_(bold) {
        FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(px));
        // FreeType metrics are in 1/64 pixel; adding 63 rounds up: 900 becomes 15. The descender
        // is negative below the baseline, hence the sign change: -230 becomes 4.
        ascent_ = static_cast<int>((face_->size->metrics.ascender + 63) >> 6);
        descent_ = static_cast<int>((-face_->size->metrics.descender + 63) >> 6);
    }
    ~FtFace() override { FT_Done_Face(face_); }
    int PixelSize() const override { return px_; }
    int Ascent() const override { return ascent_; }
    int Descent() const override { return descent_; }

    const Glyph& Get(char32_t c) override {
        std::lock_guard<std::mutex> lk(mutex_);
        return GetLocked(c);
    }

    const Glyph& GetOutlined(char32_t c) override {
        std::lock_guard<std::mutex> lk(mutex_);
        Glyph& g = GetLocked(c);
        if (!g.hasOutline) {
            int ow = g.width + 2, oh = g.height + 2;
            g.outline.assign(static_cast<size_t>(ow) * oh, 0);
            for (int y = 0; y < g.height; ++y)
                for (int x = 0; x < g.width; ++x) {
                    uint8_t a = g.alpha[static_cast<size_t>(y) * g.width + x];
                    if (!a) continue;
                    // Each covered pixel spreads over the 3 x 3 cells around it, the strongest
                    // value winning. Glyph pixel (0, 0) sits at (1, 1) of the mask, so the mask
                    // belongs one pixel left of and above the glyph.
                    for (int dy = 0; dy < 3; ++dy)
                        for (int dx = 0; dx < 3; ++dx) {
                            uint8_t& o = g.outline[static_cast<size_t>(y + dy) * ow + x + dx];
                            if (a > o) o = a;
                        }
                }
            g.hasOutline = true;
        }
        return g;
    }

private:
    // Call with mutex_ held and g_mutex free, as it takes that one itself. The reference stays
    // good when the map grows, because unordered_map does not move its elements.
    Glyph& GetLocked(char32_t c) {
        auto it = glyphs_.find(c);
        if (it != glyphs_.end()) return it->second;
        Glyph g;
        std::lock_guard<std::mutex> lk(g_mutex);  // FreeType library calls
        // Bold without a bold face of its own: the outline is widened before
        // it is rendered (FreeType's synthetic bold, which also widens the
        // advance), so strokes thicken and counters and gaps stay open.
        bool ok = FT_Load_Char(face_, c, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) == 0;
        if (ok && bold_) FT_GlyphSlot_Embolden(face_->glyph);
        if (ok && face_->glyph->format != FT_GLYPH_FORMAT_BITMAP)
            ok = FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL) == 0;
        if (ok) {
            FT_GlyphSlot s = face_->glyph;
            g.width = static_cast<int>(s->bitmap.width);
            g.height = static_cast<int>(s->bitmap.rows);
            g.left = s->bitmap_left;
            g.top = s->bitmap_top;
            // Rounded to the nearest pixel: 550 / 64 is about 8.6 and gives 9.
            g.advance = static_cast<int>((s->advance.x + 32) >> 6);
            g.alpha.resize(static_cast<size_t>(g.width) * g.height);
            for (int y = 0; y < g.height; ++y)
                for (int x = 0; x < g.width; ++x) {
                    // One-bit rows hold eight pixels a byte, leftmost in the top bit: x = 10 is
                    // byte 1, mask 0x20. They are widened to 0 or 255, so callers see one format.
                    uint8_t v;
                    if (s->bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                        v = (s->bitmap.buffer[y * s->bitmap.pitch + x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
                    else
                        v = s->bitmap.buffer[y * s->bitmap.pitch + x];
                    g.alpha[static_cast<size_t>(y) * g.width + x] = v;
                }
        } else {
            // A glyph that fails to load is kept as an empty one half an em wide, so text still
            // moves on and the load is not tried again.
            g.advance = px_ / 2;
        }
        return glyphs_.emplace(c, std::move(g)).first->second;
    }

    FT_Face face_;
    int px_;
    bool bold_;
    int ascent_ = 0, descent_ = 0;
    std::mutex mutex_;
    std::unordered_map<char32_t, Glyph> glyphs_;
};

}  // namespace

std::string FaceFile(const std::u16string& family) {
    std::lock_guard<std::mutex> lk(g_mutex);
    return Match(family).file;
}

Face* GetFace(const std::u16string& family, int pixelSize, bool bold) {
    static std::map<std::tuple<std::u16string, int, bool>, std::unique_ptr<Face>> faces;
    static std::mutex facesMutex;
    // Clamped before the key is made, so sizes 0 and 1 share a face; PixelSize may differ from the
    // size asked for.
    if (pixelSize < 1) pixelSize = 1;
    if (pixelSize > 256) pixelSize = 256;
    std::lock_guard<std::mutex> flk(facesMutex);
    auto key = std::make_tuple(family, pixelSize, bold);
    auto it = faces.find(key);
    if (it != faces.end()) return it->second.get();
    FT_Face f = nullptr;
    {
        std::lock_guard<std::mutex> lk(g_mutex);
        if (!g_ft) FT_Init_FreeType(&g_ft);
        FileFace ff = Match(family);
        if (ff.file.empty() || FT_New_Face(g_ft, ff.file.c_str(), ff.index, &f) != 0) {
            FileFace fallback = Match(u"Noto Sans CJK TC");
            if (FT_New_Face(g_ft, fallback.file.c_str(), fallback.index, &f) != 0) f = nullptr;
        }
    }
    if (!f) {
        // No font at all on the machine: an empty face keeps text code working.
        struct Empty : Face {
            int px;
            Glyph g;
            explicit Empty(int p) : px(p) { g.advance = p / 2; }
            int PixelSize() const override { return px; }
            // With Descent this about fills the em: 14 + 2 at 16 pixels.
            int Ascent() const override { return px * 7 / 8; }
            int Descent() const override { return px / 8; }
            const Glyph& Get(char32_t) override { return g; }
            const Glyph& GetOutlined(char32_t) override { return g; }
        };
        auto e = std::make_unique<Empty>(pixelSize);
        Face* raw = e.get();
        faces[key] = std::move(e);
        return raw;
    }
    // From here the FtFace owns f and closes it in its destructor.
    auto face = std::make_unique<FtFace>(f, pixelSize, bold);
    Face* raw = face.get();
    faces[key] = std::move(face);
    return raw;
}

}  // namespace ce::font
