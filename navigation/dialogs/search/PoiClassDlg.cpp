/*
 * Lists the places nearest to the map centre and shows the chosen one on the map. OnChoose carries
 * the flow: a class cell either searches at once or opens the sub-class page, whose cell is turned
 * into a search class for Search. Search keeps the centre and the zone search's result pointer,
 * and the result page and DistanceOf read both while painting.
 */
#include "PoiClassDlg.h"

#include <cmath>
#include <cstdio>

#include "MapScreen.h"
#include "NaviState.h"
#include "ZoneSearch.h"
#include "base/ce_text.h"

using namespace search;

namespace {

const CE_DLGTEMPLATE kTemplate = {CPoiClassDlg::IDD, u"", WS_POPUP, 0, 0, 480, 234, nullptr, 0, 0};

const WCHAR* CellPicture(int cell) { return cell == 0 ? u"IDB_CLASS_ALLPLACE" : ClassPicture(cell); }

}  // namespace

CPoiClassDlg::CPoiClassDlg(CWnd* parent) : CSearchDlg(&kTemplate, parent) {}

BOOL CPoiClassDlg::OnInitDialog() {
    CSearchDlg::OnInitDialog();
    GetNaviState()->m_CrossRoadSearchActive = 0;
    // The first page is not entered through Forward, which fills the list of a page, so it is
    // filled here. This must follow the base call, which resets all the lists.
    ListOf(PAGE_CLASS) = PageList{1, kClassPerPage, kClassCells};
    return TRUE;
}

const WCHAR* CPoiClassDlg::Background(int page) const {
    return page == PAGE_CLASS ? u"IDB_BACKGROUND1" : u"IDB_BACKGROUND";
}

int CPoiClassDlg::DistanceOf(int index) const {
    if (index < 0 || index >= m_resultCount) return 0;
    // Going to double before subtracting keeps the squares from overflowing an int. Offsets of 100
    // and 100 give 141.4, shown as 141.
    const double dx = double(m_results[index].x) - m_centre.x, dy = double(m_results[index].y) - m_centre.y;
    return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}

CString CPoiClassDlg::DistanceText(int d) {
    char buf[32];
    if (d <= 1000) std::snprintf(buf, sizeof buf, "%d", d);
    else std::snprintf(buf, sizeof buf, "%3.1f", d * 0.001);
    CString text(ce::FromUtf8(buf).c_str());
    text += d <= 1000 ? u"公尺" : u"公里";
    return text;
}

void CPoiClassDlg::PaintPage() {
    switch (m_page) {
        case PAGE_CLASS: DrawPictureGrid(CellPicture); break;
        case PAGE_SUBCLASS: DrawGrid([this](int i) { return Big5ToString(m_subNames[i]); }, 2); break;
        case PAGE_RESULT:
            DrawList([this](int i) { return m_results[i].name; }, false, true,
                     [this](int i) { return DistanceText(DistanceOf(i)); });
            break;
        default: break;
    }
}

void CPoiClassDlg::Search(int searchClass) {
    CZoneSearch* zone = ZoneSearch();
    if (!zone || !g_pMapScreen) return ShowNoData();
    m_searchClass = searchClass;
    // Kept for DistanceOf, so the rows measure from the point that was searched even if the map
    // moves later.
    m_centre = g_pMapScreen->GetMapCenter();
    int count = 0;
    PlaceRecord* found = zone->SearchPlacesNear(m_centre.x, m_centre.y, searchClass, kRadius, kMaxPlaces, count, false);
    if (!found || count <= 0) return ShowNoData();
    m_results = found;
    m_resultCount = count;
    Forward(PAGE_RESULT, count, kListPerPage);
}

void CPoiClassDlg::OnChoose(int index) {
    switch (m_page) {
        case PAGE_CLASS:
            if (index == 0 || index == 3 || index == 4) {
                m_class = index;
                // These cells have no sub-class page. Their values have the form used below,
                // sub-kind + 10 * kind: 72 is 2 + 10 * 7.
                Search(index == 0 ? -1 : index == 3 ? 70 : 72);
            } else {
                m_class = ClassCode(index);
                int names = 0;
                if (CZoneSearch* zone = ZoneSearch()) zone->GetPoiSubclassNames(m_class, m_subNames, names);
                m_subCount = names;
                Forward(PAGE_SUBCLASS, names, kGridPerPage);
            }
            break;
        case PAGE_SUBCLASS: {
            m_subclass = index;
            const int group = KindOfClass(m_class);
            const int sub = group == kTrafficKind ? TrafficSubKind(index) : index;
            // For example cell 5 has class code 5, which is kind 3, so its third sub-class
            // searches for 2 + 10 * 3 = 32.
            Search(sub + 10 * group);
            break;
        }
        case PAGE_RESULT: {
            PlaceRecord place = m_results[index];
            // The record is a copy, so setting its kind leaves the result list as it was.
            place.kind = m_class;
            HandBackToMap(place);
            PostToMainWindow(kShowPlace, 1);
            EndOk();
            break;
        }
        default:
            break;
    }
}
