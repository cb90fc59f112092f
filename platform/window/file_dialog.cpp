// The open-file dialog: a folder's files that match the filter, its
// subfolders to go into, a name box, OK and Cancel. The chosen device path
// goes into the caller's buffer only when it fits its stated size.
#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "../kernel/ce_file.h"
#include "ce_commctrl.h"

namespace {

// Runs a modal dialog over a FileDialog record on the caller's stack: GetOpenFileNameW fills in
// the starting folder and filter masks, and the dialog procedure finds the record again through
// the window's DWL_USER slot. Fill reads a folder into the list. A double click or OK leads to
// Enter or Accept, which go into a folder and refill, or store a path in result and end the
// dialog. The caller's path, offsets and title are written after the dialog has returned IDOK. The
// error code is one value for the whole process, reset at the start of each GetOpenFileNameW call.
std::atomic<DWORD> g_error{0};

struct FileDialog {
    OPENFILENAMEW* ofn = nullptr;
    std::u16string folder;             // device path, no trailing backslash ("" = the root)
    std::vector<std::u16string> masks;  // of the chosen filter
    std::vector<std::u16string> items;  // as listed: "..", "[name]" for folders, file names
    // Stays empty until Accept approves a path; GetOpenFileNameW treats an empty result as a
    // cancelled dialog.
    std::u16string result;
};

// Recursive wildcard match that ignores case: '?' takes exactly one character, '*' any run of
// them. "*.txt" against "A.TXT" first tries the star as empty, where '.' fails on 'A', then as
// "A", where the rest matches.
bool Match(const char16_t* p, const char16_t* s) {
    if (*p == 0) return *s == 0;
    if (*p == u'*') {
        for (;; ++s) {
            // Tried before the end-of-string test, so a star can also match nothing: "a*" accepts
            // "a".
            if (Match(p + 1, s)) return true;
            if (!*s) return false;
        }
    }
    if (!*s) return false;
    char16_t a = towlower(*p), b = towlower(*s);
    return (*p == u'?' || a == b) && Match(p + 1, s + 1);
}

bool Matches(const FileDialog& d, const std::u16string& name) {
    for (const auto& m : d.masks) {
        // "*.*" accepts names without a dot too, which Match would refuse because its pattern
        // holds a literal dot.
        if (m == u"*.*" || Match(m.c_str(), name.c_str())) return true;
    }
    // With no masks every file is listed. That happens without a filter, and also when the filter
    // index lies past the last pair.
    return d.masks.empty();
}

// The patterns of filter number index (from 1): "desc\0pat;pat\0...\0\0".
std::vector<std::u16string> MasksOf(LPCWSTR filter, DWORD index) {
    std::vector<std::u16string> out;
    if (!filter) return out;
    DWORD n = 1;
    for (const WCHAR* p = filter; *p; ++n) {
        const WCHAR* pat = p + wcslen(p) + 1;
        if (!*pat) break;
        // Index 0 is taken as the first filter.
        if (n == std::max<DWORD>(1, index)) {
            std::u16string all(pat);
            size_t start = 0;
            // "*.txt;*.doc" gives "*.txt" with the semicolon at 5, then restarts at 6 and takes
            // the rest. Empty pieces, as from ";;", are dropped.
            while (start <= all.size()) {
                size_t semi = all.find(u';', start);
                std::u16string one = all.substr(start, semi == std::u16string::npos ? std::u16string::npos : semi - start);
                if (!one.empty()) out.push_back(one);
                if (semi == std::u16string::npos) break;
                start = semi + 1;
            }
            return out;
        }
        p = pat + wcslen(pat) + 1;
    }
    return out;
}

// Rebuilds items and the list box together and in the same order. FileDialogProc uses the list
// box's selection index directly in items, so a sorted list box or an extra row would open the
// wrong entry.
void Fill(HWND dlg, FileDialog* d) {
    HWND list = GetDlgItem(dlg, IDC_OFN_LIST);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    d->items.clear();
    if (!d->folder.empty()) d->items.push_back(u"..");
    std::vector<std::u16string> folders, files;
    WIN32_FIND_DATAW fd;
    // For the root the folder is empty, so the pattern becomes "\*".
    HANDLE h = FindFirstFileW((d->folder + u"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::u16string n = fd.cFileName;
            if (n.empty() || n[0] == u'.' || (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) continue;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) folders.push_back(u"[" + n + u"]");
            else if (Matches(*d, n)) files.push_back(n);
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    // Folders and files are sorted apart, ignoring case, so that ".." stays first, then folders,
    // then files.
    auto byName = [](const std::u16string& a, const std::u16string& b) { return _wcsicmp(a.c_str(), b.c_str()) < 0; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    d->items.insert(d->items.end(), folders.begin(), folders.end());
    d->items.insert(d->items.end(), files.begin(), files.end());
    for (const auto& i : d->items) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(i.c_str()));
    SetDlgItemText(dlg, IDC_OFN_FOLDER, d->folder.empty() ? u"\\" : d->folder.c_str());
}

bool IsFolderItem(const std::u16string& s) { return s == u".." || (s.size() > 2 && s.front() == u'[' && s.back() == u']'); }

void Enter(HWND dlg, FileDialog* d, const std::u16string& item) {
    if (item == u"..") {
        size_t cut = d->folder.find_last_of(u'\\');
        // From "\A\B" the cut is at 2 and leaves "\A"; from "\A" it is at 0 and leaves the empty
        // string, the root.
        d->folder.resize(cut == std::u16string::npos ? 0 : cut);
    } else {
        d->folder += u"\\" + item.substr(1, item.size() - 2);
    }
    SetDlgItemText(dlg, IDC_OFN_NAME, u"");
    Fill(dlg, d);
}

// A name typed or picked: a plain name in the folder, or a device path from
// the root. Names that climb ("..") or hold other separators are refused.
bool PathOf(FileDialog* d, const std::u16string& typed, std::u16string* out) {
    if (typed.empty() || typed.find(u'/') != std::u16string::npos) return false;
    std::u16string p = typed[0] == u'\\' ? typed : d->folder + u"\\" + typed;
    // Starts past the leading backslash and checks every component. An empty one is refused, so
    // "\a\\b", a trailing backslash and a bare "\" all fail.
    size_t start = 1;
    while (start <= p.size()) {
        size_t next = p.find(u'\\', start);
        std::u16string part = p.substr(start, next == std::u16string::npos ? std::u16string::npos : next - start);
        if (part.empty() || part == u"." || part == u"..") return false;
        if (next == std::u16string::npos) break;
        start = next + 1;
    }
    size_t slash = p.find_last_of(u'\\');
    const WCHAR* ext = d->ofn->lpstrDefExt;
    // The dot is looked for from the last backslash on, so one in a folder name does not count:
    // "\v1.2\notes" with "txt" becomes "\v1.2\notes.txt". A default extension holding wildcards is
    // not added.
    if (ext && *ext && !wcschr(ext, u'*') && !wcschr(ext, u'?') && p.find(u'.', slash) == std::u16string::npos)
        p += u"." + std::u16string(ext);
    *out = p;
    return true;
}

// Decides what OK means for the text in the name box: enter a folder, warn and stay open, or
// finish. Each return before the end leaves the dialog running.
void Accept(HWND dlg, FileDialog* d) {
    WCHAR typed[MAX_PATH] = {};
    GetDlgItemText(dlg, IDC_OFN_NAME, typed, MAX_PATH);
    std::u16string t = typed;
    // Selecting a folder in the list puts "[name]" or ".." in the name box, so OK has to recognise
    // these before PathOf sees them.
    if (IsFolderItem(t)) {
        Enter(dlg, d, t);
        return;
    }
    std::u16string path;
    LPCWSTR title = d->ofn->lpstrTitle ? d->ofn->lpstrTitle : u"Open";
    if (!PathOf(d, t, &path)) {
        if (!t.empty()) MessageBox(dlg, (t + u"\nThe file name is not valid.").c_str(), title, MB_OK | MB_ICONWARNING);
        return;
    }
    // Asked after PathOf has added the default extension, so the checks below concern the final
    // name.
    DWORD attrs = GetFileAttributesW(path.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) {
        d->folder = path;
        SetDlgItemText(dlg, IDC_OFN_NAME, u"");
        Fill(dlg, d);
        return;
    }
    std::u16string folder = path.substr(0, path.find_last_of(u'\\'));
    // An empty folder is the root, which counts as present without asking the file system.
    DWORD folderAttrs = folder.empty() ? FILE_ATTRIBUTE_DIRECTORY : GetFileAttributesW(folder.c_str());
    bool folderThere = folderAttrs != INVALID_FILE_ATTRIBUTES && (folderAttrs & FILE_ATTRIBUTE_DIRECTORY);
    if ((d->ofn->Flags & OFN_PATHMUSTEXIST) && !folderThere) {
        MessageBox(dlg, (path + u"\nThe path does not exist.").c_str(), title, MB_OK | MB_ICONWARNING);
        return;
    }
    if ((d->ofn->Flags & OFN_FILEMUSTEXIST) && attrs == INVALID_FILE_ATTRIBUTES) {
        MessageBox(dlg, (path + u"\nFile not found.\nPlease verify the correct file name was given.").c_str(), title,
                   MB_OK | MB_ICONWARNING);
        return;
    }
    d->result = path;
    EndDialog(dlg, IDOK);
}

INT_PTR FileDialogProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto* d = reinterpret_cast<FileDialog*>(GetWindowLongPtr(h, DWL_USER));
    if (msg == WM_INITDIALOG) {
        SetWindowLongPtr(h, DWL_USER, lp);
        Fill(h, reinterpret_cast<FileDialog*>(lp));
        return TRUE;
    }
    // The slot is null until WM_INITDIALOG stores the record, so messages that come earlier fall
    // through here.
    if (!d || msg != WM_COMMAND) return FALSE;
    int id = LOWORD(wp), code = HIWORD(wp);
    if (id == IDOK) {
        Accept(h, d);
    } else if (id == IDCANCEL) {
        EndDialog(h, IDCANCEL);
    } else if (id == IDC_OFN_LIST) {
        int i = int(SendDlgItemMessage(h, IDC_OFN_LIST, LB_GETCURSEL, 0, 0));
        if (i < 0 || i >= int(d->items.size())) return TRUE;
        // A copy, not a reference: Enter calls Fill, which clears items while the name is still in
        // use.
        const std::u16string item = d->items[size_t(i)];
        if (code == LBN_DBLCLK) {
            if (IsFolderItem(item)) Enter(h, d, item);
            else {
                SetDlgItemText(h, IDC_OFN_NAME, item.c_str());
                Accept(h, d);
            }
        } else if (code == LBN_SELCHANGE) {
            SetDlgItemText(h, IDC_OFN_NAME, item.c_str());
        }
    }
    return TRUE;
}

// Picks the first source available: the initial directory, the folder of a device path already in
// the file buffer, or the folder of the running program. If the pick is not an existing folder,
// the dialog starts at the root.
std::u16string StartFolder(const OPENFILENAMEW* ofn) {
    std::u16string f;
    if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir) {
        f = ofn->lpstrInitialDir;
    } else if (ofn->lpstrFile && ofn->lpstrFile[0] == u'\\') {
        // The length is bounded by the buffer size, so a buffer without a terminator is not read
        // past its end.
        std::u16string given(ofn->lpstrFile, wcsnlen(ofn->lpstrFile, ofn->nMaxFile));
        f = given.substr(0, given.find_last_of(u'\\'));
    } else {
        WCHAR self[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        f = self;
        f.resize(std::min(f.size(), f.find_last_of(u'\\') == std::u16string::npos ? 0 : f.find_last_of(u'\\')));
    }
    while (!f.empty() && f.back() == u'\\') f.pop_back();
    DWORD a = f.empty() ? FILE_ATTRIBUTE_DIRECTORY : GetFileAttributesW(f.c_str());
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) f.clear();
    return f;
}

}  // namespace

extern "C" DWORD CommDlgExtendedError() { return g_error.load(); }

extern "C" BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) {
    g_error = 0;
    if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEW)) {
        g_error = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
        g_error = CDERR_INITIALIZATION;
        return FALSE;
    }
    FileDialog d;
    d.ofn = ofn;
    d.folder = StartFolder(ofn);
    d.masks = MasksOf(ofn->lpstrFilter, ofn->nFilterIndex);
    static const CE_DLGITEM items[] = {
        {u"STATIC", u"", WS_VISIBLE, 6, 4, 288, 18, IDC_OFN_FOLDER, 0},
        {u"LISTBOX", u"", WS_VISIBLE | WS_BORDER | WS_TABSTOP | LBS_NOTIFY, 6, 24, 288, 110, IDC_OFN_LIST, 0},
        {u"EDIT", u"", WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 6, 140, 288, 24, IDC_OFN_NAME, 0},
        {u"BUTTON", u"OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 134, 170, 76, 26, IDOK, 0},
        {u"BUTTON", u"Cancel", WS_VISIBLE | WS_TABSTOP, 218, 170, 76, 26, IDCANCEL, 0},
    };
    CE_DLGTEMPLATE tpl{0, ofn->lpstrTitle ? ofn->lpstrTitle : u"Open", DWORD(WS_POPUP | WS_CAPTION | DS_MODALFRAME),
                       90, 0, 300, 200, items, 5, 0};
    // The call is modal, so d and tpl on this stack outlive the dialog that points to them.
    INT_PTR r = DialogBoxIndirectParam(ofn->hInstance, &tpl, ofn->hwndOwner, FileDialogProc, reinterpret_cast<LPARAM>(&d));
    // Cancelling returns FALSE with the error still 0, which tells it apart from a failure.
    if (r != IDOK || d.result.empty()) return FALSE;
    size_t n = d.result.size();
    // The terminator needs room too: a path of 20 characters needs nMaxFile of at least 21.
    if (n + 1 > ofn->nMaxFile) {
        // The size the buffer would need goes into its first character.
        g_error = FNERR_BUFFERTOOSMALL;
        if (ofn->nMaxFile >= 1) ofn->lpstrFile[0] = WCHAR(std::min<size_t>(n + 1, 0xFFFF));
        return FALSE;
    }
    std::copy(d.result.begin(), d.result.end(), ofn->lpstrFile);
    ofn->lpstrFile[n] = 0;
    size_t slash = d.result.find_last_of(u'\\');
    size_t dot = d.result.find_last_of(u'.');
    ofn->nFileOffset = WORD(slash == std::u16string::npos ? 0 : slash + 1);
    // A dot before the file name belongs to a folder and gives 0. "\My\a.txt" has its last
    // backslash at 3 and dot at 5, so the name starts at 4 and the extension at 6.
    ofn->nFileExtension = WORD(dot == std::u16string::npos || dot < ofn->nFileOffset ? 0 : dot + 1);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle) {
        std::u16string title = d.result.substr(ofn->nFileOffset);
        // Unlike the path, a title that is too long is cut to fit, with one place kept for the
        // terminator.
        size_t m = std::min<size_t>(title.size(), ofn->nMaxFileTitle - 1);
        std::copy_n(title.begin(), m, ofn->lpstrFileTitle);
        ofn->lpstrFileTitle[m] = 0;
    }
    return TRUE;
}
