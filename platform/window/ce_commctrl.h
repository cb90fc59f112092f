// The common controls and shell parts of the device platform: the status
// bar, the toolbar, property sheets, the open-file dialog and the bitmap
// file loader.
#pragma once

#include "ce_window.h"

// ---- status bar ---------------------------------------------------------------
#define STATUSCLASSNAME u"msctls_statusbar32"
// Message numbers above WM_USER belong to the window class, so they repeat: WM_USER + 4 is
// SB_SETPARTS to a status bar and TB_HIDEBUTTON to a toolbar. Send them only to a window of the
// right class.
#define SB_SETPARTS (WM_USER + 4)
#define SB_GETPARTS (WM_USER + 6)
#define SB_GETRECT (WM_USER + 10)
#define SB_SETTEXTW (WM_USER + 11)
#define SB_GETTEXTLENGTHW (WM_USER + 12)
#define SB_GETTEXTW (WM_USER + 13)
#define SB_SETTEXT SB_SETTEXTW
#define SB_GETTEXT SB_GETTEXTW
// Drawing types share a wParam with the part number and so keep clear of its low byte: part 2,
// owner-drawn, is 0x1002.
#define SBT_NOBORDERS 0x0100
#define SBT_OWNERDRAW 0x1000
#define ODT_STATIC 5
#define CCS_TOP 0x0001
// Holds the bit of CCS_TOP too, so a test must compare both bits: (style & 3) == 3 is bottom,
// while style & CCS_TOP is nonzero for either.
#define CCS_BOTTOM 0x0003

// ---- toolbar ---------------------------------------------------------------------
#define TOOLBARCLASSNAME u"ToolbarWindow32"
#define TB_ENABLEBUTTON (WM_USER + 1)
#define TB_CHECKBUTTON (WM_USER + 2)
#define TB_PRESSBUTTON (WM_USER + 3)
#define TB_HIDEBUTTON (WM_USER + 4)
#define TB_INDETERMINATE (WM_USER + 5)
#define TB_ISBUTTONENABLED (WM_USER + 9)
#define TB_ISBUTTONCHECKED (WM_USER + 10)
#define TB_ISBUTTONPRESSED (WM_USER + 11)
#define TB_ISBUTTONHIDDEN (WM_USER + 12)
#define TB_ISBUTTONINDETERMINATE (WM_USER + 13)
#define TB_SETSTATE (WM_USER + 17)
#define TB_GETSTATE (WM_USER + 18)
#define TB_BUTTONCOUNT (WM_USER + 24)
#define TB_GETITEMRECT (WM_USER + 29)
#define TB_BUTTONSTRUCTSIZE (WM_USER + 30)
// Bits that combine: an enabled, checked button is 0x05. A state of 0 means disabled, so a usable
// button needs TBSTATE_ENABLED set.
#define TBSTATE_CHECKED 0x01
#define TBSTATE_PRESSED 0x02
#define TBSTATE_ENABLED 0x04
#define TBSTATE_HIDDEN 0x08
#define TBSTATE_INDETERMINATE 0x10
// Zero, so it cannot be tested as a bit; a plain button is one without TBSTYLE_SEP and
// TBSTYLE_CHECK.
#define TBSTYLE_BUTTON 0x00
#define TBSTYLE_SEP 0x01
#define TBSTYLE_CHECK 0x02

// The device's 20-byte button record.
typedef struct _TBBUTTON {
    int iBitmap;
    int idCommand;
    BYTE fsState;
    BYTE fsStyle;
    BYTE bReserved[2];
    // At offset 12, after the two reserved bytes, and 32 bits wide to keep the record at 20 bytes;
    // a 64-bit pointer does not fit.
    DWORD dwData;
    int iString;
} TBBUTTON, *LPTBBUTTON;
typedef const TBBUTTON* LPCTBBUTTON;
static_assert(sizeof(TBBUTTON) == 20, "TBBUTTON is 20 bytes");

// ---- property sheets ------------------------------------------------------------------
#define PSP_DEFAULT 0x0000
#define PSP_DLGINDIRECT 0x0001
#define PSP_USETITLE 0x0008
#define PSH_DEFAULT 0x0000
#define PSH_PROPTITLE 0x0001
// Page and sheet flags are separate sets with overlapping values: 0x0008 is PSP_USETITLE in a
// page's dwFlags and this one in a header's.
#define PSH_PROPSHEETPAGE 0x0008
#define PSH_WIZARD 0x0020
#define PSH_NOAPPLYNOW 0x0080
#define PSH_USECALLBACK 0x0100
#define PSCB_INITIALIZED 1
// Counted down from zero in unsigned arithmetic, to compare with the UINT code of NMHDR without a
// sign mismatch: PSN_SETACTIVE is 0xFFFFFF38.
#define PSN_SETACTIVE (0u - 200u)
#define PSN_KILLACTIVE (0u - 201u)
#define PSN_APPLY (0u - 202u)
#define PSN_RESET (0u - 203u)
#define PSN_WIZBACK (0u - 206u)
#define PSN_WIZNEXT (0u - 207u)
#define PSN_WIZFINISH (0u - 208u)
#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_SETWIZBUTTONS (WM_USER + 112)
#define PSM_PRESSBUTTON (WM_USER + 113)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)
// Numbers, one button at a time, for PSM_PRESSBUTTON; the PSWIZB values below are bits for
// PSM_SETWIZBUTTONS. Next is 1 here and 0x02 there.
#define PSBTN_BACK 0
#define PSBTN_NEXT 1
#define PSBTN_FINISH 2
#define PSBTN_OK 3
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5
#define PSWIZB_BACK 0x01
#define PSWIZB_NEXT 0x02
#define PSWIZB_FINISH 0x04
// The ids of a sheet's buttons.
#define IDC_PS_BACK 0x3023
#define IDC_PS_NEXT 0x3024
#define IDC_PS_FINISH 0x3025
#define IDC_PS_APPLY 0x3021

struct _PROPSHEETPAGEW;
typedef UINT (*LPFNPSPCALLBACKW)(HWND, UINT, struct _PROPSHEETPAGEW*);
typedef int (*PFNPROPSHEETCALLBACK)(HWND, UINT, LPARAM);
typedef struct _PSP* HPROPSHEETPAGE;

typedef struct _PROPSHEETPAGEW {
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    // dwFlags tells which member is set: with PSP_DLGINDIRECT a template table in memory,
    // otherwise a template name or number.
    union {
        LPCWSTR pszTemplate;
        const CE_DLGTEMPLATE* pResource;  // PSP_DLGINDIRECT
    };
    HICON hIcon;
    LPCWSTR pszTitle;
    DLGPROC pfnDlgProc;
    LPARAM lParam;
    LPFNPSPCALLBACKW pfnCallback;
    UINT* pcRefParent;
} PROPSHEETPAGEW, PROPSHEETPAGE, *LPPROPSHEETPAGEW;
typedef const PROPSHEETPAGEW* LPCPROPSHEETPAGEW;

typedef struct _PROPSHEETHEADERW {
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    HINSTANCE hInstance;
    HICON hIcon;
    LPCWSTR pszCaption;
    UINT nPages;
    UINT nStartPage;
    // Either member points to an array of nPages entries; reading the one that PSH_PROPSHEETPAGE
    // does not select takes records for handles.
    union {
        LPCPROPSHEETPAGEW ppsp;  // PSH_PROPSHEETPAGE: the page records themselves
        HPROPSHEETPAGE* phpage;  // else: page handles
    };
    PFNPROPSHEETCALLBACK pfnCallback;
} PROPSHEETHEADERW, PROPSHEETHEADER, *LPPROPSHEETHEADERW;
typedef const PROPSHEETHEADERW* LPCPROPSHEETHEADERW;

typedef struct _PSHNOTIFY {
    // First in the record, so the lParam of a WM_NOTIFY can be read as an NMHDR before its code
    // shows that a PSHNOTIFY is there.
    NMHDR hdr;
    LPARAM lParam;
} PSHNOTIFY, *LPPSHNOTIFY;

// ---- the open-file dialog ------------------------------------------------------------------
#define OFN_READONLY 0x00000001
#define OFN_HIDEREADONLY 0x00000004
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define FNERR_BUFFERTOOSMALL 0x3003
// The ids of the dialog's controls.
#define IDC_OFN_LIST 0x0460
#define IDC_OFN_NAME 0x0480
#define IDC_OFN_FOLDER 0x0440

typedef struct tagOFNW {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCWSTR lpstrFilter;
    LPWSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPWSTR lpstrFile;
    // The size of lpstrFile in characters, not bytes; the buffer is the caller's.
    DWORD nMaxFile;
    LPWSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCWSTR lpstrInitialDir;
    LPCWSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCWSTR lpstrDefExt;
    LPARAM lCustData;
    void* lpfnHook;
    LPCWSTR lpTemplateName;
} OPENFILENAMEW, OPENFILENAME, *LPOPENFILENAMEW, *LPOPENFILENAME;

#define SPI_GETWHEELSCROLLLINES 0x0068

extern "C" {
CE_API HWND CreateToolbarEx(HWND parent, DWORD style, UINT id, int bitmaps, HINSTANCE bmInst, UINT_PTR bmId,
                            LPCTBBUTTON buttons, int count, int dxButton, int dyButton, int dxBitmap, int dyBitmap,
                            UINT structSize);
CE_API HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW page);
CE_API BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page);
// 1 (or more) when the sheet ended with OK or Finish, 0 with Cancel, -1 when it could not run.
CE_API INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header);
// FALSE on Cancel or failure; CommDlgExtendedError tells which failure.
CE_API BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn);
CE_API DWORD CommDlgExtendedError();
// A bitmap file (a device path) as a bitmap; null when missing or damaged.
CE_API HBITMAP SHLoadDIBitmap(LPCWSTR path);
}

// Plain text macros: they rename every later use of the bare word, in any scope.
#define CreatePropertySheetPage CreatePropertySheetPageW
#define PropertySheet PropertySheetW
#define GetOpenFileName GetOpenFileNameW
