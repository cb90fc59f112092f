// Inner state of the window layer shared by its source files.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <algorithm>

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
    // What GetMessage takes, in this order: sent (from other threads), then
    // posted, then input, then WM_QUIT, then WM_PAINT, then WM_TIMER.
    std::deque<MSG> posted;   // PostMessage, PostThreadMessage, WM_CHAR
    std::deque<MSG> input;    // keys and pointer; a hover move merges into the one before
    // The keys and the pen as of the last input message this thread took
    // (GetKeyState); the state of the moment is g_keys (GetAsyncKeyState).
    uint8_t keys[256] = {};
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

// The layer's state, each part defined in the file of its concern; all of
// it guarded by Lock().
extern std::unordered_map<uintptr_t, std::unique_ptr<Wnd>> g_windows;  // window.cpp
extern std::vector<std::unique_ptr<ClassInfo>> g_classes;             // window.cpp
extern uintptr_t g_nextHandle;                                         // window.cpp
extern uint64_t g_iconChanges;                                         // window.cpp
extern std::vector<HWND> g_zorder;  // top-level windows, top first      zorder.cpp
extern std::map<DWORD, std::unique_ptr<Queue>> g_queues;               // queue.cpp
extern HWND g_capture;                                                 // focus.cpp
extern HWND g_foreground;                                              // focus.cpp
extern POINT g_cursor;                                                 // input.cpp
extern bool g_buttonDown;                                              // input.cpp
extern uint8_t g_keys[256];                                            // input.cpp

inline DWORD Tid() { return GetCurrentThreadId(); }
// Handles may carry flag bits in their low two bits (a dialog's HWND_ and
// the like); the layer's own handles never do.
inline HWND Strip(HWND h) { return reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(h) & ~uintptr_t(3)); }
inline bool IsTopLevel(const Wnd* w) { return !(w->style & WS_CHILD); }
inline void Unlink(std::vector<HWND>& v, HWND h) { v.erase(std::remove(v.begin(), v.end(), h), v.end()); }
std::u16string Lower(std::u16string_view s);

// The window tree (window.cpp). Lock held unless said otherwise.
Wnd* Find(HWND h);            // lock held
Queue* QueueOf(DWORD tid, bool create);  // lock held
Wnd* TopLevelOf(Wnd* w);      // lock held
RECT ScreenRectOf(Wnd* w);    // lock held: the window (= client) rect on screen
bool VisibleChain(Wnd* w);    // lock held
bool IsAncestorOrSelf(HWND anc, HWND h);
HWND WindowAtLocked(POINT pt);
// Where pointer input at pt goes at this moment: the capture, else the
// window under pt. With enabledOnly, none when that window or a parent of
// it is disabled (the owner of a modal dialog takes no pointer input).
HWND PointerTargetLocked(POINT pt, bool enabledOnly);
void RegisterBuiltinsOnce();  // lock not held
// Destroys h and what it owns; the lock is released around each call of a
// window procedure.
void DestroyLocked(std::unique_lock<std::mutex>& lk, HWND h);

// Z-order (zorder.cpp).
void RaiseInZ(HWND h);
void Restack(HWND h, HWND after);
void RestackChild(Wnd* w, HWND after, bool redraw);
std::vector<HWND> WindowsBelow(HWND h);
void ExposeBelow(const RECT& screenRc, const std::vector<HWND>& below);
void ExposeRaised(const std::vector<HWND>& before);

// Focus and activation (focus.cpp).
void ActivateNextAfter(HWND gone);
bool ActivateShown(Wnd* w);

// Painting (painting.cpp).
void InvalidateLocked(Wnd* w, const RECT* clientRc, bool erase, bool children);
Wnd* NextPaint(DWORD tid, HWND filter);

// Queues (queue.cpp).
bool MatchFilter(const MSG& m, HWND hwnd, UINT first, UINT last);
void StampMsg(MSG& m);
bool ServeSent(std::unique_lock<std::mutex>& lk, Queue* q);
// Queues a key or pointer message for the thread of m.hwnd. A pointer
// message keeps its screen point in m.pt; its window is chosen again when
// it is taken.
void QueueInput(const MSG& m);
// Whether GetMessage with this filter would find something now (a timer
// due counts only with timers).
bool HasMessage(Queue* q, HWND hwnd, UINT first, UINT last, bool timers);
// Calls the window procedure of h on h's own thread: at once on it, else as
// a message sent from this thread. What every call that runs a window
// procedure outside the message loop goes through. Lock not held.
LRESULT Deliver(HWND h, UINT msg, WPARAM wp, LPARAM lp);
// For a call that changes a window and runs its procedure (ShowWindow,
// SetWindowPos, EnableWindow, DestroyWindow): when h belongs to another
// thread, runs call there, waiting for it, and returns true with *result
// set. A window whose thread has ended is changed from the caller's thread
// (no one else will). Lock not held.
template <class R, class F>
bool OnOwnerThread(HWND h, R* result, F&& call);
bool OtherLiveThread(HWND h);

// Timers (timers.cpp): the WM_TIMER a queue makes when one is due.
bool TakeTimer(Queue* q, MSG* out, HWND hwnd, bool remove, uint64_t now, uint64_t* nextDue);
bool TimerDue(Queue* q, HWND hwnd, uint64_t now);
// Runs fn on the thread of window h, as a message sent to h would run
// (the caller waits, taking the messages sent to its own thread meanwhile);
// false when h is gone or its thread has ended. Lock not held.
bool RunOnThreadOf(HWND h, const std::function<void()>& fn);

template <class R, class F>
bool OnOwnerThread(HWND h, R* result, F&& call) {
    if (!OtherLiveThread(h)) return false;
    return RunOnThreadOf(h, [&] { *result = call(); });
}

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
// The status bar and the toolbar (controls_bars.cpp).
LRESULT StatusBarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT ToolbarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT DefDlgProcInternal(HWND h, UINT msg, WPARAM wp, LPARAM lp);

// GDI (gdi.cpp): a device context on a window.
HDC MakeWindowDC(HWND h, const RECT* paintClip);
void FreeWindowDC(HDC dc);
HBRUSH SysColorBrush(int index);

}  // namespace ce::window::detail
