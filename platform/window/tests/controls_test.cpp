// Standard controls, dialog focus moves, property sheets, DIB sections,
// injected pointer input, input scripts and the application object of a
// shared library.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

#include "afx.h"
#include "display/ce_display.h"
#include "testing/ce_testing.h"

// Checks controls, dialogs, drawing and input by driving them as a program or user would: through
// calls, messages, and taps at screen coordinates. All but the application test begin with a
// ce::testing::Ui, whose Idle is called before results that depend on queued work are read. Window
// procedures report what they receive through file-level pointers or a static vector; a test
// points them at its own locals first and resets them before it destroys the window.
extern "C" CWinApp* LibraryAppObject();
extern "C" HINSTANCE LibraryModule();

namespace {

TEST(Application, LibraryObjectKeepsItsInstanceAndLeavesTheProgramsApp) {
    CWinApp* lib = LibraryAppObject();
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(lib->m_hInstance, LibraryModule());
    // GetModuleHandle(nullptr) is the program's own module, so the library's object must hold a
    // different handle.
    EXPECT_NE(lib->m_hInstance, GetModuleHandle(nullptr));
    // The program's object (in window_test.cpp) answers AfxGetApp.
    ASSERT_NE(AfxGetApp(), nullptr);
    EXPECT_NE(AfxGetApp(), lib);
    EXPECT_EQ(AfxGetApp()->m_hInstance, GetModuleHandle(nullptr));
    EXPECT_EQ(AfxGetInstanceHandle(), GetModuleHandle(nullptr));
}

struct Notes {
    std::vector<std::pair<int, int>> cmds;  // (id, code)
};
Notes* g_notes = nullptr;

LRESULT ParentProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // WM_COMMAND packs the control's id in the low word of wParam and the notification code in the
    // high word. With g_notes null nothing is recorded.
    if (msg == WM_COMMAND && g_notes) g_notes->cmds.push_back({LOWORD(wp), HIWORD(wp)});
    return DefWindowProc(h, msg, wp, lp);
}

// Registers the class on the first call only, as a second registration under the same name would
// fail. The window sits at 0,0 without a frame, so child rectangles can be used directly as tap
// positions. The caller destroys it.
HWND Parent() {
    static bool reg = false;
    if (!reg) {
        WNDCLASS wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = u"ControlsParent";
        RegisterClass(&wc);
        reg = true;
    }
    return CreateWindowEx(0, u"ControlsParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 234, nullptr, nullptr, nullptr,
                          nullptr);
}

TEST(Controls, ListComboAndProgress) {
    ce::testing::Ui ui;
    Notes notes;
    g_notes = &notes;
    HWND p = Parent();
    CListBox list;
    list.Create(WS_VISIBLE | LBS_NOTIFY, RECT{10, 10, 200, 150}, CWnd::FromHandle(p), 1067);
    EXPECT_EQ(list.AddString(u"Begin Search GPS....."), 0);
    EXPECT_EQ(list.AddString(u"BaudRate = 4800 "), 1);
    // Inserting at 0 moves the other two strings to indexes 1 and 2, which the checks below rely
    // on.
    EXPECT_EQ(list.InsertString(0, u"first"), 0);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetCurSel(), LB_ERR);
    // Three strings have indexes 0 to 2, so 3 is refused.
    EXPECT_EQ(list.SetCurSel(3), LB_ERR);
    list.SetCurSel(2);
    CString t;
    list.GetText(2, t);
    EXPECT_EQ(t, CString(u"BaudRate = 4800 "));
    // Starting at -1 searches from the top; the match is on the beginning of the string and
    // ignores case.
    EXPECT_EQ(list.FindString(-1, u"begin"), 1);
    // A tap on the first row selects it and tells the parent.
    ui.Idle();
    ui.Tap(20, 14);
    EXPECT_EQ(list.GetCurSel(), 0);
    ASSERT_FALSE(notes.cmds.empty());
    EXPECT_EQ(notes.cmds.back(), std::make_pair(1067, LBN_SELCHANGE));

    CComboBox combo;
    combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST, RECT{250, 10, 400, 34}, CWnd::FromHandle(p), 1070);
    for (auto s : {u"1200", u"2400", u"4800", u"9600"}) combo.AddString(s);
    combo.SetCurSel(2);
    CString cur;
    combo.GetWindowText(cur);
    EXPECT_EQ(cur, CString(u"4800"));
    // Tapped, the list drops down over everything; a tap on an entry picks it.
    ui.Tap(300, 20);
    HWND drop = ui.TopWindow();
    // The dropped list is a top-level window of its own, not a child of the parent.
    ASSERT_NE(drop, p);
    RECT dr;
    GetWindowRect(drop, &dr);
    TEXTMETRIC tm{};
    HDC dc = GetDC(drop);
    GetTextMetrics(dc, &tm);
    ReleaseDC(drop, dc);
    int rowH = tm.tmHeight + 2;
    notes.cmds.clear();
    // Skips one pixel at the top edge and three whole rows, then aims at the middle of entry 3,
    // "9600". With a text height of 14, rowH is 16 and the offset is 1 + 48 + 8 = 57.
    ui.Tap(dr.left + 10, dr.top + 1 + 3 * rowH + rowH / 2);
    EXPECT_EQ(combo.GetCurSel(), 3);
    EXPECT_FALSE(IsWindow(drop));
    // Comparing the whole list, cleared before the tap, proves that exactly one notification was
    // sent.
    EXPECT_EQ(notes.cmds, (std::vector<std::pair<int, int>>{{1070, CBN_SELCHANGE}}));

    CProgressCtrl bar;
    bar.Create(WS_VISIBLE, RECT{10, 200, 210, 220}, CWnd::FromHandle(p), 1089);
    bar.SetRange(1, 10);
    // SetPos returns the previous position: 1, the low end of the range, then 4. The 40 is cut to
    // the upper limit of 10.
    EXPECT_EQ(bar.SetPos(4), 1);
    EXPECT_EQ(bar.SetPos(40), 4);
    EXPECT_EQ(bar.GetPos(), 10);
    ui.Idle();
    // This point is 190 pixels into a bar 200 wide, so a bar still at 4 would not reach it.
    EXPECT_EQ(ui.Color(200, 210), RGB(0, 0, 128));  // filled to the end
    // notes is a local, so the procedure must stop using it before it goes out of scope.
    g_notes = nullptr;
    DestroyWindow(p);
}

const CE_DLGITEM kFormItems[] = {
    {u"EDIT", u"one", WS_VISIBLE | WS_TABSTOP, 10, 10, 100, 24, 1101, 0},
    {u"EDIT", u"two", WS_VISIBLE | WS_TABSTOP, 10, 40, 100, 24, 1102, 0},
    {u"BUTTON", u"OK", WS_VISIBLE | WS_TABSTOP, 10, 80, 60, 24, IDOK, 0},
};
// The 3 is the number of entries in kFormItems and must change with it.
const CE_DLGTEMPLATE kForm{700, u"form", WS_POPUP | WS_VISIBLE, 0, 0, 480, 234, kFormItems, 3, 0};

TEST(Dialog, NextDialogControlMovesFocusAndSelectsTheText) {
    ce::testing::Ui ui;
    CDialog dlg(&kForm);
    ASSERT_TRUE(dlg.CreateIndirect(&kForm));
    ui.Idle();
    HWND one = GetDlgItem(dlg.m_hWnd, 1101), two = GetDlgItem(dlg.m_hWnd, 1102);
    EXPECT_EQ(GetFocus(), one);
    dlg.NextDlgCtrl();
    EXPECT_EQ(GetFocus(), two);
    // EM_GETSEL returns the start in the low word and the end in the high word: 0 to 3 is all of
    // "two".
    EXPECT_EQ(SendMessage(two, EM_GETSEL, 0, 0), MAKELONG(0, 3));
    dlg.PrevDlgCtrl();
    EXPECT_EQ(GetFocus(), one);
    // With TRUE as lParam, wParam is the handle of the control to focus rather than a direction.
    SendMessage(dlg.m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg.m_hWnd, IDOK)), TRUE);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg.m_hWnd, IDOK));
    dlg.DestroyWindow();
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

// Counts how often the sheet activates and applies the page. Both overrides return TRUE, which
// accepts the step.
class CountingPage : public CPropertyPage {
public:
    explicit CountingPage(const CE_DLGTEMPLATE* t) : CPropertyPage(t) {}
    int active = 0, applied = 0;
    BOOL OnSetActive() override { return ++active, TRUE; }
    BOOL OnApply() override { return ++applied, TRUE; }
};
const CE_DLGITEM kPageItems[] = {{u"LISTBOX", u"", WS_VISIBLE, 10, 10, 200, 100, 1067, 0}};
const CE_DLGTEMPLATE kPage1{233, u"GPS SETUP", WS_CHILD, 0, 0, 480, 180, kPageItems, 1, 0};
const CE_DLGTEMPLATE kPage2{234, u"OTHER", WS_CHILD, 0, 0, 480, 180, nullptr, 0, 0};

TEST(Dialog, PropertySheetSwitchesPagesAndApplies) {
    ce::testing::Ui ui;
    CountingPage a(&kPage1), b(&kPage2);
    CPropertySheet sheet(u"Settings");
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    std::atomic<INT_PTR> r{0};
    // DoModal doesn't return until the sheet closes, so Start runs it while the test goes on
    // tapping. The result is shared between the two, hence the atomic.
    ui.Start([&] { r = sheet.DoModal(); });
    EXPECT_EQ(a.active, 1);
    EXPECT_TRUE(IsWindowVisible(a.m_hWnd));
    EXPECT_NE(GetDlgItem(a.m_hWnd, 1067), nullptr);
    ui.Tap(360, 10);  // the second tab
    EXPECT_EQ(b.active, 1);
    EXPECT_FALSE(IsWindowVisible(a.m_hWnd));
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    RECT ok;
    GetWindowRect(GetDlgItem(sheet.m_hWnd, IDOK), &ok);
    ui.Tap(ok.left + 5, ok.top + 5);
    // Join waits for the lambda to store DoModal's result; r must not be checked earlier.
    ui.Join();
    EXPECT_EQ(r.load(), IDOK);
    // OK applies both pages, including the first one, which is hidden by now.
    EXPECT_EQ(a.applied, 1);
    EXPECT_EQ(b.applied, 1);
}

TEST(Gdi, EightBitDibSectionWithItsColourTable) {
    ce::testing::Ui ui;
    // BITMAPINFO declares room for just one colour, so this struct places a full 256-entry table
    // straight after the header.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[256];
    } bmi{};
    // 8 pixels wide, 4 rows top-down (the minus sign), 8 bits each, with 2 colours in use.
    bmi.h = {40, 8, -4, 1, 8, BI_RGB, 0, 0, 0, 2, 0};
    bmi.colors[0] = {0, 0, 0, 0};
    bmi.colors[1] = {0x80, 0x80, 0x00, 0};  // teal, as blue-green-red
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&bmi), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    ASSERT_NE(bits, nullptr);
    auto* p = static_cast<uint8_t*>(bits);
    // A row of 8 bytes is already a multiple of 4 and has no padding, so row 2 starts at byte 16
    // and this is byte 19.
    p[8 * 2 + 3] = 1;  // row 2, column 3 (top-down)
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, dib);
    EXPECT_EQ(GetPixel(mem, 3, 2), RGB(0, 128, 128));
    EXPECT_EQ(GetPixel(mem, 2, 2), RGB(0, 0, 0));
    HDC screen = GetDC(nullptr);
    BitBlt(screen, 100, 100, 8, 4, mem, 0, 0, SRCCOPY);
    // The blit's origin of 100,100 moves pixel 3,2 to 103,102.
    EXPECT_EQ(ui.Color(103, 102), RGB(0, 128, 128));
    // Drawing into the section writes its indexes.
    SetPixel(mem, 5, 0, RGB(0, 120, 130));
    // The colour drawn isn't in the table, so the nearest entry is taken: teal is off by 8 and 2,
    // black by 120 and 130.
    EXPECT_EQ(p[5], 1);
    ReleaseDC(nullptr, screen);
    // A bitmap has to be out of the device context before it is deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(dib);
}

TEST(Input, MouseEventsAndScriptLines) {
    ce::testing::Ui ui;
    // Static because a lambda used as a window procedure can't capture locals; it is cleared since
    // it outlives a single run of the test.
    static std::vector<std::pair<UINT, POINT>> seen;
    seen.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP || msg == WM_MOUSEMOVE || msg == WM_KEYDOWN)
            seen.push_back({msg, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}});
        return DefWindowProc(h, msg, wp, lp);
    };
    wc.lpszClassName = u"InputTarget";
    RegisterClass(&wc);
    HWND w = CreateWindowEx(0, u"InputTarget", u"", WS_POPUP | WS_VISIBLE, 100, 50, 200, 100, nullptr, nullptr,
                            nullptr, nullptr);
    ui.Idle();
    // The window starts at 100,50, so this point is 50,20 in client coordinates.
    SetCursorPos(150, 70);
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
    // Without MOUSEEVENTF_ABSOLUTE the values are relative: the pointer goes to 160,75, which is
    // 60,25 in the client area.
    mouse_event(MOUSEEVENTF_MOVE, 10, 5, 0, 0);
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
    ui.Idle();
    // Down, move and up; the SetCursorPos before them adds no message.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].first, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(seen[0].second.x, 50);  // client coordinates
    EXPECT_EQ(seen[0].second.y, 20);
    EXPECT_EQ(seen[2].second.x, 60);
    EXPECT_EQ(seen[2].second.y, 25);
    seen.clear();
    EXPECT_TRUE(ce::display::RunScriptLine("tap 110 60"));
    EXPECT_TRUE(ce::display::RunScriptLine("key 0x25"));
    // A comment line counts as success but injects nothing. The two lines after it, a tap short of
    // a coordinate and an unknown command, are refused.
    EXPECT_TRUE(ce::display::RunScriptLine("# a comment"));
    EXPECT_FALSE(ce::display::RunScriptLine("tap 1"));
    EXPECT_FALSE(ce::display::RunScriptLine("jump 1 2"));
    std::string shot = ::testing::TempDir() + "script_shot.png";
    EXPECT_TRUE(ce::display::RunScriptLine("shot " + shot));
    ui.Idle();
    // Two messages from the tap and one from the key, so the refused lines injected nothing.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].first, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(seen[0].second.x, 10);
    EXPECT_EQ(seen[2].first, static_cast<UINT>(WM_KEYDOWN));
    FILE* f = std::fopen(shot.c_str(), "rb");
    EXPECT_NE(f, nullptr);
    if (f) std::fclose(f);
    std::remove(shot.c_str());
    DestroyWindow(w);
}

// An owner-drawn button is told whether it is pressed, has the focus or is
// disabled, and is drawn again whenever one of them changes.
std::vector<UINT>* g_drawStates = nullptr;
// Records the state of each draw request for the test to read. The expectations in here run on
// every request, so a wrong type, id or action fails whichever step caused it.
LRESULT OwnerProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DRAWITEM && g_drawStates) {
        auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
        EXPECT_EQ(di->CtlType, static_cast<UINT>(ODT_BUTTON));
        EXPECT_EQ(di->CtlID, 42u);
        EXPECT_EQ(di->itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
        g_drawStates->push_back(di->itemState);
        return TRUE;
    }
    return DefWindowProc(h, msg, wp, lp);
}

TEST(Controls, OwnerDrawButtonStates) {
    ce::testing::Ui ui;
    std::vector<UINT> states;
    g_drawStates = &states;
    WNDCLASS wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = u"OwnerParent";
    RegisterClass(&wc);
    HWND p = CreateWindowEx(0, u"OwnerParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 234, nullptr, nullptr, nullptr,
                            nullptr);
    // For a child window the menu argument carries the control id, which comes back as CtlID.
    HWND b = CreateWindowEx(0, u"BUTTON", u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 100, 100, 60, 40, p,
                            reinterpret_cast<HMENU>(42), nullptr, nullptr);
    HWND other = CreateWindowEx(0, u"BUTTON", u"x", WS_CHILD | WS_VISIBLE, 200, 100, 60, 40, p,
                                reinterpret_cast<HMENU>(43), nullptr, nullptr);
    ui.Idle();
    // 0xFFFF means nothing was drawn yet and equals none of the states expected below.
    auto last = [&] { return states.empty() ? 0xFFFFu : states.back(); };
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(last(), 0u);
    SetFocus(b);
    ui.Idle();
    EXPECT_EQ(last(), static_cast<UINT>(ODS_FOCUS));
    ui.Press(120, 120);
    EXPECT_EQ(last(), static_cast<UINT>(ODS_SELECTED | ODS_FOCUS));
    ui.Release(120, 120);
    EXPECT_EQ(last(), static_cast<UINT>(ODS_FOCUS));
    // Moving the focus to the second button forces a redraw without ODS_FOCUS.
    SetFocus(other);
    ui.Idle();
    EXPECT_EQ(last(), 0u);
    EnableWindow(b, FALSE);
    ui.Idle();
    EXPECT_EQ(last(), static_cast<UINT>(ODS_DISABLED));
    // A tap on a disabled button reaches nothing: it stays as it is.
    size_t drawn = states.size();
    ui.Press(120, 120);
    ui.Release(120, 120);
    // The count is compared because a needless redraw would repeat the same state and go unnoticed
    // by last().
    EXPECT_EQ(states.size(), drawn);
    EnableWindow(b, TRUE);
    ui.Idle();
    EXPECT_EQ(last(), 0u);
    g_drawStates = nullptr;
    DestroyWindow(p);
}

}  // namespace
