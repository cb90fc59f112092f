// The pad window: a full-screen child of the frame with a square writing
// area, the edit box of the text being written, ten candidate buttons, five
// function keys, OK and Cancel.
#pragma once

#include <cstdint>

#include "inkrec.h"
#include "pad_button.h"

namespace penpad {

enum : UINT {
    kIdOk = 1001,
    kIdCancel = 1002,
    kIdEdit = 1003,
    kIdCandidate0 = 1004,
    kIdKey0 = 10016,
    kIdRecognize = 32771,
    kIdClearPad = 32772,
    kTimerId = 168,
    kTimerMs = 200,
    WM_PAD_CANCELLED = 2023,
};

enum { kInkCells = 1024, kStrokeMax = 500, kTotalMax = 1024, kTextMax = 80, kEditLimit = 17 };

// What is being written: the stroke under the pen and the ink of the
// character so far, in the recogniser's layout (cell 0 the stroke count,
// then per stroke its point count and its x, y pairs).
struct InkState {
    int32_t stroke[kStrokeMax][2] = {};
    int16_t strokePoints = 0;
    int16_t totalPoints = 0;
    int16_t strokeCount = 0;
    int16_t ink[kInkCells] = {};
    int16_t writeIndex = 1;
    FA_Result result{};

    void Clear();
    // Starts a stroke at the point; false when no point may be kept.
    bool Begin(int x, int y);
    // Keeps the point when the limits allow it.
    bool Keep(int x, int y);
    // Appends the stroke to the ink: as many of its points as fit, with the
    // count of the points actually stored. A stroke with no room is dropped.
    void End();
};

InkState& TheInk();

class CWritePadWnd : public CWnd {
public:
    CWritePadWnd();
    ~CWritePadWnd() override;

    static const RECT kWriteRect, kEditRect, kOkRect, kCancelRect;

    BOOL Create(CWnd* parent, UINT id);

    int OnCreate(LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* /*dc*/) override { return TRUE; }
    void OnTimer(UINT_PTR id) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override { OnLButtonDown(flags, point); }
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnDrawItem(int id, LPDRAWITEMSTRUCT dis) override;
    BOOL OnCommand(WPARAM wp, LPARAM lp) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    void OnRecognize();
    void OnClearPad();
    void OnOk();
    void OnCancel();
    void OnCandidate(int index);
    void OnFunctionKey(int index);
    void UpdateOkPictures();

    int IdleCount() const { return m_idle; }
    CEdit& Edit() { return m_edit; }
    CPadButton& Candidate(int i) { return m_candidates[i]; }
    CPadButton& OkButton() { return m_ok; }
    CPadButton& OkEmptyButton() { return m_okEmpty; }

private:
    std::u16string EditText() const;
    void ScrollCaret() { m_edit.SendMessage(EM_SCROLLCARET); }
    void PlayButtonSound();

    CPadButton m_ok, m_okEmpty, m_cancel;
    CPadButton m_candidates[10];
    CPadButton m_keys[5];
    CEdit m_edit;
    int m_penDown = 0;
    int32_t m_keptX = 0, m_keptY = 0, m_drawnX = 0, m_drawnY = 0;
    int m_penWidth = 2;
    COLORREF m_penColor = RGB(0, 0, 0x80);
    CPen m_pen;
    CFont m_font;
    int16_t m_idle = 0;
};

}  // namespace penpad
