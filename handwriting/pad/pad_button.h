// The owner-drawn picture button of the pad: up to four pictures (normal,
// pressed, focused, disabled) and a one-line caption drawn over them.
#pragma once

#include "afx.h"

// Owner-draw item states.
#ifndef ODS_SELECTED
#define ODS_SELECTED 0x0001
#define ODS_DISABLED 0x0004
#define ODS_FOCUS 0x0010
#endif

namespace penpad {

class CSizedBitmap : public CBitmap {
public:
    int m_width = 0;
    int m_height = 0;
};

enum { kCaptionMax = 41 };

class CPadButton : public CButton {
public:
    CPadButton() = default;
    ~CPadButton() override;

    // Loads the normal picture and each further non-zero id from the pad's
    // own resources; replaces what the button held. Returns 1.
    int SetBitmaps(UINT normal, UINT pressed = 0, UINT focused = 0, UINT disabled = 0);
    // Up to 41 characters are kept.
    void SetCaption(const WCHAR* text);
    const WCHAR* Caption() const { return m_caption; }
    // The owner-draw step (the pad window hands WM_DRAWITEM here).
    void DrawItem(const DRAWITEMSTRUCT* dis);

    CSizedBitmap* m_bitmaps[4] = {};  // normal, pressed, focused, disabled

private:
    void FreeBitmaps();
    WCHAR m_caption[kCaptionMax + 1] = {};
};

// The pictures of the pad (background 130, buttons 199-215), drawn once and
// registered as resources of the module that links the pad.
void RegisterPadPictures();
HINSTANCE PadResources();

}  // namespace penpad
