/*
 * Asks the X server what a user would see of a top-level window, and which icon pictures a window
 * carries. FindXTopLevel picks the window by the title XWindowTitle reads, then works out
 * stacking, focus and visible pixels from the same grabbed state of the server. ReadXIcon checks
 * the icon property while unpacking it. Both open a connection of their own for the call and
 * return a default result when there is no display.
 */
#include "x_screen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <vector>

namespace ce::testing {

std::string XWindowTitle(Display* d, unsigned long w) {
    Atom name = XInternAtom(d, "_NET_WM_NAME", False), utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type;
    int fmt;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    std::string s;
    // The length counts 32-bit units, so at most 4096 bytes of the title are read.
    if (XGetWindowProperty(d, w, name, 0, 1024, False, utf8, &type, &fmt, &n, &after, &data) == Success && data) {
        if (fmt == 8) s.assign(reinterpret_cast<char*>(data), n);
        XFree(data);
    }
    return s;
}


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
    // From the top down, the first viewable window with the title wins. If none is viewable, the
    // topmost one with that title is kept.
    for (int i = static_cast<int>(tops.size()) - 1; i >= 0; --i) {
        if (XWindowTitle(d, tops[i].w) != title) continue;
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
            // Edges that only touch do not overlap: a window at x 0, 100 wide, and one at x 100
            // fail the test 100 < 100.
            return o.x < at.x + at.width && at.x < o.x + o.width && o.y < at.y + at.height && at.y < o.y + o.height;
        };
        out.onTop = out.viewable;
        // Only windows higher in the stack can cover this one, and an InputOnly window shows
        // nothing, so it does not count.
        for (size_t i = mine + 1; i < tops.size(); ++i)
            if (tops[i].at.map_state == IsViewable && tops[i].at.c_class == InputOutput && overlaps(tops[i].at))
                out.onTop = false;
        Window focus = 0;
        int revert;
        XGetInputFocus(d, &focus, &revert);
        out.focused = focus == out.window;
        out.keyboard = out.focused;
        // With the focus at PointerRoot, keys go to the window under the pointer, so the root's
        // child there decides.
        if (focus == PointerRoot && out.viewable) {
            Window pr, child = 0;
            int rx, ry, wx, wy;
            unsigned int mask;
            out.keyboard = XQueryPointer(d, root, &pr, &child, &rx, &ry, &wx, &wy, &mask) && child == out.window;
        }
        // What the screen shows over the window's part of it.
        const int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
        // Clipped to the screen, since XGetImage raises an error for a rectangle that reaches
        // outside the root. A window at x -10, 100 wide, is read from 0 to 90.
        const int x0 = std::max(at.x, 0), y0 = std::max(at.y, 0);
        const int x1 = std::min(at.x + at.width, sw), y1 = std::min(at.y + at.height, sh);
        if (out.viewable && x1 > x0 && y1 > y0) {
            if (XImage* img = XGetImage(d, root, x0, y0, x1 - x0, y1 - y0, AllPlanes, ZPixmap)) {
                // One pixel that is not black is enough, and the search stops there; the mask
                // leaves out the bits above the 24 of colour.
                for (int y = 0; y < y1 - y0 && !out.drawn; ++y)
                    for (int x = 0; x < x1 - x0 && !out.drawn; ++x) out.drawn = (XGetPixel(img, x, y) & 0xFFFFFF) != 0;
                XDestroyImage(img);
            }
        }
    }
    // Other clients are held up for as long as the grab lasts, so every path after it has to come
    // through here.
    XUngrabServer(d);
    XCloseDisplay(d);
    return out;
}

XIcon ReadXIcon(unsigned long window) {
    XIcon out;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return out;
    Atom type;
    int fmt;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, window, XInternAtom(d, "_NET_WM_ICON", False), 0, 1 << 20, False, AnyPropertyType,
                           &type, &fmt, &n, &after, &data) == Success &&
        data) {
        out.present = true;
        out.wellFormed = type == XA_CARDINAL && fmt == 32 && after == 0;
        // Xlib hands 32-bit items over as longs.
        const unsigned long* v = reinterpret_cast<const unsigned long*>(data);
        size_t i = 0;
        while (out.wellFormed && i < n) {
            // Each picture is a width, a height and width times height pixels. Dividing what is
            // left avoids an overflowing product: with 4 items left, 2 by 2 passes (4 / 2 = 2),
            // while 2 by 3 fails. The first test keeps the subtraction from wrapping. Pictures
            // unpacked before a bad one stay in the result.
            if (n - i < 2 || v[i] == 0 || v[i + 1] == 0 || (n - i - 2) / v[i] < v[i + 1]) {
                out.wellFormed = false;
                break;
            }
            XIconPicture p;
            p.width = static_cast<int>(v[i]);
            p.height = static_cast<int>(v[i + 1]);
            const unsigned long* px = v + i + 2;
            for (size_t k = 0; k < size_t(p.width) * p.height; ++k) p.argb.push_back(static_cast<uint32_t>(px[k]));
            // Steps over the two sizes and the pixels: a 2 by 2 picture takes 6 items.
            i += 2 + p.argb.size();
            out.pictures.push_back(std::move(p));
        }
        // A property that exists but holds nothing never enters the loop, so it is marked here.
        if (!n) out.wellFormed = false;
        XFree(data);
    }
    XCloseDisplay(d);
    return out;
}

}  // namespace ce::testing
