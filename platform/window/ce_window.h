// Windows, message queues, timers, painting, the GDI subset, the standard
// controls and injected input of the device platform.
//
// One screen (480 x 234) shared by every window: window device contexts draw
// straight into it, clipped to the window and to the top-level windows above
// it, as on the device, which has no compositor. Pixels and input go through
// the display backend (display/ce_display.h).
#pragma once

#include "../base/ce_clock.h"
#include "../base/ce_module.h"
#include "../base/ce_text.h"
#include "../base/ce_types.h"

// ---- messages ---------------------------------------------------------------
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_SETTINGCHANGE 0x001A
#define WM_CANCELMODE 0x001F
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NOTIFY 0x004E
#define WM_DRAWITEM 0x002B
#define WM_NEXTDLGCTL 0x0028
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
#define WM_GETDLGCODE 0x0087
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_MOUSEWHEEL 0x020A
#define WM_CAPTURECHANGED 0x0215
#define WM_CLEAR 0x0303
#define WM_USER 0x0400
#define WM_APP 0x8000
#define WM_KEYFIRST WM_KEYDOWN
#define WM_KEYLAST 0x0108
#define WM_MOUSEFIRST WM_MOUSEMOVE
#define WM_MOUSELAST WM_MOUSEWHEEL

#define MK_LBUTTON 0x0001

// WM_SETICON, WM_GETICON
#define ICON_SMALL 0
#define ICON_BIG 1

// edit control
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_SCROLLCARET 0x00B7
#define EM_REPLACESEL 0x00C2
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_GETLIMITTEXT 0x00D5
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_MAXTEXT 0x0501
// button
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BN_CLICKED 0
#define BST_UNCHECKED 0
#define BST_CHECKED 1
#define BST_PUSHED 0x0004
#define BM_CLICK 0x00F5
// dialog keys: what a control answers to WM_GETDLGCODE, the default button
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000
#define DM_GETDEFID (WM_USER + 0)
#define DC_HASDEFID 0x534B
// static
#define STN_CLICKED 0
// list box
#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETSEL 0x0185
#define LB_SETCURSEL 0x0186
#define LB_GETSEL 0x0187
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_GETTOPINDEX 0x018E
#define LB_FINDSTRING 0x018F
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_ERR (-1)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
// combo box
#define CB_GETEDITSEL 0x0140
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C
#define CB_SETCURSEL 0x014E
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_ERR (-1)
#define CBN_SELCHANGE 1
// progress bar
#define PBM_SETRANGE 0x0401
#define PBM_SETPOS 0x0402
#define PBM_DELTAPOS 0x0403
#define PBM_SETSTEP 0x0404
#define PBM_STEPIT 0x0405
#define PBM_SETRANGE32 0x0406
#define PBM_GETPOS 0x0408

// ---- keys ---------------------------------------------------------------------
#define VK_LBUTTON 0x01
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_DELETE 0x2E
#define VK_NUMPAD0 0x60
#define VK_NUMPAD9 0x69
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_F13 0x7C
#define VK_F14 0x7D
#define VK_F15 0x7E
#define VK_F16 0x7F

#define KEYEVENTF_KEYUP 0x0002
#define KEYEVENTF_SILENT 0x0004
#define MOUSEEVENTF_MOVE 0x0001
#define MOUSEEVENTF_LEFTDOWN 0x0002
#define MOUSEEVENTF_LEFTUP 0x0004
#define MOUSEEVENTF_ABSOLUTE 0x8000

// ---- styles -------------------------------------------------------------------
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_NODRAG 0x40000000L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L

#define ES_LEFT 0x0000
#define ES_CENTER 0x0001
#define ES_RIGHT 0x0002
#define ES_MULTILINE 0x0004
#define ES_PASSWORD 0x0020
#define ES_AUTOHSCROLL 0x0080
#define ES_READONLY 0x0800
#define ES_NUMBER 0x2000
#define BS_PUSHBUTTON 0x0000
#define BS_DEFPUSHBUTTON 0x0001
#define BS_CHECKBOX 0x0002
#define BS_AUTOCHECKBOX 0x0003
#define BS_RADIOBUTTON 0x0004
#define BS_AUTORADIOBUTTON 0x0009
#define BS_OWNERDRAW 0x000B
#define SS_LEFT 0x0000
#define SS_CENTER 0x0001
#define SS_RIGHT 0x0002
#define SS_NOTIFY 0x0100
#define LBS_NOTIFY 0x0001
#define CBS_DROPDOWNLIST 0x0003
#define DS_MODALFRAME 0x80L
#define DS_SETFONT 0x40L

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008

#define CW_USEDEFAULT ((int)0x80000000)

#define GWL_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define DWL_MSGRESULT 0
#define DWL_DLGPROC 4
#define DWL_USER 8

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5
#define SW_SHOWNA 8
#define SW_SHOWNOACTIVATE 4
#define SW_MINIMIZE 6
#define SW_MAXIMIZE 3

#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define HWND_TOP (reinterpret_cast<HWND>(0))
#define HWND_BOTTOM (reinterpret_cast<HWND>(1))
#define HWND_TOPMOST (reinterpret_cast<HWND>(-1))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(-2))

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_INPUT (QS_KEY | QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_ALLINPUT 0x00FF
#ifndef WAIT_OBJECT_0
#define WAIT_OBJECT_0 0
#endif
#ifndef WAIT_FAILED
#define WAIT_FAILED 0xFFFFFFFFu
#endif

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONINFORMATION 0x00000040L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L
#define MB_TYPEMASK 0x0000000FL

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define COLOR_WINDOW 5
#define COLOR_WINDOWTEXT 8
#define COLOR_BTNFACE 15
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_3DFACE COLOR_BTNFACE

// ---- GDI ----------------------------------------------------------------------
#define SRCCOPY 0x00CC0020u
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define MERGEPAINT 0x00BB0226u
#define PATCOPY 0x00F00021u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u
#define R2_BLACK 1
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOP 11
#define R2_COPYPEN 13
#define R2_WHITE 16
#define TRANSPARENT 1
#define OPAQUE 2
#define PS_SOLID 0
#define PS_DASH 1
#define PS_NULL 5
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17
#define DT_TOP 0x0000
#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
#define DT_VCENTER 0x0004
#define DT_BOTTOM 0x0008
#define DT_WORDBREAK 0x0010
#define DT_SINGLELINE 0x0020
#define DT_EXPANDTABS 0x0040
#define DT_NOCLIP 0x0100
#define DT_CALCRECT 0x0400
#define DT_NOPREFIX 0x0800
#define DT_END_ELLIPSIS 0x8000
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define FW_NORMAL 400
#define FW_BOLD 700
#define DEFAULT_CHARSET 1
#define ANSI_CHARSET 0
#define CHINESEBIG5_CHARSET 136
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define ANTIALIASED_QUALITY 4
#define DEFAULT_PITCH 0
#define FF_DONTCARE 0
#define LF_FACESIZE 32
#define BI_RGB 0
#define BI_BITFIELDS 3
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1
#define OBJ_BITMAP 7
#define IMAGE_BITMAP 0
#define LR_DEFAULTCOLOR 0
#define CLR_INVALID 0xFFFFFFFFu
// What clipping calls return: the kind of the clip region that results.
#define RGN_ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define CLR_NONE 0xFFFFFFFFu

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (*TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *PMSG, *LPMSG;

typedef struct tagWNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
} WNDCLASSW, WNDCLASS, *LPWNDCLASS;

typedef struct tagCREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTW, CREATESTRUCT, *LPCREATESTRUCT;

typedef struct tagSCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
} SCROLLINFO, *LPSCROLLINFO;
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_TRACKPOS 0x0010
#define SIF_ALL 0x0017
#define SPI_GETWORKAREA 0x0030
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_WAIT MAKEINTRESOURCE(32514)

typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT, *LPPAINTSTRUCT;

typedef struct tagGUITHREADINFO {
    DWORD cbSize;
    DWORD flags;
    HWND hwndActive;
    HWND hwndFocus;
    HWND hwndCapture;
    HWND hwndMenuOwner;
    HWND hwndMoveSize;
    HWND hwndCaret;
    RECT rcCaret;
} GUITHREADINFO;

typedef struct tagDRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
} DRAWITEMSTRUCT, *LPDRAWITEMSTRUCT;
#define ODT_BUTTON 4
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_DISABLED 0x0004
#define ODS_FOCUS 0x0010

typedef struct tagNMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
} NMHDR, *LPNMHDR;

typedef struct tagRGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;

// Field for field the 40 bytes of the device-independent bitmap header.
typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER, *LPBITMAPINFOHEADER;
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");

typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
} BITMAPINFO, *LPBITMAPINFO;

typedef struct tagBITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
} BITMAP, *LPBITMAP;

typedef struct tagLOGFONTW {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
} LOGFONTW, LOGFONT, *LPLOGFONT;

typedef struct tagTEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
} TEXTMETRICW, TEXTMETRIC, *LPTEXTMETRIC;

typedef struct tagPALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
} PALETTEENTRY;

typedef struct tagLOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *LPLOGPALETTE;

typedef struct tagLOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    ULONG_PTR lbHatch;
} LOGBRUSH;

// A dialog box template as a small table in code: the dialog's own frame
// and its controls, in tab order.
struct CE_DLGITEM {
    LPCWSTR className;  // u"BUTTON", u"EDIT", u"STATIC", u"LISTBOX", u"COMBOBOX", u"msctls_progress32"
    LPCWSTR text;
    DWORD style;
    int x, y, cx, cy;  // pixels, relative to the dialog's client area
    int id;
    DWORD exStyle;
};
struct CE_DLGTEMPLATE {
    int id;             // the template number the dialog class names
    LPCWSTR caption;
    DWORD style;
    int x, y, cx, cy;  // pixels
    const CE_DLGITEM* items;
    int itemCount;
    DWORD exStyle;
};

extern "C" {
// windows and classes
CE_API ATOM RegisterClass(const WNDCLASS* wc);
CE_API BOOL UnregisterClass(LPCWSTR name, HINSTANCE inst);
CE_API BOOL GetClassInfo(HINSTANCE inst, LPCWSTR name, WNDCLASS* wc);
CE_API int GetClassName(HWND hwnd, LPWSTR buf, int max);
CE_API HWND CreateWindowEx(DWORD exStyle, LPCWSTR cls, LPCWSTR name, DWORD style, int x, int y, int cx,
                           int cy, HWND parent, HMENU menu, HINSTANCE inst, LPVOID param);
CE_API BOOL DestroyWindow(HWND hwnd);
CE_API LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
CE_API LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
CE_API BOOL IsWindow(HWND hwnd);
CE_API BOOL IsWindowVisible(HWND hwnd);
CE_API BOOL IsWindowEnabled(HWND hwnd);
CE_API BOOL EnableWindow(HWND hwnd, BOOL enable);
CE_API LONG GetWindowLong(HWND hwnd, int index);
CE_API LONG SetWindowLong(HWND hwnd, int index, LONG value);
CE_API LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
CE_API LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
CE_API HWND GetParent(HWND hwnd);
CE_API HWND GetWindow(HWND hwnd, UINT cmd);
CE_API HWND GetDlgItem(HWND dlg, int id);
CE_API int GetDlgCtrlID(HWND hwnd);
CE_API DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD pid);
CE_API HWND FindWindow(LPCWSTR cls, LPCWSTR title);
CE_API BOOL SetWindowText(HWND hwnd, LPCWSTR text);
CE_API int GetWindowText(HWND hwnd, LPWSTR buf, int max);
CE_API int GetWindowTextLength(HWND hwnd);
CE_API BOOL SetDlgItemText(HWND dlg, int id, LPCWSTR text);
CE_API UINT GetDlgItemText(HWND dlg, int id, LPWSTR buf, int max);
CE_API LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp);

// geometry and z-order
CE_API BOOL GetWindowRect(HWND hwnd, LPRECT rc);
CE_API BOOL GetClientRect(HWND hwnd, LPRECT rc);
CE_API BOOL ScreenToClient(HWND hwnd, LPPOINT pt);
CE_API BOOL ClientToScreen(HWND hwnd, LPPOINT pt);
CE_API BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint);
CE_API BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags);
CE_API BOOL ShowWindow(HWND hwnd, int cmd);
CE_API BOOL BringWindowToTop(HWND hwnd);
CE_API HWND WindowFromPoint(POINT pt);
CE_API int GetSystemMetrics(int index);
CE_API DWORD GetSysColor(int index);

// focus, capture, activation
CE_API HWND SetFocus(HWND hwnd);
CE_API HWND GetFocus();
CE_API HWND SetCapture(HWND hwnd);
CE_API BOOL ReleaseCapture();
CE_API HWND GetCapture();
CE_API HWND SetActiveWindow(HWND hwnd);
CE_API HWND GetActiveWindow();
CE_API BOOL SetForegroundWindow(HWND hwnd);
CE_API HWND GetForegroundWindow();
// The active and focus window of the foreground window's thread.
CE_API BOOL GetForegroundInfo(GUITHREADINFO* info);
CE_API BOOL GetGUIThreadInfo(DWORD tid, GUITHREADINFO* info);

// messages
CE_API LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
CE_API BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
CE_API BOOL PostThreadMessage(DWORD tid, UINT msg, WPARAM wp, LPARAM lp);
CE_API void PostQuitMessage(int code);
CE_API BOOL GetMessage(LPMSG msg, HWND hwnd, UINT first, UINT last);
CE_API BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove);
CE_API BOOL TranslateMessage(const MSG* msg);
CE_API LRESULT DispatchMessage(const MSG* msg);
CE_API BOOL WaitMessage();
CE_API DWORD GetQueueStatus(UINT flags);
CE_API DWORD GetMessagePos();
CE_API LONG GetMessageTime();
CE_API BOOL InSendMessage();
// Waits for any of the kernel objects or for input in the thread's queue
// (index count). Objects are waited through the kernel's wait hook.
CE_API DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms,
                                       DWORD wakeMask);
CE_API BOOL IsDialogMessage(HWND dlg, LPMSG msg);
CE_API UINT RegisterWindowMessage(LPCWSTR name);

// timers
CE_API UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT ms, TIMERPROC proc);
CE_API BOOL KillTimer(HWND hwnd, UINT_PTR id);

// painting
CE_API BOOL InvalidateRect(HWND hwnd, LPCRECT rc, BOOL erase);
CE_API BOOL ValidateRect(HWND hwnd, LPCRECT rc);
CE_API BOOL UpdateWindow(HWND hwnd);
CE_API BOOL GetUpdateRect(HWND hwnd, LPRECT rc, BOOL erase);
CE_API HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps);
CE_API BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
CE_API HDC GetDC(HWND hwnd);
CE_API HDC GetWindowDC(HWND hwnd);
CE_API int ReleaseDC(HWND hwnd, HDC dc);

// dialogs and message box
CE_API HWND CreateDialogIndirectParam(HINSTANCE inst, const CE_DLGTEMPLATE* tpl, HWND parent, DLGPROC proc,
                                      LPARAM param);
CE_API INT_PTR DialogBoxIndirectParam(HINSTANCE inst, const CE_DLGTEMPLATE* tpl, HWND parent, DLGPROC proc,
                                      LPARAM param);
CE_API BOOL EndDialog(HWND dlg, INT_PTR result);
CE_API int MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// input
CE_API void keybd_event(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR extra);
CE_API void mouse_event(DWORD flags, DWORD dx, DWORD dy, DWORD data, ULONG_PTR extra);
CE_API BOOL SetCursorPos(int x, int y);
CE_API BOOL GetCursorPos(LPPOINT pt);
CE_API SHORT GetKeyState(int vk);
CE_API SHORT GetAsyncKeyState(int vk);

// the pointer's picture (never drawn on this screen: the pen has none)
CE_API HCURSOR SetCursor(HCURSOR cursor);
CE_API int ShowCursor(BOOL show);
CE_API HCURSOR LoadCursor(HINSTANCE inst, LPCWSTR name);
// Ends the process at once with the code, all its threads with it, after
// writing out what the C streams still hold (no destructors run, as on the
// device, where the threads of a program end with it).
[[noreturn]] CE_API void ExitProcess(UINT code);
// scroll bar state of a window (kept, not drawn)
CE_API int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* si, BOOL redraw);
CE_API BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* si);
CE_API BOOL SystemParametersInfo(UINT action, UINT param, PVOID out, UINT winIni);

// rectangles
CE_API BOOL SetRect(LPRECT rc, int l, int t, int r, int b);
CE_API BOOL SetRectEmpty(LPRECT rc);
CE_API BOOL CopyRect(LPRECT dst, LPCRECT src);
CE_API BOOL IsRectEmpty(LPCRECT rc);
CE_API BOOL PtInRect(LPCRECT rc, POINT pt);
CE_API BOOL IntersectRect(LPRECT dst, LPCRECT a, LPCRECT b);
CE_API BOOL UnionRect(LPRECT dst, LPCRECT a, LPCRECT b);
CE_API BOOL OffsetRect(LPRECT rc, int dx, int dy);
CE_API BOOL InflateRect(LPRECT rc, int dx, int dy);
CE_API BOOL EqualRect(LPCRECT a, LPCRECT b);

// GDI
CE_API HDC CreateCompatibleDC(HDC dc);
CE_API BOOL DeleteDC(HDC dc);
CE_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);
CE_API BOOL DeleteObject(HGDIOBJ obj);
CE_API HGDIOBJ GetStockObject(int index);
CE_API int GetObject(HGDIOBJ obj, int size, LPVOID out);
CE_API HBITMAP CreateCompatibleBitmap(HDC dc, int cx, int cy);
CE_API HBITMAP CreateBitmap(int cx, int cy, UINT planes, UINT bpp, const void* bits);
CE_API HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* bmi, UINT usage, void** bits, HANDLE section,
                                DWORD offset);
CE_API HBITMAP LoadBitmap(HINSTANCE inst, LPCWSTR name);
CE_API HANDLE LoadImage(HINSTANCE inst, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
CE_API HICON LoadIcon(HINSTANCE inst, LPCWSTR name);
CE_API HBRUSH CreateSolidBrush(COLORREF c);
CE_API HBRUSH CreateBrushIndirect(const LOGBRUSH* lb);
CE_API HPEN CreatePen(int style, int width, COLORREF c);
CE_API HFONT CreateFontIndirect(const LOGFONT* lf);
CE_API HFONT CreateFont(int height, int width, int esc, int orient, int weight, DWORD italic, DWORD underline,
                        DWORD strike, DWORD charset, DWORD outPrec, DWORD clipPrec, DWORD quality, DWORD pitch,
                        LPCWSTR face);
CE_API HPALETTE CreatePalette(const LOGPALETTE* lp);
CE_API HPALETTE SelectPalette(HDC dc, HPALETTE pal, BOOL background);
CE_API UINT RealizePalette(HDC dc);
CE_API COLORREF SetTextColor(HDC dc, COLORREF c);
CE_API COLORREF GetTextColor(HDC dc);
CE_API COLORREF SetBkColor(HDC dc, COLORREF c);
CE_API COLORREF GetBkColor(HDC dc);
CE_API int SetBkMode(HDC dc, int mode);
CE_API int GetBkMode(HDC dc);
CE_API int SetROP2(HDC dc, int mode);
CE_API BOOL MoveToEx(HDC dc, int x, int y, LPPOINT old);
CE_API BOOL LineTo(HDC dc, int x, int y);
CE_API BOOL Polyline(HDC dc, const POINT* pts, int n);
CE_API BOOL Polygon(HDC dc, const POINT* pts, int n);
CE_API BOOL Rectangle(HDC dc, int l, int t, int r, int b);
CE_API BOOL RoundRect(HDC dc, int l, int t, int r, int b, int w, int h);
CE_API BOOL Ellipse(HDC dc, int l, int t, int r, int b);
CE_API int FillRect(HDC dc, LPCRECT rc, HBRUSH br);
CE_API int FrameRect(HDC dc, LPCRECT rc, HBRUSH br);
CE_API BOOL PatBlt(HDC dc, int x, int y, int w, int h, DWORD rop);
CE_API BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop);
CE_API BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop);
CE_API COLORREF SetPixel(HDC dc, int x, int y, COLORREF c);
CE_API COLORREF GetPixel(HDC dc, int x, int y);
CE_API int DrawText(HDC dc, LPCWSTR text, int len, LPRECT rc, UINT format);
CE_API BOOL ExtTextOut(HDC dc, int x, int y, UINT options, LPCRECT rc, LPCWSTR text, UINT len, const INT* dx);
CE_API BOOL TextOut(HDC dc, int x, int y, LPCWSTR text, int len);
CE_API BOOL GetTextExtentPoint32(HDC dc, LPCWSTR text, int len, LPSIZE size);
CE_API BOOL GetTextExtentExPoint(HDC dc, LPCWSTR text, int len, int maxExtent, LPINT fit, LPINT dx,
                                 LPSIZE size);
CE_API BOOL GetTextMetrics(HDC dc, LPTEXTMETRIC tm);
CE_API int GetDeviceCaps(HDC dc, int index);
// Clipping to a rectangle: a DC keeps a copy of the selected region, in its
// own (client) coordinates, within what the system lets it draw.
CE_API HRGN CreateRectRgn(int l, int t, int r, int b);
CE_API HRGN CreateRectRgnIndirect(LPCRECT rc);
CE_API int SelectClipRgn(HDC dc, HRGN rgn);  // null: no clip of the program's
CE_API int IntersectClipRect(HDC dc, int l, int t, int r, int b);
}

#define GetTextExtentPoint GetTextExtentPoint32
#define RegisterClassW RegisterClass
#define CreateWindowExW CreateWindowEx
#define CreateWindow(cls, name, style, x, y, cx, cy, parent, menu, inst, param) \
    CreateWindowEx(0, cls, name, style, x, y, cx, cy, parent, menu, inst, param)
#define DefWindowProcW DefWindowProc
#define SendMessageW SendMessage
#define PostMessageW PostMessage
#define PostThreadMessageW PostThreadMessage
#define GetMessageW GetMessage
#define PeekMessageW PeekMessage
#define DispatchMessageW DispatchMessage
#define SetWindowTextW SetWindowText
#define GetWindowTextW GetWindowText
#define MessageBoxW MessageBox
#define DrawTextW DrawText
#define ExtTextOutW ExtTextOut
#define LoadBitmapW LoadBitmap
#define FindWindowW FindWindow
#define GetWindowLongW GetWindowLong
#define SetWindowLongW SetWindowLong
#define GetClassInfoW GetClassInfo
#define GetTextExtentExPointW GetTextExtentExPoint
#define GetTextExtentPoint32W GetTextExtentPoint32
#define GetTextMetricsW GetTextMetrics
#define CreateFontIndirectW CreateFontIndirect
#define CreateFontW CreateFont
#define LoadCursorW LoadCursor
#define GetClassNameW GetClassName
#define SystemParametersInfoW SystemParametersInfo
#define LoadIconW LoadIcon
#define LoadImageW LoadImage
#define RegisterWindowMessageW RegisterWindowMessage
#define SetDlgItemTextW SetDlgItemText
#define GetDlgItemTextW GetDlgItemText
#define SendDlgItemMessageW SendDlgItemMessage
#define CreateDialogIndirectParamW CreateDialogIndirectParam
#define DialogBoxIndirectParamW DialogBoxIndirectParam
#define UnregisterClassW UnregisterClass
#define GetWindowTextLengthW GetWindowTextLength
#define CallWindowProcW CallWindowProc
#define GetWindowLongPtrW GetWindowLongPtr
#define SetWindowLongPtrW SetWindowLongPtr
#define TextOutW TextOut
#define IsDialogMessageW IsDialogMessage
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12

namespace ce::window {

constexpr int kScreenWidth = 480;
constexpr int kScreenHeight = 234;

// Pixels of the platform: 0x00RRGGBB in a 32-bit word (what a 32-bit
// device-independent bitmap holds). COLORREF is 0x00BBGGRR.
inline uint32_t ToPixel(COLORREF c) {
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
inline COLORREF FromPixel(uint32_t p) {
    return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16);
}

// The screen (the device's frame buffer), 480 x 234, row after row.
CE_API uint32_t* Screen();
// Tells the display backend that an area of the screen changed.
CE_API void ScreenChanged(const RECT& rc);

// Injected input, in screen coordinates; delivered to the window under the
// point (or holding the capture) or, for keys, to the focus of the
// foreground thread. Same as mouse_event / keybd_event.
CE_API void InjectPointer(int x, int y, UINT what /* WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP */);
CE_API void InjectKey(BYTE vk, bool down);

// Runs a modal message loop for `dlg` until EndDialog (or the window dies):
// every message first goes to `pre` (the application's pre-translation),
// which returns true when it consumed the message. Returns the EndDialog
// result, or -1 when the window was destroyed without it.
CE_API INT_PTR RunModalLoop(HWND dlg, bool (*pre)(MSG*, void*), void* ctx);
// Sets the pre-translation hook that every modal loop of the process calls
// (the class library's application object installs it).
CE_API void SetPreTranslateHook(bool (*pre)(MSG*));
CE_API bool PreTranslate(MSG* msg);
// True while the thread waits for messages with nothing to take (no
// posted, sent or paint message, no timer due): what a test waits for
// after giving input to a UI thread.
CE_API bool ThreadIdle(DWORD tid);
// The platform clock time of the next timer of any thread (UINT64_MAX: none).
CE_API uint64_t NextTimerDue();
// Number of windows alive (tests check that dialogs clean up).
CE_API int WindowCount();
// The top-level windows from the top of the z-order down, visible ones only.
CE_API int TopLevelWindows(HWND* out, int max);
// ShowCursor's display count: the pointer shows while it is not negative.
CE_API int CursorCount();
// How the next message box is answered in tests: a function that sees the
// text and caption and returns the button id; null shows it modally.
typedef int (*MessageBoxHook)(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
CE_API void SetMessageBoxHook(MessageBoxHook hook);
// Called on the dialog's thread when a modal dialog (not a hooked message
// box) has been set up and its loop is about to run; tests answer it there.
typedef void (*ModalStartHook)(HWND dialog);
CE_API void SetModalStartHook(ModalStartHook hook);
// The dialog template registered under a module and number.
CE_API void RegisterDialogTemplate(HINSTANCE inst, const CE_DLGTEMPLATE* tpl);
CE_API const CE_DLGTEMPLATE* FindDialogTemplate(HINSTANCE inst, int id);
// The default behaviour of a dialog window (WM_CLOSE as cancel,
// WM_NEXTDLGCTL, the background), for window procedures of dialogs.
CE_API LRESULT DefDialogProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
// Makes a dialog window and its controls from a template. wndProc, when
// given, is the dialog window's procedure from its first message on (the
// class library's); dlgProc is the dialog procedure of the plain API.
// Sends WM_INITDIALOG (lParam = param) and shows the window when the
// template says WS_VISIBLE.
CE_API HWND CreateDialogWindow(HINSTANCE inst, const CE_DLGTEMPLATE* tpl, HWND parent, WNDPROC wndProc,
                               DLGPROC dlgProc, LPARAM param);
// Forgets every window, timer and queue (tests call it between cases).
CE_API void ResetForTests();

}  // namespace ce::window
