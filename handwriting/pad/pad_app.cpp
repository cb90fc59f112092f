#include "pad_app.h"

#include <cstring>

#include "base/ce_text.h"

namespace penpad {

const WCHAR kTitle[] = u"Scrivel";

namespace {
std::u16string g_folder;
Caller g_caller;
}  // namespace

const std::u16string& ProgramFolder() { return g_folder; }
void SetProgramFolder(const std::u16string& folder) { g_folder = folder.substr(0, 255); }

void FindProgramFolder() {
    WCHAR path[MAX_PATH + 1] = {};
    DWORD n = GetModuleFileName(nullptr, path, MAX_PATH);
    std::u16string p(path, std::min<DWORD>(n, MAX_PATH));
    size_t cut = p.rfind(u'\\');
    SetProgramFolder(cut == std::u16string::npos ? std::u16string() : p.substr(0, cut));
}

Caller& TheCaller() { return g_caller; }

void RememberCaller() {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    g_caller = {};
    if (GetForegroundInfo(&info)) {
        g_caller.active = info.hwndActive;
        g_caller.focus = info.hwndFocus;
    }
}

void GetFocusText(WCHAR* buffer) {
    // A window that went away since the start answers nothing.
    if (!g_caller.focus || !IsWindow(g_caller.focus)) return;
    WCHAR text[kTextMax + 1] = {};
    GetWindowText(g_caller.focus, text, kTextMax + 1);
    std::memcpy(buffer, text, sizeof text);
}

void SetFocusText(const WCHAR* text) {
    if (!g_caller.focus || !IsWindow(g_caller.focus)) return;
    SetWindowText(g_caller.focus, text);
}

BOOL CMainFrame::CreateFrame() {
    LPCTSTR cls = AfxRegisterWndClass(0);
    return CreateEx(0, cls, kTitle, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr);
}

int CMainFrame::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    if (!m_pad.Create(this, kPadPaneId)) return -1;
    PostMessage(WM_PAD_FULLSCREEN);
    return 0;
}

BOOL CMainFrame::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    if (msg != WM_PAD_FULLSCREEN) return CWnd::OnMessage(msg, wp, lp, result);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                 SWP_SHOWWINDOW);
    *result = 0;
    return TRUE;
}

void CMainFrame::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    if (m_pad.GetSafeHwnd()) m_pad.MoveWindow(0, 0, cx, cy);
}

void CMainFrame::OnSetFocus(CWnd* old) {
    if (m_pad.GetSafeHwnd()) m_pad.SetFocus();
    else CWnd::OnSetFocus(old);
}

BOOL CMainFrame::OnCommand(WPARAM wp, LPARAM lp) {
    if (m_pad.GetSafeHwnd() && m_pad.OnCommand(wp, lp)) return TRUE;
    return CWnd::OnCommand(wp, lp);
}

void CMainFrame::OnDestroy() {
    if (m_pad.GetSafeHwnd()) m_pad.DestroyWindow();
    CWnd::OnDestroy();
    if (m_quit) AfxPostQuitMessage(0);
}

BOOL StartPad(CMainFrame** out) {
    *out = nullptr;
    HANDLE mutex = CreateMutex(nullptr, TRUE, kTitle);
    if (mutex && GetLastError() == ERROR_ALREADY_EXISTS) {
        if (HWND running = FindWindow(nullptr, kTitle))
            SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(running) | 1));
        CloseHandle(mutex);
        return FALSE;
    }
    if (!mutex) return FALSE;
    // The name is what keeps a second pad out; the handle stays open for
    // the program's life.
    ReleaseMutex(mutex);
    FindProgramFolder();
    RememberCaller();
    auto* frame = new CMainFrame;
    if (!frame->CreateFrame()) {
        delete frame;
        return FALSE;
    }
    frame->ShowWindow(SW_SHOW);
    frame->UpdateWindow();
    *out = frame;
    return TRUE;
}

}  // namespace penpad
