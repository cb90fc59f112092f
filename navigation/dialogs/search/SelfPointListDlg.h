// All user points, four to a page: go to one on the map or delete it
// (purpose 1, from the main window), or pick one as the route point
// (purpose 2, from the place source menu).
//
// Opened in one call: CSelfPointListDlg(parent).ShowModal(1, 0) from the main
// window (only when the store holds points), ShowModal(2, 1) for a pick.
#pragma once

#include "SearchDlg.h"

// One row of the list (88 bytes in the device's layout).
struct SelfPointItem {
    WCHAR name[20] = {};
    WCHAR phone[20] = {};
    int32_t group = 0;
    int32_t index = 0;
};

class CSelfPointListDlg : public CSearchDlg {
public:
    enum { IDD = 657, IDC_CANCEL_BUTTON = 1002 };

    explicit CSelfPointListDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnOK() override {}
    void OnCancel() override {}

    void Choose();
    void PageUp();
    void PageDown();

    int GetCurrent() const { return m_selection; }
    int GetTotal() const { return m_total; }

protected:
    int FirstPage() const override { return PAGE_RESULT; }
    PageKind KindOf(int) const override { return kList; }
    bool IsPaged(int) const override { return true; }
    void PaintPage() override;
    void OnChoose(int index) override;

private:
    void Refill();
    void Delete(int flat);

    CList<SelfPointItem, const SelfPointItem&> m_items;
    int m_total = 0;
};
