#include "ce_testing.h"

#include <atomic>
#include <chrono>
#include <mutex>

#include "../display/ce_display.h"
#include "sound_clock.h"

namespace ce::testing {
namespace {

std::mutex g_mutex;
std::vector<int> g_answers;
std::vector<ShownMessageBox> g_shown;
std::vector<int> g_dialogAnswers;
int g_dialogsAnswered = 0;

int AnswerBox(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
    std::lock_guard<std::mutex> lk(g_mutex);
    ShownMessageBox box{text ? text : u"", caption ? caption : u"", type, IDOK};
    if (!g_answers.empty()) {
        box.answer = g_answers.front();
        g_answers.erase(g_answers.begin());
    } else if ((type & MB_TYPEMASK) == MB_YESNO || (type & MB_TYPEMASK) == MB_YESNOCANCEL) {
        box.answer = IDYES;
    }
    g_shown.push_back(box);
    return box.answer;
}

// Posted rather than handled here: the dialog has just been set up and its
// loop takes the command as it would take the user's click.
void AnswerDialog(HWND dlg) {
    std::lock_guard<std::mutex> lk(g_mutex);
    if (g_dialogAnswers.empty()) return;
    int id = g_dialogAnswers.front();
    g_dialogAnswers.erase(g_dialogAnswers.begin());
    ++g_dialogsAnswered;
    PostMessage(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

}  // namespace

Ui::Ui() : m_ownTid(GetCurrentThreadId()) {
    ce::clock::UseVirtual(ce::clock::NowMs());
    m_playClock = std::make_unique<SoundClock>([this] {
        return std::min(ce::audio::SyncPlayEnd(m_ownTid), ce::audio::SyncPlayEnd(m_uiTid.load()));
    });
    ce::window::ResetForTests();
    ce::window::SetMessageBoxHook(AnswerBox);
    ce::window::SetModalStartHook(AnswerDialog);
    std::lock_guard<std::mutex> lk(g_mutex);
    g_answers.clear();
    g_shown.clear();
    g_dialogAnswers.clear();
    g_dialogsAnswered = 0;
    m_tid = GetCurrentThreadId();
    MSG m;
    // A quit or anything else left from an earlier case.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
}

Ui::~Ui() {
    if (m_running) {
        // A screen still open at the end of a test: close its windows so
        // that its loop ends.
        for (int i = 0; i < 100 && m_running; ++i) {
            HWND top = TopWindow();
            if (top) PostMessage(top, WM_CLOSE, 0, 0);
            Idle();
            if (!top) break;
        }
        ce::window::ResetForTests();
        // A plain message loop ends on WM_QUIT.
        if (m_running) PostThreadMessage(m_tid, WM_QUIT, 0, 0);
        if (m_thread.joinable()) m_thread.join();
    }
    ce::window::SetMessageBoxHook(nullptr);
    ce::window::SetModalStartHook(nullptr);
    ce::window::ResetForTests();
    m_playClock.reset();
}

void Ui::Start(std::function<void()> body) {
    std::atomic<DWORD> tid{0};
    m_running = true;
    m_thread = std::thread([this, body, &tid] {
        // The thread's queue exists before the test gives input.
        MSG m;
        PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);
        tid = GetCurrentThreadId();
        m_uiTid = tid.load();
        body();
        m_uiTid = 0;
        // Read by the test's thread while this one runs.
        __atomic_store_n(&m_running, false, __ATOMIC_RELEASE);
        ce::clock::Notify();
    });
    while (!tid) std::this_thread::yield();
    m_tid = tid;
    Idle();
}

void Ui::Join() {
    if (m_thread.joinable()) m_thread.join();
    m_running = false;
    m_tid = GetCurrentThreadId();
}

bool Ui::PumpHere() {
    MSG m;
    int guard = 0;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(m.wParam));
            return true;
        }
        if (!ce::window::PreTranslate(&m)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
        if (++guard > 100000) return false;  // a window that never validates
    }
    return true;
}

bool Ui::Idle() {
    auto running = [this] { return __atomic_load_n(&m_running, __ATOMIC_ACQUIRE); };
    if (m_tid == GetCurrentThreadId() && !running()) return PumpHere();
    auto start = std::chrono::steady_clock::now();
    while (running()) {
        if (ce::window::ThreadIdle(m_tid)) {
            // Idle twice in a row: nothing was on its way between the looks.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            if (ce::window::ThreadIdle(m_tid)) return true;
        }
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

void Ui::Press(int x, int y) {
    ce::window::InjectPointer(x, y, WM_LBUTTONDOWN);
    Idle();
}
void Ui::Move(int x, int y) {
    ce::window::InjectPointer(x, y, WM_MOUSEMOVE);
    Idle();
}
void Ui::Release(int x, int y) {
    ce::window::InjectPointer(x, y, WM_LBUTTONUP);
    Idle();
}
void Ui::Tap(int x, int y) {
    ce::window::InjectPointer(x, y, WM_LBUTTONDOWN);
    ce::window::InjectPointer(x, y, WM_LBUTTONUP);
    Idle();
}
void Ui::KeyDown(BYTE vk) {
    ce::window::InjectKey(vk, true);
    Idle();
}
void Ui::KeyUp(BYTE vk) {
    ce::window::InjectKey(vk, false);
    Idle();
}
void Ui::Key(BYTE vk) {
    ce::window::InjectKey(vk, true);
    ce::window::InjectKey(vk, false);
    Idle();
}

void Ui::Advance(uint64_t ms) {
    uint64_t target = ce::clock::NowMs() + ms;
    Idle();
    for (int guard = 0; guard < 1000000; ++guard) {
        // A sound buffer that ends on the way is handed back at its own
        // time, as a timer fires at its own.
        const uint64_t timer = ce::window::NextTimerDue();
        const uint64_t due = std::min(timer, SoundCaughtUp());
        uint64_t now = ce::clock::NowMs();
        if (due > target || due == UINT64_MAX) break;
        if (due > now) MoveClockTo(due);
        SoundCaughtUp();
        Idle();
        if (due == timer && ce::window::NextTimerDue() <= due && ce::clock::NowMs() == now && due <= now) {
            // A timer that stays due (its window's thread does not take it)
            // must not stop time.
            ce::clock::Advance(1);
        }
    }
    MoveClockTo(target);
    SoundCaughtUp();
    Idle();
}

void Ui::AnswerMessageBoxes(std::vector<int> answers) {
    std::lock_guard<std::mutex> lk(g_mutex);
    g_answers = std::move(answers);
}

const std::vector<ShownMessageBox>& Ui::MessageBoxes() const { return g_shown; }

void Ui::AnswerDialogs(std::vector<int> buttonIds) {
    std::lock_guard<std::mutex> lk(g_mutex);
    g_dialogAnswers = std::move(buttonIds);
}

int Ui::AnsweredDialogs() const {
    std::lock_guard<std::mutex> lk(g_mutex);
    return g_dialogsAnswered;
}

HWND Ui::TopWindow() const {
    HWND h[1] = {nullptr};
    return ce::window::TopLevelWindows(h, 1) ? h[0] : nullptr;
}

HWND Ui::Focus() const {
    GUITHREADINFO gi{};
    return GetGUIThreadInfo(m_tid, &gi) ? gi.hwndFocus : nullptr;
}

uint32_t Ui::Pixel(int x, int y) {
    if (x < 0 || y < 0 || x >= ce::window::kScreenWidth || y >= ce::window::kScreenHeight) return 0;
    return ce::window::Screen()[static_cast<size_t>(y) * ce::window::kScreenWidth + x];
}

bool Ui::SaveScreen(const std::string& path) { return ce::display::SaveScreen(path); }

int Ui::CountPixels(const RECT& rc, uint32_t pixel) {
    int n = 0;
    for (int y = std::max<LONG>(0, rc.top); y < std::min<LONG>(ce::window::kScreenHeight, rc.bottom); ++y)
        for (int x = std::max<LONG>(0, rc.left); x < std::min<LONG>(ce::window::kScreenWidth, rc.right); ++x)
            if (Pixel(x, y) == pixel) n++;
    return n;
}

}  // namespace ce::testing
