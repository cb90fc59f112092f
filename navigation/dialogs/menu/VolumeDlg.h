// The volume: eleven levels, each heard at once on the sound device;
// confirmed into "Config.ini", cancelled back to the level it had.
#pragma once

#include "MenuCommon.h"

// The saved level (0 .. 10) the whole program plays at.
extern int g_SoundVolume;
// Sets the sound device to a level: trunc(level x 6553.5) in both channels.
void ApplySoundVolume(int level);

class CVolumeDlg : public CDialog {
public:
    enum { IDD = 129 };
    explicit CVolumeDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return FALSE; }
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnOK() override;
    void OnCancel() override;

    int GetLevel() const { return m_Level; }
    RECT Minus() const { return Moved(68, 53, 113, 98); }
    RECT Plus() const { return Moved(240, 53, 285, 98); }
    RECT Bar() const { return Moved(124, 53, 234, 98); }
    RECT Ok() const { return Moved(192, 123, 312, 178); }
    RECT Cancel() const { return Moved(45, 123, 165, 178); }

private:
    RECT Moved(int l, int t, int r, int b) const { return RECT{m_X + l, m_Y + t, m_X + r, m_Y + b}; }
    void DrawBar();
    void Apply();
    void Restore();

    menu::CPainter m_Painter;
    int m_X = 60, m_Y = 17;
    int m_Level = 5;
    bool m_Pressed = false;
};
