/*
 * Keeps a copy of the stored user points in a linked list and shows it one page at a time. Refill
 * builds the copy group by group, so a row's position in the list also serves as the flat index
 * that SplitIndex turns back into group and index. m_selection holds that flat index and has to
 * move together with the page number in Current(). A chosen row ends in Choose, which hands the
 * point to the navigation state or offers to go there or delete it.
 */
#include "SelfPointListDlg.h"

#include <algorithm>
#include <cstring>

#include "MapScreen.h"
#include "NaviApp.h"
#include "NaviState.h"
#include "PopupMsgDlg.h"
#include "SelfPointStore.h"

using namespace search;

namespace {

const CE_DLGITEM kItems[] = {
    {u"BUTTON", u"取消", WS_CHILD | BS_PUSHBUTTON, 390, 190, 80, 40, CSelfPointListDlg::IDC_CANCEL_BUTTON, 0},
};
const CE_DLGTEMPLATE kTemplate = {CSelfPointListDlg::IDD, u"", WS_POPUP, 0, 0, 480, 234, kItems, 1, 0};

}  // namespace

CSelfPointListDlg::CSelfPointListDlg(CWnd* parent) : CSearchDlg(&kTemplate, parent) {}

BOOL CSelfPointListDlg::OnInitDialog() {
    CSearchDlg::OnInitDialog();
    Refill();
    return TRUE;
}

void CSelfPointListDlg::Refill() {
    m_items.RemoveAll();
    CSelfPointStore* store = g_pSelfPointStore;
    // Without a store the total is 0 and the loops below do not run, so the list is simply empty.
    m_total = store ? store->GetTotal() : 0;
    for (int g = 0; store && g < CSelfPointStore::kGroups; ++g)
        for (int i = 0; i < store->GetGroupCount(g); ++i) {
            const SelfPointRecord* r = store->GetRecord(g, i);
            SelfPointItem item;
            // Copies the full 20 characters whatever the text length, so the store's field must be
            // at least as large as the row's.
            std::memcpy(item.name, r->name, sizeof item.name);
            std::memcpy(item.phone, r->phone, sizeof item.phone);
            item.group = g;
            item.index = i;
            m_items.AddTail(item);
        }
    PageList& l = Current();
    l.count = m_total;
    l.perPage = kListPerPage;
}

void CSelfPointListDlg::PaintPage() {
    const PageList& l = Current();
    // Pages count from 1: page 2 begins at flat index 4, and its second row (k = 1) is index 5,
    // drawn from y = 47 to 87. Past the end FindIndex gives null and nothing is painted.
    const int first = kListPerPage * (l.pageNo - 1);
    POSITION pos = m_items.FindIndex(first);
    for (int k = 0; k < kListPerPage && pos; ++k) {
        const SelfPointItem& item = m_items.GetNext(pos);
        const int i = first + k;
        const RECT bar{20, 5 + 42 * k, 460, 45 + 42 * k};
        // The rectangle and the visible count are recorded before the check for a drawing surface,
        // so they are right even when no text can be drawn.
        m_itemRects[k] = bar;
        m_visibleCount = k + 1;
        const bool hi = i == m_selection;
        Blit(hi ? u"IDB_DATALISTBAR_440_D" : u"IDB_DATALISTBAR_440", bar.left, bar.top);
        CString icon;
        // Groups 0 to 9 use pictures 1 to 10; a group outside that range falls back to picture 1.
        icon.Format(u"IDB_SELF_%d", item.group >= 0 && item.group <= 9 ? item.group + 1 : 1);
        Blit(icon, bar.left + 5, bar.top + 10);
        if (!m_pDxDraw) continue;
        const COLORREF colour = hi ? kBlack : kWhite;
        char text[256];
        std::strncpy(text, StringToBig5(item.name), sizeof text - 1);
        text[sizeof text - 1] = 0;
        m_pDxDraw->DrawStr(text, 2, bar.left + 36, bar.top + 10, 1, colour, colour);
        // The last byte is still 0 from above and this copy writes at most 255 bytes, so the text
        // stays terminated.
        std::strncpy(text, StringToBig5(item.phone), sizeof text - 1);
        m_pDxDraw->DrawStr(text, 2, bar.right - 90, bar.top + 10, 1, colour, colour);
    }
}

void CSelfPointListDlg::OnChoose(int index) {
    m_selection = index;
    Choose();
}

void CSelfPointListDlg::Choose() {
    CSelfPointStore* store = g_pSelfPointStore;
    int group = 0, index = 0;
    if (m_total <= 0 || !store || !store->SplitIndex(m_selection, group, index)) return;
    const int flat = m_selection;
    CNaviState* state = GetNaviState();
    NaviAppValues* app = GetNaviAppValues();
    if (m_purpose == 2) {
        // The point alone: no kind, cell or item of a map place.
        state->m_SecondPlace = PlaceRecord{};
        // Must follow the reset above, which would wipe the position and the name.
        store->GetPosition(group, index, state->m_SecondPlace.x, state->m_SecondPlace.y);
        const CString name = store->GetName(group, index);
        navmap::CopyBig5(state->m_SecondPlace.name, sizeof state->m_SecondPlace.name, StringToBig5(name), 255);
        EndOk();
        return;
    }
    // Holds for this one pop-up only: it goes back to 0 as soon as the pop-up returns, whatever
    // the answer.
    if (app) app->m_PopupCaptionSwitch = 1;
    CPopupMsgDlg popup(this);
    const INT_PTR answer = popup.ShowModal(store->GetName(group, index), u"", u"前往", u"刪除", 1);
    if (app) app->m_PopupCaptionSwitch = 0;
    if (answer == IDOK) {
        int32_t x = 0, y = 0;
        store->GetPosition(group, index, x, y);
        if (g_pMapScreen) g_pMapScreen->SetMapCenter(POINT{x, y});
        // Kept with an offset of 2, so flat index 3 is stored as 5, while m_SelectedSelfPoint
        // below takes the flat index itself.
        state->m_UserPoint = flat + 2;
        if (app) app->m_SelectedSelfPoint = flat;
        state->SetMode(2);
        // Posted rather than sent, so this handler goes on to EndOk without waiting for the main
        // window.
        if (CWnd* main = AfxGetMainWnd()) ::PostMessage(main->GetSafeHwnd(), kNaviCommand, kShowPlace, 0);
        EndOk();
        return;
    }
    // The pop-up has no other way out than its two buttons: "刪除" deletes.
    Delete(flat);
}

void CSelfPointListDlg::Delete(int flat) {
    CSelfPointStore* store = g_pSelfPointStore;
    int group = 0, index = 0;
    if (!store || !store->SplitIndex(flat, group, index)) return;
    const bool saved = store->Delete(group, index);
    // Later rows keep the index Refill gave them, so the store has to be reached by list position
    // through SplitIndex, not through item.index.
    if (POSITION pos = m_items.FindIndex(flat)) m_items.RemoveAt(pos);
    m_total = store->GetTotal();
    const int left = static_cast<int>(m_items.GetCount());
    // The selection stays in place and now names the next point, unless the last row went: with
    // three left, 3 becomes 2.
    if (left <= 1)
        m_selection = 0;
    else if (m_selection >= left)
        m_selection = left - 1;
    // One deletion empties at most one page: with five points, deleting the fifth on page 2 leaves
    // four, and 4 * 1 >= 4 steps back to page 1.
    PageList& l = Current();
    l.count = m_total;
    // Never below the first page, also when the last point went.
    if (l.pageNo > 1 && kListPerPage * (l.pageNo - 1) >= l.count) l.pageNo = std::max(1, l.pageNo - 1);
    Repaint();
    if (!saved) ShowMessage(u"無法儲存我的最愛", store->GetPath());
}

void CSelfPointListDlg::PageUp() {
    PageList& l = Current();
    if (l.pageNo < 2) return;
    // The row within the page is kept: index 9 on page 3 is slot 1 and becomes index 5 on page 2.
    // Arriving on page 1 selects index 0 instead.
    const int slot = m_selection - kListPerPage * (l.pageNo - 1);
    --l.pageNo;
    m_selection = l.pageNo == 1 ? 0 : kListPerPage * (l.pageNo - 1) + std::clamp(slot, 0, kListPerPage - 1);
    Repaint();
}

void CSelfPointListDlg::PageDown() { NextPage(); }

// UP on the bar pages as PageUp does: the first page starts at its first point.
void CSelfPointListDlg::OnLButtonUp(UINT flags, CPoint point) {
    const POINT p{point.x, point.y};
    // Worked out before the base handler runs, as that may change the pressed state; the page
    // number is read after it.
    const bool up = m_pressed && m_pressedPageButton && m_pressedButton == kUp && PtInRect(&m_pressedRect, p);
    CSearchDlg::OnLButtonUp(flags, point);
    if (up && Current().pageNo == 1 && m_selection != 0) {
        m_selection = 0;
        Repaint();
    }
}

BOOL CSelfPointListDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && ::GetCapture() != m_hWnd) {
        const UINT vk = static_cast<UINT>(msg->wParam);
        // A key not handled below reaches CDialog with code 0, so it cannot set off the dialog's
        // default key handling.
        msg->wParam = 0;
        PageList& l = Current();
        // Lets the arrows cross page borders: index 4 gives 4 / 4 + 1 = page 2.
        auto follow = [&] {
            l.pageNo = m_selection / kListPerPage + 1;
            Repaint();
        };
        switch (vk) {
            case VK_RETURN: Click(); Choose(); return TRUE;
            case VK_UP:
                Click();
                if (m_selection - 1 >= 0) --m_selection, follow();
                return TRUE;
            case VK_DOWN:
                Click();
                if (m_selection + 1 < m_total) ++m_selection, follow();
                return TRUE;
            case VK_F10: Click(); PageUp(); return TRUE;
            case VK_F14: Click(); PageDown(); return TRUE;
            case VK_F13: EndCancel(); return TRUE;
            default: break;
        }
    }
    return CDialog::PreTranslateMessage(msg);
}

BOOL CSelfPointListDlg::OnCommand(WPARAM wp, LPARAM lp) {
    if (LOWORD(wp) == IDC_CANCEL_BUTTON && HIWORD(wp) == BN_CLICKED) {
        EndCancel();
        return TRUE;
    }
    return CSearchDlg::OnCommand(wp, lp);
}
