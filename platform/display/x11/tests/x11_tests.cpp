// The x11 backend under an X server of the test's own: windows of another
// program found, activated, focused, read, written and posted to; injected
// keys and pen taps arriving in the program in front; the keyboard taken
// back from X once another program's window went; the X screen against
// the headless screen; the hidden pointer, the pointer's place and the points
// of a pen stroke.
#include <gtest/gtest.h>
// after gtest: Xlib defines None and Bool
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#ifdef CE_HAVE_XFIXES
#include <X11/extensions/Xfixes.h>
#endif
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "child_process.h"
#include "display/ce_display.h"
#include "display/x11/ce_x11.h"
#include "icon_file.h"
#include "wait_for.h"
#include "windows.h"
#include "x_screen.h"
#include "xvfb.h"

namespace {

using ce::testing::WaitFor;
using Clock = std::chrono::steady_clock;

[[maybe_unused]] auto* g_env = ::testing::AddGlobalTestEnvironment(new ce::testing::XvfbEnvironment);

// The other program, its report lines read as they come.
class Peer : public ce::testing::ChildProcess {
public:
    // uid: run it as another user (only root can).
    Peer(const char* title, int x, int y, int w, int h, const char* text, uid_t uid = 0)
        : Peer(title, x, y, w, h, text, "", uid) {}
    // second: the title of a second top-level window of the program, below the first.
    Peer(const char* title, int x, int y, int w, int h, const char* text, const char* second, uid_t uid = 0)
        : ChildProcess({CE_X11_PEER, title, std::to_string(x), std::to_string(y), std::to_string(w),
                        std::to_string(h), text, second},
                       {}, uid) {}
};

// The handle with its lowest bit set, as callers pass it.
HWND Passed(HWND h) { return reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(h) | 1); }

// A focus and active window of the calling thread, so that what SetFocus and
// SetActiveWindow give back is told apart from their failure. It shows
// nowhere, so it takes the front from nobody.
struct CallerWindows {
    HWND window = nullptr;
    CallerWindows() {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = u"CallerWindow";
        RegisterClass(&wc);
        window = CreateWindowEx(0, u"CallerWindow", u"Caller", WS_POPUP, 0, 0, 40, 40, nullptr, nullptr, nullptr,
                                nullptr);
        SetActiveWindow(window);
        SetFocus(window);
    }
    ~CallerWindows() { DestroyWindow(window); }
    bool Unchanged() const { return window && GetFocus() == window && GetActiveWindow() == window; }
};

// Starts the peer and brings it to the front; its active and focus windows.
struct Front {
    HWND window = nullptr;
    GUITHREADINFO info{};
};
bool BringPeerToFront(Peer& peer, const char16_t* title, Front* f) {
    if (!peer.Expect("ready")) return false;
    if (!WaitFor([&] { return (f->window = FindWindow(nullptr, title)) != nullptr; })) return false;
    EXPECT_TRUE(ce::x11::IsForeign(f->window));
    EXPECT_TRUE(SetForegroundWindow(Passed(f->window)));
    return WaitFor([&] { return GetForegroundInfo(&f->info) && f->info.hwndFocus && f->info.hwndActive; });
}

TEST(X11Peers, FindReadReplaceTextAndPostCancelOnce) {
    Peer peer("Peer", 20, 10, 400, 200, "hello");
    Front f;
    ASSERT_TRUE(BringPeerToFront(peer, u"Peer", &f)) << peer.Seen();
    EXPECT_EQ(FindWindow(nullptr, u"No such window"), nullptr);
    EXPECT_TRUE(ce::x11::IsForeign(f.info.hwndFocus));
    EXPECT_NE(f.info.hwndFocus, f.info.hwndActive);
    EXPECT_TRUE(IsWindow(f.info.hwndFocus));
    EXPECT_TRUE(IsWindow(f.info.hwndActive));
    // A handle that its process never gave out.
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(f.info.hwndFocus) + 0x4000)));

    WCHAR buf[81] = {};
    EXPECT_EQ(GetWindowText(f.info.hwndFocus, buf, 81), 5);
    EXPECT_EQ(std::u16string(buf), u"hello");
    // A short buffer gets what fits.
    EXPECT_EQ(GetWindowText(f.info.hwndFocus, buf, 3), 2);
    EXPECT_EQ(std::u16string(buf), u"he");

    EXPECT_TRUE(SetWindowText(f.info.hwndFocus, u"world"));
    EXPECT_TRUE(peer.Expect("update")) << peer.Seen();
    EXPECT_TRUE(peer.Expect("change world")) << peer.Seen();
    EXPECT_EQ(GetWindowText(f.info.hwndFocus, buf, 81), 5);
    EXPECT_EQ(std::u16string(buf), u"world");
    // Text goes only into edit boxes: the frame's title stays.
    EXPECT_FALSE(SetWindowText(f.info.hwndActive, u"renamed"));
    EXPECT_EQ(FindWindow(nullptr, u"renamed"), nullptr);

    EXPECT_TRUE(PostMessage(f.info.hwndActive, 2023, 9, 9));
    EXPECT_TRUE(peer.Expect("cancelled 9 9")) << peer.Seen();
    // Other messages are not carried to another program.
    EXPECT_FALSE(PostMessage(f.info.hwndActive, WM_CLOSE, 0, 0));
    EXPECT_EQ(SendMessage(f.info.hwndActive, WM_CLOSE, 0, 0), 0);
    // A key posted after the cancel arrives after any second copy would have.
    keybd_event(VK_F6, 0, 0, 0);
    keybd_event(VK_F6, 0, KEYEVENTF_KEYUP, 0);
    EXPECT_TRUE(peer.Expect("keyup 0x75")) << peer.Seen();
    EXPECT_EQ(peer.Count("cancelled"), 1);

    // Once the program is gone its handles answer no, at once.
    peer.Stop();
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(f.info.hwndActive); }));
    auto start = Clock::now();
    EXPECT_FALSE(SetWindowText(f.info.hwndFocus, u"late"));
    EXPECT_FALSE(PostMessage(f.info.hwndActive, 2023, 9, 9));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

// SetFocus and SetActiveWindow on windows of another program: its thread of
// the window makes the change (its windows hear WM_KILLFOCUS, WM_SETFOCUS
// there), the program comes in front with the window named as its focus or
// active window, and the caller gets back its own thread's window.
TEST(X11Peers, FocusAndActiveWindowOfAnotherProgramFollowTheCalls) {
    CallerWindows mine;
    ASSERT_TRUE(mine.Unchanged());
    Peer peer("Focus", 20, 10, 260, 120, "text", "Focus two");
    Front f;
    ASSERT_TRUE(BringPeerToFront(peer, u"Focus", &f)) << peer.Seen();
    const HWND main = f.info.hwndActive, edit = f.info.hwndFocus;
    ASSERT_NE(main, edit);
    HWND two = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (two = FindWindow(nullptr, u"Focus two")) != nullptr; }));
    ASSERT_NE(two, main);
    auto frontIs = [&](HWND active, HWND focus) {
        GUITHREADINFO gi{};
        bool ok = WaitFor([&] {
            gi = {};
            return GetForegroundInfo(&gi) && gi.hwndActive == active && (!focus || gi.hwndFocus == focus);
        });
        return ok && GetForegroundWindow() == active;
    };

    EXPECT_EQ(SetFocus(Passed(main)), mine.window);
    EXPECT_TRUE(peer.Expect("edit killfocus ui")) << peer.Seen();
    EXPECT_TRUE(peer.Expect("Focus setfocus ui")) << peer.Seen();
    EXPECT_TRUE(frontIs(main, main));
    EXPECT_EQ(SetFocus(Passed(edit)), mine.window);
    EXPECT_TRUE(peer.Expect("Focus killfocus ui")) << peer.Seen();
    EXPECT_TRUE(peer.Expect("edit setfocus ui")) << peer.Seen();
    EXPECT_TRUE(frontIs(main, edit));

    // The other top-level window comes in front as the active one, and back.
    EXPECT_EQ(SetActiveWindow(Passed(two)), mine.window);
    EXPECT_TRUE(frontIs(two, nullptr));
    EXPECT_EQ(SetActiveWindow(Passed(main)), mine.window);
    EXPECT_TRUE(frontIs(main, edit));
    EXPECT_TRUE(mine.Unchanged());
    EXPECT_EQ(peer.Seen().find(" other"), std::string::npos) << peer.Seen();

    // A handle that its process never gave out changes nothing.
    HWND bogus = reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(edit) + 0x4000);
    EXPECT_EQ(SetFocus(Passed(bogus)), nullptr);
    EXPECT_EQ(SetActiveWindow(Passed(bogus)), nullptr);
    EXPECT_TRUE(frontIs(main, edit));

    // Once the program is gone: null, at once.
    peer.Stop();
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(main); }));
    auto start = Clock::now();
    EXPECT_EQ(SetFocus(Passed(edit)), nullptr);
    EXPECT_EQ(SetActiveWindow(Passed(two)), nullptr);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(mine.Unchanged());
}

TEST(X11Peers, InjectedKeysArriveWithTheirCodesInTheProgramInFront) {
    Peer peer("Keys", 0, 0, 480, 234, "");
    Front f;
    ASSERT_TRUE(BringPeerToFront(peer, u"Keys", &f)) << peer.Seen();
    // Keys with an X key, and codes with none (they travel as a request).
    const BYTE codes[] = {VK_F6, VK_RETURN, VK_LEFT, 'A', '7', VK_F13, 0xC1, 0xD8, 0xD9, 0xDC};
    for (BYTE vk : codes) {
        char down[32], up[32];
        std::snprintf(down, sizeof down, "keydown 0x%02X", vk);
        std::snprintf(up, sizeof up, "keyup 0x%02X", vk);
        keybd_event(vk, 0, KEYEVENTF_SILENT, 0);
        keybd_event(vk, 0, KEYEVENTF_KEYUP, 0);
        EXPECT_TRUE(peer.Expect(down)) << down << " / " << peer.Seen();
        EXPECT_TRUE(peer.Expect(up)) << up << " / " << peer.Seen();
    }
}

TEST(X11Peers, PenTapAtAbsoluteCoordinatesArrivesInClientCoordinates) {
    Peer peer("Pen", 20, 10, 400, 200, "");
    Front f;
    ASSERT_TRUE(BringPeerToFront(peer, u"Pen", &f)) << peer.Seen();
    auto abs = [](int v, int size) { return static_cast<DWORD>((v * 65536 + size - 1) / size); };
    mouse_event(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, abs(120, 480), abs(60, 234), 0, 0);
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
    EXPECT_TRUE(peer.Expect("pendown 100 50")) << peer.Seen();
    EXPECT_TRUE(peer.Expect("penup 100 50")) << peer.Seen();
    // The launcher's way: put the cursor, then press where it is.
    EXPECT_TRUE(SetCursorPos(200, 100));
    mouse_event(MOUSEEVENTF_MOVE, 0, 0, 0, 0);
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
    EXPECT_TRUE(peer.Expect("pendown 180 90")) << peer.Seen();
    EXPECT_TRUE(peer.Expect("penup 180 90")) << peer.Seen();
}

TEST(X11Peers, ProgramOfAnotherUserRefusesRequests) {
    if (getuid() != 0) GTEST_SKIP() << "starting a program as another user needs root";
    CallerWindows mine;
    Peer peer("Stranger", 0, 0, 300, 100, "secret", 65534);
    ASSERT_TRUE(peer.Expect("ready")) << peer.Seen();
    HWND h = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (h = FindWindow(nullptr, u"Stranger")) != nullptr; }));
    // It is in front, but tells nothing about its windows and takes nothing.
    ASSERT_TRUE(WaitFor([&] {
        GUITHREADINFO gi{};
        return GetForegroundInfo(&gi) && !gi.hwndFocus && !gi.hwndActive;
    }));
    EXPECT_FALSE(SetForegroundWindow(h));
    EXPECT_EQ(SetFocus(Passed(h)), nullptr);
    EXPECT_EQ(SetActiveWindow(Passed(h)), nullptr);
    EXPECT_FALSE(PostMessage(h, 2023, 9, 9));
    WCHAR buf[16] = {};
    EXPECT_EQ(GetWindowText(h, buf, 16), 0);
    keybd_event(0xC1, 0, 0, 0);  // no X key: would travel as a request
    // A real key still reaches it (the X server delivers those to anyone).
    keybd_event(VK_F6, 0, 0, 0);
    keybd_event(VK_F6, 0, KEYEVENTF_KEYUP, 0);
    EXPECT_TRUE(peer.Expect("keyup 0x75")) << peer.Seen();
    EXPECT_EQ(peer.Count("cancelled"), 0);
    EXPECT_EQ(peer.Count("keydown 0xC1"), 0);
    EXPECT_EQ(peer.Count("edit killfocus"), 0);
}

// Any X program in front gets the injected keys and taps, not only ours.
TEST(X11Peers, InjectedInputReachesAnotherXProgramInFront) {
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    XSetWindowAttributes at{};
    at.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask;
    Window w = XCreateWindow(d, DefaultRootWindow(d), 0, 0, 480, 234, 0, CopyFromParent, InputOutput, CopyFromParent,
                             CWEventMask, &at);
    XMapRaised(d, w);
    XSync(d, False);
    ASSERT_TRUE(WaitFor([&] {
        XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
        XSync(d, False);
        Window f;
        int revert;
        XGetInputFocus(d, &f, &revert);
        return f == w;
    }));
    HWND front = GetForegroundWindow();
    EXPECT_TRUE(ce::x11::IsForeign(front));
    auto start = Clock::now();
    EXPECT_FALSE(IsWindow(front));
    GUITHREADINFO gi{};
    EXPECT_FALSE(GetForegroundInfo(&gi));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));

    keybd_event(VK_F8, 0, 0, 0);
    keybd_event(VK_F8, 0, KEYEVENTF_KEYUP, 0);
    SetCursorPos(33, 44);
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
    bool key = false, button = false;
    EXPECT_TRUE(WaitFor([&] {
        while (XPending(d)) {
            XEvent ev;
            XNextEvent(d, &ev);
            if (ev.type == KeyPress && XLookupKeysym(&ev.xkey, 0) == XK_F8) key = true;
            if (ev.type == ButtonPress && ev.xbutton.x == 33 && ev.xbutton.y == 44) button = true;
        }
        return key && button;
    })) << key << button;
    XDestroyWindow(d, w);
    XCloseDisplay(d);
}

// This program in front (as the pad is once its window shows): the answers
// are its own windows, and injected keys and taps come back to it through X.
TEST(X11Peers, ThisProgramInFrontGetsItsOwnKeysAndTaps) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = u"FrontWindow";
    RegisterClass(&wc);
    HWND main = CreateWindowEx(WS_EX_TOPMOST, u"FrontWindow", u"Front", WS_POPUP | WS_VISIBLE, 30, 40, 300, 150,
                               nullptr, nullptr, nullptr, nullptr);
    HWND edit = CreateWindowEx(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 10, 10, 100, 30, main, nullptr, nullptr,
                               nullptr);
    SetFocus(edit);
    ASSERT_TRUE(ce::x11::Flush());
    GUITHREADINFO gi{};
    ASSERT_TRUE(WaitFor([&] { return GetForegroundInfo(&gi) && gi.hwndActive == main; }));
    EXPECT_EQ(gi.hwndFocus, edit);

    // Takes messages until one matches, or gives up.
    auto waitMsg = [&](UINT msg, WPARAM wp, LPARAM lp, HWND to) {
        bool seen = false;
        WaitFor([&] {
            MSG m;
            while (!seen && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
                seen = m.message == msg && m.wParam == wp && m.hwnd == to && (lp < 0 || m.lParam == lp);
                DispatchMessage(&m);
            }
            return seen;
        });
        return seen;
    };
    for (BYTE vk : {BYTE(VK_F7), BYTE(0xD9)}) {
        keybd_event(vk, 0, 0, 0);
        EXPECT_TRUE(waitMsg(WM_KEYDOWN, vk, -1, edit)) << int(vk);
        keybd_event(vk, 0, KEYEVENTF_KEYUP, 0);
        EXPECT_TRUE(waitMsg(WM_KEYUP, vk, -1, edit)) << int(vk);
    }
    EXPECT_TRUE(SetCursorPos(130, 140));
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
    EXPECT_TRUE(waitMsg(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100), main));
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
    EXPECT_TRUE(waitMsg(WM_LBUTTONUP, 0, MAKELPARAM(100, 100), main));
    DestroyWindow(main);
}

// Another X program had the keyboard and went, with the pointer away from
// our window: X leaves the keyboard to whatever is under the pointer, while
// the window layer still has our window in front. Putting it in front again
// must take the keyboard back, or the user's keys go nowhere.
TEST(X11Focus, PuttingOurWindowInFrontAgainTakesTheKeyboardBack) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = u"RegainWindow";
    RegisterClass(&wc);
    HWND main = CreateWindowEx(0, u"RegainWindow", u"Regain", WS_POPUP | WS_VISIBLE, 20, 30, 200, 100, nullptr,
                               nullptr, nullptr, nullptr);
    SetForegroundWindow(main);
    SetFocus(main);
    ASSERT_TRUE(ce::x11::Flush());
    ASSERT_TRUE(WaitFor([] { return ce::testing::FindXTopLevel("Regain").focused; }));

    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const KeyCode f9 = XKeysymToKeycode(d, XK_F9);
    ASSERT_NE(f9, 0);
    const struct {
        const char* call;
        std::function<void()> bringToFront;
    } cases[] = {
        {"SetForegroundWindow", [&] { EXPECT_TRUE(SetForegroundWindow(Passed(main))); }},
        {"SetActiveWindow", [&] { SetActiveWindow(main); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        XSetWindowAttributes at{};
        at.event_mask = KeyPressMask;
        Window peer = XCreateWindow(d, DefaultRootWindow(d), 300, 150, 120, 60, 0, CopyFromParent, InputOutput,
                                    CopyFromParent, CWEventMask, &at);
        XMapRaised(d, peer);
        XSync(d, False);
        ASSERT_TRUE(WaitFor([&] {
            XSetInputFocus(d, peer, RevertToPointerRoot, CurrentTime);
            XSync(d, False);
            Window f;
            int revert;
            XGetInputFocus(d, &f, &revert);
            return f == peer;
        }));
        // The pointer over the bare root: the keyboard goes to nobody of ours.
        XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, 460, 220);
        XDestroyWindow(d, peer);
        XSync(d, False);
        Window f;
        int revert;
        XGetInputFocus(d, &f, &revert);
        ASSERT_EQ(f, static_cast<Window>(PointerRoot));
        ASSERT_EQ(GetForegroundWindow(), main);  // the window layer never saw it go

        c.bringToFront();
        ASSERT_TRUE(ce::x11::Flush());
        ASSERT_TRUE(WaitFor([] { return ce::testing::FindXTopLevel("Regain").focused; }));
        XTestFakeKeyEvent(d, f9, True, CurrentTime);
        XTestFakeKeyEvent(d, f9, False, CurrentTime);
        XSync(d, False);
        bool down = false, up = false;
        EXPECT_TRUE(WaitFor([&] {
            MSG m;
            while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
                down |= m.message == WM_KEYDOWN && m.wParam == VK_F9 && m.hwnd == main;
                up |= m.message == WM_KEYUP && m.wParam == VK_F9 && m.hwnd == main;
                DispatchMessage(&m);
            }
            return down && up;
        })) << down << up;
    }
    XCloseDisplay(d);
    DestroyWindow(main);
}

LRESULT ShotProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT rc;
        GetClientRect(h, &rc);
        HBRUSH bg = CreateSolidBrush(RGB(20, 90, 200));
        FillRect(dc, &rc, bg);
        DeleteObject(bg);
        RECT band{10, 10, 120, 40};
        HBRUSH fg = CreateSolidBrush(RGB(250, 200, 10));
        FillRect(dc, &band, fg);
        DeleteObject(fg);
        MoveToEx(dc, 0, 0, nullptr);
        LineTo(dc, rc.right, rc.bottom);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
}

TEST(X11Screen, XScreenShowsWhatTheHeadlessScreenHolds) {
    WNDCLASS wc{};
    wc.lpfnWndProc = ShotProc;
    wc.lpszClassName = u"ShotWindow";
    RegisterClass(&wc);
    HWND a = CreateWindowEx(0, u"ShotWindow", u"Shot", WS_POPUP | WS_VISIBLE, 40, 20, 200, 100, nullptr, nullptr,
                            nullptr, nullptr);
    HWND b = CreateWindowEx(0, u"ShotWindow", u"Shot two", WS_POPUP | WS_VISIBLE, 200, 90, 150, 120, nullptr,
                            nullptr, nullptr, nullptr);
    ASSERT_TRUE(a && b);
    UpdateWindow(a);
    UpdateWindow(b);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    ASSERT_TRUE(ce::x11::Flush());

    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    Window root = DefaultRootWindow(d);
    // Each window is an X window of its size, at its place, under its title.
    Window r, parent, *kids = nullptr;
    unsigned int n = 0;
    ASSERT_TRUE(XQueryTree(d, root, &r, &parent, &kids, &n));
    int found = 0;
    for (unsigned int i = 0; i < n; ++i) {
        std::string t = ce::testing::XWindowTitle(d, kids[i]);
        XWindowAttributes at;
        if ((t != "Shot" && t != "Shot two") || !XGetWindowAttributes(d, kids[i], &at)) continue;
        ++found;
        std::vector<int> geometry{at.x, at.y, at.width, at.height};
        if (t == "Shot") {
            EXPECT_EQ(geometry, std::vector<int>({40, 20, 200, 100}));
        } else {
            EXPECT_EQ(geometry, std::vector<int>({200, 90, 150, 120}));
        }
        EXPECT_EQ(at.map_state, IsViewable);
    }
    if (kids) XFree(kids);
    EXPECT_EQ(found, 2);

    // Pixels: the window areas of the X screen equal the screen buffer.
    XImage* img = XGetImage(d, root, 0, 0, 480, 234, AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    const uint32_t* screen = ce::window::Screen();
    RECT areas[] = {{40, 20, 240, 120}, {200, 90, 350, 210}};
    int differ = 0, checked = 0;
    for (const RECT& rc : areas)
        for (int y = rc.top; y < std::min<LONG>(rc.bottom, 234); ++y)
            for (int x = rc.left; x < rc.right; ++x) {
                ++checked;
                differ += (XGetPixel(img, x, y) & 0xFFFFFF) != (screen[y * 480 + x] & 0xFFFFFF);
            }
    EXPECT_GT(checked, 0);
    EXPECT_EQ(differ, 0);
    // The picture is really there (not two black areas).
    EXPECT_EQ(XGetPixel(img, 60, 40) & 0xFFFFFF, 0xFAC80Au);
    XDestroyImage(img);

    // A window that moves and is hidden follows.
    MoveWindow(b, 10, 130, 150, 100, TRUE);
    ShowWindow(a, SW_HIDE);
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    ASSERT_TRUE(ce::x11::Flush());
    ASSERT_TRUE(XQueryTree(d, root, &r, &parent, &kids, &n));
    for (unsigned int i = 0; i < n; ++i) {
        std::string t = ce::testing::XWindowTitle(d, kids[i]);
        XWindowAttributes at;
        if (!XGetWindowAttributes(d, kids[i], &at)) continue;
        if (t == "Shot") {
            EXPECT_NE(at.map_state, IsViewable);
        } else if (t == "Shot two") {
            EXPECT_EQ(std::vector<int>({at.x, at.y}), std::vector<int>({10, 130}));
        }
    }
    if (kids) XFree(kids);
    XCloseDisplay(d);
    DestroyWindow(a);
    DestroyWindow(b);
}

// ---- the pointer --------------------------------------------------------------

HWND PlainWindow(const char16_t* title, int x, int y, int w, int h) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = u"PointerWindow";
    RegisterClass(&wc);
    return CreateWindowEx(0, u"PointerWindow", title, WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr, nullptr,
                          nullptr);
}

// Brings ShowCursor's count to want and gives back what it was.
int SetCursorCount(int want) {
    int was = ce::window::CursorCount();
    while (ce::window::CursorCount() < want) ShowCursor(TRUE);
    while (ce::window::CursorCount() > want) ShowCursor(FALSE);
    return was;
}

#ifdef CE_HAVE_XFIXES
// The cursor the X server shows with the pointer at (x, y) of the screen.
struct CursorImage {
    int width = 0, height = 0;
    std::vector<unsigned long> argb;
    bool Empty() const {
        for (unsigned long p : argb)
            if (p & 0xFF000000u) return false;
        return true;
    }
    bool operator==(const CursorImage& o) const {
        return width == o.width && height == o.height && argb == o.argb;
    }
};

class PointerWatch {
public:
    PointerWatch() : d_(XOpenDisplay(nullptr)) {
        int ev, err;
        ok_ = d_ && XFixesQueryExtension(d_, &ev, &err);
    }
    ~PointerWatch() {
        if (d_) XCloseDisplay(d_);
    }
    bool ok() const { return ok_; }
    CursorImage At(int x, int y) {
        XWarpPointer(d_, 0, DefaultRootWindow(d_), 0, 0, 0, 0, x, y);
        XSync(d_, False);
        CursorImage c;
        if (XFixesCursorImage* img = XFixesGetCursorImage(d_)) {
            c.width = img->width;
            c.height = img->height;
            c.argb.assign(img->pixels, img->pixels + img->width * img->height);
            XFree(img);
        }
        return c;
    }

private:
    Display* d_;
    bool ok_ = false;
};
#endif

// While ShowCursor's count is negative the pointer is an empty cursor over
// every window of ours, those made while it was hidden as well; elsewhere,
// and once the count is back at 0, it is the screen's own.
TEST(X11Pointer, NegativeCountHidesThePointerOverOurWindowsOnly) {
#ifndef CE_HAVE_XFIXES
    GTEST_SKIP() << "built without XFixes";
#else
    PointerWatch pw;
    ASSERT_TRUE(pw.ok());
    int was = SetCursorCount(0);
    HWND a = PlainWindow(u"Pointer A", 100, 40, 200, 100);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(ce::x11::Flush());
    // No window covers the corner: the screen's own cursor shows there.
    const CursorImage screen = pw.At(2, 2);
    ASSERT_FALSE(screen.Empty());
    auto over = [&](int x, int y, bool hidden) {
        return WaitFor([&] {
            CursorImage c = pw.At(x, y);
            return hidden ? c.Empty() : c == screen;
        });
    };
    EXPECT_TRUE(over(150, 80, false));

    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_TRUE(over(150, 80, true));
    EXPECT_TRUE(over(2, 2, false));
    // A window shown while the pointer is hidden comes up hidden.
    HWND b = PlainWindow(u"Pointer B", 320, 150, 120, 60);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(ce::x11::Flush());
    EXPECT_TRUE(over(350, 170, true));
    // Only the sign counts: -2 and back to -1 keep it hidden.
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    ASSERT_TRUE(ce::x11::Flush());
    EXPECT_TRUE(pw.At(350, 170).Empty());
    EXPECT_TRUE(pw.At(150, 80).Empty());

    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_TRUE(over(350, 170, false));
    EXPECT_TRUE(over(150, 80, false));
    DestroyWindow(a);
    DestroyWindow(b);
    SetCursorCount(was);
#endif
}

// A program hides the pointer from a static initialiser, before its first
// window chooses the display: the backend starts with it hidden.
TEST(X11Pointer, BackendChosenAfterTheCountWentNegativeStartsHidden) {
#ifndef CE_HAVE_XFIXES
    GTEST_SKIP() << "built without XFixes";
#else
    if (ce::display::CurrentIfCreated())
        GTEST_SKIP() << "the display was chosen by a test before (run this test in a process of its own)";
    PointerWatch pw;
    ASSERT_TRUE(pw.ok());
    const CursorImage screen = pw.At(2, 2);
    ASSERT_FALSE(screen.Empty());
    int was = SetCursorCount(-1);
    ASSERT_EQ(ce::display::CurrentIfCreated(), nullptr);
    HWND a = PlainWindow(u"Pointer early", 100, 40, 200, 100);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(ce::display::CurrentIfCreated(), nullptr);
    ASSERT_TRUE(ce::x11::Flush());
    EXPECT_TRUE(WaitFor([&] { return pw.At(150, 80).Empty(); }));
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_TRUE(WaitFor([&] { return pw.At(150, 80) == screen; }));
    DestroyWindow(a);
    SetCursorCount(was);
#endif
}

// SetCursorPos puts the X pointer where it puts the device's (kept on the
// screen), so that whatever reads the pointer next agrees.
TEST(X11Pointer, SetCursorPosMovesTheXPointer) {
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const std::pair<POINT, POINT> cases[] = {
        {{200, 100}, {200, 100}}, {{0, 0}, {0, 0}},       {{479, 233}, {479, 233}},
        {{-5, 999}, {0, 233}},    {{1000, -1}, {479, 0}}, {{37, 211}, {37, 211}},
    };
    for (const auto& [put, want] : cases) {
        EXPECT_TRUE(SetCursorPos(put.x, put.y));
        Window r, child;
        int rx = -1, ry = -1, wx, wy;
        unsigned int mask;
        ASSERT_TRUE(XQueryPointer(d, DefaultRootWindow(d), &r, &child, &rx, &ry, &wx, &wy, &mask));
        EXPECT_EQ(std::make_pair(rx, ry), std::make_pair(int(want.x), int(want.y))) << put.x << "," << put.y;
        POINT p{};
        EXPECT_TRUE(GetCursorPos(&p));
        EXPECT_EQ(std::make_pair(p.x, p.y), std::make_pair(want.x, want.y));
    }
    XCloseDisplay(d);
}

// While button 1 is down every motion is a point of the stroke and reaches
// the window as its own WM_MOUSEMOVE; hovering moves queued together may be
// merged, into the latest position.
TEST(X11Pointer, EveryMotionWithThePenDownArrivesHoverMayMerge) {
    HWND w = PlainWindow(u"Stroke", 40, 20, 400, 200);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(ce::x11::Flush());
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    int ev, err, major, minor;
    ASSERT_TRUE(XTestQueryExtension(d, &ev, &err, &major, &minor));

    struct Seen {
        std::vector<POINT> moves;
        bool down = false, up = false;
    };
    // Takes this thread's messages for w until the button comes up (or,
    // for hovering, until the last point is seen).
    auto collect = [&](Seen* s, POINT last, bool stroke) {
        return WaitFor([&] {
            MSG m;
            while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
                if (m.hwnd == w) {
                    if (m.message == WM_LBUTTONDOWN) s->down = true;
                    if (m.message == WM_LBUTTONUP) s->up = true;
                    if (m.message == WM_MOUSEMOVE && !s->up && (stroke ? s->down : !(m.wParam & MK_LBUTTON)))
                        s->moves.push_back(
                            {static_cast<short>(LOWORD(m.lParam)), static_cast<short>(HIWORD(m.lParam))});
                }
                DispatchMessage(&m);
            }
            if (stroke) return s->up;
            return !s->moves.empty() && s->moves.back().x == last.x && s->moves.back().y == last.y;
        });
    };
    const int kPoints = 40;
    // All in one request buffer, so the backend finds the motions queued.
    auto send = [&](bool pen) {
        XTestFakeMotionEvent(d, -1, 60, 40, CurrentTime);
        if (pen) XTestFakeButtonEvent(d, 1, True, CurrentTime);
        for (int i = 1; i <= kPoints; ++i) XTestFakeMotionEvent(d, -1, 60 + i * 5, 40 + i * 2, CurrentTime);
        if (pen) XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XFlush(d);
    };
    const POINT last{20 + kPoints * 5, 20 + kPoints * 2};  // client coordinates

    Seen stroke;
    send(true);
    ASSERT_TRUE(collect(&stroke, last, true));
    ASSERT_EQ(stroke.moves.size(), static_cast<size_t>(kPoints));
    for (int i = 1; i <= kPoints; ++i) {
        EXPECT_EQ(stroke.moves[i - 1].x, 20 + i * 5) << i;
        EXPECT_EQ(stroke.moves[i - 1].y, 20 + i * 2) << i;
    }

    Seen hover;
    send(false);
    ASSERT_TRUE(collect(&hover, last, false));
    EXPECT_LE(hover.moves.size(), static_cast<size_t>(kPoints + 1));
    EXPECT_FALSE(hover.down);
    XCloseDisplay(d);
    DestroyWindow(w);
}

// ---- the window's icon ----------------------------------------------------------

using ce::testing::IconFile;
using ce::testing::Picture;

// A big icon of two sizes and a small one of its own, resources of this
// program for the whole process.
struct TestIcons {
    std::vector<uint8_t> bigFile = IconFile({Picture(32, 32, 0x11, 0xFF), Picture(16, 16, 0x12, 0xFF)});
    std::vector<uint8_t> smallFile = IconFile({Picture(16, 16, 0x21, 0x80)});
    HICON big = nullptr, small = nullptr;
    TestIcons() {
        ce::RegisterResource(CE_THIS_MODULE, RT_ICON, u"X11Big", bigFile.data(), bigFile.size());
        ce::RegisterResource(CE_THIS_MODULE, RT_ICON, u"X11Small", smallFile.data(), smallFile.size());
        big = LoadIcon(CE_THIS_MODULE, u"X11Big");
        small = LoadIcon(CE_THIS_MODULE, u"X11Small");
    }
};
const TestIcons& Icons() {
    static const TestIcons* icons = new TestIcons;
    return *icons;
}

void SetIcon(HWND w, WPARAM kind, HICON icon) { SendMessage(w, WM_SETICON, kind, reinterpret_cast<LPARAM>(icon)); }

// What the X window titled so shows as its icon: the size and the pixels of
// each picture, in the order of the property.
std::vector<std::pair<std::pair<int, int>, std::vector<uint32_t>>> ShownIcon(const std::string& title) {
    EXPECT_TRUE(ce::x11::Flush());
    ce::testing::XTopLevel top = ce::testing::FindXTopLevel(title);
    EXPECT_NE(top.window, 0u) << title;
    ce::testing::XIcon icon = ce::testing::ReadXIcon(top.window);
    EXPECT_EQ(icon.wellFormed, icon.present) << "a damaged _NET_WM_ICON";
    std::vector<std::pair<std::pair<int, int>, std::vector<uint32_t>>> out;
    for (const auto& p : icon.pictures) out.push_back({{p.width, p.height}, p.argb});
    return out;
}
std::pair<std::pair<int, int>, std::vector<uint32_t>> Shown(const ce::icon::Image& img) {
    return {{img.width, img.height}, img.argb};
}

// Both sizes go to the window manager, each once: the small icon's own
// picture for 16 x 16, the big icon's for the rest, with their alpha as it
// was drawn; taking an icon away takes its pictures with it.
TEST(X11Icon, WindowShowsItsBigAndSmallIconsAsNetWmIcon) {
    const TestIcons& icons = Icons();
    ASSERT_TRUE(icons.big && icons.small);
    HWND w = PlainWindow(u"Iconic", 30, 30, 120, 80);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(ShownIcon("Iconic").empty()) << "an icon before any was set";

    const auto big32 = Shown(Picture(32, 32, 0x11, 0xFF)), big16 = Shown(Picture(16, 16, 0x12, 0xFF));
    const auto small16 = Shown(Picture(16, 16, 0x21, 0x80));
    SetIcon(w, ICON_BIG, icons.big);
    EXPECT_EQ(ShownIcon("Iconic"), (std::vector{big32, big16}));
    SetIcon(w, ICON_SMALL, icons.small);
    EXPECT_EQ(ShownIcon("Iconic"), (std::vector{big32, small16}));
    SetIcon(w, ICON_BIG, nullptr);
    EXPECT_EQ(ShownIcon("Iconic"), (std::vector{small16}));
    // The same icon as both: each of its pictures once.
    SetIcon(w, ICON_BIG, icons.big);
    SetIcon(w, ICON_SMALL, icons.big);
    EXPECT_EQ(ShownIcon("Iconic"), (std::vector{big32, big16}));
    SetIcon(w, ICON_BIG, nullptr);
    SetIcon(w, ICON_SMALL, nullptr);
    EXPECT_TRUE(ShownIcon("Iconic").empty());
    // A handle that is no icon shows nothing rather than anything.
    SetIcon(w, ICON_BIG, reinterpret_cast<HICON>(w));
    EXPECT_TRUE(ShownIcon("Iconic").empty());
    DestroyWindow(w);
}

// An icon set while the window is hidden is on its X window once it shows.
TEST(X11Icon, IconSetBeforeTheWindowShowsIsThereWhenItComesUp) {
    const TestIcons& icons = Icons();
    HWND w = PlainWindow(u"Iconic later", 30, 30, 120, 80);
    ASSERT_NE(w, nullptr);
    ShowWindow(w, SW_HIDE);
    SetIcon(w, ICON_BIG, icons.big);
    ShowWindow(w, SW_SHOW);
    EXPECT_EQ(ShownIcon("Iconic later"),
              (std::vector{Shown(Picture(32, 32, 0x11, 0xFF)), Shown(Picture(16, 16, 0x12, 0xFF))}));
    DestroyWindow(w);
    // Made hidden (of the class PlainWindow registered), given its icon, shown for the first time.
    w = CreateWindowEx(0, u"PointerWindow", u"Iconic first", WS_POPUP, 200, 30, 120, 80, nullptr, nullptr, nullptr,
                       nullptr);
    ASSERT_NE(w, nullptr);
    SetIcon(w, ICON_SMALL, icons.small);
    ASSERT_TRUE(ce::x11::Flush());
    ShowWindow(w, SW_SHOW);
    EXPECT_EQ(ShownIcon("Iconic first"), (std::vector{Shown(Picture(16, 16, 0x21, 0x80))}));
    DestroyWindow(w);
}

}  // namespace
