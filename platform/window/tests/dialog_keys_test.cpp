// A dialog's buttons and keys as a user meets them: automatic radio groups,
// BM_CLICK, a pressed button that follows the pen, and the dialog keys
// (Tab, arrows within a group, Enter for the focused or default button,
// Escape) as each control's WM_GETDLGCODE lets the dialog have them.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "testing/ce_testing.h"

namespace {

enum : int {
    kRadioA1 = 201, kRadioA2, kRadioA3,  // one group
    kRadioB1 = 211, kRadioB2,            // the next
    kEdit = 301,
    kGo = 401,       // a push button
    kDefault = 402,  // the default push button
    kGrabber = 501,  // a control that wants every key
};

std::mutex g_mutex;
std::vector<std::pair<int, int>> g_commands;  // (id, code) the dialog heard
std::vector<UINT> g_grabbed;                  // keys the grabber got

std::vector<std::pair<int, int>> TakeCommands() {
    std::lock_guard<std::mutex> lk(g_mutex);
    return std::exchange(g_commands, {});
}

INT_PTR KeysDialogProc(HWND h, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg == WM_COMMAND) {
        {
            std::lock_guard<std::mutex> lk(g_mutex);
            g_commands.push_back({LOWORD(wp), HIWORD(wp)});
        }
        if (LOWORD(wp) == IDCANCEL) EndDialog(h, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

LRESULT GrabberProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
    if (msg == WM_KEYDOWN) {
        std::lock_guard<std::mutex> lk(g_mutex);
        g_grabbed.push_back(static_cast<UINT>(wp));
    }
    return DefWindowProc(h, msg, wp, lp);
}

constexpr DWORD kTab = WS_VISIBLE | WS_TABSTOP;
const CE_DLGITEM kItems[] = {
    {u"BUTTON", u"a1", kTab | WS_GROUP | BS_AUTORADIOBUTTON, 10, 10, 80, 24, kRadioA1, 0},
    {u"BUTTON", u"a2", WS_VISIBLE | BS_AUTORADIOBUTTON, 10, 40, 80, 24, kRadioA2, 0},
    {u"BUTTON", u"a3", WS_VISIBLE | BS_AUTORADIOBUTTON, 10, 70, 80, 24, kRadioA3, 0},
    {u"BUTTON", u"b1", kTab | WS_GROUP | BS_AUTORADIOBUTTON, 110, 10, 80, 24, kRadioB1, 0},
    {u"BUTTON", u"b2", WS_VISIBLE | BS_AUTORADIOBUTTON, 110, 40, 80, 24, kRadioB2, 0},
    {u"EDIT", u"", kTab | WS_GROUP, 210, 10, 120, 24, kEdit, 0},
    {u"BUTTON", u"Go", kTab | WS_GROUP | BS_PUSHBUTTON, 210, 100, 80, 30, kGo, 0},
    {u"BUTTON", u"OK", kTab | BS_DEFPUSHBUTTON, 300, 100, 80, 30, kDefault, 0},
    {u"BUTTON", u"Cancel", kTab | BS_PUSHBUTTON, 390, 100, 80, 30, IDCANCEL, 0},
    {u"KeyGrabber", u"", kTab | WS_GROUP, 210, 160, 80, 30, kGrabber, 0},
};
const CE_DLGTEMPLATE kDialog{0, u"keys", WS_POPUP | WS_VISIBLE, 0, 0, 480, 234, kItems,
                             static_cast<int>(sizeof(kItems) / sizeof(kItems[0])), 0};

class DialogKeys : public ::testing::Test {
protected:
    ce::testing::Ui ui;
    std::atomic<INT_PTR> result{0};
    HWND dlg = nullptr;

    void SetUp() override {
        static bool registered = false;
        if (!registered) {
            WNDCLASS wc{};
            wc.lpfnWndProc = GrabberProc;
            wc.lpszClassName = u"KeyGrabber";
            RegisterClass(&wc);
            registered = true;
        }
        TakeCommands();
        g_grabbed.clear();
        ui.Start([this] { result = DialogBoxIndirectParam(nullptr, &kDialog, nullptr, KeysDialogProc, 0); });
        dlg = ui.TopWindow();
        ASSERT_NE(dlg, nullptr);
    }
    void TearDown() override {
        if (ui.Running()) ui.Key(VK_ESCAPE);
        ui.Join();
    }
    HWND Item(int id) const { return GetDlgItem(dlg, id); }
    int Check(int id) const { return static_cast<int>(SendMessage(Item(id), BM_GETCHECK, 0, 0)); }
    std::vector<int> Checks() const {
        return {Check(kRadioA1), Check(kRadioA2), Check(kRadioA3), Check(kRadioB1), Check(kRadioB2)};
    }
    bool Pushed(int id) const { return SendMessage(Item(id), BM_GETSTATE, 0, 0) & BST_PUSHED; }
};

using Commands = std::vector<std::pair<int, int>>;

TEST_F(DialogKeys, AutomaticRadioButtonsUncheckTheirGroupOnly) {
    ui.Tap(20, 74);  // a3
    ui.Tap(120, 44);  // b2
    EXPECT_EQ(Checks(), (std::vector<int>{0, 0, 1, 0, 1}));
    ui.Tap(20, 44);  // a2: a3 goes, b2 stays
    EXPECT_EQ(Checks(), (std::vector<int>{0, 1, 0, 0, 1}));
    // BM_CLICK is a click: checked, the group cleared, the dialog told.
    TakeCommands();
    SendMessage(Item(kRadioA1), BM_CLICK, 0, 0);
    ui.Idle();
    EXPECT_EQ(Checks(), (std::vector<int>{1, 0, 0, 0, 1}));
    EXPECT_EQ(TakeCommands(), (Commands{{kRadioA1, BN_CLICKED}}));
    // A plain check of one button leaves the others as they are.
    SendMessage(Item(kRadioA3), BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(Checks(), (std::vector<int>{1, 0, 1, 0, 1}));
}

TEST_F(DialogKeys, APressedButtonFollowsThePen) {
    ui.Press(250, 115);  // on Go
    EXPECT_TRUE(Pushed(kGo));
    ui.Move(250, 200);  // off it
    EXPECT_FALSE(Pushed(kGo));
    ui.Move(240, 110);  // back on
    EXPECT_TRUE(Pushed(kGo));
    ui.Move(100, 200);
    ui.Release(100, 200);  // let go off it: no click
    EXPECT_FALSE(Pushed(kGo));
    EXPECT_TRUE(TakeCommands().empty());
    ui.Press(250, 115);
    ui.Move(100, 200);
    ui.Move(250, 115);
    ui.Release(250, 115);  // back on it and let go: a click
    EXPECT_EQ(TakeCommands(), (Commands{{kGo, BN_CLICKED}}));
}

TEST_F(DialogKeys, ArrowsMoveWithinAGroupAndClickItsRadioButtons) {
    ASSERT_EQ(ui.Focus(), Item(kRadioA1));
    ui.Key(VK_DOWN);
    EXPECT_EQ(ui.Focus(), Item(kRadioA2));
    EXPECT_EQ(Checks(), (std::vector<int>{0, 1, 0, 0, 0}));
    ui.Key(VK_RIGHT);
    ui.Key(VK_DOWN);  // round to the first of the group
    EXPECT_EQ(ui.Focus(), Item(kRadioA1));
    ui.Key(VK_UP);  // and back round to the last
    EXPECT_EQ(ui.Focus(), Item(kRadioA3));
    EXPECT_EQ(Checks(), (std::vector<int>{0, 0, 1, 0, 0}));
    // Tab leaves the group for the next tab stop.
    ui.Key(VK_TAB);
    EXPECT_EQ(ui.Focus(), Item(kRadioB1));
    // An edit box keeps its arrows for its caret.
    ui.Key(VK_TAB);
    ASSERT_EQ(ui.Focus(), Item(kEdit));
    ui.Key(VK_RIGHT);
    EXPECT_EQ(ui.Focus(), Item(kEdit));
}

TEST_F(DialogKeys, EnterIsTheFocusedPushButtonOrTheDefaultOne) {
    struct Case {
        int focus;
        int want;
    } cases[] = {
        {kEdit, kDefault},    // not a push button: DM_GETDEFID
        {kRadioB1, kDefault},
        {kGo, kGo},           // a push button with the focus
        {kDefault, kDefault},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focus);
        HWND target = Item(c.focus);
        SendMessage(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
        ui.Idle();
        ASSERT_EQ(ui.Focus(), target);
        TakeCommands();
        ui.Key(VK_RETURN);
        EXPECT_EQ(TakeCommands(), (Commands{{c.want, BN_CLICKED}}));
    }
    EXPECT_EQ(SendMessage(dlg, DM_GETDEFID, 0, 0), MAKELONG(kDefault, DC_HASDEFID));
    // A disabled default button: Enter does nothing.
    EnableWindow(Item(kDefault), FALSE);
    SendMessage(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(kEdit)), TRUE);
    ui.Idle();
    TakeCommands();
    ui.Key(VK_RETURN);
    EXPECT_TRUE(TakeCommands().empty());
    EXPECT_TRUE(ui.Running());
}

TEST_F(DialogKeys, AControlThatWantsEveryKeyGetsThemAndEscapeCancelsElsewhere) {
    SendMessage(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(kGrabber)), TRUE);
    ui.Idle();
    ASSERT_EQ(ui.Focus(), Item(kGrabber));
    for (BYTE vk : {VK_TAB, VK_RETURN, VK_ESCAPE, VK_DOWN}) ui.Key(vk);
    {
        std::lock_guard<std::mutex> lk(g_mutex);
        EXPECT_EQ(g_grabbed, (std::vector<UINT>{VK_TAB, VK_RETURN, VK_ESCAPE, VK_DOWN}));
    }
    EXPECT_EQ(ui.Focus(), Item(kGrabber));
    EXPECT_TRUE(TakeCommands().empty());
    SendMessage(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(kGo)), TRUE);
    ui.Idle();
    ui.Key(VK_ESCAPE);
    ui.Join();
    EXPECT_EQ(result.load(), IDCANCEL);
}

}  // namespace
