/*
 * Drives the search as a chain of pages, where each choice on one page supplies the input for the
 * next. OnChoose stores the choice or the list it produced and moves on with Forward, and
 * PaintPage and ItemName read the stored lists back. The road and crossing arrays belong to the
 * zone search, so this class holds bare pointers with a count beside each. A flag in the shared
 * navigation state is set from OnInitDialog until DestroyWindow.
 */
#include "CrossRoadDlg.h"

#include "NaviState.h"
#include "ZoneSearch.h"

using namespace search;

namespace {

const HiddenButtonsTemplate kTemplate(CCrossRoadDlg::IDD, CCrossRoadDlg::IDC_FIND, u"尋  找",
                                        CCrossRoadDlg::IDC_CANCEL, u"取  消");

}  // namespace

CCrossRoadDlg::CCrossRoadDlg(CWnd* parent) : CSearchDlg(&kTemplate.tpl, parent) {}

BOOL CCrossRoadDlg::OnInitDialog() {
    CSearchDlg::OnInitDialog();
    // While set, the road listing leaves out roads that begin with a digit
    // and freeways, and names the district of a whole county's roads.
    GetNaviState()->m_CrossRoadSearchActive = 1;
    return TRUE;
}

BOOL CCrossRoadDlg::DestroyWindow() {
    // The flag lives in the shared state, not in the dialog, so left set it would outlast this
    // window.
    GetNaviState()->m_CrossRoadSearchActive = 0;
    return CSearchDlg::DestroyWindow();
}

bool CCrossRoadDlg::IsPaged(int page) const {
    return page == PAGE_COUNTY || page == PAGE_TOWN || page == PAGE_RESULT || page == PAGE_STROKE ||
           page == PAGE_ROADS;
}

const char* CCrossRoadDlg::ItemName(int page, int index) const {
    // Before a search the count is 0, so the range test also keeps the null array from being read.
    if (page == PAGE_RESULT && index >= 0 && index < m_crossingCount) return m_crossings[index].name;
    if (page == PAGE_ROADS && index >= 0 && index < m_roadCount) return m_roads[index].name;
    return "";
}

void CCrossRoadDlg::PaintPage() {
    switch (m_page) {
        case PAGE_COUNTY: DrawCountyGrid(); break;
        case PAGE_TOWN: DrawTownGrid(); break;
        case PAGE_STROKE: DrawGrid([](int i) { return CString(StrokeIndexCaption(i)); }); break;
        case PAGE_ROADS: DrawList([this](int i) { return m_roads[i].name; }, false, true); break;
        case PAGE_RESULT: DrawList([this](int i) { return m_crossings[i].name; }, true, false); break;
        default: break;
    }
}

void CCrossRoadDlg::OnChoose(int index) {
    CZoneSearch* zone = ZoneSearch();
    switch (m_page) {
        case PAGE_COUNTY:
            ChooseCounty(index, true);
            break;
        case PAGE_TOWN:
            m_townIndex = index;
            // Nothing is looked up yet: the road list needs both the township and the stroke
            // choice.
            Forward(PAGE_STROKE, kStrokeIndexCount, kGridPerPage);
            break;
        case PAGE_STROKE: {
            if (!zone) return ShowNoData();
            int count = 0;
            PlaceRecord* roads = zone->ListTownRoads(m_county + 1, TownCode(m_townIndex), count);
            int kept = 0;
            // Packs the matching roads to the front of the zone search's own array. kept never
            // passes i, so no unread record is overwritten: matches at 0, 2 and 5 move to 0, 1 and
            // 2, and kept ends at 3.
            for (int i = 0; roads && i < count; ++i)
                if (MatchStroke(roads[i].name, index)) roads[kept++] = roads[i];
            if (kept == 0) return ShowNoData();
            m_stroke = index;
            m_roads = roads;
            m_roadCount = kept;
            Forward(PAGE_ROADS, kept, kListPerPage);
            break;
        }
        case PAGE_ROADS: {
            if (!zone) return ShowNoData();
            int count = 0;
            PlaceRecord* crossings = zone->FindRoadCrossings(m_roads[index], count);
            // Leaving here keeps the road page and the stored crossings as they were.
            if (!crossings || count <= 0) return ShowNoData();
            m_crossings = crossings;
            m_crossingCount = count;
            Forward(PAGE_RESULT, count, kListPerPage);
            break;
        }
        case PAGE_RESULT:
            EndRoutePoint(m_crossings[index]);
            break;
        default:
            break;
    }
}
