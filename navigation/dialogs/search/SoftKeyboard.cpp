/*
 * Draws an on-screen keyboard with a Zhuyin and an English layout and turns taps and hardware keys
 * into text for one edit box. Input first moves the highlight, and OnSoftKey then acts on the
 * highlighted key of the current layout. In Zhuyin mode the signs gather in slots until a tone or
 * the space key makes LookUp fetch candidate characters, which are shown in pages and inserted
 * when picked. SetupKeyboard has to run first, as it binds the dialog and the edit box. It also
 * limits messages from other programs to the handwriting pads started here.
 */
#include "SoftKeyboard.h"

#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ClickSound.h"
#include "display/ce_display.h"
#include "kernel/ce_path.h"
#include "gwords.h"
#include "skinpack.h"

using softkbd::KeyRect;

namespace {

constexpr COLORREF kHighlight = RGB(255, 0, 0);
// Used both as an index into m_pictures and as a truth value when m_zhuyinMode is tested, so
// kEnglish has to stay 0.
constexpr int kEnglish = 0, kZhuyin = 1;

RECT ToRect(const KeyRect& k) { return RECT{k.left, k.top, k.right, k.bottom}; }

// The right and bottom edges are outside, so a point on the border of two touching keys hits only
// one of them.
bool Inside(const KeyRect& k, POINT p) { return p.x >= k.left && p.x < k.right && p.y >= k.top && p.y < k.bottom; }

const KeyRect* KeysOf(int mode, int& count) {
    if (mode == kZhuyin) {
        count = softkbd::kZhuyinKeyCount;
        return softkbd::kZhuyinKeys.data();
    }
    count = softkbd::kEnglishKeyCount;
    return softkbd::kEnglishKeys.data();
}

// The rows of a keyboard as the arrows walk them: keys with the same top
// edge, top row first, each row from left to right.
std::vector<std::vector<int>> RowsOf(const KeyRect* keys, int count) {
    // An insertion sort in both directions. Keys share a row only when their top edges are exactly
    // equal; a difference of one pixel makes a new row.
    std::vector<std::vector<int>> rows;
    for (int k = 0; k < count; ++k) {
        auto row = rows.begin();
        while (row != rows.end() && keys[row->front()].top < keys[k].top) ++row;
        // Either the key lies below all rows so far, or it belongs between two of them; in both
        // cases the new row goes in where the search stopped.
        if (row == rows.end() || keys[row->front()].top != keys[k].top) row = rows.insert(row, std::vector<int>{});
        auto at = row->begin();
        while (at != row->end() && keys[*at].left < keys[k].left) ++at;
        row->insert(at, k);
    }
    return rows;
}

bool Overlap(const KeyRect& a, const KeyRect& b) { return a.left < b.right && b.left < a.right; }

// Which composition slot a sign key fills.
int SlotOf(int key) { return key < 21 ? 0 : key < 24 ? 1 : key < 37 ? 2 : 3; }

bool IsToneKey(int key) { return key >= 37 && key <= 40; }

}  // namespace

// The process handles of the pads started, kept so that a hand-back is taken
// only from one of them and only while it runs (a process id alone may name
// another program once the pad has gone).
struct CSoftKeyboard::PadProcesses {
    // Guards the list of started pads. The destructor does without it, since it runs only when the
    // last shared owner is gone.
    std::mutex lock;
    std::vector<std::pair<HANDLE, DWORD>> started;

    // A handle that cannot be queried counts as ended.
    static bool Running(HANDLE h) {
        DWORD code = 0;
        return GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
    }
    // Both tests are needed: the id names the sender, and the handle shows that this very process
    // is still alive.
    bool Accepts(DWORD pid) {
        std::lock_guard<std::mutex> l(lock);
        for (const auto& p : started)
            if (p.second == pid && Running(p.first)) return true;
        return false;
    }
    bool AnyRunning() {
        std::lock_guard<std::mutex> l(lock);
        for (const auto& p : started)
            if (Running(p.first)) return true;
        return false;
    }
    // Takes over the handle, which is closed here once its process has ended, or in the
    // destructor.
    void Add(HANDLE h) {
        std::lock_guard<std::mutex> l(lock);
        // A second start of the pad only brings the first forward and ends:
        // the first may still hand back, so only ended ones go.
        for (auto it = started.begin(); it != started.end();)
            if (!Running(it->first)) {
                CloseHandle(it->first);
                it = started.erase(it);
            } else {
                ++it;
            }
        started.emplace_back(h, GetProcessId(h));
    }
    ~PadProcesses() {
        for (const auto& p : started) CloseHandle(p.first);
    }
};

// The pad list is shared because the sender filter holds it too and may outlast a single call into
// the keyboard.
CSoftKeyboard::CSoftKeyboard(ISoftKeyboardHost& host, const SoftKeyboardStyle& style)
    : m_host(host), m_style(style), m_pads(std::make_shared<PadProcesses>()) {}

CSoftKeyboard::~CSoftKeyboard() {
    // Removed first, so the dialog is not left with a filter that belongs to a keyboard already
    // gone.
    if (m_filtered) ce::display::SetRemoteSenderFilter(m_filtered, nullptr);
    // The pictures from Picture and the font from Paint are kept for reuse between paints and
    // belong to this object.
    for (HBITMAP& b : m_pictures)
        if (b) ::DeleteObject(b);
    if (m_font) ::DeleteObject(m_font);
}

bool CSoftKeyboard::AcceptsHandBackFrom(DWORD processId) const { return m_pads->Accepts(processId); }

bool CSoftKeyboard::PadRunning() const { return m_pads->AnyRunning(); }

// Can be called again for another dialog: the old filter is taken off before the new one goes on.
// Either argument may be null, and the methods that use the handles test them first.
void CSoftKeyboard::SetupKeyboard(CWnd* dialog, CWnd* edit) {
    m_dialog = dialog ? dialog->GetSafeHwnd() : nullptr;
    m_edit = edit ? edit->GetSafeHwnd() : nullptr;
    // Other programs reach the dialog's edit box and the dialog itself only
    // as the pad it started.
    if (m_filtered) ce::display::SetRemoteSenderFilter(m_filtered, nullptr);
    m_filtered = m_dialog;
    if (m_filtered)
        ce::display::SetRemoteSenderFilter(m_filtered,
                                           [pads = m_pads](DWORD pid) { return pads->Accepts(pid); });
    m_zhuyinMode = kZhuyin;
    m_zhuyinKey = 0;
    m_englishKey = 0;
    m_pressed = false;
    ClearComposition();
    ClearCandidates();
}

CString CSoftKeyboard::Composition() const {
    CString text;
    // An empty slot adds nothing, so the signs join in slot order whatever order they were typed
    // in.
    for (int s = kInitial; s <= kTone; ++s) text += m_signs[s];
    text.TrimRight(u' ');
    text.TrimLeft(u' ');
    return text;
}

void CSoftKeyboard::ClearComposition() { std::memset(m_signs, 0, sizeof m_signs); }

void CSoftKeyboard::ClearCandidates() {
    m_candidates.Empty();
    m_candidatePageCount = 0;
    m_candidatePage = 0;
    std::memset(m_candidateCells, 0, sizeof m_candidateCells);
}

void CSoftKeyboard::FillCandidates() {
    // Cells past the last character stay empty, which is how Paint and OnZhuyinKey know them.
    // Clearing both characters also supplies the terminator after the single one set below.
    std::memset(m_candidateCells, 0, sizeof m_candidateCells);
    for (int i = 0; i < softkbd::kCandidateCells; ++i) {
        int at = softkbd::kCandidateCells * m_candidatePage + i;
        if (at >= m_candidates.GetLength()) break;
        m_candidateCells[i][0] = m_candidates[at];
    }
}

void CSoftKeyboard::Repaint() {
    if (m_dialog) ::InvalidateRect(m_dialog, nullptr, FALSE);
}

// ---- painting -------------------------------------------------------------------

HBITMAP CSoftKeyboard::Picture() {
    // Loaded at the first use of each layout. A failed load leaves the entry null, so the next
    // paint tries again.
    HBITMAP& picture = m_pictures[m_zhuyinMode ? kZhuyin : kEnglish];
    if (!picture) {
        CString name(m_zhuyinMode ? u"IDB_PHONETIC" : u"IDB_ENGLISH");
        picture = GetBmp(name);
    }
    return picture;
}

void CSoftKeyboard::Paint(CDC& target, CDC& memory, const RECT& paint) {
    // Paints nothing while another window is in front of the dialog.
    if (!m_dialog || ::GetForegroundWindow() != m_dialog) return;
    if (HBITMAP picture = Picture()) {
        BITMAP bm{};
        ::GetObject(picture, sizeof bm, &bm);
        HDC src = ::CreateCompatibleDC(memory);
        HGDIOBJ old = ::SelectObject(src, picture);
        ::BitBlt(memory, 0, 0, bm.bmWidth, bm.bmHeight, src, 0, 0, SRCCOPY);
        ::SelectObject(src, old);
        ::DeleteDC(src);
    }
    if (!m_font) m_font = ::CreateFont(24, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, u"Tahoma");
    HGDIOBJ oldFont = ::SelectObject(memory, m_font);
    ::SetBkMode(memory, TRANSPARENT);
    ::SetTextColor(memory, RGB(0, 0, 0));

    RECT label = ToRect(softkbd::kLabelRect);
    ::DrawText(memory, m_style.label, -1, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);

    int count = 0;
    const KeyRect* keys = KeysOf(m_zhuyinMode, count);
    if (m_zhuyinMode) {
        RECT composition = ToRect(softkbd::kCompositionRect);
        CString text;
        // Taken slot by slot and not from Composition(), which would trim spaces at the ends.
        for (int s = kInitial; s <= kTone; ++s) text += m_signs[s];
        ::DrawText(memory, text, -1, &composition, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        // Candidates are drawn into the rectangles of their own keys, so cell i is picked by key
        // kZhuyinFirstCandidate + i.
        if (HasCandidates()) {
            for (int i = 0; i < softkbd::kCandidateCells; ++i) {
                if (!m_candidateCells[i][0]) continue;
                RECT cell = ToRect(keys[softkbd::kZhuyinFirstCandidate + i]);
                ::DrawText(memory, m_candidateCells[i], -1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            }
        }
    }
    ::SelectObject(memory, oldFont);

    // The frame goes on last, so no text covers it.
    int key = HighlightedKey();
    // Guards the table access when no valid key is highlighted.
    if (key >= 0 && key < count) {
        HBRUSH red = ::CreateSolidBrush(kHighlight);
        // Two one-pixel frames, inset by 1 and 2, make a border two pixels thick that stays inside
        // the key.
        for (int inset = 1; inset <= 2; ++inset) {
            RECT frame = ToRect(keys[key]);
            ::InflateRect(&frame, -inset, -inset);
            ::FrameRect(memory, &frame, red);
        }
        ::DeleteObject(red);
    }
    ::BitBlt(target, paint.left, paint.top, paint.right - paint.left, paint.bottom - paint.top, memory, paint.left,
             paint.top, SRCCOPY);
}

// ---- input ---------------------------------------------------------------------------

int CSoftKeyboard::HitTest(POINT p) const {
    int count = 0;
    const KeyRect* keys = KeysOf(m_zhuyinMode, count);
    for (int k = 0; k < count; ++k) {
        // With this style the paging keys and the candidate cells cannot be hit while there is
        // nothing to choose from.
        if (m_zhuyinMode && m_style.candidateKeysNeedCandidates && k >= softkbd::kZhuyinPageBack && !HasCandidates())
            continue;
        if (Inside(keys[k], p)) return k;
    }
    return -1;
}

void CSoftKeyboard::OnLButtonDown(CPoint point) {
    if (m_style.clickOnEveryPress) PlayClickSound();
    int key = HitTest(POINT{point.x, point.y});
    if (key < 0) return;
    // Highlight() refers to the highlighted key of the current layout, so each layout keeps its
    // own position.
    Highlight() = key;
    m_pressed = true;
    Repaint();
}

void CSoftKeyboard::OnLButtonUp(CPoint) {
    // Only a press that hit a key acts, so a tap beside the keys does not
    // repeat the key that happens to be highlighted.
    if (!m_pressed) return;
    // Cleared before the action, which may call the host and end the dialog. The key pressed is
    // the one that acts, wherever the finger is lifted.
    m_pressed = false;
    OnSoftKey();
}

// Returns true when the key is used up here; the caller keeps the others.
bool CSoftKeyboard::OnKeyDown(UINT vk) {
    switch (vk) {
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            PlayClickSound();
            MoveHighlight(vk);
            Repaint();
            return true;
        case VK_RETURN:
            PlayClickSound();
            OnSoftKey();
            return true;
        default:
            break;
    }
    // Digits go to whichever window has the focus, not to the bound edit box: VK_NUMPAD7 types "7"
    // there.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
        PlayClickSound();
        WCHAR digit[2] = {static_cast<WCHAR>(u'0' + (vk - VK_NUMPAD0)), 0};
        if (HWND focus = ::GetFocus()) ::SendMessage(focus, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(digit));
        return true;
    }
    return false;
}

void CSoftKeyboard::MoveHighlight(UINT vk) {
    int count = 0;
    const KeyRect* keys = KeysOf(m_zhuyinMode, count);
    std::vector<std::vector<int>> rows = RowsOf(keys, count);
    int& current = Highlight();
    int row = 0, at = 0;
    // Finds the highlighted key in the row grid; if it is not there, the walk starts from the
    // first key of the top row.
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int i = 0; i < static_cast<int>(rows[size_t(r)].size()); ++i)
            if (rows[size_t(r)][size_t(i)] == current) row = r, at = i;
    const std::vector<int>& here = rows[size_t(row)];
    int n = static_cast<int>(here.size());
    if (vk == VK_LEFT || vk == VK_RIGHT) {
        // Wraps within the row. Adding n - 1 is a step left without going negative: from position
        // 0 of ten keys, (0 + 9) % 10 = 9.
        current = here[size_t((at + (vk == VK_LEFT ? n - 1 : 1)) % n)];
        return;
    }
    int rowCount = static_cast<int>(rows.size());
    int step = vk == VK_UP ? rowCount - 1 : 1;
    // Goes through the other rows, wrapping at top and bottom, and takes the leftmost key that
    // overlaps the current one horizontally. Rows without such a key are skipped, and if none has
    // one the highlight stays.
    for (int r = (row + step) % rowCount; r != row; r = (r + step) % rowCount)
        for (int k : rows[size_t(r)])
            if (Overlap(keys[k], keys[current])) {
                current = k;
                return;
            }
}

// ---- key actions ------------------------------------------------------------------------

void CSoftKeyboard::OnSoftKey() {
    if (m_zhuyinMode)
        OnZhuyinKey(m_zhuyinKey);
    else
        OnEnglishKey(m_englishKey);
}

void CSoftKeyboard::OnZhuyinKey(int key) {
    using namespace softkbd;
    // A candidate key picks a character only while candidates are shown; an empty cell just
    // repaints.
    if (key >= kZhuyinFirstCandidate && HasCandidates()) {
        const WCHAR* cell = m_candidateCells[key - kZhuyinFirstCandidate];
        if (cell[0]) {
            // Inserted before the clearing below, because cell points into the array that
            // ClearCandidates wipes.
            Insert(cell);
            ClearComposition();
            ClearCandidates();
            m_zhuyinKey = 0;
        }
        Repaint();
        return;
    }
    // Any key other than the two paging keys gives up the candidates on show. LookUp relies on
    // this, as it does not empty the old list itself.
    if (key != kZhuyinPageBack && key != kZhuyinPageForward) ClearCandidates();

    if (key < kZhuyinBack) {
        // A new sign drops an earlier tone; if the key is itself a tone, the next lines set it
        // again. A second sign for the same slot replaces the first: key 20 goes to slot 0, 21 to
        // slot 1, 24 to slot 2 and 37 to slot 3.
        m_signs[kTone][0] = 0;
        m_signs[SlotOf(key)][0] = kZhuyinSigns[key];
        m_signs[SlotOf(key)][1] = 0;
    } else if (key == kZhuyinBack) {
        m_host.OnKeyboardBack();
    } else if (key == kZhuyinSearch) {
        m_host.OnKeyboardSearch();
    } else if (key == kZhuyinHandwriting) {
        StartHandwritingPad();
    } else if (key == kZhuyinSwitch) {
        // The unfinished syllable is dropped, so the Zhuyin layout starts empty when it comes
        // back.
        ClearComposition();
        m_zhuyinMode = kEnglish;
    } else if ((key == kZhuyinPageBack || key == kZhuyinPageForward) && HasCandidates()) {
        // The last page is the last one with characters on it.
        if (key == kZhuyinPageBack && m_candidatePage > 0) --m_candidatePage;
        if (key == kZhuyinPageForward && m_candidatePage + 1 < m_candidatePageCount) ++m_candidatePage;
        FillCandidates();
    } else if (key == kZhuyinBackspace) {
        // Takes back the last filled slot, from the tone towards the initial. Only with no sign
        // left does the key delete from the edit box.
        int slot = kTone;
        while (slot >= kInitial && !m_signs[slot][0]) --slot;
        if (slot >= kInitial)
            m_signs[slot][0] = 0;
        else
            BackspaceEdit();
    }

    // A tone with nothing before it is the mark itself.
    if (m_signs[kTone][0] && !m_signs[kInitial][0] && !m_signs[kMedial][0] && !m_signs[kFinal][0]) {
        Insert(m_signs[kTone]);
        // Emptied after the insert; otherwise the same mark would also start the next syllable.
        m_signs[kTone][0] = 0;
        Repaint();
        return;
    }
    if (key == kZhuyinFirstToneSpace) {
        // The key has two meanings: a plain space with no signs waiting, or the end of a syllable
        // that has no tone mark.
        if (Composition().IsEmpty())
            Insert(u" ");
        else
            LookUp();
        Repaint();
        return;
    }
    // A tone completes the syllable, so the search starts without a further key.
    if (IsToneKey(key)) LookUp();
    Repaint();
}

void CSoftKeyboard::LookUp() {
    CString text = Composition();
    {
        GWORDS words;
        // The signs are fed in one at a time and feeding stops at the first one refused; the
        // candidates then stay empty.
        bool accepted = !text.IsEmpty();
        for (int i = 0; i < text.GetLength() && accepted; ++i) accepted = words.InputSign(text[i]);
        if (accepted) m_candidates = words.GetWords();
        words.Reset();
    }
    // A refused syllable is dropped with the rest.
    ClearComposition();
    int length = m_candidates.GetLength();
    m_candidatePage = 0;
    if (length == 0) {
        m_candidatePageCount = 0;
        return;
    }
    // Rounds up, so one character beyond a full page adds another page.
    m_candidatePageCount = length / softkbd::kCandidateCells + (length % softkbd::kCandidateCells ? 1 : 0);
    // Moves the highlight to the first candidate, so that Enter picks it straight away.
    m_zhuyinKey = softkbd::kZhuyinFirstCandidate;
    FillCandidates();
}

void CSoftKeyboard::OnEnglishKey(int key) {
    using namespace softkbd;
    // The keys before kEnglishBack are the character keys, and the key number is also the index
    // into kEnglishChars.
    if (key < kEnglishBack) {
        WCHAR ch[2] = {kEnglishChars[key], 0};
        Insert(ch);
    } else if (key == kEnglishBack) {
        m_host.OnKeyboardBack();
    } else if (key == kEnglishSearch) {
        m_host.OnKeyboardSearch();
    } else if (key == kEnglishBackspace) {
        BackspaceEdit();
    } else if (key == kEnglishHandwriting) {
        StartHandwritingPad();
    } else if (key == kEnglishSpace) {
        Insert(u" ");
    } else if (key == kEnglishSwitch) {
        m_zhuyinMode = kZhuyin;
    }
    Repaint();
}

// ---- the edit box ---------------------------------------------------------------------------

void CSoftKeyboard::Insert(const WCHAR* text) {
    // Replaces the selection if there is one, else inserts at the caret. The 0 keeps the change
    // out of the edit box's undo.
    if (m_edit) ::SendMessage(m_edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text));
}

void CSoftKeyboard::BackspaceEdit() {
    if (!m_edit || ::GetWindowTextLength(m_edit) == 0) return;
    DWORD start = 0, end = 0;
    ::SendMessage(m_edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // WM_CLEAR removes only a selection, so a bare caret first selects the character before it:
    // caret 3 becomes the range 2 to 3. An existing selection is deleted as it is, and at position
    // 0 nothing happens.
    if (start == end && start != 0) {
        ::SendMessage(m_edit, EM_SETSEL, start - 1, static_cast<LPARAM>(start));
        ::SendMessage(m_edit, EM_SCROLLCARET, 0, 0);
    }
    ::SendMessage(m_edit, WM_CLEAR, 0, 0);
}

void CSoftKeyboard::MoveCaretToEnd() {
    if (!m_edit) return;
    int n = ::GetWindowTextLength(m_edit);
    if (n <= 0) return;
    // One past the end: the edit box clamps it to the end.
    ::SendMessage(m_edit, EM_SETSEL, static_cast<WPARAM>(n + 1), n + 1);
    ::SendMessage(m_edit, EM_SCROLLCARET, 0, 0);
}

void CSoftKeyboard::OnEditNotify(UINT code) {
    // EN_UPDATE comes with each change of the text, so the caret returns to the end and typing
    // always appends.
    if (code == EN_SETFOCUS || code == EN_UPDATE) MoveCaretToEnd();
}

// ---- the handwriting pad ---------------------------------------------------------------------

LRESULT CSoftKeyboard::OnPadCancelled(WPARAM wp, LPARAM lp) {
    // Only the exact pair 9, 9 counts as the message from the pad; other values are ignored.
    if (wp != 9 || lp != 9) return 0;
    MoveCaretToEnd();
    m_host.OnKeyboardPadCancelled();
    Repaint();
    return 0;
}

void CSoftKeyboard::StartHandwritingPad() {
    if (m_edit) ::SetFocus(m_edit);
    // The pad is another program and meets this one only on a display that
    // shows both; the headless screen has no room for it.
    if (std::strcmp(ce::display::Current().Name(), "headless") == 0) {
        ce::DebugLog("handwriting pad not started: the headless display shows no other program's window");
        return;
    }
    // The pad lives beside the running program; the path comes from our own
    // module name only. A name cut short by the buffer would name some other
    // file, so nothing starts then.
    WCHAR module[MAX_PATH + 1] = {};
    DWORD n = GetModuleFileName(nullptr, module, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH) return;
    std::u16string path(module, n);
    size_t cut = path.rfind(u'\\');
    // Swaps the program's file name for the pad's: "\Navi\App.exe" gives "\Navi\Penpad.exe". With
    // no backslash in the name the pad is looked for in the root.
    path = (cut == std::u16string::npos ? std::u16string() : path.substr(0, cut)) + u"\\Penpad.exe";

    // The shell opens a file that is not a program with whatever the host
    // opens that kind of file with; the pad is only ever a program.
    std::string host;
    // HostPath has to succeed first, as it fills the host path that access then tests for being
    // executable.
    if (!ce::HostPath(std::u16string_view(path), host) || access(host.c_str(), X_OK) != 0) {
        ce::DebugLog("handwriting pad not started: %s cannot be run (no such program)", ce::ToUtf8(path).c_str());
        return;
    }

    SHELLEXECUTEINFO sei{};
    sei.cbSize = sizeof sei;
    // Without this flag hProcess is not returned, and the pad could not be recognised when it
    // hands back.
    sei.fMask = SEE_MASK_NOCLOSEPROCESS;
    sei.hwnd = m_dialog;
    sei.lpVerb = u"open";
    sei.lpFile = path.c_str();
    sei.nShow = SW_SHOW;
    sei.hInstApp = AfxGetInstanceHandle();
    // The pad answers by window messages; a pad that is not there leaves
    // the page as it was.
    if (!ShellExecuteEx(&sei) || !sei.hProcess) {
        ce::DebugLog("handwriting pad not started: %s cannot be run (error %u)", ce::ToUtf8(path).c_str(),
                     unsigned(GetLastError()));
        return;
    }
    // Kept, not waited on: the hand-back is taken only from this process.
    m_pads->Add(sei.hProcess);
}
