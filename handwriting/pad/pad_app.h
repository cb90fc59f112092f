// The pad program: the single-instance rule, the windows of the calling
// program that the pad remembers, the program folder, and the full-screen
// frame that holds the pad window.
#pragma once

#include <string>

#include "pad_window.h"

namespace penpad {

// The folder of the running program file (device path, no trailing
// backslash, at most 255 characters).
const std::u16string& ProgramFolder();
void SetProgramFolder(const std::u16string& folder);
void FindProgramFolder();

// The calling program's windows, as the system reports them before any
// window of the pad exists.
struct Caller {
    HWND active = nullptr;
    HWND focus = nullptr;
};
Caller& TheCaller();
void RememberCaller();

// Copies the remembered focus window's text (at most 80 characters) into
// buffer (81 cells); leaves it unchanged without such a window.
void GetFocusText(WCHAR* buffer);
void SetFocusText(const WCHAR* text);

enum : UINT { WM_PAD_FULLSCREEN = WM_USER + 100, kPadPaneId = 0xE900 };

class CMainFrame : public CWnd {
public:
    // quitOnDestroy: the frame's end ends the program's message loop.
    explicit CMainFrame(bool quitOnDestroy = true) : m_quit(quitOnDestroy) {}
    BOOL CreateFrame();
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnSetFocus(CWnd* old) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    BOOL OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;
    CWritePadWnd& Pad() { return m_pad; }

private:
    CWritePadWnd m_pad;
    bool m_quit;
};

extern const WCHAR kTitle[];  // "Scrivel": the mutex and the frame's title

// The program's start: FALSE when another pad runs (it is brought to the
// front) or the frame could not be made.
BOOL StartPad(CMainFrame** frame);

}  // namespace penpad
