#include "MapBitmapSet.h"

// Until the drawing library is part of the build there is nothing to load
// bitmaps into: every slot stays empty and draws nothing.
struct CMapBitmapSet::Impl {};

CMapBitmapSet::CMapBitmapSet() : m(std::make_unique<Impl>()) {}
CMapBitmapSet::~CMapBitmapSet() = default;
void CMapBitmapSet::LoadLandmarks() {}
void CMapBitmapSet::LoadCars() {}
void CMapBitmapSet::LoadIcons() {}
void CMapBitmapSet::LoadShields(const std::vector<std::string>&) {}
CReBitmap* CMapBitmapSet::Icon(int) const { return nullptr; }
CReBitmap* CMapBitmapSet::Shield(int) const { return nullptr; }
CReBitmap* CMapBitmapSet::Car(int, bool) const { return nullptr; }
CReBitmap* CMapBitmapSet::Dest() const { return nullptr; }
CReBitmap* CMapBitmapSet::Landmark(int, int) const { return nullptr; }
int CMapBitmapSet::LoadedCount() const { return 0; }
