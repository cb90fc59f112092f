// The console's progress windows (a main one and a strip above it) with
// their hidden owner, and the timed message pump of the console's tools.
#pragma once

#include "WndBase.h"

namespace talk {

// Lets messages run until the tick count passes now + ms.
void PumpMessagesFor(DWORD ms);

class CHiddenOwnerWnd : public CWndBase {
public:
    ~CHiddenOwnerWnd() override { Destroy(); }
    int GetWidth() override { return 0; }
    int GetHeight() override { return 0; }
    const WCHAR* GetTitle() override { return u""; }
    const WCHAR* GetClassName() override { return u"UnVisible"; }
    DWORD GetStyle() override { return DWORD(WS_POPUP); }
    void Destroy() {
        if (m_hwnd) DestroyWindow(m_hwnd);
    }
};

class CProgressWnd : public CWndBase {
public:
    ~CProgressWnd() override;
    int GetX() override;
    int GetWidth() override { return 300; }
    int GetHeight() override { return 40; }
    const WCHAR* GetClassName() override { return u"TalkProgress"; }
    UINT GetShowFlags() override { return SWP_SHOWWINDOW | SWP_NOACTIVATE; }
    void OnDestroy() override;
    void OnPaint(HDC dc) override;
    virtual void GetLocalRect(RECT* rc);

    int Start(const WCHAR* title, int total, HWND window, int ownParent, int topmost);
    int SetTotal(int total);
    void Step(int units);
    void Reset();
    void Complete(DWORD ms);
    void Close(int complete);
    void FillRect(int l, int t, int r, int b, DWORD colors);
    void Wipe();

    CHiddenOwnerWnd m_owner;
    RECT m_client{};
    RECT m_bar{};
    int m_spread = 0;
    int m_unitsPerStep = 0;
    int m_position = 0;
    int m_pixelsPerStep = 0;
    int m_total = 0;

protected:
    // Ends the window; destroying: called while the system destroys it.
    void CloseWindowOnly(bool destroying);
    bool m_closing = false;
    bool m_destroying = false;
    bool m_adopted = false;
};

class CAttachedProgressWnd : public CProgressWnd {
public:
    int GetWidth() override;
    int GetHeight() override;
    int GetY() override;
    void OnDestroy() override;
    CWndBase* m_sitOn = nullptr;
};

class CProgressStrip : public CProgressWnd {
public:
    int GetWidth() override;
    int GetHeight() override { return 20; }
    int GetY() override;
    void OnDestroy() override { CloseWindowOnly(true); }
};

CAttachedProgressWnd& AttachedProgress();
CProgressStrip& ProgressStrip();

}  // namespace talk
