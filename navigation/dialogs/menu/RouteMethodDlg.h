// How the route is to be planned: five picture buttons and cancel. A choice
// asks for a plan by that method and shows pressed for a moment.
#pragma once

#include "MenuCommon.h"

class CRouteMethodDlg : public CDialog {
public:
    enum { IDD = 133, kTimerChosen = 19 };
    explicit CRouteMethodDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return FALSE; }
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnTimer(UINT_PTR id) override;

    int GetSelection() const { return m_Selection; }
    static RECT MethodRect(int i) { return menu::Box(9 + 157 * (i % 3), 5 + 57 * (i / 3), 148, 52); }
    RECT CancelRect() const { return m_Cancel; }

private:
    void Choose();
    void DrawMethods();

    menu::CPainter m_Painter;
    int m_Selection = 0;
    bool m_Pressed = false, m_CancelPressed = false, m_Chosen = false;
    RECT m_PressedRect{};
    RECT m_Cancel{360, 179, 480, 234};
};
