// Skinpack.dll: the bitmaps of the user interface, by name.
#pragma once

#include "afx.h"

// The library's application object. It holds the library's own instance
// handle; the program's application object stays the program's.
#if __has_include("mfc/afx_window.h")
class CSkinpackApp : public CWinApp {
public:
    CSkinpackApp();
};
#else
class CSkinpackApp {
public:
    CSkinpackApp();
    HINSTANCE m_hInstance = nullptr;
};
#endif

extern "C" {
// The instance handle under which every bitmap is registered.
CE_API HINSTANCE GetInstanceRes();
// A new bitmap of that name (any case), owned by the caller; null when absent.
CE_API HBITMAP GetBmp(CString& name);
// The library holds no icons: always null.
CE_API HICON GetIcon(CString& name);
}
