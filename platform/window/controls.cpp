// The standard controls (edit, button, static, list box, combo box, progress
// bar), dialog windows made from templates, and the message box.
#include <algorithm>
#include <map>

#include "window_internal.h"

using namespace ce::window;
using namespace ce::window::detail;

namespace {

// Makes the control's state on first use, under the window lock, and returns null when h is not
// found. The cast is unchecked, so one window must be asked for the same T each time. The lock is
// dropped on return, so callers work on the state without holding it.
template <typename T>
T* StateOf(HWND h) {
    std::lock_guard<std::mutex> lk(Lock());
    Wnd* w = Find(h);
    if (!w) return nullptr;
    if (!w->control) {
        w->control = new T();
        // The window record holds a void pointer; this captureless lambda remembers T, so the
        // state can be deleted by code that does not know its type.
        w->freeControl = [](void* p) { delete static_cast<T*>(p); };
    }
    return static_cast<T*>(w->control);
}

DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)); }

// The command is sent, not posted: the parent's handler has run before this returns, and it may
// change or destroy the control. Callers therefore finish their own state changes first. The code
// travels in the high word and the control's id in the low word.
void Notify(HWND h, int code) {
    HWND parent = GetParent(h);
    if (parent) SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), code), reinterpret_cast<LPARAM>(h));
}

bool Focused(HWND h) { return GetFocus() == h; }

// The border is drawn over the fill, one pixel wide and inside rc, so content that must leave it
// intact starts at 1 and ends before right - 1 and bottom - 1.
void PaintFrame(HDC dc, const RECT& rc, COLORREF face, COLORREF border) {
    HBRUSH b = CreateSolidBrush(face);
    FillRect(dc, &rc, b);
    DeleteObject(b);
    HBRUSH f = CreateSolidBrush(border);
    FrameRect(dc, &rc, f);
    DeleteObject(f);
}

// ---- edit -----------------------------------------------------------------------
struct EditState {
    std::u16string text;
    // Both are offsets from 0 to text.size(). The selection runs from the smaller up to, not
    // including, the larger; equal values mean no selection. Either one may be the larger, so
    // users take min and max.
    int anchor = 0, caret = 0;
    // Counted in UTF-16 units. It bounds typing and EM_REPLACESEL, not WM_SETTEXT, so the text can
    // be longer than this.
    int limit = 30000;
    int scroll = 0;  // first character shown
};

// Comes after the text, caret and scroll are updated, because both notifications run parent code
// that may read the control at once. EN_UPDATE goes before EN_CHANGE.
void EditChanged(HWND h) {
    InvalidateRect(h, nullptr, TRUE);
    Notify(h, EN_UPDATE);
    Notify(h, EN_CHANGE);
}

// Width in pixels of the characters from 'from' up to, not including, 'to'. An empty or reversed
// range gives 0 without measuring.
int TextWidthOn(HWND h, const std::u16string& s, int from, int to) {
    HDC dc = GetDC(h);
    SIZE sz{0, 0};
    if (to > from) GetTextExtentPoint32(dc, s.data() + from, to - from, &sz);
    ReleaseDC(h, dc);
    return sz.cx;
}

// Shifts the first shown character until the caret is in view. The room leaves 2 pixels on each
// side, as the text is drawn from x = 2. With 10-pixel characters, a client width of 54 and the
// caret at 8, scroll stops at 3, where the 5 characters before the caret take exactly the 50
// pixels. The caller repaints.
void EditScrollToCaret(HWND h, EditState* e) {
    RECT rc;
    GetClientRect(h, &rc);
    int room = std::max<int>(1, rc.right - rc.left - 4);
    if (e->caret < e->scroll) e->scroll = e->caret;
    while (e->scroll < e->caret && TextWidthOn(h, e->text, e->scroll, e->caret) > room) e->scroll++;
}

// The single path for typing, deleting and EM_REPLACESEL: it puts ins in place of the selection,
// or at the caret when there is none, and leaves the caret after it without a selection. Deletions
// pass an empty string with limited false, so they work on text already over the limit.
void EditReplace(HWND h, EditState* e, const std::u16string& ins, bool limited) {
    int a = std::min(e->anchor, e->caret), b = std::max(e->anchor, e->caret);
    std::u16string add = ins;
    if (limited) {
        // The selected characters are about to go, so they count as room: limit 10, 9 characters
        // and 2 selected leave 10 - (9 - 2) = 3. Text set beyond the limit makes this negative,
        // hence the floor at 0 before resize.
        int room = e->limit - (static_cast<int>(e->text.size()) - (b - a));
        if (room < 0) room = 0;
        if (static_cast<int>(add.size()) > room) {
            add.resize(static_cast<size_t>(room));
            // Stops here if the edit would change nothing. When part of the text fits, or a
            // selection is there to be removed, the replacement goes ahead with the shortened
            // text.
            if (add.empty() && a == b) {
                Notify(h, EN_MAXTEXT);
                return;
            }
        }
    }
    e->text.replace(static_cast<size_t>(a), static_cast<size_t>(b - a), add);
    // Set before scrolling, which measures up to the caret, and before EditChanged, whose handlers
    // may ask for the selection.
    e->anchor = e->caret = a + static_cast<int>(add.size());
    EditScrollToCaret(h, e);
    EditChanged(h);
}

LRESULT EditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    EditState* e = StateOf<EditState>(h);
    if (!e) return 0;
    // The length before the message is handled. Cases that change the text must not use it
    // afterwards.
    int len = static_cast<int>(e->text.size());
    switch (msg) {
        case WM_CREATE: {
            auto* cs = reinterpret_cast<CREATESTRUCT*>(lp);
            if (cs && cs->lpszName) e->text = cs->lpszName;
            return 0;
        }
        case WM_SETTEXT:
            // Not bound by the typing limit; the caret goes to the start.
            e->text = lp ? reinterpret_cast<LPCWSTR>(lp) : u"";
            e->anchor = e->caret = 0;
            e->scroll = 0;
            DefWindowProc(h, msg, wp, lp);
            EditChanged(h);
            return TRUE;
        case WM_GETTEXT: {
            if (!wp || !lp) return 0;
            // wp counts the terminator too: a buffer of 5 receives at most 4 characters and a
            // zero, and 4 is returned.
            size_t n = std::min<size_t>(e->text.size(), wp - 1);
            auto* out = reinterpret_cast<WCHAR*>(lp);
            std::copy_n(e->text.data(), n, out);
            out[n] = 0;
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            return len;
        case EM_GETSEL: {
            // Reported in ascending order whichever way the selection was made. The packed return
            // value has 16 bits for each end; the pointers receive the full values.
            DWORD a = static_cast<DWORD>(std::min(e->anchor, e->caret)), b = static_cast<DWORD>(std::max(e->anchor, e->caret));
            if (wp) *reinterpret_cast<DWORD*>(wp) = a;
            if (lp) *reinterpret_cast<DWORD*>(lp) = b;
            return MAKELONG(a, b);
        }
        case EM_SETSEL: {
            int a = static_cast<int>(static_cast<intptr_t>(wp)), b = static_cast<int>(lp);
            if (a == -1) {
                e->anchor = e->caret;  // no selection, caret stays
            } else {
                // An end out of range becomes the end of the text, so 0, -1 on 5 characters
                // selects 0 to 5. The two ends are not swapped: 4, 1 puts the anchor at 4 and the
                // caret at 1. The parent is not notified, as the text is the same.
                if (b < 0 || b > len) b = len;
                if (a < 0 || a > len) a = len;
                e->anchor = a;
                e->caret = b;
            }
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        case EM_REPLACESEL:
            EditReplace(h, e, lp ? reinterpret_cast<LPCWSTR>(lp) : u"", true);
            return 0;
        case EM_LIMITTEXT:
            // Zero lifts the limit to nearly the largest int. Text already longer than a new limit
            // is not cut.
            e->limit = wp ? static_cast<int>(wp) : 0x7FFFFFFE;
            return 0;
        case EM_GETLIMITTEXT:
            return e->limit;
        case EM_SCROLLCARET:
            EditScrollToCaret(h, e);
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        case WM_CLEAR:
            if (e->anchor != e->caret && !(StyleOf(h) & ES_READONLY)) EditReplace(h, e, u"", false);
            return 0;
        case WM_CHAR: {
            if (StyleOf(h) & ES_READONLY) return 0;
            WCHAR c = static_cast<WCHAR>(wp);
            // Tested before the filter for control characters, which would drop it, since
            // backspace is below 0x20. Without a selection it selects the character before the
            // caret and deletes that; at the start of the text nothing happens and no change is
            // reported.
            if (c == VK_BACK) {
                if (e->anchor == e->caret && e->caret > 0) e->anchor = e->caret - 1;
                if (e->anchor != e->caret) EditReplace(h, e, u"", false);
                return 0;
            }
            if (c < 0x20) return 0;
            // Filters typed characters alone; text from WM_SETTEXT or EM_REPLACESEL may hold
            // anything.
            if ((StyleOf(h) & ES_NUMBER) && (c < u'0' || c > u'9')) return 0;
            EditReplace(h, e, std::u16string(1, c), true);
            return 0;
        }
        case WM_KEYDOWN:
            switch (wp) {
                case VK_LEFT: if (e->caret > 0) e->caret--; e->anchor = e->caret; break;
                case VK_RIGHT: if (e->caret < len) e->caret++; e->anchor = e->caret; break;
                case VK_HOME: e->anchor = e->caret = 0; break;
                case VK_END: e->anchor = e->caret = len; break;
                case VK_DELETE:
                    if (StyleOf(h) & ES_READONLY) return 0;
                    // Selects the character after the caret so that EditReplace removes it: with
                    // the caret at 3, the range is 3 to 4 and the caret stays at 3. EditReplace
                    // scrolls and repaints itself, so this key returns instead of breaking out to
                    // the code below.
                    if (e->anchor == e->caret && e->caret < len) e->anchor = e->caret + 1;
                    if (e->anchor != e->caret) EditReplace(h, e, u"", false);
                    return 0;
                default: return 0;
            }
            EditScrollToCaret(h, e);
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        case WM_LBUTTONDOWN: {
            SetFocus(h);
            // Hit test from the first shown character, less the 2-pixel margin. The caret goes
            // before the character that was hit: with 10-pixel characters and a click at 27, x is
            // 25, the widths 10 and 20 fit and 30 does not, so pos is scroll + 2.
            int x = GET_X_LPARAM(lp) - 2, pos = e->scroll;
            while (pos < len && TextWidthOn(h, e->text, e->scroll, pos + 1) <= x) pos++;
            e->anchor = e->caret = pos;
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        case WM_SETFOCUS:
            InvalidateRect(h, nullptr, TRUE);
            Notify(h, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            InvalidateRect(h, nullptr, TRUE);
            Notify(h, EN_KILLFOCUS);
            return 0;
        case WM_GETDLGCODE:
            // IsDialogMessage leaves the arrows to a control that answers DLGC_WANTARROWS, and
            // FocusControl selects the whole text of one that answers DLGC_HASSETSEL. Tab and
            // Enter are not claimed, so they remain the dialog's.
            return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            RECT rc;
            GetClientRect(h, &rc);
            PaintFrame(dc, rc, RGB(255, 255, 255), RGB(0, 0, 0));
            SetBkMode(dc, TRANSPARENT);
            TEXTMETRIC tm;
            GetTextMetrics(dc, &tm);
            int y = (rc.bottom - tm.tmHeight) / 2;
            int a = std::min(e->anchor, e->caret), b = std::max(e->anchor, e->caret);
            int x = 2;
            for (int i = e->scroll; i < len; ++i) {
                // The selection shows only while the box has the focus; without it the ends are
                // kept but drawn as plain text.
                bool sel = i >= a && i < b && Focused(h);
                SIZE sz;
                GetTextExtentPoint32(dc, &e->text[static_cast<size_t>(i)], 1, &sz);
                if (x > rc.right) break;
                if (sel) {
                    RECT sr{x, y, x + sz.cx, y + tm.tmHeight};
                    HBRUSH hb = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
                    FillRect(dc, &sr, hb);
                    DeleteObject(hb);
                }
                SetTextColor(dc, sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : RGB(0, 0, 0));
                TextOut(dc, x, y, &e->text[static_cast<size_t>(i)], 1);
                x += sz.cx;
            }
            if (Focused(h)) {
                // A caret left of the first shown character is drawn at the left margin: max makes
                // the range empty and its width 0.
                int cx = 2 + TextWidthOn(h, e->text, e->scroll, std::max(e->scroll, e->caret));
                RECT cr{cx, y, cx + 1, y + tm.tmHeight};
                HBRUSH hb = CreateSolidBrush(0);
                FillRect(dc, &cr, hb);
                DeleteObject(hb);
            }
            EndPaint(h, &ps);
            return 0;
        }
    }
    return DefWindowProc(h, msg, wp, lp);
}

// ---- button and static ---------------------------------------------------------
struct ButtonState {
    bool pressed = false;   // drawn pushed in
    bool tracking = false;  // the pen went down on it and is not up yet
    int check = BST_UNCHECKED;
};

// Asks the control itself what it is and which keys it wants, so any window class can take part by
// answering. With m, the answer may depend on that one message.
UINT DlgCode(HWND h, MSG* m = nullptr) {
    return static_cast<UINT>(SendMessage(h, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(m)));
}

bool IsGroupStart(HWND c) { return GetWindowLong(c, GWL_STYLE) & WS_GROUP; }

// The controls of c's group, in tab order: from the nearest control at or
// before c that starts a group (WS_GROUP) up to the next one that does.
std::vector<HWND> GroupOf(HWND c) {
    // Walks back to the start of the group; if no earlier sibling has WS_GROUP, the first sibling
    // serves. With A and D starting groups in A B C D, the group of C is A, B, C.
    HWND first = c;
    while (!IsGroupStart(first)) {
        HWND prev = GetWindow(first, GW_HWNDPREV);
        if (!prev) break;
        first = prev;
    }
    std::vector<HWND> group{first};
    for (HWND n = GetWindow(first, GW_HWNDNEXT); n && !IsGroupStart(n); n = GetWindow(n, GW_HWNDNEXT))
        group.push_back(n);
    return group;
}

// Repaints on a change alone, so a stream of mouse moves over a held button draws nothing new.
void SetPressed(HWND h, ButtonState* b, bool pressed) {
    if (b->pressed == pressed) return;
    b->pressed = pressed;
    InvalidateRect(h, nullptr, TRUE);
}

// A click however it came (the pen, the space bar, BM_CLICK): an automatic
// check box turns over, an automatic radio button is checked and the other
// radio buttons of its group are not; the parent hears BN_CLICKED.
void Click(HWND h, ButtonState* b, DWORD kind) {
    // Any check value other than BST_UNCHECKED counts as checked here and turns to unchecked.
    if (kind == BS_AUTOCHECKBOX) {
        b->check = b->check ? BST_UNCHECKED : BST_CHECKED;
        InvalidateRect(h, nullptr, TRUE);
    }
    if (kind == BS_AUTORADIOBUTTON) {
        // A group can also hold labels or other controls, so each is asked for its kind before it
        // gets a button message. The others are cleared before this one is set, and all of it
        // before the parent hears of the click.
        for (HWND o : GroupOf(h))
            if (o != h && (DlgCode(o) & DLGC_RADIOBUTTON)) SendMessage(o, BM_SETCHECK, BST_UNCHECKED, 0);
        if (b->check != BST_CHECKED) {
            b->check = BST_CHECKED;
            InvalidateRect(h, nullptr, TRUE);
        }
    }
    // Last on purpose: the parent's handler reads the new check state, and it may destroy the
    // button, so b must not be used after this.
    Notify(h, BN_CLICKED);
}

LRESULT ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    ButtonState* b = StateOf<ButtonState>(h);
    if (!b) return 0;
    DWORD kind = StyleOf(h) & 0x0F;
    // Reads lp as a client position, so it has meaning for mouse messages alone.
    auto inside = [&] {
        RECT rc;
        GetClientRect(h, &rc);
        return PtInRect(&rc, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}) != FALSE;
    };
    switch (msg) {
        case WM_LBUTTONDOWN:
            b->tracking = true;
            // With the capture, the button also receives the moves and the release that happen
            // outside it, which the push-in and cancel logic depends on.
            SetCapture(h);
            SetPressed(h, b, true);
            return 0;
        case WM_MOUSEMOVE:
            // Pushed in while the pen is on it, out when the pen leaves.
            if (b->tracking) SetPressed(h, b, inside());
            return 0;
        case WM_LBUTTONUP: {
            // Decided before tracking is cleared. The capture is released ahead of the click,
            // because the click runs parent code that may open another window or close this one;
            // the WM_CAPTURECHANGED that the release causes then finds nothing left to undo.
            bool was = b->tracking && inside();
            b->tracking = false;
            SetPressed(h, b, false);
            if (GetCapture() == h) ReleaseCapture();
            if (was) Click(h, b, kind);
            return 0;
        }
        case WM_CAPTURECHANGED:
            // Losing the capture cancels the press: a later release finds tracking false and makes
            // no click.
            b->tracking = false;
            SetPressed(h, b, false);
            return 0;
        case WM_KEYDOWN:
            if (wp == VK_SPACE) Click(h, b, kind);
            return 0;
        case BM_CLICK:
            Click(h, b, kind);
            return 0;
        case WM_GETDLGCODE:
            // These answers drive the dialog code: Enter presses a focused button that reports
            // either push button flag, DM_GETDEFID looks for the default flag, and Click clears
            // the siblings that report themselves as radio buttons.
            switch (kind) {
                case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
                case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
                case BS_RADIOBUTTON:
                case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
                default: return DLGC_BUTTON;
            }
        case BM_GETCHECK: return b->check;
        case BM_SETCHECK: b->check = static_cast<int>(wp); InvalidateRect(h, nullptr, TRUE); return 0;
        case BM_GETSTATE: return (b->pressed ? BST_PUSHED : 0) | b->check;
        case BM_SETSTATE: SetPressed(h, b, wp != 0); return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            RECT rc;
            GetClientRect(h, &rc);
            if (kind == BS_OWNERDRAW) {
                UINT state = (b->pressed ? ODS_SELECTED : 0) | (Focused(h) ? ODS_FOCUS : 0) |
                             ((StyleOf(h) & WS_DISABLED) ? ODS_DISABLED : 0);
                // The parent draws the whole face into this DC. di lives on the stack and dc is
                // valid until EndPaint, which works because SendMessage returns only after the
                // parent has drawn.
                DRAWITEMSTRUCT di{ODT_BUTTON, static_cast<UINT>(GetDlgCtrlID(h)), 0, ODA_DRAWENTIRE, state, h, dc, rc, 0};
                if (HWND p = GetParent(h)) SendMessage(p, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
            } else {
                PaintFrame(dc, rc, b->pressed ? RGB(128, 128, 128) : GetSysColor(COLOR_BTNFACE), RGB(0, 0, 0));
                WCHAR text[256];
                GetWindowText(h, text, 256);
                SetBkMode(dc, TRANSPARENT);
                // The check mark is a character in front of the label, so the two are centred
                // together as one line.
                std::u16string t = text;
                if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON)
                    t = std::u16string(b->check ? u"\u25A0 " : u"\u25A1 ") + t;
                DrawText(dc, t.c_str(), -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            }
            EndPaint(h, &ps);
            return 0;
        }
        case WM_SETTEXT:
            // The default handling stores the text first; the repaint reads it back with
            // GetWindowText.
            DefWindowProc(h, msg, wp, lp);
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_ENABLE:
            // The face shows focus and the disabled state (an owner-drawn
            // one through itemState): draw it again.
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        case WM_ERASEBKGND:
            // WM_PAINT covers the whole client area, so erasing first would just flicker. An
            // owner-drawn button leaves that covering to its parent.
            return 1;
    }
    return DefWindowProc(h, msg, wp, lp);
}

LRESULT StaticProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case WM_LBUTTONDOWN:
            if (StyleOf(h) & SS_NOTIFY) Notify(h, STN_CLICKED);
            return 0;
        case WM_SETTEXT:
            DefWindowProc(h, msg, wp, lp);
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            RECT rc;
            GetClientRect(h, &rc);
            HBRUSH b = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
            FillRect(dc, &rc, b);
            DeleteObject(b);
            WCHAR text[512];
            GetWindowText(h, text, 512);
            SetBkMode(dc, TRANSPARENT);
            // The low two bits choose the alignment; a value other than centre or right is drawn
            // from the left.
            DWORD s = StyleOf(h) & 3;
            DrawText(dc, text, -1, &rc, (s == SS_CENTER ? DT_CENTER : s == SS_RIGHT ? DT_RIGHT : DT_LEFT) | DT_WORDBREAK);
            EndPaint(h, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
    }
    return DefWindowProc(h, msg, wp, lp);
}

// ---- list box and combo box -----------------------------------------------------
struct Item {
    std::u16string text;
    LPARAM data = 0;
};
struct ListState {
    std::vector<Item> items;
    // cur is the selected index, -1 for none, and has to follow its item when items are inserted
    // or deleted. top is the index of the first row drawn.
    int cur = -1, top = 0;
    // Holds the combo box that opened this list, and is null in an ordinary list box. The mouse
    // handling in ListProc branches on it.
    HWND combo = nullptr;  // a combo box's dropped list
};

// Painting, hit testing, scrolling and the size of a dropped list share this height; they must
// agree or a click would pick another row than the one drawn there.
int ItemHeight(HWND h) {
    HDC dc = GetDC(h);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    ReleaseDC(h, dc);
    return tm.tmHeight + 2;
}

// The item operations common to the list box and the combo box, which differ in message numbers:
// the table below picks the set for the caller. When the message is none of these, *handled is
// false and the caller goes on with its own switch. Errors are -1, which is both LB_ERR and
// CB_ERR.
LRESULT ListCommon(HWND h, std::vector<Item>& items, int& cur, UINT msg, WPARAM wp, LPARAM lp, bool combo,
                   bool* handled) {
    *handled = true;
    int n = static_cast<int>(items.size());
    UINT add = combo ? CB_ADDSTRING : LB_ADDSTRING, ins = combo ? CB_INSERTSTRING : LB_INSERTSTRING,
         del = combo ? CB_DELETESTRING : LB_DELETESTRING, reset = combo ? CB_RESETCONTENT : LB_RESETCONTENT,
         setcur = combo ? CB_SETCURSEL : LB_SETCURSEL, getcur = combo ? CB_GETCURSEL : LB_GETCURSEL,
         gettext = combo ? CB_GETLBTEXT : LB_GETTEXT, getlen = combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN,
         count = combo ? CB_GETCOUNT : LB_GETCOUNT, getdata = combo ? CB_GETITEMDATA : LB_GETITEMDATA,
         setdata = combo ? CB_SETITEMDATA : LB_SETITEMDATA, find = combo ? CB_FINDSTRING : LB_FINDSTRING;
    const LRESULT err = -1;
    if (msg == add) {
        items.push_back({lp ? reinterpret_cast<LPCWSTR>(lp) : u"", 0});
        InvalidateRect(h, nullptr, TRUE);
        // n was taken before the insertion, so it is the index of the new item.
        return n;
    }
    if (msg == ins) {
        int at = static_cast<int>(static_cast<intptr_t>(wp));
        // -1, or any index out of range, appends.
        if (at < 0 || at > n) at = n;
        items.insert(items.begin() + at, Item{lp ? reinterpret_cast<LPCWSTR>(lp) : u"", 0});
        // Keeps the same item selected: with cur at 2, an insertion at 1 moves it to 3. With no
        // selection cur is -1, below any at, and stays so.
        if (cur >= at) cur++;
        InvalidateRect(h, nullptr, TRUE);
        return at;
    }
    if (msg == del) {
        int at = static_cast<int>(static_cast<intptr_t>(wp));
        if (at < 0 || at >= n) return err;
        items.erase(items.begin() + at);
        // Deleting the selected item leaves no selection; deleting one before it moves cur down
        // with its item. With three items and cur at 2, deleting index 0 gives cur 1 and returns
        // the 2 items left.
        if (cur == at) cur = -1;
        else if (cur > at) cur--;
        InvalidateRect(h, nullptr, TRUE);
        return n - 1;
    }
    if (msg == reset) {
        items.clear();
        cur = -1;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    if (msg == setcur) {
        int at = static_cast<int>(static_cast<intptr_t>(wp));
        // An index of -1 is a valid request for no selection; one out of range also clears the
        // selection but returns the error. Neither kind of call notifies the parent.
        if (at < -1 || at >= n) {
            cur = -1;
            InvalidateRect(h, nullptr, TRUE);
            return err;
        }
        cur = at;
        InvalidateRect(h, nullptr, TRUE);
        return combo ? at : 0;
    }
    if (msg == getcur) return cur;
    if (msg == count) return n;
    if (msg == gettext || msg == getlen) {
        int at = static_cast<int>(static_cast<intptr_t>(wp));
        if (at < 0 || at >= n) return err;
        const auto& t = items[static_cast<size_t>(at)].text;
        // The message carries no buffer size: the caller must provide the length from the matching
        // length message plus one for the terminator. A null buffer just returns the length.
        if (msg == gettext && lp) {
            std::copy(t.begin(), t.end(), reinterpret_cast<WCHAR*>(lp));
            reinterpret_cast<WCHAR*>(lp)[t.size()] = 0;
        }
        return static_cast<LRESULT>(t.size());
    }
    if (msg == getdata || msg == setdata) {
        int at = static_cast<int>(static_cast<intptr_t>(wp));
        if (at < 0 || at >= n) return err;
        if (msg == setdata) items[static_cast<size_t>(at)].data = lp;
        return msg == getdata ? items[static_cast<size_t>(at)].data : TRUE;
    }
    if (msg == find) {
        std::u16string pre = lp ? reinterpret_cast<LPCWSTR>(lp) : u"";
        int start = static_cast<int>(static_cast<intptr_t>(wp));
        for (int k = 0; k < n; ++k) {
            // Starts after the given index and goes round, trying that index last: with 4 items
            // and wp = 2 the order is 3, 0, 1, 2, and wp = -1 starts at 0. The match is on the
            // beginning of the text without regard to case; an empty prefix matches the first item
            // tried.
            int i = (start + 1 + k) % n;
            if (i < 0) i += n;
            if (_wcsnicmp(items[static_cast<size_t>(i)].text.c_str(), pre.c_str(), pre.size()) == 0) return i;
        }
        return err;
    }
    *handled = false;
    return 0;
}

void PaintItems(HWND h, HDC dc, const std::vector<Item>& items, int cur, int top) {
    RECT rc;
    GetClientRect(h, &rc);
    PaintFrame(dc, rc, RGB(255, 255, 255), RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    int ih = ItemHeight(h);
    for (int i = top, y = 1; i < static_cast<int>(items.size()) && y < rc.bottom; ++i, y += ih) {
        // Rows start below the one-pixel border, and the last one is cut off above the bottom
        // border when it does not fit whole.
        RECT ir{1, y, rc.right - 1, std::min<LONG>(y + ih, rc.bottom - 1)};
        if (i == cur) {
            HBRUSH b = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
            FillRect(dc, &ir, b);
            DeleteObject(b);
        }
        SetTextColor(dc, i == cur ? GetSysColor(COLOR_HIGHLIGHTTEXT) : RGB(0, 0, 0));
        RECT tr = ir;
        tr.left += 2;
        DrawText(dc, items[static_cast<size_t>(i)].text.c_str(), -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}

void EnsureVisible(HWND h, ListState* s) {
    RECT rc;
    GetClientRect(h, &rc);
    // Whole rows that fit between the borders. With a client height of 62 and rows of 15 there are
    // 4, so cur = 6 with top = 0 moves top to 3 and rows 3 to 6 show. It does not repaint; callers
    // do that or have the window still hidden.
    int rows = std::max<int>(1, (rc.bottom - 2) / ItemHeight(h));
    if (s->cur >= 0) {
        if (s->cur < s->top) s->top = s->cur;
        if (s->cur >= s->top + rows) s->top = s->cur - rows + 1;
    }
}

LRESULT ListProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    ListState* s = StateOf<ListState>(h);
    if (!s) return 0;
    bool handled;
    // The selection before this message, so that a click on the row already selected sends no
    // LBN_SELCHANGE.
    int before = s->cur;
    LRESULT r = ListCommon(h, s->items, s->cur, msg, wp, lp, false, &handled);
    if (handled) {
        if (msg == LB_SETCURSEL) EnsureVisible(h, s);
        return r;
    }
    int n = static_cast<int>(s->items.size());
    switch (msg) {
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case LB_GETTOPINDEX: return s->top;
        case LB_SETTOPINDEX: s->top = std::clamp<int>(static_cast<int>(wp), 0, std::max(0, n - 1)); InvalidateRect(h, nullptr, TRUE); return 0;
        case LB_GETSEL: return static_cast<int>(wp) == s->cur;
        case LB_SETSEL: if (wp) s->cur = static_cast<int>(lp); InvalidateRect(h, nullptr, TRUE); return 0;
        case WM_LBUTTONDOWN: {
            // A dropped list holds the capture, so taps elsewhere on the screen arrive here too,
            // with positions outside the client area.
            if (s->combo) {
                RECT rc;
                GetClientRect(h, &rc);
                POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
                if (!PtInRect(&rc, pt)) {
                    // A tap outside a dropped list closes it.
                    ReleaseCapture();
                    // Nothing of s may be used after this, as it belongs to the window being
                    // destroyed.
                    DestroyWindow(h);
                    return 0;
                }
            } else {
                SetFocus(h);
            }
            // Less the top border: with rows of 15, top at 2 and a click at y = 32, 31 / 15 is 2
            // and row 4 is hit. A click below the last item falls outside the range and changes
            // nothing.
            int i = s->top + (GET_Y_LPARAM(lp) - 1) / ItemHeight(h);
            if (i >= 0 && i < n) {
                s->cur = i;
                InvalidateRect(h, nullptr, TRUE);
                if (!s->combo && before != i && (StyleOf(h) & LBS_NOTIFY)) Notify(h, LBN_SELCHANGE);
            }
            return 0;
        }
        case WM_LBUTTONUP:
            // A dropped list takes its choice on release, not on press. The release of the tap
            // that opened it normally lands on the combo box, outside the list, and so leaves it
            // open.
            if (s->combo) {
                RECT rc;
                GetClientRect(h, &rc);
                POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
                if (PtInRect(&rc, pt) && s->cur >= 0) {
                    // Copied out because s goes with the window destroyed below. The combo box
                    // then gets the new selection before its parent is notified, so a handler that
                    // asks for the selection sees the choice.
                    HWND combo = s->combo;
                    int cur = s->cur;
                    ReleaseCapture();
                    DestroyWindow(h);
                    SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(cur), 0);
                    Notify(combo, CBN_SELCHANGE);
                }
            }
            return 0;
        case WM_KEYDOWN: {
            int c = s->cur;
            // With no selection, Down goes to the first item and Up does nothing. At either end
            // the key is dropped without a repaint or a notification.
            if (wp == VK_UP && c > 0) c--;
            else if (wp == VK_DOWN && c + 1 < n) c++;
            else return 0;
            s->cur = c;
            EnsureVisible(h, s);
            InvalidateRect(h, nullptr, TRUE);
            if (StyleOf(h) & LBS_NOTIFY) Notify(h, LBN_SELCHANGE);
            return 0;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            PaintItems(h, dc, s->items, s->cur, s->top);
            EndPaint(h, &ps);
            return 0;
        }
        case WM_ERASEBKGND: return 1;
    }
    return DefWindowProc(h, msg, wp, lp);
}

struct ComboState {
    std::vector<Item> items;
    int cur = -1;
    // Not reset when the list closes itself, so it may name a window that is gone; test it with
    // IsWindow before use.
    HWND drop = nullptr;
};

LRESULT ComboProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    ComboState* s = StateOf<ComboState>(h);
    if (!s) return 0;
    bool handled;
    LRESULT r = ListCommon(h, s->items, s->cur, msg, wp, lp, true, &handled);
    if (handled) return r;
    switch (msg) {
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_LBUTTONDOWN: {
            SetFocus(h);
            if (s->drop && IsWindow(s->drop)) return 0;
            RECT wr;
            GetWindowRect(h, &wr);
            int ih = ItemHeight(h);
            // Shows from one to six rows. Six rows of 15 pixels make 92 with the border; when that
            // does not fit below the combo box the list opens above it, but not higher than the
            // top of the screen.
            int rows = std::clamp<int>(static_cast<int>(s->items.size()), 1, 6);
            int y = wr.bottom;
            if (y + rows * ih + 2 > kScreenHeight) y = std::max<int>(0, wr.top - rows * ih - 2);
            // A popup is owned by a top-level window, so the search climbs past any child windows
            // that hold the combo box.
            HWND top = GetParent(h);
            while (top && (GetWindowLong(top, GWL_STYLE) & WS_CHILD)) top = GetParent(top);
            s->drop = CreateWindowEx(WS_EX_TOPMOST, u"ComboLBox", u"", WS_POPUP, wr.left, y, wr.right - wr.left,
                                     rows * ih + 2, top, nullptr, nullptr, nullptr);
            if (!s->drop) return 0;
            ListState* ls = StateOf<ListState>(s->drop);
            // The list works on its own copy of the items and the selection; the choice comes back
            // through CB_SETCURSEL. The window is still hidden here, so its first painting already
            // has the items.
            ls->items = s->items;
            ls->cur = s->cur;
            ls->combo = h;
            EnsureVisible(s->drop, ls);
            // Shown without activation, so the focus stays on the combo box. The capture that
            // follows is what lets the list notice a tap outside itself.
            ShowWindow(s->drop, SW_SHOWNA);
            SetCapture(s->drop);
            return 0;
        }
        case WM_KEYDOWN: {
            int c = s->cur, n = static_cast<int>(s->items.size());
            if (wp == VK_UP && c > 0) c--;
            else if (wp == VK_DOWN && c + 1 < n) c++;
            else return 0;
            s->cur = c;
            InvalidateRect(h, nullptr, TRUE);
            Notify(h, CBN_SELCHANGE);
            return 0;
        }
        case WM_DESTROY:
            // The open list must not outlive the combo box, since it sends its choice to that
            // handle.
            if (s->drop && IsWindow(s->drop)) DestroyWindow(s->drop);
            return 0;
        case WM_GETTEXT: {
            if (!wp || !lp) return 0;
            // A combo box's text is its selected item, not a window title; with no selection it is
            // empty and the length is 0.
            std::u16string t = s->cur >= 0 ? s->items[static_cast<size_t>(s->cur)].text : u"";
            size_t n = std::min<size_t>(t.size(), wp - 1);
            std::copy_n(t.data(), n, reinterpret_cast<WCHAR*>(lp));
            reinterpret_cast<WCHAR*>(lp)[n] = 0;
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            return s->cur >= 0 ? static_cast<LRESULT>(s->items[static_cast<size_t>(s->cur)].text.size()) : 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            RECT rc;
            GetClientRect(h, &rc);
            PaintFrame(dc, rc, RGB(255, 255, 255), RGB(0, 0, 0));
            SetBkMode(dc, TRANSPARENT);
            RECT tr = rc;
            tr.left += 3;
            tr.right -= 16;
            if (s->cur >= 0)
                DrawText(dc, s->items[static_cast<size_t>(s->cur)].text.c_str(), -1, &tr,
                         DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            RECT ar{rc.right - 16, rc.top, rc.right, rc.bottom};
            DrawText(dc, u"\u25BC", -1, &ar, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            EndPaint(h, &ps);
            return 0;
        }
        case WM_ERASEBKGND: return 1;
    }
    return DefWindowProc(h, msg, wp, lp);
}

// ---- progress bar ---------------------------------------------------------------
struct ProgressState {
    int lo = 0, hi = 100, pos = 0, step = 10;
};

LRESULT ProgressProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    ProgressState* s = StateOf<ProgressState>(h);
    if (!s) return 0;
    // Moves the bar within its range and returns the old position, as the PBM messages report it.
    // The inner max keeps the bounds in order, which std::clamp requires; with hi below lo the
    // position becomes lo.
    auto setPos = [&](int p) {
        int old = s->pos;
        s->pos = std::clamp(p, s->lo, std::max(s->lo, s->hi));
        InvalidateRect(h, nullptr, TRUE);
        return old;
    };
    switch (msg) {
        case PBM_SETRANGE: {
            LRESULT old = MAKELONG(s->lo, s->hi);
            s->lo = LOWORD(lp);
            s->hi = HIWORD(lp);
            // Brings the position inside the new range: 80 becomes 50 when the range shrinks to 0
            // to 50.
            setPos(s->pos);
            return old;
        }
        case PBM_SETRANGE32: {
            LRESULT old = MAKELONG(s->lo, s->hi);
            s->lo = static_cast<int>(wp);
            s->hi = static_cast<int>(lp);
            setPos(s->pos);
            return old;
        }
        case PBM_SETPOS: return setPos(static_cast<int>(wp));
        case PBM_DELTAPOS: return setPos(s->pos + static_cast<int>(wp));
        case PBM_SETSTEP: { int old = s->step; s->step = static_cast<int>(wp); return old; }
        case PBM_STEPIT: {
            int p = s->pos + s->step;
            // With a range of 0 to 100 and a step of 10, 95 goes to 105 and wraps to 5, while 90
            // goes to 100 and stays there.
            if (p > s->hi) p = s->lo + (p - s->hi);  // wraps as the device's bar does
            return setPos(p);
        }
        case PBM_GETPOS: return s->pos;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            RECT rc;
            GetClientRect(h, &rc);
            PaintFrame(dc, rc, RGB(255, 255, 255), RGB(0, 0, 0));
            // At least 1, so an empty range does not divide by zero. For a width of 202, a range
            // of 0 to 100 and a position of 25, the bar is 200 * 25 / 100 = 50 pixels wide.
            // Multiplying before dividing keeps the fraction from being lost.
            int span = std::max(1, s->hi - s->lo);
            RECT bar{1, 1, 1 + (rc.right - 2) * (s->pos - s->lo) / span, rc.bottom - 1};
            HBRUSH b = CreateSolidBrush(RGB(0, 0, 128));
            FillRect(dc, &bar, b);
            DeleteObject(b);
            EndPaint(h, &ps);
            return 0;
        }
        case WM_ERASEBKGND: return 1;
    }
    return DefWindowProc(h, msg, wp, lp);
}

// ---- dialogs ------------------------------------------------------------------------
LRESULT DialogClassProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    DLGPROC proc = reinterpret_cast<DLGPROC>(GetWindowLongPtr(h, DWL_DLGPROC));
    if (proc) {
        INT_PTR r = proc(h, msg, wp, lp);
        // For WM_INITDIALOG the procedure's own answer is returned, because CreateDialogWindow
        // reads it to decide about the focus. For other messages nonzero means handled, and the
        // result is what the procedure left in DWL_MSGRESULT.
        if (msg == WM_INITDIALOG) return r;
        if (r) return GetWindowLongPtr(h, DWL_MSGRESULT);
    }
    return DefDlgProcInternal(h, msg, wp, lp);
}

// The direct children that can take the focus, in sibling order: visible, enabled and marked
// WS_TABSTOP.
std::vector<HWND> TabOrder(HWND dlg) {
    std::vector<HWND> v;
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if ((GetWindowLong(c, GWL_STYLE) & (WS_VISIBLE | WS_DISABLED | WS_TABSTOP)) == (WS_VISIBLE | WS_TABSTOP))
            v.push_back(c);
    // With no such tab stop, any visible and enabled child will do, so the dialog still has a
    // first control and Tab still moves.
    if (v.empty())
        for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if ((GetWindowLong(c, GWL_STYLE) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE) v.push_back(c);
    return v;
}

bool IsEdit(HWND h) { return DlgCode(h) & DLGC_HASSETSEL; }

void FocusControl(HWND c) {
    SetFocus(c);
    // Selects the whole text, so that typing replaces it.
    if (IsEdit(c)) SendMessage(c, EM_SETSEL, 0, -1);
}

// Holds the caller's pointers, not copies: a registered template must stay alive and unmoved as
// long as it can be looked up. g_templatesMutex guards the map, not the templates.
std::map<std::pair<HINSTANCE, int>, const CE_DLGTEMPLATE*> g_templates;
std::mutex g_templatesMutex;
MessageBoxHook g_mbHook = nullptr;

}  // namespace

namespace ce::window::detail {

LRESULT DefDlgProcInternal(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CLOSE:
            // Closing is turned into the cancel command, and the dialog's own code decides whether
            // to end; nothing is destroyed here.
            SendMessage(h, WM_COMMAND, IDCANCEL, 0);
            return 0;
        case WM_NEXTDLGCTL: {
            HWND target = nullptr;
            // A nonzero low word means wp is the control to go to; otherwise wp is a direction,
            // nonzero for backwards.
            if (LOWORD(lp)) {
                target = reinterpret_cast<HWND>(wp);
            } else {
                // The next (or previous) tab stop from the focus in the
                // order of the controls, also from a control that is not
                // a tab stop itself (a radio button inside its group).
                auto stops = TabOrder(h);
                if (stops.empty()) return 0;
                // The tab stops plus the focused control, in child order, to give the search a
                // starting place. With stops A, C, E and the focus on D, the list is A, C, D, E:
                // forwards reaches E, and backwards (2 + 4 - 1) % 4 = 1 reaches C.
                std::vector<HWND> all;
                for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                    if (c == GetFocus() || std::find(stops.begin(), stops.end(), c) != stops.end()) all.push_back(c);
                auto it = std::find(all.begin(), all.end(), GetFocus());
                if (it == all.end()) {
                    target = wp ? stops.back() : stops.front();
                } else {
                    auto n = static_cast<ptrdiff_t>(all.size()), i = it - all.begin();
                    // The last step, k = n, comes back to the focused control itself, so a dialog
                    // with a single tab stop keeps the focus there.
                    for (ptrdiff_t k = 1; k <= n && !target; ++k) {
                        HWND c = all[static_cast<size_t>((i + (wp ? n - k : k)) % n)];
                        if (std::find(stops.begin(), stops.end(), c) != stops.end()) target = c;
                    }
                }
            }
            if (target) FocusControl(target);
            return 0;
        }
        case WM_ERASEBKGND: {
            RECT rc;
            GetClientRect(h, &rc);
            FillRect(reinterpret_cast<HDC>(wp), &rc, SysColorBrush(COLOR_BTNFACE));
            return 1;
        }
        case DM_GETDEFID:
            // The first BS_DEFPUSHBUTTON among the controls.
            for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                if (DlgCode(c) & DLGC_DEFPUSHBUTTON) return MAKELONG(GetDlgCtrlID(c), DC_HASDEFID);
            return 0;
    }
    return DefWindowProc(h, msg, wp, lp);
}

// Must run before windows of these classes are created. A list box and the list of a combo box
// share ListProc and are told apart by ListState::combo; the names ComboLBox and #32770 are the
// ones ComboProc and CreateDialogWindow ask for.
void RegisterStandardClasses() {
    struct {
        LPCWSTR name;
        WNDPROC proc;
    } classes[] = {{u"EDIT", EditProc},           {u"BUTTON", ButtonProc},
                   {u"STATIC", StaticProc},       {u"LISTBOX", ListProc},
                   {u"ComboLBox", ListProc},      {u"COMBOBOX", ComboProc},
                   {u"msctls_progress32", ProgressProc}, {u"#32770", DialogClassProc},
                   {u"msctls_statusbar32", StatusBarProc}, {u"ToolbarWindow32", ToolbarProc},
                   {u"Dialog", DialogClassProc}};
    for (auto& c : classes) {
        WNDCLASS wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = c.proc;
        wc.cbWndExtra = 32;
        wc.lpszClassName = c.name;
        RegisterClass(&wc);
    }
}

}  // namespace ce::window::detail

// The default handling alone, without calling the dialog procedure, for a window procedure that
// stands in for DialogClassProc.
LRESULT ce::window::DefDialogProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefDlgProcInternal(h, msg, wp, lp); }

// Builds the dialog hidden, then its controls, then sends WM_INITDIALOG, sets the focus and shows
// it if the template says so. The result is null when the window cannot be made or is destroyed
// during WM_INITDIALOG.
HWND ce::window::CreateDialogWindow(HINSTANCE inst, const CE_DLGTEMPLATE* tpl, HWND parent, WNDPROC wndProc,
                                    DLGPROC dlgProc, LPARAM param) {
    if (!tpl) return nullptr;
    DWORD style = tpl->style;
    bool child = style & WS_CHILD;
    if (!child) style |= WS_POPUP;
    int x = tpl->x, y = tpl->y;
    // A popup's template position is relative to the parent's client area, while its window wants
    // screen coordinates: 10, 10 under a client origin of 20, 40 becomes 30, 50. A child dialog's
    // position is relative already.
    if (!child && parent) {
        POINT o{0, 0};
        ClientToScreen(parent, &o);
        x += o.x;
        y += o.y;
    }
    // The class procedure is replaced before the first message, so that the
    // class library sees the window from its creation on.
    HWND h = CreateWindowEx(tpl->exStyle, u"#32770", tpl->caption, style & ~WS_VISIBLE, x, y, tpl->cx, tpl->cy, parent,
                            nullptr, inst, nullptr);
    if (!h) return nullptr;
    {
        // Held for the procedure change alone. Creating the controls runs their procedures, which
        // take this same lock in StateOf, and a std::mutex cannot be taken twice by one thread.
        std::lock_guard<std::mutex> lk(Lock());
        if (Wnd* w = Find(h)) {
            w->isDialog = true;
            w->dlgProc = dlgProc;
            if (wndProc) w->proc = wndProc;
        }
    }
    // The order of the items in the template becomes the tab order and decides the groups. For a
    // child window the menu argument carries the control's id.
    for (int i = 0; i < tpl->itemCount; ++i) {
        const CE_DLGITEM& it = tpl->items[i];
        CreateWindowEx(it.exStyle, it.className, it.text, it.style | WS_CHILD, it.x, it.y, it.cx, it.cy, h,
                       reinterpret_cast<HMENU>(static_cast<intptr_t>(it.id)), inst, nullptr);
    }
    auto order = TabOrder(h);
    HWND first = order.empty() ? nullptr : order.front();
    LRESULT focus = SendMessage(h, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    // The dialog procedure may have destroyed the window while it was initialising.
    if (!IsWindow(h)) return nullptr;
    // A zero answer to WM_INITDIALOG means the procedure has set the focus itself, and it is left
    // alone.
    if (focus && first && IsWindow(first)) FocusControl(first);
    if (style & WS_VISIBLE) ShowWindow(h, SW_SHOW);
    return h;
}

extern "C" HWND CreateDialogIndirectParam(HINSTANCE inst, const CE_DLGTEMPLATE* tpl, HWND parent, DLGPROC proc,
                                          LPARAM param) {
    return CreateDialogWindow(inst, tpl, parent, nullptr, proc, param);
}

extern "C" INT_PTR DialogBoxIndirectParam(HINSTANCE inst, const CE_DLGTEMPLATE* tpl, HWND parent, DLGPROC proc,
                                          LPARAM param) {
    // The window to disable is the top-level one around the parent; the parent as given still
    // decides the position.
    HWND owner = parent;
    while (owner && (GetWindowLong(owner, GWL_STYLE) & WS_CHILD)) owner = GetParent(owner);
    HWND h = CreateDialogWindow(inst, tpl, parent, nullptr, proc, param);
    if (!h) return -1;
    // An owner that was disabled beforehand, as under another modal dialog, is left as it was and
    // not enabled at the end.
    bool disabled = owner && IsWindowEnabled(owner);
    if (disabled) EnableWindow(owner, FALSE);
    ShowWindow(h, SW_SHOW);
    INT_PTR r = RunModalLoop(h, nullptr, nullptr);
    // The owner is enabled and activated before the dialog is destroyed, so that activation has an
    // enabled window to go to and does not pass to some other one.
    if (disabled) EnableWindow(owner, TRUE);
    if (owner) SetActiveWindow(owner);
    if (IsWindow(h)) DestroyWindow(h);
    return r;
}

namespace {
bool Usable(HWND c) {
    return (GetWindowLong(c, GWL_STYLE) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE;
}

// The id Enter stands for: a push button with the focus, else the dialog's
// default (DM_GETDEFID), else IDOK.
int EnterId(HWND dlg, HWND focus, UINT code) {
    // A focused check box or radio button reports neither flag, so Enter goes past it to the
    // default button.
    if (focus != dlg && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) return GetDlgCtrlID(focus);
    LRESULT def = SendMessage(dlg, DM_GETDEFID, 0, 0);
    return HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
}

// An arrow within the focus control's group: the previous or next usable
// control, round; an automatic radio button reached this way is clicked.
// False when the group has no other control to go to.
bool ArrowInGroup(HWND focus, bool forward) {
    std::vector<HWND> group;
    for (HWND c : GroupOf(focus))
        if (c == focus || Usable(c)) group.push_back(c);
    if (group.size() < 2) return false;
    auto at = std::find(group.begin(), group.end(), focus) - group.begin();
    auto n = static_cast<ptrdiff_t>(group.size());
    // Adding n - 1 steps back without going negative: from 0 of 3, (0 + 2) % 3 is 2, the last one.
    HWND next = group[static_cast<size_t>((at + (forward ? 1 : n - 1)) % n)];
    FocusControl(next);
    // Both tests are needed: the low style bits mean other things in other classes, and the dialog
    // code alone does not tell an automatic radio button from a plain one.
    if ((GetWindowLong(next, GWL_STYLE) & 0x0F) == BS_AUTORADIOBUTTON && (DlgCode(next) & DLGC_RADIOBUTTON))
        SendMessage(next, BM_CLICK, 0, 0);
    return true;
}
}  // namespace

// The keys of a dialog, as the focus control lets it have them (its
// WM_GETDLGCODE for this message): Tab and Shift+Tab go round the tab stops,
// the arrows within a group, Enter is the focused push button or the default
// one, Escape is IDCANCEL. FALSE: the message is the caller's to dispatch.
extern "C" BOOL IsDialogMessage(HWND dlg, LPMSG msg) {
    if (!msg || !dlg || !IsWindow(dlg)) return FALSE;
    HWND h = msg->hwnd;
    bool inside = false;
    // Climbs through child windows and stops at the first that is not one, so a popup owned by the
    // dialog does not count as inside it.
    for (HWND w = h; w; w = (GetWindowLong(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : nullptr)
        if (w == dlg) inside = true;
    if (!inside) return FALSE;
    if (msg->message != WM_KEYDOWN && msg->message != WM_CHAR) return FALSE;
    UINT code = h != dlg ? DlgCode(h, msg) : 0;
    if (code & DLGC_WANTMESSAGE) return FALSE;
    // A character code for WM_CHAR, a virtual key for WM_KEYDOWN. Tab, Enter and Escape have the
    // same values in both (9, 13 and 27), so the comparisons below hold for either.
    UINT key = static_cast<UINT>(msg->wParam);
    if (msg->message == WM_CHAR) {
        // The characters of the keys handled here type nothing.
        if (key == VK_TAB) return !(code & DLGC_WANTTAB);
        return key == VK_RETURN || key == VK_ESCAPE;
    }
    switch (key) {
        case VK_TAB:
            if (code & DLGC_WANTTAB) return FALSE;
            SendMessage(dlg, WM_NEXTDLGCTL, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0, 0);
            return TRUE;
        case VK_RETURN: {
            int id = EnterId(dlg, h, code);
            // May be null, as when Enter falls back to IDOK in a dialog without such a button; the
            // command is sent all the same.
            HWND button = GetDlgItem(dlg, id);
            // A default button that is disabled does nothing.
            if (!button || IsWindowEnabled(button))
                SendMessage(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
            return TRUE;
        }
        case VK_ESCAPE:
            SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDCANCEL)));
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            // Edit, list and combo boxes ask for the arrows and get them through normal dispatch;
            // for buttons the arrows move the focus.
            if (h == dlg || (code & DLGC_WANTARROWS)) return FALSE;
            return ArrowInGroup(h, key == VK_RIGHT || key == VK_DOWN);
    }
    return FALSE;
}

namespace ce::window {

void SetMessageBoxHook(MessageBoxHook hook) { g_mbHook = hook; }

void RegisterDialogTemplate(HINSTANCE inst, const CE_DLGTEMPLATE* tpl) {
    if (!tpl) return;
    std::lock_guard<std::mutex> lk(g_templatesMutex);
    // A later registration under the same instance and id replaces the earlier one.
    g_templates[{inst, tpl->id}] = tpl;
}

const CE_DLGTEMPLATE* FindDialogTemplate(HINSTANCE inst, int id) {
    std::lock_guard<std::mutex> lk(g_templatesMutex);
    auto it = g_templates.find({inst, id});
    if (it != g_templates.end()) return it->second;
    // Without an exact match, the first template with this id under another instance is used; null
    // comes back when there is none.
    for (auto& [k, v] : g_templates)
        if (k.second == id) return v;
    return nullptr;
}

}  // namespace ce::window

namespace {
INT_PTR MessageBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg == WM_COMMAND) {
        int id = LOWORD(wp);
        // The ids from OK to No, 1 to 7, are the possible answers of a box; other commands are
        // left unhandled.
        if (id >= IDOK && id <= IDNO) {
            // Escape on a box without a cancel button answers its only button.
            if (id == IDCANCEL && !GetDlgItem(h, IDCANCEL)) {
                // So Escape on a box with OK alone answers OK, and on a Yes/No box it answers No.
                HWND only = GetDlgItem(h, IDOK) ? GetDlgItem(h, IDOK) : GetDlgItem(h, IDNO);
                id = only ? GetDlgCtrlID(only) : IDOK;
            }
            // Ends the box only with the id of a button it has, so a command such as the IDOK
            // fallback of Enter cannot return an answer the caller did not offer.
            if (GetDlgItem(h, id)) EndDialog(h, id);
            return TRUE;
        }
    }
    return FALSE;
}
}  // namespace

extern "C" int MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    // A hook takes over entirely: its return value is the answer and no window is made.
    if (g_mbHook) return g_mbHook(owner, text, caption, type);
    // The device's system language is traditional Chinese (Taiwan): the
    // buttons of its boxes read as there.
    std::vector<std::pair<int, LPCWSTR>> buttons;
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL: buttons = {{IDOK, u"確定"}, {IDCANCEL, u"取消"}}; break;
        case MB_YESNO: buttons = {{IDYES, u"是"}, {IDNO, u"否"}}; break;
        case MB_YESNOCANCEL: buttons = {{IDYES, u"是"}, {IDNO, u"否"}, {IDCANCEL, u"取消"}}; break;
        case MB_RETRYCANCEL: buttons = {{IDRETRY, u"重試"}, {IDCANCEL, u"取消"}}; break;
        default: buttons = {{IDOK, u"確定"}}; break;
    }
    const int W = 300, H = 130;
    // The template points into this vector and at the caller's strings. They remain valid because
    // the dialog is modal and is over before this function returns.
    std::vector<CE_DLGITEM> items;
    items.push_back({u"STATIC", text ? text : u"", WS_VISIBLE | SS_CENTER, 10, 24, W - 20, 50, -1, 0});
    items.push_back({u"STATIC", caption ? caption : u"", WS_VISIBLE | SS_LEFT, 0, 0, W, 20, -1, 0});
    // Two buttons take 2 * 90 - 10 = 170 pixels and start at 65 and 155 in the 300-pixel box;
    // three take 260 and start at 20, 110 and 200.
    int bw = 80, gap = 10, total = static_cast<int>(buttons.size()) * (bw + gap) - gap;
    for (size_t i = 0; i < buttons.size(); ++i)
        items.push_back({u"BUTTON", buttons[i].second, WS_VISIBLE | WS_TABSTOP, (W - total) / 2 + static_cast<int>(i) * (bw + gap),
                         H - 40, bw, 30, buttons[i].first, 0});
    CE_DLGTEMPLATE tpl{0, caption, WS_POPUP | WS_BORDER, (kScreenWidth - W) / 2, (kScreenHeight - H) / 2, W, H,
                       items.data(), static_cast<int>(items.size()), WS_EX_TOPMOST};
    // Centred on the screen, whatever the owner.
    POINT o{0, 0};
    if (owner) ClientToScreen(owner, &o);
    // CreateDialogWindow adds the owner's client origin to the position, so it is taken off here
    // and the two cancel out.
    tpl.x -= o.x;
    tpl.y -= o.y;
    return static_cast<int>(DialogBoxIndirectParam(nullptr, &tpl, owner, MessageBoxProc, 0));
}
