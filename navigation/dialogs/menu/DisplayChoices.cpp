#include "DisplayChoices.h"

#include "GpsReceiver.h"
#include "IniReader.h"
#include "MapScreen.h"
#include "NaviApp.h"
#include "NaviMainDlg.h"
#include "NaviState.h"

namespace {

const WCHAR* const kBird[] = {u"IDB_BIRDVIEW_2D", u"IDB_BIRDVIEW_3D"};
const WCHAR* const kDayNightNames[] = {u"IDB_DAYNIGHT_DAY", u"IDB_DAYNIGHT_NIGHT", u"IDB_DAYNIGHT_AUTO"};
const WCHAR* const kScheme[] = {u"IDB_STYLELAYER_YELLOW", u"IDB_STYLELAYER_BLUE", u"IDB_STYLELAYER_GREEN",
                                u"IDB_STYLELAYER_PURPLE"};
const WCHAR* const kCar[] = {u"IDB_CAR_DEFAULT", u"IDB_CAR_YELLOW", u"IDB_CAR_RED", u"IDB_CAR_BLUE", u"IDB_CAR_GREEN"};
const char* const kDayStart[] = {"231,235,156", "150,200,250", "200,255,150", "215,170,240"};

}  // namespace

int CDisplayChoices::Count(int page) {
    switch (page) {
    case kBirdView: return 2;
    case kDayNight: return 3;
    case kColourScheme: return 4;
    case kCarColour: return 5;
    default: return 0;
    }
}

const WCHAR* CDisplayChoices::Bitmap(int page, int i) {
    if (i < 0 || i >= Count(page)) return nullptr;
    switch (page) {
    case kBirdView: return kBird[i];
    case kDayNight: return kDayNightNames[i];
    case kColourScheme: return kScheme[i];
    default: return kCar[i];
    }
}

const char* CDisplayChoices::DayStartColour(int scheme) { return scheme >= 0 && scheme <= 3 ? kDayStart[scheme] : nullptr; }

int CDisplayChoices::SecondOfDay(int gpsTime) {
    if (gpsTime > 0) {
        int hh = (gpsTime / 10000 + 8) % 24, mm = gpsTime % 10000 / 100, ss = gpsTime % 100;
        return hh * 3600 + mm * 60 + ss;
    }
    SYSTEMTIME st;
    GetLocalTime(&st);
    return st.wHour * 3600 + st.wMinute * 60 + st.wSecond;
}

void CDisplayChoices::Load() {
    CNaviState* state = GetNaviState();
    int view = g_pMapScreen ? g_pMapScreen->m_ViewMode : state->m_ViewMode;
    m_BirdView = view == 3;
    NaviAppValues* app = GetNaviAppValues();
    m_DayNight = app ? app->m_DayNightMode : 0;
    m_ColourScheme = state->m_ColourScheme;
    m_CarColour = state->m_CarType;
}

int CDisplayChoices::Current(int page) const {
    int v = 0;
    switch (page) {
    case kBirdView: v = m_BirdView ? 1 : 0; break;
    case kDayNight: v = m_DayNight; break;
    case kColourScheme: v = m_ColourScheme; break;
    case kCarColour: v = m_CarColour; break;
    default: break;
    }
    // A value the page has no button for selects the first.
    return v >= 0 && v < Count(page) ? v : 0;
}

void CDisplayChoices::Take(int page, int v) {
    CNaviState* state = GetNaviState();
    switch (page) {
    case kBirdView: {
        m_BirdView = v != 0;
        int mode = v == 1 ? 3 : 2;
        if (g_pMapScreen) g_pMapScreen->m_ViewMode = mode;
        state->m_ViewMode = mode;
        menu::StoreSetting("SwitchTo3DView", v != 0 ? 1 : 0);
        break;
    }
    case kDayNight: {
        m_DayNight = v;
        menu::StoreSetting("AutoDayNight", v);
        if (NaviAppValues* app = GetNaviAppValues()) app->m_DayNightMode = v;
        int night = -1;
        if (v == 0 || v == 1) {
            night = v;
        } else if (v == 2) {
            int t = g_pGpsReceiver ? g_pGpsReceiver->GetFix().time : 0;
            night = IsNight(SecondOfDay(t)) ? 1 : 0;
        }
        if (night >= 0 && g_pMapScreen && g_pMapScreen->IsNightMode() != night) g_pMapScreen->SetNightMode(night);
        break;
    }
    case kColourScheme:
        m_ColourScheme = v;
        state->m_ColourScheme = v;
        menu::StoreSetting("MapColorType", v);
        if (const char* colour = DayStartColour(v)) CIniReader::WriteValue(u"Resource.ini", "BkColorDayStart", colour);
        break;
    case kCarColour:
        m_CarColour = v;
        menu::StoreSetting("CarType", v);
        state->m_CarType = v;
        break;
    default:
        break;
    }
}

int CDisplayChoices::Paint(menu::CPainter& painter, int page, int selection, RECT* rects) const {
    int n = Count(page);
    for (int i = 0; i < n; ++i) {
        rects[i] = menu::Box(9 + 157 * (i % 3), 5 + 57 * (i / 3), 148, 52);
        CString name(Bitmap(page, i));
        if (i == selection) name += u"_D";
        painter.Blit(name, rects[i].left, rects[i].top);
    }
    return n;
}
