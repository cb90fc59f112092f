// What the menu and settings screens share: the click, the shared drawing
// surface with one bitmap, captions in Big5, the settings store, and the
// screens of other parts of the program the menu opens.
#pragma once

#include <cstdint>
#include <vector>

#include "MapCommon.h"
#include "afx.h"
#include "drawkit/drawkit.h"

class CRoutePoints;
class CNaviMainDlg;

namespace menu {

inline bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
inline RECT Box(int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; }
int ScreenWidth();
int ScreenHeight();
CString ProgramFolder();

// The click: the menu plays it without waiting, every other screen waits
// for it before it changes.
void ClickSync();
void ClickAsync();

// A setting kept in the settings store and in "Config.ini". A key the file
// lacks is added to both, so a choice is never lost.
void StoreSetting(const char* key, int value);
// A setting's value when it is in the store and inside lo .. hi, else def.
int SettingOr(const char* key, int def, int lo, int hi);

// Painting on the shared surface with the one bitmap of a screen.
class CPainter {
public:
    void Attach();
    CDxDraw* Surface() const { return m_dx; }
    // False (and nothing drawn) for a name the resource library lacks.
    bool Blit(const WCHAR* name, int x, int y);
    bool Blit(const CString& name, int x, int y) { return Blit(name.GetString(), x, y); }
    // A caption centred in rc, in size class 1..5.
    void Caption(const CString& text, int size, const RECT& rc, COLORREF colour);
    // A caption at (x, y).
    void Text(const CString& text, int size, int x, int y, COLORREF colour);
    void Fill(const RECT& rc, COLORREF colour, double blend = 0);
    void Flip(const RECT* rc);
    // Width in pixels of a text in a size class.
    int Width(const CString& text, int size);

private:
    CDxDraw* m_dx = nullptr;
    CReBitmap m_bitmap;
};

// The Big5 form of a text, bounded to a buffer of 255 bytes and cut on a
// character boundary (the conversion's own buffer is shared by every caller).
std::string Big5Of(const CString& text);

// The 88-byte item of a favourites list.
struct SelfPointItem {
    char name[40];
    char phone[40];
    int32_t group;
    int32_t index;
};

// The screens and services of the other parts of the program that the menu
// uses. The program's own set asks the parts that are built; tests put in
// their own. A screen that is not built answers kRefused (and says so on
// the debug output).
class IMenuServices {
public:
    static constexpr INT_PTR kRefused = -100;
    virtual ~IMenuServices() = default;
    // Guidance: null when there is no guidance engine.
    virtual bool HasGuide() = 0;
    virtual bool HasRoute() = 0;
    virtual CRoutePoints* GetRoutePoints() = 0;
    virtual PlaceRecord* BuildRouteRoadList(int& count) = 0;
    // Destination searches (IDOK when a place was chosen).
    virtual INT_PTR AddressSearch(int purpose, int argument) = 0;
    virtual INT_PTR KeywordSearch(int purpose, int argument) = 0;
    virtual INT_PTR LatLon(POINT& position) = 0;
    virtual INT_PTR PlaceSource(CWnd* opener) = 0;
    virtual INT_PTR RoutePointAction(CWnd* opener, int& result) = 0;
    // Favourites: -1 when the store is not there.
    virtual int SelfPointTotal() = 0;
    virtual int SelfPointGroupCount(int group) = 0;
    virtual bool SelfPoint(int group, int index, SelfPointItem& item, POINT& position) = 0;
    virtual bool DeleteSelfPoint(int group, int index) = 0;
};

IMenuServices* Services();
// Tests install their own; null puts the program's back.
void SetServices(IMenuServices* services);

// The program's main window object (null without one).
CNaviMainDlg* MainDialog();
// The main window's destination history (null without a main window).
std::vector<PlaceRecord>* History();
// The window the menu's commands are posted to.
HWND MainWindow();

}  // namespace menu
