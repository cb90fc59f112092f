// The two small side menus of the route page: a column of 80 x 40 rows at
// the right edge, above every other window, painted on the shared drawing
// surface; a row acts on the release inside it or on Enter.
//
// Opened in one call: CRoutePointActionDlg dlg; dlg.ShowModal(opener) then
// dlg.GetResult(); CPlaceSourceMenuDlg(...).ShowModal(opener).
#pragma once

#include "afx.h"
#include "drawkit/drawkit.h"

class CSideMenuDlg : public CDialog {
public:
    CSideMenuDlg(const CE_DLGTEMPLATE* tpl, CWnd* parent, int rows, int sizeClass);

    // Keeps the opener (repainted behind the menu) and runs the menu.
    virtual INT_PTR ShowModal(CWnd* opener);

    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return FALSE; }
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnOK() override {}
    void OnCancel() override {}

    int GetSelection() const { return m_selection; }
    POINT GetPosition() const { return POINT{m_x, m_y}; }
    // Row i in the menu's own coordinates.
    RECT RowRect(int i) const { return RECT{0, 40 * i, 80, 40 * i + 40}; }

protected:
    // The top of the menu on a screen of height h.
    virtual int TopFor(int h) const = 0;
    virtual const WCHAR* Caption(int row) const = 0;
    virtual void Act(int row) = 0;
    // Enter: at once, or (the place source menu) through a short timer.
    virtual void OnEnter();
    // Keys other than Enter and the arrows (all are the menu's).
    virtual void OnOtherKey(UINT /*vk*/) {}
    void DrawRows(bool flip);

    CWnd* m_opener = nullptr;
    int m_rows;
    int m_sizeClass;
    int m_x = 0, m_y = 0;
    int m_selection = 0;
    RECT m_pressedRect{};
    int m_pressed = 0;
    uint8_t m_paintToggle = 0;
    CDxDraw* m_pDxDraw = nullptr;
    CReBitmap m_Bitmap;
};

// Over a route point that is set: "更新", "刪除", "取消".
class CRoutePointActionDlg : public CSideMenuDlg {
public:
    enum { IDD = 655 };
    enum { kNone = -1, kUpdate = 1, kDelete = 2 };
    explicit CRoutePointActionDlg(CWnd* parent = nullptr);
    // -1 when cancelled, 1 update, 2 delete (the template commands give 0-2).
    int GetResult() const { return m_result; }
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;

protected:
    int TopFor(int h) const override { return (h - 178) / 2; }
    const WCHAR* Caption(int row) const override;
    void Act(int row) override;
    void OnOtherKey(UINT vk) override;

private:
    int m_result = kNone;
};

// Where a route point comes from: "道路設施", "交叉路口", "門牌地址", "我的最愛",
// "取消". The chosen search runs as a route-point pick and leaves the place
// in the navigation state's second place; the menu ends with OK when it did.
class CPlaceSourceMenuDlg : public CSideMenuDlg {
public:
    enum { IDD = 654 };
    static constexpr UINT_PTR kEnterTimer = 10;
    explicit CPlaceSourceMenuDlg(CWnd* parent = nullptr);
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    void OnTimer(UINT_PTR id) override;

protected:
    int TopFor(int h) const override { return h - 258 > 0 ? (h - 258) / 2 : 0; }
    const WCHAR* Caption(int row) const override;
    void Act(int row) override;
    void OnEnter() override;

private:
    // A search opened for a route point; false when it ended without one.
    bool RunSearch(int row);
    bool RunSelfPoints();
};
