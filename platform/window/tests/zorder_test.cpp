// The z-order of top-level windows, and of child windows among their
// siblings, as SetWindowPos leaves it, read back through every call that
// depends on it (GetWindow, the visible windows, WindowFromPoint, painting),
// and what repaints when windows change places.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "testing/ce_testing.h"
#include "windows.h"

namespace {

struct Paint {
    std::string name;
    RECT rc;
    bool operator==(const Paint& o) const { return name == o.name && EqualRect(&rc, &o.rc); }
};
std::ostream& operator<<(std::ostream& os, const Paint& p) {
    return os << p.name << " {" << p.rc.left << "," << p.rc.top << "," << p.rc.right << "," << p.rc.bottom << "}";
}

// Windows by name; each paints its client area in its own colour and
// records what it was asked to paint.
struct Stack {
    std::map<std::string, HWND> byName;
    std::map<HWND, std::string> names;
    std::map<HWND, COLORREF> colors;
    std::vector<Paint> paints;
    std::vector<std::string> taps;  // windows that got a pen-down

    static Stack*& Current() {
        static Stack* s = nullptr;
        return s;
    }
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == WM_PAINT && Current()) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            Current()->paints.push_back({Current()->names[h], ps.rcPaint});
            RECT rc;
            GetClientRect(h, &rc);
            HBRUSH b = CreateSolidBrush(Current()->colors[h]);
            FillRect(dc, &rc, b);
            DeleteObject(b);
            EndPaint(h, &ps);
            return 0;
        }
        if (msg == WM_ERASEBKGND) return 1;
        if (msg == WM_LBUTTONDOWN && Current()) Current()->taps.push_back(Current()->names[h]);
        return DefWindowProc(h, msg, wp, lp);
    }

    Stack() {
        Current() = this;
        WNDCLASS wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = u"ZOrderTest";
        RegisterClass(&wc);
    }
    ~Stack() { Current() = nullptr; }

    HWND Add(const std::string& name, RECT rc, DWORD exStyle = 0, bool visible = true, HWND parent = nullptr,
             COLORREF color = 0, DWORD style = WS_POPUP) {
        HWND h = CreateWindowEx(exStyle, u"ZOrderTest", u"", style | (visible ? WS_VISIBLE : 0), rc.left, rc.top,
                                rc.right - rc.left, rc.bottom - rc.top, parent, nullptr, nullptr, nullptr);
        byName[name] = h;
        names[h] = name;
        colors[h] = color;
        return h;
    }
    HWND operator[](const std::string& name) const { return byName.at(name); }

    // The whole z-order, top first, as GetWindow walks it: hidden windows in
    // lower case, topmost ones marked with a star.
    std::string Order() const {
        std::string out;
        HWND any = byName.begin()->second;
        for (HWND h = GetWindow(any, GW_HWNDFIRST); h; h = GetWindow(h, GW_HWNDNEXT)) {
            auto it = names.find(h);
            std::string n = it == names.end() ? "?" : it->second;
            if (!IsWindowVisible(h))
                for (auto& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (GetWindowLong(h, GWL_EXSTYLE) & WS_EX_TOPMOST) n += "*";
            out += (out.empty() ? "" : " ") + n;
        }
        return out;
    }
    // The visible top-level windows, top first, as the screen composes them.
    std::vector<HWND> Visible() const {
        HWND h[32];
        int n = ce::window::TopLevelWindows(h, 32);
        return std::vector<HWND>(h, h + std::min(n, 32));
    }
};

constexpr UINT kKeep = SWP_NOMOVE | SWP_NOSIZE;

TEST(ZOrder, SetWindowPosPlacesTheWindowAsTheTableSays) {
    // The start of every case, top first: T1* T2* A B C h. All windows share
    // the point (5, 5); H is hidden, K a child of C, X a window gone.
    struct Case {
        const char* line;
        const char* window;
        const char* after;  // a name, or one of the four below
        UINT flags;
        RECT pos;  // x, y, cx, cy as passed
        const char* order;
        RECT rect;  // the window's rectangle afterwards (empty: as it was)
    };
    const char* TOP = "HWND_TOP";
    const char* BOTTOM = "HWND_BOTTOM";
    const char* TOPMOST = "HWND_TOPMOST";
    const char* NOTOPMOST = "HWND_NOTOPMOST";
    const Case cases[] = {
        {"top of its band", "C", TOP, kKeep, {}, "T1* T2* C A B h", {}},
        {"top of the topmost band", "T2", TOP, kKeep, {}, "T2* T1* A B C h", {}},
        {"bottom", "A", BOTTOM, kKeep, {}, "T1* T2* B C h A", {}},
        {"bottom leaves the topmost band", "T1", BOTTOM, kKeep, {}, "T2* A B C h T1", {}},
        {"made topmost", "B", TOPMOST, kKeep, {}, "B* T1* T2* A C h", {}},
        {"topmost again", "T2", TOPMOST, kKeep, {}, "T2* T1* A B C h", {}},
        {"no longer topmost", "T1", NOTOPMOST, kKeep, {}, "T2* T1 A B C h", {}},
        {"not topmost: stays", "B", NOTOPMOST, kKeep, {}, "T1* T2* A B C h", {}},
        {"below the next one", "A", "B", kKeep, {}, "T1* T2* B A C h", {}},
        {"below a higher one", "C", "A", kKeep, {}, "T1* T2* A C B h", {}},
        {"below the lowest", "A", "C", kKeep, {}, "T1* T2* B C A h", {}},
        {"into the topmost band", "C", "T1", kKeep, {}, "T1* C* T2* A B h", {}},
        {"below the last topmost: keeps its band", "C", "T2", kKeep, {}, "T1* T2* C A B h", {}},
        {"topmost below topmost", "T1", "T2", kKeep, {}, "T2* T1* A B C h", {}},
        {"topmost below a plain one", "T1", "A", kKeep, {}, "T2* A T1 B C h", {}},
        {"below itself", "A", "A", kKeep, {}, "T1* T2* A B C h", {}},
        {"below a child window", "A", "K", kKeep, {}, "T1* T2* A B C h", {}},
        {"below a window gone", "A", "X", kKeep, {}, "T1* T2* A B C h", {}},
        {"no z-order", "A", "C", kKeep | SWP_NOZORDER, {}, "T1* T2* A B C h", {}},
        {"moved, no z-order", "A", "C", SWP_NOZORDER | SWP_NOSIZE, {200, 10, 1, 1}, "T1* T2* A B C h",
         {200, 10, 310, 110}},
        {"sized and placed", "A", "C", SWP_NOMOVE, {300, 300, 50, 40}, "T1* T2* B C A h", {0, 0, 50, 40}},
        {"moved and sized", "B", TOP, 0, {5, 4, 30, 20}, "T1* T2* B A C h", {5, 4, 35, 24}},
        {"shown below a window", "H", "B", kKeep | SWP_SHOWWINDOW, {}, "T1* T2* A B H C", {}},
        {"shown at the top", "H", TOP, kKeep | SWP_SHOWWINDOW, {}, "T1* T2* H A B C", {}},
        {"shown, no z-order: comes up", "H", TOP, kKeep | SWP_NOZORDER | SWP_SHOWWINDOW, {}, "T1* T2* H A B C", {}},
        {"shown at the bottom", "H", BOTTOM, kKeep | SWP_SHOWWINDOW, {}, "T1* T2* A B C H", {}},
        {"shown, not activated", "H", "A", kKeep | SWP_SHOWWINDOW | SWP_NOACTIVATE, {}, "T1* T2* A H B C", {}},
        {"hidden in place", "B", TOP, kKeep | SWP_NOZORDER | SWP_HIDEWINDOW, {}, "T1* T2* A b C h", {}},
        {"placed and hidden", "T1", "C", kKeep | SWP_HIDEWINDOW, {}, "T2* A B C t1 h", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ce::testing::Ui ui;
        Stack s;
        s.Add("H", {0, 0, 100, 100}, 0, false);
        s.Add("C", {0, 0, 130, 100});
        s.Add("K", {0, 0, 10, 10}, 0, true, s["C"], 0, WS_CHILD);
        s.Add("B", {0, 0, 120, 100});
        s.Add("A", {0, 0, 110, 100});
        s.Add("X", {0, 0, 10, 10});
        DestroyWindow(s["X"]);
        s.Add("T2", {0, 0, 50, 50}, WS_EX_TOPMOST);
        s.Add("T1", {0, 0, 40, 40}, WS_EX_TOPMOST);
        ui.Idle();
        ASSERT_EQ(s.Order(), "T1* T2* A B C h");
        HWND w = s[c.window];
        RECT before;
        GetWindowRect(w, &before);
        HWND after = c.after == TOP         ? HWND_TOP
                     : c.after == BOTTOM    ? HWND_BOTTOM
                     : c.after == TOPMOST   ? HWND_TOPMOST
                     : c.after == NOTOPMOST ? HWND_NOTOPMOST
                                            : s[c.after];
        EXPECT_TRUE(SetWindowPos(w, after, c.pos.left, c.pos.top, c.pos.right, c.pos.bottom, c.flags));
        EXPECT_EQ(s.Order(), c.order);
        RECT now, want = IsRectEmpty(&c.rect) ? before : c.rect;
        GetWindowRect(w, &now);
        EXPECT_TRUE(EqualRect(&now, &want)) << now.left << "," << now.top << "," << now.right << "," << now.bottom;
        // The screen's list, GetWindow and hit testing agree.
        std::vector<HWND> visible;
        for (HWND h = GetWindow(w, GW_HWNDFIRST); h; h = GetWindow(h, GW_HWNDNEXT))
            if (IsWindowVisible(h)) visible.push_back(h);
        EXPECT_EQ(s.Visible(), visible);
        ASSERT_FALSE(visible.empty());
        EXPECT_EQ(WindowFromPoint(POINT{5, 5}), visible.front());
        EXPECT_EQ(ui.TopWindow(), visible.front());
    }
}

// Child windows among their siblings: one order (top first; a new child goes
// below the ones made before it, so a dialog's controls stand in tab order)
// for GetWindow, hit testing, pen input and painting, which goes bottom
// first so the top one ends up in front where they overlap.
TEST(ZOrder, SiblingChildrenShareOneOrderForEveryCall) {
    struct Case {
        const char* line;
        const char* window;
        const char* after;  // a name, "top", "bottom", "topmost", "notopmost"; null: no call
        UINT flags;
        const char* order;  // top first
    } cases[] = {
        {"as made", nullptr, nullptr, 0, "A B C"},
        {"to the top", "C", "top", kKeep, "C A B"},
        {"to the bottom", "A", "bottom", kKeep, "B C A"},
        {"below the next one", "A", "B", kKeep, "B A C"},
        {"below a higher one", "C", "A", kKeep, "A C B"},
        {"below itself", "B", "B", kKeep, "A B C"},
        {"below a window that is no sibling", "C", "Q", kKeep, "A B C"},
        {"topmost is for top-level windows", "C", "topmost", kKeep, "A B C"},
        {"not topmost is for top-level windows", "C", "notopmost", kKeep, "A B C"},
        {"no z-order", "C", "top", kKeep | SWP_NOZORDER, "A B C"},
        {"raised by BringWindowToTop", "B", nullptr, 0, "B A C"},
    };
    const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ce::testing::Ui ui;
        Stack s;
        HWND p = s.Add("P", {10, 10, 210, 110}, 0, true, nullptr, RGB(255, 255, 255));
        s.Add("A", {0, 0, 60, 40}, 0, true, p, red, WS_CHILD);
        s.Add("B", {10, 5, 80, 50}, 0, true, p, green, WS_CHILD);
        s.Add("C", {20, 10, 100, 60}, 0, true, p, blue, WS_CHILD);
        s.Add("Q", {150, 150, 160, 160});
        ui.Idle();
        if (c.window && c.after) {
            std::string a = c.after;
            HWND after = a == "top"         ? HWND_TOP
                         : a == "bottom"    ? HWND_BOTTOM
                         : a == "topmost"   ? HWND_TOPMOST
                         : a == "notopmost" ? HWND_NOTOPMOST
                                            : s[a];
            EXPECT_TRUE(SetWindowPos(s[c.window], after, 0, 0, 0, 0, c.flags));
        } else if (c.window) {
            EXPECT_TRUE(BringWindowToTop(s[c.window]));
        }
        ui.Idle();
        // GetWindow, from the parent and from any sibling.
        std::string walk, fromFirst;
        for (HWND h = GetWindow(p, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
            walk += (walk.empty() ? "" : " ") + s.names[h];
        for (HWND h = GetWindow(s["C"], GW_HWNDFIRST); h; h = GetWindow(h, GW_HWNDNEXT))
            fromFirst += (fromFirst.empty() ? "" : " ") + s.names[h];
        EXPECT_EQ(walk, c.order);
        EXPECT_EQ(fromFirst, c.order);
        const std::string top(1, c.order[0]), last(1, c.order[4]);
        EXPECT_EQ(s.names[GetWindow(s["B"], GW_HWNDLAST)], last);
        const std::map<std::string, COLORREF> colour{{"A", red}, {"B", green}, {"C", blue}};
        // Where all three overlap (client 30, 20 of the parent): hit test,
        // the pen and the pixels agree on the top one. A change of places
        // repainted what the risen one shares with the others.
        EXPECT_EQ(s.names[WindowFromPoint(POINT{40, 30})], top);
        EXPECT_EQ(ui.Color(40, 30), colour.at(top));
        s.taps.clear();
        ui.Tap(40, 30);
        EXPECT_EQ(s.taps, std::vector<std::string>{top});
        // Where only the lower two overlap, the higher of them.
        const std::string order = c.order;
        const std::string upperBC = order.find('B') < order.find('C') ? "B" : "C";
        EXPECT_EQ(s.names[WindowFromPoint(POINT{85, 55})], upperBC);
        EXPECT_EQ(ui.Color(85, 55), colour.at(upperBC));
        // Everything repainted: the parent, then its children bottom first.
        s.paints.clear();
        InvalidateRect(p, nullptr, TRUE);
        ui.Idle();
        std::string painted;
        for (const Paint& pt : s.paints) painted += (painted.empty() ? "" : " ") + pt.name;
        EXPECT_EQ(painted, std::string("P ") + c.order[4] + " " + c.order[2] + " " + c.order[0]);
        EXPECT_EQ(ui.Color(40, 30), colour.at(top));
    }
}

TEST(ZOrder, OwnedWindowsStayAboveTheirOwnerAndMoveWithIt) {
    ce::testing::Ui ui;
    Stack s;
    s.Add("C", {0, 0, 100, 100});
    s.Add("B", {0, 0, 100, 100});
    s.Add("A", {0, 0, 100, 100});
    s.Add("P", {0, 0, 50, 50}, 0, true, s["A"]);  // owned by A
    ASSERT_EQ(GetWindow(s["P"], GW_OWNER), s["A"]);
    struct Step {
        const char* line;
        const char* window;
        HWND after;
        const char* afterName;  // or this window
        const char* order;
    } steps[] = {
        {"the owner below another: its window goes with it", "A", nullptr, "C", "B C P A"},
        {"the owner to the top", "A", HWND_TOP, nullptr, "P A B C"},
        {"the owner to the bottom", "A", HWND_BOTTOM, nullptr, "B C P A"},
        {"the owned one never below its owner", "P", HWND_BOTTOM, nullptr, "B C P A"},
        {"nor below a window under its owner", "P", nullptr, "A", "B C P A"},
        {"the owned one raised", "P", HWND_TOP, nullptr, "P B C A"},
        {"the owner made topmost: its window too", "A", HWND_TOPMOST, nullptr, "P* A* B C"},
        {"the owned one no longer topmost: its owner neither", "P", HWND_NOTOPMOST, nullptr, "P A B C"},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.line);
        SetWindowPos(s[st.window], st.afterName ? s[st.afterName] : st.after, 0, 0, 0, 0, kKeep);
        EXPECT_EQ(s.Order(), st.order);
    }
    // A window opened from a topmost one comes up above it (a dialog run
    // from a side menu), and takes the taps there.
    HWND menu = s.Add("M", {380, 0, 460, 200}, WS_EX_TOPMOST);
    HWND dlg = s.Add("D", {0, 0, 480, 234}, 0, true, menu);
    EXPECT_EQ(s.Order(), "D* M* P A B C");
    EXPECT_EQ(WindowFromPoint(POINT{400, 100}), dlg);
    DestroyWindow(dlg);
    EXPECT_EQ(WindowFromPoint(POINT{400, 100}), menu);
    // A topmost window of a plain owner (a dropped list) keeps its band
    // when the owner goes down.
    s.Add("L", {0, 0, 30, 30}, WS_EX_TOPMOST, true, s["B"]);
    SetWindowPos(s["B"], HWND_BOTTOM, 0, 0, 0, 0, kKeep);
    EXPECT_EQ(s.Order(), "L* M* P A C B");
}

TEST(ZOrder, WhatRepaintsWhenWindowsChangePlaces) {
    // F fills the screen, G and W lie over it, W over G, the topmost T over W.
    struct Case {
        const char* line;
        void (*act)(Stack&);
        std::vector<Paint> paints;  // bottom of the z-order first
        std::vector<std::pair<POINT, COLORREF>> screen;
    };
    const COLORREF blue = RGB(0, 0, 255), green = RGB(0, 255, 0), red = RGB(255, 0, 0), yellow = RGB(255, 255, 0);
    const Case cases[] = {
        {"W to the bottom: what it covered shows",
         [](Stack& s) { SetWindowPos(s["W"], HWND_BOTTOM, 0, 0, 0, 0, kKeep); },
         {{"F", {100, 50, 300, 150}}, {"G", {0, 30, 100, 100}}},
         {{{150, 100}, blue}, {{220, 60}, green}, {{260, 70}, yellow}}},
        {"W below G: only G repaints",
         [](Stack& s) { SetWindowPos(s["W"], s["G"], 0, 0, 0, 0, kKeep); },
         {{"G", {0, 30, 100, 100}}},
         {{{220, 60}, green}, {{150, 100}, red}, {{260, 70}, yellow}}},
        {"G raised over W: only G repaints, the topmost one stays",
         [](Stack& s) { SetWindowPos(s["G"], HWND_TOP, 0, 0, 0, 0, kKeep); },
         {{"G", {0, 30, 100, 100}}},
         {{{220, 60}, green}, {{150, 100}, red}, {{260, 70}, yellow}}},
        {"W moves away: what lay below repaints, the topmost one above does not",
         [](Stack& s) { SetWindowPos(s["W"], nullptr, 0, 150, 0, 0, SWP_NOZORDER | SWP_NOSIZE); },
         {{"F", {100, 50, 300, 150}}, {"G", {0, 30, 100, 100}}, {"W", {0, 0, 200, 100}}},
         {{{150, 100}, blue}, {{220, 60}, green}, {{50, 200}, red}, {{260, 70}, yellow}}},
        {"W hidden",
         [](Stack& s) { SetWindowPos(s["W"], nullptr, 0, 0, 0, 0, kKeep | SWP_NOZORDER | SWP_HIDEWINDOW); },
         {{"F", {100, 50, 300, 150}}, {"G", {0, 30, 100, 100}}},
         {{{150, 100}, blue}, {{220, 60}, green}, {{260, 70}, yellow}}},
        {"the topmost T moves away: all three below it repaint their part",
         [](Stack& s) { SetWindowPos(s["T"], nullptr, 400, 170, 0, 0, SWP_NOZORDER | SWP_NOSIZE); },
         {{"F", {250, 60, 310, 120}}, {"G", {50, 40, 110, 100}}, {"W", {150, 10, 200, 70}}, {"T", {0, 0, 60, 60}}},
         {{{260, 70}, red}, {{305, 55}, green}, {{305, 130}, blue}, {{410, 180}, yellow}}},
        {"the topmost T goes",
         [](Stack& s) { DestroyWindow(s["T"]); },
         {{"F", {250, 60, 310, 120}}, {"G", {50, 40, 110, 100}}, {"W", {150, 10, 200, 70}}},
         {{{260, 70}, red}, {{305, 55}, green}, {{305, 130}, blue}}},
        {"raised where nothing covers it: nothing repaints",
         [](Stack& s) { SetWindowPos(s["T"], HWND_TOP, 0, 0, 0, 0, kKeep); },
         {},
         {{{260, 70}, yellow}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ce::testing::Ui ui;
        Stack s;
        s.Add("F", {0, 0, 480, 234}, 0, true, nullptr, blue);
        s.Add("G", {200, 20, 350, 120}, 0, true, nullptr, green);
        s.Add("W", {100, 50, 300, 150}, 0, true, nullptr, red);
        s.Add("T", {250, 60, 310, 120}, WS_EX_TOPMOST, true, nullptr, yellow);
        ui.Idle();
        ASSERT_EQ(s.Order(), "T* W G F");
        ASSERT_EQ(ui.Color(150, 100), red);
        s.paints.clear();
        c.act(s);
        ui.Idle();
        EXPECT_EQ(s.paints, c.paints);
        for (auto& [pt, color] : c.screen) EXPECT_EQ(ui.Color(pt.x, pt.y), color) << pt.x << "," << pt.y;
    }
}

}  // namespace
