/*
 * Turns pen strokes in the writing square into text in the edit box and hands that text to the
 * calling window. Pen messages fill the one InkState; a timer counts ticks from the lifting of the
 * pen and on the fourth runs OnRecognize, then OnClearPad. OnRecognize passes the ink to the
 * shared Recognizer, puts the first candidate into the edit box and offers the candidates on
 * buttons. Taps arrive through OnCommand, where OK and Cancel close the parent frame. Ink and
 * recogniser binding are program-wide, so two pads alive at once would disturb each other.
 */
#include "pad_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pad_app.h"
#include "pad_recognizer.h"

namespace penpad {

// ---- the ink ----------------------------------------------------------------------

InkState& TheInk() {
    static InkState s;
    return s;
}

// The cells keep their old values; only those below writeIndex count. It restarts at 1 because
// cell 0 is reserved for the stroke count, which OnRecognize fills in.
void InkState::Clear() {
    strokeCount = 0;
    strokePoints = 0;
    totalPoints = 0;
    writeIndex = 1;
}

bool InkState::Begin(int x, int y) {
    // totalPoints is not reset here: it runs over all strokes of the character until Clear.
    strokePoints = 0;
    return Keep(x, y);
}

bool InkState::Keep(int x, int y) {
    if (totalPoints >= kTotalMax || strokePoints >= kStrokeMax) return false;
    stroke[strokePoints][0] = x;
    stroke[strokePoints][1] = y;
    ++strokePoints;
    ++totalPoints;
    return true;
}

void InkState::End() {
    // The count cell and at least one pair must fit; the pairs that do not
    // fit are cut, and the count says how many were stored.
    int room = kInkCells - writeIndex;
    // The minus one is the count cell. At writeIndex 1 the room is 1023, so a stroke of 500 points
    // fits whole and moves the index to 1002. The room is then 22, and the next stroke stores at
    // most (22 - 1) / 2 = 10 pairs, ending at 1023. After that n is 0 and strokes are dropped.
    int n = std::min<int>(strokePoints, (room - 1) / 2);
    if (n > 0) {
        ink[writeIndex++] = static_cast<int16_t>(n);
        for (int i = 0; i < n; ++i) {
            ink[writeIndex++] = static_cast<int16_t>(stroke[i][0]);
            ink[writeIndex++] = static_cast<int16_t>(stroke[i][1]);
        }
        ++strokeCount;
    }
    strokePoints = 0;
}

// ---- layout -----------------------------------------------------------------------

const RECT CWritePadWnd::kWriteRect = {10, 10, 235, 224};
const RECT CWritePadWnd::kEditRect = {245, 10, 455, 42};
const RECT CWritePadWnd::kOkRect = {245, 187, 350, 227};
const RECT CWritePadWnd::kCancelRect = {350, 187, 455, 227};

namespace {

// Indexed by function key. The empty text at index 1 is the backspace, which OnFunctionKey
// recognises by that index.
const WCHAR* const kKeyText[5] = {u" ", u"", u"-", u"(", u")"};

// Buttons are 43 pixels wide but placed 42 apart, so neighbours share one line of pixels.
RECT ButtonRect(int left, int top) { return RECT{left, top, left + 43, top + 43}; }

// Liang-Barsky: clips the segment to the rectangle (right and bottom
// exclusive); false when nothing of it lies inside.
bool ClipSegment(const RECT& r, double& x0, double& y0, double& x1, double& y1) {
    // The part inside runs from t0 to t1 along the segment; the edges are taken in the order left,
    // right, top, bottom. With r.right 234, a line from (220, 100) to (250, 100) has q[1] = 13 and
    // p[1] = 30, so t1 = 13/30 and x1 becomes 233.
    double t0 = 0, t1 = 1, dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - r.left, (r.right - 1) - x0, y0 - r.top, (r.bottom - 1) - y0};
    for (int i = 0; i < 4; ++i) {
        // The segment is parallel to this edge: it is either wholly outside or not limited by it,
        // and dividing by p would fail.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    // The start is copied because x0 and y0 are overwritten before the end point is worked out
    // from them.
    double ox = x0, oy = y0;
    x0 = ox + t0 * dx, y0 = oy + t0 * dy;
    x1 = ox + t1 * dx, y1 = oy + t1 * dy;
    return true;
}

}  // namespace

// ---- the window -------------------------------------------------------------------

CWritePadWnd::CWritePadWnd() {
    RegisterPadPictures();
    m_font.CreateFont(30, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 1, 0, u"System");
    m_pen.CreatePen(PS_SOLID, m_penWidth, m_penColor);
    TheInk().Clear();
    m_idle = 0;
    // The program folder must be set before a pad is constructed. If loading fails the pad still
    // works, but OnRecognize returns at once.
    LoadRecognizer(TheRecognizer(), ProgramFolder());
}

CWritePadWnd::~CWritePadWnd() {
    m_font.DeleteObject();
    m_pen.DeleteObject();
    UnloadRecognizer(TheRecognizer());
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CWritePadWnd::Create(CWnd* parent, UINT id) {
    // CS_DBLCLKS makes a quick second press arrive as a double click, which the class passes on to
    // OnLButtonDown so that fast strokes are not lost.
    LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, IDC_ARROW),
                                      reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1)));
    // The pad has no border, whatever its creator asks for.
    return CWnd::Create(cls, u"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, parent, id);
}

int CWritePadWnd::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    const DWORD style = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW;
    m_ok.Create(u"", style, kOkRect, this, kIdOk);
    m_ok.SetBitmaps(200, 201);
    // Both OK buttons have the same place and id; UpdateOkPictures shows one of them at a time.
    m_okEmpty.Create(u"", style, kOkRect, this, kIdOk);
    m_okEmpty.SetBitmaps(199, 199);
    m_cancel.Create(u"", style, kCancelRect, this, kIdCancel);
    m_cancel.SetBitmaps(202, 203);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 5; ++c) {
            CPadButton& b = m_candidates[5 * r + c];
            b.Create(u"", style, ButtonRect(245 + 42 * c, 50 + 42 * r), this, kIdCandidate0 + 5 * r + c);
            b.SetBitmaps(204, 205);
            b.SetCaption(u"");
            b.SetFont(&m_font, FALSE);  // no redraw: the window is not shown yet
            b.EnableWindow(FALSE);
        }
    for (int i = 0; i < 5; ++i) {
        m_keys[i].Create(u"", style, ButtonRect(245 + 42 * i, 138), this, kIdKey0 + i);
        m_keys[i].SetBitmaps(206 + i, 211 + i);
    }
    m_edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, kEditRect, this, kIdEdit);
    m_edit.SetFont(&m_font, FALSE);
    m_edit.SetFocus();
    m_edit.LimitText(kEditLimit);
    WCHAR text[kTextMax + 1] = {};
    GetFocusText(text);
    m_edit.SetWindowText(text);
    SetTimer(kTimerId, kTimerMs);
    return 0;
}

void CWritePadWnd::OnDestroy() {
    KillTimer(kTimerId);
    CWnd::OnDestroy();
}

std::u16string CWritePadWnd::EditText() const {
    WCHAR text[kTextMax + 1] = {};
    m_edit.GetWindowText(text, kTextMax + 1);
    return text;
}

// ---- strokes ----------------------------------------------------------------------

void CWritePadWnd::OnLButtonDown(UINT, CPoint point) {
    // A press outside the square leaves m_penDown at 0, so the moves and the release that follow
    // are ignored too.
    if (!::PtInRect(&kWriteRect, point)) return;
    if (::GetCapture() == m_hWnd) return;
    SetCapture();
    // Zero stops the idle count, so a further stroke joins the same character instead of being cut
    // off by the timer.
    m_idle = 0;
    m_keptX = m_drawnX = point.x;
    m_keptY = m_drawnY = point.y;
    m_penDown = 1;
    {
        CClientDC dc(this);
        CPen* old = dc.SelectObject(&m_pen);
        dc.MoveTo(point.x, point.y);
        dc.LineTo(point.x, point.y);
        dc.SelectObject(old);
    }
    TheInk().Begin(point.x, point.y);
}

void CWritePadWnd::OnMouseMove(UINT, CPoint point) {
    if (!m_penDown) return;
    RECT inner = kWriteRect;
    ::InflateRect(&inner, -1, -1);
    // Drawing follows every move and is clipped to the square, while the ink gets the unclipped
    // point and only after a real movement.
    double x0 = m_drawnX, y0 = m_drawnY, x1 = point.x, y1 = point.y;
    if (ClipSegment(inner, x0, y0, x1, y1)) {
        CClientDC dc(this);
        CPen* old = dc.SelectObject(&m_pen);
        dc.MoveTo(static_cast<int>(x0 + 0.5), static_cast<int>(y0 + 0.5));
        dc.LineTo(static_cast<int>(x1 + 0.5), static_cast<int>(y1 + 0.5));
        dc.SelectObject(old);
    }
    m_drawnX = point.x;
    m_drawnY = point.y;
    // The distance is measured from the last kept point, so slow moves add up. From (100, 100), a
    // move to (102, 101) is not kept, but (103, 100) is.
    if (std::abs(point.x - m_keptX) > 2 || std::abs(point.y - m_keptY) > 2) {
        if (TheInk().Keep(point.x, point.y)) {
            m_keptX = point.x;
            m_keptY = point.y;
        }
    }
}

void CWritePadWnd::OnLButtonUp(UINT, CPoint) {
    if (!m_penDown) return;
    TheInk().End();
    m_penDown = 0;
    // One starts the idle count, even when End had no room to store the stroke. The release
    // position itself is not added to the ink.
    m_idle = 1;
    ::ReleaseCapture();
}

void CWritePadWnd::OnTimer(UINT_PTR id) {
    if (id != kTimerId) return CWnd::OnTimer(id);
    if (m_idle <= 0) return;
    // The count goes from 1 to 5 in four ticks of 200 ms, so recognition comes roughly 600 to 800
    // ms after the pen is lifted. OnClearPad sets the count to 0, so this runs once per character,
    // also without a recogniser.
    if (++m_idle > 4) {
        OnRecognize();
        OnClearPad();
    }
}

// ---- recognition ------------------------------------------------------------------

void CWritePadWnd::OnRecognize() {
    Recognizer& rec = TheRecognizer();
    if (!rec.ready) return;
    InkState& ink = TheInk();
    ink.ink[0] = ink.strokeCount;
    uint16_t count = Recognize(rec, ink.ink, static_cast<uint32_t>(ink.writeIndex), &ink.result, 0x33);
    // With no result the text and the previous candidates stay as they are.
    if (count == 0) return;

    const WCHAR ch[2] = {static_cast<WCHAR>(static_cast<uint16_t>(ink.result.candidates[0].code)), 0};
    int start = 0, end = 0;
    m_edit.GetSel(start, end);
    std::u16string text = EditText();
    // A selection that ends before the end of the text is replaced. One that reaches the end is
    // kept and the character appended, because the last character written is still selected for
    // the candidate buttons: with "十" selected as (0, 1), writing "口" gives "十口" and selection (1,
    // 2).
    if (end < static_cast<int>(text.size())) {
        m_edit.ReplaceSel(ch);
        m_edit.SetFocus();
        // The new character stands where the selection began.
        m_edit.SetSel(start, start + 1);
        ScrollCaret();
    } else if (text.size() < kTextMax) {
        text += ch;
        m_edit.SetWindowText(text.c_str());
        m_edit.SetFocus();
        int n = static_cast<int>(text.size());
        m_edit.SetSel(n - 1, n);
        ScrollCaret();
    }
    for (int i = 0; i < 10; ++i) {
        CPadButton& b = m_candidates[i];
        // A button is enabled exactly when it has a candidate, so leftovers of the previous
        // character cannot be tapped.
        if (i < count) {
            const WCHAR c[2] = {static_cast<WCHAR>(static_cast<uint16_t>(ink.result.candidates[i].code)), 0};
            b.SetCaption(c);
            b.Invalidate();
            b.EnableWindow(TRUE);
        } else {
            b.SetCaption(u"");
            b.Invalidate();
            b.EnableWindow(FALSE);
        }
    }
    UpdateOkPictures();
}

void CWritePadWnd::OnClearPad() {
    TheInk().Clear();
    m_idle = 0;
    // The ink is cleared even without a window; only the drawing needs one.
    if (!m_hWnd) return;
    CClientDC dc(this);
    RECT inner = kWriteRect;
    ::InflateRect(&inner, -1, -1);
    // The frame lines stay: the black inner line lies along the top and left.
    inner.left += 1;
    inner.top += 1;
    dc.FillSolidRect(&inner, RGB(255, 255, 255));
}

// ---- commands ---------------------------------------------------------------------

void CWritePadWnd::OnCandidate(int index) {
    int start = 0, end = 0;
    m_edit.GetSel(start, end);
    const WCHAR* caption = m_candidates[index].Caption();
    int len = static_cast<int>(std::char_traits<char16_t>::length(caption));
    m_edit.ReplaceSel(caption);
    m_edit.SetFocus();
    // The character just put in stays selected for the next try.
    m_edit.SetSel(start, start + len);
    ScrollCaret();
    UpdateOkPictures();
}

void CWritePadWnd::OnFunctionKey(int index) {
    int start = 0, end = 0;
    m_edit.GetSel(start, end);
    const bool backspace = index == 1;
    // With a bare caret, the character before it is selected and deleted: caret 6 in "-ab( )"
    // selects (5, 6) and ends at 5. With a selection, backspace takes the other branch, where the
    // empty text deletes it; at position 0 nothing changes.
    if (backspace && start == end && start > 0) {
        m_edit.SetSel(start - 1, end);
        ScrollCaret();
        m_edit.ReplaceSel(u"");
        m_edit.SetFocus();
        m_edit.SetSel(start - 1, end - 1);
        ScrollCaret();
    } else {
        m_edit.ReplaceSel(kKeyText[index]);
        m_edit.SetFocus();
        if (!backspace) {
            // The caret goes after the character put in, from any selection.
            int after = start + static_cast<int>(std::char_traits<char16_t>::length(kKeyText[index]));
            m_edit.SetSel(after, after);
            ScrollCaret();
        }
    }
    UpdateOkPictures();
}

void CWritePadWnd::UpdateOkPictures() {
    bool empty = EditText().empty();
    m_ok.ShowWindow(empty ? SW_HIDE : SW_SHOW);
    m_okEmpty.ShowWindow(empty ? SW_SHOW : SW_HIDE);
}

void CWritePadWnd::PlayButtonSound() {
    std::u16string path = ce::Format(u"%s\\Button.wav", ProgramFolder().c_str());
    PlaySound(path.c_str(), nullptr, SND_FILENAME | SND_SYNC);
}

void CWritePadWnd::OnOk() {
    std::u16string text = EditText();
    if (text.empty()) return;
    PlayButtonSound();
    // The text must be handed over before WM_CLOSE, which is sent synchronously and takes the edit
    // box away.
    SetFocusText(text.c_str());
    if (CWnd* frame = GetParent()) frame->SendMessage(WM_CLOSE);
}

void CWritePadWnd::OnCancel() {
    PlayButtonSound();
    if (CWnd* frame = GetParent()) frame->SendMessage(WM_CLOSE);
    HWND active = TheCaller().active;
    // The caller may be gone by now, hence the IsWindow check. Posting means the pad does not wait
    // for the caller to handle it.
    if (active && ::IsWindow(active)) ::PostMessage(active, WM_PAD_CANCELLED, 9, 9);
}

BOOL CWritePadWnd::OnCommand(WPARAM wp, LPARAM lp) {
    UINT id = LOWORD(wp);
    if (id == kIdOk) OnOk();
    else if (id == kIdCancel) OnCancel();
    else if (id >= kIdCandidate0 && id < kIdCandidate0 + 10) OnCandidate(static_cast<int>(id - kIdCandidate0));
    else if (id >= kIdKey0 && id < kIdKey0 + 5) OnFunctionKey(static_cast<int>(id - kIdKey0));
    else if (id == kIdRecognize) OnRecognize();
    else if (id == kIdClearPad) OnClearPad();
    else return CWnd::OnCommand(wp, lp);
    return TRUE;
}

BOOL CWritePadWnd::PreTranslateMessage(MSG* msg) {
    // While the pad holds the capture during a stroke, keys pass unchanged and neither command is
    // posted.
    if (msg->message == WM_KEYDOWN && ::GetCapture() != m_hWnd) {
        // OK and Cancel run from the queue: they end the windows this
        // message is on its way to.
        if (msg->wParam == VK_RETURN) PostMessage(WM_COMMAND, kIdOk);
        else if (msg->wParam == 0x7C) PostMessage(WM_COMMAND, kIdCancel);
        // Without its key code the message no longer types or edits anything; the text changes
        // only through the pen and the buttons.
        msg->wParam = 0;
    }
    return CWnd::PreTranslateMessage(msg);
}

// ---- painting ---------------------------------------------------------------------

void CWritePadWnd::OnDrawItem(int id, LPDRAWITEMSTRUCT dis) {
    if (auto* b = dynamic_cast<CPadButton*>(CWnd::FromHandlePermanent(dis->hwndItem))) {
        b->DrawItem(dis);
        return;
    }
    CWnd::OnDrawItem(id, dis);
}

void CWritePadWnd::OnPaint() {
    CPaintDC dc(this);
    CSizedBitmap background;
    if (HBITMAP h = ::LoadBitmap(PadResources(), MAKEINTRESOURCE(130))) {
        background.Attach(h);
        BITMAP bm{};
        background.GetBitmap(&bm);
        CDC mem;
        mem.CreateCompatibleDC(&dc);
        CBitmap* old = mem.SelectObject(&background);
        dc.BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &mem, 0, 0, SRCCOPY);
        // The old bitmap goes back first, since a bitmap still selected into a device context
        // cannot be deleted properly.
        mem.SelectObject(old);
    }
    CRect e = kEditRect;
    e.InflateRect(1, 1);
    dc.Draw3dRect(&e, RGB(0, 0, 0), RGB(0x80, 0x80, 0x80));
    e.InflateRect(1, 1);
    dc.Draw3dRect(&e, RGB(0x40, 0x40, 0x40), RGB(0xC0, 0xC0, 0xC0));

    const RECT& w = kWriteRect;
    dc.FillSolidRect(&w, RGB(255, 255, 255));
    CPen dark(PS_SOLID, 1, RGB(0x40, 0x40, 0x40)), grey(PS_SOLID, 1, RGB(0x80, 0x80, 0x80)),
        black(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* old = dc.SelectObject(&dark);
    dc.MoveTo(w.right - 1, w.top);
    dc.LineTo(w.left, w.top);
    dc.LineTo(w.left, w.bottom - 1);
    dc.SelectObject(&grey);
    // The line goes on from the bottom left corner, as changing the pen keeps the current
    // position.
    dc.LineTo(w.right - 1, w.bottom - 1);
    dc.LineTo(w.right - 1, w.top);
    dc.SelectObject(&black);
    dc.MoveTo(w.right - 2, w.top + 1);
    dc.LineTo(w.left + 1, w.top + 1);
    dc.LineTo(w.left + 1, w.bottom - 1);
    dc.SelectObject(old);
    // Picks the right OK button on the first paint too, as OnCreate leaves both visible.
    UpdateOkPictures();
}

}  // namespace penpad
