// Window classes of the class library over the window layer.
#include "afx_window.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "../display/ce_display.h"

namespace {

std::mutex g_mapMutex;
std::unordered_map<HWND, CWnd*> g_permanent;
std::unordered_map<HWND, std::unique_ptr<CWnd>> g_temporary;
thread_local CWnd* t_creating = nullptr;

CWinApp* g_app = nullptr;               // the program's
std::vector<CWinApp*> g_libraryApps;    // those of shared libraries
HINSTANCE g_resource = nullptr;

bool PreTranslateHook(MSG* msg) {
    if (CWinApp* app = AfxGetApp()) return app->PreTranslateMessage(msg);
    return CWnd::WalkPreTranslateTree(msg);
}

struct HookInstaller {
    HookInstaller() { ce::window::SetPreTranslateHook(PreTranslateHook); }
} g_hookInstaller;

void RegisterAfxClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASS wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = AfxWndProc;
        wc.cbWndExtra = 32;
        wc.lpszClassName = u"AfxWnd";
        RegisterClass(&wc);
    });
}

CWnd* Permanent(HWND h) {
    std::lock_guard<std::mutex> lk(g_mapMutex);
    auto it = g_permanent.find(h);
    return it == g_permanent.end() ? nullptr : it->second;
}

void Bind(HWND h, CWnd* w) {
    std::lock_guard<std::mutex> lk(g_mapMutex);
    g_permanent[h] = w;
    g_temporary.erase(h);
}

void Unbind(HWND h) {
    std::lock_guard<std::mutex> lk(g_mapMutex);
    g_permanent.erase(h);
}

}  // namespace

// The object that the next window made on this thread belongs to.
void AfxSetCreating(CWnd* w) { t_creating = w; }
CWnd* AfxGetCreating() { return t_creating; }

// ---- application ------------------------------------------------------------------
CWinApp::CWinApp(LPCTSTR appName) {
    if (appName) m_appName = appName;
    m_pszAppName = m_appName.empty() ? nullptr : m_appName.c_str();
    m_hInstance = ce::ModuleOf(this);
    HINSTANCE program = GetModuleHandleW(nullptr);
    // An object of a shared library keeps its own instance and leaves the
    // program's application object alone.
    if (m_hInstance == program || !m_hInstance) {
        if (!m_hInstance) m_hInstance = program;
        g_app = this;
    } else {
        g_libraryApps.push_back(this);
    }
}

CWinApp::~CWinApp() {
    if (g_app == this) g_app = nullptr;
    g_libraryApps.erase(std::remove(g_libraryApps.begin(), g_libraryApps.end(), this), g_libraryApps.end());
}

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }

BOOL CWinApp::PreTranslateMessage(MSG* msg) { return CWnd::WalkPreTranslateTree(msg); }

int CWinApp::Run() {
    MSG m;
    int code = 0;
    for (;;) {
        if (!GetMessage(&m, nullptr, 0, 0)) {
            code = static_cast<int>(m.wParam);
            break;
        }
        if (!PreTranslateMessage(&m)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    int r = ExitInstance();
    return r ? r : code;
}

HICON CWinApp::LoadIcon(UINT id) const { return ::LoadIcon(m_hInstance, MAKEINTRESOURCE(id)); }
HICON CWinApp::LoadIcon(LPCTSTR name) const { return ::LoadIcon(m_hInstance, name); }

CWinApp* AfxGetApp() { return g_app ? g_app : (g_libraryApps.empty() ? nullptr : g_libraryApps.front()); }
CWnd* AfxGetMainWnd() {
    CWinApp* app = AfxGetApp();
    return app ? app->m_pMainWnd : nullptr;
}
HINSTANCE AfxGetInstanceHandle() { return g_app ? g_app->m_hInstance : GetModuleHandleW(nullptr); }
HINSTANCE AfxGetResourceHandle() { return g_resource ? g_resource : AfxGetInstanceHandle(); }
void AfxSetResourceHandle(HINSTANCE inst) { g_resource = inst; }
void AfxPostQuitMessage(int code) { PostQuitMessage(code); }

int AfxWinMain(int argc, char** argv) {
    CWinApp* app = g_app;
    if (!app) {
        std::fprintf(stderr, "AfxWinMain: the program has no application object\n");
        return 1;
    }
    app->m_argc = argc;
    app->m_argv = argv;
    std::string cmd;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) cmd += ' ';
        cmd += argv[i];
    }
    app->m_cmdLine = ce::FromUtf8(cmd);
    app->m_lpCmdLine = app->m_cmdLine.data();
    app->m_nThreadID = GetCurrentThreadId();
    if (const char* script = std::getenv("CE_SCRIPT"); script && *script)
        if (!ce::display::StartScript(script)) std::fprintf(stderr, "AfxWinMain: cannot read script %s\n", script);
    if (!app->InitInstance()) return app->ExitInstance();
    return app->Run();
}

LPCTSTR AfxRegisterWndClass(UINT style, HCURSOR cursor, HBRUSH background, HICON icon) {
    static std::vector<std::u16string> names;
    static std::mutex m;
    std::lock_guard<std::mutex> lk(m);
    std::u16string name = ce::Format(u"Afx:%x:%p", style, static_cast<void*>(background));
    for (auto& n : names)
        if (n == name) return n.c_str();
    names.push_back(name);
    WNDCLASS wc{};
    wc.style = style;
    wc.lpfnWndProc = AfxWndProc;
    wc.cbWndExtra = 32;
    wc.hCursor = cursor;
    wc.hIcon = icon;
    wc.hbrBackground = background;
    wc.lpszClassName = names.back().c_str();
    RegisterClass(&wc);
    return names.back().c_str();
}

int AfxMessageBox(LPCTSTR text, UINT type, UINT) {
    CWinApp* app = AfxGetApp();
    HWND owner = ::GetActiveWindow();
    if (!owner && app && app->m_pMainWnd) owner = app->m_pMainWnd->m_hWnd;
    return MessageBox(owner, text, app && app->m_pszAppName ? app->m_pszAppName : u"", type);
}

// ---- GDI objects --------------------------------------------------------------------
CGdiObject::~CGdiObject() { DeleteObject(); }
BOOL CGdiObject::Attach(HGDIOBJ h) {
    if (!h) return FALSE;
    DeleteObject();
    m_hObject = h;
    return TRUE;
}
HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return h;
}
BOOL CGdiObject::DeleteObject() {
    if (!m_hObject) return FALSE;
    BOOL r = ::DeleteObject(m_hObject);
    m_hObject = nullptr;
    return r;
}
BOOL CGdiObject::CreateStockObject(int index) {
    m_hObject = ::GetStockObject(index);
    return m_hObject != nullptr;
}

namespace {
// Temporary wrappers that FromHandle gives out; they never delete the handle.
template <class T>
T* TempWrapper(HGDIOBJ h) {
    if (!h) return nullptr;
    static thread_local std::unordered_map<HGDIOBJ, std::unique_ptr<T>> temps;
    auto& t = temps[h];
    if (!t) {
        t = std::make_unique<T>();
        t->m_hObject = h;
    }
    return t.get();
}
}  // namespace

// A wrapper from FromHandle must not delete the handle when it goes away:
// those live until the thread ends and are detached first.
CPen* CPen::FromHandle(HPEN h) { return TempWrapper<CPen>(h); }
CBrush* CBrush::FromHandle(HBRUSH h) { return TempWrapper<CBrush>(h); }
CFont* CFont::FromHandle(HFONT h) { return TempWrapper<CFont>(h); }
CBitmap* CBitmap::FromHandle(HBITMAP h) { return TempWrapper<CBitmap>(h); }
CPalette* CPalette::FromHandle(HPALETTE h) { return TempWrapper<CPalette>(h); }

BOOL CFont::CreatePointFont(int tenths, LPCTSTR face, CDC*) {
    LOGFONT lf{};
    lf.lfHeight = -(tenths * 96 / 720);
    lf.lfWeight = FW_NORMAL;
    if (face) wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

BOOL CBitmap::LoadBitmap(LPCTSTR name) { return Attach(::LoadBitmap(AfxGetResourceHandle(), name)); }
BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int cx, int cy) {
    return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, cx, cy));
}
CSize CBitmap::GetBitmapDimension() const {
    BITMAP bm{};
    GetBitmap(&bm);
    return CSize(bm.bmWidth, bm.bmHeight);
}

// ---- device contexts ------------------------------------------------------------------
CDC::~CDC() {
    if (m_owned && m_hDC) ::DeleteDC(m_hDC);
    for (auto& t : m_temps) t->Detach();
}
BOOL CDC::Attach(HDC dc) {
    if (!dc) return FALSE;
    m_hDC = m_hAttribDC = dc;
    return TRUE;
}
HDC CDC::Detach() {
    HDC h = m_hDC;
    m_hDC = m_hAttribDC = nullptr;
    m_owned = false;
    return h;
}
CDC* CDC::FromHandle(HDC dc) {
    if (!dc) return nullptr;
    static thread_local std::unordered_map<HDC, std::unique_ptr<CDC>> temps;
    auto& t = temps[dc];
    if (!t) {
        t = std::make_unique<CDC>();
        t->Attach(dc);
    }
    return t.get();
}
BOOL CDC::CreateCompatibleDC(CDC* dc) {
    HDC h = ::CreateCompatibleDC(dc ? dc->m_hDC : nullptr);
    if (!h) return FALSE;
    m_hDC = m_hAttribDC = h;
    m_owned = true;
    return TRUE;
}
BOOL CDC::DeleteDC() {
    if (!m_hDC) return FALSE;
    BOOL r = ::DeleteDC(m_hDC);
    m_hDC = m_hAttribDC = nullptr;
    m_owned = false;
    return r;
}

template <class T>
T* CDC::Wrap(HGDIOBJ h) {
    if (!h) return nullptr;
    auto t = std::make_unique<T>();
    t->m_hObject = h;
    T* raw = t.get();
    m_temps.push_back(std::move(t));
    return raw;
}

CPen* CDC::SelectObject(CPen* pen) { return Wrap<CPen>(::SelectObject(m_hDC, pen ? pen->m_hObject : nullptr)); }
CBrush* CDC::SelectObject(CBrush* b) { return Wrap<CBrush>(::SelectObject(m_hDC, b ? b->m_hObject : nullptr)); }
CFont* CDC::SelectObject(CFont* f) { return Wrap<CFont>(::SelectObject(m_hDC, f ? f->m_hObject : nullptr)); }
CBitmap* CDC::SelectObject(CBitmap* b) { return Wrap<CBitmap>(::SelectObject(m_hDC, b ? b->m_hObject : nullptr)); }
CGdiObject* CDC::SelectStockObject(int index) { return Wrap<CGdiObject>(::SelectObject(m_hDC, ::GetStockObject(index))); }
CPalette* CDC::SelectPalette(CPalette* pal, BOOL bg) {
    return Wrap<CPalette>(::SelectPalette(m_hDC, pal ? pal->m_hObject : nullptr, bg));
}
CPoint CDC::MoveTo(int x, int y) {
    POINT old{0, 0};
    ::MoveToEx(m_hDC, x, y, &old);
    return CPoint(old);
}
void CDC::FillSolidRect(LPCRECT rc, COLORREF c) {
    if (!rc) return;
    HBRUSH b = ::CreateSolidBrush(c);
    ::FillRect(m_hDC, rc, b);
    ::DeleteObject(b);
}
void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF c) {
    RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, c);
}
void CDC::Draw3dRect(LPCRECT rc, COLORREF tl, COLORREF br) {
    if (!rc) return;
    FillSolidRect(rc->left, rc->top, rc->right - rc->left - 1, 1, tl);
    FillSolidRect(rc->left, rc->top, 1, rc->bottom - rc->top - 1, tl);
    FillSolidRect(rc->right - 1, rc->top, 1, rc->bottom - rc->top, br);
    FillSolidRect(rc->left, rc->bottom - 1, rc->right - rc->left, 1, br);
}
CSize CDC::GetTextExtent(LPCTSTR text, int len) const {
    SIZE s{0, 0};
    ::GetTextExtentPoint32(m_hDC, text, len, &s);
    return CSize(s);
}

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) { Attach(::BeginPaint(m_hWnd, &m_ps)); }
CPaintDC::~CPaintDC() {
    ::EndPaint(m_hWnd, &m_ps);
    Detach();
}
CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) { Attach(::GetDC(m_hWnd)); }
CClientDC::~CClientDC() {
    ::ReleaseDC(m_hWnd, m_hDC);
    Detach();
}

// ---- windows ---------------------------------------------------------------------------
LRESULT AfxWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    CWnd* w = Permanent(h);
    if (!w && t_creating) {
        w = t_creating;
        t_creating = nullptr;
        w->m_hWnd = h;
        Bind(h, w);
    }
    if (!w) return ::DefWindowProc(h, msg, wp, lp);
    LRESULT r = w->WindowProc(msg, wp, lp);
    if (msg == 0x0082 /* WM_NCDESTROY */) {
        WNDPROC super = w->m_pfnSuper;
        if (super) super(h, msg, wp, lp);
        Unbind(h);
        w->m_hWnd = nullptr;
        w->m_pfnSuper = nullptr;
        if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == w) {
            app->m_pMainWnd = nullptr;
            PostQuitMessage(0);
        }
        w->PostNcDestroy();
    }
    return r;
}

CWnd::~CWnd() {
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        HWND h = m_hWnd;
        // The object goes first: the window's last messages see no object.
        Unbind(h);
        m_hWnd = nullptr;
        ::DestroyWindow(h);
    } else if (m_hWnd) {
        Unbind(m_hWnd);
    }
    if (t_creating == this) t_creating = nullptr;
}

CWnd* CWnd::FromHandlePermanent(HWND h) { return h ? Permanent(h) : nullptr; }

CWnd* CWnd::FromHandle(HWND h) {
    if (!h) return nullptr;
    if (CWnd* w = Permanent(h)) return w;
    std::lock_guard<std::mutex> lk(g_mapMutex);
    // Forget temporaries of windows that are gone.
    for (auto it = g_temporary.begin(); it != g_temporary.end();)
        if (!::IsWindow(it->first)) {
            it->second->m_hWnd = nullptr;
            it = g_temporary.erase(it);
        } else {
            ++it;
        }
    auto& t = g_temporary[h];
    if (!t) {
        t = std::make_unique<CWnd>();
        t->m_hWnd = h;
    }
    return t.get();
}

BOOL CWnd::Attach(HWND h) {
    if (!h || m_hWnd) return FALSE;
    m_hWnd = h;
    Bind(h, this);
    return TRUE;
}

HWND CWnd::Detach() {
    HWND h = m_hWnd;
    if (h) Unbind(h);
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::SubclassWindow(HWND h) {
    if (!Attach(h)) return FALSE;
    WNDPROC old = reinterpret_cast<WNDPROC>(::GetWindowLongPtr(h, GWL_WNDPROC));
    if (old != AfxWndProc) {
        m_pfnSuper = old;
        ::SetWindowLongPtr(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc));
    }
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    HWND h = parent ? ::GetDlgItem(parent->m_hWnd, static_cast<int>(id)) : nullptr;
    return h ? SubclassWindow(h) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
    if (m_pfnSuper) ::SetWindowLongPtr(m_hWnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

BOOL CWnd::Create(LPCTSTR cls, LPCTSTR name, DWORD style, const RECT& rc, CWnd* parent, UINT id, void*) {
    return CreateEx(0, cls, name, style | WS_CHILD, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                    parent ? parent->m_hWnd : nullptr, reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)));
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR cls, LPCTSTR name, DWORD style, const RECT& rc, CWnd* parent, UINT id,
                    LPVOID param) {
    return CreateEx(exStyle, cls, name, style, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                    parent ? parent->m_hWnd : nullptr, reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), param);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR cls, LPCTSTR name, DWORD style, int x, int y, int cx, int cy, HWND parent,
                    HMENU idOrMenu, LPVOID param) {
    if (m_hWnd) return FALSE;
    RegisterAfxClass();
    WNDCLASS wc{};
    bool own = !cls || !*cls || (::GetClassInfo(nullptr, cls, &wc) && wc.lpfnWndProc == AfxWndProc);
    if (!cls || !*cls) cls = u"AfxWnd";
    if (own) {
        t_creating = this;
        HWND h = ::CreateWindowEx(exStyle, cls, name, style, x, y, cx, cy, parent, idOrMenu, AfxGetInstanceHandle(),
                                  param);
        if (t_creating == this) t_creating = nullptr;
        if (!h) {
            m_hWnd = nullptr;
            return FALSE;
        }
        return TRUE;
    }
    // A class with its own procedure (a standard control): made first, then
    // routed through this object.
    HWND h = ::CreateWindowEx(exStyle, cls, name, style, x, y, cx, cy, parent, idOrMenu, AfxGetInstanceHandle(), param);
    if (!h) return FALSE;
    return SubclassWindow(h);
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    return ::DestroyWindow(m_hWnd);
}

LRESULT CWnd::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT r = 0;
    MSG saved = m_current;
    bool savedDefault = m_defaultCalled;
    m_current = MSG{m_hWnd, msg, wp, lp, 0, {}};
    m_defaultCalled = false;
    if (!OnMessage(msg, wp, lp, &r) && !OnWndMsg(msg, wp, lp, &r)) r = DefWindowProc(msg, wp, lp);
    m_current = saved;
    m_defaultCalled = savedDefault;
    return r;
}

LRESULT CWnd::DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (m_pfnSuper) return ::CallWindowProc(m_pfnSuper, m_hWnd, msg, wp, lp);
    if (m_isDialog) return ce::window::DefDialogProc(m_hWnd, msg, wp, lp);
    return ::DefWindowProc(m_hWnd, msg, wp, lp);
}

LRESULT CWnd::Default() {
    m_defaultCalled = true;
    return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::WalkPreTranslateTree(MSG* msg) {
    if (!msg) return FALSE;
    for (HWND h = msg->hwnd; h;) {
        if (CWnd* w = Permanent(h))
            if (w->PreTranslateMessage(msg)) return TRUE;
        if (!(::GetWindowLong(h, GWL_STYLE) & WS_CHILD)) break;  // the top-level window ends the walk
        h = ::GetParent(h);
    }
    return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wp, LPARAM lp) {
    // A control's notification goes to the control's object first, as its
    // reflected message.
    (void)wp;
    (void)lp;
    return FALSE;
}

BOOL CWnd::OnNotify(WPARAM, LPARAM, LRESULT*) { return FALSE; }

BOOL CWnd::OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    CPoint pt(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
    switch (msg) {
        case WM_CREATE: *result = OnCreate(reinterpret_cast<LPCREATESTRUCT>(lp)); return TRUE;
        case WM_DESTROY: OnDestroy(); return TRUE;
        case WM_PAINT: OnPaint(); return TRUE;
        case WM_ERASEBKGND: *result = OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wp))); return TRUE;
        case WM_TIMER: OnTimer(wp); return TRUE;
        case WM_LBUTTONDOWN: OnLButtonDown(static_cast<UINT>(wp), pt); return TRUE;
        case WM_LBUTTONUP: OnLButtonUp(static_cast<UINT>(wp), pt); return TRUE;
        case WM_LBUTTONDBLCLK: OnLButtonDblClk(static_cast<UINT>(wp), pt); return TRUE;
        case WM_MOUSEMOVE: OnMouseMove(static_cast<UINT>(wp), pt); return TRUE;
        case WM_KEYDOWN: OnKeyDown(static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp)); return TRUE;
        case WM_KEYUP: OnKeyUp(static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp)); return TRUE;
        case WM_CHAR: OnChar(static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp)); return TRUE;
        case WM_SIZE: OnSize(static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp)); return TRUE;
        case WM_MOVE: OnMove(static_cast<SHORT>(LOWORD(lp)), static_cast<SHORT>(HIWORD(lp))); return TRUE;
        case WM_SETFOCUS: OnSetFocus(FromHandle(reinterpret_cast<HWND>(wp))); return TRUE;
        case WM_KILLFOCUS: OnKillFocus(FromHandle(reinterpret_cast<HWND>(wp))); return TRUE;
        case WM_SHOWWINDOW: OnShowWindow(static_cast<BOOL>(wp), static_cast<UINT>(lp)); return TRUE;
        case WM_CLOSE: OnClose(); return TRUE;
        case WM_ACTIVATE: OnActivate(LOWORD(wp), FromHandle(reinterpret_cast<HWND>(lp)), HIWORD(wp)); return TRUE;
        case WM_ENABLE: OnEnable(static_cast<BOOL>(wp)); return TRUE;
        case WM_DRAWITEM: OnDrawItem(static_cast<int>(wp), reinterpret_cast<LPDRAWITEMSTRUCT>(lp)); return TRUE;
        case WM_SETTINGCHANGE: OnSettingChange(static_cast<UINT>(wp), reinterpret_cast<LPCTSTR>(lp)); return TRUE;
        case WM_CAPTURECHANGED: OnCaptureChanged(FromHandle(reinterpret_cast<HWND>(lp))); return TRUE;
        case WM_COMMAND:
            if (OnCommand(wp, lp)) {
                *result = 0;
                return TRUE;
            }
            return FALSE;
        case WM_NOTIFY: {
            LRESULT r = 0;
            if (OnNotify(wp, lp, &r)) {
                *result = r;
                return TRUE;
            }
            return FALSE;
        }
    }
    return FALSE;
}

int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT) { Default(); }
void CWnd::OnSettingChange(UINT, LPCTSTR) { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }

BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
    HWND a = nullptr;
    const CWnd* p = AfxOpaque(after);
    if (p == reinterpret_cast<const CWnd*>(-1) || p == reinterpret_cast<const CWnd*>(-2) ||
        p == reinterpret_cast<const CWnd*>(1))
        a = reinterpret_cast<HWND>(const_cast<CWnd*>(p));
    else if (p)
        a = p->m_hWnd;
    return ::SetWindowPos(m_hWnd, a, x, y, cx, cy, flags);
}

void CWnd::ScreenToClient(LPRECT rc) const {
    if (!rc) return;
    POINT o{0, 0};
    ::ClientToScreen(m_hWnd, &o);
    ::OffsetRect(rc, -o.x, -o.y);
}
void CWnd::ClientToScreen(LPRECT rc) const {
    if (!rc) return;
    POINT o{0, 0};
    ::ClientToScreen(m_hWnd, &o);
    ::OffsetRect(rc, o.x, o.y);
}

void CWnd::CenterWindow(CWnd* alternate) {
    RECT r, area{0, 0, ce::window::kScreenWidth, ce::window::kScreenHeight};
    ::GetWindowRect(m_hWnd, &r);
    if (alternate && alternate->m_hWnd) ::GetWindowRect(alternate->m_hWnd, &area);
    int w = r.right - r.left, h = r.bottom - r.top;
    POINT p{area.left + (area.right - area.left - w) / 2, area.top + (area.bottom - area.top - h) / 2};
    if (GetStyle() & WS_CHILD) ::ScreenToClient(::GetParent(m_hWnd), &p);
    ::SetWindowPos(m_hWnd, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::GetWindowText(CString& text) const {
    int n = ::GetWindowTextLength(m_hWnd);
    std::u16string buf(static_cast<size_t>(n) + 1, u'\0');
    ::GetWindowText(m_hWnd, buf.data(), n + 1);
    buf.resize(static_cast<size_t>(n));
    text = CString(buf);
}

int CWnd::GetDlgItemText(int id, CString& text) const {
    HWND c = ::GetDlgItem(m_hWnd, id);
    if (!c) {
        text.Empty();
        return 0;
    }
    FromHandle(c)->GetWindowText(text);
    return text.GetLength();
}

CWnd* CWnd::GetTopLevelParent() const {
    HWND h = m_hWnd;
    while (h && (::GetWindowLong(h, GWL_STYLE) & WS_CHILD)) h = ::GetParent(h);
    return FromHandle(h);
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT) {
    DWORD s = GetStyle(), n = (s & ~remove) | add;
    if (s == n) return FALSE;
    ::SetWindowLong(m_hWnd, GWL_STYLE, static_cast<LONG>(n));
    return TRUE;
}
BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT) {
    DWORD s = GetExStyle(), n = (s & ~remove) | add;
    if (s == n) return FALSE;
    ::SetWindowLong(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(n));
    return TRUE;
}

CDC* CWnd::GetDC() {
    HDC h = ::GetDC(m_hWnd);
    if (!h) return nullptr;
    auto dc = std::make_unique<CDC>();
    dc->Attach(h);
    CDC* raw = dc.get();
    m_dcs.push_back(std::move(dc));
    return raw;
}

int CWnd::ReleaseDC(CDC* dc) {
    if (!dc) return 0;
    for (auto it = m_dcs.begin(); it != m_dcs.end(); ++it)
        if (it->get() == dc) {
            ::ReleaseDC(m_hWnd, dc->Detach());
            m_dcs.erase(it);
            return 1;
        }
    ::ReleaseDC(m_hWnd, dc->m_hDC);
    return 1;
}

void CWnd::SetFont(CFont* font, BOOL redraw) {
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->m_hObject : nullptr), redraw);
}
CFont* CWnd::GetFont() const { return CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT))); }

// ---- data exchange -------------------------------------------------------------------------
HWND CDataExchange::PrepareCtrl(int id) {
    HWND h = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, id) : nullptr;
    m_hLastCtrl = h;
    return h;
}

void DDX_Text(CDataExchange* dx, int id, CString& value) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate)
        CWnd::FromHandle(h)->GetWindowText(value);
    else
        ::SetWindowText(h, value);
}

namespace {
template <class T, class Parse, class Print>
void DDXNumber(CDataExchange* dx, int id, T& value, Parse parse, Print print) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate) {
        CString s;
        CWnd::FromHandle(h)->GetWindowText(s);
        s.Trim();
        if (s.IsEmpty()) {
            value = T{};
            return;
        }
        WCHAR* end = nullptr;
        T v = parse(s.GetString(), &end);
        if (end && *end) {
            dx->Fail();  // not a number: the value is kept
            return;
        }
        value = v;
    } else {
        ::SetWindowText(h, print(value).c_str());
    }
}
}  // namespace

void DDX_Text(CDataExchange* dx, int id, int& v) {
    DDXNumber(dx, id, v, [](const WCHAR* s, WCHAR** e) { return static_cast<int>(wcstol(s, e, 10)); },
              [](int x) { return ce::Format(u"%d", x); });
}
void DDX_Text(CDataExchange* dx, int id, UINT& v) {
    DDXNumber(dx, id, v, [](const WCHAR* s, WCHAR** e) { return static_cast<UINT>(wcstoul(s, e, 10)); },
              [](UINT x) { return ce::Format(u"%u", x); });
}
void DDX_Text(CDataExchange* dx, int id, double& v) {
    DDXNumber(dx, id, v, [](const WCHAR* s, WCHAR** e) { return wcstod(s, e); },
              [](double x) { return ce::Format(u"%g", x); });
}
void DDX_Text(CDataExchange* dx, int id, float& v) {
    DDXNumber(dx, id, v, [](const WCHAR* s, WCHAR** e) { return static_cast<float>(wcstod(s, e)); },
              [](float x) { return ce::Format(u"%g", static_cast<double>(x)); });
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    if (control.m_hWnd) return;
    HWND h = dx->PrepareCtrl(id);
    if (h) control.SubclassWindow(h);
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessage(h, BM_GETCHECK, 0, 0));
    else
        ::SendMessage(h, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void DDX_Radio(CDataExchange* dx, int id, int& value) {
    // The group starts at id and runs over the following controls until the
    // next WS_GROUP.
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate) value = -1;
    int i = 0;
    for (HWND c = h; c; c = ::GetWindow(c, GW_HWNDNEXT), ++i) {
        if (c != h && (::GetWindowLong(c, GWL_STYLE) & WS_GROUP)) break;
        if (dx->m_bSaveAndValidate) {
            if (::SendMessage(c, BM_GETCHECK, 0, 0) == BST_CHECKED) value = i;
        } else {
            ::SendMessage(c, BM_SETCHECK, i == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessage(h, CB_GETCURSEL, 0, 0));
    else
        ::SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_CBString(CDataExchange* dx, int id, CString& value) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate) {
        CWnd::FromHandle(h)->GetWindowText(value);
    } else {
        LRESULT i = ::SendMessage(h, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.GetString()));
        if (i >= 0) ::SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    }
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessage(h, LB_GETCURSEL, 0, 0));
    else
        ::SendMessage(h, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_LBString(CDataExchange* dx, int id, CString& value) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate) {
        int i = static_cast<int>(::SendMessage(h, LB_GETCURSEL, 0, 0));
        if (i < 0) {
            value.Empty();
            return;
        }
        CListBox* lb = static_cast<CListBox*>(CWnd::FromHandle(h));
        lb->GetText(i, value);
    } else {
        LRESULT i = ::SendMessage(h, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.GetString()));
        ::SendMessage(h, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
    }
}

void DDV_MaxChars(CDataExchange* dx, const CString& value, int max) {
    if (!dx->m_bSaveAndValidate) {
        if (dx->m_hLastCtrl) ::SendMessage(dx->m_hLastCtrl, EM_LIMITTEXT, static_cast<WPARAM>(max), 0);
    } else if (value.GetLength() > max) {
        dx->Fail();
    }
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int lo, int hi) {
    if (dx->m_bSaveAndValidate && (value < lo || value > hi)) dx->Fail();
}

// ---- controls ----------------------------------------------------------------------------
void CEdit::SetSel(int start, int end, BOOL noScroll) {
    SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end);
    if (!noScroll) SendMessage(EM_SCROLLCARET);
}
void CEdit::GetSel(int& start, int& end) const {
    DWORD a = 0, b = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    start = static_cast<int>(a);
    end = static_cast<int>(b);
}
BOOL CEdit::SetReadOnly(BOOL readOnly) { return ModifyStyle(readOnly ? 0 : ES_READONLY, readOnly ? ES_READONLY : 0); }

void CListBox::GetText(int i, CString& s) const {
    int n = GetTextLen(i);
    if (n < 0) {
        s.Empty();
        return;
    }
    std::u16string buf(static_cast<size_t>(n) + 1, u'\0');
    GetText(i, buf.data());
    buf.resize(static_cast<size_t>(n));
    s = CString(buf);
}

void CComboBox::GetLBText(int i, CString& s) const {
    int n = GetLBTextLen(i);
    if (n < 0) {
        s.Empty();
        return;
    }
    std::u16string buf(static_cast<size_t>(n) + 1, u'\0');
    GetLBText(i, buf.data());
    buf.resize(static_cast<size_t>(n));
    s = CString(buf);
}
