// Skinpack.dll: every bitmap of the user interface, given out by name.
#include "skinpack.h"

#include "skin_index.h"

namespace {

// Registers the embedded bitmaps under this library's own instance handle
// when the library loads, so that FindResource, LoadBitmap and the drawing
// library's loader find them by name.
struct SkinRegistration {
    SkinRegistration() {
        HINSTANCE self = CE_THIS_MODULE;
        for (size_t i = 0; i < skinpack::kSkinEntryCount; ++i) {
            const skinpack::SkinEntry& e = skinpack::kSkinEntries[i];
            ce::RegisterResource(self, RT_BITMAP, reinterpret_cast<LPCWSTR>(e.name), skinpack_blob + e.offset, e.size);
        }
    }
};
const SkinRegistration registration;

}  // namespace

CSkinpackApp::CSkinpackApp() { m_hInstance = CE_THIS_MODULE; }

CSkinpackApp theApp;

extern "C" {

HINSTANCE GetInstanceRes() { return theApp.m_hInstance; }

#if __has_include("window/ce_window.h")
HBITMAP GetBmp(CString& name) { return LoadBitmapW(theApp.m_hInstance, name.GetString()); }
// The library holds no icon resources, so every name answers null.
HICON GetIcon(CString& name) { return LoadIcon(theApp.m_hInstance, name.GetString()); }
#else
// Until the drawing layer is part of the platform there are no bitmap objects.
HBITMAP GetBmp(CString&) { return nullptr; }
HICON GetIcon(CString&) { return nullptr; }
#endif

}
