// The pad on the headless screen: characters written with the pen and
// recognised against the maker's small test image, the editing keys, the
// hand-back to the calling window and the cancel message, the ink limits,
// a recogniser or image that is missing or damaged, and the single-instance
// rule of the program.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/ce_text.h"
#include "kernel/ce_path.h"
#include "pad_app.h"
#include "pad_recognizer.h"
#include "testing/ce_testing.h"
#include "testing/device_root.h"

namespace fs = std::filesystem;
using namespace penpad;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}
void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A program folder of its own: the recogniser and the data image as given.
class Folder {
public:
    Folder() {
        char tmpl[] = "/tmp/penpad_XXXXXX";
        host_ = mkdtemp(tmpl);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(host_, ec);
    }
    void Library(const std::string& bytes) { WriteAll(host_ + "/Inkrec.dll", bytes); }
    void RealLibrary() { fs::copy_file(INKREC_LIBRARY, host_ + "/Inkrec.dll"); }
    void Image(const std::string& bytes) { WriteAll(host_ + "/B5U_NE_96.P8", bytes); }
    // The click: a PCM wave file without samples (it takes no time).
    void Click() {
        std::string w = "RIFF";
        auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) w += static_cast<char>(v >> (8 * i)); };
        auto u16 = [&](uint16_t v) { w += static_cast<char>(v); w += static_cast<char>(v >> 8); };
        u32(36);
        w += "WAVEfmt ";
        u32(16);
        u16(1), u16(1), u32(8000), u32(8000), u16(1), u16(8);
        w += "data";
        u32(0);
        WriteAll(host_ + "/Button.wav", w);
    }
    std::string Host(const char* name) const { return host_ + "/" + name; }
    std::u16string Device() const { return ce::DevicePath(host_); }

private:
    std::string host_;
};

int g_cancelled = 0;
WPARAM g_cancelParams = 0;

LRESULT CallerProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAD_CANCELLED) {
        ++g_cancelled;
        g_cancelParams = wp * 100 + static_cast<WPARAM>(lp);
        return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
}

// The calling screen (a window with a focused edit box, as the search
// screen) and the pad started over it.
class Pad : public ::testing::Test {
protected:
    void SetUp() override {
        g_cancelled = 0;
        g_cancelParams = 0;
        folder_.RealLibrary();
        folder_.Image(ReadAll(INK_TEST_IMAGE));
        folder_.Click();
        setenv("CE_AUDIO", ("log:" + folder_.Host("audio.log")).c_str(), 1);
    }
    // How often the click was played, synchronously, from the program folder.
    int Clicks() {
        std::string log = ReadAll(folder_.Host("audio.log")), want = "play \"" +
            ce::ToUtf8(folder_.Device()) + "\\Button.wav\" sync";
        int n = 0;
        for (size_t at = 0; (at = log.find(want, at)) != std::string::npos; at += want.size()) ++n;
        return n;
    }
    void Start(const char16_t* callerText = u"") {
        WNDCLASS wc{};
        wc.lpfnWndProc = CallerProc;
        wc.lpszClassName = u"PadCaller";
        RegisterClass(&wc);
        caller_ = CreateWindowEx(0, u"PadCaller", u"Caller", WS_POPUP | WS_VISIBLE, 0, 0, 480, 234, nullptr,
                                 nullptr, nullptr, nullptr);
        callerEdit_ = CreateWindowEx(0, u"EDIT", callerText, WS_CHILD | WS_VISIBLE, 10, 10, 200, 30, caller_,
                                     reinterpret_cast<HMENU>(7), nullptr, nullptr);
        SetForegroundWindow(caller_);
        SetFocus(callerEdit_);
        SetProgramFolder(folder_.Device());
        RememberCaller();
        frame_ = std::make_unique<CMainFrame>(false);
        ASSERT_TRUE(frame_->CreateFrame());
        frame_->ShowWindow(SW_SHOW);
        ui_.Idle();
    }
    void TearDown() override {
        frame_.reset();
        if (caller_) DestroyWindow(caller_);
    }
    CWritePadWnd& P() { return frame_->Pad(); }
    std::u16string PadText() {
        WCHAR t[128] = {};
        P().Edit().GetWindowText(t, 128);
        return t;
    }
    std::u16string CallerText() {
        WCHAR t[128] = {};
        GetWindowText(callerEdit_, t, 128);
        return t;
    }
    std::pair<int, int> Sel() {
        int s = 0, e = 0;
        P().Edit().GetSel(s, e);
        return {s, e};
    }
    // Writes strokes given in a 100 x 100 box into the writing square, with
    // a short pause between strokes; then waits for the recognition.
    void Write(const std::vector<std::vector<POINT>>& strokes) {
        auto at = [](POINT p) { return POINT{20 + 2 * p.x, 12 + 2 * p.y}; };
        for (const auto& s : strokes) {
            POINT a = at(s[0]);
            ui_.Press(a.x, a.y);
            for (size_t i = 1; i < s.size(); ++i) {
                POINT b = at(s[i]);
                for (int k = 1; k <= 8; ++k)
                    ui_.Move(a.x + (b.x - a.x) * k / 8, a.y + (b.y - a.y) * k / 8);
                a = b;
            }
            ui_.Release(a.x, a.y);
            ui_.Advance(300);
        }
        ui_.Advance(700);
    }
    void TapButton(UINT id) {
        RECT rc;
        HWND b = nullptr;
        // The two OK buttons share an id: the visible one takes the tap.
        for (HWND c = GetWindow(P().m_hWnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (static_cast<UINT>(GetDlgCtrlID(c)) == id && IsWindowVisible(c)) b = c;
        ASSERT_NE(b, nullptr) << id;
        GetWindowRect(b, &rc);
        ui_.Tap((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    }

    const std::vector<std::vector<POINT>> kTen = {{{10, 45}, {90, 45}}, {{50, 8}, {50, 95}}};
    const std::vector<std::vector<POINT>> kOne = {{{10, 50}, {90, 50}}};
    const std::vector<std::vector<POINT>> kMouth = {
        {{22, 22}, {22, 82}}, {{22, 22}, {78, 22}, {78, 82}}, {{22, 80}, {78, 80}}};

    Folder folder_;
    ce::testing::Ui ui_;
    HWND caller_ = nullptr, callerEdit_ = nullptr;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(Pad, WrittenCharactersComeFirstAndAreAppendedSelected) {
    Start();
    ASSERT_TRUE(TheRecognizer().ready) << TheRecognizer().problem;
    EXPECT_TRUE(P().OkEmptyButton().IsWindowVisible());
    EXPECT_FALSE(P().OkButton().IsWindowVisible());

    Write(kTen);
    EXPECT_EQ(PadText(), u"十");
    EXPECT_EQ(std::u16string(P().Candidate(0).Caption()), u"十");
    EXPECT_TRUE(P().Candidate(0).IsWindowEnabled());
    EXPECT_EQ(Sel(), std::make_pair(0, 1));
    EXPECT_TRUE(P().OkButton().IsWindowVisible());
    EXPECT_FALSE(P().OkEmptyButton().IsWindowVisible());
    // Enabled buttons come first and carry captions; the others are empty.
    int enabled = 0;
    for (int i = 0; i < 10; ++i) {
        bool on = P().Candidate(i).IsWindowEnabled();
        if (on) {
            EXPECT_EQ(enabled++, i);
        }
        EXPECT_EQ(P().Candidate(i).Caption()[0] != 0, on) << i;
    }
    EXPECT_EQ(TheInk().writeIndex, 1);
    EXPECT_EQ(P().IdleCount(), 0);

    Write(kMouth);
    EXPECT_EQ(PadText(), u"十口");
    EXPECT_EQ(Sel(), std::make_pair(1, 2));

    // A candidate replaces the selected character and stays selected.
    int other = -1;
    for (int i = 1; i < 10 && other < 0; ++i)
        if (P().Candidate(i).IsWindowEnabled()) other = i;
    ASSERT_GE(other, 0);
    std::u16string alt = P().Candidate(other).Caption();
    TapButton(kIdCandidate0 + other);
    EXPECT_EQ(PadText(), u"十" + alt);
    EXPECT_EQ(Sel(), std::make_pair(1, 2));

    // A character written over a selection inside the text replaces it.
    P().Edit().SetSel(0, 1);
    Write(kOne);
    EXPECT_EQ(PadText(), u"一" + alt);
    EXPECT_EQ(Sel(), std::make_pair(0, 1));
}

TEST_F(Pad, StrokesOfOneCharacterWaitForThePenToRest) {
    Start();
    ASSERT_TRUE(TheRecognizer().ready);
    ui_.Press(40, 100);
    ui_.Move(120, 100);
    ui_.Move(200, 100);
    ui_.Release(200, 100);
    EXPECT_EQ(P().IdleCount(), 1);
    ui_.Advance(500);  // the second stroke comes before the pad gives up waiting
    EXPECT_EQ(PadText(), u"");
    EXPECT_EQ(TheInk().strokeCount, 1);
    ui_.Press(110, 30);
    EXPECT_EQ(P().IdleCount(), 0);
    ui_.Move(110, 120);
    ui_.Move(110, 200);
    ui_.Release(110, 200);
    ui_.Advance(600);
    EXPECT_EQ(PadText(), u"");
    ui_.Advance(200);
    EXPECT_EQ(PadText(), u"十");
}

TEST_F(Pad, PenOutsideTheSquareAndSmallMovesKeepNothing) {
    Start();
    ui_.Press(300, 100);  // on the panel, not the writing square
    ui_.Move(100, 100);
    ui_.Release(100, 100);
    EXPECT_EQ(TheInk().strokeCount, 0);
    EXPECT_EQ(P().IdleCount(), 0);
    // A stroke that stays within 2 pixels keeps one point.
    ui_.Press(100, 100);
    ui_.Move(102, 101);
    ui_.Move(98, 102);
    ui_.Release(98, 102);
    EXPECT_EQ(TheInk().strokeCount, 1);
    EXPECT_EQ(TheInk().ink[1], 1);
    EXPECT_EQ(TheInk().writeIndex, 4);
    // The ink was drawn in the pad's dark blue.
    EXPECT_EQ(ce::testing::Ui::Color(100, 100), RGB(0, 0, 0x80));
}

TEST_F(Pad, InkStaysInsideItsCellsAndCountsMatchThePairs) {
    Start();
    // Long zigzag strokes: more points than the ink array holds.
    for (int s = 0; s < 4; ++s) {
        ui_.Press(15, 15 + 40 * s);
        for (int i = 0; i < 600; ++i) ui_.Move(15 + (i % 70) * 3, 15 + 40 * s + (i % 2) * 4);
        ui_.Release(15, 15 + 40 * s);
    }
    InkState& ink = TheInk();
    EXPECT_LE(ink.totalPoints, kTotalMax);
    EXPECT_LE(ink.writeIndex, kInkCells);
    int at = 1;
    for (int s = 0; s < ink.strokeCount; ++s) {
        ASSERT_LT(at, ink.writeIndex);
        ASSERT_GT(ink.ink[at], 0);
        at += 1 + 2 * ink.ink[at];
    }
    EXPECT_EQ(at, ink.writeIndex);
    EXPECT_GE(ink.strokeCount, 2);
    ui_.Advance(1000);  // the recogniser takes it without complaint
    EXPECT_EQ(TheInk().writeIndex, 1);
}

TEST_F(Pad, FunctionKeysEditAtTheCaret) {
    Start(u"ab");
    EXPECT_EQ(PadText(), u"ab");
    EXPECT_TRUE(P().OkButton().IsWindowVisible());
    P().Edit().SetSel(0, 0);
    TapButton(kIdKey0 + 1);  // backspace at the start: nothing
    EXPECT_EQ(PadText(), u"ab");
    TapButton(kIdKey0 + 2);  // "-" at the start, caret after it
    EXPECT_EQ(PadText(), u"-ab");
    EXPECT_EQ(Sel(), std::make_pair(1, 1));
    P().Edit().SetSel(3, 3);
    TapButton(kIdKey0 + 3);
    TapButton(kIdKey0 + 0);
    TapButton(kIdKey0 + 4);
    EXPECT_EQ(PadText(), u"-ab( )");
    TapButton(kIdKey0 + 1);  // backspace after a character deletes it
    EXPECT_EQ(PadText(), u"-ab( ");
    EXPECT_EQ(Sel(), std::make_pair(5, 5));
    P().Edit().SetSel(1, 4);  // backspace over a selection deletes it
    TapButton(kIdKey0 + 1);
    EXPECT_EQ(PadText(), u"- ");
    P().Edit().SetSel(0, 2);
    TapButton(kIdKey0 + 1);
    EXPECT_EQ(PadText(), u"");
    EXPECT_TRUE(P().OkEmptyButton().IsWindowVisible());
    // Hardware keys do not edit the text.
    ui_.Key('A');
    EXPECT_EQ(PadText(), u"");
}

TEST_F(Pad, OkHandsTheTextBackAndCloses) {
    Start(u"台");
    // OK, or Enter, with an empty text does nothing.
    P().Edit().SetWindowText(u"");
    ui_.Key(VK_RETURN);
    TapButton(kIdOk);
    EXPECT_TRUE(frame_->IsWindow());
    EXPECT_EQ(CallerText(), u"台");
    EXPECT_EQ(Clicks(), 0);

    Write(kTen);
    EXPECT_EQ(PadText(), u"十");
    TapButton(kIdOk);
    EXPECT_EQ(CallerText(), u"十");
    EXPECT_FALSE(frame_->IsWindow());
    EXPECT_EQ(g_cancelled, 0);
    EXPECT_EQ(Clicks(), 1);
}

TEST_F(Pad, EnterKeyIsOk) {
    Start(u"台北");
    ui_.Key(VK_RETURN);
    EXPECT_EQ(CallerText(), u"台北");
    EXPECT_FALSE(frame_->IsWindow());
}

TEST_F(Pad, CancelClosesAndTellsTheCallerOnce) {
    for (bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "F13" : "Cancel button");
        g_cancelled = 0;
        Start(u"abc");
        Write(kTen);
        if (byKey) ui_.Key(0x7C);
        else TapButton(kIdCancel);
        ui_.Idle();
        EXPECT_FALSE(frame_->IsWindow());
        EXPECT_EQ(g_cancelled, 1);
        EXPECT_EQ(g_cancelParams, 909u);
        EXPECT_EQ(CallerText(), u"abc");
        EXPECT_EQ(Clicks(), byKey ? 2 : 1);
        TearDown();
        caller_ = nullptr;
    }
}

TEST_F(Pad, NoCallerMeansOkOnlyCloses) {
    Start(u"x");
    DestroyWindow(caller_);
    caller_ = nullptr;
    TapButton(kIdOk);
    EXPECT_FALSE(frame_->IsWindow());
}

TEST_F(Pad, PressedOrDisabledWithoutTheirPictureDrawTheNormalOne) {
    Start();
    // The first candidate, short of the pixel it shares with its neighbours.
    auto shot = [] {
        std::vector<uint32_t> v;
        for (int y = 50; y < 92; ++y)
            for (int x = 245; x < 287; ++x) v.push_back(ce::testing::Ui::Pixel(x, y));
        return v;
    };
    CPadButton& b = P().Candidate(0);
    ASSERT_FALSE(b.IsWindowEnabled());  // disabled, with no disabled picture
    auto normal = shot();
    b.SetState(TRUE);
    ui_.Idle();
    auto pressed = shot();
    EXPECT_NE(pressed, normal);
    // The pressed face is moved by (1, 1): its top-left pixel is the dark bevel
    // one pixel in.
    EXPECT_NE(ce::testing::Ui::Pixel(246, 51), normal[1 * 42 + 1]);
    b.SetBitmaps(204);  // no pressed picture
    b.Invalidate();
    ui_.Idle();
    EXPECT_EQ(shot(), normal);
    // A caption of 41 characters is kept whole; more are cut.
    std::u16string longText(45, u'x');
    b.SetCaption(longText.c_str());
    EXPECT_EQ(std::u16string(b.Caption()), longText.substr(0, 41));
}

// ---- a recogniser or image that is missing or damaged ---------------------

struct BadCase {
    const char* name;
    int library;  // 0 none, 1 the real one, 2 not a library
    int image;    // 0 none, 1 the real one, 2 empty, 3 cut short, 4 garbage, 5 header torn
};

class BadRecognizer : public Pad, public ::testing::WithParamInterface<BadCase> {
protected:
    void SetUp() override {
        const BadCase& c = GetParam();
        std::string img = ReadAll(INK_TEST_IMAGE);
        ASSERT_GT(img.size(), 1024u);
        if (c.library == 1) folder_.RealLibrary();
        if (c.library == 2) folder_.Library("\x7f" "ELF not really a library");
        if (c.image == 1) folder_.Image(img);
        if (c.image == 2) folder_.Image("");
        if (c.image == 3) folder_.Image(img.substr(0, img.size() / 2));
        if (c.image == 4) folder_.Image(std::string(img.size(), '\xA5'));
        if (c.image == 5) {
            for (size_t i = 0; i < 64; ++i) img[i] = static_cast<char>(0xFF);
            folder_.Image(img);
        }
    }
};

TEST_P(BadRecognizer, PadWorksWithoutRecognition) {
    Start(u"ab");
    EXPECT_FALSE(TheRecognizer().ready);
    // The log says which part is at fault.
    const std::string& why = TheRecognizer().problem;
    EXPECT_NE(why.find(GetParam().library != 1 ? "Inkrec.DLL" : "recognition data"), std::string::npos) << why;
    EXPECT_EQ(TheRecognizer().work, nullptr);
    Write(kTen);
    // Collected, then cleared without a result.
    EXPECT_EQ(TheInk().writeIndex, 1);
    EXPECT_EQ(PadText(), u"ab");
    EXPECT_FALSE(P().Candidate(0).IsWindowEnabled());
    TapButton(kIdOk);
    EXPECT_EQ(CallerText(), u"ab");
    EXPECT_FALSE(frame_->IsWindow());
    frame_.reset();
    EXPECT_EQ(TheRecognizer().library, nullptr);
    EXPECT_EQ(TheRecognizer().image, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadRecognizer,
                         ::testing::Values(BadCase{"NoLibrary", 0, 1}, BadCase{"NotALibrary", 2, 1},
                                           BadCase{"NoImage", 1, 0}, BadCase{"EmptyImage", 1, 2},
                                           BadCase{"ShortImage", 1, 3}, BadCase{"GarbageImage", 1, 4},
                                           BadCase{"TornHeader", 1, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the program --------------------------------------------------------------

// A device root of its own: pads of other tests hold their own names.
using PadProgram = ce::testing::DeviceRoot;

TEST_F(PadProgram, SecondStartEndsAtOnce) {
    // This process plays the running pad: it holds the name.
    HANDLE mine = CreateMutex(nullptr, FALSE, u"Scrivel");
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    pid_t pid = fork();
    if (pid == 0) {
        execl(PENPAD_PROGRAM, PENPAD_PROGRAM, static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    int status = -1;
    // The second pad ends by itself; a pad that stayed would hang here
    // until the test's time limit.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 127);
    CloseHandle(mine);
}

}  // namespace
