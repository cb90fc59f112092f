// The one message box of the navigation program: 250 x 150 in the middle of
// the screen, two lines of text and one or two buttons, painted on the shared
// drawing surface, answering taps and Enter, Left and Right.
#pragma once

#include "afx.h"
#include "drawkit/drawkit.h"

class CPopupMsgDlg : public CDialog {
public:
    enum { IDD = 656, IDC_LINE1 = 1056, IDC_LINE2 = 1057 };
    explicit CPopupMsgDlg(CWnd* parent = nullptr);
    ~CPopupMsgDlg() override;

    virtual INT_PTR ShowModal(CString line1, CString line2, CString okCaption, CString cancelCaption,
                              unsigned char twoButtons);

    BOOL DestroyWindow() override { return CDialog::DestroyWindow(); }
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return FALSE; }
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;

    int GetSelection() const { return m_Selection; }
    POINT GetOrigin() const { return POINT{m_OriginX, m_OriginY}; }
    RECT GetButtonRect(int i) const { return i == 1 ? m_Button1 : m_Button2; }

private:
    void DrawButtons(int highlighted);
    void DrawCaption(const CString& text, const RECT& rc, COLORREF colour);
    void Blit(const WCHAR* name, int x, int y);
    void Click();
    CString Caption(int button) const;
    bool SwapCaptions() const;

    CDxDraw* m_pDxDraw = nullptr;
    CReBitmap m_Bitmap;
    RECT m_Button1{};
    RECT m_Button2{};
    unsigned char m_Pressed = 0;
    RECT m_PressedRect{};
    int m_Selection = 1;
    unsigned char m_TwoButtons = 0;
    char m_TextBuffer[255] = {};
    RECT m_TextRect1{};
    RECT m_TextRect2{};
    int m_OriginX = 0;
    int m_OriginY = 0;
    unsigned char m_Painting = 0;
    CString m_Line1, m_Line2, m_OkCaption, m_CancelCaption;
};
