// Dialogs, property pages and property sheets of the class library.
#include "afx_window.h"

void AfxSetCreating(CWnd* w);
CWnd* AfxGetCreating();

namespace {
// A dialog whose template is not registered is a full-screen window with no
// controls, which is what the painted screens use.
const CE_DLGTEMPLATE kFullScreen{0, u"", WS_POPUP, 0, 0, ce::window::kScreenWidth, ce::window::kScreenHeight,
                                 nullptr, 0, 0};

// Climbs from a child control or page to the first window without WS_CHILD, since a modal window
// has to disable the whole top-level window. Null gives null.
HWND TopLevelOf(HWND h) {
    while (h && (::GetWindowLong(h, GWL_STYLE) & WS_CHILD)) h = ::GetParent(h);
    return h;
}
}  // namespace

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDHelp(templateId), m_pParentWnd(parent) {}
CDialog::CDialog(const CE_DLGTEMPLATE* tpl, CWnd* parent) : m_pParentWnd(parent), m_pTemplate(tpl) {
    if (tpl) m_nIDHelp = static_cast<UINT>(tpl->id);
}

// A template set directly wins over the id, and an id that is 0 or not found falls back to the
// full-screen one, so the result is never null.
const CE_DLGTEMPLATE* CDialog::GetTemplate() const {
    if (m_pTemplate) return m_pTemplate;
    if (m_nIDHelp) {
        if (const CE_DLGTEMPLATE* t = ce::window::FindDialogTemplate(AfxGetResourceHandle(), static_cast<int>(m_nIDHelp)))
            return t;
    }
    return &kFullScreen;
}

// Shared by the modal and modeless paths. It refuses to run while a window exists, so one object
// never has two.
BOOL CDialog::MakeWindow(CWnd* parent) {
    if (m_hWnd) return FALSE;
    m_isDialog = true;
    // Announced before the call because a window receives messages, WM_INITDIALOG among them,
    // before its creation call returns.
    AfxSetCreating(this);
    HWND h = ce::window::CreateDialogWindow(AfxGetResourceHandle(), GetTemplate(), parent ? parent->GetSafeHwnd() : nullptr,
                                            AfxWndProc, nullptr, 0);
    // Cleared only if it still names this object; another window created in the meantime may have
    // set its own.
    if (AfxGetCreating() == this) AfxSetCreating(nullptr);
    if (!h) {
        m_hWnd = nullptr;
        return FALSE;
    }
    return TRUE;
}

// The owner of a modal window opened without a parent: the main window, or
// else the thread's active window (the dialog that opened this one).
HWND SafeOwner(CWnd* parent, CWnd* self) {
    // Tries the given parent, then the visible active window, then the main window, so a dialog
    // opened from another dialog is owned by that one. The window itself is ruled out in the last
    // two steps, as it cannot be its own owner.
    if (parent && parent->GetSafeHwnd()) return TopLevelOf(parent->GetSafeHwnd());
    CWnd* main = AfxGetMainWnd();
    HWND active = ::GetActiveWindow();
    if (active && ::IsWindow(active) && ::IsWindowVisible(active) && active != self->GetSafeHwnd())
        return TopLevelOf(active);
    if (main && main != self && main->GetSafeHwnd()) return TopLevelOf(main->GetSafeHwnd());
    return nullptr;
}

// Disables the owner, creates the window, runs the loop until the dialog ends, then undoes this in
// reverse. Returns -1 if no window could be made.
INT_PTR CDialog::DoModal() {
    HWND owner = SafeOwner(m_pParentWnd, this);
    CWnd* parent = m_pParentWnd ? m_pParentWnd : CWnd::FromHandle(owner);
    // Remembers whether this call did the disabling. An owner already disabled by an outer modal
    // window must stay so when this one closes.
    bool disable = owner && ::IsWindowEnabled(owner);
    if (disable) ::EnableWindow(owner, FALSE);
    m_modal = true;
    INT_PTR r = -1;
    if (MakeWindow(parent)) {
        // The handle is tested again because code run during creation, such as OnInitDialog, may
        // already have destroyed the window.
        if (m_hWnd && !IsWindowVisible()) ShowWindow(SW_SHOW);
        r = m_hWnd ? ce::window::RunModalLoop(m_hWnd, nullptr, nullptr) : -1;
    }
    // The owner is enabled and activated before the dialog is destroyed. A disabled window cannot
    // take the activation, which could then go to some other window.
    if (disable) ::EnableWindow(owner, TRUE);
    if (owner && ::IsWindow(owner)) ::SetActiveWindow(owner);
    if (m_hWnd) DestroyWindow();
    m_modal = false;
    return r;
}

// The id has an effect only while m_pTemplate is null, because GetTemplate prefers that. A null
// parent keeps the one given earlier.
BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    m_nIDHelp = templateId;
    if (parent) m_pParentWnd = parent;
    return MakeWindow(m_pParentWnd);
}

BOOL CDialog::CreateIndirect(const CE_DLGTEMPLATE* tpl, CWnd* parent) {
    // The pointer is kept, not a copy, so the template must live as long as the dialog may use it.
    m_pTemplate = tpl;
    if (parent) m_pParentWnd = parent;
    return MakeWindow(m_pParentWnd);
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // A failed exchange or check leaves the dialog open with its input.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int result) {
    if (!m_hWnd) return;
    // A modeless dialog has no loop to end, so it is hidden at once; DoModal destroys a modal one
    // itself.
    if (!m_modal) ShowWindow(SW_HIDE);
    ::EndDialog(m_hWnd, result);
}

// The same DoDataExchange serves both ways: TRUE takes the controls into the members, FALSE fills
// the controls from them. The result is FALSE if the exchange marked a failure or there is no
// window.
BOOL CDialog::UpdateData(BOOL save) {
    if (!m_hWnd) return FALSE;
    CDataExchange dx(this, save);
    DoDataExchange(&dx);
    return !dx.m_bFailed;
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
    // Only key messages go through dialog handling, which gives Tab, Enter and Esc their meaning.
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) return ::IsDialogMessage(m_hWnd, msg);
    return FALSE;
}

BOOL CDialog::OnCommand(WPARAM wp, LPARAM lp) {
    UINT id = LOWORD(wp), code = HIWORD(wp);
    // The high word of wp is the notification code and the low word the id. A zero lp means no
    // control sent the command, so it is accepted whatever the code; other notifications from a
    // control with these ids are not.
    if (code == BN_CLICKED || lp == 0) {
        if (id == IDOK) {
            OnOK();
            return TRUE;
        }
        if (id == IDCANCEL) {
            OnCancel();
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CDialog::OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    if (msg == WM_INITDIALOG) {
        *result = OnInitDialog();
        return TRUE;
    }
    return CWnd::OnWndMsg(msg, wp, lp, result);
}

// ---- property pages and sheets -------------------------------------------------------
namespace {
constexpr int kTabHeight = 24;
constexpr int kButtonRow = 30;
constexpr int kIdTabBase = 0x7E00;
}  // namespace

CPropertyPage::CPropertyPage(UINT templateId, UINT) : CDialog(templateId, nullptr) {}
CPropertyPage::CPropertyPage(const CE_DLGTEMPLATE* tpl) : CDialog(tpl, nullptr) {
    if (tpl && tpl->caption) m_strCaption = tpl->caption;
}

CPropertySheet::CPropertySheet(LPCTSTR caption, CWnd* parent, UINT selectPage)
    : m_strCaption(caption ? caption : u""), m_pParentWnd(parent) {
    m_active = static_cast<int>(selectPage);
}

// Destroys the page's window but not the page object. If the last page was active the index steps
// back, from 2 to 1 with three pages, and becomes -1 when none is left.
void CPropertySheet::RemovePage(int index) {
    if (index < 0 || index >= GetPageCount()) return;
    CPropertyPage* p = m_pages[static_cast<size_t>(index)];
    if (p->GetSafeHwnd()) p->DestroyWindow();
    m_pages.erase(m_pages.begin() + index);
    if (m_active >= GetPageCount()) m_active = GetPageCount() - 1;
}

RECT CPropertySheet::TabRect(int index) const {
    // At least 1, to avoid dividing by zero. The division drops the remainder: a width of 240 with
    // 7 pages gives tabs of 34, and the last 2 pixels belong to none.
    int n = std::max(1, GetPageCount());
    int w = ce::window::kScreenWidth / n;
    return RECT{index * w, 0, (index + 1) * w, kTabHeight};
}

// Asks the old page for permission, hides it, creates the new page's window on first use, and
// shows it. Pages never visited therefore have no window, which the other methods check for.
BOOL CPropertySheet::SetActivePage(int index) {
    if (index < 0 || index >= GetPageCount() || !m_hWnd) return FALSE;
    CPropertyPage* old = GetActivePage();
    if (old && old->GetSafeHwnd() && index != m_active) {
        if (!old->OnKillActive()) return FALSE;
        old->ShowWindow(SW_HIDE);
    }
    CPropertyPage* page = m_pages[static_cast<size_t>(index)];
    if (!page->GetSafeHwnd()) {
        // The page's template as a child below the tabs.
        const CE_DLGTEMPLATE* t = page->GetTemplate();
        // The original may be shared and is const, so style and position are changed in a copy. It
        // is stored in the page because CreateIndirect keeps the pointer.
        page->m_childTemplate = *t;
        CE_DLGTEMPLATE* child = &page->m_childTemplate;
        // WS_VISIBLE is removed so that the page appears only after OnSetActive has run.
        child->style = (t->style & ~(WS_POPUP | WS_VISIBLE)) | WS_CHILD;
        child->x = 0;
        child->y = kTabHeight;
        child->cx = ce::window::kScreenWidth;
        child->cy = ce::window::kScreenHeight - kTabHeight - kButtonRow;
        if (page->m_strCaption.IsEmpty() && t->caption) page->m_strCaption = t->caption;
        const CE_DLGTEMPLATE* own = page->m_pTemplate;
        bool made = page->CreateIndirect(child, this);
        page->m_pTemplate = own;  // the page keeps its own template for another sheet
        if (!made) return FALSE;
    }
    m_active = index;
    page->OnSetActive();
    page->ShowWindow(SW_SHOW);
    Invalidate();
    return TRUE;
}

BOOL CPropertySheet::Create(CWnd* parent, DWORD style, DWORD exStyle) {
    if (parent) m_pParentWnd = parent;
    if (!CreateEx(exStyle, nullptr, m_strCaption, style & ~WS_CHILD, 0, 0, ce::window::kScreenWidth,
                  ce::window::kScreenHeight, m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr, nullptr))
        return FALSE;
    // The buttons are 26 high in a row of 30, which leaves 2 pixels above and below.
    int y = ce::window::kScreenHeight - kButtonRow + 2;
    ::CreateWindowEx(0, u"BUTTON", u"確定", WS_CHILD | WS_VISIBLE | WS_TABSTOP, ce::window::kScreenWidth - 170, y, 80,
                     kButtonRow - 4, m_hWnd, reinterpret_cast<HMENU>(static_cast<intptr_t>(IDOK)), nullptr, nullptr);
    ::CreateWindowEx(0, u"BUTTON", u"取消", WS_CHILD | WS_VISIBLE | WS_TABSTOP, ce::window::kScreenWidth - 85, y, 80,
                     kButtonRow - 4, m_hWnd, reinterpret_cast<HMENU>(static_cast<intptr_t>(IDCANCEL)), nullptr, nullptr);
    int first = m_active >= 0 && m_active < GetPageCount() ? m_active : 0;
    // The wanted page is saved in first, and the index is reset so that no page counts as active
    // while the first one is set up.
    m_active = -1;
    if (GetPageCount()) SetActivePage(first);
    return TRUE;
}

INT_PTR CPropertySheet::DoModal() {
    HWND owner = SafeOwner(m_pParentWnd, this);
    CWnd* parent = m_pParentWnd ? m_pParentWnd : CWnd::FromHandle(owner);
    bool disable = owner && ::IsWindowEnabled(owner);
    if (disable) ::EnableWindow(owner, FALSE);
    m_ended = false;
    INT_PTR r = -1;
    if (Create(parent, WS_POPUP | WS_VISIBLE, 0)) r = ce::window::RunModalLoop(m_hWnd, nullptr, nullptr);
    if (disable) ::EnableWindow(owner, TRUE);
    if (owner && ::IsWindow(owner)) ::SetActiveWindow(owner);
    // Only the windows go; the page objects stay in m_pages, so the sheet can be opened again.
    for (CPropertyPage* p : m_pages)
        if (p->GetSafeHwnd()) p->DestroyWindow();
    if (m_hWnd) DestroyWindow();
    return r;
}

void CPropertySheet::EndDialog(int result) {
    m_ended = true;
    m_result = result;
    if (m_hWnd) ::EndDialog(m_hWnd, result);
}

BOOL CPropertySheet::PreTranslateMessage(MSG* msg) {
    CPropertyPage* p = GetActivePage();
    if (p && p->GetSafeHwnd() && msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST)
        return ::IsDialogMessage(p->m_hWnd, msg) || ::IsDialogMessage(m_hWnd, msg);
    return FALSE;
}

BOOL CPropertySheet::OnCommand(WPARAM wp, LPARAM) {
    UINT id = LOWORD(wp);
    if (id == IDOK) {
        CPropertyPage* a = GetActivePage();
        // A page that refuses to be left keeps the sheet open. TRUE still reports the command as
        // handled.
        if (a && a->GetSafeHwnd() && !a->OnKillActive()) return TRUE;
        for (CPropertyPage* p : m_pages)
            if (p->GetSafeHwnd()) {
                p->OnApply();
                p->OnOK();
            }
        EndDialog(IDOK);
        return TRUE;
    }
    if (id == IDCANCEL) {
        for (CPropertyPage* p : m_pages)
            if (p->GetSafeHwnd()) p->OnCancel();
        EndDialog(IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

// Fills the whole client area itself, because WM_ERASEBKGND is answered without painting; this
// avoids flicker.
void CPropertySheet::PaintTabs() {
    CPaintDC dc(this);
    RECT rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, ::GetSysColor(COLOR_BTNFACE));
    dc.SetBkMode(TRANSPARENT);
    for (int i = 0; i < GetPageCount(); ++i) {
        RECT t = TabRect(i);
        dc.FillSolidRect(&t, i == m_active ? RGB(255, 255, 255) : RGB(160, 160, 160));
        dc.Draw3dRect(&t, RGB(255, 255, 255), RGB(0, 0, 0));
        dc.DrawText(m_pages[static_cast<size_t>(i)]->m_strCaption, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}

BOOL CPropertySheet::OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    switch (msg) {
        case WM_PAINT:
            PaintTabs();
            return TRUE;
        case WM_ERASEBKGND:
            *result = 1;
            return TRUE;
        case WM_LBUTTONDOWN: {
            POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            for (int i = 0; i < GetPageCount(); ++i) {
                RECT t = TabRect(i);
                // Tab rectangles share no pixel, as the right edge is outside, so at most one page
                // is chosen per click.
                if (::PtInRect(&t, p)) SetActivePage(i);
            }
            return TRUE;
        }
        case WM_CLOSE:
            // Closing the window counts as Cancel, so the pages with a window get their OnCancel
            // too.
            OnCommand(IDCANCEL, 0);
            return TRUE;
    }
    return CWnd::OnWndMsg(msg, wp, lp, result);
}
