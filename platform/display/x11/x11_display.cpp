// The x11 display backend: each visible top-level window of the process is
// an X window of its size at its place; the screen's pixels go out with
// (MIT-SHM) XPutImage; X keys and pointer events come back as device keys and
// pen messages. It also reaches the windows of other programs on the same
// display (the remote-window part of ce_display.h); their handles have bit 63
// set (ce_x11.h). A request travels as a client message naming the
// sender's mailbox window, its arguments and its reply as properties of that
// mailbox. A request is served only when the X server says the sender runs
// under this user, and only for the messages the programs exchange.
//
// Threads: one backend thread owns the event connection (windows, pixels,
// events, serving requests); callers of the other-process functions share a
// second connection under a mutex. Neither holds an X lock while it calls into
// the window layer.
#include <pthread.h>
#include "ce_x11.h"
#include "x11_request.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#ifdef CE_HAVE_XRES
#include <X11/extensions/XRes.h>
#endif
#include <fcntl.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../../base/ce_debug.h"
#include "../../window/ce_icon.h"
#include "../../window/ce_window.h"
#include "../../window/ce_window_view.h"
#include "../ce_display.h"

namespace ce::x11 {
namespace {

thread_local bool t_backendThread = false;

using Clock = std::chrono::steady_clock;
constexpr int kW = ce::window::kScreenWidth;
constexpr int kH = ce::window::kScreenHeight;
constexpr UINT kPadCancelled = 2023;  // the one message programs post each other
constexpr uint32_t kNotOurs = 4;      // the handle of a window in front that is not of this system

using namespace ce::x11;

// ---- handles of windows of other processes: bit 63, the X window, the handle there
HWND MakeForeign(Window xid, uint32_t local) {
    if (!local) return nullptr;
    return reinterpret_cast<HWND>((uintptr_t(1) << 63) | (uintptr_t(xid & 0x7FFFFFFF) << 32) | (local & ~3u));
}
Window ForeignWindow(HWND h) { return static_cast<Window>((reinterpret_cast<uintptr_t>(h) >> 32) & 0x7FFFFFFF); }
uint32_t ForeignLocal(HWND h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)) & ~3u; }
uint32_t Local32(HWND h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)); }
HWND FromLocal32(uint32_t v) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(v)); }

// ---- text
std::string ToUtf8(std::u16string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        if (c < 0x80) out += char(c);
        else if (c < 0x800) out += char(0xC0 | (c >> 6)), out += char(0x80 | (c & 0x3F));
        else if (c < 0x10000)
            out += char(0xE0 | (c >> 12)), out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
        else
            out += char(0xF0 | (c >> 18)), out += char(0x80 | ((c >> 12) & 0x3F)),
                out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
    }
    return out;
}
std::u16string FromUtf8(std::string_view s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        uint32_t c;
        int n;
        if (b < 0x80) c = b, n = 1;
        else if ((b & 0xE0) == 0xC0) c = b & 0x1F, n = 2;
        else if ((b & 0xF0) == 0xE0) c = b & 0x0F, n = 3;
        else if ((b & 0xF8) == 0xF0) c = b & 0x07, n = 4;
        else { ++i; out += u'\xFFFD'; continue; }
        if (i + n > s.size()) break;
        for (int k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        i += n;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

// ---- little-endian records carried in properties
struct Writer {
    std::string b;
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    void U64(uint64_t v) { U32(static_cast<uint32_t>(v)), U32(static_cast<uint32_t>(v >> 32)); }
    void Text(std::u16string_view s) {
        U32(static_cast<uint32_t>(s.size()));
        for (char16_t c : s) b.push_back(static_cast<char>(c & 0xFF)), b.push_back(static_cast<char>(c >> 8));
    }
};

// ---- X helpers
// Errors are read by the thread that waits on its connection, so each
// thread sees the errors of its own requests.
thread_local int g_lastError = 0;
int OnXError(Display*, XErrorEvent* e) {
    g_lastError = e->error_code;
    return 0;
}

struct Atoms {
    Atom ceWindow, call, done, req, reply, key, netName, utf8, netPid, netActive, netState, netAbove, wmProtocols,
        wmDelete, netIcon;
    void Intern(Display* d) {
        const char* names[] = {"_CE_WINDOW",    "_CE_CALL",        "_CE_DONE",       "_CE_REQUEST",
                               "_CE_REPLY",     "_CE_KEY",         "_NET_WM_NAME",   "UTF8_STRING",
                               "_NET_WM_PID",   "_NET_ACTIVE_WINDOW", "_NET_WM_STATE", "_NET_WM_STATE_ABOVE",
                               "WM_PROTOCOLS",  "WM_DELETE_WINDOW", "_NET_WM_ICON"};
        constexpr int n = sizeof names / sizeof names[0];
        Atom out[n];
        XInternAtoms(d, const_cast<char**>(names), n, False, out);
        Atom* dst[] = {&ceWindow, &call,    &done,     &req,      &reply,       &key,        &netName,  &utf8,
                       &netPid,   &netActive, &netState, &netAbove, &wmProtocols, &wmDelete, &netIcon};
        static_assert(sizeof dst / sizeof dst[0] == n);
        for (int i = 0; i < n; ++i) *dst[i] = out[i];
    }
};

bool GetBytes(Display* d, Window w, Atom prop, std::string* out, long maxBytes = 64 * 1024) {
    Atom type;
    int fmt;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    g_lastError = 0;
    if (XGetWindowProperty(d, w, prop, 0, maxBytes / 4, False, AnyPropertyType, &type, &fmt, &n, &after, &data) !=
            Success ||
        !data)
        return false;
    bool ok = fmt == 8;
    if (ok) out->assign(reinterpret_cast<char*>(data), n);
    XFree(data);
    return ok;
}
void SetBytes(Display* d, Window w, Atom prop, const std::string& b) {
    XChangeProperty(d, w, prop, prop, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(b.data()),
                    static_cast<int>(b.size()));
}
bool GetCardinal(Display* d, Window w, Atom prop, unsigned long* v) {
    Atom type;
    int fmt;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, prop, 0, 1, False, AnyPropertyType, &type, &fmt, &n, &after, &data) != Success ||
        !data)
        return false;
    bool ok = fmt == 32 && n == 1;
    if (ok) *v = *reinterpret_cast<unsigned long*>(data);
    XFree(data);
    return ok;
}

// A window of this system: the handle there and the process.
bool ReadCeWindow(Display* d, Atom ceWindow, Window w, uint32_t* local, uint32_t* pid) {
    std::string b;
    if (!GetBytes(d, w, ceWindow, &b)) return false;
    Reader r{b};
    *local = r.U32();
    *pid = r.U32();
    return r.ok;
}

// The key table: the device's virtual-key codes that have an X key.
struct KeyPair {
    BYTE vk;
    KeySym sym;
};
const KeyPair kKeys[] = {
    {VK_BACK, XK_BackSpace}, {VK_TAB, XK_Tab},        {VK_RETURN, XK_Return},   {VK_SHIFT, XK_Shift_L},
    {VK_CONTROL, XK_Control_L}, {VK_MENU, XK_Alt_L},  {VK_ESCAPE, XK_Escape},   {VK_SPACE, XK_space},
    {VK_PRIOR, XK_Prior},    {VK_NEXT, XK_Next},      {VK_END, XK_End},         {VK_HOME, XK_Home},
    {VK_LEFT, XK_Left},      {VK_UP, XK_Up},          {VK_RIGHT, XK_Right},     {VK_DOWN, XK_Down},
    {0x2D, XK_Insert},       {VK_DELETE, XK_Delete},
};
KeySym VkToKeysym(BYTE vk) {
    if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
    if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return XK_KP_0 + (vk - VK_NUMPAD0);
    if (vk >= VK_F1 && vk <= VK_F1 + 23) return XK_F1 + (vk - VK_F1);
    for (const auto& k : kKeys)
        if (k.vk == vk) return k.sym;
    return NoSymbol;
}
BYTE KeysymToVk(KeySym s) {
    if (s >= XK_a && s <= XK_z) return static_cast<BYTE>('A' + (s - XK_a));
    if (s >= XK_A && s <= XK_Z) return static_cast<BYTE>(s);
    if (s >= XK_0 && s <= XK_9) return static_cast<BYTE>('0' + (s - XK_0));
    if (s >= XK_KP_0 && s <= XK_KP_9) return static_cast<BYTE>(VK_NUMPAD0 + (s - XK_KP_0));
    if (s >= XK_F1 && s <= XK_F24) return static_cast<BYTE>(VK_F1 + (s - XK_F1));
    switch (s) {
        case XK_KP_Enter: return VK_RETURN;
        case XK_Shift_R: return VK_SHIFT;
        case XK_Control_R: return VK_CONTROL;
        case XK_Alt_R: return VK_MENU;
        default: break;
    }
    for (const auto& k : kKeys)
        if (k.sym == s) return k.vk;
    return 0;
}

// Whether a process runs under this user: the owner of its /proc entry.
bool SameUser(pid_t pid) {
    if (pid <= 0) return false;
    struct stat st;
    std::string path = "/proc/" + std::to_string(pid);
    return stat(path.c_str(), &st) == 0 && st.st_uid == getuid();
}

// Which process owns an X window, as the X server knows it (from the
// connection's credentials, not from anything the client claims). Without the
// X-Resource extension, the window's _NET_WM_PID is the best there is.
pid_t OwnerPid(Display* d, Window w, Atom netPid, bool haveXRes) {
#ifdef CE_HAVE_XRES
    if (haveXRes) {
        XResClientIdSpec spec{w, XRES_CLIENT_ID_PID_MASK};
        long num = 0;
        XResClientIdValue* vals = nullptr;
        pid_t pid = 0;
        g_lastError = 0;
        if (XResQueryClientIds(d, 1, &spec, &num, &vals) == Success) {
            for (long i = 0; i < num; ++i)
                if (vals[i].spec.mask & XRES_CLIENT_ID_PID_MASK) pid = XResGetClientPid(&vals[i]);
            XResClientIdsDestroy(num, vals);
        }
        return pid;
    }
#endif
    unsigned long v = 0;
    return GetCardinal(d, w, netPid, &v) ? static_cast<pid_t>(v) : 0;
}

bool HasXRes(Display* d) {
#ifdef CE_HAVE_XRES
    int ev, err;
    return XResQueryExtension(d, &ev, &err);
#else
    (void)d;
    return false;
#endif
}

// ---- the caller's connection ----------------------------------------------------
class Link {
public:
    std::mutex mx;
    Display* d = nullptr;
    Window root = 0, mailbox = 0;
    Atoms a{};
    bool xtest = false;
    uint32_t serial = 0;

    bool Open() {  // mx held
        if (d) return true;
        d = XOpenDisplay(nullptr);
        if (!d) return false;
        a.Intern(d);
        root = DefaultRootWindow(d);
        XSetWindowAttributes at{};
        mailbox = XCreateWindow(d, root, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, &at);
        unsigned long pid = static_cast<unsigned long>(getpid());
        XChangeProperty(d, mailbox, a.netPid, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&pid), 1);
        int ev, err, maj, min;
        xtest = XTestQueryExtension(d, &ev, &err, &maj, &min);
        XSync(d, False);
        return true;
    }
    void Close() {
        std::lock_guard<std::mutex> lk(mx);
        if (d) XCloseDisplay(d);
        d = nullptr;
    }

    // The window of this system that has the keyboard focus (or the
    // window manager's active window), and its process.
    // `other`: the window in front when it is not one of this system's.
    Window FocusOwner(uint32_t* pid, Window* other = nullptr) {  // mx held
        Window w = 0;
        Atom type;
        int fmt;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, root, a.netActive, 0, 1, False, XA_WINDOW, &type, &fmt, &n, &after, &data) ==
                Success &&
            data) {
            if (fmt == 32 && n == 1) w = *reinterpret_cast<Window*>(data);
            XFree(data);
        }
        if (!w) {
            int revert;
            XGetInputFocus(d, &w, &revert);
            if (w == PointerRoot || w == None || w == root) {
                // The keyboard follows the pointer: the window under it.
                Window r, child = 0;
                int rx, ry, wx, wy;
                unsigned int mask;
                w = XQueryPointer(d, root, &r, &child, &rx, &ry, &wx, &wy, &mask) ? child : 0;
            }
        }
        if (other) *other = w != root ? w : 0;
        for (int depth = 0; w && w != root && depth < 6; ++depth) {
            uint32_t local;
            if (ReadCeWindow(d, a.ceWindow, w, &local, pid)) return w;
            Window r, parent, *kids = nullptr;
            unsigned int nk = 0;
            if (!XQueryTree(d, w, &r, &parent, &kids, &nk)) return 0;
            // A window manager's frame: the window of ours is inside it.
            for (unsigned int i = 0; i < nk; ++i)
                if (ReadCeWindow(d, a.ceWindow, kids[i], &local, pid)) {
                    Window found = kids[i];
                    XFree(kids);
                    return found;
                }
            if (kids) XFree(kids);
            w = parent;
        }
        return 0;
    }

    // One request to the process owning `target`; false when it did not
    // answer (gone, refused, or slower than the time-out).
    bool Call(Window target, const Writer& req, std::string* reply, int ms = 3000) {  // mx held
        // Only a window of this system answers; anything else would only time out.
        uint32_t local, pid;
        if (!ReadCeWindow(d, a.ceWindow, target, &local, &pid)) return false;
        uint32_t s = ++serial;
        Writer head;
        head.U32(s);
        SetBytes(d, mailbox, a.req, head.b + req.b);
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = target;
        ev.xclient.message_type = a.call;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(mailbox);
        ev.xclient.data.l[1] = static_cast<long>(s);
        g_lastError = 0;
        XSendEvent(d, target, False, NoEventMask, &ev);
        XSync(d, False);
        if (g_lastError) return false;
        auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            while (XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                if (e.type == ClientMessage && e.xclient.message_type == a.done &&
                    static_cast<uint32_t>(e.xclient.data.l[0]) == s) {
                    std::string b;
                    if (!GetBytes(d, mailbox, a.reply, &b)) return false;
                    Reader r{b};
                    if (r.U32() != s || !r.ok) return false;
                    *reply = b.substr(4);
                    return true;
                }
            }
            int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
            if (left <= 0) return false;
            pollfd p{ConnectionNumber(d), POLLIN, 0};
            poll(&p, 1, std::min(left, 100));
        }
    }
};

// ---- the backend ------------------------------------------------------------------
class X11Backend : public ce::display::Backend {
public:
    explicit X11Backend(Display* d) : e_(d) {}

    bool Init() {
        screen_ = DefaultScreen(e_);
        root_ = RootWindow(e_, screen_);
        vis_ = DefaultVisual(e_, screen_);
        depth_ = DefaultDepth(e_, screen_);
        if (vis_->c_class != TrueColor || depth_ < 24 || vis_->red_mask != 0xFF0000 || vis_->green_mask != 0xFF00 ||
            vis_->blue_mask != 0xFF) {
            std::fprintf(stderr, "display: the x11 backend needs a 24-bit true-colour screen\n");
            return false;
        }
        a_.Intern(e_);
        haveXRes_ = HasXRes(e_);
        gc_ = XCreateGC(e_, root_, 0, nullptr);
        img_ = XCreateImage(e_, vis_, depth_, ZPixmap, 0, reinterpret_cast<char*>(ce::window::Screen()), kW, kH, 32,
                            kW * 4);
        if (!img_ || img_->bits_per_pixel != 32) {
            std::fprintf(stderr, "display: the x11 backend needs 32 bits per pixel\n");
            return false;
        }
        img_->byte_order = LSBFirst;
        InitShm();
        // Only for reading the server's clock: a zero-length change of its
        // property comes back stamped with the server time.
        XSetWindowAttributes ca{};
        ca.event_mask = PropertyChangeMask;
        clock_ = XCreateWindow(e_, root_, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask, &ca);
        clockProp_ = XInternAtom(e_, "_CE_CLOCK", False);
        if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return false;
        thread_ = std::thread([this] { Run(); });
        return true;
    }

    // Backend
    const char* Name() const override { return "x11"; }
    void Present(const RECT& rc) override {
        std::lock_guard<std::mutex> lk(mx_);
        if (dirtyAny_) UnionRect(&dirty_, &dirty_, &rc);
        else dirty_ = rc, dirtyAny_ = true;
        Wake();
    }
    void WindowChanged(HWND) override { Wake(); }
    void WindowDestroyed(HWND) override { Wake(); }
    // The backend thread reads ShowCursor's count itself each round: calls
    // from several threads, or from before this backend was the current one,
    // cannot leave it showing a state the count no longer has.
    void ShowPointer(bool) override { Wake(); }
    // On the backend thread the call comes from an X event (the keyboard is
    // there already) or from a request it raises for itself.
    void Activated(HWND top) override {
        if (t_backendThread) return;
        std::lock_guard<std::mutex> lk(mx_);
        front_ = top;
        Wake();
    }

    bool FlushAndWait(unsigned ms) {
        std::unique_lock<std::mutex> lk(mx_);
        uint64_t want = ++flushWant_;
        Wake();
        return cv_.wait_for(lk, std::chrono::milliseconds(ms), [&] { return flushDone_ >= want || stopped_; }) &&
               !stopped_;
    }

    void Stop() {
        {
            std::lock_guard<std::mutex> lk(mx_);
            stop_ = true;
            Wake();
        }
        std::unique_lock<std::mutex> lk(mx_);
        // The thread may be inside a send to a program thread that is gone.
        if (cv_.wait_for(lk, std::chrono::seconds(1), [&] { return stopped_; })) {
            lk.unlock();
            thread_.join();
        } else {
            thread_.detach();
        }
        link_.Close();
    }

    // Windows of other processes (called on program threads; on the
    // backend's own thread everything is local).
    HWND FindRemoteWindow(LPCWSTR cls, LPCWSTR title) override {
        if (t_backendThread) return nullptr;
        std::lock_guard<std::mutex> lk(link_.mx);
        if (!link_.Open()) return nullptr;
        Display* d = link_.d;
        std::u16string wantCls;
        if (cls)
            for (const WCHAR* p = cls; *p; ++p) wantCls += static_cast<char16_t>(towlower(*p));
        auto matches = [&](Window w, uint32_t* local) {
            uint32_t pid;
            if (!ReadCeWindow(d, link_.a.ceWindow, w, local, &pid)) return false;
            if (pid == static_cast<uint32_t>(getpid())) return false;  // ours: the local search covers them
            if (title) {
                std::string t;
                if (!GetBytes(d, w, link_.a.netName, &t)) return false;
                if (FromUtf8(t) != std::u16string(title)) return false;
            }
            if (cls) {
                XClassHint ch{};
                if (!XGetClassHint(d, w, &ch)) return false;
                bool same = ch.res_class && FromUtf8(ch.res_class) == wantCls;
                if (ch.res_name) XFree(ch.res_name);
                if (ch.res_class) XFree(ch.res_class);
                if (!same) return false;
            }
            return true;
        };
        Window r, parent, *kids = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(d, link_.root, &r, &parent, &kids, &n)) return nullptr;
        HWND found = nullptr;
        // Top of the stacking order first; a window manager's frames hold ours one level down.
        for (unsigned int i = n; i-- > 0 && !found;) {
            uint32_t local;
            if (matches(kids[i], &local)) {
                found = MakeForeign(kids[i], local);
                break;
            }
            Window r2, p2, *inner = nullptr;
            unsigned int m = 0;
            if (XQueryTree(d, kids[i], &r2, &p2, &inner, &m)) {
                for (unsigned int k = 0; k < m && !found; ++k)
                    if (matches(inner[k], &local)) found = MakeForeign(inner[k], local);
                if (inner) XFree(inner);
            }
        }
        if (kids) XFree(kids);
        return found;
    }

    // X learns of a window hidden in the window layer only when the backend
    // gets to it: until then a hidden window of ours can still hold the X
    // focus, and input sent to it would be lost where a device's input goes
    // to the window now in front. Let X catch up once and ask again.
    Window FreshFocusOwner(std::unique_lock<std::mutex>& lk, uint32_t* pid, Window* other = nullptr) {
        Window w = link_.FocusOwner(pid, other);
        uint32_t local = 0, owner = 0;
        if (!w || *pid != static_cast<uint32_t>(getpid()) ||
            !ReadCeWindow(link_.d, link_.a.ceWindow, w, &local, &owner))
            return w;
        // The window layer's lock is not taken under the link's.
        lk.unlock();
        bool stale = !IsWindowVisible(FromLocal32(local));
        if (stale) FlushAndWait(500);
        lk.lock();
        if (!stale) return w;
        *pid = 0;
        if (other) *other = 0;
        return link_.Open() ? link_.FocusOwner(pid, other) : 0;
    }

    HWND RemoteForeground() override {
        if (t_backendThread) return nullptr;
        std::unique_lock<std::mutex> lk(link_.mx);
        if (!link_.Open()) return nullptr;
        uint32_t pid = 0;
        Window other = 0;
        Window w = FreshFocusOwner(lk, &pid, &other);
        // Another X program in front: injected input goes there through XTest.
        if (!w && other) return MakeForeign(other, kNotOurs);
        if (!w || pid == static_cast<uint32_t>(getpid())) return nullptr;
        uint32_t local = 0;
        ReadCeWindow(link_.d, link_.a.ceWindow, w, &local, &pid);
        return MakeForeign(w, local);
    }

    bool RemoteForegroundInfo(GUITHREADINFO* info) override {
        if (t_backendThread || !info) return false;
        std::unique_lock<std::mutex> lk(link_.mx);
        if (!link_.Open()) return false;
        uint32_t pid = 0;
        Window w = FreshFocusOwner(lk, &pid);
        if (!w || pid == static_cast<uint32_t>(getpid())) return false;
        info->hwndActive = info->hwndFocus = info->hwndCapture = nullptr;
        Writer req;
        req.U32(kOpForeground);
        std::string reply;
        if (link_.Call(w, req, &reply)) {
            Reader r{reply};
            uint32_t ok = r.U32(), active = r.U32(), focus = r.U32();
            if (r.ok && ok) {
                info->hwndActive = MakeForeign(w, active);
                info->hwndFocus = MakeForeign(w, focus);
            }
        }
        return true;
    }

    bool IsRemoteWindow(HWND h) override { return Alive(h); }
    bool SetForegroundRemote(HWND h) override { return Activate(h, kForeground); }
    bool SetFocusRemote(HWND h) override { return Activate(h, kFocus); }
    bool SetActiveRemote(HWND h) override { return Activate(h, kActive); }

    enum How { kForeground = 0, kActive = 1, kFocus = 2 };
    bool Activate(HWND h, How how) {
        if (t_backendThread || !IsForeign(h)) return false;
        Writer req;
        req.U32(kOpActivate);
        req.U32(ForeignLocal(h));
        req.U32(how);
        return SimpleCall(h, req);
    }

    bool Alive(HWND h) {
        if (t_backendThread || !IsForeign(h)) return false;
        Writer req;
        req.U32(kOpAlive);
        req.U32(ForeignLocal(h));
        return SimpleCall(h, req);
    }

    // The receiving program decides which messages it takes (only 2023).
    bool PostRemote(HWND h, UINT msg, WPARAM wp, LPARAM lp) override {
        if (t_backendThread || !IsForeign(h)) return false;
        Writer req;
        req.U32(kOpPost);
        req.U32(ForeignLocal(h));
        req.U32(msg);
        req.U64(static_cast<uint64_t>(wp));
        req.U64(static_cast<uint64_t>(lp));
        return SimpleCall(h, req);
    }

    bool SendRemote(HWND h, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override {
        if (t_backendThread || !IsForeign(h)) return false;
        *result = Send(h, msg, wp, lp);
        return true;
    }

    LRESULT Send(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
        Writer req;
        if (msg == WM_SETTEXT) {
            const WCHAR* text = lp ? reinterpret_cast<const WCHAR*>(lp) : u"";
            std::u16string s(text, wcsnlen(text, kMaxText));
            req.U32(kOpSetText);
            req.U32(ForeignLocal(h));
            req.Text(s);
            return SimpleCall(h, req) ? TRUE : FALSE;
        }
        if (msg == WM_GETTEXT || msg == WM_GETTEXTLENGTH) {
            req.U32(kOpGetText);
            req.U32(ForeignLocal(h));
            std::string reply;
            if (!Call(h, req, &reply)) return 0;
            Reader r{reply};
            uint32_t ok = r.U32();
            std::u16string s = r.Text();
            if (!r.ok || !ok) return 0;
            if (msg == WM_GETTEXTLENGTH) return static_cast<LRESULT>(s.size());
            auto* buf = reinterpret_cast<WCHAR*>(lp);
            int max = static_cast<int>(wp);
            if (!buf || max <= 0) return 0;
            int n = std::min<int>(static_cast<int>(s.size()), max - 1);
            std::copy(s.begin(), s.begin() + n, buf);
            buf[n] = 0;
            return n;
        }
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }

    // Input while another program is in front: through the X server, so
    // that it reaches whatever is in front.
    bool InjectRemoteKey(BYTE vk, bool down) override {
        if (t_backendThread) return false;
        uint32_t pid = 0;
        Window owner = 0;
        {
            std::unique_lock<std::mutex> lk(link_.mx);
            if (!link_.Open() || !link_.xtest) return false;
            KeySym ks = VkToKeysym(vk);
            KeyCode kc = ks != NoSymbol ? XKeysymToKeycode(link_.d, ks) : 0;
            // Only a key whose first symbol is this one comes back as the same code.
            if (kc && XkbKeycodeToKeysym(link_.d, kc, 0, 0) != ks) kc = 0;
            if (kc) {
                XTestFakeKeyEvent(link_.d, kc, down, CurrentTime);
                XSync(link_.d, False);
                return true;
            }
            // No X key for this code: it goes to the program in front as a request.
            owner = FreshFocusOwner(lk, &pid);
            if (owner && pid != static_cast<uint32_t>(getpid())) {
                Writer req;
                req.U32(kOpKey);
                req.U32(vk);
                req.U32(down);
                std::string reply;
                link_.Call(owner, req, &reply);
                return true;
            }
        }
        if (owner) ce::window::InjectKey(vk, down);
        return true;
    }

    // The X pointer goes where SetCursorPos put the device's, at once, so
    // that a read of it right after agrees.
    void MovePointer(int x, int y) override {
        if (t_backendThread) return;
        std::lock_guard<std::mutex> lk(link_.mx);
        if (!link_.Open()) return;
        XWarpPointer(link_.d, None, link_.root, 0, 0, 0, 0, std::clamp(x, 0, kW - 1), std::clamp(y, 0, kH - 1));
        XSync(link_.d, False);
    }

    bool InjectRemotePointer(int x, int y, UINT what) override {
        if (t_backendThread) return false;
        std::lock_guard<std::mutex> lk(link_.mx);
        if (!link_.Open() || !link_.xtest) return false;
        Display* d = link_.d;
        XTestFakeMotionEvent(d, DefaultScreen(d), std::clamp(x, 0, kW - 1), std::clamp(y, 0, kH - 1), CurrentTime);
        if (what == WM_LBUTTONDOWN) XTestFakeButtonEvent(d, 1, True, CurrentTime);
        if (what == WM_LBUTTONUP) XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XSync(d, False);
        return true;
    }

private:
    struct Win {
        Window x = 0;
        RECT rc{};
        std::u16string title;
        bool mapped = false, topmost = false;
        uint64_t iconChange = 0;  // of the icons shown (0: none set yet)
    };

    void Wake() {
        char c = 1;
        [[maybe_unused]] ssize_t n = write(wake_[1], &c, 1);
    }

    bool Call(HWND h, const Writer& req, std::string* reply) {
        std::lock_guard<std::mutex> lk(link_.mx);
        return link_.Open() && link_.Call(ForeignWindow(h), req, reply);
    }
    bool SimpleCall(HWND h, const Writer& req) {
        std::string reply;
        if (!Call(h, req, &reply)) return false;
        Reader r{reply};
        uint32_t ok = r.U32();
        return r.ok && ok;
    }

    void InitShm() {
        if (!XShmQueryExtension(e_)) return;
        shmImg_ = XShmCreateImage(e_, vis_, depth_, ZPixmap, nullptr, &shm_, kW, kH);
        if (!shmImg_) return;
        shm_.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(shmImg_->bytes_per_line) * kH, IPC_CREAT | 0600);
        if (shm_.shmid < 0) return DropShm(false);
        shm_.shmaddr = shmImg_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
        shm_.readOnly = False;
        if (shm_.shmaddr == reinterpret_cast<char*>(-1)) {
            shmctl(shm_.shmid, IPC_RMID, nullptr);
            return DropShm(false);
        }
        g_lastError = 0;
        XShmAttach(e_, &shm_);
        XSync(e_, False);
        shmctl(shm_.shmid, IPC_RMID, nullptr);  // goes when both sides detach
        // A server on another machine cannot attach.
        if (g_lastError) return DropShm(true);
        shmImg_->byte_order = LSBFirst;
    }
    void DropShm(bool attached) {
        if (attached) shmdt(shm_.shmaddr);
        shmImg_->data = nullptr;
        XDestroyImage(shmImg_);
        shmImg_ = nullptr;
    }

    void Run() {
        // Named, so a program's account of its running threads says what it is.
        pthread_setname_np(pthread_self(), "x11 display");
        t_backendThread = true;
        for (;;) {
            if (!XPending(e_)) {
                pollfd p[2] = {{ConnectionNumber(e_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
                poll(p, 2, 200);
            }
            char buf[64];
            while (read(wake_[0], buf, sizeof buf) > 0) {
            }
            uint64_t want = 0;
            RECT dirty;
            bool any;
            HWND front = nullptr;
            {
                std::lock_guard<std::mutex> lk(mx_);
                if (stop_) break;
                std::swap(front, front_);
                if (flushWant_ > flushDone_) want = flushWant_;
                dirty = dirty_;
                any = dirtyAny_;
                dirtyAny_ = false;
            }
            // Before the windows, so that one made now comes up in the current state.
            if (bool hidden = ce::window::CursorCount() < 0; hidden != pointerApplied_) {
                pointerApplied_ = hidden;
                for (auto& [h, w] : wins_) ApplyPointer(w.x);
            }
            SyncWindows(front ? std::vector<HWND>{front} : std::vector<HWND>{});
            std::vector<XEvent> evs;
            while (XPending(e_)) {
                XEvent ev;
                XNextEvent(e_, &ev);
                evs.push_back(ev);
            }
            for (size_t i = 0; i < evs.size(); ++i) {
                XEvent& ev = evs[i];
                // Only the latest position of a run of hovering moves; while
                // the pen is down every point counts (strokes of handwriting).
                if (ev.type == MotionNotify && !(ev.xmotion.state & Button1Mask) && i + 1 < evs.size() &&
                    evs[i + 1].type == MotionNotify && evs[i + 1].xmotion.window == ev.xmotion.window)
                    continue;
                Handle(ev, &dirty, &any);
            }
            if (any) Paint(dirty);
            if (want) {
                XSync(e_, False);
                std::lock_guard<std::mutex> lk(mx_);
                if (flushDone_ < want) flushDone_ = want;
                cv_.notify_all();
            } else {
                XFlush(e_);
            }
        }
        for (auto& [h, w] : wins_) XDestroyWindow(e_, w.x);
        XCloseDisplay(e_);
        std::lock_guard<std::mutex> lk(mx_);
        stopped_ = true;
        cv_.notify_all();
    }

    // What the window layer shows of a top-level window.
    using Info = ce::window::WindowView;
    static bool Read(HWND h, Info* out) { return ce::window::ViewWindow(h, out); }

    void SetTitle(Window x, const std::u16string& t) {
        std::string u = ToUtf8(t);
        XChangeProperty(e_, x, a_.netName, a_.utf8, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(u.data()),
                        static_cast<int>(u.size()));
        XChangeProperty(e_, x, XA_WM_NAME, a_.utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(u.data()), static_cast<int>(u.size()));
    }

    // _NET_WM_ICON: width, height and the pixels of each picture, one after
    // the other, each number a long (Xlib's form of 32-bit data). Every size
    // once: the small icon gives the small sizes, the big icon the others,
    // and a size that only one of them has comes from that one.
    static std::vector<unsigned long> NetWmIcon(HICON small, HICON big) {
        constexpr int kSmallSide = 16;
        std::vector<ce::icon::Image> smallImages, bigImages;
        if (small) ce::icon::Images(small, &smallImages);
        if (big) ce::icon::Images(big, &bigImages);
        std::map<std::pair<int, int>, const ce::icon::Image*, std::greater<>> chosen;
        for (const auto& i : bigImages) chosen.emplace(std::make_pair(i.width, i.height), &i);
        for (const auto& i : smallImages) {
            auto [it, added] = chosen.emplace(std::make_pair(i.width, i.height), &i);
            if (!added && std::max(i.width, i.height) <= kSmallSide) it->second = &i;
        }
        std::vector<unsigned long> out;
        for (const auto& [size, i] : chosen) {
            out.push_back(static_cast<unsigned long>(i->width));
            out.push_back(static_cast<unsigned long>(i->height));
            out.insert(out.end(), i->argb.begin(), i->argb.end());
        }
        return out;
    }
    void SetIcon(Window x, const Info& in) {
        std::vector<unsigned long> data = NetWmIcon(in.icons[ICON_SMALL], in.icons[ICON_BIG]);
        if (data.empty()) {
            XDeleteProperty(e_, x, a_.netIcon);
            return;
        }
        XChangeProperty(e_, x, a_.netIcon, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    }

    Window Create(HWND h, const Info& in) {
        XSetWindowAttributes at{};
        at.background_pixel = BlackPixel(e_, screen_);
        at.bit_gravity = NorthWestGravity;
        at.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                        PointerMotionMask | FocusChangeMask | StructureNotifyMask;
        int w = std::max<int>(1, in.rc.right - in.rc.left), hh = std::max<int>(1, in.rc.bottom - in.rc.top);
        Window x = XCreateWindow(e_, root_, in.rc.left, in.rc.top, w, hh, 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWBackPixel | CWBitGravity | CWEventMask, &at);
        XSizeHints* sh = XAllocSizeHints();
        sh->flags = USPosition | PPosition | PMinSize | PMaxSize;
        sh->x = in.rc.left, sh->y = in.rc.top;
        sh->min_width = sh->max_width = w;
        sh->min_height = sh->max_height = hh;
        XSetWMNormalHints(e_, x, sh);
        XFree(sh);
        std::string cls = ToUtf8(in.cls);
        XClassHint ch{const_cast<char*>("ce"), cls.data()};
        XSetClassHint(e_, x, &ch);
        XSetWMProtocols(e_, x, &a_.wmDelete, 1);
        unsigned long pid = static_cast<unsigned long>(getpid());
        XChangeProperty(e_, x, a_.netPid, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&pid),
                        1);
        Writer me;
        me.U32(Local32(h));
        me.U32(static_cast<uint32_t>(getpid()));
        SetBytes(e_, x, a_.ceWindow, me.b);
        if (in.topmost)
            XChangeProperty(e_, x, a_.netState, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&a_.netAbove), 1);
        SetTitle(x, in.title);
        if (pointerApplied_) ApplyPointer(x);
        byX_[x] = h;
        return x;
    }

    // A hidden pointer is an empty cursor over our windows.
    void ApplyPointer(Window x) {
        if (!pointerApplied_) {
            XUndefineCursor(e_, x);
            return;
        }
        if (!blank_) {
            static const char none[1] = {0};
            Pixmap pm = XCreateBitmapFromData(e_, root_, none, 1, 1);
            XColor black{};
            blank_ = XCreatePixmapCursor(e_, pm, pm, &black, &black, 0, 0);
            XFreePixmap(e_, pm);
        }
        XDefineCursor(e_, x, blank_);
    }

    // A window manager keeps a topmost window above the others: before the
    // window is shown it reads the state, afterwards it is asked.
    void SetAbove(Window x, bool above, bool mapped) {
        if (!mapped) {
            if (above)
                XChangeProperty(e_, x, a_.netState, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(&a_.netAbove), 1);
            else
                XDeleteProperty(e_, x, a_.netState);
            return;
        }
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = x;
        ev.xclient.message_type = a_.netState;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = above ? 1 : 0;  // add or remove
        ev.xclient.data.l[1] = static_cast<long>(a_.netAbove);
        ev.xclient.data.l[3] = 1;
        XSendEvent(e_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
        if (above) XRaiseWindow(e_, x);
    }

    // The server's time now. A window manager weighs a request to activate
    // by its time, and the server ignores a focus change stamped earlier than
    // the last one, so the time is read fresh (after any other program's
    // focus change) rather than taken from our last event.
    Time ServerTime() {
        unsigned char none = 0;
        XChangeProperty(e_, clock_, clockProp_, XA_CARDINAL, 8, PropModeAppend, &none, 0);
        XEvent ev;
        Window w = clock_;
        XIfEvent(
            e_, &ev,
            [](Display*, XEvent* e, XPointer arg) -> Bool {
                return e->type == PropertyNotify && e->xproperty.window == *reinterpret_cast<Window*>(arg);
            },
            reinterpret_cast<XPointer>(&w));
        return ev.xproperty.time;
    }

    void RaiseAndFocus(Window x) {
        Time now = ServerTime();
        XRaiseWindow(e_, x);
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = x;
        ev.xclient.message_type = a_.netActive;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = 1;  // an application's own request
        ev.xclient.data.l[1] = static_cast<long>(now);
        XSendEvent(e_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
        // When it goes, the keyboard follows the pointer (to the program below).
        XSetInputFocus(e_, x, RevertToPointerRoot, now);
    }

    // Follows the window layer: X windows for the visible top-level windows,
    // their places, titles and order; the foreground window takes the focus,
    // and so does each of `raise` (in that order: the latest call wins).
    void SyncWindows(const std::vector<HWND>& raise) {
        HWND tops[128];
        int n = std::min(ce::window::TopLevelWindows(tops, 128), 128);
        std::set<HWND> seen;
        std::vector<Window> order;
        for (int i = 0; i < n; ++i) {
            HWND h = tops[i];
            Info in;
            if (!Read(h, &in)) continue;
            seen.insert(h);
            auto it = wins_.find(h);
            if (it == wins_.end()) {
                Win w;
                w.rc = in.rc;
                w.title = in.title;
                w.topmost = in.topmost;
                w.x = Create(h, in);
                it = wins_.emplace(h, w).first;
            }
            Win& w = it->second;
            if (!EqualRect(&w.rc, &in.rc)) {
                w.rc = in.rc;
                XMoveResizeWindow(e_, w.x, in.rc.left, in.rc.top, std::max<int>(1, in.rc.right - in.rc.left),
                                  std::max<int>(1, in.rc.bottom - in.rc.top));
            }
            if (w.title != in.title) {
                w.title = in.title;
                SetTitle(w.x, in.title);
            }
            if (w.topmost != in.topmost) {
                w.topmost = in.topmost;
                SetAbove(w.x, in.topmost, w.mapped);
            }
            // Before the window is first shown, so that a window manager has it from the start.
            if (w.iconChange != in.iconChange) {
                w.iconChange = in.iconChange;
                SetIcon(w.x, in);
            }
            if (!w.mapped) {
                XMapWindow(e_, w.x);
                w.mapped = true;
            }
            order.push_back(w.x);
        }
        for (auto it = wins_.begin(); it != wins_.end();) {
            if (seen.count(it->first)) {
                ++it;
                continue;
            }
            if (!IsWindow(it->first)) {
                byX_.erase(it->second.x);
                XDestroyWindow(e_, it->second.x);
                it = wins_.erase(it);
                continue;
            }
            if (it->second.mapped) XUnmapWindow(e_, it->second.x), it->second.mapped = false;
            ++it;
        }
        if (order != order_ && order.size() > 1) XRestackWindows(e_, order.data(), static_cast<int>(order.size()));
        order_ = order;
        HWND fg = GetForegroundWindow();
        std::set<HWND> done;
        if (fg != lastFg_) {
            lastFg_ = fg;
            if (auto it = wins_.find(fg); it != wins_.end() && it->second.mapped) RaiseAndFocus(it->second.x);
            done.insert(fg);
        }
        for (HWND h : raise)
            if (auto it = wins_.find(h); it != wins_.end() && it->second.mapped && done.insert(h).second)
                RaiseAndFocus(it->second.x);
    }

    void Paint(const RECT& dirty) {
        RECT screen{0, 0, kW, kH}, d;
        if (!IntersectRect(&d, &dirty, &screen)) return;
        if (shmImg_) {
            const uint32_t* src = ce::window::Screen();
            for (LONG y = d.top; y < d.bottom; ++y)
                std::memcpy(shmImg_->data + static_cast<size_t>(y) * shmImg_->bytes_per_line + d.left * 4,
                            src + static_cast<size_t>(y) * kW + d.left, static_cast<size_t>(d.right - d.left) * 4);
        }
        for (auto& [h, w] : wins_) {
            RECT r;
            if (!w.mapped || !IntersectRect(&r, &d, &w.rc)) continue;
            int dx = r.left - w.rc.left, dy = r.top - w.rc.top;
            unsigned cw = static_cast<unsigned>(r.right - r.left), chh = static_cast<unsigned>(r.bottom - r.top);
            if (shmImg_) XShmPutImage(e_, w.x, gc_, shmImg_, r.left, r.top, dx, dy, cw, chh, False);
            else XPutImage(e_, w.x, gc_, img_, r.left, r.top, dx, dy, cw, chh);
        }
        // The shared image is written again on the next round: the server must be done with it.
        if (shmImg_) XSync(e_, False);
    }

    HWND Owner(Window x) {
        auto it = byX_.find(x);
        return it == byX_.end() ? nullptr : it->second;
    }
    POINT ScreenPoint(HWND h, int x, int y) {
        auto it = wins_.find(h);
        return it == wins_.end() ? POINT{x, y} : POINT{it->second.rc.left + x, it->second.rc.top + y};
    }

    void Handle(XEvent& ev, RECT* dirty, bool* any) {
        switch (ev.type) {
            case Expose: {
                HWND h = Owner(ev.xexpose.window);
                if (!h) return;
                POINT p = ScreenPoint(h, ev.xexpose.x, ev.xexpose.y);
                RECT r{p.x, p.y, p.x + ev.xexpose.width, p.y + ev.xexpose.height};
                if (*any) UnionRect(dirty, dirty, &r);
                else *dirty = r, *any = true;
                return;
            }
            case KeyPress:
            case KeyRelease: {
                HWND h = Owner(ev.xkey.window);
                BYTE vk = KeysymToVk(XLookupKeysym(&ev.xkey, 0));
                if (!h || !vk) return;
                if (GetForegroundWindow() != h) SetForegroundWindow(h);
                ce::window::InjectKey(vk, ev.type == KeyPress);
                return;
            }
            case ButtonPress:
            case ButtonRelease: {
                HWND h = Owner(ev.xbutton.window);
                if (!h || ev.xbutton.button != Button1) return;
                POINT p = ScreenPoint(h, ev.xbutton.x, ev.xbutton.y);
                if (ev.type == ButtonPress) XSetInputFocus(e_, ev.xbutton.window, RevertToPointerRoot, CurrentTime);
                ce::window::InjectPointer(p.x, p.y, ev.type == ButtonPress ? WM_LBUTTONDOWN : WM_LBUTTONUP);
                return;
            }
            case MotionNotify: {
                HWND h = Owner(ev.xmotion.window);
                if (!h) return;
                POINT p = ScreenPoint(h, ev.xmotion.x, ev.xmotion.y);
                ce::window::InjectPointer(p.x, p.y, WM_MOUSEMOVE);
                return;
            }
            case FocusIn: {
                HWND h = Owner(ev.xfocus.window);
                if (!h || ev.xfocus.detail == NotifyPointer) return;
                lastFg_ = h;
                if (GetForegroundWindow() != h) SetForegroundWindow(h);
                return;
            }
            case MappingNotify:
                XRefreshKeyboardMapping(&ev.xmapping);
                return;
            case ClientMessage: {
                if (ev.xclient.message_type == a_.wmProtocols &&
                    static_cast<Atom>(ev.xclient.data.l[0]) == a_.wmDelete) {
                    if (HWND h = Owner(ev.xclient.window)) PostMessage(h, WM_CLOSE, 0, 0);
                } else if (ev.xclient.message_type == a_.call) {
                    Serve(static_cast<Window>(ev.xclient.data.l[0]), static_cast<uint32_t>(ev.xclient.data.l[1]));
                }
                return;
            }
            default: return;
        }
    }

    // The receiving end of text requests: an edit box of this process that
    // is not a password box.
    static bool TextTarget(HWND h) { return ce::window::IsTextBox(h); }
    static HWND TopOf(HWND h) { return ce::window::TopLevelWindowOf(h); }

    // A window that names the programs it hears from (ce_display.h) hears
    // from no one else.
    bool Accepts(HWND h, pid_t pid, const char* what) {
        HWND top = TopOf(h);
        if (!top || ce::display::RemoteSenderAccepted(top, static_cast<DWORD>(pid))) return true;
        ce::DebugLog("x11: %s from process %d refused: the window takes it only from the program it started", what,
                     int(pid));
        return false;
    }

    void Serve(Window mailbox, uint32_t serial) {
        // Only a program of this user on this display is served; anyone else
        // hears a plain refusal, so that it does not wait.
        pid_t pid = OwnerPid(e_, mailbox, a_.netPid, haveXRes_);
        bool trusted = SameUser(pid);
        std::string b;
        Request q;
        bool whole = false;
        if (trusted) {
            if (!GetBytes(e_, mailbox, a_.req, &b)) return;
            Decoded d = DecodeRequest(b, serial, q);
            if (d == Decoded::kStale) return;
            whole = d == Decoded::kWhole;
        }
        Writer out;
        out.U32(serial);
        auto fail = [&] { out.U32(0); };
        HWND h = FromLocal32(q.window);
        if (!trusted || !whole) {
            fail();
        } else if (q.op == kOpForeground) {
            GUITHREADINFO gi{};
            bool ok = GetForegroundInfo(&gi);
            out.U32(ok);
            out.U32(ok ? Local32(gi.hwndActive) : 0);
            out.U32(ok ? Local32(gi.hwndFocus) : 0);
        } else if (q.op == kOpActivate) {
            HWND top = q.how <= uint32_t(kFocus) ? TopOf(h) : nullptr;
            if (!top) {
                fail();
            } else {
                // Each brings the window's program in front. Focus and
                // activation are state of the window's own thread, and its
                // windows hear of them (WM_KILLFOCUS, WM_SETFOCUS): that
                // thread makes the call.
                bool ok = SetForegroundWindow(top);
                if (q.how == kFocus) ok = ce::window::RunOnWindowThread(h, [h] { SetFocus(h); });
                if (q.how == kActive) ok = ce::window::RunOnWindowThread(h, [h] { SetActiveWindow(h); });
                SyncWindows({top});
                XSync(e_, False);
                out.U32(ok);
            }
        } else if (q.op == kOpPost) {
            out.U32(q.msg == kPadCancelled && Accepts(h, pid, "a posted message") &&
                    PostMessage(h, q.msg, static_cast<WPARAM>(q.wp), static_cast<LPARAM>(q.lp)));
        } else if (q.op == kOpSetText) {
            if (!TextTarget(h) || !Accepts(h, pid, "a text")) fail();
            else out.U32(SendMessage(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(q.text.c_str())) ? 1 : 0);
        } else if (q.op == kOpGetText) {
            if (!TextTarget(h)) {
                fail();
            } else {
                std::vector<WCHAR> buf(kMaxText + 1, 0);
                LRESULT n = SendMessage(h, WM_GETTEXT, kMaxText + 1, reinterpret_cast<LPARAM>(buf.data()));
                out.U32(1);
                out.Text(std::u16string_view(buf.data(), static_cast<size_t>(std::clamp<LRESULT>(n, 0, kMaxText))));
            }
        } else if (q.op == kOpAlive) {
            out.U32(IsWindow(h));
        } else if (q.op == kOpKey) {
            if (q.vk == 0 || q.vk > 255) {
                fail();
            } else {
                ce::window::InjectKey(static_cast<BYTE>(q.vk), q.down != 0);
                out.U32(1);
            }
        } else {
            fail();
        }
        SetBytes(e_, mailbox, a_.reply, out.b);
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = mailbox;
        ev.xclient.message_type = a_.done;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(serial);
        XSendEvent(e_, mailbox, False, NoEventMask, &ev);
        XFlush(e_);
    }

    Display* e_;
    int screen_ = 0, depth_ = 0;
    Window root_ = 0;
    Visual* vis_ = nullptr;
    GC gc_{};
    Atoms a_{};
    bool haveXRes_ = false;
    bool pointerApplied_ = false;  // backend thread only: the hidden state our windows show
    Cursor blank_ = 0;
    Window clock_ = 0;
    Atom clockProp_ = 0;
    XImage* img_ = nullptr;
    XImage* shmImg_ = nullptr;
    XShmSegmentInfo shm_{};
    int wake_[2] = {-1, -1};
    std::thread thread_;

    std::mutex mx_;
    std::condition_variable cv_;
    RECT dirty_{};
    bool dirtyAny_ = false, stop_ = false, stopped_ = false;
    uint64_t flushWant_ = 0, flushDone_ = 0;
    HWND front_ = nullptr;  // the window the program last put in front, until the next round

    // backend thread only
    std::map<HWND, Win> wins_;
    std::map<Window, HWND> byX_;
    std::vector<Window> order_;
    HWND lastFg_ = nullptr;

    Link link_;
};

std::atomic<X11Backend*> g_backend{nullptr};

void StopAtExit() {
    if (X11Backend* b = g_backend.exchange(nullptr)) {
        b->Stop();
    }
}

ce::display::Backend* Make() {
    XSetErrorHandler(OnXError);
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "display: cannot open X display \"%s\"\n", std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        return nullptr;
    }
    auto* b = new X11Backend(d);
    if (!b->Init()) {
        XCloseDisplay(d);
        return nullptr;  // the backend object stays: its image may name the screen
    }
    g_backend = b;
    std::atexit(StopAtExit);
    return b;
}

struct Registration {
    Registration() { ce::display::RegisterBackend("x11", Make); }
} g_registration;

}  // namespace

bool Flush(unsigned ms) {
    if (std::strcmp(ce::display::Current().Name(), "x11") != 0) return false;
    X11Backend* b = g_backend.load();
    return b && b->FlushAndWait(ms);
}

}  // namespace ce::x11
