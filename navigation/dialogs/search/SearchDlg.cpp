/*
 * Runs the paged search dialogs: it holds the current page, its selection and a stack of earlier
 * pages, and turns keys and taps into moves between them. Forward and Back change the page,
 * Repaint asks for a new picture, and OnPaint lets the derived class draw while the rectangles of
 * what was drawn are recorded for the next tap. A completed choice reaches the derived class
 * through OnChoose, and the End methods write the outcome to the shared navigation state or menu
 * command before closing. The helpers at the top map cells, classes and stroke counts to codes,
 * pictures and captions.
 */
#include "SearchDlg.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "ClickSound.h"
#include "DrawSurface.h"
#include "MapScreen.h"
#include "NaviApp.h"
#include "NaviState.h"
#include "PopupMsgDlg.h"
#include "ZoneSearch.h"
#include "base/ce_debug.h"
#include "skinpack.h"

namespace search {

namespace {

// The position in this table is the county number used everywhere here: IsCity lists positions,
// and ChooseCounty passes position + 1 to the zone search. Reordering the names would break both.
const WCHAR* const kCounties[kCountyCount] = {
    u"基隆市", u"台北市", u"台北縣", u"桃園縣", u"新竹市", u"新竹縣", u"苗栗縣", u"台中市",
    u"台中縣", u"彰化縣", u"南投縣", u"雲林縣", u"嘉義市", u"嘉義縣", u"台南市", u"台南縣",
    u"高雄市", u"高雄縣", u"屏東縣", u"台東縣", u"花蓮縣", u"宜蘭縣"};

// The stroke labels built once from the digits: 十一劃, 廿劃, 三十劃, 三一劃.
struct StrokeLabels {
    std::u16string list[kStrokeIndexCount];
    StrokeLabels() {
        static const char16_t* digit[] = {u"", u"一", u"二", u"三", u"四", u"五", u"六", u"七", u"八", u"九"};
        list[0] = u"英數";
        for (int n = 1; n <= 31; ++n) {
            std::u16string s;
            // The tens digit is a prefix and digit[0] is empty, so 20 gives 廿劃 and 21 gives 廿一劃.
            if (n < 10) s = digit[n];
            else if (n < 20) s = std::u16string(u"十") + digit[n - 10];
            else if (n < 30) s = std::u16string(u"廿") + digit[n - 20];
            else s = n == 30 ? u"三十" : u"三一";
            list[n] = s + u"劃";
        }
        list[32] = u"其他";
    }
};
const StrokeLabels& Labels() {
    // Built at the first call and kept until the program ends, so the c_str pointers that
    // StrokeLabel hands out stay valid.
    static const StrokeLabels labels;
    return labels;
}

}  // namespace

const WCHAR kAllTowns[] = u"全 部";

const WCHAR* CountyName(int index) { return index >= 0 && index < kCountyCount ? kCounties[index] : u""; }

// The listed numbers are the positions in kCounties whose names end in 市.
bool IsCity(int county) {
    switch (county) {
        case 0: case 1: case 4: case 7: case 12: case 14: case 16: return true;
        default: return false;
    }
}

const WCHAR* StrokeLabel(int strokes) {
    return strokes >= 0 && strokes < kStrokeIndexCount ? Labels().list[strokes].c_str() : u"";
}

// In a stroke index entry 0 means no filter, so it is captioned 全部 here and not 英數 as in
// StrokeLabel. MatchStroke follows the same rule and accepts any name for index 0.
const WCHAR* StrokeIndexCaption(int index) { return index == 0 ? u"全部" : StrokeLabel(index); }

bool MatchStroke(const char* big5, int index) { return index == 0 || GetStrokeCount(big5) == index; }

const WCHAR* RouteMethodPicture(int method) {
    static const WCHAR* const pictures[5] = {u"IDB_METHOD_SHORTDIST", u"IDB_METHOD_HIGHWAY", u"IDB_METHOD_SHORTTIME",
                                             u"IDB_METHOD_NOHIGHWAY", u"IDB_METHOD_HIGHBUILT"};
    return method >= 0 && method < 5 ? pictures[method] : u"";
}

void Click() { PlayClickSound(); }

// tpl points at the items array of this same object, so the object has to stay in place for as
// long as a dialog uses the template. The buttons lack WS_VISIBLE and so do not show.
HiddenButtonsTemplate::HiddenButtonsTemplate(int id, int button1, const WCHAR* text1, int button2,
                                             const WCHAR* text2)
    : items{{u"BUTTON", text1, WS_CHILD | BS_PUSHBUTTON, 300, 190, 80, 40, button1, 0},
            {u"BUTTON", text2, WS_CHILD | BS_PUSHBUTTON, 390, 190, 80, 40, button2, 0}},
      tpl{id, u"", WS_POPUP, 0, 0, 480, 234, items, 2, 0} {}

const WCHAR* ClassPicture(int cell) {
    static const WCHAR* const pictures[kClassCells] = {
        u"IDB_CLASS_STREET", u"IDB_CLASS_AMUSEMENT", u"IDB_CLASS_RESTAURANT", u"IDB_CLASS_PETROL",
        u"IDB_CLASS_PARK",   u"IDB_CLASS_BANK",      u"IDB_CLASS_GOVER",      u"IDB_CLASS_SCHOOL",
        u"IDB_CLASS_HELP",   u"IDB_CLASS_TRAFFIC",   u"IDB_CLASS_TOPONYM",    u"IDB_CLASS_OTHER"};
    return cell >= 0 && cell < kClassCells ? pictures[cell] : u"";
}

// Cells 0, 3 and 4 have no class code and give 0; the dialogs search for them directly. The other
// cells are not in code order: cell 8 is code 4 and cell 9 is code 3.
int ClassCode(int cell) {
    static const int codes[kClassCells] = {0, 2, 1, 0, 0, 5, 6, 7, 4, 3, 8, 9};
    return cell >= 0 && cell < kClassCells ? codes[cell] : 0;
}

// Translates a class code into the kind number that the searches take, for example code 3 into
// kind 7. Codes outside 1 to 9 give 0.
int KindOfClass(int code) {
    static const int kinds[10] = {0, 6, 5, 7, 2, 3, 1, 4, 8, 9};
    return code >= 1 && code <= 9 ? kinds[code] : 0;
}

// The sub-class names skip sub-kinds 0 and 2, which the class page reaches through cells 3 and 4.
// Name 0 is therefore sub-kind 1, and name 1 is sub-kind 3.
int TrafficSubKind(int nameIndex) {
    static const int subs[5] = {1, 3, 4, 5, 6};
    return nameIndex >= 0 && nameIndex < 5 ? subs[nameIndex] : 0;
}

// Returns the first key whose rectangle holds the point, or -1. PtInRect leaves out the right and
// bottom edges, so a point on the border of two adjoining keys belongs to one of them.
int KeyAt(POINT p, int count, RECT (*rectOf)(int)) {
    for (int k = 0; k < count; ++k) {
        const RECT r = rectOf(k);
        if (PtInRect(&r, p)) return k;
    }
    return -1;
}

// The command is posted, not sent: the call returns at once and the main window handles it later
// from its message queue.
void PostToMainWindow(WPARAM code, LPARAM arg) {
    if (CWnd* main = AfxGetMainWnd()) main->PostMessage(kNaviCommand, code, arg);
    else ce::DebugLog("search: no main window for command %d", int(code));
}

// Gives null when there is no map screen or it has no zone search, so callers must test the
// result. The search flags are bound by address on each successful call, which ties the search to
// the navigation state's current flags.
CZoneSearch* ZoneSearch() {
    CZoneSearch* zone = g_pMapScreen ? g_pMapScreen->GetZoneSearch() : nullptr;
    if (zone) {
        CNaviState* state = GetNaviState();
        zone->BindSearchFlags(&state->m_CrossRoadSearchActive, &state->m_AddressSearchActive);
    }
    return zone;
}

}  // namespace search

// Classifies a Big5 name by its first two bytes. The table is in ascending order, and the position
// of the first entry above the key is the result: 0xA441 lies below table[1] = 0xA442 and gives 1.
// ASCII text lies below table[0] and gives 0, as do null and empty names.
int GetStrokeCount(const char* big5) {
    static const uint16_t table[32] = {0xA440, 0xA442, 0xA454, 0xA4A1, 0xA4FE, 0xA5E4, 0xA6EA, 0xA8C3,
                                       0xAB45, 0xADBC, 0xB0AE, 0xB3C3, 0xB6C3, 0xB9AC, 0xBBF5, 0xBEA7,
                                       0xC073, 0xC24F, 0xC35F, 0xC455, 0xC4D7, 0xC56B, 0xC5C8, 0xC5EC,
                                       0xC655, 0xC665, 0xC66C, 0xC676, 0xC679, 0xC67D, 0xC67E, 0xC67E};
    if (!big5 || !big5[0]) return 0;
    const auto* b = reinterpret_cast<const unsigned char*>(big5);
    const unsigned key = (unsigned(b[0]) << 8) | b[1];
    for (int i = 0; i < 32; ++i)
        if (table[i] > key) return i;
    // Keys from 0xC67E up pass the whole table. The last two entries are equal, so 31 is never
    // returned.
    return 32;
}

using namespace search;

namespace {

// An empty rectangle marks a button or cell that is not on the page.
bool Inside(const RECT& r, POINT p) { return !IsRectEmpty(&r) && PtInRect(&r, p); }

CMapScreen* MapScreen() { return g_pMapScreen; }

}  // namespace

CSearchDlg::CSearchDlg(const CE_DLGTEMPLATE* tpl, CWnd* parent) : CDialog(tpl, parent) {}

CSearchDlg::~CSearchDlg() = default;

// Both values must be set before DoModal, which does not return until the dialog has closed.
// backAllowed decides whether Back may leave the dialog from its first page.
INT_PTR CSearchDlg::ShowModal(int purpose, int backAllowed) {
    m_purpose = purpose;
    m_backAllowed = backAllowed;
    return DoModal();
}

// Puts the dialog into its starting state. The screen size is read first because the window and
// the memory bitmap are made to that size. Derived dialogs call this before their own setup, since
// it clears all lists, stacks and press flags.
BOOL CSearchDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (NaviAppValues* app = GetNaviAppValues()) {
        m_screenW = app->m_ScreenWidth;
        m_screenH = app->m_ScreenHeight;
    }
    MoveWindow(0, 0, m_screenW, m_screenH, FALSE);
    ShowWindow(SW_SHOW);
    m_page = FirstPage();
    m_selection = 0;
    for (PageList& l : m_lists) l = PageList{};
    ListOf(PAGE_COUNTY).count = kCountyCount;
    for (RECT& r : m_itemRects) SetRectEmpty(&r);
    for (RECT& r : m_pageButtons) SetRectEmpty(&r);
    for (RECT& r : m_strokeButtons) SetRectEmpty(&r);
    SetRectEmpty(&m_pressedRect);
    m_pressed = m_pressedPageButton = m_strokeButtonPressed = m_ownPressed = 0;
    m_pressedButton = -1;
    m_pageStack.RemoveAll();
    m_selectionStack.RemoveAll();
    m_pDxDraw = GetDxDraw();
    m_Bitmap.Initial(m_pDxDraw ? m_pDxDraw->GetDraw() : nullptr);
    CClientDC dc(this);
    // Pages painted with GDI are composed in this memory DC and then copied to the window. The
    // bitmap it held at first is kept so that DestroyWindow can put it back.
    m_memDC.CreateCompatibleDC(&dc);
    m_memBitmap.CreateCompatibleBitmap(&dc, m_screenW, m_screenH);
    m_oldBitmap = m_memDC.SelectObject(&m_memBitmap);
    m_editFont.CreatePointFont(170, u"Tahoma");
    return TRUE;
}

BOOL CSearchDlg::DestroyWindow() {
    m_pageStack.RemoveAll();
    m_selectionStack.RemoveAll();
    if (m_memDC.GetSafeHdc()) {
        // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back in
        // before the DC and the bitmap are deleted. The handle test lets this run again without
        // harm.
        if (m_oldBitmap) m_memDC.SelectObject(m_oldBitmap);
        m_oldBitmap = nullptr;
        m_memDC.DeleteDC();
    }
    m_memBitmap.DeleteObject();
    m_editFont.DeleteObject();
    return CDialog::DestroyWindow();
}

// The kind decides how a page takes input: the grids and lists share the selection and tap code
// here, while a kOwn page gets its keys and presses through the OnOwn methods.
CSearchDlg::PageKind CSearchDlg::KindOf(int page) const {
    switch (page) {
        case PAGE_COUNTY: case PAGE_TOWN: case PAGE_SUBCLASS: case PAGE_STROKE: return kGrid96;
        case PAGE_CLASS: case PAGE_METHOD: return kGrid148;
        case PAGE_RESULT: case PAGE_ROADS: return kList;
        default: return kOwn;
    }
}

// ---- moving between pages ---------------------------------------------------------------

void CSearchDlg::Forward(int page, int count, int perPage) {
    m_pageStack.AddTail(m_page);
    m_selectionStack.AddTail(m_selection);
    PageList& l = ListOf(page);
    l.pageNo = 1;
    l.count = count;
    l.perPage = perPage;
    m_page = page;
    m_selection = 0;
    Repaint();
}

// Returns to the previous page with its old selection, or closes the dialog as cancelled when
// there is none. The restored page still has its list, because Forward changes the list of the
// page it enters.
void CSearchDlg::Back() {
    if (m_pageStack.IsEmpty()) {
        EndCancel();
        return;
    }
    const int left = m_page;
    m_page = m_pageStack.RemoveTail();
    m_selection = m_selectionStack.IsEmpty() ? 0 : m_selectionStack.RemoveTail();
    // The restored page shows its selection: its page follows it.
    PageList& l = Current();
    // With 15 items to a page, selection 17 gives 17 / 15 + 1 = page 2.
    if (l.perPage > 0 && m_selection >= 0) l.pageNo = m_selection / l.perPage + 1;
    // Called after m_page is restored, so an override sees the page it came from and the page that
    // is now current.
    OnPageRestored(left, m_page);
    Repaint();
}

// Keeps the position within the page, except that the last page opens at its first item. With 32
// items, 15 to a page, selection 4 moves to 19 and then to 30.
void CSearchDlg::NextPage() {
    PageList& l = Current();
    if (l.perPage <= 0) return;
    const int n = l.count, s = l.perPage;
    const int pages = n / s + (n % s > 0 ? 1 : 0);
    if (l.pageNo >= pages) return;
    const int slot = m_selection - s * (l.pageNo - 1);
    ++l.pageNo;
    const int first = s * (l.pageNo - 1);
    m_selection = first;
    if (l.pageNo < pages && first + slot < n && slot > 0) m_selection = first + slot;
    Repaint();
}

// The slot is taken from the current selection, not from the last Next
// page: a page reached by the arrows or a stroke jump has no remembered slot.
void CSearchDlg::PrevPage() {
    PageList& l = Current();
    if (l.perPage <= 0 || l.pageNo <= 1) return;
    const int s = l.perPage;
    // The clamp covers a selection that lies outside the current page, which would otherwise give
    // a slot below 0 or past the page.
    const int slot = std::clamp(m_selection - s * (l.pageNo - 1), 0, s - 1);
    --l.pageNo;
    const int first = s * (l.pageNo - 1);
    m_selection = first + slot < l.count ? first + slot : first;
    Repaint();
}

// Looks for the nearest item whose stroke count differs from the selected one. With counts 3, 3,
// 4, 4, 5 and item 2 selected, forward finds item 4, the start of the next group, and backward
// finds item 1, the end of the group before. Nothing moves when no other count follows.
void CSearchDlg::StrokeJump(bool forward) {
    PageList& l = Current();
    if (l.count <= 0 || m_selection < 0 || m_selection >= l.count) return;
    const int here = GetStrokeCount(ItemName(m_page, m_selection));
    int found = -1;
    if (forward) {
        for (int i = m_selection + 1; i < l.count && found < 0; ++i)
            if (GetStrokeCount(ItemName(m_page, i)) != here) found = i;
    } else {
        for (int i = m_selection - 1; i >= 0 && found < 0; --i)
            if (GetStrokeCount(ItemName(m_page, i)) != here) found = i;
    }
    if (found < 0) return;
    m_selection = found;
    // Uses the list page size directly, so stroke jumps belong to pages drawn by DrawList.
    l.pageNo = found / kListPerPage + 1;
    Repaint();
}

// Moves by delta items and lets the page follow. A target outside the list is ignored, so the
// selection neither wraps nor stops part of the way.
void CSearchDlg::MoveSelection(int delta) {
    PageList& l = Current();
    const int to = m_selection + delta;
    if (to < 0 || to >= l.count) return;
    m_selection = to;
    if (l.perPage > 0) l.pageNo = to / l.perPage + 1;
    Repaint();
}

// Marks the whole window for painting without erasing the background; the drawing happens later in
// OnPaint, so several calls in a row cost one paint.
void CSearchDlg::Repaint() { ::InvalidateRect(m_hWnd, nullptr, FALSE); }

// Returns when the popup has been closed, then repaints the area it covered.
void CSearchDlg::ShowMessage(const WCHAR* line1, const WCHAR* line2) {
    CPopupMsgDlg popup(this);
    popup.ShowModal(line1, line2, u"", u"", 0);
    Repaint();
}

void CSearchDlg::ShowNoData() { ShowMessage(u"查無資料", u""); }

// ---- keys ---------------------------------------------------------------------------------

BOOL CSearchDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && ::GetCapture() != m_hWnd) {
        const UINT vk = static_cast<UINT>(msg->wParam);
        // The code is cleared before the key is offered to HandleKey, so a key that is refused
        // there reaches CDialog as 0 and Escape, for example, cannot close the dialog.
        msg->wParam = 0;
        if (HandleKey(vk)) return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

// Returns true for a key that is used up. F9 and F13 work on any page; the other listed keys go to
// OnOwnKey on a kOwn page, and elsewhere they act on the current list.
bool CSearchDlg::HandleKey(UINT vk) {
    switch (vk) {
        case VK_RETURN: case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN:
        case VK_F9: case VK_F10: case VK_F13: case VK_F14:
            break;
        default:
            // Keys of a page of its own (the number pad of the keypad).
            return KindOf(m_page) == kOwn && OnOwnKey(vk);
    }
    if (vk == VK_F9) {
        Click();
        EndMenuKey();
        return true;
    }
    if (vk == VK_F13) {
        Click();
        // On the first page Back would close the dialog, so it needs m_backAllowed there. The
        // click sounds either way.
        if (!m_pageStack.IsEmpty() || m_backAllowed) Back();
        return true;
    }
    const PageKind kind = KindOf(m_page);
    if (kind == kOwn) return OnOwnKey(vk);
    Click();
    PageList& l = Current();
    switch (vk) {
        case VK_RETURN:
            if (m_selection >= 0 && m_selection < l.count) OnChoose(m_selection);
            break;
        case VK_F10: PrevPage(); break;
        case VK_F14: NextPage(); break;
        case VK_LEFT: case VK_RIGHT:
            if (kind == kList) {
                if (HasStrokeLabels(m_page) && l.count > 0) StrokeJump(vk == VK_RIGHT);
            } else {
                MoveSelection(vk == VK_RIGHT ? 1 : -1);
            }
            break;
        case VK_UP: case VK_DOWN: {
            // Items from one row to the next: 1 in a list, 3 in the picture grid, 5 in the caption
            // grid.
            const int row = kind == kList ? 1 : kind == kGrid148 ? 3 : 5;
            MoveSelection(vk == VK_DOWN ? row : -row);
            break;
        }
    }
    return true;
}

// ---- painting -----------------------------------------------------------------------------

void CSearchDlg::Blit(const WCHAR* name, int x, int y) {
    m_Bitmap.Initial(m_pDxDraw ? m_pDxDraw->GetDraw() : nullptr);
    if (m_Bitmap.LoadBmp(GetInstanceRes(), name)) m_Bitmap.MaskBitBlt(x, y, kKey);
}

void CSearchDlg::DrawCaption(const CString& text, const RECT& rc, int size, int alignment, COLORREF colour) {
    // Without a drawing surface there is nothing to measure or draw with.
    if (!m_pDxDraw || text.IsEmpty()) return;
    char buf[256];
    std::strncpy(buf, StringToBig5(text), sizeof buf - 1);
    // strncpy leaves no terminator when the text fills the buffer, so one is set; longer captions
    // are cut at 255 bytes.
    buf[sizeof buf - 1] = 0;
    POINT p = m_pDxDraw->CalculateRt(buf, size, rc, alignment);
    m_pDxDraw->DrawStr(buf, size, p.x, p.y, 1, colour, colour);
}

void CSearchDlg::OnPaint() {
    // Constructed on every path, because CPaintDC validates the window; without it Windows would
    // keep sending WM_PAINT.
    CPaintDC dc(this);
    if (PaintsWithGdi(m_page)) {
        PaintGdi();
        dc.BitBlt(0, 0, m_screenW, m_screenH, &m_memDC, 0, 0, SRCCOPY);
        return;
    }
    if (!m_pDxDraw) return;
    MoveWindow(0, 0, m_screenW, m_screenH, FALSE);
    m_pDxDraw->SetActiveRect(nullptr);
    // The painters refill these rectangles as they draw. Clearing them first keeps taps from
    // hitting items of the page shown before.
    for (RECT& r : m_itemRects) SetRectEmpty(&r);
    for (RECT& r : m_strokeButtons) SetRectEmpty(&r);
    m_visibleCount = 0;
    Blit(Background(m_page), 0, 0);
    PaintPage();
    DrawPageBar();
    RECT all{0, 0, m_screenW, m_screenH};
    m_pDxDraw->Flip(&all, 0, 0);
}

// Draws one bitmap into a GDI DC, leaving out the key colour, row run by row
// run (the layer offers no keyed blit).
void CSearchDlg::GdiBlit(CDC& dc, const WCHAR* name, int x, int y) {
    CString n(name);
    HBITMAP bmp = GetBmp(n);
    if (!bmp) return;
    CReBitmap pixels;
    if (pixels.LoadBmp(bmp)) {
        HDC src = ::CreateCompatibleDC(dc);
        HGDIOBJ old = ::SelectObject(src, bmp);
        const SIZE s = pixels.GetBmpSize();
        const uint32_t key = 0x008080;  // 0x808000 as a pixel (0x00RRGGBB)
        const auto& px = pixels.Pixels();
        for (int row = 0; row < s.cy; ++row) {
            int col = 0;
            // Skips key-coloured pixels, then copies the run up to the next one. With K for the
            // key colour, a row K K A A K B gives two copies: 2 pixels from column 2 and 1 pixel
            // from column 5.
            while (col < s.cx) {
                while (col < s.cx && (px[size_t(row) * size_t(s.cx) + size_t(col)] & 0xFFFFFF) == key) ++col;
                int start = col;
                while (col < s.cx && (px[size_t(row) * size_t(s.cx) + size_t(col)] & 0xFFFFFF) != key) ++col;
                if (col > start) ::BitBlt(dc, x + start, y + row, col - start, 1, src, start, row, SRCCOPY);
            }
        }
        ::SelectObject(src, old);
        ::DeleteDC(src);
    }
    ::DeleteObject(bmp);
}

// Composes the whole page in m_memDC: the background stretched to the screen, or black if it
// cannot be loaded, then the page, then its buttons. OnPaint copies the result to the window.
void CSearchDlg::PaintGdi() {
    CString name(Background(m_page));
    if (HBITMAP bg = GetBmp(name)) {
        HDC src = ::CreateCompatibleDC(m_memDC);
        HGDIOBJ old = ::SelectObject(src, bg);
        BITMAP bm{};
        ::GetObject(bg, sizeof bm, &bm);
        m_memDC.StretchBlt(0, 0, m_screenW, m_screenH, CDC::FromHandle(src), 0, 0, bm.bmWidth, bm.bmHeight,
                           SRCCOPY);
        ::SelectObject(src, old);
        ::DeleteDC(src);
        ::DeleteObject(bg);
    } else {
        m_memDC.FillSolidRect(0, 0, m_screenW, m_screenH, 0);
    }
    for (RECT& r : m_itemRects) SetRectEmpty(&r);
    for (RECT& r : m_strokeButtons) SetRectEmpty(&r);
    m_visibleCount = 0;
    PaintGdiPage(m_memDC);
    DrawPageBarGdi(m_memDC);
}

// Draws the current page of a grid of 96 by 60 cells, five to a row: slot 7 gets its corner at
// (192, 60). Slot k shows item k + first, and OnLButtonDown does the same sum to turn a tapped
// rectangle back into an item.
void CSearchDlg::DrawGrid(const std::function<CString(int)>& caption, int sizeClass) {
    const PageList& l = Current();
    const int first = l.perPage * (l.pageNo - 1);
    for (int k = 0; k < l.perPage && first + k < l.count && k < kGridPerPage; ++k) {
        const int i = first + k;
        RECT r{96 * (k % 5), 60 * (k / 5), 96 * (k % 5) + 96, 60 * (k / 5) + 60};
        m_itemRects[k] = r;
        m_visibleCount = k + 1;
        const bool hi = i == m_selection;
        Blit(hi ? u"IDI_BTN_SMALL96_D" : u"IDI_BTN_SMALL96", r.left, r.top);
        DrawCaption(caption(i), r, sizeClass, 1, hi ? kBlack : kWhite);
    }
}

void CSearchDlg::DrawPictureGrid(const std::function<const WCHAR*(int)>& picture) {
    const PageList& l = Current();
    const int first = l.perPage * (l.pageNo - 1);
    for (int k = 0; k < l.perPage && first + k < l.count && k < kGridPerPage; ++k) {
        const int i = first + k;
        // Three pictures to a row, 148 by 52 with a gap of 9 across and 5 down: slot 4 starts at
        // (166, 62).
        const int x = 9 + 157 * (k % 3), y = 5 + 57 * (k / 3);
        m_itemRects[k] = RECT{x, y, x + 148, y + 52};
        m_visibleCount = k + 1;
        CString name(picture(i));
        // The selected look of a picture is a second bitmap with the suffix _D.
        if (i == m_selection) name += u"_D";
        Blit(name, x, y);
    }
}

void CSearchDlg::DrawRouteMethods() {
    DrawPictureGrid([](int i) { return RouteMethodPicture(i); });
}

// Cuts characters off the end until the name fits the width, then adds dots. Text is taken to be
// drawn at twice the measured size, hence the factor 2. With width 300 and dots measuring 9, the
// name is cut until it measures less than 141.
CString CSearchDlg::Shorten(const CString& name, int width) {
    CClientDC dc(this);
    auto measure = [&](const CString& s) {
        SIZE size{};
        int fit = 0;
        ::GetTextExtentExPoint(dc, s, s.GetLength(), 0, &fit, nullptr, &size);
        return int(size.cx);
    };
    const int dots = measure(u"...");
    CString s = name;
    bool cut = false;
    while (!s.IsEmpty() && 2 * measure(s) >= width - 2 * dots) {
        s = s.Left(s.GetLength() - 1);
        cut = true;
    }
    if (cut) s += u"...";
    return s;
}

// Draws the rows of a list page, with a stroke label or the text from right at the end of the row.
// Stroke labels win if both are given. Rows are counted with kListPerPage, so the list must have
// been opened with that perPage or a tap would select another item.
void CSearchDlg::DrawList(const std::function<const char*(int)>& name, bool strokeLabels, bool wide,
                          const std::function<CString(int)>& right) {
    const PageList& l = Current();
    const int first = kListPerPage * (l.pageNo - 1);
    const int rowRight = wide ? 460 : 370;
    CClientDC dc(this);
    for (int k = 0; k < kListPerPage && first + k < l.count; ++k) {
        const int i = first + k;
        // Rows are 40 high and 42 apart: row 2 runs from 89 to 129. The narrow rows end at 370,
        // which leaves room for the stroke buttons on a screen 480 wide.
        RECT row{20, 5 + 42 * k, rowRight, 45 + 42 * k};
        m_itemRects[k] = row;
        m_visibleCount = k + 1;
        const bool hi = i == m_selection;
        Blit(wide ? (hi ? u"IDB_DATALISTBAR_440_D" : u"IDB_DATALISTBAR_440")
                  : (hi ? u"IDB_DATALISTBAR_D" : u"IDB_DATALISTBAR"),
             row.left, row.top);
        const COLORREF colour = hi ? kBlack : kWhite;
        const char* big5 = name(i);
        RECT text = row;
        text.left += 10;
        CString tail = strokeLabels ? CString(StrokeLabel(GetStrokeCount(big5))) : right ? right(i) : CString();
        if (!tail.IsEmpty()) {
            RECT labelRect = row;
            labelRect.right -= 10;
            DrawCaption(tail, labelRect, 2, 2, colour);
            SIZE size{};
            int fit = 0;
            ::GetTextExtentExPoint(dc, tail, tail.GetLength(), 0, &fit, nullptr, &size);
            // The name gets what is left of the row beside the tail, again counting twice the
            // measured width.
            text.right -= 2 * size.cx;
            DrawCaption(Shorten(Big5ToString(big5), text.right - text.left), text, 2, 0, colour);
        } else if (m_pDxDraw) {
            // A plain row: the name 10 pixels in from the row's corner.
            m_pDxDraw->DrawStr(StringToBig5(Big5ToString(big5)), 2, row.left + 10, row.top + 10, 1, colour, colour);
        }
    }
}

// ---- the page-button bar ---------------------------------------------------------------

void CSearchDlg::LayoutPageButtons() {
    const int top = BarTop(), bottom = m_screenH;
    const PageList& l = Current();
    const bool four = IsPaged(m_page) && l.count > l.perPage;
    for (RECT& r : m_pageButtons) SetRectEmpty(&r);
    if (!ShowsPageBar(m_page)) return;
    if (four) {
        for (int i = 0; i < 4; ++i) m_pageButtons[i] = RECT{120 * i, top, 120 * i + 120, bottom};
    } else {
        m_pageButtons[kBack] = RECT{0, top, 240, bottom};
        m_pageButtons[kMap] = RECT{240, top, 480, bottom};
    }
}

const WCHAR* CSearchDlg::PageButtonPicture(int i) const {
    // The rectangle of the up button tells which bar is laid out, so LayoutPageButtons must have
    // run before.
    const bool four = !IsRectEmpty(&m_pageButtons[kUp]);
    static const WCHAR* const names4[4] = {u"IDB_BTN_PAGE_4_BACK", u"IDB_BTN_PAGE_4_UP", u"IDB_BTN_PAGE_4_DOWN",
                                           u"IDB_BTN_PAGE_4_MAP"};
    static const WCHAR* const names2[4] = {u"IDB_BTN_PAGE_2_BACK", u"", u"", u"IDB_BTN_PAGE_2_MAP"};
    return four ? names4[i] : names2[i];
}

bool CSearchDlg::StrokeButtonsShown() const { return HasStrokeLabels(m_page) && ListOf(m_page).count > 0; }

void CSearchDlg::DrawPageButton(int i, bool pressed) {
    if (IsRectEmpty(&m_pageButtons[i])) return;
    CString name(PageButtonPicture(i));
    if (pressed) name += u"_D";
    Blit(name, m_pageButtons[i].left, m_pageButtons[i].top);
}

// Button 0 is the lower one and jumps forward, button 1 lies above it and jumps back; OnLButtonUp
// relies on this order.
void CSearchDlg::DrawStrokeButton(int i, bool pressed) {
    const RECT& r = m_strokeButtons[i];
    if (IsRectEmpty(&r)) return;
    Blit(pressed ? u"IDI_BTN_SMALL80_D" : u"IDI_BTN_SMALL80", r.left, r.top);
    DrawCaption(i == 0 ? u"筆劃下" : u"筆劃上", r, 3, 1, pressed ? kBlack : kWhite);
}

void CSearchDlg::DrawPageBar() {
    LayoutPageButtons();
    for (int i = 0; i < 4; ++i) DrawPageButton(i, false);
    if (StrokeButtonsShown()) {
        const int top = BarTop();
        // Both buttons are 80 by 80, stacked above the bar: the lower one starts 85 above the
        // bar's top, the upper one 170 above it.
        m_strokeButtons[0] = RECT{m_screenW - 100, top - 85, m_screenW - 20, top - 5};
        const int lowerTop = m_strokeButtons[0].top;
        m_strokeButtons[1] = RECT{m_screenW - 100, lowerTop - 85, m_screenW - 20, lowerTop - 5};
        DrawStrokeButton(0, false);
        DrawStrokeButton(1, false);
    }
}

void CSearchDlg::DrawPageBarGdi(CDC& dc) {
    LayoutPageButtons();
    for (int i = 0; i < 4; ++i)
        if (!IsRectEmpty(&m_pageButtons[i])) GdiBlit(dc, PageButtonPicture(i), m_pageButtons[i].left,
                                                          m_pageButtons[i].top);
}

void CSearchDlg::FlipRect(const RECT& r) {
    if (m_pDxDraw) m_pDxDraw->Flip(&r, 0, 0);
}

// ---- taps ---------------------------------------------------------------------------------

// The page buttons are hit first: the third row of a grid reaches 4 pixels
// into the bar, and a press there is the bar's.
void CSearchDlg::OnLButtonDown(UINT /*flags*/, CPoint point) {
    const POINT p{point.x, point.y};
    for (int i = 0; i < 4; ++i) {
        if (!Inside(m_pageButtons[i], p)) continue;
        if (i == kBack && m_pageStack.IsEmpty() && !m_backAllowed) return;
        Click();
        m_pressedButton = i;
        m_pressedPageButton = 1;
        m_pressed = 1;
        m_pressedRect = m_pageButtons[i];
        // A GDI page is not drawn on the surface, so its buttons get no pressed picture.
        if (!PaintsWithGdi(m_page)) {
            DrawPageButton(i, true);
            FlipRect(m_pageButtons[i]);
        }
        return;
    }
    for (int i = 0; i < 2; ++i) {
        if (!Inside(m_strokeButtons[i], p)) continue;
        Click();
        m_pressedButton = i == 0 ? -2 : -3;
        m_strokeButtonPressed = 1;
        m_pressed = 1;
        m_pressedRect = m_strokeButtons[i];
        DrawStrokeButton(i, true);
        FlipRect(m_strokeButtons[i]);
        return;
    }
    if (KindOf(m_page) == kOwn) {
        if (OnOwnPress(p)) m_ownPressed = 1;
        return;
    }
    const PageList& l = Current();
    for (int k = 0; k < m_visibleCount; ++k) {
        if (!Inside(m_itemRects[k], p)) continue;
        Click();
        // The selection moves on the press, so it stays on this item even if the finger slides off
        // and nothing is chosen.
        m_selection = k + l.perPage * (l.pageNo - 1);
        m_pressed = 1;
        m_pressedPageButton = m_strokeButtonPressed = 0;
        m_pressedButton = -1;
        // Copied because the repaint asked for below clears and refills m_itemRects before the
        // release arrives.
        m_pressedRect = m_itemRects[k];
        Repaint();
        return;
    }
}

// Completes a press if the release falls inside the rectangle that was pressed, and otherwise just
// restores the button. The flags are cleared before anything acts, since the action may change the
// page or close the dialog.
void CSearchDlg::OnLButtonUp(UINT /*flags*/, CPoint point) {
    const POINT p{point.x, point.y};
    if (m_ownPressed) {
        m_ownPressed = 0;
        OnOwnRelease(p);
        return;
    }
    if (!m_pressed) return;
    m_pressed = 0;
    const bool inside = PtInRect(&m_pressedRect, p) != 0;
    if (m_pressedPageButton) {
        m_pressedPageButton = 0;
        const int i = m_pressedButton;
        if (!PaintsWithGdi(m_page)) {
            DrawPageButton(i, false);
            FlipRect(m_pageButtons[i]);
        }
        if (inside) ActOnPageButton(i);
        return;
    }
    if (m_strokeButtonPressed) {
        m_strokeButtonPressed = 0;
        const int i = m_pressedButton == -2 ? 0 : 1;
        DrawStrokeButton(i, false);
        FlipRect(m_strokeButtons[i]);
        if (inside) StrokeJump(i == 0);
        return;
    }
    if (inside && m_selection >= 0 && m_selection < Current().count) OnChoose(m_selection);
}

void CSearchDlg::ActOnPageButton(int i) {
    switch (i) {
        case kBack: Back(); break;
        case kUp: PrevPage(); break;
        case kDown: NextPage(); break;
        case kMap: EndBackToMap(); break;
    }
}

// ---- county and township grids ---------------------------------------------------------

void CSearchDlg::DrawCountyGrid() {
    DrawGrid([](int i) { return CString(CountyName(i)); });
}

// Loads the townships of a county and opens their page. The members change after the test for an
// empty list, so a refused county leaves the earlier choice intact. With allInFront the page opens
// even without townships, showing the one cell for all of them.
void CSearchDlg::ChooseCounty(int county, bool allInFront) {
    CZoneSearch* zone = ZoneSearch();
    int count = 0;
    const TerritoryTown* towns = zone ? zone->GetCountyTowns(county + 1, count) : nullptr;
    if (!towns) count = 0;
    if (count == 0 && !allInFront) return ShowNoData();
    m_county = county;
    m_towns = towns;
    m_townCount = count;
    m_allInFront = allInFront;
    Forward(PAGE_TOWN, m_townCount + (allInFront ? 1 : 0), kGridPerPage);
}

CString CSearchDlg::TownName(int i) const {
    if (m_allInFront && i == 0) return CString(kAllTowns);
    const int t = i - (m_allInFront ? 1 : 0);
    if (t < 0 || t >= m_townCount) return CString();
    return Big5ToString(m_towns[t].name, sizeof m_towns[t].name);
}

// The cell for all townships and any index outside the list give -1. With that cell in front, cell
// 2 is township 1.
int CSearchDlg::TownCode(int i) const {
    const int t = i - (m_allInFront ? 1 : 0);
    return t >= 0 && t < m_townCount ? m_towns[t].code : -1;
}

void CSearchDlg::DrawTownGrid() {
    DrawGrid([this](int i) { return TownName(i); });
}

// ---- endings ------------------------------------------------------------------------------

void CSearchDlg::HandBackToMap(const PlaceRecord& place) {
    CNaviState* state = GetNaviState();
    if (CMapScreen* map = MapScreen()) map->SetSelectedPlace(place);
    state->m_Target = place;
    state->m_ShowPlace = 1;
    if (CMapScreen* map = MapScreen()) map->SetMapCenter(POINT{place.x, place.y});
    state->SetMode(2);
}

void CSearchDlg::EndShowOnMap(const PlaceRecord& place) {
    HandBackToMap(place);
    EndOk();
}

// Stores the place and closes. Unlike EndWithRouteMethod, it does not touch m_SecondPlaceSet or
// m_PlanRequest.
void CSearchDlg::EndRoutePoint(const PlaceRecord& place) {
    GetNaviState()->m_SecondPlace = place;
    EndOk();
}

void CSearchDlg::BeginRouteMethod(const PlaceRecord& place) {
    // The full record waits here until a method is chosen. Until then the navigation state
    // receives the name alone, so going back from the method page leaves the other fields of
    // m_SecondPlace unchanged.
    m_routePlace = place;
    CNaviState* state = GetNaviState();
    std::memcpy(state->m_SecondPlace.name, place.name, sizeof place.name);
    state->m_SecondPlace.name[sizeof state->m_SecondPlace.name - 1] = 0;
    Forward(PAGE_METHOD, 5, 9);
}

// Writes the place, the method and the plan request before closing, so they are in place when
// ShowModal returns to the caller.
void CSearchDlg::EndWithRouteMethod(int method) {
    CNaviState* state = GetNaviState();
    state->m_SecondPlace = m_routePlace;
    state->m_SecondPlaceSet = 1;
    state->m_PlanRequest = 1;
    state->m_RouteMethod = method;
    if (NaviAppValues* app = GetNaviAppValues()) app->m_MenuCommand = kMenuGoToPlace;
    EndOk();
}

// Closes as cancelled, like a plain Back from the first page; the menu command set beforehand is
// what tells the two apart.
void CSearchDlg::EndBackToMap() {
    if (NaviAppValues* app = GetNaviAppValues()) app->m_MenuCommand = kMenuBackToMap;
    EndCancel();
}

void CSearchDlg::EndMenuKey() {
    if (NaviAppValues* app = GetNaviAppValues()) app->m_MenuCommand = kMenuKey;
    EndCancel();
}
