/*
 * Exercises the console's window wrappers, property sheets, file dialog and shell helpers by
 * creating them for real and checking what comes out. WrapperTest opens a host window at the
 * screen's origin, and its tests send messages or taps to a wrapper, then read back state, pixels
 * or the commands the host recorded. Modal dialogs are either answered by a reply queued
 * beforehand or started through ui.Start and joined before their result is read. ShellTest starts
 * small recording scripts instead, and compares the arguments they wrote down with the ones that
 * were asked for.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ConsoleResources.h"
#include "ControlWrappers.h"
#include "base/ce_text.h"
#include "kernel/ce_handle.h"
#include "kernel/ce_sync.h"
#include "kernel/ce_system.h"
#include "testing/ce_testing.h"
#include "testing/device_root.h"
#include "test_windows.h"

using namespace talk;

namespace {


// A bitmap file of one colour, 24 bits, bottom-up.
std::string Bitmap(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    // Rows of a bitmap file are padded to a multiple of four bytes: a width of 8 gives 24 bytes
    // with no padding, a width of 5 gives 15 rounded up to 16.
    int stride = (w * 3 + 3) & ~3;
    // The pixels start after the 14-byte file header and the 40-byte info header, which is the 54
    // also stored at offset 10.
    int size = 54 + stride * h;
    std::string f(size_t(size), '\0');
    auto put32 = [&](int at, uint32_t v) { for (int i = 0; i < 4; ++i) f[size_t(at + i)] = char(v >> (8 * i)); };
    f[0] = 'B', f[1] = 'M';
    put32(2, uint32_t(size));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    // Planes and bits per pixel are 16-bit fields; both values fit the low byte, and the high
    // bytes are already zero from the string's fill.
    f[26] = 1, f[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            size_t at = size_t(54 + y * stride + x * 3);
            // A 24-bit bitmap stores its pixels as blue, green, red.
            f[at] = char(b), f[at + 1] = char(g), f[at + 2] = char(r);
        }
    return f;
}

class WrapperTest : public ce::testing::DeviceRoot {
protected:
    void SetUp() override {
        DeviceRoot::SetUp();
        // With the host at 0,0 and no parent, positions inside it are also screen positions, so
        // the tests can use the same numbers for taps and pixels.
        ASSERT_EQ(host.CreateAt(0, 0, nullptr, 0), 1);
        ui.Idle();
    }
    void TearDown() override {
        // The windows go while the device root still stands and while the host member they belong
        // to is still alive.
        DestroyAllWindows();
        DeviceRoot::TearDown();
    }
    ce::testing::Ui ui;
    TestHostWnd host;
};

TEST_F(WrapperTest, StatusBarPartsTextAndBitmaps) {
    Put("art/red.bmp", Bitmap(8, 8, 255, 0, 0));
    CStatusBarWnd bar;
    ASSERT_EQ(bar.Create(&host), 1);
    RECT rc;
    GetWindowRect(bar.GetHwnd(), &rc);
    // The host is 150 high, so a top of 130 means a bar 20 pixels high.
    EXPECT_EQ(rc.top, 130);  // along the bottom of its parent
    EXPECT_EQ(rc.right - rc.left, 300);
    // The list of widths ends at the 0, which is not a part itself, so two parts are made. The -1
    // lets the last part run to the right edge.
    EXPECT_EQ(bar.SetParts(100, -1, 0), 2);
    int edges[4] = {};
    EXPECT_EQ(SendMessage(bar.GetHwnd(), SB_GETPARTS, 4, LPARAM(edges)), 2);
    EXPECT_EQ(edges[0], 100);
    EXPECT_EQ(edges[1], -1);
    // SetParts takes widths while SB_GETPARTS reports right edges: widths of 100 and 50 come back
    // as 100 and 150.
    EXPECT_EQ(bar.SetParts(100, 50, 0), 2);
    SendMessage(bar.GetHwnd(), SB_GETPARTS, 4, LPARAM(edges));
    EXPECT_EQ(edges[1], 150);
    bar.SetParts(100, -1, 0);
    EXPECT_EQ(bar.SetPartText(0, u"Ready", 0), 1);
    WCHAR text[16] = {};
    LRESULT r = SendMessage(bar.GetHwnd(), SB_GETTEXTW, 0, LPARAM(text));
    EXPECT_EQ(std::u16string(text), u"Ready");
    // SB_GETTEXTW returns the text's length in the low word and its drawing style in the high
    // word.
    EXPECT_EQ(HIWORD(r), SBT_NOBORDERS);
    EXPECT_EQ(bar.SetPartBitmap(1, u"\\art\\red.bmp", 1), 1);
    // Setting the same part again must replace its bitmap, not add a second one, so the count
    // below stays at 1.
    EXPECT_EQ(bar.SetPartBitmap(1, u"\\art\\red.bmp", 1), 1);
    EXPECT_EQ(bar.ItemCount(), 1);
    ui.Idle();
    // The part's bitmap, drawn by the wrapper through the parent's WM_DRAWITEM.
    EXPECT_EQ(ui.Pixel(103, 133), 0xFF0000u);
    // Part 0 has no bitmap yet, so a point in it, clear of its text, shows the plain face colour.
    EXPECT_EQ(ui.Pixel(30, 133), ce::window::ToPixel(GetSysColor(COLOR_BTNFACE)));
    // A missing bitmap file draws nothing and breaks nothing.
    EXPECT_EQ(bar.SetPartBitmap(0, u"\\art\\absent.bmp", 1), 1);
    ui.Idle();
    bar.Clear();
    EXPECT_EQ(bar.ItemCount(), 0);
}

TEST_F(WrapperTest, ToolbarButtonsClickAndFollowTheirState) {
    CToolBarWnd tools;
    // The buttons are added before the window exists; the count of 3 after Create shows that they
    // were kept and handed over, the separator included.
    tools.AddButton(0, 501, TBSTATE_ENABLED, TBSTYLE_BUTTON);
    tools.AddButton(0, 0, 0, TBSTYLE_SEP);
    tools.AddButton(1, 502, TBSTATE_ENABLED, TBSTYLE_CHECK);
    ASSERT_EQ(tools.Create(77, host.GetHwnd()), 1);
    // The mask keeps the top four style bits and the border bit. 0x50800000 is child, visible and
    // border, so the popup bit must be clear.
    EXPECT_EQ(GetWindowLong(tools.GetHwnd(), GWL_STYLE) & 0xF0800000, 0x50800000);
    EXPECT_EQ(SendMessage(tools.GetHwnd(), TB_BUTTONCOUNT, 0, 0), 3);
    ui.Idle();
    RECT first, third;
    SendMessage(tools.GetHwnd(), TB_GETITEMRECT, 0, LPARAM(&first));
    SendMessage(tools.GetHwnd(), TB_GETITEMRECT, 2, LPARAM(&third));
    // The separator at index 1 takes 8 pixels between the two real buttons.
    EXPECT_EQ(third.left, first.right + 8);
    ui.Tap(first.left + 5, first.top + 5);
    ui.Tap(third.left + 5, third.top + 5);
    EXPECT_EQ(host.commands, (std::vector<int>{501, 502}));
    // The tap on a check button does two things: it sends the command and it turns the check on.
    EXPECT_EQ(SendMessage(tools.GetHwnd(), TB_ISBUTTONCHECKED, 502, 0), 1);
    // Disabled: a tap does nothing until the button is enabled again.
    tools.SendButtonMessage(TB_ENABLEBUTTON, 501, 0);
    ui.Tap(first.left + 5, first.top + 5);
    EXPECT_EQ(host.commands.size(), 2u);
    EXPECT_EQ(tools.EnableButton(501), 1);
    ui.Tap(first.left + 5, first.top + 5);
    EXPECT_EQ(host.commands.size(), 3u);
    EXPECT_EQ(tools.SetIndeterminate(502), 1);
    EXPECT_EQ(SendMessage(tools.GetHwnd(), TB_ISBUTTONINDETERMINATE, 502, 0), 1);
    // An id that no button carries gives 0, where the known ids above gave 1.
    EXPECT_EQ(tools.EnableButton(999), 0);
    // A press dragged off the button is no click.
    ui.Press(first.left + 5, first.top + 5);
    ui.Move(200, 100);
    ui.Release(200, 100);
    // The count is still 3: the button was pressed at its own place but released at 200,100,
    // outside it.
    EXPECT_EQ(host.commands.size(), 3u);
}

// Records each scroll position it is told of, so that a test can count the single steps behind one
// message.
struct View : CScrollViewWnd {
    const WCHAR* GetClassName() override { return u"TalkScrollView"; }
    void OnScrolled(int x, int y) override { seen.push_back({x, y}); }
    std::vector<std::pair<int, int>> seen;
};

TEST_F(WrapperTest, ScrollViewLinesPagesAndTheWheel) {
    View v;
    ASSERT_EQ(v.Create(&host, 10, 20, 0, 0), 1);
    EXPECT_TRUE(GetWindowLong(v.GetHwnd(), GWL_STYLE) & WS_VSCROLL);
    EXPECT_TRUE(GetWindowLong(v.GetHwnd(), GWL_STYLE) & WS_HSCROLL);
    EXPECT_EQ(v.m_scroll.m_wheelStep, 40);  // 120 / 3 wheel lines
    HWND h = v.GetHwnd();
    SendMessage(h, WM_HSCROLL, 0, 0);  // left at 0 stays at 0
    EXPECT_EQ(v.m_scroll.m_x, 0);
    // The low word 5 is a thumb drag and the high word is the position dragged to.
    SendMessage(h, WM_HSCROLL, MAKEWPARAM(5, 9), 0);
    EXPECT_EQ(v.m_scroll.m_x, 9);
    // Code 1 is one line to the right: the first goes from 9 to 10, the second would be 11 and is
    // held at 10.
    SendMessage(h, WM_HSCROLL, 1, 0);
    SendMessage(h, WM_HSCROLL, 1, 0);  // right at the maximum stays there
    EXPECT_EQ(v.m_scroll.m_x, 10);
    // Code 3 is a page down. Two of them lead from 0 to 10, so a page is 5 here.
    SendMessage(h, WM_VSCROLL, 3, 0);
    SendMessage(h, WM_VSCROLL, 3, 0);
    EXPECT_EQ(v.m_scroll.m_y, 10);
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
    // The scroll bar keeps a position of its own, which has to follow m_y.
    GetScrollInfo(h, SB_VERT, &si);
    EXPECT_EQ(si.nPos, 10);
    // Forgets the steps so far, so that the size checked below counts the wheel's steps alone.
    v.seen.clear();
    SendMessage(h, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(v.m_scroll.m_y, 7);  // three lines up
    EXPECT_EQ(v.seen.size(), 3u);
    // Two half notches must add up to a whole one. At 40 for a line the first 60 moves one line
    // and leaves 20, which with the second 60 makes 80, two more lines. Were the remainder
    // dropped, the position would end at 9 instead of 10.
    SendMessage(h, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-60)), 0);
    SendMessage(h, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-60)), 0);
    EXPECT_EQ(v.m_scroll.m_y, 10);
}

struct Rows : CRowListWnd {
    const WCHAR* GetClassName() override { return u"TalkRowList"; }
    DWORD GetStyle() override { return DWORD(WS_POPUP); }
    int GetWidth() override { return 200; }
    int GetHeight() override { return 120; }
    void OnPaint(HDC dc) override { PaintRows(dc, 0x00060004, 4); }
};

TEST_F(WrapperTest, RowListInvertsTheSelectedRow) {
    Rows rows;
    // The list stands at 250,50 and is 200 wide, so x = 300 lies inside it; the middle of row i is
    // at y = 50 + i * cell + cell / 2.
    ASSERT_EQ(rows.CreateAt(250, 50, nullptr, 0), 1);
    ui.Idle();
    int cell = rows.GetCellHeight();
    uint32_t before = ui.Pixel(300, 50 + cell + cell / 2);
    EXPECT_EQ(before, 0xFFFFFFu);
    ui.Tap(300, 50 + cell + cell / 2);
    EXPECT_EQ(rows.m_selected, 1);
    EXPECT_EQ(ui.Pixel(300, 50 + cell + cell / 2), 0x000000u);
    ui.Tap(300, 50 + 2 * cell + cell / 2);
    EXPECT_EQ(rows.m_selected, 2);
    // The row selected before has to be painted white again, not just the new one inverted.
    EXPECT_EQ(ui.Pixel(300, 50 + cell + cell / 2), 0xFFFFFFu);
    EXPECT_EQ(ui.Pixel(300, 50 + 2 * cell + cell / 2), 0x000000u);
}

// ---- property sheets -------------------------------------------------------------
struct Page : CPropertyPageDialog {
    // The notifications in the order they came; an empty list means that the page was never made.
    std::vector<UINT> codes;
    // The notification this page answers with 1. The default 0 matches none of the codes used
    // here, so nothing is refused.
    UINT refuse = 0;
    int OnNotify(UINT code) override {
        codes.push_back(code);
        return code == refuse ? 1 : 0;
    }
};

TEST_F(WrapperTest, PropertySheetPassesRecordsOnlyWithThePageFlag) {
    for (DWORD flags : {DWORD(0), DWORD(PSH_PROPSHEETPAGE), DWORD(PSH_WIZARD)}) {
        Page a, b;
        CPropertySheetPages sheet;
        sheet.AddPage(&a, kPageSource, u"Source");
        sheet.AddPage(&b, kPageOutput, u"Output");
        // Run returns only when the sheet has ended, so the closing button is queued first. A
        // wizard is closed by Finish, a plain sheet by OK, and the last notification differs
        // accordingly.
        ui.AnswerDialogs({(flags & PSH_WIZARD) ? IDC_PS_FINISH : IDOK});
        EXPECT_EQ(sheet.Run(host.GetHwnd(), u"Tools", flags, 0, nullptr), 1) << flags;
        EXPECT_EQ(sheet.LastResult(), 1);
        ASSERT_FALSE(a.codes.empty());
        EXPECT_EQ(a.codes.front(), PSN_SETACTIVE);
        EXPECT_EQ(a.codes.back(), (flags & PSH_WIZARD) ? PSN_WIZFINISH : PSN_APPLY);
        EXPECT_TRUE(b.codes.empty());  // a page never shown is never made
        // The list of live dialogs must be empty after each round, or an ended page would still be
        // given messages.
        EXPECT_EQ(LiveDialogs().GetCount(), 0);
    }
    // A template the library does not hold: the sheet cannot run.
    Page c;
    CPropertySheetPages bad;
    bad.AddPage(&c, 999, u"None");
    EXPECT_EQ(bad.Run(host.GetHwnd(), u"Tools", 0, 0, nullptr), 0);
}

TEST_F(WrapperTest, WizardGoesPageByPage) {
    Page a, b;
    CPropertySheetPages sheet;
    sheet.AddPage(&a, kPageSource, u"Source");
    sheet.AddPage(&b, kPageOutput, u"Output");
    int ran = -1;
    // RunWizard is modal, so it runs through Start while the test works its buttons; ran holds its
    // result only after Join.
    ui.Start([&] { ran = sheet.RunWizard(nullptr, u"Copy", 0, nullptr); });
    HWND top = ui.TopWindow();
    ASSERT_NE(top, nullptr);
    // The first page may keep the wizard on it.
    a.refuse = PSN_KILLACTIVE;
    // PSN_KILLACTIVE is sent to the page being left, and a nonzero answer keeps it in front. Page
    // b is therefore not even created.
    SendMessage(top, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
    EXPECT_TRUE(b.codes.empty());
    a.refuse = 0;
    // Next, by a tap on its button.
    HWND next = GetDlgItem(top, IDC_PS_NEXT);
    RECT nr;
    GetWindowRect(next, &nr);
    ui.Tap(nr.left + 5, nr.top + 5);
    ASSERT_FALSE(b.codes.empty());
    EXPECT_EQ(b.codes.front(), PSN_SETACTIVE);
    EXPECT_FALSE(IsWindowVisible(next));  // the last page shows Finish
    SendMessage(top, PSM_PRESSBUTTON, PSBTN_FINISH, 0);
    ui.Join();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(sheet.LastResult(), 1);
    EXPECT_EQ(b.codes.back(), PSN_WIZFINISH);
}

// ---- file dialog --------------------------------------------------------------------
TEST_F(WrapperTest, OpenFileDialogListsChoosesAndRefuses) {
    // The differing case of the endings and the .dat file test the filter: both .txt files must be
    // listed and c.dat must not.
    Put("f/a.txt", "a");
    Put("f/b.TXT", "b");
    Put("f/c.dat", "c");
    std::filesystem::create_directories(Host("f/sub"));
    // The buffer works both ways: it names the folder to start in and receives the chosen path.
    WCHAR out[260] = u"\\f\\";
    int r = -1;
    ui.Start([&] { r = AskOpenTextFile(nullptr, out, 260); });
    HWND dlg = ui.TopWindow();
    HWND list = GetDlgItem(dlg, IDC_OFN_LIST);
    ASSERT_NE(list, nullptr);
    std::vector<std::u16string> items;
    for (int i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
        WCHAR t[64] = {};
        SendMessage(list, LB_GETTEXT, WPARAM(i), LPARAM(t));
        items.push_back(t);
    }
    // The parent entry comes first, then folders in brackets, then the matching files.
    EXPECT_EQ(items, (std::vector<std::u16string>{u"..", u"[sub]", u"a.txt", u"b.TXT"}));
    // A name that climbs out is refused; a missing file too; both say so.
    SetDlgItemText(dlg, IDC_OFN_NAME, u"..\\f\\a.txt");
    SendMessage(dlg, WM_COMMAND, IDOK, 0);
    SetDlgItemText(dlg, IDC_OFN_NAME, u"none.txt");
    SendMessage(dlg, WM_COMMAND, IDOK, 0);
    ASSERT_EQ(ui.MessageBoxes().size(), 2u);
    EXPECT_NE(ui.MessageBoxes()[0].text.find(u"not valid"), std::u16string::npos);
    EXPECT_NE(ui.MessageBoxes()[1].text.find(u"File not found."), std::u16string::npos);
    // A refused name leaves the dialog open, so the next name can be tried in the same one.
    EXPECT_TRUE(ui.Running());
    SetDlgItemText(dlg, IDC_OFN_NAME, u"b.TXT");
    HWND ok = GetDlgItem(dlg, IDOK);
    RECT okr;
    GetWindowRect(ok, &okr);
    ui.Tap(okr.left + 5, okr.top + 5);
    ui.Join();
    EXPECT_EQ(r, 1);
    EXPECT_EQ(std::u16string(out), u"\\f\\b.TXT");

    // The dialog never writes past the size it is told.
    WCHAR small[6] = {};
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFile = small;
    ofn.nMaxFile = 6;
    ofn.lpstrInitialDir = u"\\f";
    ofn.Flags = OFN_FILEMUSTEXIST;
    // Starts as TRUE, so that the FALSE expected below can only come from the call.
    BOOL got = TRUE;
    ui.Start([&] { got = GetOpenFileNameW(&ofn); });
    dlg = ui.TopWindow();
    SetDlgItemText(dlg, IDC_OFN_NAME, u"a.txt");
    SendMessage(dlg, WM_COMMAND, IDOK, 0);
    ui.Join();
    EXPECT_FALSE(got);
    EXPECT_EQ(CommDlgExtendedError(), DWORD(FNERR_BUFFERTOOSMALL));
    // On a buffer too small the first element receives the size needed: the path has 8 characters
    // and its terminator makes 9, more than the 6 given.
    EXPECT_EQ(small[0], WCHAR(std::u16string(u"\\f\\a.txt").size() + 1));
    EXPECT_EQ(small[1], 0);
}

// ---- shell start -------------------------------------------------------------------
class ShellTest : public ce::testing::DeviceRoot {
protected:
    // A host program that writes its arguments, one a line, to a file.
    std::string Recorder(const std::string& name) {
        std::string path = Host(name);
        // printf repeats its format for each argument, so an argument split in two would show as
        // two lines. The temporary stream closes at the end of the statement, so the script is
        // complete before it is started.
        std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << Host(name + ".out") << "\"\n";
        chmod(path.c_str(), 0755);
        return path;
    }
    // Starts through the shell and waits for the started program to end.
    bool Run(const char16_t* target, const char16_t* params, const char16_t* verb = nullptr) {
        SHELLEXECUTEINFO info{};
        info.cbSize = sizeof info;
        // Without this flag hProcess is not filled in, and there would be nothing to wait for. The
        // handle then belongs to the caller, who closes it.
        info.fMask = SEE_MASK_NOCLOSEPROCESS;
        info.lpVerb = verb;
        info.lpFile = target;
        info.lpParameters = params;
        if (!ShellExecuteEx(&info)) return false;
        // The recorder's output is complete only once the program has ended, and the tests read it
        // straight after Run.
        WaitForSingleObject(info.hProcess, INFINITE);
        CloseHandle(info.hProcess);
        return true;
    }
    void TearDown() override {
        // Environment variables belong to the whole process and would reach the tests that follow.
        for (const char* v : {"CE_BROWSER", "CE_OPENTXT", "CE_OPEN", "CE_EDITOR"}) unsetenv(v);
        DeviceRoot::TearDown();
    }
};

TEST_F(ShellTest, TargetsGoAsSingleArgumentsWithoutAShell) {
    setenv("CE_BROWSER", Recorder("browser").c_str(), 1);
    // A shell would cut the address at the & and run $(x); the recorded line must equal the
    // address.
    EXPECT_TRUE(Run(u"https://example.org/a?b=1&c=$(x)", nullptr));
    EXPECT_EQ(Get("browser.out"), "https://example.org/a?b=1&c=$(x)\n");
    // A document with shell characters in its name reaches its opener whole.
    setenv("CE_OPENTXT", Recorder("opener").c_str(), 1);
    Put("docs/a b;touch pwned.txt", "x");
    EXPECT_TRUE(Run(u"\\docs\\a b;touch pwned.txt", nullptr));
    EXPECT_EQ(Get("opener.out"), Host("docs/a b;touch pwned.txt") + "\n");
    // This file would exist if the part of the name after the semicolon had been run as a command.
    EXPECT_FALSE(std::filesystem::exists(Host("pwned")));
    setenv("CE_EDITOR", Recorder("editor").c_str(), 1);
    EXPECT_TRUE(Run(u"\\docs\\a b;touch pwned.txt", nullptr, u"edit"));
    EXPECT_EQ(Get("editor.out"), Host("docs/a b;touch pwned.txt") + "\n");
    // A program gets its parameters as arguments.
    Recorder("tool");
    // Quotes group words and are removed; the semicolon is an ordinary character. Three arguments
    // arrive.
    EXPECT_TRUE(Run(u"\\tool", u"one \"two three\" ;ls"));
    EXPECT_EQ(Get("tool.out"), "one\ntwo three\n;ls\n");
}

TEST_F(ShellTest, OnlyWebAddressesGoToTheBrowser) {
    setenv("CE_BROWSER", Recorder("browser").c_str(), 1);
    WCHAR msg[200];
    EXPECT_EQ(StartDocument(u"", u"javascript:alert(1)", nullptr, msg, 200), 0);
    EXPECT_EQ(std::u16string(msg), u"javascript:alert(1) - No application is associated with the specified file for "
                                   u"this operation.");
    EXPECT_EQ(StartDocument(u"", u"file:///etc/passwd", nullptr, msg, 200), 0);
    // An address with a blank in it is refused even though it begins with http.
    EXPECT_EQ(StartDocument(u"", u"http://a b", nullptr, msg, 200), 0);
    // The recorder writes its file whenever it runs, so a missing file shows that the browser was
    // not started for any of the three.
    EXPECT_FALSE(std::filesystem::exists(Host("browser.out")));
    // A missing browser: the message of the browser form, cut to its buffer.
    setenv("CE_BROWSER", "/nonexistent/browser", 1);
    EXPECT_EQ(StartDocument(u"Help: ", u"http://example.org", nullptr, msg, 200), 0);
    EXPECT_EQ(std::u16string(msg), u"[Browser] --Help: http://example.org - The system cannot find the file specified.");
    WCHAR tiny[8];
    EXPECT_EQ(StartDocument(u"", u"\\absent.txt", nullptr, tiny, 8), 0);
    // Eight elements hold seven characters and the terminator, which is just the name without its
    // extension.
    EXPECT_EQ(std::u16string(tiny), u"\\absent");
    WCHAR def[8] = u"x";
    SetDefaultText(def, 8, u"default");
    // Text already there is kept; the default goes in only when the buffer is empty, and is cut to
    // seven characters as well.
    EXPECT_EQ(std::u16string(def), u"x");
    def[0] = 0;
    SetDefaultText(def, 8, u"default text");
    EXPECT_EQ(std::u16string(def), u"default");
}

}  // namespace
