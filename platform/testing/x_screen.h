// What the tests' X server shows, read as any other X client reads it: a
// test that acts on another program's window through X (an XTest tap, a key
// to the window with the X focus) waits first for what a user would wait
// for, the window up on the screen. That a program calls a window its
// foreground one says nothing of where its X window is yet, or how big.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace ce::testing {

// One top-level X window of the screen.
struct XTopLevel {
    unsigned long window = 0;  // 0: no window with that title
    bool viewable = false;
    int x = 0, y = 0, width = 0, height = 0;
    bool onTop = false;    // no viewable window above it overlaps it
    bool drawn = false;    // its area holds more than the black the server fills a new window with
    bool focused = false;  // it has the X keyboard focus
    // Keys go to it: it has the focus, or the focus follows the pointer (as
    // it does once the window that had it went) and the pointer is over it.
    bool keyboard = false;

    bool At(int ax, int ay, int aw, int ah) const { return x == ax && y == ay && width == aw && height == ah; }
    // Up where a user sees it and taps it: viewable at that place and size,
    // under nothing, drawn.
    bool ShownAt(int ax, int ay, int aw, int ah) const { return viewable && At(ax, ay, aw, ah) && onTop && drawn; }
};

// A window's title as a window manager reads it (_NET_WM_NAME, UTF-8).
std::string XWindowTitle(Display* d, unsigned long window);

// The top-level X window titled `title` (its _NET_WM_NAME): the topmost
// viewable one of that title, else the topmost of that title.
XTopLevel FindXTopLevel(const std::string& title);

// What a window manager reads for a window's icon (_NET_WM_ICON): each
// picture's width, height and 0xAARRGGBB pixels, rows top first.
struct XIconPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
};
struct XIcon {
    bool present = false;     // the window carries the property
    bool wellFormed = false;  // 32-bit cardinals, every picture whole, nothing left over
    std::vector<XIconPicture> pictures;  // in the order of the property
};
XIcon ReadXIcon(unsigned long window);

}  // namespace ce::testing
