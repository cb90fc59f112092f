// The narrow view of the windows that display backends use (ce_window_view.h).
#include "ce_window_view.h"

#include <algorithm>

#include "window_internal.h"

namespace ce::window {

using namespace detail;

// Strip clears the two flag bits, so a dialog handle that carries them still finds its window. A
// window being destroyed counts as gone, and on false nothing has been written to out.
bool ViewWindow(HWND h, WindowView* out) {
    std::lock_guard<std::mutex> lk(Lock());
    Wnd* w = Find(Strip(h));
    if (!w || w->destroying || !out) return false;
    out->rc = ScreenRectOf(w);
    out->title = w->text;
    out->cls = w->cls ? w->cls->name : u"";
    out->topmost = w->exStyle & WS_EX_TOPMOST;
    out->icons[ICON_SMALL] = w->icons[ICON_SMALL];
    out->icons[ICON_BIG] = w->icons[ICON_BIG];
    out->iconChange = w->iconChange;
    return true;
}

HWND TopLevelWindowOf(HWND h) {
    std::lock_guard<std::mutex> lk(Lock());
    Wnd* t = TopLevelOf(Find(Strip(h)));
    return t ? t->h : nullptr;
}

// Registered class names are kept in lower case for look-ups, so this lower-case literal matches
// however the class was spelled. A password field answers false.
bool IsTextBox(HWND h) {
    std::lock_guard<std::mutex> lk(Lock());
    Wnd* w = Find(Strip(h));
    return w && !w->destroying && w->cls && w->cls->name == u"edit" && !(w->style & ES_PASSWORD);
}

// Takes no lock itself, because RunOnThreadOf must be entered with Lock() free.
bool RunOnWindowThread(HWND h, const std::function<void()>& fn) { return RunOnThreadOf(Strip(h), fn); }

std::mutex& ScreenMutex() {
    static std::mutex m;
    return m;
}

// The caller's buffer needs room for kScreenWidth * kScreenHeight pixels. The mutex keeps out only
// those writers that take it too.
void CopyScreen(uint32_t* out) {
    std::lock_guard<std::mutex> lk(ScreenMutex());
    std::copy_n(Screen(), static_cast<size_t>(kScreenWidth) * kScreenHeight, out);
}

}  // namespace ce::window
