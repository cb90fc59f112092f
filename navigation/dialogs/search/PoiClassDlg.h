// Places of one class around the map centre: a class (and for most classes
// a sub-class), then one of the nearest places, listed with its distance;
// the chosen place is shown on the map.
#pragma once

#include "SearchDlg.h"

class CPoiClassDlg : public CSearchDlg {
public:
    enum { IDD = 162 };
    static constexpr int kRadius = 9000;
    static constexpr int kMaxPlaces = 50;

    explicit CPoiClassDlg(CWnd* parent = nullptr);

    // The main window's nearby command runs it without arguments.
    INT_PTR ShowModal() { return CSearchDlg::ShowModal(0, 1); }
    using CSearchDlg::ShowModal;

    BOOL OnInitDialog() override;

    int GetResultCount() const { return m_resultCount; }
    const PlaceRecord* GetResults() const { return m_results; }
    int GetSearchClass() const { return m_searchClass; }
    // The distance a row shows: straight from the search centre, truncated.
    int DistanceOf(int index) const;
    // "%d公尺" up to 1000, else "%3.1f公里".
    static CString DistanceText(int d);

protected:
    void PaintPage() override;
    void OnChoose(int index) override;
    bool IsPaged(int page) const override { return page == PAGE_CLASS || page == PAGE_RESULT; }
    const WCHAR* Background(int page) const override;
    int FirstPage() const override { return PAGE_CLASS; }

private:
    void Search(int searchClass);

    int m_class = 0;  // the class value of the cell, or the cell number of the cells that search at once
    int m_subclass = 0;
    int m_searchClass = 0;
    POINT m_centre{};
    char m_subNames[12][100] = {};
    int m_subCount = 0;
    PlaceRecord* m_results = nullptr;  // the zone search's, not owned
    int m_resultCount = 0;
};
