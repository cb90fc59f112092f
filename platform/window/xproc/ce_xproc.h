// Windows of other processes.
//
// A display backend that shares its screen with other programs (x11) lets
// the window layer reach their windows: find them by title, bring them to
// the front, post and send them the few messages the programs exchange, and
// inject input that reaches whichever program is in front. Such a window has
// a handle with bit 63 set (never a handle of this process); the backend
// decodes it. Without such a backend every call here answers "no".
#pragma once

#include "../ce_window.h"

namespace ce::xproc {

inline bool IsForeign(HWND h) { return (reinterpret_cast<uintptr_t>(h) >> 63) != 0; }

class Peers {
public:
    virtual ~Peers() = default;
    // A top-level window of another process by class and/or title.
    virtual HWND Find(LPCWSTR cls, LPCWSTR title) = 0;
    // When another process is in front: its active and focus window. False
    // when this process is in front (the local answer holds) or nothing is.
    virtual bool ForegroundInfo(GUITHREADINFO* info) = 0;
    enum How { kForeground = 0, kActive = 1, kFocus = 2 };
    virtual BOOL Activate(HWND foreign, How how) = 0;
    // Whether the window still exists in its process.
    virtual BOOL Alive(HWND foreign) = 0;
    virtual BOOL Post(HWND foreign, UINT msg, WPARAM wp, LPARAM lp) = 0;
    virtual LRESULT Send(HWND foreign, UINT msg, WPARAM wp, LPARAM lp) = 0;
    // A top-level window of this process became the foreground window.
    virtual void LocalForeground(HWND top) = 0;
    // Injected input; true when the backend delivered it.
    virtual bool Key(BYTE vk, DWORD flags) = 0;
    virtual bool Mouse(DWORD flags, DWORD dx, DWORD dy) = 0;
    virtual bool CursorPos(int x, int y) = 0;
};

// The backend installs itself when it starts.
CE_API void SetPeers(Peers* peers);
// Makes the display backend if needed; null when it does not reach other
// processes, and on the backend's own thread (which works on local windows).
CE_API Peers* ActivePeers();
// The backend's thread marks itself.
CE_API void MarkBackendThread();

}  // namespace ce::xproc
