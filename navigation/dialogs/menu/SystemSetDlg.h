// The settings page as a screen of its own (opened from the map's keys):
// the same six buttons and choice pages as the main menu's, with a back
// stack; a choice is kept and the settings page comes back.
#pragma once

#include <vector>

#include "DisplayChoices.h"
#include "MenuCommon.h"

class CSystemSetDlg : public CDialog {
public:
    enum { IDD = 534, kSettingsPage = 8 };
    explicit CSystemSetDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return FALSE; }
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;

    int GetPage() const { return m_Page; }
    int GetSelection() const { return m_Selection; }
    static RECT Button(int i) { return menu::Box(9 + 157 * (i % 3), 5 + 57 * (i / 3), 148, 52); }
    static RECT BackButton() { return RECT{0, 176, 240, 234}; }
    static RECT MapButton() { return RECT{240, 176, 480, 234}; }

private:
    int Count() const { return m_Page == kSettingsPage ? 6 : CDisplayChoices::Count(m_Page); }
    void Act();
    void Back();
    void DrawPageButton(bool back, bool pressed);

    menu::CPainter m_Painter;
    CDisplayChoices m_Choices;
    std::vector<int> m_PageStack, m_SelectionStack;
    int m_Page = kSettingsPage;
    int m_Selection = 0;
    int m_Pressed = 0;  // 1 an item, 2 BACK, 3 MAP
    RECT m_PressedRect{};
};
