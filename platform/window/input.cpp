// Injected pointer and key input, the pointer position and shape, key state.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "../display/ce_display.h"
#include "window_internal.h"

namespace ce::window::detail {

POINT g_cursor{0, 0};
bool g_buttonDown = false;
uint8_t g_keys[256];

}  // namespace ce::window::detail

using namespace ce::window;
using namespace ce::window::detail;

namespace ce::window {

void InjectPointer(int x, int y, UINT what) {
    std::lock_guard<std::mutex> lk(Lock());
    g_cursor = {x, y};
    if (what == WM_LBUTTONDOWN) g_buttonDown = true;
    if (what == WM_LBUTTONUP) g_buttonDown = false;
    g_keys[VK_LBUTTON] = g_buttonDown ? 0x80 : 0;
    // The window it goes to is chosen as it is taken from the queue (the
    // capture and the windows of that moment); until then it waits with the
    // thread it would go to now, or the thread in front.
    HWND now = PointerTargetLocked({x, y}, false);
    Wnd* w = Find(now ? now : g_foreground);
    if (!w) return;
    MSG m{w->h, what, static_cast<WPARAM>(g_buttonDown ? MK_LBUTTON : 0), 0, 0, {}};
    StampMsg(m);
    QueueInput(m);
}

void InjectKey(BYTE vk, bool down) {
    std::lock_guard<std::mutex> lk(Lock());
    g_keys[vk] = down ? 0x80 : 0;
    Wnd* fg = Find(g_foreground);
    if (!fg) return;
    Queue* q = QueueOf(fg->tid, true);
    HWND target = q->focus && Find(q->focus) ? q->focus : (q->active && Find(q->active) ? q->active : fg->h);
    MSG m{target, static_cast<UINT>(down ? WM_KEYDOWN : WM_KEYUP), vk, down ? 1 : static_cast<LPARAM>(0xC0000001u), 0, {}};
    StampMsg(m);
    QueueInput(m);
}

}  // namespace ce::window

extern "C" void keybd_event(BYTE vk, BYTE, DWORD flags, ULONG_PTR) {
    bool down = !(flags & KEYEVENTF_KEYUP);
    // While another process has the foreground, the key goes there.
    if (ce::display::Current().RemoteForeground() && ce::display::Current().InjectRemoteKey(vk, down)) return;
    InjectKey(vk, down);
}

extern "C" void mouse_event(DWORD flags, DWORD dx, DWORD dy, DWORD, ULONG_PTR) {
    POINT p;
    {
        std::lock_guard<std::mutex> lk(Lock());
        p = g_cursor;
    }
    if (flags & MOUSEEVENTF_MOVE) {
        if (flags & MOUSEEVENTF_ABSOLUTE) {
            p.x = static_cast<LONG>((static_cast<uint64_t>(dx) * kScreenWidth) / 65536);
            p.y = static_cast<LONG>((static_cast<uint64_t>(dy) * kScreenHeight) / 65536);
        } else {
            p.x += static_cast<int32_t>(dx);
            p.y += static_cast<int32_t>(dy);
        }
        p.x = std::clamp<LONG>(p.x, 0, kScreenWidth - 1);
        p.y = std::clamp<LONG>(p.y, 0, kScreenHeight - 1);
    }
    auto deliver = [&](UINT what) {
        if (ce::display::Current().RemoteForeground() && ce::display::Current().InjectRemotePointer(p.x, p.y, what)) {
            std::lock_guard<std::mutex> lk(Lock());
            g_cursor = p;
            return;
        }
        InjectPointer(p.x, p.y, what);
    };
    if (flags & MOUSEEVENTF_MOVE) deliver(WM_MOUSEMOVE);
    if (flags & MOUSEEVENTF_LEFTDOWN) deliver(WM_LBUTTONDOWN);
    if (flags & MOUSEEVENTF_LEFTUP) deliver(WM_LBUTTONUP);
}

extern "C" BOOL SetCursorPos(int x, int y) {
    POINT p{std::clamp(x, 0, kScreenWidth - 1), std::clamp(y, 0, kScreenHeight - 1)};
    {
        std::lock_guard<std::mutex> lk(Lock());
        g_cursor = p;
    }
    // A display with a pointer of its own puts that there too, so that what
    // is read from it next (where it is, the window under it) agrees.
    ce::display::Current().MovePointer(p.x, p.y);
    return TRUE;
}
extern "C" BOOL GetCursorPos(LPPOINT pt) {
    if (!pt) return FALSE;
    std::lock_guard<std::mutex> lk(Lock());
    *pt = g_cursor;
    return TRUE;
}
// A key as this thread has seen it: down from the moment the thread took its
// WM_KEYDOWN (a handler asks about the keys of the message it handles).
extern "C" SHORT GetKeyState(int vk) {
    std::lock_guard<std::mutex> lk(Lock());
    Queue* q = QueueOf(Tid(), false);
    return q && (q->keys[vk & 0xFF] & 0x80) ? static_cast<SHORT>(0x8000) : 0;
}
// A key as it is now, whatever the queues hold.
extern "C" SHORT GetAsyncKeyState(int vk) {
    std::lock_guard<std::mutex> lk(Lock());
    return (g_keys[vk & 0xFF] & 0x80) ? static_cast<SHORT>(0x8000) : 0;
}

// ---- cursor and scroll state -------------------------------------------------------
namespace {
std::atomic<int> g_cursorCount{0};
HCURSOR g_cursorShape = nullptr;
}  // namespace

extern "C" HCURSOR SetCursor(HCURSOR cursor) {
    std::lock_guard<std::mutex> lk(Lock());
    HCURSOR old = g_cursorShape;
    g_cursorShape = cursor;
    return old;
}
namespace ce::window {
int CursorCount() { return g_cursorCount.load(); }
}  // namespace ce::window

extern "C" int ShowCursor(BOOL show) {
    int count = show ? ++g_cursorCount : --g_cursorCount;
    // As on the device: the pointer shows while the count is not negative.
    // Programs hide it from static initialisers, before any display is
    // chosen; a backend made later asks for the state itself.
    if (auto* b = ce::display::CurrentIfCreated()) b->ShowPointer(count >= 0);
    return count;
}

extern "C" void ExitProcess(UINT code) {
    // Static destructors would run while the program's other threads still
    // use what they free; the C streams are all that needs writing out.
    std::fflush(nullptr);
    std::_Exit(static_cast<int>(code));
}
extern "C" HCURSOR LoadCursor(HINSTANCE, LPCWSTR name) {
    // A stable token per name: the pen has no picture to load.
    return reinterpret_cast<HCURSOR>(reinterpret_cast<uintptr_t>(name) | 1);
}
