// Names a new user point at the map point, or renames a stored one, on the
// text-entry page ("最愛名稱"), and stores it in the user point store.
//
// Opened in one call: new point
//   CSelfPointEditDlg(parent).ShowModal(x, y, 0, 0, -1, 1),
// stored point (its flat index in the store)
//   CSelfPointEditDlg(parent).ShowModal(x, y, 1, 0, flatIndex, 1).
#pragma once

#include "SelfPointStore.h"
#include "SoftKeyboard.h"
#include "afx.h"

class CSelfPointEditDlg : public CDialog, public ISoftKeyboardHost {
public:
    enum { IDD = 164, IDC_NAME = 1012, IDC_PHONE = 1005, IDC_ADDRESS = 1013, IDC_CANCEL_BUTTON = 1001 };

    explicit CSelfPointEditDlg(CWnd* parent = nullptr);

    // IDOK after a save (or the answer "否" to overwriting a point at the
    // same place), IDCANCEL otherwise. The byte option changes nothing here.
    virtual INT_PTR ShowModal(int x, int y, int editExisting, unsigned char option, int flatIndex,
                              unsigned char keyboard);

    BOOL OnInitDialog() override;
    BOOL DestroyWindow() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return FALSE; }
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    BOOL OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;
    void OnOK() override {}
    void OnCancel() override {}

    void LoadPoint();
    bool Validate();
    void Save();

    CSoftKeyboard& Keyboard() { return m_keyboard; }
    HWND GetNameEdit() const { return m_nameEdit.GetSafeHwnd(); }

protected:
    void OnKeyboardBack() override { EndDialog(IDCANCEL); }
    void OnKeyboardSearch() override;

private:
    bool Message(const WCHAR* line1, const WCHAR* line2, const WCHAR* ok = u"", const WCHAR* cancel = u"",
                 bool twoButtons = false);

    CEdit m_nameEdit, m_phoneEdit, m_addressEdit;
    CString m_name, m_phone, m_address;
    int m_storeGroup = 0, m_storeIndex = 0, m_flatIndex = -1;
    int m_editExisting = 0;
    int m_x = 0, m_y = 0;
    int m_group = 0;
    CSoftKeyboard m_keyboard;
    unsigned char m_keyboardFlag = 1;
    CFont m_font;
    CDC m_memDC;
    CBitmap m_memBitmap;
    CBitmap* m_oldBitmap = nullptr;
    int m_screenW = 480, m_screenH = 234;
};
