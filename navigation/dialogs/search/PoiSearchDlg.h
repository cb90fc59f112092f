// The place search by county and class: county, township, a class (and for
// most classes a sub-class), then one place of the result list, which
// becomes the navigation state's second place (a route point).
#pragma once

#include "SearchDlg.h"

class CPoiSearchDlg : public CSearchDlg {
public:
    enum { IDD = 161, IDC_PREVIOUS = 1046, IDC_NEXT = 1047 };

    explicit CPoiSearchDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnOK() override {}
    void OnCancel() override {}

    int GetResultCount() const { return m_resultCount; }
    const PlaceRecord* GetResults() const { return m_results; }
    int GetSubclassCount() const { return m_subCount; }

protected:
    void PaintPage() override;
    void OnChoose(int index) override;
    bool IsPaged(int page) const override;
    bool HasStrokeLabels(int page) const override { return page == PAGE_RESULT; }
    const char* ItemName(int page, int index) const override;
    const WCHAR* Background(int page) const override;

private:
    void ShowResults(PlaceRecord* results, int count);

    int m_townIndex = 0;
    int m_cell = 0;
    int m_classCode = 0;
    char m_subNames[12][100] = {};
    int m_subCount = 0;  // names + "全 部"
    PlaceRecord* m_results = nullptr;  // the zone search's, not owned
    int m_resultCount = 0;
};
