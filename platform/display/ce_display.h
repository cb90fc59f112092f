// Where the screen's pixels go and where input comes from.
//
// The window layer draws into one screen buffer (ce::window::Screen()) and
// tells the backend which area changed; the backend shows it (or keeps it in
// memory) and feeds input back through ce::window::InjectPointer/InjectKey.
// CE_DISPLAY names the backend: "headless", "x11" or another that registers
// itself. Unset, it is "x11" when DISPLAY is set and "headless" otherwise. A
// backend that is not there or cannot start (no X server) leaves the screen
// headless, with a line on stderr.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "../base/ce_types.h"
#include "../window/ce_window.h"

namespace ce::display {

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* Name() const = 0;
    // The rectangle of the screen (in screen pixels) changed.
    virtual void Present(const RECT& rc) = 0;
    // A top-level window appeared, moved, changed title or went away; a
    // backend with real windows follows these, the headless one ignores them.
    virtual void WindowChanged(HWND /*hwnd*/) {}
    virtual void WindowDestroyed(HWND /*hwnd*/) {}
    // Called from every message wait of the UI threads with nothing to do:
    // the backend may feed input. Returns true when it fed something.
    virtual bool Pump() { return false; }

    // Windows of other processes, for a backend that can reach them. A
    // handle the window layer does not know is asked here; the defaults say
    // "no such window".
    virtual HWND FindRemoteWindow(LPCWSTR /*cls*/, LPCWSTR /*title*/) { return nullptr; }
    virtual bool IsRemoteWindow(HWND /*hwnd*/) { return false; }
    virtual bool PostRemote(HWND /*hwnd*/, UINT /*msg*/, WPARAM /*wp*/, LPARAM /*lp*/) { return false; }
    // Sends that carry text (WM_SETTEXT, WM_GETTEXT) marshal it themselves.
    virtual bool SendRemote(HWND /*hwnd*/, UINT /*msg*/, WPARAM /*wp*/, LPARAM /*lp*/, LRESULT* /*result*/) { return false; }
    virtual bool SetForegroundRemote(HWND /*hwnd*/) { return false; }
    // Focus and activation of a window of another process, which applies
    // them on the window's own thread; false when it did not.
    virtual bool SetFocusRemote(HWND /*hwnd*/) { return false; }
    virtual bool SetActiveRemote(HWND /*hwnd*/) { return false; }
    // The foreground window when it belongs to another process (null when
    // the foreground is ours), and its active and focus windows.
    virtual HWND RemoteForeground() { return nullptr; }
    virtual bool RemoteForegroundInfo(GUITHREADINFO* /*info*/) { return false; }
    // Injected input while another process has the foreground: true when
    // the backend delivered it there.
    virtual bool InjectRemoteKey(BYTE /*vk*/, bool /*down*/) { return false; }
    virtual bool InjectRemotePointer(int /*x*/, int /*y*/, UINT /*what*/) { return false; }
    // The program put its top-level window in front (SetForegroundWindow,
    // SetActiveWindow), also when the window layer had it there already: the
    // keyboard may have gone to another program's window that went away since.
    // A backend with real windows gives the window the keyboard again.
    virtual void Activated(HWND /*top*/) {}
    // The pointer over our windows is shown or hidden (ShowCursor's count).
    virtual void ShowPointer(bool /*visible*/) {}
    // SetCursorPos put the pointer at (x, y) of the screen.
    virtual void MovePointer(int /*x*/, int /*y*/) {}
};

// Which other programs may hand text (WM_SETTEXT on a control) or a posted
// message to one of our top-level windows and its controls. A window with a
// filter takes them only from a process (id) the filter accepts; a window
// without one from any program of this user. An empty filter removes it. The
// filter runs on the backend's thread, never under the window lock.
using RemoteSenderFilter = std::function<bool(DWORD processId)>;
CE_API void SetRemoteSenderFilter(HWND top, RemoteSenderFilter filter);
CE_API bool RemoteSenderAccepted(HWND top, DWORD processId);

typedef Backend* (*BackendFactory)();
// A backend in another area registers its factory under its CE_DISPLAY name.
CE_API void RegisterBackend(const char* name, BackendFactory factory);
// The backend of the process, made on first use from CE_DISPLAY.
CE_API Backend& Current();
// The backend when one was chosen already, else null (never chooses one).
CE_API Backend* CurrentIfCreated();

// PNG files of the screen or of any 0x00RRGGBB buffer.
CE_API bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height);
CE_API bool ReadPng(const std::string& path, std::basic_string<uint32_t>& pixels, int& width, int& height);
CE_API bool SaveScreen(const std::string& path);

// Runs an input script (the lines of CE_SCRIPT): tap X Y, down X Y, move X Y,
// up X Y, key VK, wait MS, waitfor TEXT, shot FILE.png, quit. The script runs
// on its own thread and posts into the window layer; "wait" follows the
// platform clock. "waitfor" waits until a shown window holds TEXT (the rest
// of the line, UTF-8) as its text or a control's, and every shown window is
// painted; when that has not come in 30 s of the platform clock, it says so
// and the run ends as at "quit". "quit" posts WM_QUIT to the thread that
// started the script.
CE_API bool StartScript(const std::string& path);
// Runs one script line now (tests use it); returns false for "quit" or a bad line.
CE_API bool RunScriptLine(const std::string& line);

}  // namespace ce::display
