#include "Progress.h"

#include <algorithm>

namespace talk {

void PumpMessagesFor(DWORD ms) {
    DWORD start = GetTickCount();
    for (;;) {
        DWORD gone = GetTickCount() - start;
        if (gone >= ms) break;
        MSG msg;
        if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // An outer loop's quit: leave it for that loop.
                PostQuitMessage(int(msg.wParam));
                break;
            }
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        } else {
            // A thread timer wakes the wait when the time is up.
            UINT_PTR t = SetTimer(nullptr, 0, ms - gone, nullptr);
            WaitMessage();
            if (t) KillTimer(nullptr, t);
        }
    }
}

CProgressWnd::~CProgressWnd() {
    m_closing = true;
    if (m_hwnd && !m_adopted) DestroyWindow(m_hwnd);
}

int CProgressWnd::GetX() { return (GetSystemMetrics(SM_CXSCREEN) - GetWidth()) / 2; }

void CProgressWnd::GetLocalRect(RECT* rc) { SetRect(rc, 0, 0, GetWidth(), GetHeight()); }

int CProgressWnd::SetTotal(int total) {
    Reset();
    GetLocalRect(&m_client);
    InflateRect(&m_client, -1, -1);
    m_bar = m_client;
    m_bar.right = m_bar.left;
    m_total = total;
    m_spread = 0;
    if (total <= 0) {
        m_total = 0;
        return 0;
    }
    int width = m_client.right - m_client.left;
    if (width <= 0) return 0;
    if (total < width) {
        m_pixelsPerStep = width / total;
        m_unitsPerStep = 1;
    } else {
        m_pixelsPerStep = 1;
        m_unitsPerStep = total / width + (total % width ? 1 : 0);
        int steps = total / m_unitsPerStep;
        if (steps < width && steps % (width - steps)) m_spread = steps / (width - steps);
    }
    return 1;
}

int CProgressWnd::Start(const WCHAR* title, int total, HWND window, int ownParent, int topmost) {
    SetTotal(total);
    m_owner.Create(nullptr, 1, 0);
    if (m_owner.GetHwnd()) ShowWindow(m_owner.GetHwnd(), SW_HIDE);
    if (window) {
        m_adopted = true;
        AttachOrCreate(window, topmost);
    } else {
        m_adopted = false;
        if (ownParent) Create(&m_owner, 0, topmost);
        else CreateAt(GetX(), GetY(), &m_owner, topmost);
    }
    if (m_hwnd && title) SetWindowText(m_hwnd, title);
    // The geometry is that of the window made.
    SetTotal(total);
    return 1;
}

void CProgressWnd::Step(int units) {
    if (!m_hwnd || units == 0 || m_total == 0) return;
    m_position += units;
    if (m_position >= m_total) {
        Complete(100);
        return;
    }
    int count = m_unitsPerStep ? m_position / m_unitsPerStep : 0;
    if (count == 0) return;
    m_bar = m_client;
    m_bar.right = m_bar.left;
    for (int i = 1; i <= count && m_bar.right < m_client.right; ++i) {
        m_bar.right += m_pixelsPerStep;
        if (m_spread && i % m_spread == 0) ++m_bar.right;
    }
    m_bar.right = std::min(m_bar.right, m_client.right);
    FillRect(m_bar.left, m_bar.top, m_bar.right, m_bar.bottom, 0x00010001);
}

void CProgressWnd::Reset() {
    m_position = 0;
    m_bar = m_client;
    m_bar.right = m_bar.left;
    FillRect(m_client.left, m_client.top, m_client.right, m_client.bottom, 0x003D0018);
}

void CProgressWnd::Complete(DWORD ms) {
    m_bar = m_client;
    FillRect(m_bar.left, m_bar.top, m_bar.right, m_bar.bottom, 0x00010001);
    PumpMessagesFor(ms);
}

void CProgressWnd::CloseWindowOnly(bool destroying) {
    bool was = m_closing;
    m_closing = true;
    HWND h = m_hwnd;
    CWndBase::OnDestroy();
    m_owner.Destroy();  // a window it owns goes with it
    if (!destroying && h && !m_adopted && IsWindow(h)) DestroyWindow(h);
    m_closing = was;
}

void CProgressWnd::Close(int complete) {
    m_unitsPerStep = m_pixelsPerStep = m_total = 0;
    if (!m_hwnd || m_closing) return;
    // The full bar shows before the window goes.
    if (complete) Complete(100);
    CloseWindowOnly(m_destroying);
}

void CProgressWnd::OnDestroy() {
    if (m_closing) {
        CWndBase::OnDestroy();
        return;
    }
    m_destroying = true;
    Close(1);
    m_destroying = false;
}

void CProgressWnd::OnPaint(HDC) { FillRect(m_bar.left, m_bar.top, m_bar.right, m_bar.bottom, 0x00010001); }

void CProgressWnd::FillRect(int l, int t, int r, int b, DWORD colors) {
    if (!m_hwnd || (r <= 0 && b <= 0) || r <= l || b <= t) return;
    HDC dc = AcquireWindowDC(m_hwnd);
    if (!dc) return;
    RECT rc{l, t, r, b};
    FillRectWithColor(dc, rc, colors);
    ReleaseWindowDC(m_hwnd);
}

void CProgressWnd::Wipe() {
    int width = m_client.right - m_client.left;
    if (width > 40) {
        int quarter = width / 4;
        for (int x = m_client.left + quarter; x < m_client.right; x += quarter) {
            FillRect(x, m_client.top, std::min(x + quarter, int(m_client.right)), m_client.bottom, 0x003D0018);
            PumpMessagesFor(0);
        }
    }
    Reset();
}

int CAttachedProgressWnd::GetWidth() { return m_sitOn ? m_sitOn->GetWidth() : 300; }
int CAttachedProgressWnd::GetHeight() { return m_sitOn ? 15 : 40; }
int CAttachedProgressWnd::GetY() { return m_sitOn ? m_sitOn->GetY() - GetFrameHeight() : CWndBase::GetY(); }

void CAttachedProgressWnd::OnDestroy() {
    if (m_sitOn) CloseWindowOnly(true);
    else CProgressWnd::OnDestroy();
}

int CProgressStrip::GetWidth() { return AttachedProgress().GetWidth(); }
int CProgressStrip::GetY() { return AttachedProgress().GetY() - GetFrameHeight(); }

CAttachedProgressWnd& AttachedProgress() {
    static CAttachedProgressWnd w;
    return w;
}

CProgressStrip& ProgressStrip() {
    static CProgressStrip w;
    return w;
}

}  // namespace talk
