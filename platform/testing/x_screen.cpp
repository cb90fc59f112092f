#include "x_screen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <vector>

namespace ce::testing {
namespace {

std::string NetName(Display* d, Window w) {
    Atom name = XInternAtom(d, "_NET_WM_NAME", False), utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type;
    int fmt;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    std::string s;
    if (XGetWindowProperty(d, w, name, 0, 1024, False, utf8, &type, &fmt, &n, &after, &data) == Success && data) {
        if (fmt == 8) s.assign(reinterpret_cast<char*>(data), n);
        XFree(data);
    }
    return s;
}

}  // namespace

XTopLevel FindXTopLevel(const std::string& title) {
    XTopLevel out;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return out;
    // One picture of the screen: no window goes or moves while it is read
    // (a window gone between the listing and the questions would be an X error).
    XGrabServer(d);
    Window root = DefaultRootWindow(d), r, parent, *kids = nullptr;
    unsigned int n = 0;
    struct Top {
        Window w;
        XWindowAttributes at;
    };
    std::vector<Top> tops;  // bottom to top, as the server stacks them
    if (XQueryTree(d, root, &r, &parent, &kids, &n)) {
        for (unsigned int i = 0; i < n; ++i) {
            Top t{kids[i], {}};
            if (XGetWindowAttributes(d, kids[i], &t.at)) tops.push_back(t);
        }
        if (kids) XFree(kids);
    }
    int mine = -1;
    for (int i = static_cast<int>(tops.size()) - 1; i >= 0; --i) {
        if (NetName(d, tops[i].w) != title) continue;
        if (mine < 0) mine = i;
        if (tops[i].at.map_state == IsViewable) {
            mine = i;
            break;
        }
    }
    if (mine >= 0) {
        const XWindowAttributes& at = tops[mine].at;
        out.window = tops[mine].w;
        out.viewable = at.map_state == IsViewable;
        out.x = at.x, out.y = at.y, out.width = at.width, out.height = at.height;
        auto overlaps = [&](const XWindowAttributes& o) {
            return o.x < at.x + at.width && at.x < o.x + o.width && o.y < at.y + at.height && at.y < o.y + o.height;
        };
        out.onTop = out.viewable;
        for (size_t i = mine + 1; i < tops.size(); ++i)
            if (tops[i].at.map_state == IsViewable && tops[i].at.c_class == InputOutput && overlaps(tops[i].at))
                out.onTop = false;
        Window focus = 0;
        int revert;
        XGetInputFocus(d, &focus, &revert);
        out.focused = focus == out.window;
        out.keyboard = out.focused;
        if (focus == PointerRoot && out.viewable) {
            Window pr, child = 0;
            int rx, ry, wx, wy;
            unsigned int mask;
            out.keyboard = XQueryPointer(d, root, &pr, &child, &rx, &ry, &wx, &wy, &mask) && child == out.window;
        }
        // What the screen shows over the window's part of it.
        const int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
        const int x0 = std::max(at.x, 0), y0 = std::max(at.y, 0);
        const int x1 = std::min(at.x + at.width, sw), y1 = std::min(at.y + at.height, sh);
        if (out.viewable && x1 > x0 && y1 > y0) {
            if (XImage* img = XGetImage(d, root, x0, y0, x1 - x0, y1 - y0, AllPlanes, ZPixmap)) {
                for (int y = 0; y < y1 - y0 && !out.drawn; ++y)
                    for (int x = 0; x < x1 - x0 && !out.drawn; ++x) out.drawn = (XGetPixel(img, x, y) & 0xFFFFFF) != 0;
                XDestroyImage(img);
            }
        }
    }
    XUngrabServer(d);
    XCloseDisplay(d);
    return out;
}

}  // namespace ce::testing
