#include "NaviApp.h"

#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "MapCommon.h"
#include "NaviMainDlg.h"
#include "base/ce_text.h"
#include "NaviState.h"
#include "PopupMsgDlg.h"

namespace {

// The folder part of the running program's device path (at most 100
// characters of it, as the device gives it), without the backslash.
CString ProgramFolder() {
    WCHAR path[101] = {};
    GetModuleFileName(nullptr, path, 100);
    CString full(path);
    int cut = full.ReverseFind(u'\\');
    return cut < 0 ? CString() : full.Left(cut);
}

}  // namespace

CNaviApp::CNaviApp() : CWinApp(u"Wayfen") {
    SetNaviApp(this);
    SetNaviAppValues(this);
    HideCursor();
}

CNaviApp::~CNaviApp() {
    SetNaviApp(nullptr);
    SetNaviAppValues(nullptr);
}

CString CNaviApp::HomePath() const { return m_AppFolder + u"\\Home.dat"; }

BOOL CNaviApp::InitInstance() {
    // 1. - 2. One copy only: a second start brings the first one's window forward.
    m_hInstanceMutex = CreateMutex(nullptr, TRUE, u"Wayfen");
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        HWND h = FindWindow(nullptr, u"Wayfen");
        if (h) {
            ShowWindow(h, SW_SHOWNA);
            SetForegroundWindow(h);
            SetFocus(h);
            SetActiveWindow(h);
        }
        return FALSE;
    }
    if (m_hInstanceMutex) ReleaseMutex(m_hInstanceMutex);
    // 3. - 4.
    m_AppFolder = ProgramFolder();
    WIN32_FIND_DATA fd;
    HANDLE f = FindFirstFile(m_AppFolder + u"\\Config.ini", &fd);
    if (f == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "tarvik.exe: the settings file %s is missing\n",
                     navmap::HostPath(m_AppFolder + u"\\Config.ini").c_str());
        std::fflush(nullptr);
        std::_Exit(1);
    }
    FindClose(f);
    // 5. - 6.
    m_ScreenWidth = 480;
    m_ScreenHeight = 234;
    // The map engine's messages become message boxes of this thread. A
    // worker (the GPS reader writing the port back) must never stop on a box
    // no one may see: its messages go to the debug output only.
    const DWORD uiThread = GetCurrentThreadId();
    navmap::SetMessageSink([uiThread](const CString& text) {
        if (GetCurrentThreadId() == uiThread)
            MessageBox(GetActiveWindow(), text, u"", MB_OK);
        else
            ce::DebugLog("message: %s", ce::ToUtf8(text.str()).c_str());
    });
    {
        CNaviMainDlg dlg;
        m_pMainWnd = &dlg;
        dlg.DoModal();
        m_pMainWnd = nullptr;
    }
    navmap::SetMessageSink(nullptr);
    return FALSE;
}

BOOL CNaviApp::PreTranslateMessage(MSG* msg) {
    if (msg->wParam == 234) return TRUE;
    switch (msg->message) {
        case WM_PAINT:
            HideCursor();
            break;
        case WM_KEYDOWN:
        case WM_LBUTTONDOWN: {
            int d = static_cast<int>(msg->time) - m_LastInputTime;
            m_LastInputTime = static_cast<int>(msg->time);
            if (d <= m_TouchIntervalTime) {
                // Too soon after the last input: the press is dropped, and so is
                // its own release if it is already queued. Nothing else of the
                // queue is touched (a posted command or a timer must not be lost).
                MSG up;
                UINT upMsg = msg->message == WM_KEYDOWN ? WM_KEYUP : WM_LBUTTONUP;
                PeekMessage(&up, msg->hwnd, upMsg, upMsg, PM_REMOVE);
                return TRUE;
            }
            break;
        }
        case WM_KEYUP:
        case WM_LBUTTONUP:
            m_LastInputTime = static_cast<int>(msg->time);
            break;
        default:
            break;
    }
    return CWinApp::PreTranslateMessage(msg);
}

void CNaviApp::LoadHome(PlaceRecord& out) {
    uint8_t buf[PlaceRecord::kFileSize] = {};
    std::vector<uint8_t> data;
    if (navmap::ReadWholeFile(HomePath(), data) && data.size() >= PlaceRecord::kFileSize)
        std::memcpy(buf, data.data(), sizeof buf);
    out.Load(buf);
}

void CNaviApp::SaveHome(const PlaceRecord& home) {
    uint8_t buf[PlaceRecord::kFileSize];
    home.Store(buf);
    navmap::ReplaceFile(HomePath(), buf, sizeof buf);
}

void CNaviApp::ShowVersionInfo() {
    WCHAR path[101] = {};
    GetModuleFileName(nullptr, path, 100);
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSize(path, &handle);
    if (size == 0) return;
    std::vector<uint8_t> block(size);
    if (!GetFileVersionInfo(path, 0, size, block.data())) return;
    void* p = nullptr;
    UINT len = 0;
    if (!VerQueryValue(block.data(), u"\\VarFileInfo\\Translation", &p, &len) || len < 4) return;
    WORD lang, page;
    std::memcpy(&lang, p, 2);
    std::memcpy(&page, static_cast<uint8_t*>(p) + 2, 2);
    CString key;
    key.Format(u"\\StringFileInfo\\%04x%04x\\ProductVersion", lang, page);
    if (!VerQueryValue(block.data(), key, &p, &len) || !p) return;
    CString version(static_cast<const WCHAR*>(p));
    CString line1 = CString(u"程式版本:") + version, line2;
    line2.Format(u"地圖版本:%d", GetNaviState()->m_MapVersion);
    CPopupMsgDlg dlg;
    dlg.ShowModal(line1, line2, CString(), CString(), 0);
}
