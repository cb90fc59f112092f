// A dialog that shows nothing but the text-entry page, as the two real ones
// do on it, for the page's tests on the headless screen and on X.
#pragma once

#include <gtest/gtest.h>

#include <atomic>

#include "SoftKeyboard.h"
#include "afx.h"

namespace kbtest {

constexpr int kEditId = 1012;
constexpr UINT kFocusDialog = WM_APP + 1;  // the host moves the focus off the edit box
constexpr UINT kCover = WM_APP + 2;        // wParam 1: a small window comes to the front; 0: it goes

const CE_DLGITEM kItems[] = {
    {u"EDIT", u"", WS_VISIBLE | ES_AUTOHSCROLL, 125, 6, 342, 30, kEditId, 0},
};
const CE_DLGTEMPLATE kTemplate = {9121, u"Search page", WS_POPUP, 0, 0, 480, 234, kItems, 1, 0};

// A dialog that shows nothing but the page, as the two real ones do on it.
class HostDlg : public CDialog, public ISoftKeyboardHost {
public:
    explicit HostDlg(const SoftKeyboardStyle& style) : CDialog(&kTemplate), keyboard(*this, style) {}

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        edit = ::GetDlgItem(m_hWnd, kEditId);
        CClientDC dc(this);
        m_memory.CreateCompatibleDC(&dc);
        m_bitmap.CreateCompatibleBitmap(&dc, 480, 234);
        m_memory.SelectObject(&m_bitmap);
        keyboard.SetupKeyboard(this, CWnd::FromHandle(edit));
        return TRUE;  // the edit box takes the focus
    }
    void OnPaint() override {
        CPaintDC dc(this);
        keyboard.Paint(dc, m_memory, dc.m_ps.rcPaint);
    }
    BOOL OnEraseBkgnd(CDC*) override { return FALSE; }
    void OnLButtonDown(UINT, CPoint p) override { keyboard.OnLButtonDown(p); }
    void OnLButtonUp(UINT, CPoint p) override { keyboard.OnLButtonUp(p); }
    BOOL PreTranslateMessage(MSG* msg) override {
        if (msg->message == WM_KEYDOWN && ::GetCapture() != m_hWnd) {
            if (msg->wParam == VK_F13) {
                EndDialog(IDCANCEL);
                return TRUE;
            }
            keyboard.OnKeyDown(static_cast<UINT>(msg->wParam));
            msg->wParam = 0;
        }
        return CDialog::PreTranslateMessage(msg);
    }
    BOOL OnCommand(WPARAM wp, LPARAM lp) override {
        if (LOWORD(wp) == kEditId) {
            keyboard.OnEditNotify(HIWORD(wp));
            return TRUE;
        }
        return CDialog::OnCommand(wp, lp);
    }
    BOOL OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override {
        if (msg == WM_PAD_CANCELLED) {
            *result = keyboard.OnPadCancelled(wp, lp);
            return TRUE;
        }
        if (msg == kFocusDialog) {
            ::SetFocus(m_hWnd);
            *result = 0;
            return TRUE;
        }
        if (msg == kCover) {
            if (wp) {
                m_cover = ::CreateWindowEx(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 470, 224, 10, 10, nullptr,
                                           nullptr, nullptr, nullptr);
                ::SetForegroundWindow(m_cover);
            } else {
                ::DestroyWindow(m_cover);
                ::SetForegroundWindow(m_hWnd);
                ::InvalidateRect(m_hWnd, nullptr, FALSE);
            }
            *result = 0;
            return TRUE;
        }
        return FALSE;
    }
    void OnOK() override {}

    void OnKeyboardBack() override { ++backs; }
    void OnKeyboardSearch() override { ++searches; }
    void OnKeyboardPadCancelled() override { busy = false; }

    CSoftKeyboard keyboard;
    HWND edit = nullptr;
    std::atomic<int> backs{0}, searches{0};
    std::atomic<bool> busy{true};

private:
    HWND m_cover = nullptr;
    CBitmap m_bitmap;  // outlives the memory DC it is selected into
    CDC m_memory;
};

// The Zhuyin key of a sign.
inline int Z(char16_t sign) {
    for (int k = 0; k < 41; ++k)
        if (softkbd::kZhuyinSigns[k] == sign) return k;
    ADD_FAILURE() << "no key for sign " << int(sign);
    return 0;
}

}  // namespace kbtest
