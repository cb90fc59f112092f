/*
 * Runs a full-screen modal dialog that names a new favourite point or edits a stored one.
 * ShowModal keeps its arguments in members before the window exists; OnInitDialog then fills the
 * boxes, through LoadPoint when a stored point is edited. The on-screen keyboard object receives
 * the keys, taps and paint requests and works on the name box. OnKeyboardSearch leads through Save
 * and Validate to the store, and the dialog stays open when a check or the write fails. IDOK can
 * also mean that the driver chose to keep a point already stored at that position.
 */
#include "SelfPointEditDlg.h"

#include <algorithm>

#include "NaviApp.h"
#include "PopupMsgDlg.h"

namespace {

// No item carries WS_VISIBLE, so a control stays hidden until it is shown; OnInitDialog does that
// for the name box. The phone and address boxes still matter while hidden: LoadPoint puts the
// stored texts in them and Validate reads them back, so an edit keeps both.
const CE_DLGITEM kItems[] = {
    {u"EDIT", u"", WS_CHILD | ES_AUTOHSCROLL, 105, 6, 362, 30, CSelfPointEditDlg::IDC_NAME, 0},
    {u"EDIT", u"", WS_CHILD | ES_AUTOHSCROLL, 105, 60, 362, 30, CSelfPointEditDlg::IDC_PHONE, 0},
    {u"EDIT", u"", WS_CHILD | ES_AUTOHSCROLL, 105, 110, 362, 30, CSelfPointEditDlg::IDC_ADDRESS, 0},
    {u"BUTTON", u"確定", WS_CHILD | BS_PUSHBUTTON, 300, 190, 80, 40, IDOK, 0},
    {u"BUTTON", u"取消", WS_CHILD | BS_PUSHBUTTON, 390, 190, 80, 40, CSelfPointEditDlg::IDC_CANCEL_BUTTON, 0},
    {u"STATIC", u"名稱", WS_CHILD, 10, 6, 90, 30, 0xFFFF, 0},
    {u"STATIC", u"電話", WS_CHILD, 10, 60, 90, 30, 0xFFFF, 0},
    {u"STATIC", u"地址", WS_CHILD, 10, 110, 90, 30, 0xFFFF, 0},
};
const CE_DLGTEMPLATE kTemplate = {CSelfPointEditDlg::IDD, u"", WS_POPUP, 0, 0, 480, 234, kItems, 8, 0};

CString TextOf(const CEdit& edit) {
    CString s;
    edit.GetWindowText(s);
    return s;
}

// Cuts the text to chars - 1 characters and always terminates it: a field of 20 takes at most 19
// characters and the zero. chars must be at least 1, as chars - 1 is unsigned and would wrap.
void CopyText(WCHAR* field, size_t chars, const CString& text) {
    const size_t n = std::min(chars - 1, size_t(text.GetLength()));
    std::copy(text.GetString(), text.GetString() + n, field);
    field[n] = 0;
}

}  // namespace

CSelfPointEditDlg::CSelfPointEditDlg(CWnd* parent) : CDialog(&kTemplate, parent), m_keyboard(*this, kSelfPointKeyboard) {}

INT_PTR CSelfPointEditDlg::ShowModal(int x, int y, int editExisting, unsigned char, int flatIndex,
                                     unsigned char keyboard) {
    m_x = x;
    m_y = y;
    m_editExisting = editExisting;
    m_flatIndex = flatIndex;
    m_keyboardFlag = keyboard;
    return DoModal();
}

BOOL CSelfPointEditDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (NaviAppValues* app = GetNaviAppValues()) {
        m_screenW = app->m_ScreenWidth;
        m_screenH = app->m_ScreenHeight;
    }
    MoveWindow(0, 0, m_screenW, m_screenH, FALSE);
    ShowWindow(SW_SHOW);
    m_nameEdit.Attach(::GetDlgItem(m_hWnd, IDC_NAME));
    m_phoneEdit.Attach(::GetDlgItem(m_hWnd, IDC_PHONE));
    m_addressEdit.Attach(::GetDlgItem(m_hWnd, IDC_ADDRESS));
    m_font.CreatePointFont(160, u"Tahoma");
    m_nameEdit.SetFont(&m_font);
    // The width follows the screen: 480 - 118 gives the template's 362 and leaves 13 pixels free
    // at the right edge.
    m_nameEdit.MoveWindow(105, 6, m_screenW - 118, 30, FALSE);
    m_nameEdit.ShowWindow(SW_SHOW);
    // Set up before the box gets its text and the focus: both move the
    // caret to the end, where the keys insert.
    m_keyboard.SetupKeyboard(this, &m_nameEdit);
    if (m_editExisting) {
        LoadPoint();
    } else {
        NaviAppValues* app = GetNaviAppValues();
        m_nameEdit.SetWindowText(app ? app->m_NewPointName : CString(u"我的最愛"));
        m_group = 0;
    }
    CClientDC dc(this);
    m_memDC.CreateCompatibleDC(&dc);
    // Made from the window's DC, not from m_memDC: a new memory DC holds a monochrome bitmap, and
    // a bitmap compatible with it would be monochrome too.
    m_memBitmap.CreateCompatibleBitmap(&dc, m_screenW, m_screenH);
    m_oldBitmap = m_memDC.SelectObject(&m_memBitmap);
    m_nameEdit.SetFocus();
    return FALSE;  // the name box has the focus
}

BOOL CSelfPointEditDlg::DestroyWindow() {
    if (m_memDC.GetSafeHdc()) {
        // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
        // before m_memBitmap is deleted.
        if (m_oldBitmap) m_memDC.SelectObject(m_oldBitmap);
        m_oldBitmap = nullptr;
        m_memDC.DeleteDC();
    }
    m_memBitmap.DeleteObject();
    m_nameEdit.Detach();
    m_phoneEdit.Detach();
    m_addressEdit.Detach();
    m_font.DeleteObject();
    return CDialog::DestroyWindow();
}

void CSelfPointEditDlg::LoadPoint() {
    CSelfPointStore* store = g_pSelfPointStore;
    // SplitIndex turns the flat index into the group and index that Save later passes to Update.
    if (!store || !store->SplitIndex(m_flatIndex, m_storeGroup, m_storeIndex)) {
        // The point is gone: nothing to rename.
        Message(u"找不到這個最愛", u"");
        EndDialog(IDCANCEL);
        return;
    }
    m_name = store->GetName(m_storeGroup, m_storeIndex);
    m_phone = store->GetPhone(m_storeGroup, m_storeIndex);
    m_address = store->GetAddress(m_storeGroup, m_storeIndex);
    m_nameEdit.SetWindowText(m_name);
    m_phoneEdit.SetWindowText(m_phone);
    m_addressEdit.SetWindowText(m_address);
    m_group = store->GetRecord(m_storeGroup, m_storeIndex)->group;
}

// True only for the OK button, so any other way out of the popup counts as no. The window is
// repainted afterwards because the popup covered it.
bool CSelfPointEditDlg::Message(const WCHAR* line1, const WCHAR* line2, const WCHAR* ok, const WCHAR* cancel,
                                bool twoButtons) {
    CPopupMsgDlg popup(this);
    const INT_PTR r = popup.ShowModal(line1, line2, ok, cancel, twoButtons ? 1 : 0);
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    return r == IDOK;
}

// ---- saving ------------------------------------------------------------------------------

void CSelfPointEditDlg::OnKeyboardSearch() {
    // Trimming works on a copy and serves this test alone. A name of three spaces stops here,
    // though it would pass the IsEmpty test in Validate; " A " goes on to Save with its spaces.
    CString name = TextOf(m_nameEdit);
    name.TrimRight(u' ');
    name.TrimLeft(u' ');
    if (name.IsEmpty()) {
        Message(u"不可為空白", u"");
        return;
    }
    Save();
}

bool CSelfPointEditDlg::Validate() {
    m_name = TextOf(m_nameEdit);
    m_phone = TextOf(m_phoneEdit);
    m_address = TextOf(m_addressEdit);
    // The first failing test decides the one message shown. The limits leave room for the
    // terminator in the record's fields: a name of 19 characters passes, one of 20 is refused, so
    // CopyText never has to cut.
    const WCHAR* field = nullptr;
    const WCHAR* problem = u"超過字數限制";
    if (m_name.IsEmpty()) field = u"自定點名稱", problem = u" 不可為空白";
    else if (m_name.GetLength() >= 20) field = u"自定點名稱";
    else if (m_phone.GetLength() >= 20) field = u"自定點電話";
    else if (m_address.GetLength() >= 40) field = u"自定點地址";
    if (!field) return true;
    Message(field, problem);
    return false;
}

void CSelfPointEditDlg::Save() {
    if (!Validate()) return;
    CSelfPointStore* store = g_pSelfPointStore;
    SelfPointRecord record;
    CopyText(record.name, 20, m_name);
    CopyText(record.phone, 20, m_phone);
    CopyText(record.address, 40, m_address);
    // The position comes from ShowModal even in an edit, since LoadPoint does not read it from the
    // store; the caller must pass the point's own coordinates.
    record.x = m_x;
    record.y = m_y;
    record.group = m_group;
    bool saved = false;
    if (!store) {
        saved = false;
    } else if (m_editExisting) {
        saved = store->Update(record, m_storeGroup, m_storeIndex);
    } else {
        int group = 0, index = 0;
        // Looked up before IsFull, because overwriting a stored point needs no free record and so
        // remains possible when the store is full.
        if (store->FindByPosition(record, group, index)) {
            if (!Message(m_name, u"資料已存在!是否要覆寫?", u"是", u"否", true)) {
                EndDialog(IDOK);  // the driver kept the stored point
                return;
            }
            saved = store->Update(record, group, index);
        } else if (store->IsFull()) {
            CString line2;
            line2.Format(u"最多%d筆，請先刪除不用的點", CSelfPointStore::kMaxRecords);
            Message(u"我的最愛已滿", line2);
            return;
        } else {
            saved = store->Add(record);
        }
    }
    if (!saved) {
        // Not written: the driver hears it and may try again; the dialog stays.
        Message(u"無法儲存我的最愛", store ? store->GetPath().GetString() : u"");
        return;
    }
    EndDialog(IDOK);
}

// ---- input and painting ---------------------------------------------------------------------

BOOL CSelfPointEditDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && ::GetCapture() != m_hWnd) {
        const UINT vk = static_cast<UINT>(msg->wParam);
        // The key is taken out of the message after vk has saved it. The base class and the
        // focused edit box then see key 0, so Enter or a letter does not act a second time beside
        // the keyboard object. While this window holds the mouse capture, keys skip this branch
        // and pass on unchanged.
        msg->wParam = 0;
        if (vk == VK_F13) {
            EndDialog(IDCANCEL);
            return TRUE;
        }
        m_keyboard.OnKeyDown(vk);
    }
    return CDialog::PreTranslateMessage(msg);
}

void CSelfPointEditDlg::OnPaint() {
    // Constructing CPaintDC also validates the update region; without it Windows would keep
    // sending WM_PAINT.
    CPaintDC dc(this);
    m_keyboard.Paint(dc, m_memDC, dc.m_ps.rcPaint);
}

void CSelfPointEditDlg::OnLButtonDown(UINT, CPoint point) { m_keyboard.OnLButtonDown(point); }

void CSelfPointEditDlg::OnLButtonUp(UINT, CPoint point) { m_keyboard.OnLButtonUp(point); }

BOOL CSelfPointEditDlg::OnCommand(WPARAM wp, LPARAM lp) {
    // The high word is the edit box's notification code. Notifications from the phone and address
    // boxes are swallowed below, and other commands go to the base class.
    if (LOWORD(wp) == IDC_NAME) {
        m_keyboard.OnEditNotify(HIWORD(wp));
        return TRUE;
    }
    if (LOWORD(wp) == IDC_PHONE || LOWORD(wp) == IDC_ADDRESS) return TRUE;
    return CDialog::OnCommand(wp, lp);
}

BOOL CSelfPointEditDlg::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    if (msg == WM_PAD_CANCELLED) {
        *result = m_keyboard.OnPadCancelled(wp, lp);
        return TRUE;
    }
    return CDialog::OnMessage(msg, wp, lp, result);
}
