// The text-entry page that the keyword search and the user point editor
// share: a Zhuyin keyboard that composes one syllable and offers its
// characters from Bopokey's GWORDS, an English keyboard, and a key that hands
// the dialog's edit box over to the handwriting pad.
//
// The dialog holds one CSoftKeyboard and forwards to it: its initialisation
// (SetupKeyboard), its paint handler while the page is shown (Paint, on the
// dialog's own memory DC), pen presses and releases, the keys of its
// pre-translation step (OnKeyDown), EN_SETFOCUS and EN_UPDATE of the edit box
// (OnEditNotify) and WM_PAD_CANCELLED (OnPadCancelled). What the dialog must
// do itself (leave the page, search or save) comes back through
// ISoftKeyboardHost.
//
// Text reaches the edit box only as the user's edits: EM_REPLACESEL at the
// caret (kept at the end), WM_CLEAR for backspace, and the pad's WM_SETTEXT.
#pragma once

#include <memory>

#include "afx.h"
#include "keyboard_layout.h"

// What the handwriting pad posts to the dialog it was started from when the
// user cancels it (wParam and lParam both 9).
inline constexpr UINT WM_PAD_CANCELLED = 2023;

class ISoftKeyboardHost {
public:
    // The back key: the keyword search returns to its county page, the
    // editor closes.
    virtual void OnKeyboardBack() = 0;
    // The search key, which the editor shows as its save key.
    virtual void OnKeyboardSearch() = 0;
    // The pad went away without a result: a dialog that marks itself busy
    // while the pad covers it clears that mark here.
    virtual void OnKeyboardPadCancelled() {}

protected:
    ~ISoftKeyboardHost() = default;
};

// What differs between the dialogs that show the page.
struct SoftKeyboardStyle {
    const WCHAR* label;       // shown left of the edit box
    bool clickOnEveryPress;   // the click sound on every press, hit or not
    bool candidateKeysNeedCandidates;  // Zhuyin keys 47-54 take a press only while candidates exist
};

inline constexpr SoftKeyboardStyle kKeywordKeyboard{u"輸入關鍵字", false, true};
inline constexpr SoftKeyboardStyle kSelfPointKeyboard{u"最愛名稱", true, false};

class CSoftKeyboard {
public:
    CSoftKeyboard(ISoftKeyboardHost& host, const SoftKeyboardStyle& style);
    ~CSoftKeyboard();
    CSoftKeyboard(const CSoftKeyboard&) = delete;
    CSoftKeyboard& operator=(const CSoftKeyboard&) = delete;

    // Zhuyin mode, both highlights on key 0, composition and candidates
    // empty. The edit box is the dialog's one visible edit box.
    void SetupKeyboard(CWnd* dialog, CWnd* edit);

    // Composes the page on `memory` (a DC with a screen-sized bitmap
    // selected) and copies `paint` of it to `target`. Draws nothing while
    // the dialog is not the foreground window (the pad covers it).
    void Paint(CDC& target, CDC& memory, const RECT& paint);

    // Pen input in the dialog's client coordinates (the page is full screen).
    // A press that hits a key highlights it; the release then acts on it.
    void OnLButtonDown(CPoint point);
    void OnLButtonUp(CPoint point);

    // WM_KEYDOWN of the dialog's pre-translation step: the arrows, VK_RETURN
    // and the numeric keypad. True when the key was the page's; the dialog
    // then clears the key so that it never types into the edit box.
    bool OnKeyDown(UINT vk);

    // The action of the highlighted key of the current keyboard.
    void OnSoftKey();
    // Whether a hand-back from another program (the pad's WM_SETTEXT and
    // WM_PAD_CANCELLED) is taken: only from a pad this page started, while
    // it runs.
    bool AcceptsHandBackFrom(DWORD processId) const;
    // A pad this page started still runs.
    bool PadRunning() const;

    // The six cells of the current candidate page.
    void FillCandidates();
    // The caret to the end of the edit box's text.
    void MoveCaretToEnd();
    // EN_SETFOCUS and EN_UPDATE of the edit box move the caret to the end.
    void OnEditNotify(UINT code);
    // WM_PAD_CANCELLED: acts only on the pad's own (9, 9).
    LRESULT OnPadCancelled(WPARAM wp, LPARAM lp);

    // What the page shows, for the dialogs and their tests.
    bool IsZhuyinMode() const { return m_zhuyinMode == 1; }
    int HighlightedKey() const { return m_zhuyinMode ? m_zhuyinKey : m_englishKey; }
    CString Composition() const;
    const CString& Candidates() const { return m_candidates; }
    int CandidatePage() const { return m_candidatePage; }
    int CandidatePageCount() const { return m_candidatePageCount; }
    const WCHAR* CandidateCell(int i) const { return m_candidateCells[i]; }

private:
    enum Slot { kInitial, kMedial, kFinal, kTone, kSlots = 5 };

    void OnZhuyinKey(int key);
    void OnEnglishKey(int key);
    void LookUp();
    void StartHandwritingPad();
    void Insert(const WCHAR* text);
    void BackspaceEdit();
    void ClearComposition();
    void ClearCandidates();
    bool HasCandidates() const { return !m_candidates.IsEmpty(); }
    int HitTest(POINT p) const;
    void MoveHighlight(UINT vk);
    void Repaint();
    int& Highlight() { return m_zhuyinMode ? m_zhuyinKey : m_englishKey; }
    HBITMAP Picture();

    ISoftKeyboardHost& m_host;
    SoftKeyboardStyle m_style;
    HWND m_dialog = nullptr;
    HWND m_edit = nullptr;

    int m_zhuyinMode = 1;
    int m_zhuyinKey = 0;
    int m_englishKey = 0;
    // Initial, medial, final and tone, each one sign and its terminator;
    // the fifth slot stays empty.
    WCHAR m_signs[kSlots][3] = {};
    CString m_candidates;
    int m_candidatePageCount = 0;
    int m_candidatePage = 0;
    WCHAR m_candidateCells[softkbd::kCandidateCells][3] = {};
    bool m_pressed = false;

    HBITMAP m_pictures[2] = {};  // English, Zhuyin; fetched on first paint
    HFONT m_font = nullptr;

    // The pads this page started, for the display to ask from its own thread.
    struct PadProcesses;
    std::shared_ptr<PadProcesses> m_pads;
    HWND m_filtered = nullptr;  // the window whose hand-backs they decide
};
