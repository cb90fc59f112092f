// The four display choices (bird view, day and night, colour scheme, car
// colour): their pages, what taking one writes and how the map follows.
// The main menu and the system settings show the same pages.
#pragma once

#include "MenuCommon.h"

class CDisplayChoices {
public:
    enum Page { kBirdView = 25, kDayNight = 26, kColourScheme = 27, kCarColour = 28 };
    static bool IsChoicePage(int page) { return page >= kBirdView && page <= kCarColour; }
    static int Count(int page);
    static const WCHAR* Bitmap(int page, int index);
    // The background colour "Resource.ini" gets for a colour scheme 0 .. 3.
    static const char* DayStartColour(int scheme);
    // Night at this second of the day.
    static bool IsNight(int secondOfDay) { return secondOfDay < 23400 || secondOfDay > 66599; }
    // The second of the day the automatic mode goes by: the GPS time plus
    // 8 hours when the fix has one, else the device's local clock.
    static int SecondOfDay(int gpsTime);

    // The values as the map and the settings have them now.
    void Load();
    int Current(int page) const;
    // Takes choice v on a choice page: written, applied to the map.
    void Take(int page, int v);
    // The page's buttons: rects filled, the selected one pressed-looking.
    int Paint(menu::CPainter& painter, int page, int selection, RECT* rects) const;

    bool m_BirdView = false;
    int m_DayNight = 0;
    int m_ColourScheme = 0;
    int m_CarColour = 0;
};
