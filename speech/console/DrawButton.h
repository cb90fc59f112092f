// The owner-drawn push button of the console's windows: a part of its
// owner window (no window of its own) that takes the owner's pointer
// messages first and sends the owner a part command on a click.
#pragma once

#include "WndBase.h"

namespace talk {

class CDrawButton : public CDrawPart {
public:
    enum State { kIdle = 0, kPressed = 1, kInsideCaptured = 2, kOutsideCaptured = 3, kClicked = 4 };
    enum Flags : uint32_t { kChecked = 1, kEnabled = 2, kFlat = 4, kDecorated = 32 };

    CDrawButton() : CDrawButton(kEnabled) {}
    explicit CDrawButton(uint32_t flags) : m_flags(flags) {}
    ~CDrawButton() override;
    CDrawButton(const CDrawButton&) = delete;
    CDrawButton& operator=(const CDrawButton&) = delete;

    virtual void SetText(const WCHAR* caption);                    // 1
    virtual const WCHAR* GetText();                                // 2
    virtual int HitTest(LPARAM pos);                               // 3
    virtual int HitTestCursor();                                   // 4
    virtual void Release();                                        // 5
    virtual void Press();                                          // 6
    void Paint(const WCHAR* caption) override;                     // 7
    virtual void PaintPressed(const WCHAR* caption);               // 8
    virtual void Notify();                                         // 9
    virtual void DrawCaption(HDC, int, int, int, int, const WCHAR*) {}  // 10: a plain button shows no caption

    void Create(const WCHAR* caption, int id, int x, int y, int width, int height, CWndBase* owner);
    void Create(const WCHAR* caption, int id, int x, int y, CWndBase* owner) {
        Create(caption, id, x, y, 100, 25, owner);
    }
    int OnMouseMessage(UINT msg, LPARAM pos) override;
    HWND GetOwnerHwnd() override { return m_owner ? m_owner->GetHwnd() : nullptr; }
    void Check();
    void Uncheck();
    void ClearFace();
    void PaintShadowCaption();
    int GetState() const { return m_state; }
    RECT Rect() const { return RECT{m_x, m_y, m_x + m_width, m_y + m_height}; }

    int m_style = 2;  // of the decoration painter
    CWndBase* m_owner = nullptr;
    int m_state = kIdle;
    int m_id = 0;
    uint32_t m_flags;
    DWORD m_colors = 0x00290004;
    int m_x = 0, m_y = 0, m_width = 0, m_height = 0;
    int m_lastX = 0, m_lastY = 0;
    WCHAR* m_caption = nullptr;

private:
    bool Enabled() const { return (m_flags & kEnabled) != 0; }
    bool Inside(int x, int y) const { return x >= m_x && x < m_x + m_width && y >= m_y && y < m_y + m_height; }
    void PaintLook(const WCHAR* caption, bool pressed);
};

}  // namespace talk
