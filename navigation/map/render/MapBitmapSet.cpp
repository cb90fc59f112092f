/*
 * Loads the map's pictures into fixed slots and hands out pointers to them. Each loader builds a
 * resource name and a slot number from the same indices, and the getters repeat that slot
 * arithmetic, so the two must change together. The set owns the bitmaps; callers get borrowed
 * pointers, or null for a slot that is not loaded.
 */
#include "MapBitmapSet.h"

#include <array>
#include <cstdio>

#include "DrawSurface.h"
#include "base/ce_text.h"
#include "skinpack.h"

struct CMapBitmapSet::Impl {
    // Nine groups of 45 slots; LoadIcons fills only the first part of each group.
    std::array<CReBitmap, 405> icons;
    std::array<CReBitmap, 214> shields;
    std::array<CReBitmap, 10> cars;  // per type: 2D then bird view
    CReBitmap dest;
    std::array<CReBitmap, 48> landmarks;
};

namespace {

CReBitmap* IfLoaded(CReBitmap& b) { return b.IsLoaded() ? &b : nullptr; }

void LoadNamed(CReBitmap& b, const std::string& name) {
    // Releasing first lets a slot be loaded again.
    b.Release();
    CDxDraw* dx = GetDxDraw();
    b.Initial(dx ? dx->GetDraw() : nullptr);
    std::u16string w = ce::FromUtf8(name);
    b.LoadBmp(GetInstanceRes(), w.c_str());
}

}  // namespace

CMapBitmapSet::CMapBitmapSet() : m(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
CMapBitmapSet::~CMapBitmapSet() = default;

void CMapBitmapSet::LoadLandmarks() {
    char name[16];
    for (int i = 0; i < 12; ++i)
        for (int s = 0; s < 4; ++s) {
            // Landmark 11 has no pictures of its own and shows landmark 8's.
            std::snprintf(name, sizeof name, "LM%d_%d", i == 11 ? 8 : i, s + 1);
            // Landmark 3 at size 0 is "LM3_1" in slot 12: names count sizes from 1, slots from 0.
            LoadNamed(m->landmarks[static_cast<size_t>(i * 4 + s)], name);
        }
}

void CMapBitmapSet::LoadCars() {
    char name[24];
    for (int t = 0; t < 5; ++t)
        for (int v = 0; v < 2; ++v) {
            std::snprintf(name, sizeof name, "IDB_CAR_%s_%d", v ? "3D" : "2D", t);
            LoadNamed(m->cars[static_cast<size_t>(t * 2 + v)], name);
        }
    LoadNamed(m->dest, "DEST");
}

void CMapBitmapSet::LoadIcons() {
    static const char letters[] = "GMBERFTPO";
    static const int counts[] = {18, 43, 4, 7, 36, 40, 33, 20, 2};
    char name[16];
    for (int b = 0; b < 9; ++b)
        for (int s = 0; s < counts[b]; ++s) {
            std::snprintf(name, sizeof name, "%c%02d", letters[b], s);
            // Group 1, picture 7 is "M07" in slot 1 * 45 + 7 = 52. A count above 45 would run into
            // the next group's slots.
            LoadNamed(m->icons[static_cast<size_t>(b * 45 + s)], name);
        }
}

void CMapBitmapSet::LoadShields(const std::vector<std::string>& names) {
    // A name's position in the list becomes its shield index; names beyond the 214 slots are
    // ignored.
    for (size_t i = 0; i < names.size() && i < m->shields.size(); ++i) LoadNamed(m->shields[i], names[i]);
}

CReBitmap* CMapBitmapSet::Icon(int i) const {
    return i >= 0 && i < 405 ? IfLoaded(m->icons[static_cast<size_t>(i)]) : nullptr;
}
CReBitmap* CMapBitmapSet::Shield(int i) const {
    return i >= 0 && i < 214 ? IfLoaded(m->shields[static_cast<size_t>(i)]) : nullptr;
}
CReBitmap* CMapBitmapSet::Car(int type, bool bird) const {
    // An unknown type falls back to car 0 instead of giving null.
    if (type < 0 || type > 4) type = 0;
    return IfLoaded(m->cars[static_cast<size_t>(type * 2 + (bird ? 1 : 0))]);
}
CReBitmap* CMapBitmapSet::Dest() const { return IfLoaded(m->dest); }
CReBitmap* CMapBitmapSet::Landmark(int l, int s) const {
    if (l < 0 || l >= 12 || s < 0 || s >= 4) return nullptr;
    return IfLoaded(m->landmarks[static_cast<size_t>(l * 4 + s)]);
}
// Counts filled slots, so landmark 11's copies of landmark 8 count again.
int CMapBitmapSet::LoadedCount() const {
    int n = 0;
    for (auto& b : m->icons) n += b.IsLoaded();
    for (auto& b : m->shields) n += b.IsLoaded();
    for (auto& b : m->cars) n += b.IsLoaded();
    for (auto& b : m->landmarks) n += b.IsLoaded();
    return n + m->dest.IsLoaded();
}
