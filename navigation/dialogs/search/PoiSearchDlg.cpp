/*
 * Finds a place by county, township and class and stores it as the navigation state's second
 * place. OnChoose moves from page to page through Forward, and each choice leaves an index or code
 * in a member that the later searches read. The results stay with the zone search; ShowResults
 * keeps the pointer and count for painting, stroke jumps and the final choice.
 */
#include "PoiSearchDlg.h"

#include "NaviState.h"
#include "ZoneSearch.h"

using namespace search;

namespace {

const HiddenButtonsTemplate kTemplate(CPoiSearchDlg::IDD, CPoiSearchDlg::IDC_PREVIOUS, u"上一步",
                                        CPoiSearchDlg::IDC_NEXT, u"下一步");

}  // namespace

CPoiSearchDlg::CPoiSearchDlg(CWnd* parent) : CSearchDlg(&kTemplate.tpl, parent) {}

BOOL CPoiSearchDlg::OnInitDialog() {
    CSearchDlg::OnInitDialog();
    // The street class lists roads as any other caller gets them.
    GetNaviState()->m_CrossRoadSearchActive = 0;
    return TRUE;
}

BOOL CPoiSearchDlg::OnCommand(WPARAM wp, LPARAM lp) {
    // The template's two hidden buttons do nothing.
    if (LOWORD(wp) == IDC_PREVIOUS || LOWORD(wp) == IDC_NEXT) return TRUE;
    return CSearchDlg::OnCommand(wp, lp);
}

bool CPoiSearchDlg::IsPaged(int page) const {
    return page == PAGE_COUNTY || page == PAGE_TOWN || page == PAGE_CLASS || page == PAGE_RESULT;
}

// StrokeJump reads the names through this. Outside the result list it gives an empty name, which
// counts as 0 strokes.
const char* CPoiSearchDlg::ItemName(int page, int index) const {
    return page == PAGE_RESULT && index >= 0 && index < m_resultCount ? m_results[index].name : "";
}

const WCHAR* CPoiSearchDlg::Background(int page) const {
    return page == PAGE_CLASS ? u"IDB_BACKGROUND1" : u"IDB_BACKGROUND";
}

void CPoiSearchDlg::PaintPage() {
    switch (m_page) {
        case PAGE_COUNTY: DrawCountyGrid(); break;
        case PAGE_TOWN: DrawTownGrid(); break;
        case PAGE_CLASS: DrawPictureGrid([](int i) { return ClassPicture(i); }); break;
        case PAGE_SUBCLASS:
            // Cell 0 stands for all sub-classes, so name i - 1 belongs to cell i; OnChoose undoes
            // the same shift.
            DrawGrid([this](int i) { return i == 0 ? CString(kAllTowns) : Big5ToString(m_subNames[i - 1]); }, 2);
            break;
        case PAGE_RESULT: DrawList([this](int i) { return m_results[i].name; }, true, false); break;
        default: break;
    }
}

void CPoiSearchDlg::ShowResults(PlaceRecord* results, int count) {
    if (!results || count <= 0) return ShowNoData();
    m_results = results;
    m_resultCount = count;
    Forward(PAGE_RESULT, count, kListPerPage);
}

void CPoiSearchDlg::OnChoose(int index) {
    CZoneSearch* zone = ZoneSearch();
    // Taken from the township chosen on an earlier page, so it has meaning from the class page on.
    // It is -1 when the cell for all townships was chosen.
    const int town = TownCode(m_townIndex);
    switch (m_page) {
        case PAGE_COUNTY:
            // With true the township page starts with a cell for the whole county, and it opens
            // even for a county without a township list.
            ChooseCounty(index, true);
            break;
        case PAGE_TOWN:
            m_townIndex = index;
            Forward(PAGE_CLASS, kClassCells, kClassPerPage);
            break;
        case PAGE_CLASS: {
            if (!zone) return ShowNoData();
            m_cell = index;
            int count = 0;
            PlaceRecord* found = nullptr;
            // The zone search counts counties from 1, while m_county counts from 0.
            if (index == 0) found = zone->ListTownRoads(m_county + 1, town, count);
            else if (index == 3 || index == 4)
                found = zone->SearchPlacesByKind(m_county + 1, kTrafficKind, index == 3 ? 0 : 2, count, town, 0);
            if (found) return ShowResults(found, count);
            m_classCode = ClassCode(index);
            int names = 0;
            zone->GetPoiSubclassNames(m_classCode, m_subNames, names);
            m_subCount = names + 1;
            Forward(PAGE_SUBCLASS, m_subCount, kGridPerPage);
            break;
        }
        case PAGE_SUBCLASS: {
            if (!zone) return ShowNoData();
            const int kind = KindOfClass(m_classCode);
            // Cell 0 searches with -1 for all sub-classes. Otherwise the index drops by one, and
            // for traffic it also goes through TrafficSubKind: cell 2 gives name 1 and sub-kind 3.
            const int sub = index == 0 ? -1 : kind == kTrafficKind ? TrafficSubKind(index - 1) : index - 1;
            int count = 0;
            PlaceRecord* found = zone->SearchPlacesByKind(m_county + 1, kind, sub, count, town, 0);
            ShowResults(found, count);
            break;
        }
        case PAGE_RESULT:
            EndRoutePoint(m_results[index]);
            break;
        default:
            break;
    }
}
