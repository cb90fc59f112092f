// A screen built the way the programs build theirs: a full-screen dialog
// painted on the drawing surface, a pressed look while the pen is down, a
// blinking mark on a timer, Enter taken in the pre-translation step and the
// close done by a short timer, a hidden control filled by data exchange.
// Driven by taps, keys and the virtual clock; its screen is checked.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "afx.h"
#include "drawkit/drawkit.h"
#include "testing/ce_testing.h"

namespace {

constexpr COLORREF kTeal = 0x808000;
constexpr COLORREF kBack = RGB(0, 0, 96);
constexpr COLORREF kButton = RGB(0, 160, 0), kButtonDown = RGB(255, 160, 0);
constexpr COLORREF kMark = RGB(255, 0, 255);

std::vector<uint8_t> SolidDib(int w, int h, COLORREF c, COLORREF corner) {
    int stride = ((w * 24 + 31) / 32) * 4;
    std::vector<uint8_t> d(40 + static_cast<size_t>(stride) * h, 0);
    uint32_t v;
    v = 40; std::memcpy(&d[0], &v, 4);
    v = static_cast<uint32_t>(w); std::memcpy(&d[4], &v, 4);
    v = static_cast<uint32_t>(h); std::memcpy(&d[8], &v, 4);
    d[12] = 1;
    d[14] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The top-left 4 x 4 corner is the key colour: see-through.
            COLORREF k = (x < 4 && y < 4) ? corner : c;
            uint8_t* p = &d[40 + static_cast<size_t>(h - 1 - y) * stride + x * 3];
            p[0] = GetBValue(k);
            p[1] = GetGValue(k);
            p[2] = GetRValue(k);
        }
    return d;
}

struct Art {
    std::vector<uint8_t> up = SolidDib(100, 60, kButton, kTeal);
    std::vector<uint8_t> down = SolidDib(100, 60, kButtonDown, kTeal);
    Art() {
        ce::RegisterResource(CE_THIS_MODULE, RT_BITMAP, u"IDB_PLUS", up.data(), up.size());
        ce::RegisterResource(CE_THIS_MODULE, RT_BITMAP, u"IDB_PLUS_D", down.data(), down.size());
    }
};

const CE_DLGITEM kCounterItems[] = {{u"STATIC", u"", 0, 0, 0, 10, 10, 1200, 0}};  // hidden
const CE_DLGTEMPLATE kCounterTemplate{131, u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 234, kCounterItems, 1, 0};

class CCounterDlg : public CDialog {
public:
    CCounterDlg() : CDialog(131) {}
    int m_count = 0;
    bool m_pressed = false;
    bool m_mark = false;
    CString m_strCount;
    CDxDraw m_draw;
    CReBitmap m_bmp;
    const RECT m_plus{20, 20, 120, 80};
    const RECT m_text{200, 20, 460, 80};

    BOOL OnInitDialog() override {
        m_strCount = u"0";
        CDialog::OnInitDialog();  // pushes m_strCount into the hidden control
        m_draw.Initial(m_hWnd);
        m_bmp.Initial(m_draw.GetDraw());
        SetTimer(1, 500);
        return TRUE;
    }
    void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, 1200, m_strCount); }
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnPaint() override {
        CPaintDC dc(this);
        Draw();
    }
    void Draw() {
        RECT all{0, 0, 480, 234};
        m_draw.FillRect(&all, kBack, 0);
        m_bmp.LoadBmp(CE_THIS_MODULE, m_pressed ? u"IDB_PLUS_D" : u"IDB_PLUS");
        m_bmp.MaskBitBlt(m_plus.left, m_plus.top, kTeal);
        std::string text = ce::ToBig5(ce::Format(u"\u6b21\u6578 %d", m_count));  // 次數 n
        POINT p = m_draw.CalculateRt(text.c_str(), 4, m_text, 1);
        m_draw.DrawStr(text.c_str(), 4, p.x, p.y, 2, RGB(255, 255, 255), 0);
        if (m_mark) {
            RECT mark{440, 200, 470, 225};
            m_draw.FillRect(&mark, kMark, 0);
        }
        m_draw.Flip(nullptr, 0, 20);
    }
    void OnLButtonDown(UINT, CPoint pt) override {
        if (!::PtInRect(&m_plus, pt)) return;
        m_pressed = true;
        SetCapture();
        Draw();
    }
    void OnLButtonUp(UINT, CPoint pt) override {
        if (!m_pressed) return;
        m_pressed = false;
        ReleaseCapture();
        if (::PtInRect(&m_plus, pt)) {
            m_count++;
            m_strCount = ce::Format(u"%d", m_count);
            UpdateData(FALSE);
        }
        Draw();
    }
    void OnTimer(UINT_PTR id) override {
        if (id == 1) {
            m_mark = !m_mark;
            Invalidate(FALSE);
        } else if (id == 555) {
            KillTimer(555);
            OnOK();
        }
    }
    BOOL PreTranslateMessage(MSG* m) override {
        if (m->message == WM_KEYDOWN && m->wParam == VK_RETURN) {
            // Close after the repaint that the timer lets through first.
            SetTimer(555, 10);
            m->wParam = 0;
        }
        return CDialog::PreTranslateMessage(m);
    }
};

TEST(Screen, CounterDialogDrivenByTapsKeysAndTime) {
    static Art art;
    ce::window::RegisterDialogTemplate(CE_THIS_MODULE, &kCounterTemplate);
    ce::testing::Ui ui;
    CCounterDlg dlg;
    std::atomic<INT_PTR> result{0};
    ui.Start([&] { result = dlg.DoModal(); });
    ASSERT_EQ(ui.TopWindow(), dlg.m_hWnd);
    const uint32_t back = ce::window::ToPixel(kBack), button = ce::window::ToPixel(kButton),
                   buttonDown = ce::window::ToPixel(kButtonDown), mark = ce::window::ToPixel(kMark);
    EXPECT_EQ(ui.Pixel(60, 50), button);
    EXPECT_EQ(ui.Pixel(21, 21), back);  // the key colour corner lets the background through
    EXPECT_EQ(ui.Pixel(450, 210), back);
    RECT textArea{200, 20, 460, 80};
    EXPECT_GT(260 * 60 - ui.CountPixels(textArea, back), 50);  // the count's text

    // Pressed look while the pen is down, released outside: no count.
    ui.Press(60, 50);
    EXPECT_EQ(ui.Pixel(60, 50), buttonDown);
    ui.Move(300, 150);
    ui.Release(300, 150);
    EXPECT_EQ(ui.Pixel(60, 50), button);
    EXPECT_EQ(dlg.m_count, 0);

    // Two taps count twice; the hidden control follows through data exchange.
    std::vector<uint32_t> before(ce::window::Screen(), ce::window::Screen() + 480 * 234);
    ui.Tap(60, 50);
    ui.Tap(100, 70);
    EXPECT_EQ(dlg.m_count, 2);
    CString hidden;
    dlg.GetDlgItemText(1200, hidden);
    EXPECT_EQ(hidden, CString(u"2"));
    std::vector<uint32_t> after(ce::window::Screen(), ce::window::Screen() + 480 * 234);
    int changed = 0;
    for (int y = 20; y < 80; ++y)
        for (int x = 200; x < 460; ++x) changed += before[y * 480 + x] != after[y * 480 + x];
    EXPECT_GT(changed, 10);  // the text shows the new count

    // The mark blinks on the 500 ms timer.
    ui.Advance(499);
    EXPECT_EQ(ui.Pixel(450, 210), back);
    ui.Advance(1);
    EXPECT_EQ(ui.Pixel(450, 210), mark);
    ui.Advance(500);
    EXPECT_EQ(ui.Pixel(450, 210), back);
    ASSERT_TRUE(ui.SaveScreen(::testing::TempDir() + "counter_dialog.png"));

    // Enter is taken before the dialog sees it and closes on the short timer.
    ui.Key(VK_RETURN);
    EXPECT_TRUE(ui.Running());
    ui.Advance(10);
    ui.Join();
    EXPECT_EQ(result.load(), IDOK);
    EXPECT_EQ(dlg.m_strCount, CString(u"2"));  // OnOK read the hidden control back
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

}  // namespace

namespace {

// Menu -> settings -> message box: modal loops nested three deep on one UI
// thread, reached by the driver at each level.
class CInnerDlg : public CDialog {
public:
    CInnerDlg() : CDialog(&kTpl) {}
    static const CE_DLGTEMPLATE kTpl;
    int answer = 0;
    void OnLButtonUp(UINT, CPoint) override {
        answer = AfxMessageBox(u"\u662f\u5426\u5132\u5b58?", MB_YESNO);
        SetTimer(19, 100);  // closes about 100 ms later
    }
    void OnTimer(UINT_PTR id) override {
        if (id == 19) {
            KillTimer(19);
            EndDialog(IDOK);
        }
    }
};
const CE_DLGTEMPLATE CInnerDlg::kTpl{137, u"", WS_POPUP | WS_VISIBLE, 100, 50, 280, 134, nullptr, 0, 0};

class COuterDlg : public CDialog {
public:
    COuterDlg() : CDialog(&kTpl) {}
    static const CE_DLGTEMPLATE kTpl;
    INT_PTR inner = 0;
    int innerAnswer = 0;
    void OnLButtonUp(UINT, CPoint) override {
        CInnerDlg dlg;  // built on the stack, as the screens do
        inner = dlg.DoModal();
        innerAnswer = dlg.answer;
    }
};
const CE_DLGTEMPLATE COuterDlg::kTpl{147, u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 234, nullptr, 0, 0};

TEST(Screen, NestedModalDialogsOnOneThread) {
    ce::testing::Ui ui;
    ui.AnswerMessageBoxes({IDNO});
    COuterDlg outer;
    std::atomic<INT_PTR> result{0};
    ui.Start([&] { result = outer.DoModal(); });
    HWND outerWnd = ui.TopWindow();
    ui.Tap(20, 20);  // opens the inner dialog
    HWND innerWnd = ui.TopWindow();
    ASSERT_NE(innerWnd, outerWnd);
    EXPECT_FALSE(IsWindowEnabled(outerWnd));
    ui.Tap(10, 10);  // outside the inner dialog, on the disabled outer one: nothing
    EXPECT_TRUE(ui.MessageBoxes().empty());
    ui.Tap(200, 100);  // on the inner dialog: the message box, answered No
    ASSERT_EQ(ui.MessageBoxes().size(), 1u);
    ui.Advance(99);
    EXPECT_TRUE(IsWindow(innerWnd));
    ui.Advance(1);
    EXPECT_FALSE(IsWindow(innerWnd));
    EXPECT_EQ(outer.inner, IDOK);
    EXPECT_EQ(outer.innerAnswer, IDNO);
    EXPECT_TRUE(IsWindowEnabled(outerWnd));
    EXPECT_EQ(GetForegroundWindow(), outerWnd);
    ui.Key(VK_ESCAPE);
    ui.Join();
    EXPECT_EQ(result.load(), IDCANCEL);
}

}  // namespace
