// The message system as the screens rely on it: order of messages, timers
// under nested modal loops, the pre-translation chain, sends across
// threads, capture, the edit control, painting on the one screen.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "afx.h"
#include "testing/ce_testing.h"

namespace {

// The program's application object: sees every message first.
class TestApp : public CWinApp {
public:
    BOOL PreTranslateMessage(MSG* m) override {
        if (m->message == WM_KEYDOWN) keysSeen++;
        // F9 is taken here and never reaches a window.
        if (m->message == WM_KEYDOWN && m->wParam == VK_F9) return TRUE;
        return CWinApp::PreTranslateMessage(m);
    }
    int keysSeen = 0;
};
TestApp theApp;

struct Recorder {
    std::vector<UINT> msgs;
    std::vector<WPARAM> wps;
};
thread_local Recorder* t_rec = nullptr;

LRESULT RecordProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (t_rec && (msg == WM_USER || msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_PAINT || msg == WM_TIMER ||
                  msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP || msg == WM_USER + 1)) {
        t_rec->msgs.push_back(msg);
        t_rec->wps.push_back(wp);
    }
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
}

HWND MakeWindow(DWORD exStyle = 0, RECT rc = {0, 0, 480, 234}, WNDPROC proc = RecordProc) {
    static bool registered = false;
    if (!registered) {
        WNDCLASS wc{};
        wc.lpfnWndProc = RecordProc;
        wc.lpszClassName = u"TestRecorder";
        RegisterClass(&wc);
        registered = true;
    }
    HWND h = CreateWindowEx(exStyle, u"TestRecorder", u"t", WS_POPUP | WS_VISIBLE, rc.left, rc.top,
                            rc.right - rc.left, rc.bottom - rc.top, nullptr, nullptr, nullptr, nullptr);
    if (proc != RecordProc) SetWindowLongPtr(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
    return h;
}

void Drain(Recorder& rec) {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    (void)rec;
}

TEST(MessageOrder, PostedThenInputThenPaintThenTimer) {
    ce::testing::Ui ui;
    Recorder rec;
    t_rec = &rec;
    HWND h = MakeWindow();
    Drain(rec);
    rec.msgs.clear();
    SetTimer(h, 7, 10, nullptr);
    ce::clock::Advance(25);
    InvalidateRect(h, nullptr, FALSE);
    ce::window::InjectKey(VK_LEFT, true);
    PostMessage(h, WM_USER, 1, 0);
    ce::window::InjectKey(VK_LEFT, false);
    Drain(rec);
    // The post comes before both keys, though queued between them.
    std::vector<UINT> want{WM_USER, WM_KEYDOWN, WM_KEYUP, WM_PAINT, WM_TIMER};
    EXPECT_EQ(rec.msgs, want);
    // One WM_TIMER for 25 ms of a 10 ms timer: never more than one waits.
    rec.msgs.clear();
    ce::clock::Advance(100);
    Drain(rec);
    EXPECT_EQ(rec.msgs, std::vector<UINT>{WM_TIMER});
    // The same id again replaces the period.
    rec.msgs.clear();
    SetTimer(h, 7, 1000, nullptr);
    ce::clock::Advance(500);
    Drain(rec);
    EXPECT_TRUE(rec.msgs.empty());
    ce::clock::Advance(500);
    Drain(rec);
    EXPECT_EQ(rec.msgs, std::vector<UINT>{WM_TIMER});
    EXPECT_TRUE(KillTimer(h, 7));
    ce::clock::Advance(5000);
    rec.msgs.clear();
    Drain(rec);
    EXPECT_TRUE(rec.msgs.empty());
    t_rec = nullptr;
}

TEST(MessageOrder, MessageToDestroyedWindowIsDropped) {
    ce::testing::Ui ui;
    Recorder rec;
    t_rec = &rec;
    HWND h = MakeWindow();
    Drain(rec);
    rec.msgs.clear();
    PostMessage(h, WM_USER, 0, 0);
    SetTimer(h, 1, 5, nullptr);
    DestroyWindow(h);
    ce::clock::Advance(50);
    Drain(rec);
    EXPECT_TRUE(rec.msgs.empty());
    EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0));
    EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 0);
    EXPECT_FALSE(IsWindow(h));
    t_rec = nullptr;
}

// A modal dialog opened under a window whose timer keeps ticking.
class TickWindow : public CWnd {
public:
    int ticks = 0;
    void OnTimer(UINT_PTR id) override {
        if (id == 5) ticks++;
    }
};

class SmallDialog : public CDialog {
public:
    SmallDialog() : CDialog(&kTemplate) {}
    static const CE_DLGITEM kItems[1];
    static const CE_DLGTEMPLATE kTemplate;
    int enterSeen = 0;
    BOOL PreTranslateMessage(MSG* m) override {
        if (m->message == WM_KEYDOWN && m->wParam == VK_RETURN) {
            enterSeen++;
            m->wParam = 0;  // consumed: the key goes nowhere
        }
        return CDialog::PreTranslateMessage(m);
    }
};
const CE_DLGITEM SmallDialog::kItems[1] = {{u"EDIT", u"", WS_VISIBLE | WS_TABSTOP, 10, 10, 100, 24, 1001, 0}};
const CE_DLGTEMPLATE SmallDialog::kTemplate{900, u"small", WS_POPUP | WS_VISIBLE, 40, 40, 200, 100, kItems, 1, 0};

TEST(ModalLoop, OwnerTimerFiresInsideNestedLoopAndKeysGoThroughTheChain) {
    ce::testing::Ui ui;
    TickWindow main;
    SmallDialog dlg;
    std::atomic<INT_PTR> result{0};
    ui.Start([&] {
        main.CreateEx(0, nullptr, u"main", WS_POPUP | WS_VISIBLE, 0, 0, 480, 234, nullptr, nullptr);
        main.SetTimer(5, 100);
        theApp.m_pMainWnd = &main;
        result = dlg.DoModal();
        theApp.m_pMainWnd = nullptr;
        main.DestroyWindow();
    });
    ASSERT_TRUE(ui.TopWindow() == dlg.m_hWnd);
    EXPECT_FALSE(IsWindowEnabled(main.m_hWnd));
    ui.Advance(350);
    EXPECT_EQ(main.ticks, 3);
    // Enter is zeroed by the dialog's pre-translation: the dialog stays.
    int before = theApp.keysSeen;
    ui.Key(VK_RETURN);
    EXPECT_EQ(dlg.enterSeen, 1);
    EXPECT_GT(theApp.keysSeen, before);
    EXPECT_TRUE(IsWindow(dlg.m_hWnd));
    // F9 is consumed by the application and never types.
    ui.Key('A');
    ui.Key(VK_F9);
    CString text;
    dlg.GetDlgItemText(1001, text);
    EXPECT_EQ(text, CString(u"a"));
    // Escape cancels through the dialog's default handling.
    ui.Key(VK_ESCAPE);
    ui.Join();
    EXPECT_EQ(result.load(), IDCANCEL);
    EXPECT_EQ(main.ticks, 3);
}

// Sends across threads: the sender waits, and still serves what is sent to it.
TEST(CrossThread, SendWaitsAndServesSendsToTheWaitingThread) {
    ce::testing::Ui ui;
    static HWND testWin = nullptr;
    static DWORD servedOn = 0;
    WNDCLASS wc{};
    wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_USER + 1) {
            servedOn = GetCurrentThreadId();
            return 100 + static_cast<LRESULT>(wp);
        }
        if (msg == WM_USER + 2) {
            // Ask the sender's own window while the sender waits for us.
            LRESULT back = SendMessage(testWin, WM_USER + 1, 5, 0);
            return back * 2;
        }
        return DefWindowProc(h, msg, wp, lp);
    };
    wc.lpszClassName = u"CrossThread";
    RegisterClass(&wc);
    testWin = CreateWindowEx(0, u"CrossThread", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    std::atomic<HWND> uiWin{nullptr};
    ui.Start([&] {
        uiWin = CreateWindowEx(0, u"CrossThread", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        MSG m;
        while (GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
        DestroyWindow(uiWin);
    });
    EXPECT_EQ(SendMessage(uiWin, WM_USER + 1, 7, 0), 107);
    EXPECT_EQ(servedOn, ui.UiThreadId());
    EXPECT_EQ(SendMessage(uiWin, WM_USER + 2, 0, 0), 210);
    EXPECT_EQ(servedOn, GetCurrentThreadId());
    PostThreadMessage(ui.UiThreadId(), WM_QUIT, 0, 0);
    ui.Join();
    // A window left behind by a thread that ended: a send returns at once.
    std::atomic<HWND> orphan{nullptr};
    std::thread([&] {
        orphan = CreateWindowEx(0, u"CrossThread", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    }).join();
    EXPECT_EQ(SendMessage(orphan, WM_USER + 1, 1, 0), 0);
    DestroyWindow(orphan);
    DestroyWindow(testWin);
}

// Capture: a button pressed in its rectangle and released outside does not click.
TEST(Capture, PressInOneRectangleReleaseInAnother) {
    ce::testing::Ui ui;
    static std::vector<int> clicks;
    clicks.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED) clicks.push_back(LOWORD(wp));
        return DefWindowProc(h, msg, wp, lp);
    };
    wc.lpszClassName = u"CaptureParent";
    RegisterClass(&wc);
    HWND parent = CreateWindowEx(0, u"CaptureParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 234, nullptr, nullptr,
                                 nullptr, nullptr);
    HWND a = CreateWindowEx(0, u"BUTTON", u"A", WS_CHILD | WS_VISIBLE, 10, 10, 100, 40, parent,
                            reinterpret_cast<HMENU>(11), nullptr, nullptr);
    CreateWindowEx(0, u"BUTTON", u"B", WS_CHILD | WS_VISIBLE, 200, 10, 100, 40, parent, reinterpret_cast<HMENU>(12),
                   nullptr, nullptr);
    ui.Idle();
    ui.Press(20, 20);
    EXPECT_EQ(GetCapture(), a);
    ui.Move(220, 20);
    ui.Release(220, 20);  // over B: the capture takes it to A, outside A
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(GetCapture(), nullptr);
    ui.Tap(250, 30);
    EXPECT_EQ(clicks, std::vector<int>{12});
    DestroyWindow(parent);
}

TEST(Edit, SelectionTextLimitAndNotifications) {
    ce::testing::Ui ui;
    static std::vector<int> codes;
    codes.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_COMMAND) codes.push_back(HIWORD(wp));
        return DefWindowProc(h, msg, wp, lp);
    };
    wc.lpszClassName = u"EditParent";
    RegisterClass(&wc);
    HWND parent = CreateWindowEx(0, u"EditParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 234, nullptr, nullptr,
                                 nullptr, nullptr);
    HWND e = CreateWindowEx(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 10, 10, 200, 24, parent,
                            reinterpret_cast<HMENU>(5), nullptr, nullptr);
    SendMessage(e, EM_LIMITTEXT, 6, 0);
    // WM_SETTEXT ignores the limit and puts the caret at the start.
    SetWindowText(e, u"abcdefghij");
    EXPECT_EQ((std::vector<int>{EN_UPDATE, EN_CHANGE}), codes);
    DWORD a = 9, b = 9;
    SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 0u);
    // A selection past the end is cut to the end.
    SendMessage(e, EM_SETSEL, 8, 11);
    EXPECT_EQ(SendMessage(e, EM_GETSEL, 0, 0), MAKELONG(8, 10));
    SendMessage(e, EM_SETSEL, 2, 4);
    SendMessage(e, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"xyz"));
    EXPECT_EQ(SendMessage(e, EM_GETSEL, 0, 0), MAKELONG(0, 0));
    // Replacing respects the limit: 6 - 3 = 3 characters fit.
    SendMessage(e, EM_SETSEL, 3, 3);
    codes.clear();
    SendMessage(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(u"12345"));
    WCHAR buf[32];
    GetWindowText(e, buf, 32);
    EXPECT_EQ(std::u16string(buf), u"xyz123");
    EXPECT_EQ(SendMessage(e, EM_GETSEL, 0, 0), MAKELONG(6, 6));
    EXPECT_EQ((std::vector<int>{EN_UPDATE, EN_CHANGE}), codes);
    SendMessage(e, EM_SETSEL, 1, 3);
    SendMessage(e, WM_CLEAR, 0, 0);
    GetWindowText(e, buf, 32);
    EXPECT_EQ(std::u16string(buf), u"x123");
    // Digits only: letters typed are refused.
    SetWindowLong(e, GWL_STYLE, GetWindowLong(e, GWL_STYLE) | ES_NUMBER);
    SetFocus(e);
    SendMessage(e, EM_SETSEL, 4, 4);
    ui.Key('B');
    ui.Key('7');
    GetWindowText(e, buf, 32);
    EXPECT_EQ(std::u16string(buf), u"x1237");
    DestroyWindow(parent);
}

// GDI of a window reaches the screen, clipped by a topmost window above it;
// the lower window paints first.
TEST(Paint, BottomFirstAndTopmostClips) {
    ce::testing::Ui ui;
    static std::vector<HWND> order;
    order.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_PAINT) {
            order.push_back(h);
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            RECT rc;
            GetClientRect(h, &rc);
            HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(GetWindowLong(h, GWL_USERDATA)));
            FillRect(dc, &rc, b);
            DeleteObject(b);
            EndPaint(h, &ps);
            return 0;
        }
        return DefWindowProc(h, msg, wp, lp);
    };
    wc.lpszClassName = u"Painter";
    RegisterClass(&wc);
    HWND full = CreateWindowEx(0, u"Painter", u"", WS_POPUP, 0, 0, 480, 234, nullptr, nullptr, nullptr, nullptr);
    SetWindowLong(full, GWL_USERDATA, RGB(0, 0, 255));
    HWND menu = CreateWindowEx(WS_EX_TOPMOST, u"Painter", u"", WS_POPUP, 380, 50, 80, 120, nullptr, nullptr, nullptr,
                               nullptr);
    SetWindowLong(menu, GWL_USERDATA, RGB(255, 0, 0));
    ShowWindow(menu, SW_SHOW);
    ShowWindow(full, SW_SHOW);  // shown later, still below the topmost one
    ui.Idle();
    EXPECT_EQ(order, (std::vector<HWND>{full, menu}));
    EXPECT_EQ(ui.TopWindow(), menu);
    EXPECT_EQ(ui.Color(10, 10), RGB(0, 0, 255));
    EXPECT_EQ(ui.Color(400, 100), RGB(255, 0, 0));
    // The full window repaints alone: the menu's pixels stay.
    order.clear();
    InvalidateRect(full, nullptr, TRUE);
    ui.Idle();
    EXPECT_EQ(order, std::vector<HWND>{full});
    EXPECT_EQ(ui.Color(400, 100), RGB(255, 0, 0));
    // The menu goes: what was under it repaints.
    DestroyWindow(menu);
    ui.Idle();
    EXPECT_EQ(ui.Color(400, 100), RGB(0, 0, 255));
    EXPECT_EQ(GetForegroundWindow(), full);
    DestroyWindow(full);
}

TEST(Gdi, MemoryBitmapsTextAndBlits) {
    ce::testing::Ui ui;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 100, 50);
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT rc{0, 0, 100, 50};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(mem, &rc, white);
    SetPixel(mem, 3, 4, RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(mem, 3, 4), RGB(1, 2, 3));
    // Text measured and drawn in the same font.
    HFONT f = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, CHINESEBIG5_CHARSET, 0, 0, 0, 0, u"Tahoma");
    SelectObject(mem, f);
    RECT calc{0, 0, 100, 50};
    DrawText(mem, u"\u53f0\u5317", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
    SIZE sz;
    GetTextExtentPoint32(mem, u"\u53f0\u5317", 2, &sz);
    EXPECT_EQ(calc.right - calc.left, sz.cx);
    EXPECT_GE(sz.cx, 28);
    int fit = 0;
    GetTextExtentExPoint(mem, u"\u53f0\u5317\u5e02", 3, sz.cx, &fit, nullptr, &sz);
    EXPECT_EQ(fit, 2);
    SetBkMode(mem, TRANSPARENT);
    SetTextColor(mem, RGB(0, 0, 0));
    DrawText(mem, u"\u53f0\u5317", -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    int dark = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            if (GetPixel(mem, x, y) == RGB(0, 0, 0)) dark++;
    EXPECT_GT(dark, 20);
    // Raster operations onto the screen.
    BitBlt(screen, 0, 0, 100, 50, mem, 0, 0, SRCCOPY);
    EXPECT_EQ(ui.Color(3, 4), RGB(1, 2, 3));
    BitBlt(screen, 0, 0, 100, 50, mem, 0, 0, SRCINVERT);
    EXPECT_EQ(ui.Color(3, 4), RGB(0, 0, 0));
    BitBlt(screen, 0, 0, 10, 10, nullptr, 0, 0, WHITENESS);
    BitBlt(screen, 0, 0, 10, 10, mem, 0, 0, SRCAND);
    EXPECT_EQ(ui.Color(3, 4), RGB(1, 2, 3));
    StretchBlt(screen, 200, 0, 200, 100, mem, 0, 0, 100, 50, SRCCOPY);
    EXPECT_EQ(ui.Color(206, 8), RGB(1, 2, 3));
    EXPECT_EQ(ui.Color(207, 9), RGB(1, 2, 3));
    // A selected bitmap cannot be deleted.
    EXPECT_FALSE(DeleteObject(bmp));
    SelectObject(mem, old);
    EXPECT_TRUE(DeleteObject(bmp));
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    DeleteObject(white);
    DeleteObject(f);
}

TEST(MessageBox, AnsweredByTheTestAndRecorded) {
    ce::testing::Ui ui;
    ui.AnswerMessageBoxes({IDNO});
    EXPECT_EQ(AfxMessageBox(u"\u662f\u5426\u958b\u555f?", MB_YESNO), IDNO);
    EXPECT_EQ(AfxMessageBox(u"Not Find GPS !!"), IDOK);
    ASSERT_EQ(ui.MessageBoxes().size(), 2u);
    EXPECT_EQ(ui.MessageBoxes()[1].text, u"Not Find GPS !!");
}

// A real message box, answered by a tap on its button.
TEST(MessageBox, ShownModallyAndTapped) {
    ce::testing::Ui ui;
    ce::window::SetMessageBoxHook(nullptr);
    std::atomic<int> r{0};
    ui.Start([&] { r = MessageBox(nullptr, u"Hello", u"Box", MB_OKCANCEL); });
    HWND box = ui.TopWindow();
    ASSERT_NE(box, nullptr);
    // The device's language on its buttons.
    WCHAR ok[8] = {}, cancel[8] = {};
    GetWindowText(GetDlgItem(box, IDOK), ok, 8);
    GetWindowText(GetDlgItem(box, IDCANCEL), cancel, 8);
    EXPECT_EQ(std::u16string(ok), u"確定");
    EXPECT_EQ(std::u16string(cancel), u"取消");
    RECT br;
    GetWindowRect(GetDlgItem(box, IDCANCEL), &br);
    ui.Tap(br.left + 5, br.top + 5);
    ui.Join();
    EXPECT_EQ(r.load(), IDCANCEL);
}

}  // namespace
