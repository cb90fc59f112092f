// The bitmaps of the map, loaded by name from the graphics resource library:
// cars, the destination flag, point icons, road number shields, landmarks.
#pragma once

#include <memory>
#include <string>
#include <vector>

class CReBitmap;

class CMapBitmapSet {
public:
    CMapBitmapSet();
    ~CMapBitmapSet();
    void LoadLandmarks();
    void LoadCars();
    void LoadIcons();
    void LoadShields(const std::vector<std::string>& names);

    // Null for an empty slot or a bitmap that did not load.
    CReBitmap* Icon(int index) const;
    CReBitmap* Shield(int index) const;
    CReBitmap* Car(int type, bool bird) const;
    CReBitmap* Dest() const;
    CReBitmap* Landmark(int landmark, int size) const;

    int LoadedCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};
