/*
 * Runs the main menu as one window with many numbered pages. Pen and key handlers change m_Page
 * and m_Selection and call Command for the chosen item; Forward and Back move between pages with
 * two stacks that remember page and selection. Paint composes the whole page off screen and flips
 * it. The item count and page size of the current page drive paging, key movement and hit tests,
 * so these functions must agree for each page number.
 */
#include "MainMenuDlg.h"

#include <algorithm>

#include "NaviApp.h"
#include "NaviState.h"
#include "RoutePoints.h"

// Set while Paint runs. The pen handlers return at once when they find it set, so that a tap does
// not change the page in the middle of its drawing.
unsigned char g_MenuPainting = 0;

namespace {

const CE_DLGTEMPLATE kTemplate = {CMainMenuDlg::IDD, u"", WS_POPUP, 0, 0, 480, 234, nullptr, 0, 0};

bool IsGridPage(int page) { return page == 11 || page == 12 || page == 13 || page == 14 || page == 17; }
// Page 13 is a grid too but is missing here because it has three columns; OnKey takes its up and
// down step from this.
bool IsFiveColumns(int page) { return page == 11 || page == 12 || page == 14 || page == 17; }
bool IsRowPage(int page) { return page == 15 || page == 18; }

int MenuCommand() {
    NaviAppValues* app = GetNaviAppValues();
    return app ? app->m_MenuCommand : 0;
}

}  // namespace

CMainMenuDlg::CMainMenuDlg(CWnd* parent) : CDialog(&kTemplate, parent) {}
CMainMenuDlg::~CMainMenuDlg() = default;

BOOL CMainMenuDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, menu::ScreenWidth(), menu::ScreenHeight(), SWP_SHOWWINDOW);
    m_Choices.Load();
    m_Page = 0;
    m_Selection = 0;
    m_SmallSelection = 0;
    // Page indexes count from 1, so the first item shown is (index - 1) * items per page.
    std::fill(std::begin(m_PageIndex), std::end(m_PageIndex), 1);
    m_Pressed = m_PageButtonPressed = m_SmallPressed = false;
    m_ExtraPressed = 0;
    m_ListKind = 0;
    for (RECT& r : m_Rects) SetRectEmpty(&r);
    // An empty rectangle marks a button that is not there; DrawPageButtons fills them in when a
    // page is painted.
    for (RECT& r : m_PageButtons) SetRectEmpty(&r);
    SetRectEmpty(&m_SmallLower);
    SetRectEmpty(&m_SmallUpper);
    SetRectEmpty(&m_ExtraRect);
    m_PageStack.clear();
    m_SelectionStack.clear();
    m_Favourites.clear();
    m_Painter.Attach();
    ::SetFocus(m_hWnd);
    return TRUE;
}

BOOL CMainMenuDlg::DestroyWindow() {
    // The flag belongs to the shared state and would otherwise outlive the menu.
    GetNaviState()->m_CrossRoadSearchActive = 0;
    m_PageStack.clear();
    m_SelectionStack.clear();
    m_Favourites.clear();
    return CDialog::DestroyWindow();
}

int CMainMenuDlg::ItemCount() const {
    switch (m_Page) {
    case 0: case 1: case 2: return 8;
    case 3: return 4;
    case 8: case 16: return 5;
    case 11: return 22;
    // One more than the towns, for row 0, which stands for no particular town.
    case 12: return m_TownCount + 1;
    case 13: return 12;
    case 14: return m_SubCount;
    case 15: return static_cast<int>(m_List.size());
    case 17: return 33;
    case 18: return static_cast<int>(m_Roads.size());
    case 22: return 4;
    default: return CDisplayChoices::Count(m_Page);
    }
}

int CMainMenuDlg::ItemsPerPage() const {
    switch (m_Page) {
    case 1: case 2: case 13: return 9;
    case 11: case 12: case 14: case 17: return 15;
    case 15: case 18: return 4;
    // This size also marks pages without paging: OnLButtonDown then takes the rectangle's number
    // directly as the item.
    default: return kRects;
    }
}

bool CMainMenuDlg::Paged() const { return ItemCount() > ItemsPerPage(); }

// Pages 11, 13 and 17 always show the four page buttons; 12, 15 and 18 only
// when their items take more than one page.
bool CMainMenuDlg::FourButtons() const {
    if (m_Page == 11 || m_Page == 13 || m_Page == 17) return true;
    if (m_Page == 12 || m_Page == 15 || m_Page == 18) return Paged();
    return false;
}

bool CMainMenuDlg::PagingAllowed() const { return FourButtons(); }

void CMainMenuDlg::SyncPageIndex() {
    int ipp = ItemsPerPage();
    // Selection 17 with 15 items per page gives 17 / 15 + 1 = page 2. A negative selection, such
    // as -2 for the summary's extra button, leaves the index alone.
    if (m_Selection >= 0 && m_Page < kPages) m_PageIndex[m_Page] = m_Selection / ipp + 1;
}

void CMainMenuDlg::PageUp() {
    if (!PagingAllowed() || m_PageIndex[m_Page] <= 1) return;
    --m_PageIndex[m_Page];
    // Turning the page selects its first item: going from page 3 to page 2 of a list with four
    // rows selects row 4.
    m_Selection = (m_PageIndex[m_Page] - 1) * ItemsPerPage();
    m_SmallSelection = 0;
    Repaint();
}

void CMainMenuDlg::PageDown() {
    // Stops when the pages so far cover all items: the 22 counties at 15 a page end at page 2, as
    // 2 * 15 >= 22.
    if (!PagingAllowed() || m_PageIndex[m_Page] * ItemsPerPage() >= ItemCount()) return;
    ++m_PageIndex[m_Page];
    m_Selection = (m_PageIndex[m_Page] - 1) * ItemsPerPage();
    m_SmallSelection = 0;
    Repaint();
}

bool CMainMenuDlg::SmallButtonsShown() const {
    if (m_Page != 15) return false;
    if (SmallButtonsAreGoDelete()) return true;
    // Otherwise the buttons step through stroke groups, which is not offered for an empty list,
    // the route's roads (command 3) or the nearby places.
    return !m_List.empty() && MenuCommand() != 3 && m_ListKind != kListNearby;
}

// Remembers the page being left together with its selection; the two stacks must grow and shrink
// together. The new page's index follows from the new selection, so an index left from an earlier
// visit is not kept.
void CMainMenuDlg::Forward(int page, int selection) {
    m_PageStack.push_back(m_Page);
    m_SelectionStack.push_back(m_Selection);
    m_Page = page;
    m_Selection = selection;
    m_SmallSelection = 0;
    SyncPageIndex();
    if (CDisplayChoices::IsChoicePage(page)) SetRectEmpty(&m_ExtraRect);
    Repaint();
}

// Undoes changes made on the route summary by putting back what SaveCurrent stored when the
// summary was opened.
void CMainMenuDlg::RestoreRoutePoints() {
    CRoutePoints* rp = menu::Services()->GetRoutePoints();
    if (!rp) return;
    for (int i = 0; i < rp->GetCapacity(); ++i) rp->PutPoint(i, rp->GetSavedPoint(i));
}

void CMainMenuDlg::Back() {
    // With nothing to go back to, the menu itself closes.
    if (m_PageStack.empty()) {
        EndDialog(IDCANCEL);
        return;
    }
    NaviAppValues* app = GetNaviAppValues();
    // These tests concern the page being left, so they must come before m_Page is replaced from
    // the stack.
    if (m_Page == 22) RestoreRoutePoints();
    if (app && (app->m_MenuCommand == 3 || m_Page == 3)) app->m_MenuCommand = 0;
    if (m_Page == 1 || m_Page == 2) m_ListKind = 0;
    m_Page = m_PageStack.back();
    m_PageStack.pop_back();
    m_Selection = m_SelectionStack.back();
    m_SelectionStack.pop_back();
    m_SmallSelection = 0;
    // The class page of the nearby search starts again from its first item instead of the
    // remembered one.
    if (m_Page == 13 && m_ListKind == kListNearby) {
        m_Selection = 0;
        m_PageIndex[13] = 1;
    }
    // The index is worked out again from the restored selection, so the selected item is on the
    // page shown.
    SyncPageIndex();
    Repaint();
}

void CMainMenuDlg::Map() {
    if (m_Page == 22) RestoreRoutePoints();
    EndDialog(IDCANCEL);
}

void CMainMenuDlg::FirstPageReset() {
    m_Selection = 0;
    m_SmallSelection = 0;
    for (int p : {11, 12, 13, 15}) m_PageIndex[p] = 1;
    m_Page = 0;
    m_Pressed = m_PageButtonPressed = m_SmallPressed = false;
    m_ExtraPressed = 0;
    if (NaviAppValues* app = GetNaviAppValues()) app->m_MenuCommand = 0;
    // With the stacks empty, Back on the first page closes the menu instead of returning to a page
    // from before the reset.
    m_PageStack.clear();
    m_SelectionStack.clear();
    m_Favourites.clear();
    Repaint();
}

// Another window of the program in front of the menu (a pop-up, a settings
// screen): it paints itself, the menu must not paint over it.
static bool OtherWindowInFront(HWND self) {
    // Walks from this window towards the top of the Z order; hidden windows do not count.
    for (HWND h = ::GetWindow(self, GW_HWNDPREV); h; h = ::GetWindow(h, GW_HWNDPREV))
        if (::IsWindowVisible(h)) return true;
    return false;
}

void CMainMenuDlg::OnPaint() {
    // Created before the early return below, so that the window is validated even when nothing is
    // drawn; otherwise WM_PAINT would come again and again.
    CPaintDC dc(this);
    bool front = OtherWindowInFront(m_hWnd);
    if (front && m_Page != 22) return;
    Paint();
    // The route summary is drawn even behind its side menus, which show it dimmed. The visible
    // windows above it are then invalidated so that they paint themselves over it again.
    if (front && m_Page == 22)
        for (HWND h = ::GetWindow(m_hWnd, GW_HWNDPREV); h; h = ::GetWindow(h, GW_HWNDPREV))
            if (::IsWindowVisible(h)) ::InvalidateRect(h, nullptr, FALSE);
}

void CMainMenuDlg::Paint() {
    g_MenuPainting = 1;
    bool light = m_Page <= 3 || m_Page == 8 || m_Page == 13 || m_Page == 16 || m_Page == 22 ||
                 CDisplayChoices::IsChoicePage(m_Page);
    m_Painter.Blit(light ? u"IDB_BACKGROUND1" : u"IDB_BACKGROUND", 0, 0);
    PaintPage();
    // Comes after the page's content, so the buttons lie on top. The first page has none.
    if (m_Page != 0) DrawPageButtons();
    m_Painter.Flip(nullptr);
    g_MenuPainting = 0;
}

void CMainMenuDlg::DrawPageButton(int i, bool pressed) {
    static const WCHAR* const kFour[] = {u"IDB_BTN_PAGE_4_BACK", u"IDB_BTN_PAGE_4_UP", u"IDB_BTN_PAGE_4_DOWN",
                                         u"IDB_BTN_PAGE_4_MAP"};
    static const WCHAR* const kTwo[] = {u"IDB_BTN_PAGE_2_BACK", nullptr, nullptr, u"IDB_BTN_PAGE_2_MAP"};
    const WCHAR* name = FourButtons() ? kFour[i] : kTwo[i];
    // In the layout with two buttons the middle two have no picture and an empty rectangle, and
    // are passed over.
    if (!name || IsRectEmpty(&m_PageButtons[i])) return;
    CString n(name);
    if (pressed) n += u"_D";
    m_Painter.Blit(n, m_PageButtons[i].left, m_PageButtons[i].top);
}

void CMainMenuDlg::DrawPageButtons() {
    int w = menu::ScreenWidth(), h = menu::ScreenHeight(), top = h - 58;
    if (FourButtons()) {
        for (int i = 0; i < 4; ++i) m_PageButtons[i] = RECT{120 * i, top, 120 * (i + 1), h};
    } else {
        // The wide buttons keep the numbers 0 and 3, so that 0 is Back and 3 is Map in both
        // layouts and OnLButtonUp needs no distinction.
        m_PageButtons[0] = RECT{0, top, 240, h};
        SetRectEmpty(&m_PageButtons[1]);
        SetRectEmpty(&m_PageButtons[2]);
        m_PageButtons[3] = RECT{240, top, w, h};
    }
    for (int i = 0; i < 4; ++i) DrawPageButton(i, false);
}

void CMainMenuDlg::DrawSmallButton(bool upper, bool pressed) {
    const RECT& r = upper ? m_SmallUpper : m_SmallLower;
    m_Painter.Blit(pressed ? u"IDI_BTN_SMALL80_D" : u"IDI_BTN_SMALL80", r.left, r.top);
    const WCHAR* caption = SmallButtonsAreGoDelete() ? (upper ? u"前往" : u"刪除") : (upper ? u"筆劃上" : u"筆劃下");
    m_Painter.Caption(caption, 3, r, pressed ? 0 : 0xFFFFFF);
}

void CMainMenuDlg::DrawExtraButton(bool pressed) {
    const RECT& r = m_ExtraRect;
    m_Painter.Blit(pressed ? u"IDI_BTN_SMALL80_D" : u"IDI_BTN_SMALL80", r.left, r.top);
    COLORREF c = pressed ? 0 : 0xFFFFFF;
    m_Painter.Caption(u"開始", 3, RECT{r.left, r.top + 8, r.right, r.top + 40}, c);
    m_Painter.Caption(u"規劃", 3, RECT{r.left, r.top + 40, r.right, r.bottom - 8}, c);
}

void CMainMenuDlg::OnLButtonDown(UINT flags, CPoint point) {
    if (g_MenuPainting) return;
    POINT p{point.x, point.y};
    // 2. The route summary's extra button and rows.
    if (m_Page == 22) {
        if (menu::Inside(m_ExtraRect, p)) {
            menu::ClickAsync();
            // RouteSummaryCommand knows the extra button by -2; the rows are 1 to 3. A press
            // merely selects and remembers the rectangle, and the action waits for the release.
            m_Selection = -2;
            m_Pressed = true;
            m_ExtraPressed = 1;
            m_PressedRect = m_ExtraRect;
            Repaint();
            return;
        }
        for (int k = 1; k <= 3; ++k)
            if (menu::Inside(m_Rects[k], p)) {
                menu::ClickAsync();
                m_Selection = k;
                m_Pressed = true;
                m_PressedRect = m_Rects[k];
                Repaint();
            }
    }
    // 3. The page buttons.
    if (m_Page != 0 && !m_Pressed) {
        for (int i = 0; i < 4; ++i) {
            if (!menu::Inside(m_PageButtons[i], p)) continue;
            if (i == 1 || i == 2) {
                // Page up and down do not react when the page cannot be turned; the press may
                // still belong to something else.
                if (!PagingAllowed()) continue;
            }
            menu::ClickAsync();
            m_PressedButton = i;
            m_PageButtonPressed = true;
            m_PressedRect = m_PageButtons[i];
            DrawPageButton(i, true);
            // Just the button's own rectangle is copied to the screen, without painting the whole
            // page again.
            m_Painter.Flip(&m_PressedRect);
            CDialog::OnLButtonDown(flags, point);
            return;
        }
    }
    // 4. The page's items.
    if (!m_Pressed && m_Page != 22) {
        if (m_Page == 15 && MenuCommand() != 3 && m_ListKind != kListNearby && SmallButtonsShown()) {
            for (bool upper : {false, true}) {
                const RECT& r = upper ? m_SmallUpper : m_SmallLower;
                if (!menu::Inside(r, p)) continue;
                menu::ClickAsync();
                // The same codes as m_SmallSelection uses: -3 is the upper button and -2 the
                // lower. OnLButtonUp passes the value to ListChosen, where -2 deletes.
                m_PressedButton = upper ? -3 : -2;
                m_SmallPressed = true;
                m_PressedRect = r;
                DrawSmallButton(upper, true);
                m_Painter.Flip(&m_PressedRect);
                CDialog::OnLButtonDown(flags, point);
                return;
            }
        }
        int ipp = ItemsPerPage();
        int first = m_Page < kPages ? (m_PageIndex[m_Page] - 1) * ipp : 0;
        for (int j = 0; j < m_RectCount; ++j) {
            if (!menu::Inside(m_Rects[j], p)) continue;
            menu::ClickAsync();
            m_PressedRect = m_Rects[j];
            // On a paged page the rectangle counts from the first item shown: on page 2 of the
            // counties first is 15, so rectangle 3 is item 18.
            m_Selection = (ipp == kRects ? 0 : first) + j;
            m_SmallSelection = 0;
            m_Pressed = true;
            Repaint();
            break;
        }
    }
    CDialog::OnLButtonDown(flags, point);
}

void CMainMenuDlg::OnLButtonUp(UINT /*flags*/, CPoint point) {
    if (g_MenuPainting) return;
    POINT p{point.x, point.y};
    if (m_SmallPressed) {
        m_SmallPressed = false;
        bool upper = m_PressedButton == -3;
        DrawSmallButton(upper, false);
        m_Painter.Flip(&m_PressedRect);
        // Lifting the pen outside the button cancels the press, which leaves it drawn as released.
        if (menu::Inside(m_PressedRect, p)) {
            if (SmallButtonsAreGoDelete()) ListChosen(m_PressedButton);
            else StrokeStep(upper);
        }
        return;
    }
    if (m_PageButtonPressed) {
        m_PageButtonPressed = false;
        DrawPageButton(m_PressedButton, false);
        m_Painter.Flip(&m_PressedRect);
        if (!menu::Inside(m_PressedRect, p)) return;
        switch (m_PressedButton) {
        case 0: Back(); break;
        case 1: PageUp(); break;
        case 2: PageDown(); break;
        case 3: Map(); break;
        default: break;
        }
        return;
    }
    if (!m_Pressed) return;
    m_Pressed = false;
    // A new item of a search page starts without the previous search's list kind; SearchCommand,
    // called below, sets it again where needed.
    if (m_Page == 1 || m_Page == 2) {
        m_ListKind = kListNone;
        GetNaviState()->m_CrossRoadSearchActive = 0;
    }
    if (m_Page == 22 && m_ExtraPressed) {
        m_ExtraPressed = 0;
        DrawExtraButton(false);
        m_Painter.Flip(&m_ExtraRect);
    }
    // A choice is taken wherever the pen is lifted.
    if (CDisplayChoices::IsChoicePage(m_Page)) {
        Command();
        return;
    }
    // In a list with the go and delete buttons a tap on a row just selects it; the buttons do the
    // rest.
    if (m_Page == 15 && SmallButtonsAreGoDelete()) {
        Repaint();
        return;
    }
    if (menu::Inside(m_PressedRect, p)) Command();
    else Repaint();
}

BOOL CMainMenuDlg::PreTranslateMessage(MSG* msg) {
    // Keys are not taken while this window holds the capture. Every key taken ends here, whether
    // or not OnKey has a use for it.
    if (msg->message == WM_KEYDOWN && msg->hwnd == m_hWnd && ::GetCapture() != m_hWnd) {
        UINT vk = static_cast<UINT>(msg->wParam);
        msg->wParam = 0;
        OnKey(vk);
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

void CMainMenuDlg::OnKey(UINT vk) {
    const int count = ItemCount();
    // The number of items in a grid row, so that up and down stay in the same column.
    const int step = IsFiveColumns(m_Page) ? 5 : 3;
    bool moved = false;
    switch (vk) {
    case VK_RETURN:
        menu::ClickAsync();
        if (m_Page == 1 || m_Page == 2) {
            m_ListKind = kListNone;
            GetNaviState()->m_CrossRoadSearchActive = 0;
        }
        if (m_Page == 15 && SmallButtonsAreGoDelete()) {
            // Enter on a row goes there; on a small button it is that button.
            ListChosen(m_SmallSelection == -2 ? -2 : -3);
            return;
        }
        Command();
        return;
    case VK_LEFT:
        menu::ClickAsync();
        if (m_Page == 15) {
            // With the go and delete buttons, Right moves from the row to the upper button and
            // Left returns to the row. Other lists, except the nearby one, jump between stroke
            // groups.
            if (SmallButtonsAreGoDelete()) m_SmallSelection = 0;
            else if (m_ListKind != kListNearby) StrokeStep(true);
        } else if (m_Page == 22) {
            // Leaves the extra button for the first row; on the rows themselves Left does nothing.
            if (m_Selection == -2) m_Selection = 1;
        } else if (m_Selection - 1 >= 0) {
            --m_Selection;
        }
        moved = true;
        break;
    case VK_RIGHT:
        menu::ClickAsync();
        if (m_Page == 15) {
            if (SmallButtonsAreGoDelete()) m_SmallSelection = -3;
            else if (m_ListKind != kListNearby) StrokeStep(false);
        } else if (m_Page == 22) {
            m_Selection = -2;
        } else if (m_Selection + 1 < count) {
            ++m_Selection;
        }
        moved = true;
        break;
    case VK_UP:
        menu::ClickAsync();
        if (m_Page == 0) {
            // The first page's upper row has two items and the others three: 0 1, then 2 3 4, then
            // 5 6 7. Items 2 and 3 both go up to 0, while 4 goes to 1 by the usual step.
            if (m_Selection == 2 || m_Selection == 3) m_Selection = 0;
            else if (m_Selection - 3 >= 0) m_Selection -= 3;
        } else if (m_Page == 15 && SmallButtonsAreGoDelete() && m_SmallSelection != 0) {
            m_SmallSelection = -3;
        } else if (IsRowPage(m_Page)) {
            if (m_Selection - 1 >= 0) --m_Selection;
        } else if (m_Page == 22) {
            if (m_Selection >= 1) --m_Selection;
        } else if (m_Selection - step >= 0) {
            m_Selection -= step;
        }
        moved = true;
        break;
    case VK_DOWN:
        menu::ClickAsync();
        if (m_Page == 0) {
            // The counterpart of the rule for Up: 0 goes to 2 and 1 goes to 4, and the bottom row
            // stays where it is.
            if (m_Selection == 0) m_Selection = 2;
            else if (m_Selection + 3 < 8) m_Selection += 3;
        } else if (m_Page == 15 && SmallButtonsAreGoDelete() && m_SmallSelection != 0) {
            m_SmallSelection = -2;
        } else if (IsRowPage(m_Page)) {
            if (m_Selection + 1 < count) ++m_Selection;
        } else if (m_Page == 22) {
            // The range test also keeps the extra button, selection -2, from moving into the rows.
            if (m_Selection >= 0 && m_Selection < 3) ++m_Selection;
        } else if (m_Selection + step < count) {
            m_Selection += step;
        }
        moved = true;
        break;
    case VK_F9:
        FirstPageReset();
        return;
    case VK_F10:
        menu::ClickAsync();
        PageUp();
        return;
    case VK_F13:
        menu::ClickAsync();
        // F13 does the same as the on-screen Back button, which has number 0.
        m_PressedButton = 0;
        Back();
        return;
    case VK_F14:
        menu::ClickAsync();
        PageDown();
        return;
    default:
        return;
    }
    if (moved) {
        // A move past the last item shown must turn the page: Right from county 14 selects 15, and
        // the index becomes 2 before the repaint.
        if (IsGridPage(m_Page) || IsRowPage(m_Page)) SyncPageIndex();
        Repaint();
    }
}
