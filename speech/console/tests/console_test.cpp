/*
 * Runs the button, the text console, the progress bars, the dialogs and the drawing helpers
 * against a simulated screen and checks window state, painted pixels and written files. Input and
 * time come from the test: taps and key messages are posted, and code that blocks in a message
 * loop is started through ui.Start while the test advances the clock and then joins it. The
 * console tests put host files such as c/t.txt under a device root and open them by device paths
 * such as \c\t.txt. A small console subclass records each line handed to it, so the results of a
 * read can be compared directly.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ConsoleMessage.h"
#include "ConsoleResources.h"
#include "DialogBase.h"
#include "DrawButton.h"
#include "GdiHelpers.h"
#include "Progress.h"
#include "TextView.h"
#include "base/ce_text.h"
#include "testing/ce_testing.h"
#include "testing/device_root.h"
#include "test_windows.h"

using namespace talk;

namespace {


// Gives each test one button with id 7 that covers x 20 to 119 and y 20 to 59 of its owner. The
// mouse positions in the tests are chosen against these bounds.
class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs with a
        // button that has no owner window.
        ASSERT_EQ(owner.CreateAt(0, 0, nullptr, 0), 1);
        button.Create(u"OK", 7, 20, 20, 100, 40, &owner);
        // The click test reads pixel colours as its first step, so the windows must get their
        // chance to paint here.
        ui.Idle();
    }
    // TearDown runs before the fixture's members are destroyed, so the windows go while owner and
    // button still exist.
    void TearDown() override { DestroyAllWindows(); }
    ce::testing::Ui ui;
    TestHostWnd owner;
    CDrawButton button;
};

TEST_F(ButtonTest, ClickSendsOnePartCommand) {
    // Create was given only the owner's address, so this shows that the button entered itself in
    // the owner's list of parts.
    EXPECT_EQ(owner.Parts().GetCount(), 1);
    // The face and the outer frame as painted.
    EXPECT_EQ(ui.Color(60, 30), ColorFromIndex(41));
    // The point (20, 20) is the button's own top left corner, so the frame is drawn inside its
    // rectangle, while (60, 30) above lies well within the face.
    EXPECT_EQ(ui.Color(20, 20), ColorFromIndex(4));
    ui.Tap(50, 40);
    // The owner gets the id passed to Create, once for a press and release together.
    EXPECT_EQ(owner.partCommands, std::vector<int>{7});
    EXPECT_EQ(button.GetState(), CDrawButton::kIdle);
    // Out and back in while held, released inside: one more click.
    ui.Press(50, 40);
    EXPECT_EQ(button.GetState(), CDrawButton::kPressed);
    ui.Move(200, 100);
    // The point (200, 100) is past the right edge at 120 and the bottom edge at 60. The button
    // keeps the mouse while outside, otherwise it could not notice the pointer coming back.
    EXPECT_EQ(button.GetState(), CDrawButton::kOutsideCaptured);
    ui.Move(60, 45);
    EXPECT_EQ(button.GetState(), CDrawButton::kInsideCaptured);
    ui.Release(60, 45);
    // partCommands is not cleared between the gestures, so the second click shows up as a second
    // 7.
    EXPECT_EQ(owner.partCommands, (std::vector<int>{7, 7}));
    // Released outside: no click, and the button goes back to idle.
    ui.Press(50, 40);
    ui.Move(200, 100);
    EXPECT_EQ(button.GetState(), CDrawButton::kOutsideCaptured);
    ui.Release(200, 100);
    EXPECT_EQ(button.GetState(), CDrawButton::kIdle);
    EXPECT_EQ(owner.partCommands.size(), 2u);
    // The right and bottom edges are outside.
    ui.Tap(120, 40);
    ui.Tap(50, 60);
    EXPECT_EQ(owner.partCommands.size(), 2u);
}

TEST_F(ButtonTest, CheckedAndDisabledButtonsIgnorePresses) {
    button.Check();
    ui.Tap(50, 40);
    EXPECT_TRUE(owner.partCommands.empty());
    button.Uncheck();
    // The check mark was taken off first, so the refusals below can come only from the cleared
    // flags. The messages go straight to the handler because its return value, 0 for not handled,
    // is part of what is tested.
    button.m_flags = 0;
    for (UINT m : {UINT(WM_LBUTTONDOWN), UINT(WM_MOUSEMOVE), UINT(WM_LBUTTONUP)})
        EXPECT_EQ(button.OnMouseMessage(m, MAKELPARAM(50, 40)), 0);
    EXPECT_TRUE(owner.partCommands.empty());
    // A null caption keeps the old one.
    button.SetText(nullptr);
    EXPECT_EQ(std::u16string(button.GetText()), u"OK");
    button.SetText(u"Go");
    EXPECT_EQ(std::u16string(button.GetText()), u"Go");
}

// ---- the console window ------------------------------------------------------
struct Console : CTextFileConsole {
    // Records the line and, while an output file is open, writes it back with a newline. The copy
    // tests depend on this: without the write their output files would stay empty.
    void ProcessLine(WCHAR* t) override {
        lines.push_back(t);
        if (m_out) WriteLines(m_out, (std::u16string(t) + u"\n").c_str(), kReadLineChars);
    }
    void PrintUsage() override { Print(u"usage: tool [/h]"); }
    // Grows over successive reads, so a test that reads twice on one console clears it in between.
    std::vector<std::u16string> lines;
    // Copies the text of the pieces now on the window. When printing starts again at the top the
    // earlier pieces are dropped, so text from before that point is no longer found.
    std::vector<std::u16string> Records() {
        std::vector<std::u16string> r;
        for (int i = 0; i < LineCount(); ++i) r.push_back(LineAt(i).text);
        return r;
    }
    // Looks inside one record at a time, so text that was split over two printed pieces does not
    // match.
    bool Shows(const std::u16string& part) {
        for (auto& r : Records())
            if (r.find(part) != std::u16string::npos) return true;
        return false;
    }
};

class ConsoleTest : public ce::testing::DeviceRoot {
protected:
    // The override replaces the base version, so it has to call it itself, and it does so after
    // the windows are gone.
    void TearDown() override {
        DestroyAllWindows();
        DeviceRoot::TearDown();
    }
    ce::testing::Ui ui;
};

TEST_F(ConsoleTest, PrintStoresPiecesAndWrapsToTheTop) {
    Console c;
    ASSERT_EQ(c.Create(nullptr, 0, 0), 1);
    int cap = c.LineCapacity();
    ASSERT_GT(cap, 10);
    c.Print(u"abc\n");
    ASSERT_EQ(c.LineCount(), 2);
    EXPECT_EQ(c.LineAt(0).row, 0);
    EXPECT_EQ(std::u16string(c.LineAt(0).text), u"abc");
    EXPECT_EQ(c.LineAt(1).row, 1);
    // The newline opens a second piece at once, stored as a single blank: "abc\n" leaves "abc" on
    // row 0 and " " on row 1, with m_row at 1.
    EXPECT_EQ(std::u16string(c.LineAt(1).text), u" ");
    EXPECT_EQ(c.m_row, 1);
    // Something was drawn on row 0 in the text colour.
    RECT row0{10, 0, 200, c.GetCellHeight()};
    POINT origin{0, 0};
    // Pixels are read in screen coordinates, so the client rectangle of row 0 has to be shifted by
    // the window's origin.
    ClientToScreen(c.GetHwnd(), &origin);
    OffsetRect(&row0, origin.x, origin.y);
    int dark = 0;
    // A pixel counts as dark when the top bit of all three colour bytes is clear, that is when
    // each is below 128, so the test does not depend on one exact text colour.
    for (int y = row0.top; y < row0.bottom; ++y)
        for (int x = row0.left; x < row0.right; ++x) dark += (ui.Pixel(x, y) & 0x808080) == 0;
    EXPECT_GT(dark, 10);
    // Past the last row printing starts again at the top with the next piece.
    for (int i = 1; i < cap - 1; ++i) c.Print(u"x\n");
    // The first print moved to row 1 and the loop adds cap - 2 more. With a capacity of 20 that is
    // 18 prints, which ends on row 19.
    EXPECT_EQ(c.m_row, cap - 1);
    c.Print(u"top");
    EXPECT_EQ(c.m_row, 0);
    // The wrapped piece replaces the whole list of records and is not added to it, which is why
    // just one is left.
    ASSERT_EQ(c.LineCount(), 1);
    EXPECT_EQ(std::u16string(c.LineAt(0).text), u"top");
    // A piece longer than a record keeps its first 399 characters.
    c.Print((u"\n" + std::u16string(500, u'y')).c_str());
    // The leading newline ends the row of "top", so the 500 letters form a piece of their own. The
    // other 101 are dropped and do not run on into a further record.
    EXPECT_EQ(std::u16string(c.LineAt(c.LineCount() - 1).text), std::u16string(399, u'y'));
}

TEST_F(ConsoleTest, FinishClosesAfterItsTimeAndHelpAfterAMinute) {
    Console c;
    // Finish blocks until the window closes, so it runs through ui.Start while the test moves the
    // clock. The window is created in the same callable, which keeps it together with the loop
    // that serves it.
    ui.Start([&] {
        c.Create(nullptr, 0, 0);
        c.Finish(nullptr, 1, 5000);
    });
    // One millisecond short of the 5000 given to Finish the loop must still run, and the next
    // single millisecond must end it.
    ui.Advance(4999);
    EXPECT_TRUE(ui.Running());
    EXPECT_TRUE(c.Shows(u"The End."));
    ui.Advance(1);
    ui.Join();
    EXPECT_EQ(c.GetHwnd(), nullptr);

    Console none;
    // The option /x is not a request for help, so the call returns 0 without opening a window. The
    // count of 0 below also confirms that the window of the finished console is gone.
    EXPECT_EQ(none.RunHelpCommand(u"  /x file.txt"), 0);
    EXPECT_EQ(ce::window::WindowCount(), 0);
    // The three forms are a bare question mark, /h after leading blanks, and /? behind another
    // word.
    for (const char16_t* cmd : {u"?", u"  /h", u"a /?"}) {
        Console help;
        // The start value is one the help command is not expected to return, so the 1 checked
        // below must come from the finished call.
        int r = -1;
        ui.Start([&] { r = help.RunHelpCommand(cmd); });
        EXPECT_TRUE(help.Shows(u"usage: tool [/h]"));
        ui.Advance(59999);
        EXPECT_TRUE(ui.Running());
        ui.Advance(1);
        // The callable holds references to help, r and cmd, which end with this pass of the loop,
        // so it must be joined first.
        ui.Join();
        EXPECT_EQ(r, 1);
    }
}

TEST_F(ConsoleTest, TheModalLoopHandsAnOuterQuitBack) {
    Console c;
    ASSERT_EQ(c.Create(nullptr, 0, 0), 1);
    // The quit message is already waiting when DoModal starts. The modal loop has to end on it and
    // post it again, otherwise the program's outer loop would never learn that it should stop.
    PostQuitMessage(5);
    c.DoModal(0, -1);
    MSG m;
    // The filter takes nothing but WM_QUIT, whose wParam carries the exit code. It must still be
    // the 5 posted above.
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(m.wParam, 5u);
}

TEST_F(ConsoleTest, OptionsAndArguments) {
    Console c;
    // Each doubled backslash is one character in the text. SplitArguments leaves out the options,
    // keeps the blank inside "two words" and returns the arguments without their closing
    // backslashes.
    c.SetCommandLine(u"  /x /out:abc src\\ // two words\\ /q");
    EXPECT_EQ(c.HasOption(u'x'), 1);
    // The line contains /out:abc, but a one-letter option has to stand alone, so the first letter
    // of a longer word does not count.
    EXPECT_EQ(c.HasOption(u'o'), 0);
    WCHAR word[32];
    // The match may begin inside an option word. The copy runs from the match to the end of that
    // word, so "ut:a" yields "ut:abc".
    EXPECT_EQ(c.FindOptionWord(u"ut:a", word, 32), 1);
    EXPECT_EQ(std::u16string(word), u"ut:abc");
    EXPECT_EQ(c.FindOptionWord(u"zz", nullptr, 0), 0);
    // Returns the number passed in when the option is present and 0 when it is not, so option
    // values can be combined by the caller.
    EXPECT_EQ(c.OptionWithText(u'o', 7), 0);
    EXPECT_EQ(c.OptionWithText(u'x', 7), 7);
    WCHAR args[4][kArgumentChars];
    EXPECT_EQ(c.SplitArguments(args, 4), 2);
    EXPECT_EQ(std::u16string(args[0]), u"src");
    EXPECT_EQ(std::u16string(args[1]), u"two words");
}

TEST_F(ConsoleTest, ReadsLinesAndReportsBadFiles) {
    // Covers a CR LF ending, a plain LF, an empty line that must still be delivered, and a last
    // line without any ending.
    Put("c/t.txt", "a\r\nbb\n\nccc");
    Put("c/long.txt", std::string(600, 'x') + "\n");
    Console c;
    ASSERT_EQ(c.Create(nullptr, 0, 0), 1);
    EXPECT_EQ(c.ReadTextFile(u"\\c\\t.txt", nullptr, 0), 1);
    EXPECT_EQ(c.lines, (std::vector<std::u16string>{u"a", u"bb", u"", u"ccc"}));
    EXPECT_TRUE(c.Shows(u"<\\c\\t.txt>...Eof !"));
    c.lines.clear();
    EXPECT_EQ(c.ReadTextFile(u"\\c\\long.txt", nullptr, 0), 1);
    ASSERT_EQ(c.lines.size(), 2u);
    // An over-long line is split and nothing is lost: 600 characters come out as 514 and 86, so
    // kReadLineChars is 514.
    EXPECT_EQ(c.lines[0].size(), size_t(kReadLineChars));
    EXPECT_EQ(c.lines[1].size(), 86u);
    EXPECT_EQ(c.ReadTextFile(u"\\c\\absent.txt", nullptr, 0), 0);
    // The failure is kept in m_result as well as returned, and the console shows both the file
    // name and the system's text.
    EXPECT_EQ(c.m_result, 0);
    EXPECT_TRUE(c.Shows(u"Can't open < \\c\\absent.txt > "));
    EXPECT_TRUE(c.Shows(u"The system cannot find the file specified."));
    EXPECT_EQ(c.ReadTextFile(u"", nullptr, 0), 0);

    // UTF-16: a lone surrogate becomes U+FFFD; an odd last byte is reported.
    std::string wide;
    // Writes each unit with its low byte first. The surrogate is added as a number because a
    // string literal may not name one. The six units make 12 bytes, and the "!" added below is the
    // odd thirteenth.
    for (char16_t ch : std::u16string(u"ab\n") + char16_t(0xD800) + u"c\n") wide += char(ch & 0xFF), wide += char(ch >> 8);
    Put("c/w.txt", wide + "!");
    c.lines.clear();
    // The last argument of 1 makes the read take two bytes per character, where the reads above
    // pass 0 for single bytes.
    EXPECT_EQ(c.ReadTextFile(u"\\c\\w.txt", nullptr, 1), 1);
    EXPECT_EQ(c.lines, (std::vector<std::u16string>{u"ab", std::u16string(1, char16_t(0xFFFD)) + u"c"}));
    EXPECT_TRUE(c.Shows(u"ends inside a character"));
}

TEST_F(ConsoleTest, EscapeBreaksTheRead) {
    Put("c/t.txt", "one\ntwo\nthree\n");
    Console c;
    ASSERT_EQ(c.Create(nullptr, 0, 0), 1);
    // The key message is posted before the read starts and waits in the queue. No line is
    // delivered at all, so the read looks at the queue before it hands over its first line.
    PostMessage(c.GetHwnd(), WM_KEYDOWN, 27, 0);
    EXPECT_EQ(c.ReadTextFile(u"\\c\\t.txt", nullptr, 0), 0);
    EXPECT_EQ(c.m_result, 0);
    EXPECT_EQ(c.m_break, 1);
    EXPECT_TRUE(c.lines.empty());
    EXPECT_TRUE(c.Shows(u"  (((User Break))) !!!"));
    EXPECT_FALSE(c.Shows(u"Eof"));
}

TEST_F(ConsoleTest, CopyOntoItsOwnInputIsWrittenBesideAndRenamed) {
    Put("c/t.txt", "one\ntwo\n");
    Console c;
    ASSERT_EQ(c.Create(nullptr, 0, 0), 1);
    // The new extension equals the old one, so input and output have the same name. Opening the
    // output directly would empty the file before it was read.
    EXPECT_EQ(c.CreateCopyWithExtension(u"\\c\\t.txt", u"txt", nullptr), 1);
    EXPECT_EQ(c.lines, (std::vector<std::u16string>{u"one", u"two"}));
    std::string expect;
    // The copy is UTF-16 with CR LF endings and no byte-order mark, so each expected character is
    // followed by a zero byte: 10 characters give 20 bytes.
    for (char16_t ch : std::u16string(u"one\r\ntwo\r\n")) expect += char(ch), expect += '\0';
    EXPECT_EQ(Get("c/t.txt"), expect);
    EXPECT_FALSE(std::filesystem::exists(Host("c/t.txt.new")));
    // A copy to a new name leaves the input alone.
    Put("c/u.txt", "x\n");
    EXPECT_EQ(c.CreateCopyWithExtension(u"\\c\\u.txt", u"out", nullptr), 1);
    EXPECT_EQ(Get("c/u.txt"), "x\n");
    // The length is given because the text contains zero bytes; without it the string would end
    // after "x".
    EXPECT_EQ(Get("c/u.out"), std::string("x\0\r\0\n\0", 6));
    // SaveAs with the byte-order mark.
    EXPECT_EQ(c.SaveAs(u"\\c\\s.txt", 1), 1);
    // The file holds the two bytes of the mark and nothing more. The lines read and printed
    // earlier on this console are not part of it.
    EXPECT_EQ(Get("c/s.txt"), "\xFF\xFE");
    EXPECT_TRUE(c.Shows(u"     Save [\\c\\s.txt] -->Done."));
}

TEST_F(ConsoleTest, AMissingEditorIsReported) {
    Console c;
    ASSERT_EQ(c.Create(nullptr, 0, 0), 1);
    setenv("CE_EDITOR", "/nonexistent/editor", 1);
    Put("c/t.txt", "x");
    EXPECT_EQ(c.OpenInTextEditor(u"\\c\\t.txt"), 0);
    EXPECT_TRUE(c.Shows(u"Can't edit < \\c\\t.txt > "));
    // The environment belongs to the whole process, so the variable would otherwise reach the
    // tests that run later. The checks above do not return on failure, so this line is still
    // reached.
    unsetenv("CE_EDITOR");
}

TEST(ConsoleText, LastErrorFitsTheMessageBuffer) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    // The text begins with a newline and has no line break at its end. An error code without a
    // text gives an empty string, not a null pointer, as the check below shows.
    EXPECT_EQ(std::u16string(FormatLastError()), u"\nThe system cannot find the file specified.");
    SetLastError(0x7FFF0000);
    EXPECT_EQ(std::u16string(FormatLastError()), u"");
}

// ---- progress -------------------------------------------------------------------
TEST(Progress, StepArithmetic) {
    struct Case {
        int total, pixels, units, spread;
    } cases[] = {{100, 2, 1, 0}, {1000, 1, 4, 5}, {596, 1, 2, 0}};
    // With 298 pixels, a total of 100 gives 298 / 100 = 2 whole pixels per step. A total of 596
    // gives exactly 2 units per pixel. For 1000 the 3.36 units are rounded up to 4, so 250 steps
    // cover 250 pixels and m_spread is 5.
    for (const Case& c : cases) {
        CProgressWnd p;
        EXPECT_EQ(p.SetTotal(c.total), 1);
        // No window has been created here, so the client width is worked out from the planned
        // size: 300 less one pixel of border on each side.
        EXPECT_EQ(p.m_client.right - p.m_client.left, 298);
        EXPECT_EQ(p.m_pixelsPerStep, c.pixels) << c.total;
        EXPECT_EQ(p.m_unitsPerStep, c.units) << c.total;
        EXPECT_EQ(p.m_spread, c.spread) << c.total;
    }
    CProgressWnd p;
    EXPECT_EQ(p.SetTotal(0), 0);
    p.Step(5);  // no window, no total: nothing
    EXPECT_EQ(p.m_position, 0);
}

TEST(Progress, ReachingTheTotalFillsTheBarAndWaits) {
    ce::testing::Ui ui;
    CProgressWnd p;
    // The second step reaches the total of 10 and then blocks for a while, so the sequence has to
    // run beside the test.
    ui.Start([&] {
        p.Start(u"work", 10, nullptr, 0, 0);
        p.Step(5);
        p.Step(5);
    });
    EXPECT_TRUE(ui.Running());  // 100 ms with the full bar
    RECT rc;
    GetWindowRect(p.GetHwnd(), &rc);
    EXPECT_EQ(rc.right - rc.left, 300);
    EXPECT_EQ(rc.left, (480 - 300) / 2);
    POINT origin{0, 0};
    ClientToScreen(p.GetHwnd(), &origin);
    // Leaves out the one-pixel border of the 300 by 40 window, so a full bar is 298 x 38 = 11324
    // pixels.
    RECT bar{origin.x + 1, origin.y + 1, origin.x + 299, origin.y + 39};
    int full = ui.CountPixels(bar, ce::window::ToPixel(ColorFromIndex(1)));
    EXPECT_EQ(full, 298 * 38);
    ui.Advance(100);
    ui.Join();
    EXPECT_EQ(p.m_bar.right, p.m_client.right);
    // Reaching the total does not remove the window; it stays until it is closed.
    p.Close(0);
    EXPECT_EQ(p.GetHwnd(), nullptr);
}

// ---- dialogs ----------------------------------------------------------------------
struct FileDialog : CDialogBase {
    // The position is taken here because the dialog's window no longer exists once DoModal has
    // returned.
    void OnInitDialog() override {
        inits++;
        GetWindowRect(m_hwnd, &placed);
    }
    int inits = 0;
    RECT placed{};
};

TEST(Dialog, RunsTemplatesOfTheLibrary) {
    ce::testing::Ui ui;
    ASSERT_NE(FindDialogResource(kDialogTextFile), nullptr);
    FileDialog d;
    // The answer is set up beforehand because DoModal blocks until the dialog is answered.
    // Cancelling makes it return 0, which differs from the -1 for a dialog that could not be
    // opened.
    ui.AnswerDialogs({IDCANCEL});
    EXPECT_EQ(d.DoModal(kDialogTextFile, 1), 0);
    EXPECT_EQ(d.inits, 1);
    int w = d.placed.right - d.placed.left, h = d.placed.bottom - d.placed.top;
    EXPECT_EQ(d.placed.left, (480 - w) / 2);
    // The dialog is centred in an area 480 wide and 234 high.
    EXPECT_EQ(d.placed.top, (234 - h) / 2);
    EXPECT_EQ(LiveDialogs().GetCount(), 0);
    // A template the library does not hold: -1 and the system's text.
    EXPECT_EQ(d.DoModal(999, 0), -1);
    ASSERT_EQ(ui.MessageBoxes().size(), 1u);
    EXPECT_NE(ui.MessageBoxes()[0].text.find(u"resource name cannot be found"), std::u16string::npos);
    // The list of live dialogs must be empty after a failed start too, or it would keep a pointer
    // to a dialog that never opened.
    EXPECT_EQ(LiveDialogs().GetCount(), 0);
}

}  // namespace

namespace {

// ---- drawing kit -----------------------------------------------------------------
HBITMAP TwoColourBitmap(HDC like) {
    // 4 x 2: black on the left half (the key), red on the right.
    HBITMAP b = CreateCompatibleBitmap(like, 4, 2);
    HDC m = CreateCompatibleDC(like);
    HGDIOBJ old = SelectObject(m, b);
    // Colour values have red in the lowest byte, so 0x0000FF is red.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) SetPixel(m, x, y, x < 2 ? 0x000000 : 0x0000FF);
    // A bitmap can be selected into only one device context at a time, so it is released here
    // before the tests select it elsewhere.
    SelectObject(m, old);
    DeleteDC(m);
    return b;
}

TEST(DrawingKit, TransparentCopyKeepsTheBackgroundUnderBlack) {
    HDC screen = GetDC(nullptr);
    CMemoryBitmap target;
    ASSERT_EQ(target.CreateForDC(screen, 8, 4), 1);
    HDC dc = target.GetMemoryDC();
    RECT all{0, 0, 8, 4};
    FillRectWithColor(dc, all, 0x00010001);  // blue
    HBITMAP src = TwoColourBitmap(screen);
    // Cut to a rectangle 3 wide: the fourth column is not copied.
    TransparentBlit(dc, src, 1, 1, 4, 4);
    // The rectangle runs from (1, 1) up to but not including (4, 4). Source columns 0 and 1 are
    // black and leave x 1 and 2 alone, column 2 puts red at x 3, and column 3 would fall on x 4
    // and is cut. The bitmap has two rows, so y 3 stays blue.
    EXPECT_EQ(GetPixel(dc, 1, 1) & 0xFFFFFF, ColorFromIndex(1));  // under a black pixel
    EXPECT_EQ(GetPixel(dc, 3, 1) & 0xFFFFFF, 0x0000FFu);         // red copied
    EXPECT_EQ(GetPixel(dc, 3, 2) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(GetPixel(dc, 4, 1) & 0xFFFFFF, ColorFromIndex(1));  // outside the rectangle
    EXPECT_EQ(GetPixel(dc, 3, 3) & 0xFFFFFF, ColorFromIndex(1));  // below the bitmap
    // Tiling fills row by row and cuts the last copies.
    CMemoryBitmap tile;
    ASSERT_EQ(tile.SelectBitmapForDC(screen, src), 1);
    EXPECT_EQ(tile.m_width, 4);
    RECT area{0, 0, 6, 3};
    // Unlike the transparent copy, tiling writes black pixels too. The 6 by 3 area takes one full
    // 4 by 2 copy, two more columns to its right and one more row below.
    TileMemoryBitmap(tile, dc, &area);
    EXPECT_EQ(GetPixel(dc, 4, 0) & 0xFFFFFF, 0x000000u);  // the second copy begins
    EXPECT_EQ(GetPixel(dc, 2, 2) & 0xFFFFFF, 0x0000FFu);  // the second row
    EXPECT_EQ(GetPixel(dc, 6, 0) & 0xFFFFFF, ColorFromIndex(1));
    // The key mask: white wherever the key colour is not.
    CMemoryBitmap mask;
    // Row 0 now holds black, black, red, red from the tiling, so the first two mask pixels are
    // black and the next two white.
    ASSERT_EQ(MakeKeyMask(mask, dc, RECT{0, 0, 4, 1}, 0x000000), 1);
    EXPECT_EQ(GetPixel(mask.GetMemoryDC(), 0, 0) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(GetPixel(mask.GetMemoryDC(), 2, 0) & 0xFFFFFF, 0xFFFFFFu);
    ReleaseDC(nullptr, screen);
    int w = 0, h = 0;
    GetBitmapSize(nullptr, &w, &h);
    EXPECT_EQ(w + h, 0);
}

class LinkedConsoles : public ce::testing::DeviceRoot {
protected:
    void TearDown() override {
        DestroyAllWindows();
        DeviceRoot::TearDown();
    }
    ce::testing::Ui ui;
};

TEST_F(LinkedConsoles, AReadIntoAnotherConsoleHandsBackItsRowAndBreak) {
    Put("l/t.txt", "one\ntwo\n");
    Console outer, inner;
    ASSERT_EQ(outer.Create(nullptr, 0, 0), 1);
    outer.Print(u"first\nsecond\n");
    int start = outer.m_row;
    // The inner console was never created; for the read it borrows the window and the row of the
    // outer one.
    EXPECT_EQ(inner.ReadTextFileLinked(&outer, u"\\l\\t.txt", nullptr, 0), 1);
    EXPECT_EQ(inner.GetHwnd(), outer.GetHwnd());  // printed into the outer window
    EXPECT_EQ(inner.lines, (std::vector<std::u16string>{u"one", u"two"}));
    EXPECT_GT(outer.m_row, start);
    // The row is handed back so that the outer console's next print continues below the inner
    // lines and does not overwrite them.
    EXPECT_EQ(outer.m_row, inner.m_row);
    // Esc in the inner read stops the outer one too.
    PostMessage(outer.GetHwnd(), WM_KEYDOWN, 27, 0);
    EXPECT_EQ(inner.ReadTextFileLinked(&outer, u"\\l\\t.txt", nullptr, 0), 0);
    EXPECT_EQ(outer.m_break, 1);
    inner.m_hwnd = nullptr;  // the window is the outer console's
}

}  // namespace

namespace {

struct BlockReader : Console {
    std::vector<int> blocks;
    int refuse = 0;
    // Returning 0 here stops the read before any block is delivered, and ReadBinaryFile then
    // returns 0.
    int BeginBinary(FileBox*) override { return refuse ? 0 : 1; }
    int WantProgress(unsigned) override { return 1; }
};

// The callback is a plain function and gets the base type, so the cast is valid only when the
// console that reads is a BlockReader.
void CountBlock(CTextFileConsole* c, uint8_t*, int size) { static_cast<BlockReader*>(c)->blocks.push_back(size); }

TEST_F(ConsoleTest, BinaryFilesGoBlockByBlock) {
    Put("b/data.bin", std::string(150000, '\x01'));
    BlockReader c;
    ASSERT_EQ(c.Create(nullptr, 0, 0), 1);
    // Blocks are at most 64000 bytes, whatever is asked.
    EXPECT_EQ(c.ReadBinaryFile(u"\\b\\data.bin", 100000, CountBlock), 1);
    // The request for 100000 is cut to 64000, and the last block holds the rest: 150000 - 2 x
    // 64000 = 22000.
    EXPECT_EQ(c.blocks, (std::vector<int>{64000, 64000, 22000}));
    EXPECT_TRUE(c.Shows(u"   Bytes :    150000"));
    c.refuse = 1;
    c.blocks.clear();
    EXPECT_EQ(c.ReadBinaryFile(u"\\b\\data.bin", 1000, CountBlock), 0);
    EXPECT_TRUE(c.blocks.empty());
    // A binary copy through the block writer.
    c.refuse = 0;
    // The lambda captures nothing and so can serve as the plain callback. It reaches the output
    // through m_out, which must be open while the blocks arrive.
    EXPECT_EQ(c.CreateBinaryCopy(u"\\b\\data.bin", u"\\b\\copy.bin", 50000,
                                 [](CTextFileConsole* k, uint8_t* b, int n) { k->WriteBlock(k->m_out, b, n); }),
              1);
    EXPECT_EQ(Get("b/copy.bin"), std::string(150000, '\x01'));
}

TEST_F(ConsoleTest, ProgressOfAFileReadShowsAndGoes) {
    Put("p/big.txt", std::string(60000, 'a'));
    Put("p/tiny.txt", "a");
    struct Refusing : Console {
        int ConfirmSmallFile() override { return 0; }
    } c;
    ASSERT_EQ(c.Create(nullptr, 0, 0), 1);
    int before = ce::window::WindowCount();
    std::u16string name = u"\\p\\big.txt";
    std::copy(name.begin(), name.end() + 1, c.m_fileName);
    // Takes the name from m_fileName, which must be set first, and uses the file's size of 60000
    // bytes as the total.
    c.StartProgress();
    ASSERT_NE(c.m_progress.GetHwnd(), nullptr);
    EXPECT_EQ(c.m_small, 0);
    EXPECT_EQ(c.m_progress.m_total, 60000);
    WCHAR title[32] = {};
    GetWindowText(c.m_progress.GetHwnd(), title, 32);
    EXPECT_EQ(std::u16string(title), u"\\p\\big.txt");
    c.m_progress.Close(0);
    EXPECT_EQ(c.m_progress.GetHwnd(), nullptr);
    // A small file the console does not confirm gets no progress window.
    std::u16string tiny = u"\\p\\tiny.txt";
    std::copy(tiny.begin(), tiny.end() + 1, c.m_fileName);
    c.StartProgress();
    EXPECT_EQ(c.m_small, 1);
    EXPECT_EQ(c.m_progress.GetHwnd(), nullptr);
    // The count from before includes the console's own window, so equality means that neither file
    // left a progress window behind.
    EXPECT_EQ(ce::window::WindowCount(), before);
}

TEST(Progress, AttachedAndStripGeometry) {
    ce::testing::Ui ui;
    struct Base : CWndBase {
        const WCHAR* GetClassName() override { return u"TalkProgressBase"; }
        int GetWidth() override { return 360; }
        int GetY() override { return 150; }
    } base;
    CAttachedProgressWnd& p = AttachedProgress();
    EXPECT_EQ(p.GetWidth(), 300);
    EXPECT_EQ(p.GetHeight(), 40);
    p.m_sitOn = &base;
    // Once m_sitOn points to a window the bar takes over its width, becomes 15 high and sits
    // directly above it. The strip in turn is placed above the bar, so both move with the base.
    EXPECT_EQ(p.GetWidth(), 360);
    EXPECT_EQ(p.GetHeight(), 15);
    EXPECT_EQ(p.GetY(), 150 - p.GetFrameHeight());
    CProgressStrip& s = ProgressStrip();
    EXPECT_EQ(s.GetWidth(), 360);
    EXPECT_EQ(s.GetHeight(), 20);
    EXPECT_EQ(s.GetY(), p.GetY() - s.GetFrameHeight());
    // base is local to this test, so the shared bar must let go of it before it disappears.
    p.m_sitOn = nullptr;
}

}  // namespace
