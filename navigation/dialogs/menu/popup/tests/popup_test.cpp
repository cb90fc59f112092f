// The pop-up message dialog driven as a user drives it: taps, Enter, Left
// and Right; its result, its captions and its flips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DrawSurface.h"
#include "MapCommon.h"
#include "NaviApp.h"
#include "PopupMsgDlg.h"
#include "testing/ce_testing.h"

namespace {

class PopupTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDxDraw(&dx);
        ce::drawkit::SetCallLog([this](const std::string& s) {
            std::lock_guard<std::mutex> l(m);
            log.push_back(s);
        });
    }
    void TearDown() override {
        ce::drawkit::SetCallLog(nullptr);
        SetDxDraw(nullptr);
    }
    INT_PTR Show(ce::testing::Ui& ui, const WCHAR* l1, const WCHAR* l2, const WCHAR* ok, const WCHAR* cancel, int two) {
        result = -5;
        ui.Start([=, this] {
            CPopupMsgDlg dlg;
            result = dlg.ShowModal(l1, l2, ok, cancel, static_cast<unsigned char>(two));
        });
        return result;
    }
    bool Drew(const WCHAR* text) {
        std::string b5 = StringToBig5(text);
        std::lock_guard<std::mutex> l(m);
        for (const std::string& s : log)
            if (s.rfind("DrawStr " + b5 + " ", 0) == 0) return true;
        return false;
    }
    int Count(const std::string& prefix) {
        std::lock_guard<std::mutex> l(m);
        int n = 0;
        for (const std::string& s : log) n += s.rfind(prefix, 0) == 0;
        return n;
    }
    // The program's application object: its input debounce drops a press
    // with the time stamp of the previous input, so the tests move the
    // clock on between inputs.
    CNaviApp app;
    CDxDraw dx;
    std::mutex m;
    std::vector<std::string> log;
    std::atomic<INT_PTR> result{-5};
};

}  // namespace

TEST_F(PopupTest, TwoButtonsByKeys) {
    ce::testing::Ui ui;
    Show(ui, u"刪除這個地點?", u"", u"是", u"否", 1);
    ASSERT_TRUE(ui.Running());
    EXPECT_TRUE(Drew(u"刪除這個地點?"));
    EXPECT_TRUE(Drew(u"是"));
    EXPECT_TRUE(Drew(u"否"));
    EXPECT_GE(Count("Flip 115 42 365 192"), 1);  // only the box is shown
    ui.Advance(50);
    ui.Key(VK_RIGHT);
    ui.Advance(50);
    ui.Key('A');  // swallowed
    EXPECT_TRUE(ui.Running());
    ui.Advance(50);
    ui.Key(VK_LEFT);
    ui.Advance(50);
    ui.Key(VK_RIGHT);
    ui.Advance(50);
    ui.Key(VK_RETURN);
    ui.Join();
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(PopupTest, TwoButtonsByTaps) {
    ce::testing::Ui ui;
    Show(ui, u"一", u"二", u"是", u"否", 1);
    // Pressed on button 2 and released outside it: nothing ends.
    ui.Advance(50);
    ui.Press(290, 160);  // button 2: (255, 142) .. (335, 182)
    ui.Advance(50);
    ui.Release(300, 60);
    EXPECT_TRUE(ui.Running());
    // Enter now acts on the button that went down.
    ui.Advance(50);
    ui.Key(VK_RETURN);
    ui.Join();
    EXPECT_EQ(result, IDCANCEL);
    Show(ui, u"一", u"二", u"是", u"否", 1);
    ui.Advance(50);
    ui.Tap(40, 40);  // outside the buttons
    EXPECT_TRUE(ui.Running());
    ui.Advance(50);
    ui.Tap(150, 160);  // button 1: (115 + 30, 42 + 100) .. (115 + 110, 42 + 140)
    ui.Join();
    EXPECT_EQ(result, IDOK);
}

TEST_F(PopupTest, OneButtonAlwaysReadsConfirm) {
    ce::testing::Ui ui;
    Show(ui, u"查無資料", u"", u"是", u"否", 0);
    EXPECT_TRUE(Drew(u"確認"));
    EXPECT_FALSE(Drew(u"是"));
    ui.Advance(50);
    ui.Key(VK_RIGHT);  // one button: nothing to move to
    ui.Advance(50);
    ui.Key(VK_RETURN);
    ui.Join();
    EXPECT_EQ(result, IDOK);
    Show(ui, u"查無資料", u"", u"", u"", 0);
    ui.Advance(50);
    ui.Tap(200, 160);  // the lone button: (195, 142) .. (275, 182)
    ui.Join();
    EXPECT_EQ(result, IDOK);
}

TEST_F(PopupTest, CaptionSwitchReadsGoAndDelete) {
    app.m_PopupCaptionSwitch = 1;
    ce::testing::Ui ui;
    Show(ui, u"台北車站", u"", u"是", u"否", 1);
    EXPECT_TRUE(Drew(u"前往"));
    EXPECT_TRUE(Drew(u"刪除"));
    EXPECT_FALSE(Drew(u"是"));
    ui.Advance(50);
    ui.Key(VK_RETURN);
    ui.Join();
    EXPECT_EQ(result, IDOK);
    app.m_PopupCaptionSwitch = 0;
}

// A screen's test answers the pop-ups it will raise before they open; each
// answer goes through the dialog's own button handling, so a one-button
// pop-up still reports its confirm.
TEST_F(PopupTest, AnsweredInAdvanceByTheDriver) {
    ce::testing::Ui ui;
    ui.AnswerDialogs({IDCANCEL, IDOK, IDCANCEL});
    std::vector<INT_PTR> results;
    ui.Start([&] {
        CPopupMsgDlg a, b, c;
        results.push_back(a.ShowModal(u"刪除這個地點?", u"", u"是", u"否", 1));
        results.push_back(b.ShowModal(u"前往這個地點?", u"", u"是", u"否", 1));
        results.push_back(c.ShowModal(u"找不到資料", u"", u"", u"", 0));
    });
    ui.Join();
    EXPECT_EQ(results, (std::vector<INT_PTR>{IDCANCEL, IDOK, IDOK}));
    EXPECT_EQ(ui.AnsweredDialogs(), 3);
    EXPECT_EQ(ui.TopWindow(), nullptr);
}

// A line longer than 99 Big5 bytes (a long place name, a long version
// text) is drawn whole.
TEST_F(PopupTest, LongLinesAreDrawnWhole) {
    std::u16string line(70, u'長');  // 140 Big5 bytes
    ce::testing::Ui ui;
    Show(ui, line.c_str(), u"", u"", u"", 0);
    EXPECT_TRUE(Drew(line.c_str()));
    ui.Advance(50);
    ui.Key(VK_RETURN);
    ui.Join();
}
