// The text-entry page in a small host dialog, driven as a user drives it:
// taps on the keys, the arrows, Enter and the numeric keypad, with the real
// Bopokey.dll answering the look-ups; what lands in the edit box, what the
// screen shows, which clicks are heard, and the start of the handwriting pad.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SoftKeyboard.h"
#include "keyboard_host.h"
#include "base/ce_debug.h"
#include "device_root.h"
#include "skinpack.h"
#include "testing/ce_testing.h"
#include "wait_for.h"
#include "wave_file.h"

namespace {

using softkbd::KeyRect;

using namespace kbtest;

std::string U8(const std::u16string& s) { return ce::ToUtf8(s); }

// The folder of this test program on the host.
std::string ProgramFolder() {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string path(exe, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.find_last_of('/'));
}

class SoftKeyboardTest : public ce::testing::DeviceRoot {
protected:
    void SetUp() override {
        DeviceRoot::SetUp();
        // The program folder as the program itself names it, below this
        // test's device root: where the click and the pad are looked for.
        program_ = ProgramFolder().substr(1);
        Put(program_ + "/Button.wav", ce::testing::ShortWave());
        setenv("CE_AUDIO", ("log:" + Host("sound.log")).c_str(), 1);
    }
    void TearDown() override {
        if (ui.Running()) Close();
        setenv("CE_AUDIO", "null", 1);
        DeviceRoot::TearDown();
    }

    void Open(const SoftKeyboardStyle& style = kSelfPointKeyboard, const char16_t* text = u"") {
        ui.Start([this, style] {
            HostDlg dlg(style);
            host = &dlg;
            dlg.DoModal();
            host = nullptr;
        });
        ASSERT_TRUE(ui.Running());
        ASSERT_NE(host.load(), nullptr);
        if (*text) SetText(text);
    }
    void Close() {
        ui.Advance(50);
        ui.Key(VK_F13);
        ui.Join();
    }
    CSoftKeyboard& Kb() { return host.load()->keyboard; }
    HWND Edit() { return host.load()->edit; }

    // The pad's hand-back and the tests' own set-up of the edit box.
    void SetText(const char16_t* text) {
        ::SendMessage(Edit(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
        ui.Idle();
    }
    std::u16string Text() {
        WCHAR buf[256] = {};
        int n = ::GetWindowText(Edit(), buf, 256);
        return std::u16string(buf, static_cast<size_t>(n));
    }
    std::pair<DWORD, DWORD> Selection() {
        DWORD a = 0, b = 0;
        ::SendMessage(Edit(), EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
        return {a, b};
    }
    void Select(int a, int b) {
        ::SendMessage(Edit(), EM_SETSEL, static_cast<WPARAM>(a), b);
        ui.Idle();
    }

    static const KeyRect& KeyOf(bool zhuyin, int key) {
        return zhuyin ? softkbd::kZhuyinKeys[size_t(key)] : softkbd::kEnglishKeys[size_t(key)];
    }
    void TapKey(int key) {
        const KeyRect& r = KeyOf(Kb().IsZhuyinMode(), key);
        ui.Advance(50);
        ui.Tap((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void TapKeys(const std::vector<int>& keys) {
        for (int k : keys) TapKey(k);
    }
    void Key(BYTE vk) {
        ui.Advance(50);
        ui.Key(vk);
    }

    int Clicks() {
        std::istringstream log(Get("sound.log"));
        int n = 0;
        for (std::string line; std::getline(log, line);) n += line.find("Button.wav\" sync") != std::string::npos;
        return n;
    }

    // The red highlight: two one-pixel frames 1 and 2 pixels inside the key,
    // nothing red on the key's edge or further in.
    static bool Framed(const KeyRect& r) {
        const uint32_t red = 0xFF0000;
        auto is = [&](int x, int y) { return ce::testing::Ui::Pixel(x, y) == red; };
        int mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
        return is(r.left + 1, my) && is(r.left + 2, my) && is(r.right - 2, my) && is(r.right - 3, my) &&
               is(mx, r.top + 1) && is(mx, r.top + 2) && is(mx, r.bottom - 2) && is(mx, r.bottom - 3) &&
               !is(r.left, my) && !is(r.left + 3, my) && !is(mx, r.top) && !is(mx, r.top + 3);
    }
    // Pixels of black text in an area.
    static int Ink(const KeyRect& r) {
        int n = 0;
        for (int y = r.top + 3; y < r.bottom - 3; ++y)
            for (int x = r.left + 3; x < r.right - 3; ++x) {
                uint32_t p = ce::testing::Ui::Pixel(x, y);
                n += ((p >> 16) & 0xFF) < 0x40 && ((p >> 8) & 0xFF) < 0x40 && (p & 0xFF) < 0x40;
            }
        return n;
    }

    ce::testing::Ui ui;
    std::atomic<HostDlg*> host{nullptr};
    std::string program_;
};

// ---- Zhuyin composition and look-up ----------------------------------------------------

struct ZhuyinCase {
    const char* what;
    const char16_t* before;  // the edit box at the start
    std::vector<int> keys;   // tapped in order
    const char16_t* text;    // the edit box at the end
    const char16_t* composition;
    const char16_t* candidates;
    int highlight;
};

TEST_F(SoftKeyboardTest, ZhuyinKeys) {
    const int kBack = 43, kFirstTone = 45;
    const ZhuyinCase cases[] = {
        {"a tone key looks the syllable up", u"", {Z(u'ㄅ'), Z(u'ㄚ'), Z(u'ˇ')}, u"", u"", u"把靶鈀", 49},
        {"the first candidate goes in", u"台", {Z(u'ㄅ'), Z(u'ㄚ'), Z(u'ˇ'), 49}, u"台把", u"", u"", 0},
        {"the third candidate goes in", u"", {Z(u'ㄅ'), Z(u'ㄚ'), Z(u'ˇ'), 51}, u"鈀", u"", u"", 0},
        {"an empty cell only repaints", u"", {Z(u'ㄅ'), Z(u'ㄚ'), Z(u'ˇ'), 52}, u"", u"", u"把靶鈀", 52},
        {"an initial replaces the initial", u"", {Z(u'ㄅ'), Z(u'ㄆ')}, u"", u"ㄆ", u"", Z(u'ㄆ')},
        {"a final replaces the final", u"", {Z(u'ㄅ'), Z(u'ㄚ'), Z(u'ㄛ')}, u"", u"ㄅㄛ", u"", Z(u'ㄛ')},
        {"a tone alone is the mark itself", u"路", {Z(u'ˋ')}, u"路ˋ", u"", u"", Z(u'ˋ')},
        {"the first-tone key looks up", u"", {Z(u'ㄅ'), Z(u'ㄚ'), kFirstTone}, u"", u"", u"八巴叭扒吧芭疤捌笆仈朳粑豝", 49},
        {"the first-tone key alone is a space", u"台北", {kFirstTone}, u"台北 ", u"", u"", kFirstTone},
        {"a refused tone drops the syllable", u"台", {Z(u'ㄈ'), Z(u'ㄧ'), Z(u'ˋ')}, u"台", u"", u"", Z(u'ˋ')},
        {"a syllable without characters", u"", {Z(u'ㄇ'), Z(u'ㄜ'), kFirstTone}, u"", u"", u"", kFirstTone},
        {"a sign discards the candidates", u"", {Z(u'ㄅ'), Z(u'ㄚ'), Z(u'ˇ'), Z(u'ㄇ')}, u"", u"ㄇ", u"", Z(u'ㄇ')},
        {"backspace empties the last sign", u"台北", {Z(u'ㄅ'), Z(u'ㄚ'), kBack}, u"台北", u"ㄅ", u"", kBack},
        {"a second backspace empties it all", u"台北", {Z(u'ㄅ'), Z(u'ㄚ'), kBack, kBack}, u"台北", u"", u"", kBack},
        {"a third backspace deletes a character", u"台北", {Z(u'ㄅ'), Z(u'ㄚ'), kBack, kBack, kBack}, u"台", u"", u"",
         kBack},
        {"backspace on an empty box", u"", {kBack}, u"", u"", u"", kBack},
    };
    for (const ZhuyinCase& c : cases) {
        SCOPED_TRACE(c.what);
        Open(kSelfPointKeyboard, c.before);
        TapKeys(c.keys);
        EXPECT_EQ(U8(Text()), U8(c.text));
        EXPECT_EQ(U8(Kb().Composition().str()), U8(c.composition));
        EXPECT_EQ(U8(Kb().Candidates().str()), U8(c.candidates));
        EXPECT_EQ(Kb().HighlightedKey(), c.highlight);
        EXPECT_TRUE(Kb().IsZhuyinMode());
        EXPECT_TRUE(Framed(softkbd::kZhuyinKeys[size_t(c.highlight)]));
        // Whatever went in, the caret stays at the end.
        EXPECT_EQ(Selection(), std::make_pair(DWORD(Text().size()), DWORD(Text().size())));
        Close();
    }
}

TEST_F(SoftKeyboardTest, CandidatePages) {
    Open();
    TapKeys({Z(u'ㄅ'), Z(u'ㄚ'), 45});  // 13 characters: pages of 6, 6 and 1
    auto cells = [&] {
        std::u16string s;
        for (int i = 0; i < 6; ++i) s += Kb().CandidateCell(i)[0] ? Kb().CandidateCell(i) : u"_";
        return U8(s);
    };
    EXPECT_EQ(Kb().CandidatePageCount(), 3);
    EXPECT_EQ(cells(), "八巴叭扒吧芭");
    for (int i = 0; i < 6; ++i) EXPECT_GT(Ink(softkbd::kZhuyinKeys[size_t(49 + i)]), 0) << "cell " << i;

    const struct {
        int key;
        int page;
        const char* cells;
    } steps[] = {
        {48, 1, "疤捌笆仈朳粑"},
        {48, 2, "豝_____"},
        {48, 2, "豝_____"},  // the last page stays
        {47, 1, "疤捌笆仈朳粑"},
        {47, 0, "八巴叭扒吧芭"},
        {47, 0, "八巴叭扒吧芭"},  // the first page stays
        {48, 1, "疤捌笆仈朳粑"},
    };
    for (const auto& s : steps) {
        TapKey(s.key);
        EXPECT_EQ(Kb().CandidatePage(), s.page);
        EXPECT_EQ(cells(), s.cells);
        EXPECT_EQ(U8(Kb().Candidates().str()), "八巴叭扒吧芭疤捌笆仈朳粑豝");
    }
    TapKeys({48, 48});
    // An empty cell shows nothing.
    EXPECT_GT(Ink(softkbd::kZhuyinKeys[49]), 0);
    for (int i = 1; i < 6; ++i) EXPECT_EQ(Ink(softkbd::kZhuyinKeys[size_t(49 + i)]), 0) << "cell " << i;
    TapKeys({47, 50});  // the second character of page 2
    EXPECT_EQ(U8(Text()), "捌");
    EXPECT_EQ(Kb().CandidatePageCount(), 0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Ink(softkbd::kZhuyinKeys[size_t(49 + i)]), 0) << "cell " << i;
}

// ---- the arrows -------------------------------------------------------------------------------

TEST_F(SoftKeyboardTest, ArrowsWalkRowsAndOverlappingKeys) {
    const struct {
        bool zhuyin;
        int from;
        BYTE vk;
        int to;
    } cases[] = {
        {true, 0, VK_LEFT, 37},    // wraps within the row
        {true, 37, VK_RIGHT, 0},
        {true, 0, VK_UP, 41},      // no candidate key above: on to the bottom row
        {true, 44, VK_UP, 27},
        {true, 36, VK_DOWN, 46},   // rows without an overlapping key are passed over
        {true, 46, VK_DOWN, 47},   // from the bottom row round to the top row
        {true, 43, VK_DOWN, 49},
        {true, 49, VK_UP, 43},
        {true, 48, VK_RIGHT, 49},
        {false, 26, VK_DOWN, 46},  // nothing below it in the fourth row
        {false, 47, VK_UP, 41},
        {false, 35, VK_RIGHT, 42},
        {false, 30, VK_LEFT, 39},
        {false, 0, VK_UP, 43},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zhuyin ? "zhuyin " : "english ") + std::to_string(c.from) + " vk " +
                     std::to_string(c.vk));
        Open();
        if (!c.zhuyin) TapKey(46);
        ASSERT_EQ(Kb().IsZhuyinMode(), c.zhuyin);
        // A press highlights a key; without its release nothing acts.
        const KeyRect& from = KeyOf(c.zhuyin, c.from);
        ui.Advance(50);
        ui.Press((from.left + from.right) / 2, (from.top + from.bottom) / 2);
        EXPECT_TRUE(Framed(from));
        int clicks = Clicks();
        Key(c.vk);
        EXPECT_EQ(Kb().HighlightedKey(), c.to);
        EXPECT_TRUE(Framed(KeyOf(c.zhuyin, c.to)));
        EXPECT_FALSE(Framed(from));
        EXPECT_EQ(Clicks(), clicks + 1);
        EXPECT_EQ(Text(), u"");
        Close();
    }
}

TEST_F(SoftKeyboardTest, EnterActsOnTheHighlightedKeyAndTheKeypadTypesDigits) {
    Open(kKeywordKeyboard, u"台");
    int clicks = Clicks();
    Key(VK_RIGHT);  // ㄅ -> ㄉ
    Key(VK_RETURN);
    EXPECT_EQ(U8(Kb().Composition().str()), "ㄉ");
    Key(VK_NUMPAD0 + 7);
    Key(VK_NUMPAD0);
    EXPECT_EQ(U8(Text()), "台70");
    // Every handled key clicks first; a key the page does not know is
    // swallowed without a sound.
    EXPECT_EQ(Clicks(), clicks + 4);
    Key('A');
    Key(VK_BACK);
    EXPECT_EQ(U8(Text()), "台70");
    EXPECT_EQ(Clicks(), clicks + 4);
}

// ---- the English keyboard ------------------------------------------------------------------

TEST_F(SoftKeyboardTest, EnglishKeys) {
    Open(kSelfPointKeyboard, u"台");
    TapKeys({Z(u'ㄅ'), Z(u'ㄚ'), Z(u'ˇ')});
    TapKey(46);  // to English: composition and candidates go
    EXPECT_FALSE(Kb().IsZhuyinMode());
    EXPECT_EQ(Kb().Composition(), u"");
    EXPECT_EQ(Kb().Candidates(), u"");
    EXPECT_EQ(Kb().HighlightedKey(), 0);  // each keyboard keeps its own highlight
    // 1, 0, A, Z, the punctuation, a space, backspace.
    TapKeys({0, 9, 10, 35, 36, 37, 38, 39, 40, 41, 42, 47, 20, 45});
    EXPECT_EQ(U8(Text()), "台10AZ,-:?!][ ");
    TapKey(48);
    EXPECT_TRUE(Kb().IsZhuyinMode());
    EXPECT_EQ(Kb().HighlightedKey(), 46);
    EXPECT_EQ(Kb().Composition(), u"");
}

TEST_F(SoftKeyboardTest, BackspaceDeletesTheSelectionOrTheCharacterBeforeTheCaret) {
    const struct {
        int from, to;
        const char* text;
    } cases[] = {
        {1, 3, "台站"},    // a selection goes whole
        {2, 2, "台車站"},  // the character before the caret
        {0, 0, "台北車站"},  // nothing before the caret
        {4, 4, "台北車"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Open(kSelfPointKeyboard, u"台北車站");
        TapKey(46);
        Select(c.from, c.to);
        TapKey(45);
        EXPECT_EQ(U8(Text()), c.text);
        Close();
    }
}

// ---- what the dialogs differ in and what goes back to them -------------------------------------

TEST_F(SoftKeyboardTest, KeywordPageTakesCandidateKeysOnlyWithCandidatesAndPressesAreSilent) {
    Open(kKeywordKeyboard);
    TapKey(Z(u'ㄅ'));
    for (int k : {47, 48, 49, 54}) {
        TapKey(k);
        EXPECT_EQ(Kb().HighlightedKey(), Z(u'ㄅ')) << k;
    }
    EXPECT_EQ(U8(Kb().Composition().str()), "ㄅ");
    TapKeys({Z(u'ㄚ'), Z(u'ˇ'), 50});
    EXPECT_EQ(U8(Text()), "靶");
    EXPECT_EQ(Clicks(), 0);
    // Off the keys nothing is hit and the release does nothing.
    ui.Advance(50);
    ui.Tap(5, 150);
    EXPECT_EQ(Kb().HighlightedKey(), 0);
    EXPECT_EQ(Kb().Composition(), u"");
    EXPECT_EQ(U8(Text()), "靶");
    EXPECT_EQ(Clicks(), 0);
}

TEST_F(SoftKeyboardTest, EditorPageClicksOnEveryPressAndTakesAnyKey) {
    Open(kSelfPointKeyboard, u"台北車");
    TapKey(49);  // a candidate key without candidates: highlighted, nothing else
    EXPECT_EQ(Kb().HighlightedKey(), 49);
    EXPECT_EQ(Clicks(), 1);
    TapKey(43);
    EXPECT_EQ(U8(Text()), "台北");
    ui.Advance(50);
    ui.Tap(5, 150);  // beside the keys: a click, and the backspace does not act again
    ui.Advance(50);
    ui.Tap(470, 100);
    EXPECT_EQ(Clicks(), 4);
    EXPECT_EQ(Kb().HighlightedKey(), 43);
    EXPECT_EQ(U8(Text()), "台北");
}

TEST_F(SoftKeyboardTest, BackAndSearchGoToTheDialog) {
    Open();
    TapKeys({Z(u'ㄅ'), Z(u'ㄚ'), Z(u'ˇ'), 41});
    EXPECT_EQ(host.load()->backs, 1);
    EXPECT_EQ(Kb().Candidates(), u"");  // the other keys discard what was offered
    TapKey(42);
    EXPECT_EQ(host.load()->searches, 1);
    TapKey(46);
    TapKeys({43, 44, 44});
    EXPECT_EQ(host.load()->backs, 2);
    EXPECT_EQ(host.load()->searches, 3);
    EXPECT_TRUE(ui.Running());
}

// ---- painting ------------------------------------------------------------------------------------

TEST_F(SoftKeyboardTest, PaintsThePictureLabelCompositionAndHighlight) {
    // The pictures as Skinpack hands them out.
    auto pixelOf = [](const WCHAR* name, int x, int y) {
        CString n(name);
        HBITMAP b = GetBmp(n);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, b);
        COLORREF c = GetPixel(dc, x, y);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(b);
        return c;
    };
    // Inside the composition box, which only the Zhuyin picture has.
    const int x = 20, y = 50;
    COLORREF zhuyin = pixelOf(u"IDB_PHONETIC", x, y), english = pixelOf(u"IDB_ENGLISH", x, y);
    ASSERT_NE(zhuyin, english);

    Open(kSelfPointKeyboard);
    EXPECT_EQ(ce::testing::Ui::Color(x, y), zhuyin);
    EXPECT_GT(Ink(softkbd::kLabelRect), 20);
    EXPECT_TRUE(Framed(softkbd::kZhuyinKeys[0]));
    EXPECT_EQ(Ink(softkbd::kCompositionRect), 0);
    TapKeys({Z(u'ㄅ'), Z(u'ㄧ')});
    int two = Ink(softkbd::kCompositionRect);
    EXPECT_GT(two, 0);
    TapKey(Z(u'ㄢ'));
    EXPECT_GT(Ink(softkbd::kCompositionRect), two);
    EXPECT_TRUE(Framed(softkbd::kZhuyinKeys[size_t(Z(u'ㄢ'))]));
    EXPECT_FALSE(Framed(softkbd::kZhuyinKeys[0]));
    TapKey(46);
    EXPECT_EQ(ce::testing::Ui::Color(x, y), english);
    EXPECT_TRUE(Framed(softkbd::kEnglishKeys[0]));
    EXPECT_GT(Ink(softkbd::kLabelRect), 20);
    Close();

    // The two labels differ.
    Open(kKeywordKeyboard);
    int keyword = Ink(softkbd::kLabelRect);
    Close();
    Open(kSelfPointKeyboard);
    EXPECT_NE(Ink(softkbd::kLabelRect), keyword);
}

TEST_F(SoftKeyboardTest, NothingIsPaintedWhileAnotherWindowIsInFront) {
    Open();
    ui.Advance(50);
    ::PostMessage(host.load()->GetSafeHwnd(), kCover, 1, 0);
    ui.Idle();
    Key(VK_RIGHT);  // the page moves its highlight but is not in front
    EXPECT_EQ(Kb().HighlightedKey(), 4);
    EXPECT_TRUE(Framed(softkbd::kZhuyinKeys[0]));
    EXPECT_FALSE(Framed(softkbd::kZhuyinKeys[4]));
    ::PostMessage(host.load()->GetSafeHwnd(), kCover, 0, 0);
    ui.Idle();
    EXPECT_TRUE(Framed(softkbd::kZhuyinKeys[4]));
    EXPECT_FALSE(Framed(softkbd::kZhuyinKeys[0]));
}

// ---- the handwriting pad ---------------------------------------------------------------------

TEST_F(SoftKeyboardTest, PadCancelledActsOnlyOnNineAndNine) {
    const struct {
        WPARAM wp;
        LPARAM lp;
        bool acts;
    } cases[] = {{9, 9, true}, {9, 8, false}, {8, 9, false}, {0, 0, false}, {9, 0x10009, false}, {0x10009, 9, false}};
    Open(kKeywordKeyboard, u"台北車站");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.wp) + ", " + std::to_string(c.lp));
        host.load()->busy = true;
        Select(0, 0);
        ASSERT_TRUE(::PostMessage(host.load()->GetSafeHwnd(), WM_PAD_CANCELLED, c.wp, c.lp));
        ui.Idle();
        EXPECT_EQ(Selection(), c.acts ? std::make_pair(DWORD(4), DWORD(4)) : std::make_pair(DWORD(0), DWORD(0)));
        EXPECT_EQ(host.load()->busy, !c.acts);
    }
    EXPECT_EQ(U8(Text()), "台北車站");
}

// The debug channel, as the tests read it.
std::mutex g_debugLock;
std::vector<std::string> g_debug;
void Debug(const std::string& line) {
    std::lock_guard<std::mutex> l(g_debugLock);
    g_debug.push_back(line);
}

TEST_F(SoftKeyboardTest, HandwritingKeyOnTheHeadlessScreenLeavesThePageAndSaysWhy) {
    // A pad beside the program would be started on a display that shows it.
    Put(program_ + "/Penpad.exe", "#!/bin/sh\ntouch \"$CE_ROOT/penpad_started.txt\"\n");
    chmod(Host(program_ + "/Penpad.exe").c_str(), 0755);
    ce::SetDebugSink(Debug);
    Open(kKeywordKeyboard, u"台北");
    for (bool zhuyin : {true, false}) {
        SCOPED_TRACE(zhuyin ? "zhuyin" : "english");
        if (!zhuyin) TapKey(46);
        ui.Advance(50);
        ::PostMessage(host.load()->GetSafeHwnd(), kFocusDialog, 0, 0);
        ui.Idle();
        ASSERT_NE(ui.Focus(), Edit());
        if (zhuyin) TapKeys({Z(u'ㄅ'), Z(u'ㄚ')});
        {
            std::lock_guard<std::mutex> l(g_debugLock);
            g_debug.clear();
        }
        TapKey(zhuyin ? 44 : 46);
        // The edit box has the focus all the same, and the page is as it was.
        EXPECT_EQ(ui.Focus(), Edit());
        EXPECT_TRUE(ui.Running());
        EXPECT_EQ(U8(Text()), "台北");
        EXPECT_EQ(Kb().IsZhuyinMode(), zhuyin);
        EXPECT_EQ(Kb().HighlightedKey(), zhuyin ? 44 : 46);
        EXPECT_TRUE(Framed(KeyOf(zhuyin, zhuyin ? 44 : 46)));
        if (zhuyin) {
            EXPECT_EQ(U8(Kb().Composition().str()), "ㄅㄚ");
        }
        std::lock_guard<std::mutex> l(g_debugLock);
        ASSERT_EQ(g_debug.size(), 1u);
        EXPECT_NE(g_debug[0].find("headless"), std::string::npos) << g_debug[0];
    }
    ce::SetDebugSink(nullptr);
    EXPECT_FALSE(Exists("penpad_started.txt"));
    // The page goes on as before.
    TapKey(48);
    TapKeys({Z(u'ㄅ'), Z(u'ㄚ'), Z(u'ˇ')});
    EXPECT_EQ(U8(Kb().Candidates().str()), "把靶鈀");
}

}  // namespace
