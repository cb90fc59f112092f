// Calls that the window layer answers with its own lock held must never come
// back into the layer: each case here runs under a watchdog that ends the
// test program should it hang on the lock.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

#include "afx.h"
#include "testing/ce_testing.h"

namespace {

// Runs fn on the calling thread (the windows' own, so that sends stay on
// it) under a watchdog: a hang there (a lock taken twice) is reported and
// ends the program, since nothing could take the lock again.
void RunGuarded(const char* what, const std::function<void()>& fn) {
    std::promise<void> done;
    std::thread watchdog([what, f = done.get_future()]() mutable {
        if (f.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            std::fprintf(stderr, "%s: hangs on the window lock\n", what);
            std::fflush(stderr);
            std::_Exit(3);
        }
    });
    fn();
    done.set_value();
    watchdog.join();
}

HWND PlainWindow() {
    static bool registered = false;
    if (!registered) {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = u"ReentryPlain";
        RegisterClass(&wc);
        registered = true;
    }
    return CreateWindowEx(0, u"ReentryPlain", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                          nullptr);
}

// A font set with the redraw flag marks the window for repainting; without
// the flag it only changes the font. Every standard control takes it too.
TEST(Reentry, SetFontWithRedrawOnWindowsAndControls) {
    ce::testing::Ui ui;
    HWND w = PlainWindow();
    ASSERT_NE(w, nullptr);
    ui.Idle();
    HFONT f = CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"");
    RECT upd;
    RunGuarded("WM_SETFONT without redraw", [&] { SendMessage(w, WM_SETFONT, reinterpret_cast<WPARAM>(f), FALSE); });
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessage(w, WM_GETFONT, 0, 0)), f);
    EXPECT_FALSE(GetUpdateRect(w, &upd, FALSE));
    RunGuarded("WM_SETFONT with redraw", [&] { DefWindowProc(w, WM_SETFONT, reinterpret_cast<WPARAM>(f), TRUE); });
    EXPECT_TRUE(GetUpdateRect(w, &upd, FALSE));
    EXPECT_EQ(upd.right, 200);
    ui.Idle();

    const char16_t* classes[] = {u"EDIT", u"BUTTON", u"STATIC", u"LISTBOX", u"COMBOBOX", u"msctls_progress32"};
    for (const char16_t* cls : classes) {
        HWND c = CreateWindowEx(0, cls, u"x", WS_CHILD | WS_VISIBLE, 10, 10, 100, 30, w, nullptr, nullptr, nullptr);
        ASSERT_NE(c, nullptr);
        ui.Idle();
        RunGuarded("WM_SETFONT on a control", [&] {
            // The control's own procedure, as a dialog sets its font on each.
            CallWindowProc(reinterpret_cast<WNDPROC>(GetWindowLongPtr(c, GWL_WNDPROC)), c, WM_SETFONT,
                           reinterpret_cast<WPARAM>(f), TRUE);
        });
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessage(c, WM_GETFONT, 0, 0)), f);
        EXPECT_TRUE(GetUpdateRect(c, &upd, FALSE));
        ui.Idle();
        DestroyWindow(c);
    }
    // Through the class library as well.
    CWnd* wnd = CWnd::FromHandle(w);
    CFont font;
    font.CreateFont(-14, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, u"");
    RunGuarded("CWnd::SetFont", [&] { wnd->SetFont(&font, TRUE); });
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessage(w, WM_GETFONT, 0, 0)), static_cast<HFONT>(font.m_hObject));
    DestroyWindow(w);
    DeleteObject(f);
}

}  // namespace
