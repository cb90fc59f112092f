// The look of the map: road and area colours by day and by night, road widths
// per zoom level, text and background colours ("Resource.ini"), the day/night
// mode ("SysSetting.ini") and every bitmap the map draws, by name from the
// graphics resource library.
#pragma once

#include <memory>
#include <vector>

#include "IniReader.h"
#include "windows.h"

class CMapLayout;
class CMapBitmapSet;
class CReBitmap;

class CMapResources {
public:
    static constexpr int kStyles = 11;
    static constexpr int kIconBlocks = 9;
    static constexpr int kIconSlots = 45;
    static constexpr int kShields = 214;
    static constexpr int kLandmarks = 12;
    enum Background {
        BkDayStart, BkDayEnd, BkNightStart, BkNightEnd,
        TransUpDay, TransDownDay, TransUpNight, TransDownNight,
        SkyStartDay, SkyEndDay, SkyStartNight, SkyEndNight
    };

    CMapResources();
    ~CMapResources();

    bool Load(CMapLayout* layout);

    unsigned char m_Dragging = 0;
    unsigned char m_AntiAlias = 0;

    void SetNight(int flag) { m_Night = flag; }
    void ToggleNight() { if (m_Night == 0 || m_Night == 1) m_Night = 1 - m_Night; }
    int GetNight() const { return m_Night; }

    COLORREF GetWaterColour() const { return m_Area[2][N()]; }
    COLORREF GetNamedAreaColour(int kind) const { return m_Area[kind == 1 ? 1 : 0][N()]; }
    COLORREF GetBoundaryColour() const { return m_Style[9][N()].border; }
    COLORREF GetRoadColour(int roadClass, bool fill) const;
    int GetRoadWidth(int roadClass) const;
    COLORREF GetPathColour() const { return m_Path; }
    COLORREF GetRoadTextColour() const { return m_Text[0][N()]; }
    COLORREF GetPlaceTextColour() const { return m_Text[1][N()]; }
    COLORREF GetSelfPointTextColour() const { return m_Text[2][N()]; }
    COLORREF GetBackgroundStartColour() const { return m_Background[N() ? BkNightStart : BkDayStart]; }
    COLORREF GetBackground(Background b) const { return m_Background[b]; }
    int GetLineWidth(int style) const { return style >= 0 && style < kStyles ? m_Style[style][N()].width : 0; }

    // Bitmaps; null when not loaded (an empty slot draws nothing).
    CReBitmap* GetPoiIcon(int group, int slot) const;
    CReBitmap* FindShield(int roadClass, int roadNumber) const;
    CReBitmap* GetCarIcon(int type, bool bird) const;
    CReBitmap* GetDestIcon() const;
    CReBitmap* GetLandmark(int landmark, int size) const;
    // Index into the shield name table, -1 when no shield has that name.
    static int FindShieldIndex(int roadClass, int roadNumber);
    static const std::vector<std::string>& ShieldNames();
    // Icon slot after the group-7 remapping, -1 outside the 9 x 45 slots.
    static int PoiIconIndex(int group, int slot);

    static COLORREF DarkenColour(COLORREF c, float factor);

private:
    struct Style {
        COLORREF colour = 0, border = 0;
        int width = 1;
    };
    int N() const { return m_Night == 1 ? 1 : 0; }
    COLORREF ReadColour(const char* key, COLORREF fallback) const;

    CMapLayout* m_Layout = nullptr;
    CIniReader m_Reader;
    int m_Night = 0;
    Style m_Style[kStyles][2];
    COLORREF m_Text[3][2];
    COLORREF m_Background[12];
    COLORREF m_Area[3][2];
    COLORREF m_Path = RGB(40, 90, 255);
    int m_ZoomWidth[kStyles][10];
    std::unique_ptr<CMapBitmapSet> m_Bitmaps;
};
