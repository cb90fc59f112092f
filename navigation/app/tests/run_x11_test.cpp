// tarvik.exe on an X server of the test's own: a second start while another
// window covers the first brings the first copy to the front and ends, with
// no window of its own; the main window shows the program's icon. What is in
// front is read from the X server itself: the window manager's active window
// when there is one, else the input focus and the stacking order.
#include <gtest/gtest.h>
// after gtest: Xlib defines None and Bool
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "child_process.h"
#include "tarvik_tree.h"
#include "wait_for.h"
#include "window/ce_icon.h"
#include "x_screen.h"
#include "xvfb.h"

namespace {

using ce::testing::ChildProcess;

// Starting the program (its start-up load) takes longer than the X requests
// other helpers wait for.
constexpr int kPatience = 10000;

[[maybe_unused]] auto* g_env = ::testing::AddGlobalTestEnvironment(new ce::testing::XvfbEnvironment);

// The test's own connection: what the server shows and who has the keyboard.
class XView {
public:
    XView() : d_(XOpenDisplay(nullptr)) {}
    ~XView() {
        if (d_) XCloseDisplay(d_);
    }
    Display* d() const { return d_; }
    Window Root() const { return DefaultRootWindow(d_); }

    // The viewable top-level windows titled so (a window manager's frames
    // hold them one level down).
    std::vector<Window> Titled(const std::string& title) {
        Grab still(d_);
        std::vector<Window> found;
        for (Window top : Children(Root())) {
            if (Viewable(top) && Title(top) == title) found.push_back(top);
            for (Window inner : Children(top))
                if (Viewable(inner) && Title(inner) == title) found.push_back(inner);
        }
        return found;
    }

    // Whether w is the one window in front.
    bool InFront(Window w) {
        XSync(d_, False);
        Grab still(d_);
        if (PropertyWindow(Root(), "_NET_SUPPORTING_WM_CHECK")) {
            Window active = PropertyWindow(Root(), "_NET_ACTIVE_WINDOW");
            return active == w || TopLevelOf(active) == TopLevelOf(w);
        }
        Window focus = 0;
        int revert;
        XGetInputFocus(d_, &focus, &revert);
        if (focus != w) return false;
        // Nothing viewable above it.
        std::vector<Window> order = Children(Root());
        for (size_t i = order.size(); i-- > 0;) {
            if (order[i] == TopLevelOf(w)) return true;
            if (Viewable(order[i])) return false;
        }
        return false;
    }

    // A plain X window over the whole screen, with the keyboard.
    Window Cover() {
        XSetWindowAttributes at{};
        at.background_pixel = 0x204060;
        Window w = XCreateWindow(d_, Root(), 0, 0, 480, 234, 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWBackPixel, &at);
        XStoreName(d_, w, "Cover");
        XMapRaised(d_, w);
        XSync(d_, False);
        ce::testing::WaitFor([&] {
            XRaiseWindow(d_, w);
            XSetInputFocus(d_, w, RevertToPointerRoot, CurrentTime);
            XSync(d_, False);
            return InFront(w);
        });
        return w;
    }

    // What a window manager's close button sends.
    void Close(Window w) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = XInternAtom(d_, "WM_PROTOCOLS", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d_, "WM_DELETE_WINDOW", False));
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(d_, w, False, NoEventMask, &ev);
        XSync(d_, False);
    }

private:
    // One picture of the tree while it is read: a window listed and then gone
    // before the questions about it (the second copy's mailbox as it ends)
    // would be an X error, and Xlib's own handler ends the test. A handler of
    // our own would be process-wide, where the platform keeps its own.
    struct Grab {
        Display* d;
        explicit Grab(Display* dd) : d(dd) { XGrabServer(d); }
        ~Grab() {
            XUngrabServer(d);
            XFlush(d);
        }
    };

    std::vector<Window> Children(Window w) {
        Window r, parent, *kids = nullptr;
        unsigned int n = 0;
        std::vector<Window> out;
        if (XQueryTree(d_, w, &r, &parent, &kids, &n) && kids) {
            out.assign(kids, kids + n);
            XFree(kids);
        }
        return out;
    }
    Window TopLevelOf(Window w) {
        while (w) {
            Window r, parent, *kids = nullptr;
            unsigned int n = 0;
            if (!XQueryTree(d_, w, &r, &parent, &kids, &n)) return 0;
            if (kids) XFree(kids);
            if (parent == r) return w;
            w = parent;
        }
        return 0;
    }
    bool Viewable(Window w) {
        XWindowAttributes at;
        return XGetWindowAttributes(d_, w, &at) && at.map_state == IsViewable;
    }
    std::string Title(Window w) {
        Atom type;
        int fmt;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        std::string s;
        if (XGetWindowProperty(d_, w, XInternAtom(d_, "_NET_WM_NAME", False), 0, 256, False,
                               XInternAtom(d_, "UTF8_STRING", False), &type, &fmt, &n, &after, &data) == Success &&
            data) {
            s.assign(reinterpret_cast<char*>(data), n);
            XFree(data);
        }
        return s;
    }
    Window PropertyWindow(Window w, const char* name) {
        Atom type;
        int fmt;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        Window out = 0;
        if (XGetWindowProperty(d_, w, XInternAtom(d_, name, False), 0, 1, False, XA_WINDOW, &type, &fmt, &n, &after,
                               &data) == Success &&
            data) {
            if (fmt == 32 && n == 1) out = *reinterpret_cast<Window*>(data);
            XFree(data);
        }
        return out;
    }

    Display* d_;
};

TEST(TarvikX11, SecondStartBringsTheCoveredFirstCopyToTheFrontAndEnds) {
    std::string root = tarvik_test::MakeTree("x11front", true);
    std::string dev = root + "/SDMMC/tarvik";
    tarvik_test::WriteCarInfo(dev, 12151000, 2504000);
    const std::vector<std::string> env = {"CE_ROOT=" + root, "CE_AUDIO=null"};
    XView x;
    ASSERT_NE(x.d(), nullptr);

    ChildProcess first({dev + "/tarvik.exe"}, env);
    ASSERT_TRUE(first.Started());
    Window main = 0;
    ASSERT_TRUE(ce::testing::WaitFor(
        [&] {
            std::vector<Window> w = x.Titled("Wayfen");
            main = w.size() == 1 ? w[0] : 0;
            return main && x.InFront(main);
        },
        kPatience))
        << "the first copy's window never came up in front";

    Window cover = x.Cover();
    ASSERT_TRUE(x.InFront(cover));
    ASSERT_FALSE(x.InFront(main));

    ChildProcess second({dev + "/tarvik.exe"}, env);
    int status = -1;
    ASSERT_TRUE(second.Ended(kPatience, &status)) << "the second copy did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(ce::testing::WaitFor([&] { return x.InFront(main); }, kPatience))
        << "the first copy stayed behind the other window";
    EXPECT_EQ(x.Titled("Wayfen"), std::vector<Window>{main}) << "the second copy showed a window";
    EXPECT_FALSE(first.Ended(0)) << "the first copy ended";

    // Brought forward, it still answers: closed from X, it ends in order.
    x.Close(main);
    ASSERT_TRUE(first.Ended(kPatience, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    XDestroyWindow(x.d(), cover);
}

// The window manager gets the program's own icon from the main window, both
// pictures as the artwork maker drew them, alpha and all.
TEST(TarvikX11, MainWindowShowsTheProgramIconAtBothSizes) {
    std::ifstream f(TARVIK_ICON_FILE, std::ios::binary);
    std::vector<char> file((std::istreambuf_iterator<char>(f)), {});
    std::vector<ce::icon::Image> drawn;
    ASSERT_TRUE(ce::icon::Decode(file.data(), file.size(), &drawn)) << TARVIK_ICON_FILE;
    ASSERT_EQ(drawn.size(), 2u);

    std::string root = tarvik_test::MakeTree("x11icon", true);
    std::string dev = root + "/SDMMC/tarvik";
    tarvik_test::WriteCarInfo(dev, 12151000, 2504000);
    XView x;
    ASSERT_NE(x.d(), nullptr);
    ChildProcess program({dev + "/tarvik.exe"}, {"CE_ROOT=" + root, "CE_AUDIO=null"});
    ASSERT_TRUE(program.Started());
    ce::testing::XIcon icon;
    Window main = 0;
    ASSERT_TRUE(ce::testing::WaitFor(
        [&] {
            std::vector<Window> w = x.Titled("Wayfen");
            main = w.size() == 1 ? w[0] : 0;
            icon = main ? ce::testing::ReadXIcon(main) : ce::testing::XIcon{};
            return icon.present;
        },
        kPatience))
        << "the main window never showed an icon";
    EXPECT_TRUE(icon.wellFormed);
    ASSERT_EQ(icon.pictures.size(), 2u);
    for (const auto& want : drawn) {
        SCOPED_TRACE(std::to_string(want.width) + " x " + std::to_string(want.height));
        const ce::testing::XIconPicture* got = nullptr;
        for (const auto& p : icon.pictures)
            if (p.width == want.width && p.height == want.height) got = &p;
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->argb, want.argb);
        // A picture, not a square: corners (almost) clear, an opaque middle.
        EXPECT_LT(got->argb.front() >> 24, 0x20u);
        EXPECT_EQ(got->argb[size_t(want.height / 2) * want.width + want.width / 2] >> 24, 0xFFu);
    }
    x.Close(main);
    int status = -1;
    ASSERT_TRUE(program.Ended(kPatience, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
