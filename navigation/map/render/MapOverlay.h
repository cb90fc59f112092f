// Everything drawn over the map on the map screen: the bars with the current
// road and the compass, the next turn or the sky, the zoom buttons and the
// scale, the right panel (district, speed, GPS, trip), the clock, the
// car-locate button, the freeway facilities panel, the junction picture and
// the direction banner. It keeps the rectangles of its buttons for the main
// window's pen, refreshes the GPS and clock blocks on their own, and draws the
// route calculation progress and the small pop-up message box.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "GpsFixRecord.h"
#include "drawkit/drawkit.h"
#include "windows.h"
#include "mfc/afxstr.h"

class CGpsReceiver;
class CDibImage;
class CMapScreen;

// The turn of the next manoeuvre as the top bar shows it.
struct OverlayTurn {
    int direction = 0;  // direction code of the next manoeuvre
    int turn = 0;       // turn code
};

class CMapOverlay {
public:
    CMapOverlay();
    virtual ~CMapOverlay();
    CMapOverlay(const CMapOverlay&) = delete;
    CMapOverlay& operator=(const CMapOverlay&) = delete;

    // The receiver the fix, the satellites and the car's road come from (the
    // start-up load gives it; null: no fix).
    void SetReceiver(CGpsReceiver* receiver) { m_Receiver = receiver; }
    // The voice thread's ten events (the freeway announcements set 6 and 7).
    void SetVoiceEvents(HANDLE* events) { m_VoiceEvents = events; }
    // The map screen it draws over (null: the program's).
    void SetScreen(CMapScreen* screen) { m_Screen = screen; }
    CMapScreen* Screen() const;
    void ForgetScreen(const CMapScreen* screen) {
        if (m_Screen == screen) m_Screen = nullptr;
    }

    void Draw(int left, int top, int right, int bottom, unsigned char unused, unsigned char freeway);
    void RefreshStatusBlock(HDC dc, const RECT& r);
    void DrawRouteProgress(int percent, const char* big5);
    void DrawFreewayPanel(int left, int right, int bottom);

    // The pieces of Draw, public for the screens that draw them alone.
    void DrawTopBar(const RECT& r);
    void DrawScale(const RECT& r);
    void DrawPanel(const RECT& r);
    void DrawTopSpeed(const RECT& r);
    void DrawClock(const RECT& r);
    CString FormatRemainingTime();
    // The program's clock from the fix once three satellites are in use: only
    // the program's own clock moves (the platform keeps it as an offset), and
    // a date or time out of range moves nothing. False when refused.
    bool SetClockFromGps(const GpsFixRecord& fix);
    // Local clock text "hh:mm:ss": the fix time + 8 h when the fix has one,
    // else the program's clock.
    std::string ClockText(const GpsFixRecord& fix) const;
    // The GPS block's text ("模擬中", "定位中", "無訊號" or the satellite count).
    CString GpsBlockText(const GpsFixRecord& fix) const;
    // Speed of the panel in km/h (the road's limit in simulation).
    int PanelSpeed(const GpsFixRecord& fix) const;
    int RoadSpeedLimit() const;
    // The speed sign of a road limit ("RoadSpeed_10" ... "RoadSpeed_110").
    static std::u16string SpeedSignName(int limit);

    // Button rectangles of the last Draw (the main window hit-tests them).
    RECT m_HidePanelButton{};
    RECT m_ShowPanelButton{};
    RECT m_ZoomInButton{};
    RECT m_ZoomOutButton{};
    RECT m_CarLocateButton{};
    RECT m_GpsBlock{};

    // The next manoeuvre's direction code (guidance's display code) and turn code.
    OverlayTurn NextTurn() const;
    // Metres left to the destination.
    int RemainingDistance() const;
    // The number of the route being planned, shown while routes are planned
    // one after another (the route simulation settings).
    int m_RouteNumber = 1;
    // Remaining-time class and its counter (live for the program's run).
    int m_TimeClass = 2;
    int m_TimeCounter = 0;

    // Freeway announcer state (one for the program).
    char m_AnnouncedName[50] = {};
    unsigned char m_Announced = 0;

private:
    GpsFixRecord Fix() const;
    void CarRoad(int& cell, int& link) const;
    CReBitmap* Bitmap(const char16_t* name);
    void Blit(const char16_t* name, int x, int y);
    void DrawCentred(const char* big5, int font, const RECT& rc, int type, COLORREF outline);
    void DrawBottomBar(const RECT& r);
    void DrawCompass(const RECT& r);
    void DrawZoomButtons(const RECT& r);
    void DrawCarLocate(unsigned char freeway);
    void DrawJunctionPicture(const RECT& r);
    void DrawBanner(const RECT& r, unsigned char freeway);
    void DrawGpsText(const RECT& rc, const GpsFixRecord& fix);
    void DrawSpeedSign(int x, int yTop, int height);
    COLORREF OutlineG() const;
    void Announce(const std::string& big5Name, int distance);
    void SetVoice(int event);
    RECT ClockRect(const RECT& r, const std::string& text) const;

    HDC m_BlockDC = nullptr;
    HBITMAP m_BlockBitmap = nullptr;
    CGpsReceiver* m_Receiver = nullptr;
    HANDLE* m_VoiceEvents = nullptr;
    CMapScreen* m_Screen = nullptr;
    CDxSurface* m_BoundTo = nullptr;
    std::map<std::u16string, std::unique_ptr<CReBitmap>> m_Bitmaps;
    // The junction picture last read, kept until the name changes.
    std::u16string m_PictureName;
    std::unique_ptr<CReBitmap> m_Picture;
};

// The local time of day: the fix's UTC time + 8 h when it has one, else the
// program's clock.
void LocalTimeOfDay(const GpsFixRecord& fix, int& hh, int& mm, int& ss);

// The one overlay, made on the first call.
CMapOverlay* GetMapOverlay();
// The overlay when one was made, else null (nothing is made).
CMapOverlay* FindMapOverlay();
// The main window's shut-down.
void DeleteMapOverlay();
// The 250 x 150 message box in the middle of the screen; it stays until the
// next paint covers it.
void ShowPopupMessage(const char* big5);
