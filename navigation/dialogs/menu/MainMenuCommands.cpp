// What each item of the main menu does when it is released or confirmed.
#include <algorithm>
#include <cstring>

#include "MainMenuDlg.h"
#include "MapScreen.h"
#include "MenuScreens.h"
#include "NaviApp.h"
#include "NaviMainDlg.h"
#include "NaviState.h"
#include "PopupMsgDlg.h"
#include "RoutePoints.h"
#include "base/ce_debug.h"

namespace {

// The class grid's items 1, 2, 5 .. 11 and the class codes they stand for.
int ClassCodeOfItem(int item) {
    // Items 0, 3 and 4 have no code because ClassChosen searches for them directly. The grid's
    // order is not the codes' order: item 1 gives 2, item 2 gives 1, item 8 gives 4 and item 9
    // gives 3.
    static const int kCodes[12] = {-1, 2, 1, -1, -1, 5, 6, 7, 4, 3, 8, 9};
    return item >= 0 && item < 12 ? kCodes[item] : -1;
}

NaviAppValues* App() { return GetNaviAppValues(); }
int& MenuCommandRef() {
    // Stands in when there are no application values, so that callers can read and assign the
    // command through the reference without a check.
    static int none = 0;
    NaviAppValues* app = App();
    return app ? app->m_MenuCommand : none;
}

bool Refused(INT_PTR r) { return r == menu::IMenuServices::kRefused; }

}  // namespace

// The repaint after the modal pop-up is needed because OnPaint skips most pages while another
// visible window is in front of the menu.
void CMainMenuDlg::Message(const WCHAR* text) {
    CPopupMsgDlg dlg(this);
    dlg.ShowModal(text, CString(), CString(), CString(), 0);
    Repaint();
}

int CMainMenuDlg::Town() const {
    // The choice counts from 1, since row 0 of the town page stands for no particular town. Choice
    // 3 reads m_Towns[2]; choice 0 or one out of range gives -1, which the searches receive as the
    // town.
    if (m_TownChoice <= 0 || !m_Towns || m_TownChoice > m_TownCount) return -1;
    return m_Towns[m_TownChoice - 1].code;
}

bool CMainMenuDlg::TakeList(const PlaceRecord* list, int count) {
    // The records are copied, so the menu's list does not depend on the search's own buffer. The
    // old list is cleared first: after a false return m_List is empty.
    m_List.clear();
    if (!list || count <= 0) return false;
    m_List.assign(list, list + count);
    return true;
}

// The common end of the searches that yield a destination. The place goes to the map and to the
// shared state, and the main window's command is posted, not sent, so this call does not wait for
// it and the dialog can end first. Only the state's copy has its kind reset; the map screen is
// given the record unchanged.
void CMainMenuDlg::HandBack(const PlaceRecord& place) {
    if (g_pMapScreen) {
        g_pMapScreen->SetSelectedPlace(place);
        g_pMapScreen->SetMapCenter(POINT{place.x, place.y});
    }
    CNaviState* state = GetNaviState();
    state->m_Target = place;
    state->m_Target.kind = 0;
    state->m_ShowPlace = 1;
    state->SetMode(2);
    ::PostMessage(menu::MainWindow(), WM_NAVI_COMMAND, 5, 1);
    EndDialog(IDOK);
}

// Runs the selected item of the current page, after the pen is lifted inside it or Enter is
// pressed. m_Page and m_Selection must therefore be set beforehand. The 0 passed for page 15 means
// that no small button was used.
void CMainMenuDlg::Command() {
    switch (m_Page) {
    case 0: MainCommand(); break;
    case 1: case 2: SearchCommand(); break;
    case 3: RouteCommand(); break;
    case 8: SettingsCommand(); break;
    case 11: CountyChosen(); break;
    case 12: TownChosen(); break;
    case 13: ClassChosen(); break;
    case 14: SubClassChosen(); break;
    case 15: ListChosen(0); break;
    case 16: MethodChosen(); break;
    case 17: StrokeChosen(); break;
    case 18: RoadChosen(); break;
    case 22: RouteSummaryCommand(); break;
    default:
        if (CDisplayChoices::IsChoicePage(m_Page)) {
            // A display choice is stored and closes the whole menu; it does not return to the
            // settings page.
            m_Choices.Take(m_Page, m_Selection);
            EndDialog(IDCANCEL);
        }
        break;
    }
}

void CMainMenuDlg::MainCommand() {
    menu::IMenuServices* s = menu::Services();
    switch (m_Selection) {
    case 0:
        Forward(2);
        break;
    case 1: {
        // Zeroed first, so that a missing application object or a load that fills in nothing
        // leaves an empty name and leads to the message.
        PlaceRecord home{};
        if (CNaviApp* app = GetNaviApp()) app->LoadHome(home);
        if (home.name[0]) HandBack(home);
        else Message(u"請先設定Home");
        break;
    }
    case 2:
        Forward(3);
        break;
    case 3:
        if (!s->HasGuide()) {
            ce::DebugLog("menu: no guidance engine in this build; simulation refused\n");
        } else if (s->HasRoute()) {
            // The command is left in the application values and the menu ends with IDOK; nothing
            // is simulated here.
            MenuCommandRef() = 6;
            EndDialog(IDOK);
        } else {
            Message(u"請先設定路徑");
        }
        break;
    case 4:
        menu::OpenGpsStatus(this);
        Repaint();
        break;
    case 5:
        Forward(8);
        break;
    case 6:
        // Puts back the route points last saved by RouteCommand before the menu closes.
        RestoreRoutePoints();
        EndDialog(IDCANCEL);
        break;
    case 7:
        if (CNaviApp* app = GetNaviApp()) app->ShowVersionInfo();
        Repaint();
        break;
    default:
        break;
    }
}

void CMainMenuDlg::SettingsCommand() {
    switch (m_Selection) {
    case 0:
    case 3:
        if (m_Selection == 0) menu::OpenFunctionSettings(this);
        else menu::OpenVolume(this);
        // The menu key inside the screen asks for the first page; the
        // command is used up here so that it is never acted on later.
        if (MenuCommandRef() == 8) EndDialog(IDCANCEL);
        else if (MenuCommandRef() == 14) FirstPageReset();
        else Repaint();
        break;
    // The choice pages open with the value in force already selected.
    case 1: Forward(CDisplayChoices::kDayNight, m_Choices.Current(CDisplayChoices::kDayNight)); break;
    case 2: Forward(CDisplayChoices::kCarColour, m_Choices.Current(CDisplayChoices::kCarColour)); break;
    case 4: Forward(CDisplayChoices::kBirdView, m_Choices.Current(CDisplayChoices::kBirdView)); break;
    default: break;
    }
}

// Follows a search screen that returned without a place. A refused call leaves the page untouched.
// Otherwise command 8 closes the menu, 14 goes back to the first page, where FirstPageReset also
// clears the command, and any other value just redraws.
void CMainMenuDlg::AfterSearch(INT_PTR result) {
    if (Refused(result)) return;
    if (MenuCommandRef() == 8) EndDialog(IDCANCEL);
    else if (MenuCommandRef() == 14) FirstPageReset();
    else Repaint();
}

void CMainMenuDlg::SearchCommand() {
    menu::IMenuServices* s = menu::Services();
    // Pages 1 and 2 share these items. The page decides the first argument of the address and
    // keyword searches and whether a hit also posts the command to the main window.
    const bool second = m_Page == 2;
    switch (m_Selection) {
    case 0:
        Forward(11);
        break;
    case 1:
    case 3: {
        INT_PTR r = m_Selection == 1 ? s->AddressSearch(second ? 1 : 0, 1) : s->KeywordSearch(second ? 1 : 2, 1);
        if (r == IDOK) {
            if (second) ::PostMessage(menu::MainWindow(), WM_NAVI_COMMAND, 5, 1);
            EndDialog(IDOK);
        } else {
            AfterSearch(r);
        }
        break;
    }
    case 2: {
        int total = s->SelfPointTotal();
        if (total < 0) break;
        if (total == 0) {
            Message(u"無最愛資料");
            break;
        }
        FillFavourites();
        // Checked again after reading, because points that cannot be read are skipped and the list
        // may be empty although the total was not.
        if (m_Favourites.empty()) {
            Message(u"無最愛資料");
            break;
        }
        // The list kind is set before Forward, which repaints at once: the small buttons of page
        // 15 depend on it.
        m_ListKind = kListFavourites;
        Forward(15);
        break;
    }
    case 4:
        // The nearby search needs no county or town and goes straight to the class page.
        m_ListKind = kListNearby;
        Forward(13);
        break;
    case 5:
        // The crossroads search runs through county, town, stroke group and road to the list of
        // crossings. The flag lives in the shared state and is cleared when the menu is destroyed
        // or an item of page 1 or 2 is next chosen.
        GetNaviState()->m_CrossRoadSearchActive = 1;
        m_ListKind = kListCrossroads;
        Forward(11);
        break;
    case 6: {
        std::vector<PlaceRecord>* h = menu::History();
        if (!h || h->empty()) {
            Message(u"無歷史航點資料");
            break;
        }
        // The page works on a copy of the history; DeleteHistory must refresh it after each
        // change.
        m_List = *h;
        m_ListKind = kListHistory;
        Forward(15);
        break;
    }
    case 7: {
        POINT p{0, 0};
        INT_PTR r = s->LatLon(p);
        if (r == IDOK) {
            PlaceRecord place{};
            // A position typed in has no name of its own, so the record gets a fixed caption,
            // converted to Big5 like the other place names.
            std::string b = menu::Big5Of(u"經緯度查詢");
            navmap::CopyBig5(place.name, sizeof place.name, b.c_str(), b.size());
            place.x = p.x;
            place.y = p.y;
            HandBack(place);
        } else {
            AfterSearch(r);
        }
        break;
    }
    default:
        break;
    }
}

// Builds two lists in step: row k of m_List is what the page shows, and row k of m_Favourites
// tells which stored point it is. Both must be filled and cleared together.
void CMainMenuDlg::FillFavourites() {
    menu::IMenuServices* s = menu::Services();
    m_Favourites.clear();
    m_List.clear();
    for (int g = 0; g < 10; ++g) {
        int n = s->SelfPointGroupCount(g);
        for (int i = 0; i < n; ++i) {
            menu::SelfPointItem item{};
            POINT p{0, 0};
            // A point that cannot be read is left out of both lists. The rows after it still carry
            // their own store index i, so a delete hits the right record.
            if (!s->SelfPoint(g, i, item, p)) continue;
            item.name[sizeof item.name - 1] = 0;
            item.phone[sizeof item.phone - 1] = 0;
            item.group = g;
            item.index = i;
            m_Favourites.push_back(item);
            PlaceRecord r{};
            navmap::CopyBig5(r.name, sizeof r.name, item.name, sizeof item.name);
            r.x = p.x;
            r.y = p.y;
            r.kind = 5;
            m_List.push_back(r);
        }
    }
}

void CMainMenuDlg::CountyChosen() {
    m_County = std::clamp(m_Selection, 0, 21);
    CZoneSearch* zs = g_pMapScreen ? g_pMapScreen->GetZoneSearch() : nullptr;
    if (!zs) {
        ce::DebugLog("menu: no map loaded; the county's places cannot be listed\n");
        return;
    }
    if (m_ListKind == kListRouteRoads) {
        int n = 0;
        PlaceRecord* r = zs->SearchPlacesByKind(County(), 99, -1, n, -1, 0);
        if (TakeList(r, n)) Forward(15);
        return;
    }
    int n = 0;
    m_Towns = zs->GetCountyTowns(County(), n);
    // Without town data the count is 0 and the town page shows its first row alone. Resetting the
    // choice below keeps a town of the previous county from being used.
    m_TownCount = m_Towns ? n : 0;
    m_TownChoice = 0;
    Forward(12);
}

void CMainMenuDlg::TownChosen() {
    m_TownChoice = m_Selection;
    // Crossroads are looked up by road name, so that search goes on to the stroke groups instead
    // of the place classes.
    Forward(m_ListKind == kListCrossroads ? 17 : 13);
}

void CMainMenuDlg::ClassChosen() {
    int item = m_Selection;
    CZoneSearch* zs = g_pMapScreen ? g_pMapScreen->GetZoneSearch() : nullptr;
    if (item == 0 || item == 3 || item == 4) {
        if (!zs) {
            ce::DebugLog("menu: no map loaded; nothing to search\n");
            return;
        }
        // Streets, petrol and parking: class 7 with every, the first and
        // the third sub-kind; near the map centre for the nearby search.
        int sub = item == 0 ? -1 : item == 3 ? 0 : 2;
        int n = 0;
        PlaceRecord* r;
        if (m_ListKind == kListNearby) {
            POINT c = g_pMapScreen->GetMapCenter();
            // The nearby search takes class and sub-kind as one number, class * 10 + sub: petrol
            // is 70 and parking 72. Streets pass -1 instead, since 70 - 1 would name another
            // class. The map screen exists here because zs came from it.
            r = zs->SearchPlacesNear(c.x, c.y, item == 0 ? -1 : 70 + sub, 9000, 50, n, false);
        } else {
            r = zs->SearchPlacesByKind(County(), 7, sub, n, Town(), 0);
        }
        if (TakeList(r, n)) Forward(15);
        else Message(u"查無資料");
        return;
    }
    m_ClassCode = ClassCodeOfItem(item);
    int n = 0;
    char names[12][100] = {};
    if (zs) zs->GetPoiSubclassNames(m_ClassCode, names, n);
    m_SubCount = 0;
    // Lists by county start with an entry for all sub-kinds, which shifts the names by one row;
    // SubClassChosen subtracts it again. The nearby list has no such entry, so there the row is
    // the sub-kind itself.
    if (m_ListKind != kListNearby) {
        std::string all = menu::Big5Of(u"全 部");
        std::memset(m_SubNames[0], 0, sizeof m_SubNames[0]);
        std::memcpy(m_SubNames[0], all.c_str(), all.size());
        m_SubCount = 1;
    }
    // The page holds 12 names, the entry for all included, so any beyond that are dropped.
    for (int i = 0; i < n && m_SubCount < 12; ++i) std::memcpy(m_SubNames[m_SubCount++], names[i], 100);
    Forward(14);
}

void CMainMenuDlg::SubClassChosen() {
    CZoneSearch* zs = g_pMapScreen ? g_pMapScreen->GetZoneSearch() : nullptr;
    if (!zs) return;
    int n = 0;
    PlaceRecord* r;
    if (m_ListKind == kListNearby) {
        POINT c = g_pMapScreen->GetMapCenter();
        // Class 4 with row 2 asks for 42. In the other branch row 2 would be sub-kind 1.
        r = zs->SearchPlacesNear(c.x, c.y, m_ClassCode * 10 + m_Selection, 9000, 50, n, false);
    } else {
        int sub = m_Selection - 1;  // item 0 is "全 部"
        r = zs->SearchPlacesByKind(County(), m_ClassCode, sub, n, Town(), 0);
    }
    if (TakeList(r, n)) Forward(15);
    else Message(u"查無資料");
}

void CMainMenuDlg::StrokeChosen() {
    CZoneSearch* zs = g_pMapScreen ? g_pMapScreen->GetZoneSearch() : nullptr;
    if (!zs) return;
    int n = 0;
    PlaceRecord* r = zs->ListTownRoads(County(), Town(), n);
    m_Roads.clear();
    for (int i = 0; r && i < n; ++i) {
        int g = StrokeGroup(r[i].name);
        // Group 0 of the page takes every road. The last group, 32, also takes the roads for which
        // StrokeGroup gives 0, so that these are not missing from all the numbered groups.
        if (m_Selection == 0 || g == m_Selection || (m_Selection == 32 && g == 0)) m_Roads.push_back(r[i]);
    }
    if (m_Roads.empty()) Message(u"查無資料");
    else Forward(18);
}

void CMainMenuDlg::RoadChosen() {
    CZoneSearch* zs = g_pMapScreen ? g_pMapScreen->GetZoneSearch() : nullptr;
    if (!zs || m_Selection < 0 || m_Selection >= static_cast<int>(m_Roads.size())) return;
    // The first road is kept because ListChosen later joins its name with that of the crossing
    // road.
    m_CrossRoad = m_Roads[static_cast<size_t>(m_Selection)];
    int n = 0;
    PlaceRecord* r = zs->FindRoadCrossings(m_CrossRoad, n);
    if (TakeList(r, n)) Forward(15);
    else Message(u"查無資料");
}

// Removes the row from the shared history, writes the whole file anew from what remains and
// refreshes the page's copy. If writing fails, that is logged and the row stays removed in memory.
void CMainMenuDlg::DeleteHistory() {
    std::vector<PlaceRecord>* h = menu::History();
    if (!h || m_Selection < 0 || m_Selection >= static_cast<int>(h->size())) return;
    h->erase(h->begin() + m_Selection);
    std::vector<uint8_t> bytes(h->size() * PlaceRecord::kFileSize);
    for (size_t i = 0; i < h->size(); ++i) (*h)[i].Store(bytes.data() + i * PlaceRecord::kFileSize);
    if (!navmap::ReplaceFile(menu::ProgramFolder() + u"\\HisDest.dat", bytes.data(), bytes.size()))
        ce::DebugLog("menu: HisDest.dat could not be rewritten\n");
    m_List = *h;
}

// The store renumbers the later points of a group after a delete: the list
// is read again so that each row names the record it shows.
void CMainMenuDlg::DeleteFavourite() {
    if (m_Selection < 0 || m_Selection >= static_cast<int>(m_Favourites.size())) return;
    // A reference into m_Favourites, valid only until FillFavourites clears that list; the delete
    // must come first.
    const menu::SelfPointItem& f = m_Favourites[static_cast<size_t>(m_Selection)];
    menu::Services()->DeleteSelfPoint(f.group, f.index);
    FillFavourites();
}

void CMainMenuDlg::ListChosen(int smallButton) {
    if (m_Selection < 0 || m_Selection >= static_cast<int>(m_List.size())) return;
    // Command 3 marks the list of the route's roads. A road is shown on the map and the menu
    // closes, but the target in the shared state stays as it was.
    if (MenuCommandRef() == 3) {
        const PlaceRecord& road = m_List[static_cast<size_t>(m_Selection)];
        if (g_pMapScreen) {
            g_pMapScreen->SetSelectedPlace(road);
            g_pMapScreen->SetMapCenter(POINT{road.x, road.y});
        }
        GetNaviState()->SetMode(2);
        EndDialog(IDOK);
        return;
    }
    if (SmallButtonsAreGoDelete() && smallButton == -2) {
        if (m_ListKind == kListHistory) DeleteHistory();
        else DeleteFavourite();
        if (m_List.empty()) {
            Back();
            return;
        }
        // The selection stays on the same row, which now shows the next record, or moves to the
        // new last row: deleting row 4 of five selects row 3.
        m_Selection = std::min(m_Selection, static_cast<int>(m_List.size()) - 1);
        m_SmallSelection = 0;
        SyncPageIndex();
        Repaint();
        return;
    }
    // A copy, because the name is replaced below for a crossing while the list must keep its own.
    PlaceRecord place = m_List[static_cast<size_t>(m_Selection)];
    if (m_ListKind == kListFavourites) {
        if (NaviAppValues* app = App()) app->m_SelectedSelfPoint = m_Selection;
        GetNaviState()->m_ChosenSelfPoint = m_Selection + 2;
    } else if (m_ListKind == kListCrossroads) {
        char joined[60];
        CrossroadsName(m_CrossRoad.name, place.name, joined);
        std::memcpy(place.name, joined, sizeof place.name);
    }
    HandBack(place);
}

// Moves to the nearest row of another stroke group. With groups 3, 3, 5, 5, 7 and row 3 selected,
// up lands on row 1, the last of group 3, and down on row 4. If no other group lies that way, the
// selection stays.
void CMainMenuDlg::StrokeStep(bool up) {
    int n = static_cast<int>(m_List.size());
    if (n == 0 || m_Selection < 0 || m_Selection >= n) return;
    int g = StrokeGroup(m_List[static_cast<size_t>(m_Selection)].name);
    int i = m_Selection;
    if (up) {
        while (i > 0 && StrokeGroup(m_List[static_cast<size_t>(i)].name) == g) --i;
    } else {
        while (i < n - 1 && StrokeGroup(m_List[static_cast<size_t>(i)].name) == g) ++i;
    }
    if (StrokeGroup(m_List[static_cast<size_t>(i)].name) == g) return;
    m_Selection = i;
    SyncPageIndex();
    Repaint();
}

void CMainMenuDlg::MethodChosen() {
    // Reached from the route page to plan the trip again by another method;
    // any other opener asks for a trip to the second place.
    CNaviState* state = GetNaviState();
    int& cmd = MenuCommandRef();
    // RouteCommand sets 7 before it opens this page; that value must survive, and anything else
    // becomes 1.
    if (cmd != 7) cmd = 1;
    state->m_PlanRequest = 1;
    state->m_RouteMethod = std::clamp(m_Selection, 0, 4);
    EndDialog(IDOK);
}

void CMainMenuDlg::RouteCommand() {
    menu::IMenuServices* s = menu::Services();
    if (!s->HasGuide()) {
        ce::DebugLog("menu: no guidance engine in this build; the route item is refused\n");
        return;
    }
    const bool route = s->HasRoute();
    switch (m_Selection) {
    case 0:
        if (!route) {
            Message(u"無設定最佳路徑!");
            break;
        }
        MenuCommandRef() = 7;
        Forward(16);
        break;
    case 1: {
        if (!route) {
            Message(u"無路徑可顯示!");
            break;
        }
        int n = 0;
        PlaceRecord* roads = s->BuildRouteRoadList(n);
        TakeList(roads, n);
        m_ListKind = kListRouteRoads;
        // From here on page 15 acts as a road list: ListChosen shows the road, the stroke buttons
        // are hidden, and Back resets the command. It is set before Forward because painting reads
        // it.
        MenuCommandRef() = 3;
        Forward(15);
        break;
    }
    case 2:
        if (!route) {
            Message(u"無路徑可取消!");
            break;
        }
        MenuCommandRef() = 4;
        EndDialog(IDOK);
        break;
    case 3: {
        CRoutePoints* rp = s->GetRoutePoints();
        if (!rp) break;
        // Going back from the summary puts the points as they are now.
        rp->SaveCurrent();
        PlaceRecord car{};
        POINT c = g_pMapScreen ? g_pMapScreen->GetCarPosition() : POINT{0, 0};
        std::string b = menu::Big5Of(u"車子位置");
        navmap::CopyBig5(car.name, sizeof car.name, b.c_str(), b.size());
        car.x = c.x;
        car.y = c.y;
        // The start becomes the car's position only after the points were saved, so leaving the
        // summary by Back or Map brings the former start back.
        rp->SetStart(car);
        Forward(22, 1);
        break;
    }
    default:
        break;
    }
}

void CMainMenuDlg::RouteSummaryCommand() {
    menu::IMenuServices* s = menu::Services();
    CRoutePoints* rp = s->GetRoutePoints();
    if (!rp) return;
    if (m_Selection == -2) {
        // Point 3 is the destination. If it is not set, the later of the two points before it is
        // moved there: with 1 and 2 set, 2 becomes the destination and 1 stays. With none set, the
        // message appears and nothing is planned.
        if (!CRoutePoints::IsSet(rp->GetPoint(3))) {
            for (int w = 2; w >= 1; --w)
                if (CRoutePoints::IsSet(rp->GetPoint(w))) {
                    PlaceRecord p = rp->GetPoint(w);
                    rp->SetDestination(p);
                    rp->ClearPoint(w);
                    break;
                }
        }
        if (!CRoutePoints::IsSet(rp->GetPoint(3))) {
            Message(u"請設定目的地!");
            return;
        }
        MenuCommandRef() = 7;
        GetNaviState()->m_PlanRequest = 1;
        EndDialog(IDOK);
        return;
    }
    int k = m_Selection;
    if (k < 1 || k > 3) return;
    // A copy, not a reference: the point may be replaced or cleared below, and the old name is
    // compared at the end.
    PlaceRecord before = rp->GetPoint(k);
    bool set = CRoutePoints::IsSet(before);
    // The side menus dim the summary behind them.
    auto dim = [this] {
        RECT all{0, 0, menu::ScreenWidth(), menu::ScreenHeight()};
        m_Painter.Fill(all, 0, 0.6);
        m_Painter.Flip(nullptr);
    };
    auto pick = [&] {
        dim();
        INT_PTR r = s->PlaceSource(this);
        if (r == IDOK) rp->SetPoint(k, GetNaviState()->m_SecondPlace);
        return r;
    };
    INT_PTR r;
    if (!set) {
        r = pick();
    } else {
        int action = 0;
        dim();
        r = s->RoutePointAction(this, action);
        // Action 1 picks a new place for the point and action 2 clears it. An unset point skips
        // this menu, as it can only be picked.
        if (r == IDOK && action == 1) r = pick();
        else if (r == IDOK && action == 2) rp->ClearPoint(k);
    }
    if (Refused(r)) {
        Repaint();
        return;
    }
    if (MenuCommandRef() == 14) {
        FirstPageReset();
        return;
    }
    // The route counts as changed when the bytes of the point's name differ from the copy taken
    // before the menus ran.
    if (std::memcmp(before.name, rp->GetPoint(k).name, sizeof before.name) != 0) GetNaviState()->m_RouteChanged = 1;
    Repaint();
}
