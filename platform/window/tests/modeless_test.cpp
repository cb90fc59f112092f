// A modeless dialog as the map screen's pop-up menu is built: made from its
// template when needed, owned by the main window whose modal loop runs it,
// a strip of six painted buttons along the bottom edge of the screen that
// act on pen taps and keys, post their command to the main window and end
// the menu. The main window keeps its timers, its painting and the focus
// calls of the map screen all the while.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "afx.h"
#include "testing/ce_testing.h"

namespace {

constexpr UINT kWmCommand = WM_USER + 29;
constexpr int kMenuTop = 200, kButtonWidth = 80, kButtonHeight = 34, kButtons = 6;
constexpr UINT kTick = 5, kLongPress = 14;
constexpr COLORREF kMap = RGB(0, 96, 0), kFace = RGB(0, 0, 200), kSelected = RGB(255, 200, 0);

// Smaller than the menu and at the owner's origin: the menu places itself.
const CE_DLGTEMPLATE kMenuTemplate{140, u"", WS_POPUP, 0, 0, 100, 20, nullptr, 0, 0};
const CE_DLGTEMPLATE kMainTemplate{941, u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 234, nullptr, 0, 0};

// Button i on the screen; the menu's own client point p is (p.x, p.y + 200) there.
RECT ButtonRect(int i) { return {i * kButtonWidth, kMenuTop, (i + 1) * kButtonWidth, kMenuTop + kButtonHeight}; }

class CMenuStrip : public CDialog {
public:
    explicit CMenuStrip(CWnd* parent) : m_parent(parent) {}

    CWnd* m_parent;
    int inits = 0, paints = 0, destroys = 0, selected = 0;
    bool pressed = false;
    RECT pressedRect{};
    std::vector<MSG> preSeen;  // what its pre-translation step was given
    std::vector<MSG> pen;      // pen messages its handlers got (client coordinates)
    CDC mem;
    CBitmap bmp;

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        ++inits;
        // The screen's size at (0, 200): only its top 34 rows are on the screen.
        MoveWindow(0, kMenuTop, ce::window::kScreenWidth, ce::window::kScreenHeight);
        if (!mem.GetSafeHdc()) {
            CClientDC dc(this);
            mem.CreateCompatibleDC(&dc);
            bmp.CreateCompatibleBitmap(&dc, ce::window::kScreenWidth, ce::window::kScreenHeight);
            mem.SelectObject(&bmp);
        }
        selected = 0;
        pressed = false;
        return TRUE;
    }
    BOOL OnEraseBkgnd(CDC*) override { return FALSE; }
    void OnPaint() override {
        CPaintDC dc(this);
        if (::GetForegroundWindow() != m_hWnd) return;
        ++paints;
        Draw(&dc);
    }
    void Draw(CDC* dc) {
        for (int i = 0; i < kButtons; ++i)
            mem.FillSolidRect(i * kButtonWidth, 0, kButtonWidth, kButtonHeight, i == selected ? kSelected : kFace);
        dc->BitBlt(0, 0, ce::window::kScreenWidth, kButtonHeight, &mem, 0, 0, SRCCOPY);
    }
    void Redraw() {
        CClientDC dc(this);
        Draw(&dc);
    }
    void OnLButtonDown(UINT flags, CPoint p) override {
        pen.push_back(MSG{m_hWnd, WM_LBUTTONDOWN, flags, MAKELPARAM(p.x, p.y), 0, {}});
        POINT s{p.x, p.y + kMenuTop};
        for (int i = 0; i < kButtons; ++i) {
            RECT r = ButtonRect(i);
            if (::PtInRect(&r, s)) {
                selected = i;
                pressed = true;
                pressedRect = r;
                Redraw();
            }
        }
    }
    void OnLButtonUp(UINT flags, CPoint p) override {
        pen.push_back(MSG{m_hWnd, WM_LBUTTONUP, flags, MAKELPARAM(p.x, p.y), 0, {}});
        if (!pressed) return;
        pressed = false;
        Redraw();
        POINT s{p.x, p.y + kMenuTop};
        if (::PtInRect(&pressedRect, s)) Act();
    }
    // Every action ends the menu; the command runs after that, from the queue.
    void Act() {
        m_parent->PostMessage(kWmCommand, static_cast<WPARAM>(selected + 1), 0);
        DestroyWindow();
    }
    BOOL PreTranslateMessage(MSG* m) override {
        preSeen.push_back(*m);
        if (m->message == WM_KEYDOWN && !::GetCapture()) {
            if (m->wParam == VK_RETURN) {
                Act();
            } else if (m->wParam == VK_LEFT || m->wParam == VK_RIGHT) {
                selected = (selected + (m->wParam == VK_LEFT ? kButtons - 1 : 1)) % kButtons;
                Redraw();
            }
            return TRUE;  // every key is the menu's
        }
        return CDialog::PreTranslateMessage(m);
    }
    BOOL DestroyWindow() override {
        ++destroys;
        mem.DeleteDC();
        bmp.DeleteObject();
        return CDialog::DestroyWindow();
    }
};

// The main window, run as a modal dialog. A tick repaints the map; a pen
// held still for 500 ms (or Enter) opens the menu; a pen down on the map
// closes it. Its paint takes the foreground and the focus back, as the map
// screen does, and shows the open menu again.
class CMainScreen : public CDialog {
public:
    CMainScreen() : CDialog(&kMainTemplate), menu(this) {}

    CMenuStrip menu;
    int ticks = 0, paints = 0, menusOpened = 0;
    struct Command {
        WPARAM wp;
        LPARAM lp;
        bool menuGone;
    };
    std::vector<Command> commands;
    std::vector<MSG> preSeen;
    std::vector<MSG> pen;

    void OpenMenu() {
        if (menu.GetSafeHwnd()) return;
        if (!menu.Create(140, this)) return;
        menu.ShowWindow(SW_SHOW);
        ++menusOpened;
    }
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        SetTimer(kTick, 800);
        ::SetFocus(m_hWnd);
        return TRUE;
    }
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnPaint() override {
        CPaintDC dc(this);
        ++paints;
        bool open = menu.GetSafeHwnd() != nullptr;
        if (::GetForegroundWindow() == m_hWnd || open) {
            ::SetForegroundWindow(m_hWnd);
            ::SetFocus(m_hWnd);
            ::SetActiveWindow(m_hWnd);
        }
        dc.FillSolidRect(0, 0, ce::window::kScreenWidth, ce::window::kScreenHeight, kMap);
        if (open) {
            menu.ShowWindow(SW_SHOW);
            menu.Invalidate(FALSE);
        }
    }
    void OnTimer(UINT_PTR id) override {
        if (id == kTick) {
            ++ticks;
            Invalidate(FALSE);
        } else if (id == kLongPress) {
            KillTimer(kLongPress);
            OpenMenu();
        }
    }
    void OnLButtonDown(UINT flags, CPoint p) override {
        pen.push_back(MSG{m_hWnd, WM_LBUTTONDOWN, flags, MAKELPARAM(p.x, p.y), 0, {}});
        if (menu.GetSafeHwnd())
            menu.DestroyWindow();
        else
            SetTimer(kLongPress, 500);
    }
    void OnLButtonUp(UINT flags, CPoint p) override {
        pen.push_back(MSG{m_hWnd, WM_LBUTTONUP, flags, MAKELPARAM(p.x, p.y), 0, {}});
        KillTimer(kLongPress);
    }
    BOOL PreTranslateMessage(MSG* m) override {
        preSeen.push_back(*m);
        if (m->message == WM_KEYDOWN && !::GetCapture() && m->wParam == VK_RETURN) {
            OpenMenu();
            return TRUE;
        }
        return CDialog::PreTranslateMessage(m);
    }
    BOOL OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override {
        if (msg != kWmCommand) return FALSE;
        commands.push_back({wp, lp, menu.GetSafeHwnd() == nullptr});
        *result = 0;
        return TRUE;
    }
};

class ModelessDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ce::window::RegisterDialogTemplate(CE_THIS_MODULE, &kMenuTemplate);
        startMs = ce::clock::NowMs();
        ui.Start([this] { result = main.DoModal(); });
        ASSERT_EQ(ui.TopWindow(), main.m_hWnd);
    }
    void TearDown() override {
        if (ui.Running()) {
            PostMessage(main.m_hWnd, WM_CLOSE, 0, 0);
            ui.Idle();
        }
        ui.Join();
    }
    // Opens the menu by holding the pen still on the map.
    HWND LongPress(int x, int y) {
        ui.Press(x, y);
        ui.Advance(500);
        ui.Release(x, y);
        return menu().m_hWnd;
    }
    CMenuStrip& menu() { return main.menu; }
    static uint32_t Px(COLORREF c) { return ce::window::ToPixel(c); }
    // The colours of the six buttons' middles on the screen.
    std::vector<uint32_t> Strip() const {
        std::vector<uint32_t> v;
        for (int i = 0; i < kButtons; ++i) v.push_back(ui.Pixel(i * kButtonWidth + 40, kMenuTop + 17));
        return v;
    }
    std::vector<uint32_t> Buttons(int selected) const {
        std::vector<uint32_t> v(kButtons, Px(kFace));
        v[static_cast<size_t>(selected)] = Px(kSelected);
        return v;
    }

    // Ticks of the main window's timer since it started: one every 800 ms.
    int TicksDue() const { return static_cast<int>((ce::clock::NowMs() - startMs) / 800); }
    static int Count(const std::vector<MSG>& seen, HWND h, UINT msg) {
        int n = 0;
        for (const MSG& m : seen) n += m.hwnd == h && m.message == msg;
        return n;
    }

    ce::testing::Ui ui;
    CMainScreen main;
    std::atomic<INT_PTR> result{0};
    uint64_t startMs = 0;
};

TEST_F(ModelessDialog, MadeWhenNeededOverItsOwnerPaintsAndTakesTheTapsAtItsPlace) {
    ui.Advance(800);
    ASSERT_EQ(main.ticks, 1);
    EXPECT_EQ(ui.Pixel(240, 100), Px(kMap));
    EXPECT_EQ(Strip(), std::vector<uint32_t>(kButtons, Px(kMap)));

    // Made from its template in the owner's timer handler, inside the
    // owner's modal loop; owned by it, not a child of it.
    HWND h = LongPress(240, 100);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(IsWindow(h));
    EXPECT_EQ(main.menusOpened, 1);
    EXPECT_EQ(menu().inits, 1);
    EXPECT_FALSE(GetWindowLong(h, GWL_STYLE) & WS_CHILD);
    EXPECT_EQ(GetWindow(h, GW_OWNER), main.m_hWnd);
    EXPECT_EQ(GetParent(h), main.m_hWnd);
    RECT rc;
    GetWindowRect(h, &rc);
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.top, kMenuTop);
    EXPECT_EQ(rc.right, ce::window::kScreenWidth);
    EXPECT_EQ(rc.bottom, kMenuTop + ce::window::kScreenHeight);
    EXPECT_EQ(ui.TopWindow(), h);
    EXPECT_EQ(GetForegroundWindow(), h);
    EXPECT_TRUE(main.IsWindowEnabled());  // modeless: the owner still takes input
    EXPECT_EQ(main.pen.size(), 2u);       // the long press, nothing more
    EXPECT_EQ(menu().paints, 1);
    EXPECT_EQ(Strip(), Buttons(0));
    EXPECT_EQ(ui.Pixel(240, kMenuTop - 1), Px(kMap));

    // The owner's tick repaints the map with the menu open: the menu stays
    // in front and painted, set up only once.
    int mainPaints = main.paints;
    ui.Advance(800);
    EXPECT_EQ(main.ticks, 2);
    EXPECT_GT(main.paints, mainPaints);
    EXPECT_EQ(Strip(), Buttons(0));
    EXPECT_EQ(GetForegroundWindow(), h);
    EXPECT_EQ(menu().inits, 1);

    // Presses over the strip reach the menu in its own client coordinates
    // (the screen's y less 200), through its pre-translation step; released
    // over another button, nothing acts.
    struct Press {
        const char* line;
        POINT at;
        int selected;
    };
    const Press presses[] = {
        {"the strip's first pixel", {0, kMenuTop}, 0},
        {"the middle of button 3", {280, 217}, 3},
        {"the screen's last pixel", {479, 233}, 5},
        {"the left edge of button 1", {80, 210}, 1},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.line);
        menu().pen.clear();
        menu().preSeen.clear();
        ui.Press(p.at.x, p.at.y);
        ASSERT_EQ(menu().pen.size(), 1u);
        EXPECT_EQ(GET_X_LPARAM(menu().pen[0].lParam), p.at.x);
        EXPECT_EQ(GET_Y_LPARAM(menu().pen[0].lParam), p.at.y - kMenuTop);
        EXPECT_EQ(Count(menu().preSeen, h, WM_LBUTTONDOWN), 1);
        EXPECT_EQ(menu().selected, p.selected);
        EXPECT_EQ(Strip(), Buttons(p.selected));
        POINT away{(p.at.x + 200) % ce::window::kScreenWidth, p.at.y};
        ui.Release(away.x, away.y);
        ASSERT_EQ(menu().pen.size(), 2u);
        EXPECT_EQ(menu().pen[1].message, static_cast<UINT>(WM_LBUTTONUP));
        EXPECT_EQ(GET_X_LPARAM(menu().pen[1].lParam), away.x);
        EXPECT_TRUE(IsWindow(h));
    }
    EXPECT_TRUE(main.commands.empty());
    EXPECT_EQ(main.pen.size(), 2u);  // none of those reached the map

    // A tap on button 2: the command is posted, the menu ends itself, and
    // the command runs once it is gone.
    ui.Tap(170, 220);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(menu().m_hWnd, nullptr);
    EXPECT_EQ(menu().destroys, 1);
    EXPECT_EQ(menu().mem.GetSafeHdc(), nullptr);
    ASSERT_EQ(main.commands.size(), 1u);
    EXPECT_EQ(main.commands[0].wp, 3u);
    EXPECT_TRUE(main.commands[0].menuGone);
    EXPECT_EQ(main.pen.size(), 2u);
    EXPECT_TRUE(ui.Running());
    EXPECT_EQ(GetForegroundWindow(), main.m_hWnd);
    EXPECT_EQ(ui.TopWindow(), main.m_hWnd);
    EXPECT_EQ(Strip(), std::vector<uint32_t>(kButtons, Px(kMap)));  // the map's again

    // A tap there now is the main window's.
    ui.Tap(170, 220);
    ASSERT_EQ(main.pen.size(), 4u);
    EXPECT_EQ(main.pen[2].hwnd, main.m_hWnd);
    EXPECT_EQ(GET_Y_LPARAM(main.pen[2].lParam), 220);

    // Made again: a new window, set up once more, painted, acting.
    HWND again = LongPress(240, 100);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(IsWindow(again));
    EXPECT_EQ(main.menusOpened, 2);
    EXPECT_EQ(menu().inits, 2);
    EXPECT_NE(menu().mem.GetSafeHdc(), nullptr);
    EXPECT_EQ(menu().paints, 3);
    EXPECT_EQ(Strip(), Buttons(0));
    ui.Tap(420, 230);
    EXPECT_FALSE(IsWindow(again));
    ASSERT_EQ(main.commands.size(), 2u);
    EXPECT_EQ(main.commands[1].wp, 6u);
    // The owner's tick kept its 800 ms all along.
    ui.Advance(1600);
    EXPECT_EQ(main.ticks, TicksDue());
    EXPECT_GE(main.ticks, 5);
}

TEST_F(ModelessDialog, KeysReachItThroughItsOwnersLoopAlthoughTheOwnerTakesTheFocus) {
    // Enter on the map opens the menu (the main window's pre-translation);
    // the main window had given itself the focus.
    ASSERT_EQ(ui.Focus(), main.m_hWnd);
    ui.Key(VK_RETURN);
    HWND h = menu().m_hWnd;
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetForegroundWindow(), h);
    EXPECT_EQ(ui.Focus(), h);

    // Its keys go through its own pre-translation step; the main window's
    // never sees them. (The release of the Enter that opened it may come to
    // either window, as the UI thread took the press before or after.)
    main.preSeen.clear();
    menu().preSeen.clear();
    ui.Key(VK_RIGHT);
    ui.Key(VK_RIGHT);
    EXPECT_EQ(menu().selected, 2);
    EXPECT_EQ(Strip(), Buttons(2));
    EXPECT_EQ(Count(menu().preSeen, h, WM_KEYDOWN), 2);
    EXPECT_EQ(Count(menu().preSeen, h, WM_KEYUP), 2);
    for (const MSG& m : main.preSeen) EXPECT_FALSE(m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST);
    ui.Key(VK_LEFT);
    ui.Key(VK_LEFT);
    ui.Key(VK_LEFT);
    EXPECT_EQ(menu().selected, 5);

    // The map's paint on the tick takes the foreground and the focus and
    // shows the menu again: the menu is in front, painted, and keeps the keys.
    int paints = menu().paints;
    ui.Advance(800);
    EXPECT_EQ(main.ticks, 1);
    EXPECT_EQ(GetForegroundWindow(), h);
    EXPECT_GT(menu().paints, paints);
    EXPECT_EQ(Strip(), Buttons(5));
    ui.Key(VK_LEFT);
    EXPECT_EQ(menu().selected, 4);
    for (const MSG& m : main.preSeen) EXPECT_FALSE(m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST);

    // Enter acts on button 4 and ends the menu; the keys are the map's again.
    ui.Key(VK_RETURN);
    EXPECT_FALSE(IsWindow(h));
    ASSERT_EQ(main.commands.size(), 1u);
    EXPECT_EQ(main.commands[0].wp, 5u);
    EXPECT_TRUE(main.commands[0].menuGone);
    EXPECT_EQ(GetForegroundWindow(), main.m_hWnd);
    EXPECT_EQ(ui.Focus(), main.m_hWnd);
    ui.Key(VK_RETURN);
    EXPECT_EQ(main.menusOpened, 2);
    EXPECT_EQ(menu().inits, 2);
    EXPECT_EQ(ui.Focus(), menu().m_hWnd);
    ui.Advance(800);
    EXPECT_EQ(main.ticks, TicksDue());
}

TEST_F(ModelessDialog, APenDownOnTheOwnerEndsItAndItGoesWithItsOwner) {
    HWND h = LongPress(240, 100);
    ASSERT_TRUE(IsWindow(h));
    // A pen down on the map ends the menu through its own DestroyWindow.
    ui.Tap(300, 50);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(menu().destroys, 1);
    EXPECT_EQ(menu().mem.GetSafeHdc(), nullptr);
    EXPECT_TRUE(main.commands.empty());
    EXPECT_EQ(Strip(), std::vector<uint32_t>(kButtons, Px(kMap)));
    EXPECT_EQ(GetForegroundWindow(), main.m_hWnd);
    ui.Advance(1600);
    EXPECT_EQ(main.ticks, TicksDue());

    // Open when the owner ends: its window goes with the owner's, before
    // the owner's loop hands back, without a call to its DestroyWindow.
    HWND again = LongPress(240, 100);
    ASSERT_TRUE(IsWindow(again));
    ui.Advance(800);
    PostMessage(main.m_hWnd, WM_CLOSE, 0, 0);
    ui.Idle();
    ui.Join();
    EXPECT_EQ(result.load(), IDCANCEL);
    EXPECT_FALSE(IsWindow(again));
    EXPECT_EQ(menu().m_hWnd, nullptr);
    EXPECT_EQ(main.m_hWnd, nullptr);
    EXPECT_EQ(menu().destroys, 1);
    EXPECT_EQ(main.ticks, TicksDue());
}

// Which windows take the focus when they come up: one its owner's focus
// is in (a dialog over the window that opened it), unless shown without
// activation or already holding it; a window of no owner leaves it, as a
// page that keeps typing under a small window in front relies on.
TEST(ShownWindowFocus, AWindowShownOverItsFocusedOwnerTakesTheFocus) {
    ce::testing::Ui ui;
    auto make = [](DWORD style, RECT rc, HWND parent, LPCWSTR cls = u"STATIC") {
        return CreateWindowEx(0, cls, u"", style, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, parent,
                              nullptr, nullptr, nullptr);
    };
    HWND opener = make(WS_POPUP | WS_VISIBLE, {0, 0, 480, 234}, nullptr);
    HWND edit = make(WS_CHILD | WS_VISIBLE, {10, 10, 200, 40}, opener, u"EDIT");
    ASSERT_TRUE(opener && edit);
    enum Expect { kTakes, kStays, kOwnControl };
    struct Case {
        const char* line;
        bool owned, visibleAtOnce, twoLevels, ownControl;
        int show;
        Expect expect;
    };
    const Case cases[] = {
        {"owned, then shown", true, false, false, false, SW_SHOW, kTakes},
        {"owned, made visible", true, true, false, false, SW_SHOW, kTakes},
        {"owned by a window the opener owns", true, false, true, false, SW_SHOW, kTakes},
        {"owned, shown without activation", true, false, false, false, SW_SHOWNA, kStays},
        {"owned, its control already focused", true, false, false, true, SW_SHOW, kOwnControl},
        {"of no owner", false, false, false, false, SW_SHOW, kStays},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SetFocus(edit);
        ASSERT_EQ(GetFocus(), edit);
        HWND middle = c.twoLevels ? make(WS_POPUP, {0, 0, 100, 100}, opener) : nullptr;
        HWND owner = c.owned ? (middle ? middle : opener) : nullptr;
        HWND w = make(WS_POPUP | (c.visibleAtOnce ? WS_VISIBLE : 0), {0, 200, 480, 234}, owner);
        ASSERT_NE(w, nullptr);
        HWND inner = c.ownControl ? make(WS_CHILD | WS_VISIBLE, {0, 0, 50, 20}, w, u"EDIT") : nullptr;
        if (inner) SetFocus(inner);
        if (!c.visibleAtOnce) ShowWindow(w, c.show);
        ui.Idle();
        HWND want = c.expect == kTakes ? w : c.expect == kOwnControl ? inner : edit;
        EXPECT_EQ(GetFocus(), want);
        DestroyWindow(w);
        if (middle) DestroyWindow(middle);
        ui.Idle();
    }
    DestroyWindow(opener);
}

}  // namespace
