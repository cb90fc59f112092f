// The map pop-up menu: a modeless strip of six buttons along the bottom of
// the map (navigate, favourite, home, nearby places, start point, close),
// opened by a long press on the map or to show a chosen place. Each button
// posts its command to the main window and the menu destroys itself.
#pragma once

#include "afx.h"
#include "drawkit/drawkit.h"

class CMapPopupMenuDlg : public CDialog {
public:
    enum { IDD = 140, kButtons = 6, kTop = 200 };
    enum Purpose { kLongPress = 1, kShowPlace = 2 };

    CMapPopupMenuDlg() = default;
    ~CMapPopupMenuDlg() override;

    // Makes the menu window (hidden) as a child of the main window.
    BOOL CreateMenu(CWnd* parent, int purpose, unsigned char fromSearch);

    BOOL DestroyWindow() override;
    void DoDataExchange(CDataExchange*) override {}
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return FALSE; }
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;

    int GetSelected() const { return m_Selected; }
    int GetPurpose() const { return m_Purpose; }
    unsigned char FromSearch() const { return m_FromSearch; }
    RECT GetButtonRect(int i) const { return m_Buttons[i]; }
    // The bitmap name of button i as it is drawn now (without "_D").
    const char16_t* ButtonName(int i) const;

private:
    void DrawButtons();
    void Act(int button);
    void Post(WPARAM code, LPARAM arg);

    CWnd* m_Parent = nullptr;
    unsigned char m_FromSearch = 0;
    int m_Purpose = kLongPress;
    unsigned char m_Painting = 0;
    RECT m_Buttons[kButtons]{};
    RECT m_PressedRect{};
    unsigned char m_Pressed = 0;
    int m_Selected = 0;
    unsigned char m_ShowPlaceAtOpen = 0;
};
