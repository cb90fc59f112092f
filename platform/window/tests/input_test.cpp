// Input injected the way programs inject it (keybd_event, mouse_event) on
// the headless screen: keys reach the focus window of the window in front,
// whichever thread injects them; a pen tap reaches the window under it.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <mutex>
#include <vector>

#include "testing/ce_testing.h"
#include "windows.h"

namespace {

struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};

std::mutex g_mutex;
std::vector<Seen> g_seen;

LRESULT CALLBACK Recorder(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP) {
        std::lock_guard<std::mutex> lk(g_mutex);
        g_seen.push_back({h, msg, wp, lp});
    }
    return DefWindowProc(h, msg, wp, lp);
}

std::vector<Seen> Take() {
    std::lock_guard<std::mutex> lk(g_mutex);
    std::vector<Seen> r;
    r.swap(g_seen);
    return r;
}

HWND Make(DWORD exStyle, RECT rc, HWND parent = nullptr, DWORD style = WS_POPUP) {
    static bool once = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = Recorder;
        wc.lpszClassName = u"InjectedInput";
        return RegisterClass(&wc) != 0;
    }();
    (void)once;
    return CreateWindowEx(exStyle, u"InjectedInput", u"", style | WS_VISIBLE, rc.left, rc.top, rc.right - rc.left,
                          rc.bottom - rc.top, parent, reinterpret_cast<HMENU>(parent ? 7 : 0), nullptr, nullptr);
}

void PumpHere() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
}

// Normalised absolute coordinates as programs compute them (rounded up, so
// that they map back onto the same pixel).
DWORD Abs(int v, int size) { return static_cast<DWORD>((v * 65536 + size - 1) / size); }

void TapAt(int x, int y) {
    mouse_event(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, Abs(x, 480), Abs(y, 234), 0, 0);
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
}

TEST(InjectedInput, KeysReachTheFocusOfTheWindowInFrontFromAnyThread) {
    ce::testing::Ui ui;
    Take();
    // A window of the test's own thread, with the focus on that thread.
    HWND mine = Make(0, {0, 0, 100, 50});
    SetFocus(mine);
    std::atomic<HWND> front{nullptr}, edit{nullptr};
    ui.Start([&] {
        front = Make(0, {0, 0, 480, 234});
        edit = Make(0, {10, 10, 110, 40}, front, WS_CHILD);
        SetFocus(edit);
        MSG m;
        while (GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
    });
    ASSERT_EQ(GetForegroundWindow(), front.load());
    const BYTE codes[] = {VK_F6, VK_RETURN, VK_LEFT, 'A', '7', 0xC1};
    for (BYTE vk : codes) {
        SCOPED_TRACE(vk);
        keybd_event(vk, 0, 0, 0);
        ui.Idle();
        EXPECT_TRUE(GetAsyncKeyState(vk) & 0x8000);
        keybd_event(vk, 0, KEYEVENTF_KEYUP, 0);
        ui.Idle();
        EXPECT_FALSE(GetAsyncKeyState(vk) & 0x8000);
        auto seen = Take();
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].hwnd, edit.load());
        EXPECT_EQ(seen[0].msg, static_cast<UINT>(WM_KEYDOWN));
        EXPECT_EQ(seen[0].wp, vk);
        EXPECT_FALSE(seen[0].lp & 0x80000000);  // down
        EXPECT_EQ(seen[1].hwnd, edit.load());
        EXPECT_EQ(seen[1].msg, static_cast<UINT>(WM_KEYUP));
        EXPECT_EQ(seen[1].wp, vk);
        EXPECT_TRUE(seen[1].lp & 0x80000000);  // up
    }
    // Nothing went to the injecting thread's own focus window.
    PumpHere();
    EXPECT_TRUE(Take().empty());
    // With the test's window in front, keys go to its focus instead.
    ASSERT_TRUE(SetForegroundWindow(mine));
    keybd_event(VK_DOWN, 0, 0, 0);
    keybd_event(VK_DOWN, 0, KEYEVENTF_KEYUP, 0);
    ui.Idle();
    PumpHere();
    auto seen = Take();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].hwnd, mine);
    EXPECT_EQ(seen[0].wp, static_cast<WPARAM>(VK_DOWN));
    EXPECT_EQ(seen[1].msg, static_cast<UINT>(WM_KEYUP));
    // Nothing in front at all: the key is dropped.
    DestroyWindow(mine);
    PostMessage(front, WM_CLOSE, 0, 0);
    ui.Idle();
    ASSERT_FALSE(IsWindow(front));
    keybd_event(VK_F6, 0, 0, 0);
    keybd_event(VK_F6, 0, KEYEVENTF_KEYUP, 0);
    PumpHere();
    PostThreadMessage(ui.UiThreadId(), WM_QUIT, 0, 0);
    ui.Join();
    EXPECT_TRUE(Take().empty());
}

TEST(InjectedInput, APenTapReachesTheWindowUnderItInClientCoordinates) {
    ce::testing::Ui ui;
    Take();
    std::atomic<HWND> full{nullptr}, child{nullptr}, menu{nullptr};
    ui.Start([&] {
        full = Make(0, {0, 0, 480, 234});
        child = Make(0, {20, 30, 220, 130}, full, WS_CHILD);
        menu = Make(WS_EX_TOPMOST, {380, 0, 460, 200});
        MSG m;
        while (GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
    });
    struct Case {
        const char* line;
        POINT at;
        HWND* target;  // null: nothing gets it
        POINT client;
    };
    HWND fullH = full, childH = child, menuH = menu;
    const Case cases[] = {
        {"the topmost window over the full one", {400, 100}, &menuH, {20, 100}},
        {"a child window", {50, 60}, &childH, {30, 30}},
        {"the full window beside its child", {300, 200}, &fullH, {300, 200}},
        {"the first pixel", {0, 0}, &fullH, {0, 0}},
        {"the last pixel", {479, 233}, &fullH, {479, 233}},
        {"the menu's last column", {459, 199}, &menuH, {79, 199}},
        {"just past the menu", {460, 100}, &fullH, {460, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TapAt(c.at.x, c.at.y);
        ui.Idle();
        POINT cursor;
        GetCursorPos(&cursor);
        EXPECT_EQ(cursor.x, c.at.x);
        EXPECT_EQ(cursor.y, c.at.y);
        auto seen = Take();
        ASSERT_EQ(seen.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(seen[i].hwnd, *c.target);
            EXPECT_EQ(seen[i].msg, static_cast<UINT>(i ? WM_LBUTTONUP : WM_LBUTTONDOWN));
            EXPECT_EQ(GET_X_LPARAM(seen[i].lp), c.client.x);
            EXPECT_EQ(GET_Y_LPARAM(seen[i].lp), c.client.y);
        }
        EXPECT_TRUE(seen[0].wp & MK_LBUTTON);
        EXPECT_FALSE(seen[1].wp & MK_LBUTTON);
        // The tap brings its top-level window to the front.
        EXPECT_EQ(GetForegroundWindow(), *c.target == childH ? fullH : *c.target);
    }
    // The far corner of the normalised range is the last pixel.
    mouse_event(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, 65535, 65535, 0, 0);
    POINT cursor;
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 479);
    EXPECT_EQ(cursor.y, 233);
    // A disabled window takes no taps; the one above it still does.
    EnableWindow(fullH, FALSE);
    TapAt(50, 60);
    TapAt(300, 200);
    TapAt(400, 100);
    ui.Idle();
    auto seen = Take();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].hwnd, menuH);
    PostThreadMessage(ui.UiThreadId(), WM_QUIT, 0, 0);
    ui.Join();
}

// A press taken by a thread whose window no longer gets it (the capture it
// was queued for went before it was taken) goes on to the thread of the
// window under the point, in that window's coordinates, and brings that
// window to the front.
TEST(InjectedInput, APressTakenForAnotherThreadsWindowGoesToThatThread) {
    ce::testing::Ui ui;
    Take();
    constexpr UINT kHold = WM_USER + 1, kRelease = WM_USER + 2;
    static std::latch* s_entered;
    static std::latch* s_gate;
    WNDCLASS wc{};
    wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == kHold) {
            s_entered->count_down();
            s_gate->wait();  // the thread takes nothing meanwhile
        }
        if (msg == kRelease) ReleaseCapture();
        return Recorder(h, msg, wp, lp);
    };
    wc.lpszClassName = u"CaptureHolder";
    RegisterClass(&wc);
    HWND mine = Make(0, {0, 0, 100, 50});
    std::atomic<HWND> grab{nullptr};
    ui.Start([&] {
        grab = CreateWindowEx(0, u"CaptureHolder", u"", WS_POPUP | WS_VISIBLE, 200, 100, 100, 100, nullptr, nullptr,
                              nullptr, nullptr);
        MSG m;
        while (GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
    });
    std::latch entered(1), gate(1);
    s_entered = &entered;
    s_gate = &gate;
    PostMessage(grab, kHold, 0, 0);
    entered.wait();
    SetCapture(grab);
    ce::window::InjectPointer(10, 20, WM_LBUTTONDOWN);
    ce::window::InjectPointer(10, 20, WM_LBUTTONUP);
    PostMessage(grab, kRelease, 0, 0);
    gate.count_down();
    ui.Idle();
    PumpHere();
    auto seen = Take();
    ASSERT_EQ(seen.size(), 2u);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.hwnd, mine);
        EXPECT_EQ(GET_X_LPARAM(s.lp), 10);
        EXPECT_EQ(GET_Y_LPARAM(s.lp), 20);
    }
    EXPECT_EQ(GetForegroundWindow(), mine);
    PostThreadMessage(ui.UiThreadId(), WM_QUIT, 0, 0);
    ui.Join();
    DestroyWindow(mine);
}

}  // namespace
