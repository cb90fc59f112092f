// The crossroads search: county, township, the stroke count of the road's
// first character, the road, then one of its crossings, which becomes the
// navigation state's second place (a route point).
#pragma once

#include "SearchDlg.h"

class CCrossRoadDlg : public CSearchDlg {
public:
    enum { IDD = 163, IDC_FIND = 1003, IDC_CANCEL = 1004 };

    explicit CCrossRoadDlg(CWnd* parent = nullptr);

    // The stroke filter of the stroke index page.
    static bool MatchStroke(const char* big5, int strokeIndex) { return search::MatchStroke(big5, strokeIndex); }

    BOOL OnInitDialog() override;
    BOOL DestroyWindow() override;
    // The dialog manager's Enter and Escape end nothing; the dialog ends
    // itself through the base.
    void OnOK() override {}
    void OnCancel() override {}

    int GetStrokeIndex() const { return m_stroke; }
    int GetRoadCount() const { return m_roadCount; }
    int GetCrossingCount() const { return m_crossingCount; }
    const PlaceRecord* GetRoads() const { return m_roads; }
    const PlaceRecord* GetCrossings() const { return m_crossings; }

protected:
    void PaintPage() override;
    void OnChoose(int index) override;
    bool IsPaged(int page) const override;
    bool HasStrokeLabels(int page) const override { return page == PAGE_RESULT; }
    const char* ItemName(int page, int index) const override;

private:
    int m_townIndex = 0;
    int m_stroke = 0;
    PlaceRecord* m_roads = nullptr;  // the zone search's, not owned
    int m_roadCount = 0;
    PlaceRecord* m_crossings = nullptr;  // the zone search's, not owned
    int m_crossingCount = 0;
};
