// The test driver of the screens: input as a user gives it, the virtual
// clock, the answers to message boxes, and the screen as the user sees it.
//
// A screen runs either on the test's own thread, driven step by step (the
// driver pumps its messages after each action), or on a UI thread of its
// own (its modal loop runs there; the driver waits until that thread is idle
// after each action). Both use the virtual clock: Advance moves it to each
// timer in turn and lets the screen handle it before going on. A synchronous
// sound that the screen's thread (or the test's own) plays lasts its length:
// the driver moves the clock to its end, as a user waits the sound out.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../window/ce_window.h"

namespace ce::testing {

class SoundClock;

// One message box the program showed.
struct ShownMessageBox {
    std::u16string text, caption;
    UINT type = 0;
    int answer = 0;
};

class CE_API Ui {
public:
    // Drives screens on the calling thread. Switches to the virtual clock,
    // forgets earlier windows and answers message boxes (IDOK unless told).
    Ui();
    ~Ui();
    Ui(const Ui&) = delete;
    Ui& operator=(const Ui&) = delete;

    // Runs body (for example a DoModal) on a UI thread of its own and waits
    // until it is idle. Join waits for body to end.
    void Start(std::function<void()> body);
    void Join();
    bool Running() const { return m_running; }

    // Input at screen coordinates. Each waits until the screen is idle.
    void Press(int x, int y);
    void Move(int x, int y);
    void Release(int x, int y);
    void Tap(int x, int y);  // press and release at one instant
    void Key(BYTE vk);       // key down and up
    void KeyDown(BYTE vk);
    void KeyUp(BYTE vk);

    // Moves the virtual clock on by ms, stopping at every timer that falls
    // due on the way so that each fires at its own time, and at the end of
    // every wave-out buffer so that each comes back done at its own.
    void Advance(uint64_t ms);
    // Lets the screen handle everything waiting (pumps the messages of the
    // calling thread, or waits for the UI thread). False after 10 s of real
    // time without getting idle.
    bool Idle();

    // Message boxes: the answers of the next ones, in order (then IDOK), and
    // what was shown.
    void AnswerMessageBoxes(std::vector<int> answers);
    const std::vector<ShownMessageBox>& MessageBoxes() const;
    // Modal dialogs (the program's own pop-ups): each of the next ones is
    // answered as it opens, in order, by its button of that id (a command
    // the dialog handles as a click on it, so its own handler runs), and
    // how many were answered so far.
    void AnswerDialogs(std::vector<int> buttonIds);
    int AnsweredDialogs() const;

    // The top-level window at the top of the z-order (a dialog, a pop-up).
    HWND TopWindow() const;
    // The window of the focus on the screen's thread.
    HWND Focus() const;

    // The screen: a pixel as 0x00RRGGBB, or as COLORREF.
    static uint32_t Pixel(int x, int y);
    static COLORREF Color(int x, int y) { return ce::window::FromPixel(Pixel(x, y)); }
    static bool SaveScreen(const std::string& path);
    // The number of pixels of a colour in a rectangle of the screen.
    static int CountPixels(const RECT& rc, uint32_t pixel);

    DWORD UiThreadId() const { return m_tid; }

private:
    bool PumpHere();
    std::thread m_thread;
    bool m_running = false;
    DWORD m_tid = 0;
    // The threads whose synchronous plays the driver waits out: the test's
    // own, and the UI thread while one runs.
    const DWORD m_ownTid;
    std::atomic<DWORD> m_uiTid{0};
    std::unique_ptr<SoundClock> m_playClock;
};

}  // namespace ce::testing
