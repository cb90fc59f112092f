#include "pad_button.h"

#include <algorithm>

namespace penpad {

CPadButton::~CPadButton() { FreeBitmaps(); }

void CPadButton::FreeBitmaps() {
    for (auto*& b : m_bitmaps) {
        delete b;
        b = nullptr;
    }
}

int CPadButton::SetBitmaps(UINT normal, UINT pressed, UINT focused, UINT disabled) {
    FreeBitmaps();
    UINT ids[4] = {normal, pressed, focused, disabled};
    for (int i = 0; i < 4; ++i) {
        if (i > 0 && ids[i] == 0) continue;
        auto* b = new CSizedBitmap;
        HBITMAP h = ::LoadBitmap(PadResources(), MAKEINTRESOURCE(ids[i]));
        if (h) {
            b->Attach(h);
            BITMAP bm{};
            b->GetBitmap(&bm);
            b->m_width = bm.bmWidth;
            b->m_height = bm.bmHeight;
        }
        m_bitmaps[i] = b;
    }
    return 1;
}

void CPadButton::SetCaption(const WCHAR* text) {
    size_t n = 0;
    if (text)
        for (; n < kCaptionMax && text[n]; ++n) m_caption[n] = text[n];
    m_caption[n] = 0;
}

void CPadButton::DrawItem(const DRAWITEMSTRUCT* dis) {
    CDC* dc = CDC::FromHandle(dis->hDC);
    CRect rc;
    GetClientRect(&rc);
    auto usable = [](CSizedBitmap* b) { return b && b->GetSafeHandle(); };
    CSizedBitmap* pic = m_bitmaps[0];
    if ((dis->itemState & ODS_SELECTED) && usable(m_bitmaps[1])) {
        pic = m_bitmaps[1];
        rc.OffsetRect(1, 1);
    } else if ((dis->itemState & ODS_FOCUS) && usable(m_bitmaps[2])) {
        pic = m_bitmaps[2];
    } else if ((dis->itemState & ODS_DISABLED) || !IsWindowEnabled()) {
        if (usable(m_bitmaps[3])) pic = m_bitmaps[3];
    }
    if (usable(pic)) {
        CDC mem;
        mem.CreateCompatibleDC(dc);
        CBitmap* old = mem.SelectObject(pic);
        dc->BitBlt(0, 0, pic->m_width, pic->m_height, &mem, 0, 0, SRCCOPY);
        mem.SelectObject(old);
    }
    if (m_caption[0]) {
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(0, 0, 0));
        CFont* old = dc->SelectObject(GetFont());
        dc->DrawText(m_caption, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (old) dc->SelectObject(old);
    }
}

}  // namespace penpad
