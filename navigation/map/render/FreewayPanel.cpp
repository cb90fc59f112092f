// The freeway facilities column of the overlay: the next three interchanges,
// toll stations and rest areas ahead on the freeway main line, with their
// distances, the exit mark, the travel direction and the toll and rest-area
// announcements.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DrawSurface.h"
#include "MapCommon.h"
#include "MapData.h"
#include "MapOverlay.h"
#include "MapScreen.h"
#include "NaviApp.h"
#include "NaviState.h"

namespace {

// The facility name as shown and compared: cut at its first "(".
std::string CutName(const FacilityRecord& f) {
    std::string n(f.name, strnlen(f.name, sizeof f.name));
    size_t p = n.find('(');
    return p == std::string::npos ? n : n.substr(0, p);
}

bool Contains(const std::string& big5, const char16_t* what) {
    return Big5ToString(big5.c_str()).Find(what) >= 0;
}

// Removes the first of the first three facilities whose name holds `what`.
void RemoveNamed(std::vector<FacilityRecord>& list, const char16_t* what) {
    for (size_t i = 0; i < list.size() && i < 3; ++i)
        if (Contains(CutName(list[i]), what)) {
            list.erase(list.begin() + static_cast<long>(i));
            return;
        }
}

}  // namespace

void CMapOverlay::DrawFreewayPanel(int Lc, int R, int B) {
    CDxDraw* dx = GetDxDraw();
    if (!dx || !Screen() || !Screen()->GetMapData()) return;
    CMapData* data = Screen()->GetMapData();
    // 1. The facilities ahead of the car's road.
    int cell = 0, link = 0;
    CarRoad(cell, link);
    if (cell <= 0 || link < 0) return;
    int count = 0, firstKnown = 0, t = 0, e = 0;
    const FacilityRecord* found = data->FindFacility(cell, link, count, firstKnown, t, e);
    if (!found || count <= 0) return;
    std::vector<FacilityRecord> F(found, found + count);
    // 2. Two facilities the data list on the wrong side of these lines.
    int n = static_cast<int>(F.size());
    if (t == 2 && ((e == 1 && n > 67) || (e == 0 && n <= 4))) RemoveNamed(F, u"萬芳交流道");
    if (t == 0 && e == 0 && n >= 35 && n <= 45) RemoveNamed(F, u"月眉收費站");
    // 3. - 4. Distances, and the first facility left behind: once its
    // distance has grown on four draws in a row it is dropped.
    CMapScreen::FreewayAhead& ahead = Screen()->GetFreewayAhead();
    POINT car = Screen()->GetCarPosition();
    int d[3] = {0, 0, 0};
    auto distances = [&]() {
        n = std::min<int>(static_cast<int>(F.size()), 3);
        if (n > 0) d[0] = CMapScreen::Estimate(car, POINT{F[0].x, F[0].y});
        for (int i = 1; i < n; ++i) d[i] = CMapScreen::Estimate(POINT{F[i - 1].x, F[i - 1].y}, POINT{F[i].x, F[i].y});
    };
    distances();
    if (n == 0) return;
    std::string first = CutName(F[0]);
    if (first != ahead.name) {
        std::memset(ahead.name, 0, sizeof ahead.name);
        navmap::CopyBig5(ahead.name, sizeof ahead.name, first.c_str(), first.size());
        ahead.minDistance = 999999999;
        ahead.growth = 0;
    } else if (d[0] > ahead.minDistance) {
        if (ahead.growth >= 3) {
            // Left behind: the rest of the list, from the next one on. The
            // state keeps the one passed, so that it stays dropped while the
            // car's road still lists it.
            F.erase(F.begin());
            distances();
        } else {
            d[0] = ahead.minDistance;
            ++ahead.growth;
        }
    } else {
        ahead.minDistance = d[0];
        ahead.growth = 0;
    }
    // Nothing left ahead: nothing drawn, nothing announced.
    if (n == 0) return;
    // 5. The facility where the route leaves the freeway.
    CNaviState* state = GetNaviState();
    std::string next(state->m_GuideInfo.nextRoadName, strnlen(state->m_GuideInfo.nextRoadName, sizeof state->m_GuideInfo.nextRoadName));
    int exitRow = -1;
    for (int i = 0; i < n && exitRow < 0; ++i)
        if (!next.empty() && CutName(F[i]) == next) exitRow = i;
    // 6. - 9.
    int D = 0;
    for (int i = 0; i < n; ++i) {
        RECT row{Lc, B - 55 * (i + 1), R, B - 55 * i};
        Blit(i == exitRow ? u"FREEWAY_DOWN" : u"FREEWAY_BK", row.left, row.top);
        std::string name = CutName(F[i]);
        DrawCentred(name.c_str(), 1, RECT{row.left, row.top + 6, row.right, row.top + 26}, 1, RGB(255, 255, 255));
        D += d[i];
        int shown = i == exitRow ? state->m_ManoeuvreDistance : D;
        if (i == 0) Announce(name, shown);
        char text[40];
        if (shown < 1000) std::snprintf(text, sizeof text, "%d %s", shown, StringToBig5(u"公尺"));
        else std::snprintf(text, sizeof text, "%3.1f %s", shown * 0.001, StringToBig5(u"公里"));
        DrawCentred(text, 1, RECT{row.left + 22, row.top + 32, row.right - 22, row.bottom}, 1, RGB(255, 255, 255));
    }
    int H = GetNaviAppValues() ? GetNaviAppValues()->m_ScreenHeight : 234;
    bool southNorth = t == 0 || t == 2 || t == 8;
    const char16_t* label = southNorth ? (e == 1 ? u"南下" : u"北上") : (e == 1 ? u"東行" : u"西行");
    Blit(u"FREEWAY_DIR", Lc - 50, H - 54);
    DrawCentred(StringToBig5(label), 1, RECT{Lc - 50, H - 54, Lc, H - 34}, 1, RGB(255, 255, 255));
}

void CMapOverlay::Announce(const std::string& name, int D) {
    if (name != m_AnnouncedName) {
        std::memset(m_AnnouncedName, 0, sizeof m_AnnouncedName);
        navmap::CopyBig5(m_AnnouncedName, sizeof m_AnnouncedName, name.c_str(), name.size());
        m_Announced = 0;
        return;
    }
    if (m_Announced) return;
    if (D <= 999) {
        if (GetOpenTollVoice() && Contains(name, u"收費站")) SetVoice(6);
        m_Announced = 1;
    } else if (D >= 1000 && D <= 1999) {
        if (GetOpenServiceVoice() && Contains(name, u"服務區")) {
            SetVoice(7);
            m_Announced = 1;
        }
    }
}

void CMapOverlay::SetVoice(int event) {
    if (m_VoiceEvents && m_VoiceEvents[event]) SetEvent(m_VoiceEvents[event]);
}
