#include "DrawButton.h"

#include "PtrArray.h"

namespace talk {

CDrawButton::~CDrawButton() {
    if (m_owner) m_owner->Parts().Remove(this);
    HeapFree(m_caption);
}

void CDrawButton::SetText(const WCHAR* caption) {
    if (!caption) return;
    size_t n = 0;
    while (caption[n]) ++n;
    auto* copy = static_cast<WCHAR*>(HeapAllocZero((n + 1) * sizeof(WCHAR)));
    if (!copy) return;
    for (size_t i = 0; i < n; ++i) copy[i] = caption[i];
    HeapFree(m_caption);
    m_caption = copy;
}

const WCHAR* CDrawButton::GetText() { return m_caption ? m_caption : u""; }

int CDrawButton::HitTest(LPARAM pos) {
    if (!Enabled()) return 0;
    m_lastX = short(LOWORD(pos));
    m_lastY = short(HIWORD(pos));
    return Inside(m_lastX, m_lastY) ? 1 : 0;
}

int CDrawButton::HitTestCursor() {
    if (!Enabled() || !GetOwnerHwnd()) return 0;
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(GetOwnerHwnd(), &p);
    return Inside(p.x, p.y) ? 1 : 0;
}

void CDrawButton::Release() {
    Paint(nullptr);
    int before = m_state;
    m_state = kIdle;
    if (before == kClicked) Notify();
}

void CDrawButton::Press() { PaintPressed(nullptr); }

void CDrawButton::Paint(const WCHAR* caption) {
    if (caption) SetText(caption);
    PaintLook(m_caption, false);
}

void CDrawButton::PaintPressed(const WCHAR* caption) {
    if (caption) SetText(caption);
    PaintLook(m_caption, true);
}

void CDrawButton::PaintLook(const WCHAR* caption, bool pressed) {
    if (!Enabled() || !m_owner || !GetOwnerHwnd()) return;
    HWND h = GetOwnerHwnd();
    PaintRecord rec;
    HDC dc = m_owner->PrepareWindowDC(h, rec, 0);
    if (!dc) return;
    RECT rc = Rect();
    FillRectWithColor(dc, rc, 0x00290029);
    if (m_flags & kDecorated) DrawDecoration(dc, rc, m_style);
    if (!(m_flags & kFlat)) {
        m_owner->SelectPen(dc, 4, 1);
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, rc.left, rc.top, rc.right, rc.bottom);
        m_owner->ReleasePen(dc);
        if (!pressed) {
            m_owner->SelectPen(dc, 6, 1);
            Rectangle(dc, rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1);
            m_owner->ReleasePen(dc);
        } else {
            // The bevel of a pushed face: dark lines along the top and left.
            m_owner->DrawHLine(dc, rc.left + 1, rc.right - 1, rc.top + 1, 4);
            m_owner->DrawVLine(dc, rc.left + 1, rc.top + 1, rc.bottom - 1, 4);
            m_owner->DrawHLine(dc, rc.left + 2, rc.right - 1, rc.top + 2, 24);
            m_owner->DrawVLine(dc, rc.left + 2, rc.top + 2, rc.bottom - 1, 24);
            m_owner->DrawHLine(dc, rc.left + 1, rc.right - 1, rc.bottom - 2, 6);
            m_owner->DrawVLine(dc, rc.right - 2, rc.top + 1, rc.bottom - 1, 6);
        }
        SelectObject(dc, oldBrush);
    }
    if (caption && *caption) {
        RECT in = rc;
        InflateRect(&in, -1, -1);
        if (pressed) OffsetRect(&in, 2, 1);
        int oldMode = (m_flags & kDecorated) ? SetBkMode(dc, TRANSPARENT) : 0;
        DrawCaption(dc, in.left, in.top, in.right, in.bottom, caption);
        if (m_flags & kDecorated) SetBkMode(dc, oldMode);
    }
    m_owner->RestoreWindowDC(h, rec);
}

void CDrawButton::ClearFace() {
    if (!Enabled() || !m_owner || !GetOwnerHwnd()) return;
    PaintRecord rec;
    HDC dc = m_owner->PrepareWindowDC(GetOwnerHwnd(), rec, 0);
    if (!dc) return;
    RECT rc = Rect();
    InflateRect(&rc, -2, -2);
    FillRectWithColor(dc, rc, 0x00290029);
    if (m_flags & kDecorated) DrawDecoration(dc, rc, m_style);
    m_owner->RestoreWindowDC(GetOwnerHwnd(), rec);
}

void CDrawButton::PaintShadowCaption() {
    if (!Enabled() || !m_owner || !GetOwnerHwnd() || !m_caption) return;
    PaintRecord rec;
    HDC dc = m_owner->PrepareWindowDC(GetOwnerHwnd(), rec, TRANSPARENT);
    if (!dc) return;
    RECT rc = Rect();
    if (m_flags & kChecked) {
        RECT shadow = rc;
        OffsetRect(&shadow, 4, 4);
        m_owner->DrawTextInRect(dc, shadow, m_caption, 0x003D0006, DT_CENTER);
    }
    m_owner->DrawTextInRect(dc, rc, m_caption, m_colors, DT_CENTER);
    m_owner->RestoreWindowDC(GetOwnerHwnd(), rec);
}

void CDrawButton::Notify() {
    if (HWND h = GetOwnerHwnd()) SendMessage(h, WM_COMMAND, WPARAM(m_id), kPartCommand);
}

void CDrawButton::Create(const WCHAR* caption, int id, int x, int y, int width, int height, CWndBase* owner) {
    if (!owner || !owner->GetHwnd()) return;
    m_id = id;
    m_x = x, m_y = y, m_width = width, m_height = height;
    SetText(caption);
    m_owner = owner;
    SendMessage(owner->GetHwnd(), kMsgAddPart, WPARAM(owner->GetHwnd()), LPARAM(static_cast<CDrawPart*>(this)));
    Paint(nullptr);
}

int CDrawButton::OnMouseMessage(UINT msg, LPARAM pos) {
    switch (msg) {
        case WM_MOUSEMOVE:
            if (!Enabled() || m_state == kIdle) return 0;
            if (HitTest(pos)) {
                if (m_state != kInsideCaptured) {
                    Press();
                    m_state = kInsideCaptured;
                }
            } else if (m_state != kOutsideCaptured) {
                Release();
                m_state = kOutsideCaptured;
            }
            return 1;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (!Enabled() || (m_flags & kChecked) || !HitTest(pos)) return 0;
            if (HWND h = GetOwnerHwnd()) SetCapture(h);
            Press();
            m_state = kPressed;
            return 1;
        case WM_LBUTTONUP:
            if (!Enabled() || m_state == kIdle) return 0;
            ReleaseCapture();
            if (HitTest(pos)) m_state = kClicked;
            Release();
            return 1;
        default:
            return 0;
    }
}

void CDrawButton::Check() {
    m_flags |= kChecked;
    Paint(nullptr);
}

void CDrawButton::Uncheck() {
    m_flags &= ~uint32_t(kChecked);
    Paint(nullptr);
}

}  // namespace talk
