// The function settings: the switches of guidance and map drawing, stepped
// through item by item and value by value, confirmed into "Config.ini".
#pragma once

#include "MenuCommon.h"

class CFunctionSetDlg : public CDialog {
public:
    enum { IDD = 137, kItems = 8 };
    // The working copy, in item order.
    struct Values {
        unsigned char smoothing = 0;
        int level = 2;
        int speedLimitType = 0;
        unsigned char speedCamera = 1, restArea = 0, toll = 1;
        int junction = 0, freeway = 1;
    };

    explicit CFunctionSetDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return FALSE; }
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;

    // The live values as the program has them now.
    static Values LiveValues();
    static const WCHAR* ItemTitle(int item);
    CString ValueCaption(int item) const;
    int GetArea() const { return m_Area; }
    int GetItem() const { return m_Item; }
    int GetButton() const { return m_Button; }
    const Values& GetValues() const { return m_Work; }

    // Layout (screen pixels).
    static RECT BottomButton(int i) { return RECT{120 * i, 179, 120 * (i + 1), 234}; }
    static RECT ItemBox() { return RECT{80, 66, 400, 116}; }
    static RECT ValueBox() { return RECT{80, 122, 400, 172}; }
    static RECT LeftArrow(int area) { return menu::Box(20, area == 1 ? 73 : 129, 50, 35); }
    static RECT RightArrow(int area) { return menu::Box(410, area == 1 ? 73 : 129, 50, 35); }

private:
    void Step(bool forward);
    void Act(int button);
    void Confirm();
    void DrawButton(int i, bool pressed);
    void DrawArrow(bool left, int area, bool pressed);

    menu::CPainter m_Painter;
    Values m_Work;
    int m_Area = 1;
    int m_Item = 0;
    int m_Button = 0;
    bool m_ButtonPressed = false, m_LeftPressed = false, m_RightPressed = false;
    int m_PressedArea = 0;
    RECT m_PressedRect{};
};
