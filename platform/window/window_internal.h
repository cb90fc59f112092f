// Inner state of the window layer shared by its source files.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ce_window.h"

namespace ce::window::detail {

// Everything of the message system (windows, queues, timers) is guarded by
// the platform clock's wait mutex, so that a message wait can sleep on the
// platform clock. Window procedures are never called with it held.
inline std::mutex& Lock() { return ce::clock::WaitMutex(); }

struct ClassInfo {
    WNDCLASS wc{};
    std::u16string name;     // lower case, for look-ups
    std::u16string original;  // as registered
};

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT period = 0;
    uint64_t due = 0;
    TIMERPROC proc = nullptr;
};

struct SentMsg {
    HWND hwnd;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    LRESULT result = 0;
    bool done = false;
    // Set: the receiving thread runs it in place of the window procedure.
    const std::function<void()>* run = nullptr;
};

struct Queue {
    DWORD tid = 0;
    std::deque<MSG> posted;   // posted and input messages, in order
    std::deque<SentMsg*> sent;  // sent from other threads, waiting
    std::vector<Timer> timers;
    bool quit = false;
    int quitCode = 0;
    HWND focus = nullptr;
    HWND active = nullptr;
    int inSend = 0;
    bool waiting = false;  // blocked in a message wait with nothing to take
    bool ended = false;    // its thread has ended: nothing will take its messages
    MSG last{};
};

struct Wnd {
    HWND h = nullptr;
    const ClassInfo* cls = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0, exStyle = 0;
    RECT rc{};  // relative to the parent's client area; top-level: screen
    HWND parent = nullptr, owner = nullptr;
    std::vector<HWND> children;  // top first; a new child goes below its siblings
    DWORD tid = 0;
    std::u16string text;
    int id = 0;
    HINSTANCE inst = nullptr;
    LONG_PTR userData = 0;
    std::vector<LONG_PTR> extra;
    // dialogs
    DLGPROC dlgProc = nullptr;
    LONG_PTR msgResult = 0, dlgUser = 0;
    bool isDialog = false, dlgEnded = false;
    INT_PTR dlgResult = 0;
    // painting
    bool invalid = false, erase = false;
    RECT update{};  // client coordinates
    bool destroying = false;
    HFONT font = nullptr;
    // WM_SETICON: [ICON_SMALL], [ICON_BIG]. iconChange counts for the whole
    // process, so that a backend tells a change from a window it has not seen.
    HICON icons[2] = {nullptr, nullptr};
    uint64_t iconChange = 0;
    void* control = nullptr;  // state of a standard control
    void (*freeControl)(void*) = nullptr;
};

Wnd* Find(HWND h);            // lock held
Queue* QueueOf(DWORD tid, bool create);  // lock held
Wnd* TopLevelOf(Wnd* w);      // lock held
RECT ScreenRectOf(Wnd* w);    // lock held: the window (= client) rect on screen
bool VisibleChain(Wnd* w);    // lock held
// Runs fn on the thread of window h, as a message sent to h would run
// (the caller waits, taking the messages sent to its own thread meanwhile);
// false when h is gone or its thread has ended. Lock not held.
bool RunOnThreadOf(HWND h, const std::function<void()>& fn);

// What a window device context needs: the client origin on screen and the
// visible parts of the client area (screen coordinates).
struct DrawArea {
    POINT origin{};
    RECT clip{};
    std::vector<RECT> occluders;  // screen rects of top-level windows above
};
bool GetDrawArea(HWND h, DrawArea* area);

// Controls (controls.cpp).
void RegisterStandardClasses();
LRESULT DefDlgProcInternal(HWND h, UINT msg, WPARAM wp, LPARAM lp);

// GDI (gdi.cpp): a device context on a window.
HDC MakeWindowDC(HWND h, const RECT* paintClip);
void FreeWindowDC(HDC dc);
HBRUSH SysColorBrush(int index);

}  // namespace ce::window::detail
