#include "keyhost.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <mutex>
#include <string>

#include "base/ce_clock.h"
#include "base/ce_debug.h"
#include "base/ce_text.h"
#include "input_protocol.h"
#include "kernel/ce_path.h"

namespace keyhost {

const WCHAR kNavigationProgram[] = u"\\SDMMC\\tarvik\\tarvik.exe";

namespace {

constexpr WCHAR kClassName[] = u"KeyBackgr_V4";
constexpr WCHAR kTitle[] = u"Keyback";
constexpr WCHAR kVersion[] = u"V04-080703";
constexpr UINT_PTR kTimerCom3 = 1;
constexpr UINT_PTR kTimerCom8 = 2;
constexpr UINT_PTR kTimerWatchdog = 4;
constexpr UINT kTimerPeriod = 1000;
// Touch packets closer than this belong to one stroke.
constexpr DWORD kStrokeGapMs = 305;
// The button goes up when the panel has been quiet this long.
constexpr uint64_t kReleaseAfterMs = 300;
constexpr uint64_t kTapHoldMs = 100;
// A port that fails to read (a lost line) is read again after this pause,
// never in a tight loop.
constexpr uint64_t kReadRetryMs = 1000;
constexpr BYTE kVolumeUp = 0x75;    // VK_F6
constexpr BYTE kVolumeDown = 0x76;  // VK_F7

void Say(const WCHAR* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::u16string s = ce::VFormat(fmt, ap);
    va_end(ap);
    OutputDebugString(s.c_str());
}

// Waits on the platform clock until the deadline; false when the workers are
// being stopped.
std::atomic<bool> g_stop{false};
bool PauseUntil(uint64_t deadline) {
    std::unique_lock<std::mutex> lock(ce::clock::WaitMutex());
    ce::clock::WaitUntil(lock, deadline, [] { return g_stop.load(); });
    return !g_stop;
}

// The "MouseEvent" between the COM8 reader and the mouse-button thread: an
// auto-reset signal that remembers when it was last set, so that the button
// is released a fixed time after the last touch packet, whenever the thread
// gets to wait.
class MouseSignal {
public:
    void Reset() {
        std::lock_guard<std::mutex> l(ce::clock::WaitMutex());
        m_set = false;
        m_lastSet = 0;
    }
    void Set() {
        std::lock_guard<std::mutex> l(ce::clock::WaitMutex());
        m_set = true;
        m_lastSet = ce::clock::NowMs();
        ce::clock::Notify();
    }
    // Waits without limit; true when it came (false: stopping).
    bool Wait() {
        std::unique_lock<std::mutex> l(ce::clock::WaitMutex());
        ce::clock::WaitUntil(l, UINT64_MAX, [&] { return m_set || g_stop; });
        return Take();
    }
    // Waits until `quiet` ms after the last setting; true when set again in time.
    bool WaitQuiet(uint64_t quiet) {
        std::unique_lock<std::mutex> l(ce::clock::WaitMutex());
        ce::clock::WaitUntil(l, m_lastSet + quiet, [&] { return m_set || g_stop; });
        return Take();
    }

private:
    bool Take() {
        if (g_stop) return false;
        bool was = m_set;
        m_set = false;
        return was;
    }
    bool m_set = false;
    uint64_t m_lastSet = 0;
};

struct Port {
    int number;
    const WCHAR* name;
    UINT_PTR retryTimer;
    std::atomic<HANDLE> handle{INVALID_HANDLE_VALUE};
    HANDLE thread = nullptr;
    std::atomic<uint64_t> handled{0};
};

struct Launcher {
    HINSTANCE instance = nullptr;
    HWND window = nullptr;
    InputSink* input = nullptr;
    PROCESS_INFORMATION navigation{};  // kept, not used further
    Port com3{3, u"COM3:", kTimerCom3};
    Port com8{8, u"COM8:", kTimerCom8};
    HANDLE mouseThread = nullptr;
    MouseSignal mouse;  // made unsignalled at start
    // Set by the COM8 reader when it starts a press, cleared by the
    // mouse-button thread when it waits for a new one.
    std::atomic<bool> buttonDown{false};
};
Launcher g;

void Handled(Port& p) {
    ++p.handled;
    ce::clock::Notify();
}

// The program file runs at every boot with the launcher's rights: one that
// any other user of the machine could have replaced is not started.
void StartNavigation() {
    std::string host, why;
    bool ok = false;
    if (ce::HostPath(std::u16string_view(kNavigationProgram), host) && !ce::OnlyOwnerCanWrite(host, &why) &&
        why != "missing") {  // a missing file: the start itself says what is wrong
        ce::DebugLog("%s is %s; not started", host.c_str(), why.c_str());
    } else {
        ok = CreateProcess(kNavigationProgram, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                           &g.navigation) != FALSE;
    }
    Say(ok ? u"Create process OK\r\n" : u"Create process ERROR!\r\n");
}

void Watchdog(HWND hwnd) {
    KillTimer(hwnd, kTimerWatchdog);
    WIN32_FIND_DATAW fd;
    HANDLE found = FindFirstFile(kNavigationProgram, &fd);
    if (found != INVALID_HANDLE_VALUE) {
        FindClose(found);
        SetTimer(hwnd, kTimerWatchdog, kTimerPeriod, nullptr);
        return;
    }
    Say(u"*File can't find. Rebooting!!\r\n");
    KernelIoControl(IOCTL_HAL_REBOOT, nullptr, 0, nullptr, 0, nullptr);
}

HANDLE OpenPort(const Port& p) {
    return CreateFile(p.name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

// What the port refused: kSettingsRefused, kTimeoutsRefused (0: nothing).
constexpr int kSettingsRefused = 1;
constexpr int kTimeoutsRefused = 2;
int ConfigurePort(HANDLE h) {
    int result = 0;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    GetCommState(h, &dcb);
    dcb.BaudRate = CBR_9600;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fParity = 0;
    dcb.fNull = 0;
    if (!SetCommState(h, &dcb)) result |= kSettingsRefused;
    // All zero: a read waits until every byte asked for has come.
    COMMTIMEOUTS t{0, 0, 0, 0, 0};
    if (!SetCommTimeouts(h, &t)) result |= kTimeoutsRefused;
    SetCommMask(h, EV_RXCHAR);
    return result;
}

void StartThread(HANDLE& slot, LPTHREAD_START_ROUTINE routine) {
    if (slot) {
        DWORD code = 0;
        if (GetExitCodeThread(slot, &code) && code == STILL_ACTIVE) return;
        CloseHandle(slot);
    }
    slot = CreateThread(nullptr, 0, routine, nullptr, 0, nullptr);
}

// A read that failed (a port that went away) is not an input: wait, then
// read again. The read waits for the line first, because a line that has
// gone away wakes that wait with nothing to read, where a plain read would
// take "nothing yet" as a reason to wait again at once, for ever.
bool ReadByte(Port& p, BYTE* b) {
    HANDLE h = p.handle.load();
    DWORD events = 0, errors = 0;
    COMSTAT status{};
    if (WaitCommEvent(h, &events, nullptr) && ClearCommError(h, &errors, &status) && status.cbInQue > 0) {
        DWORD got = 0;
        if (ReadFile(h, b, 1, &got, nullptr) && got == 1) return true;
    }
    PauseUntil(ce::clock::NowMs() + kReadRetryMs);
    return false;
}

DWORD WINAPI Com3Reader(LPVOID) {
    while (!g_stop) {
        BYTE vk = 0;
        if (!ReadByte(g.com3, &vk)) continue;
        Say(u"IR and simulate keybroad down: 0x%x\r\n", vk);
        // Each press is released at once: a key left down would stay held
        // (a modifier for every later key) and repeat.
        g.input->KeyEvent(vk, KEYEVENTF_SILENT);
        g.input->KeyEvent(vk, KEYEVENTF_KEYUP | KEYEVENTF_SILENT);
        Handled(g.com3);
    }
    return 0;
}

void Tap(BYTE vk) {
    const uint64_t start = ce::clock::NowMs();
    g.input->KeyEvent(vk, KEYEVENTF_SILENT);
    PauseUntil(start + kTapHoldMs);
    g.input->KeyEvent(vk, KEYEVENTF_KEYUP);
}

struct TouchState {
    BYTE p1 = 0, p2 = 0;
    DWORD lastPacket = 0;
};

void OnTouch(const PanelFrame& f, TouchState& s) {
    const POINT pt = TouchToScreen(f.p1, f.p2);
    const DWORD now = GetTickCount();
    if (now - s.lastPacket < kStrokeGapMs) {
        if (f.p1 != s.p1 || f.p2 != s.p2) {
            g.input->CursorTo(pt.x, pt.y);
            g.input->MouseEvent(MOUSEEVENTF_MOVE);
            Say(u"Mouse move %d %d\r\n", f.p1, f.p2);
        }
        g.mouse.Set();
    }
    if (!g.buttonDown) {
        g.input->CursorTo(pt.x, pt.y);
        g.mouse.Set();
        g.buttonDown = true;
        Say(u"down!\r\n");
    }
    s.p1 = f.p1;
    s.p2 = f.p2;
    s.lastPacket = now;
}

void OnVolume(const PanelFrame& f, VolumeFollower& volume) {
    Say(u"VOL Simulate %x %x\n", f.p1, f.p2);
    int step = volume.Step(f.p1);
    if (step > 0) {
        Tap(kVolumeUp);
        Say(u"Vol Simulate UP\r\n");
    } else if (step < 0) {
        Tap(kVolumeDown);
        Say(u"Vol Simulate down\r\n");
    }
}

DWORD WINAPI Com8Reader(LPVOID) {
    TouchState touch;
    touch.lastPacket = GetTickCount();
    VolumeFollower volume;
    FrameScanner scanner;
    while (!g_stop) {
        BYTE b = 0;
        if (!ReadByte(g.com8, &b)) continue;
        PanelFrame f;
        if (scanner.Push(b, &f)) {
            if (f.type == kTypeTouch) OnTouch(f, touch);
            else if (f.type == kTypeVolume) OnVolume(f, volume);
        }
        Handled(g.com8);
    }
    return 0;
}

DWORD WINAPI MouseButtonThread(LPVOID) {
    for (;;) {
        g.buttonDown = false;
        if (!g.mouse.Wait()) return 0;
        g.input->MouseEvent(MOUSEEVENTF_LEFTDOWN);
        while (g.mouse.WaitQuiet(kReleaseAfterMs)) {
        }
        // Also when stopping: the button is not left down.
        g.input->MouseEvent(MOUSEEVENTF_LEFTUP);
        if (g_stop) return 0;
        Say(u"Thread Mouse up!\r\n");
    }
}

// Settings and threads of a port that has just been opened.
void StartReading(Port& p) {
    int refused = ConfigurePort(p.handle.load());
    if (&p == &g.com3) {
        StartThread(p.thread, Com3Reader);
        return;
    }
    if (refused & kSettingsRefused) MessageBox(g.window, u"orz1", u"NG", MB_OK);
    if (refused & kTimeoutsRefused) MessageBox(g.window, u"orz2", u"NG", MB_OK);
    StartThread(p.thread, Com8Reader);
    StartThread(g.mouseThread, MouseButtonThread);
}

void SayPort(const Port& p, const WCHAR* what) { Say(u"com %d %s\r\n", p.number, what); }

void OpenAtStart(Port& p) {
    HANDLE first = OpenPort(p);
    if (first == INVALID_HANDLE_VALUE) {
        SayPort(p, u"NOT ready");
        SetTimer(g.window, p.retryTimer, kTimerPeriod, nullptr);
    } else {
        CloseHandle(first);
    }
    HANDLE h = OpenPort(p);
    if (h == INVALID_HANDLE_VALUE) {
        SayPort(p, u"NOT ready");
        SetTimer(g.window, p.retryTimer, kTimerPeriod, nullptr);
        if (&p == &g.com8) MessageBox(g.window, u"Couldn't open com 8 ", u"error", MB_OK);
        return;
    }
    // The second open worked: nothing left to retry.
    KillTimer(g.window, p.retryTimer);
    p.handle = h;
    SayPort(p, u"OK");
    StartReading(p);
}

void Retry(HWND hwnd, Port& p) {
    if (p.handle.load() != INVALID_HANDLE_VALUE) {
        KillTimer(hwnd, p.retryTimer);
        return;
    }
    HANDLE h = OpenPort(p);
    if (h == INVALID_HANDLE_VALUE) return;  // again in a second
    KillTimer(hwnd, p.retryTimer);
    p.handle = h;
    Say(u"*com %d OK\r\n", p.number);
    StartReading(p);
}

void StartUp(HWND hwnd) {
    g.window = hwnd;
    Say(u"KT-641 V4 APP VER. %s\r\n", kVersion);
    StartNavigation();
    SetTimer(hwnd, kTimerWatchdog, kTimerPeriod, nullptr);
    OpenAtStart(g.com3);
    OpenAtStart(g.com8);
}

LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE:
            StartUp(hwnd);
            return 0;
        case WM_DESTROY:
            return 0;
        case WM_TIMER:
            if (wp == kTimerCom3) Retry(hwnd, g.com3);
            else if (wp == kTimerCom8) Retry(hwnd, g.com8);
            else if (wp == kTimerWatchdog) Watchdog(hwnd);
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wp, lp);
    }
}

class SystemInputSink : public InputSink {
public:
    void KeyEvent(BYTE vk, DWORD flags) override { keybd_event(vk, 0, flags, 0); }
    void MouseEvent(DWORD flags) override { mouse_event(flags, 0, 0, 0, 0); }
    void CursorTo(int x, int y) override { SetCursorPos(x, y); }
};

void CloseWorkerHandle(HANDLE& h) {
    if (!h) return;
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
    h = nullptr;
}

}  // namespace

InputSink& SystemInput() {
    static SystemInputSink sink;
    return sink;
}

uint64_t BytesHandled(int port) { return port == 3 ? g.com3.handled.load() : g.com8.handled.load(); }

void StopWorkers() {
    g_stop = true;
    ce::clock::Notify();
    for (Port* p : {&g.com3, &g.com8}) {
        HANDLE h = p->handle.exchange(INVALID_HANDLE_VALUE);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    CloseWorkerHandle(g.com3.thread);
    CloseWorkerHandle(g.com8.thread);
    CloseWorkerHandle(g.mouseThread);
}

int Run(HINSTANCE instance, InputSink& input) {
    g_stop = false;
    g.instance = instance;
    g.input = &input;
    g.window = nullptr;
    g.navigation = {};
    g.com3.handled = 0;
    g.com8.handled = 0;
    g.mouse.Reset();
    g.buttonDown = false;

    // The timers all come here through the window procedure (no timer
    // procedure of their own).
    WNDCLASS wc{};
    wc.style = 0;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kClassName;
    if (!RegisterClass(&wc)) return 16;
    HWND hwnd = CreateWindowEx(WS_EX_NODRAG, kClassName, kTitle, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (!hwnd || !UpdateWindow(hwnd)) return 16;
    ShowWindow(hwnd, SW_HIDE);
    // Tells a watcher that starting up is over: the window is gone from the screen.
    Say(u"window hidden\r\n");
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return static_cast<int>(msg.wParam);
}

}  // namespace keyhost
