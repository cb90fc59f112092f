// The order in which a window procedure sees a scripted mix of posts, sends
// from another thread, input, invalidation and timers: on the thread's own
// loop, inside a nested modal loop with a modeless window over it. Also the
// owner-thread rule for calls made from a second thread and the key state
// a handler reads.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "../../base/ce_clock.h"
#include "testing/ce_testing.h"
#include "testing/wait_for.h"

namespace {

using ce::testing::WaitFor;

// What one window procedure saw: a tag of the window and the message.
struct Seen {
    char win;
    UINT msg;
    WPARAM wp;
    bool operator==(const Seen& o) const { return win == o.win && msg == o.msg && wp == o.wp; }
};
std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << s.win << ":0x" << std::hex << s.msg << std::dec << "(" << s.wp << ")";
}

constexpr UINT kPost = WM_USER;         // wParam: its number
constexpr UINT kSent = WM_USER + 1;     // from the other thread
constexpr UINT kPostAgain = WM_USER + 2;  // posted by a handler of WM_KEYDOWN 'P'
constexpr UINT kEnd = WM_USER + 3;
constexpr UINT kCall = WM_USER + 4;     // wParam: what the handler does
enum : WPARAM { kReleaseCapture = 1, kTakeCapture, kRaiseOverAll };

std::map<HWND, char>* g_tags = nullptr;
std::vector<Seen>* g_seen = nullptr;
HWND g_endDialog = nullptr;  // the dialog a timer ends

LRESULT TagProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    bool recorded = msg == kPost || msg == kSent || msg == kPostAgain || msg == kCall || msg == WM_KEYDOWN || msg == WM_KEYUP ||
                    msg == WM_CHAR || msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP ||
                    msg == WM_PAINT || msg == WM_TIMER;
    if (recorded && g_seen && g_tags && g_tags->count(h)) {
        // A move is told by where it went, so a merge shows.
        WPARAM what = msg == WM_MOUSEMOVE ? static_cast<WPARAM>(GET_X_LPARAM(lp)) : wp;
        g_seen->push_back({(*g_tags)[h], msg, what});
    }
    if (msg == WM_KEYDOWN && wp == 'P') PostMessage(h, kPostAgain, 0, 0);
    if (msg == WM_TIMER && g_endDialog) EndDialog(g_endDialog, IDOK);
    if (msg == kCall && wp == kReleaseCapture) ReleaseCapture();
    if (msg == kCall && wp == kTakeCapture) SetCapture(h);
    if (msg == kCall && wp == kRaiseOverAll) SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    return DefWindowProc(h, msg, wp, lp);  // paints (validates) too
}

HWND Make(HWND owner, RECT rc, DWORD visible = WS_VISIBLE) {
    static bool registered = false;
    if (!registered) {
        WNDCLASS wc{};
        wc.lpfnWndProc = TagProc;
        wc.lpszClassName = u"OrderTag";
        RegisterClass(&wc);
        registered = true;
    }
    return CreateWindowEx(0, u"OrderTag", u"", WS_POPUP | visible, rc.left, rc.top, rc.right - rc.left,
                          rc.bottom - rc.top, owner, nullptr, nullptr, nullptr);
}

// One step of a script, run on the thread of the windows (so that nothing
// is taken before the whole script is queued).
struct Step {
    enum Kind { Post, PostCall, SendFromOther, KeyDown, KeyUp, Move, PenDown, PenUp, Capture, Invalidate, TimerDue, Quit } kind;
    char win = 'W';
    int arg = 0;  // post or send number, key, x of the pointer
};

struct Script {
    std::map<char, HWND> wins;
    std::vector<std::thread> senders;
    std::atomic<int> sendsDone{0};

    void Run(const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            HWND h = wins[s.win];
            RECT r{};
            GetWindowRect(h, &r);
            switch (s.kind) {
                case Step::Post: PostMessage(h, kPost, static_cast<WPARAM>(s.arg), 0); break;
                case Step::PostCall: PostMessage(h, kCall, static_cast<WPARAM>(s.arg), 0); break;
                case Step::Capture: SetCapture(h); break;
                case Step::SendFromOther: {
                    DWORD self = GetCurrentThreadId();
                    senders.emplace_back([this, h, s] {
                        SendMessage(h, kSent, static_cast<WPARAM>(s.arg), 0);
                        sendsDone++;
                    });
                    // Queued for this thread before the script goes on.
                    EXPECT_TRUE(WaitFor([&] { return (GetQueueStatus(QS_SENDMESSAGE) & 0xFFFF) != 0; }));
                    (void)self;
                    break;
                }
                case Step::KeyDown: ce::window::InjectKey(static_cast<BYTE>(s.arg), true); break;
                case Step::KeyUp: ce::window::InjectKey(static_cast<BYTE>(s.arg), false); break;
                case Step::Move: ce::window::InjectPointer(r.left + s.arg, r.top + 5, WM_MOUSEMOVE); break;
                case Step::PenDown: ce::window::InjectPointer(r.left + s.arg, r.top + 5, WM_LBUTTONDOWN); break;
                case Step::PenUp: ce::window::InjectPointer(r.left + s.arg, r.top + 5, WM_LBUTTONUP); break;
                case Step::Invalidate: InvalidateRect(h, nullptr, FALSE); break;
                case Step::TimerDue:
                    SetTimer(h, static_cast<UINT_PTR>(s.arg), 10, nullptr);
                    ce::clock::Advance(10);
                    break;
                case Step::Quit: PostQuitMessage(s.arg); break;
            }
        }
    }
    void Join() {
        for (auto& t : senders) t.join();
        senders.clear();
    }
};

Seen W(UINT msg, WPARAM wp = 0) { return {'W', msg, wp}; }
Seen M(UINT msg, WPARAM wp = 0) { return {'M', msg, wp}; }
Seen C(UINT msg, WPARAM wp = 0) { return {'C', msg, wp}; }

struct OrderCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<Seen> want;
};

// The thread's own loop. A key, a post and the pointer land on W.
const std::vector<OrderCase> kOwnLoop = {
    {"posted before the input queued ahead of it",
     {{Step::KeyDown, 'W', VK_LEFT}, {Step::Post, 'W', 1}, {Step::KeyUp, 'W', VK_LEFT}, {Step::Post, 'W', 2}},
     {W(kPost, 1), W(kPost, 2), W(WM_KEYDOWN, VK_LEFT), W(WM_KEYUP, VK_LEFT)}},
    {"a post made by a handler comes before the input already waiting",
     {{Step::KeyDown, 'W', 'P'}, {Step::KeyUp, 'W', 'P'}},
     {W(WM_KEYDOWN, 'P'), W(kPostAgain), W(WM_KEYUP, 'P')}},
    {"what another thread sent comes first",
     {{Step::KeyDown, 'W', VK_RIGHT}, {Step::Post, 'W', 1}, {Step::SendFromOther, 'W', 7}},
     {W(kSent, 7), W(kPost, 1), W(WM_KEYDOWN, VK_RIGHT)}},
    {"hover moves merge into the newest, pen strokes keep every point",
     {{Step::Move, 'W', 10}, {Step::Move, 'W', 20}, {Step::Move, 'W', 30}, {Step::PenDown, 'W', 30},
      {Step::Move, 'W', 40}, {Step::Move, 'W', 50}, {Step::PenUp, 'W', 50}, {Step::Move, 'W', 60},
      {Step::Move, 'W', 70}},
     {W(WM_MOUSEMOVE, 30), W(WM_LBUTTONDOWN, MK_LBUTTON), W(WM_MOUSEMOVE, 40), W(WM_MOUSEMOVE, 50), W(WM_LBUTTONUP),
      W(WM_MOUSEMOVE, 70)}},
    {"paint after input, the timer last",
     {{Step::TimerDue, 'W', 5}, {Step::Invalidate, 'W'}, {Step::KeyDown, 'W', VK_UP}, {Step::Post, 'W', 3}},
     {W(kPost, 3), W(WM_KEYDOWN, VK_UP), W(WM_PAINT), W(WM_TIMER, 5)}},
    // The pen's window is chosen as its message is taken, after the posts
    // handled before it. C, hidden, lies over the point the pen goes to.
    {"a press queued while another window holds the capture goes to the window under the point once it is released",
     {{Step::Capture, 'C'}, {Step::PenDown, 'W', 30}, {Step::PenUp, 'W', 30}, {Step::PostCall, 'C', kReleaseCapture}},
     {C(kCall, kReleaseCapture), W(WM_LBUTTONDOWN, MK_LBUTTON), W(WM_LBUTTONUP)}},
    {"a press goes to the capture taken before it is taken",
     {{Step::PenDown, 'W', 30}, {Step::PenUp, 'W', 30}, {Step::PostCall, 'C', kTakeCapture}},
     {C(kCall, kTakeCapture), C(WM_LBUTTONDOWN, MK_LBUTTON), C(WM_LBUTTONUP)}},
    {"a press goes to the window raised over the point before it is taken",
     {{Step::PenDown, 'W', 30}, {Step::PenUp, 'W', 30}, {Step::PostCall, 'C', kRaiseOverAll}},
     {C(kCall, kRaiseOverAll), C(WM_LBUTTONDOWN, MK_LBUTTON), C(WM_LBUTTONUP), C(WM_PAINT)}},
};

class MessageOrderTable : public ::testing::Test {
public:
    ce::testing::Ui ui;
    std::map<HWND, char> tags;
    std::vector<Seen> seen;
    void SetUp() override {
        g_tags = &tags;
        g_seen = &seen;
    }
    void TearDown() override {
        g_tags = nullptr;
        g_seen = nullptr;
        g_endDialog = nullptr;
    }
    HWND Tagged(char tag, HWND owner, RECT rc, DWORD visible = WS_VISIBLE) {
        HWND h = Make(owner, rc, visible);
        tags[h] = tag;
        return h;
    }
    static void Pump() {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
};

TEST_F(MessageOrderTable, OnTheThreadsOwnLoop) {
    for (const OrderCase& c : kOwnLoop) {
        SCOPED_TRACE(c.name);
        ce::window::ResetForTests();
        Script script;
        script.wins['W'] = Tagged('W', nullptr, {0, 0, 480, 234});
        script.wins['C'] = Tagged('C', nullptr, {20, 0, 120, 40}, 0);
        SetFocus(script.wins['W']);
        Pump();
        seen.clear();
        script.Run(c.steps);
        Pump();
        script.Join();
        // A key's WM_CHAR is not part of these tables.
        std::erase_if(seen, [](const Seen& s) { return s.msg == WM_CHAR; });
        EXPECT_EQ(seen, c.want);
        KillTimer(script.wins['W'], 5);
    }
}

// WM_QUIT after posted messages and input, before painting and timers; the
// loop that takes it ends with what was left.
TEST_F(MessageOrderTable, QuitComesAfterPostsAndInputBeforePaintAndTimers) {
    Script script;
    script.wins['W'] = Tagged('W', nullptr, {0, 0, 480, 234});
    SetFocus(script.wins['W']);
    Pump();
    seen.clear();
    script.Run({{Step::TimerDue, 'W', 5}, {Step::Invalidate, 'W'}, {Step::Quit, 'W', 42}, {Step::KeyDown, 'W', VK_DOWN},
                {Step::Post, 'W', 1}});
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 42u);
    EXPECT_EQ(seen, (std::vector<Seen>{W(kPost, 1), W(WM_KEYDOWN, VK_DOWN)}));
    // The paint and the timer still wait.
    seen.clear();
    Pump();
    EXPECT_EQ(seen, (std::vector<Seen>{W(WM_PAINT), W(WM_TIMER, 5)}));
    KillTimer(script.wins['W'], 5);
}

// Inside a modal dialog's loop, with a modeless window M (the focus) over
// the disabled owner W: the same order across both windows, the owner's
// sends, posts, paints and timers dispatched inside the nested loop. The
// timer ends the dialog.
TEST_F(MessageOrderTable, InsideANestedModalLoopWithAModelessWindowOverIt) {
    static Script* s_script;
    static MessageOrderTable* s_self;
    Script script;
    s_script = &script;
    s_self = this;
    HWND owner = Tagged('W', nullptr, {0, 0, 480, 234});
    script.wins['W'] = owner;
    Pump();
    ce::window::SetModalStartHook([](HWND dlg) {
        g_endDialog = dlg;
        HWND modeless = s_self->Tagged('M', s_script->wins['W'], {300, 150, 460, 220});
        s_script->wins['M'] = modeless;
        SetFocus(modeless);
        Pump();
        s_self->seen.clear();
        s_script->Run({{Step::KeyDown, 'M', 'A'}, {Step::Post, 'W', 1}, {Step::Move, 'M', 10}, {Step::Move, 'M', 20},
                       {Step::SendFromOther, 'W', 2}, {Step::Invalidate, 'W'}, {Step::TimerDue, 'W', 9},
                       {Step::Post, 'M', 3}, {Step::KeyUp, 'M', 'A'}});
    });
    static const CE_DLGITEM kItems[] = {{u"BUTTON", u"OK", WS_VISIBLE | WS_TABSTOP, 10, 10, 60, 24, IDOK, 0}};
    static const CE_DLGTEMPLATE kTpl{0, u"modal", WS_POPUP | WS_VISIBLE, 20, 20, 200, 100, kItems, 1, 0};
    INT_PTR r = DialogBoxIndirectParam(nullptr, &kTpl, owner, [](HWND, UINT msg, WPARAM, LPARAM) -> INT_PTR {
        return msg == WM_INITDIALOG;
    }, 0);
    ce::window::SetModalStartHook(nullptr);
    script.Join();
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(script.sendsDone.load(), 1);
    std::erase_if(seen, [](const Seen& s) { return s.msg == WM_CHAR; });
    EXPECT_EQ(seen, (std::vector<Seen>{W(kSent, 2), W(kPost, 1), M(kPost, 3), M(WM_KEYDOWN, 'A'), M(WM_MOUSEMOVE, 20),
                                       M(WM_KEYUP, 'A'), W(WM_PAINT), W(WM_TIMER, 9)}));
    KillTimer(owner, 9);
}

// ShowWindow, EnableWindow, SetWindowPos and DestroyWindow called from a
// second thread run the window procedure on the window's own thread, and
// answer as on that thread.
TEST(OwnerThread, CallsFromASecondThreadRunOnTheWindowsThread) {
    ce::testing::Ui ui;
    static std::vector<std::pair<UINT, DWORD>> calls;
    static std::mutex callsMutex;
    calls.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_SHOWWINDOW || msg == WM_ENABLE || msg == WM_SIZE || msg == WM_DESTROY) {
            std::lock_guard<std::mutex> lk(callsMutex);
            calls.push_back({msg, GetCurrentThreadId()});
        }
        return DefWindowProc(h, msg, wp, lp);
    };
    wc.lpszClassName = u"OwnerThread";
    RegisterClass(&wc);
    std::atomic<HWND> win{nullptr};
    ui.Start([&] {
        win = CreateWindowEx(0, u"OwnerThread", u"", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr, nullptr, nullptr);
        MSG m;
        while (GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);
    });
    HWND h = win.load();
    const DWORD uiTid = ui.UiThreadId();
    EXPECT_FALSE(ShowWindow(h, SW_SHOW));  // was hidden
    EXPECT_TRUE(IsWindowVisible(h));
    EXPECT_TRUE(ShowWindow(h, SW_HIDE));
    EXPECT_FALSE(EnableWindow(h, FALSE));  // was enabled
    EXPECT_TRUE(EnableWindow(h, TRUE));
    EXPECT_TRUE(SetWindowPos(h, nullptr, 0, 0, 200, 80, SWP_NOZORDER | SWP_NOMOVE));
    RECT rc;
    GetWindowRect(h, &rc);
    EXPECT_EQ(rc.right - rc.left, 200);
    EXPECT_TRUE(DestroyWindow(h));
    EXPECT_FALSE(IsWindow(h));
    PostThreadMessage(ui.UiThreadId(), WM_QUIT, 0, 0);
    ui.Join();
    std::vector<UINT> order;
    for (auto& [msg, tid] : calls) {
        order.push_back(msg);
        EXPECT_EQ(tid, uiTid) << std::hex << msg;
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_SHOWWINDOW, WM_SHOWWINDOW, WM_ENABLE, WM_ENABLE, WM_SIZE, WM_DESTROY}));
}

// Threads with a message loop each, that run what they are given between
// messages (as a window's own code would) while the caller waits.
class LoopThreads {
public:
    explicit LoopThreads(int n) {
        for (int i = 0; i < n; ++i) {
            std::promise<DWORD> started;
            auto tid = started.get_future();
            threads_.emplace_back([&started] {
                MSG m;
                PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);  // the queue, before anyone posts to it
                started.set_value(GetCurrentThreadId());
                while (GetMessage(&m, nullptr, 0, 0)) {
                    if (!m.hwnd && m.message == kRunJob) (*reinterpret_cast<std::function<void()>*>(m.lParam))();
                    DispatchMessage(&m);
                }
            });
            tids_.push_back(tid.get());
        }
    }
    ~LoopThreads() {
        for (size_t i = 0; i < threads_.size(); ++i) End(static_cast<int>(i));
    }
    DWORD Tid(int i) const { return tids_[i]; }
    // Runs fn on thread i; with wait, returns when it is done.
    void Run(int i, std::function<void()> fn) {
        std::promise<void> done;
        std::function<void()> job = [&] {
            fn();
            done.set_value();
        };
        PostThreadMessage(tids_[i], kRunJob, 0, reinterpret_cast<LPARAM>(&job));
        done.get_future().get();
    }
    // Starts fn on thread i; the caller waits with Finish.
    void Start(int i, std::function<void()> fn) {
        auto job = std::make_unique<std::function<void()>>(std::move(fn));
        PostThreadMessage(tids_[i], kRunJob, 0, reinterpret_cast<LPARAM>(job.get()));
        started_.push_back(std::move(job));
    }
    void End(int i) {
        if (!threads_[i].joinable()) return;
        PostThreadMessage(tids_[i], WM_QUIT, 0, 0);
        threads_[i].join();
    }

private:
    static constexpr UINT kRunJob = WM_APP + 1;
    std::vector<std::thread> threads_;
    std::vector<DWORD> tids_;
    std::vector<std::unique_ptr<std::function<void()>>> started_;
};

// What the window procedures saw of their destruction, and on which thread.
struct Destroyed {
    char win;
    UINT msg;
    char thread;
    bool operator==(const Destroyed& o) const { return win == o.win && msg == o.msg && thread == o.thread; }
};
std::ostream& operator<<(std::ostream& os, const Destroyed& d) {
    return os << d.win << (d.msg == WM_DESTROY ? ":DESTROY@" : ":NCDESTROY@") << d.thread;
}

class DestroyOrder : public ::testing::Test {
public:
    static constexpr UINT kNcDestroy = 0x0082;
    ce::testing::Ui ui;
    std::unique_ptr<LoopThreads> threads;  // A, B, C; the test's own thread is T
    void SetUp() override {
        s_self = this;
        threads = std::make_unique<LoopThreads>(3);
        WNDCLASS wc{};
        wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
            if (msg == WM_DESTROY || msg == kNcDestroy) s_self->Record(h, msg);
            return DefWindowProc(h, msg, wp, lp);
        };
        wc.lpszClassName = u"DestroyTag";
        RegisterClass(&wc);
    }
    void TearDown() override { s_self = nullptr; }
    char ThreadName(DWORD tid) {
        for (int i = 0; i < 3; ++i)
            if (threads->Tid(i) == tid) return static_cast<char>('A' + i);
        return tid == GetCurrentThreadId() ? 'T' : '?';
    }
    void Record(HWND h, UINT msg) {
        std::lock_guard<std::mutex> lk(mutex);
        seen.push_back({tags.count(h) ? tags[h] : '?', msg, ThreadName(GetCurrentThreadId())});
    }
    // Makes window tag on thread i ('A' + i): a child of rel, or a popup
    // that rel owns.
    HWND Make(char tag, int i, char rel, bool child) {
        HWND parent = rel ? wins[rel] : nullptr;
        HWND h = nullptr;
        threads->Run(i, [&] {
            h = CreateWindowEx(0, u"DestroyTag", u"", (child ? WS_CHILD : WS_POPUP) | WS_VISIBLE, 0, 0, 100, 50, parent,
                               nullptr, nullptr, nullptr);
        });
        std::lock_guard<std::mutex> lk(mutex);
        tags[h] = tag;
        wins[tag] = h;
        return h;
    }
    std::vector<Destroyed> Seen() {
        std::lock_guard<std::mutex> lk(mutex);
        return seen;
    }

    std::mutex mutex;
    std::map<HWND, char> tags;
    std::map<char, HWND> wins;
    std::vector<Destroyed> seen;
    static DestroyOrder* s_self;
};
DestroyOrder* DestroyOrder::s_self = nullptr;

Destroyed D(char win, char thread) { return {win, WM_DESTROY, thread}; }
Destroyed N(char win, char thread) { return {win, DestroyOrder::kNcDestroy, thread}; }

// P (thread A) has a child p, and a child k made on thread B; it owns O
// (thread B, with its child o) and, made after O and so above it, Q (thread
// C). Its destruction runs every procedure on that window's own thread:
// the owned windows first, top first, then the owner's WM_DESTROY, its
// children, its WM_NCDESTROY. A window whose thread has ended goes without
// a call.
TEST_F(DestroyOrder, EachWindowSeesItsDestructionOnItsOwnThread) {
    struct Case {
        const char* name;
        int from;       // thread that calls DestroyWindow; -1: the test's own
        int ended;      // thread that ends first; -1: none
        std::vector<Destroyed> want;
    };
    const std::vector<Destroyed> kOwned = {D('O', 'B'), D('o', 'B'), N('o', 'B'), N('O', 'B')};
    const std::vector<Destroyed> kOwner = {D('P', 'A'), D('p', 'A'), N('p', 'A'), D('k', 'B'), N('k', 'B'), N('P', 'A')};
    auto join = [](std::vector<std::vector<Destroyed>> parts) {
        std::vector<Destroyed> all;
        for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const std::vector<Case> cases = {
        {"from the owner's thread", 0, -1, join({{D('Q', 'C'), N('Q', 'C')}, kOwned, kOwner})},
        {"from a thread that has none of them", -1, -1, join({{D('Q', 'C'), N('Q', 'C')}, kOwned, kOwner})},
        {"from an owned window's thread", 1, -1, join({{D('Q', 'C'), N('Q', 'C')}, kOwned, kOwner})},
        {"with the thread of an owned window ended", 0, 2, join({kOwned, kOwner})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case may end a thread: each starts with three.
        threads.reset();
        threads = std::make_unique<LoopThreads>(3);
        {
            std::lock_guard<std::mutex> lk(mutex);
            seen.clear();
            tags.clear();
            wins.clear();
        }
        int before = ce::window::WindowCount();
        HWND p = Make('P', 0, 0, false);
        Make('p', 0, 'P', true);
        Make('k', 1, 'P', true);
        Make('O', 1, 'P', false);
        Make('o', 1, 'O', true);
        HWND q = Make('Q', 2, 'P', false);
        if (c.ended >= 0) threads->End(c.ended);
        if (c.from < 0)
            EXPECT_TRUE(DestroyWindow(p));
        else
            threads->Run(c.from, [&] { EXPECT_TRUE(DestroyWindow(p)); });
        EXPECT_EQ(Seen(), c.want);
        EXPECT_FALSE(IsWindow(q));
        EXPECT_EQ(ce::window::WindowCount(), before);
    }
}

// Two threads destroy at once a window each that owns a window of the
// other: each waits for the other while serving what the other asks of it,
// so both get through, every procedure on its own thread.
TEST_F(DestroyOrder, TwoThreadsDestroyingEachOthersOwnedWindowsBothGetThrough) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        {
            std::lock_guard<std::mutex> lk(mutex);
            seen.clear();
        }
        HWND pa = Make('P', 0, 0, false);
        HWND pb = Make('R', 1, 0, false);
        Make('a', 0, 'R', false);  // thread A's, owned by thread B's R
        Make('b', 1, 'P', false);  // thread B's, owned by thread A's P
        std::latch both(2);
        std::promise<void> doneA, doneB;
        threads->Start(0, [&] {
            both.arrive_and_wait();
            DestroyWindow(pa);
            doneA.set_value();
        });
        threads->Start(1, [&] {
            both.arrive_and_wait();
            DestroyWindow(pb);
            doneB.set_value();
        });
        doneA.get_future().get();
        doneB.get_future().get();
        // The two run side by side: each window's own sequence is fixed.
        std::map<char, std::vector<Destroyed>> byWindow;
        for (const Destroyed& d : Seen()) byWindow[d.win].push_back(d);
        EXPECT_EQ(byWindow['P'], (std::vector<Destroyed>{D('P', 'A'), N('P', 'A')}));
        EXPECT_EQ(byWindow['a'], (std::vector<Destroyed>{D('a', 'A'), N('a', 'A')}));
        EXPECT_EQ(byWindow['R'], (std::vector<Destroyed>{D('R', 'B'), N('R', 'B')}));
        EXPECT_EQ(byWindow['b'], (std::vector<Destroyed>{D('b', 'B'), N('b', 'B')}));
        EXPECT_FALSE(IsWindow(pa) || IsWindow(pb));
    }
}

// GetKeyState is the key as the thread took it with its messages;
// GetAsyncKeyState the key as it is now. Shift held for one letter only.
TEST(KeyState, AHandlerSeesTheKeysOfItsMessageTheDeviceSeesTheKeysOfNow) {
    ce::testing::Ui ui;
    static std::vector<std::pair<bool, bool>> shiftAtA;  // thread's, async
    static std::u16string typed;
    shiftAtA.clear();
    typed.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_KEYDOWN && wp == 'A')
            shiftAtA.push_back({(GetKeyState(VK_SHIFT) & 0x8000) != 0, (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0});
        if (msg == WM_CHAR) typed += static_cast<char16_t>(wp);
        return DefWindowProc(h, msg, wp, lp);
    };
    wc.lpszClassName = u"KeyStateWin";
    RegisterClass(&wc);
    HWND h = CreateWindowEx(0, u"KeyStateWin", u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 50, nullptr, nullptr, nullptr,
                            nullptr);
    SetFocus(h);
    // All queued before the thread takes any.
    ce::window::InjectKey(VK_SHIFT, true);
    ce::window::InjectKey('A', true);
    ce::window::InjectKey('A', false);
    ce::window::InjectKey(VK_SHIFT, false);
    ce::window::InjectKey('A', true);
    ce::window::InjectKey('A', false);
    EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    EXPECT_EQ(shiftAtA, (std::vector<std::pair<bool, bool>>{{true, false}, {false, false}}));
    EXPECT_EQ(typed, u"Aa");
    DestroyWindow(h);
}

}  // namespace
