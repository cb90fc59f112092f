// The points of the trip before it is planned: a list of the start, two
// waypoints and the destination, each replaced through the place-source
// menu or deleted; the return trip; the plan asked of the main window.
#pragma once

#include "MenuCommon.h"

class CRoutePoints;

class CRoutePointsDlg : public CDialog {
public:
    enum { IDD = 653, IDC_POINTS = 1000, IDC_PLAN = 1046, IDC_RETURN = 1047, IDC_CANCEL_POINTS = 1048,
           kTimerAct = 1 };
    // The guidance engine's points unless given.
    explicit CRoutePointsDlg(CRoutePoints* points = nullptr, CWnd* parent = nullptr);
    ~CRoutePointsDlg() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnTimer(UINT_PTR id) override;

    static CString EntryText(int index, const PlaceRecord& point);

private:
    void Fill();
    void ActOn(int n);
    bool Pick(int n);
    void Plan();
    void Restore();

    CRoutePoints* m_Points;
    CListBox m_List;
    CFont m_Font;
    int m_Pending = 0;
    bool m_KeyMove = false;
};
