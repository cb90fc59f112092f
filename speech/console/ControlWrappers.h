// Wrappers of the common controls on the window framework: property sheets
// and wizards, the status bar with bitmap parts, the toolbar, a scroll view,
// a row list with a selection, the shell start and the open-file dialog.
#pragma once

#include <vector>

#include "DialogBase.h"
#include "WndBase.h"
#include "window/ce_commctrl.h"

namespace talk {

// ---- property sheets ------------------------------------------------------------
// A page object: the page dialog procedure offers each WM_NOTIFY to
// OnNotify first.
class CPropertyPageDialog : public CDialogBase {
public:
    virtual int OnNotify(UINT) { return 0; }
};
INT_PTR PageDialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

class CPropertySheetPages {
public:
    ~CPropertySheetPages();
    // A page record of the library's module; parameter is handed to the page
    // (for PageDialogProc: the page object).
    void AddPage(int templateId, HICON icon, const WCHAR* title, DLGPROC proc, LPARAM parameter, DWORD flags);
    void AddPage(CPropertyPageDialog* page, int templateId, const WCHAR* title);
    // 1 when the sheet ran (whatever button ended it), 0 when it could not.
    int Run(HWND parent, const WCHAR* caption, DWORD flags, UINT startPage, PFNPROPSHEETCALLBACK callback);
    int RunWizard(HWND parent, const WCHAR* caption, UINT startPage, PFNPROPSHEETCALLBACK callback) {
        return Run(parent, caption, kWizardFlags, startPage, callback);
    }
    INT_PTR LastResult() const { return m_lastResult; }
    int PageCount() const { return int(m_records.size()); }

    static constexpr DWORD kWizardFlags = 168;  // PSH_PROPSHEETPAGE | PSH_WIZARD | PSH_NOAPPLYNOW

private:
    std::vector<PROPSHEETPAGEW> m_records;
    std::vector<HPROPSHEETPAGE> m_handles;
    INT_PTR m_lastResult = -1;
    void DestroyHandles();
};

// ---- status bar -------------------------------------------------------------------
struct ScrollViewItem {
    int part;
    WCHAR path[260];
};

class CStatusBarWnd : public CWndBase {
public:
    ~CStatusBarWnd() override;
    const WCHAR* GetClassName() override { return STATUSCLASSNAME; }
    DWORD GetStyle() override { return m_parent ? DWORD(WS_CHILD | WS_VISIBLE) : CWndBase::GetStyle(); }
    UINT_PTR GetMenuOrId() override { return kId; }
    int Create(CWndBase* parent);
    // Widths of the parts, ended by 0; -1 reaches the right border.
    int SetParts(int first, ...);
    int SetPartText(int part, const WCHAR* text, int border);
    int SetPartBitmap(int part, const WCHAR* bitmapFile, int border);
    void OnDrawItem(WPARAM id, LPARAM item) override;
    void Clear();
    int ItemCount() const { return m_items.GetCount(); }

    static constexpr int kId = 0xE801;

private:
    CViewItemArray m_items;
};

// ---- toolbar ------------------------------------------------------------------------
class CToolBarWnd {
public:
    virtual ~CToolBarWnd();
    virtual int GetButtonWidth() { return 24; }
    virtual int GetButtonHeight() { return 22; }
    virtual int GetBitmapId() { return 0; }      // a bitmap resource of the library: the pictures in a row
    virtual int GetBitmapWidth() { return 16; }
    virtual int GetBitmapHeight() { return 15; }
    void AddButton(int bitmap, int command, BYTE state, BYTE style);
    int Create(UINT id, HWND parent);
    LRESULT SendButtonMessage(UINT msg, int command, LPARAM value);
    LRESULT EnableButton(int command) { return SendButtonMessage(TB_ENABLEBUTTON, command, 1); }
    LRESULT SetIndeterminate(int command) { return SendButtonMessage(TB_INDETERMINATE, command, 1); }
    HWND GetHwnd() const { return m_hwnd; }

private:
    std::vector<TBBUTTON> m_buttons;
    HWND m_hwnd = nullptr;
};

// ---- scroll view ----------------------------------------------------------------------
class CScrollController {
public:
    typedef void (*ScrollCallback)(HWND hwnd, int x, int y);
    virtual ~CScrollController() = default;
    virtual void Scrolled(HWND, int, int) {}
    // 1 when it took the message.
    int OnMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

    SCROLLINFO m_info{sizeof(SCROLLINFO), 0, 0, 0, 0, 0, 0};
    int m_x = 0, m_y = 0;
    int m_page = 5;
    int m_wheelStep = 0;
    int m_wheelSum = 0;
    int m_wheelLines = 0;
    int m_maxY = 0, m_maxX = 0;
    ScrollCallback m_callback = nullptr;

private:
    void ReadWheelLines();
};

class CScrollViewWnd : public CWndBase {
public:
    struct Controller : CScrollController {
        CScrollViewWnd* view = nullptr;
        void Scrolled(HWND, int x, int y) override { view->OnScrolled(x, y); }
    };
    CScrollViewWnd() { m_scroll.view = this; }
    DWORD GetStyle() override { return m_style; }
    int Create(CWndBase* parent, int hRange, int vRange, int controlId, int topmost);
    int CreateAt(int x, int y, CWndBase* parent, int hRange, int vRange, int controlId, int topmost);
    LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) override;
    void OnPaint(HDC dc) override { OnScrolled(m_scroll.m_x, m_scroll.m_y); (void)dc; }
    // Draws the view at the position; the base draws nothing.
    virtual void OnScrolled(int, int) {}

    Controller m_scroll;
    int m_hRange = 0, m_vRange = 0;
    DWORD m_style = WS_CAPTION | WS_SYSMENU;
};

// ---- row list ------------------------------------------------------------------------
class CRowListWnd : public CWndBase {
public:
    int OnMouse(UINT msg, LPARAM pos) override;
    void PaintRows(HDC dc, DWORD colors, int rows);
    RECT RowRect(int row);
    void InvertRow(HDC dc, int row);

    COLORREF m_selectedColor = 0;
    int m_selected = -1;
};

// ---- shell and file dialog ---------------------------------------------------------------
// Starts a program, a document or a web address; on failure writes why into
// message (size characters) and returns 0.
int StartDocument(const WCHAR* prefix, const WCHAR* target, const WCHAR* parameters, WCHAR* message, int size);
// The chosen path into out (size characters); 0 on Cancel, on failure, or
// while another file dialog is open.
int AskOpenFileName(HWND owner, WCHAR* out, int size, const WCHAR* pattern, const WCHAR* description, DWORD flags);
int AskOpenTextFile(HWND owner, WCHAR* out, int size);
int AskOpenAnyFile(HWND owner, WCHAR* out, int size);
void WaitWithMessages(DWORD ms);
void SetDefaultText(WCHAR* buffer, int size, const WCHAR* text);

inline constexpr int kFileDialogChars = 512;

}  // namespace talk
