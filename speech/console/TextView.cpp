#include "TextView.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "ConsoleMessage.h"
#include "StrUtil.h"
#include "base/ce_text.h"
#include "kernel/ce_system.h"

namespace talk {
namespace {

size_t Len(const WCHAR* s) { return s ? WStrLen(s) : 0; }

// Copies at most size - 1 characters and terminates.
void CopyBounded(WCHAR* dst, size_t size, const WCHAR* src) {
    size_t n = std::min(Len(src), size - 1);
    std::memcpy(dst, src, n * sizeof(WCHAR));
    dst[n] = 0;
}

constexpr WCHAR kLineEnd[] = u"\r\n";

bool SameHostFile(const std::string& a, const std::string& b) {
    struct stat x, y;
    if (a == b) return true;
    return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

}  // namespace

// ---- the console window ---------------------------------------------------------
CTextViewWnd::CTextViewWnd() = default;

int CTextViewWnd::Create(CWndBase* parent, int controlId, int topmost) {
    int r = CWndBase::Create(parent, controlId, topmost);
    if (r && GetCellHeight() > 0) {
        RECT rc;
        GetClientRect(&rc);
        int rows = std::max(1, int(rc.bottom - rc.top) / GetCellHeight());
        m_lines.Free();
        m_lines.Reserve(rows + 10, 0);
    }
    if (r) m_shown = 1;
    return r;
}

void CTextViewWnd::OnDestroy() {
    CWndBase::OnDestroy();
    m_lines.Free();
    m_shown = 0;
}

void CTextViewWnd::DrawFrame() {
    DrawWindowFrame(m_hwnd, 0x00180018);
    m_lines.SetCount(0);
}

LineRecord CTextViewWnd::LineAt(int i) {
    LineRecord r{};
    m_lines.GetAt(i, &r);
    return r;
}

void CTextViewWnd::StoreLine(int row, const WCHAR* text, size_t n) {
    if (!m_lines.HasBlock()) return;
    if (m_lines.GetCount() >= m_lines.GetCapacity()) m_lines.SetCount(0);
    LineRecord rec{};
    rec.row = row;
    n = std::min(n, size_t(kLineTextChars - 1));
    std::memcpy(rec.text, text, n * sizeof(WCHAR));
    m_lines.Push(&rec);
}

void CTextViewWnd::OnPaint(HDC) {
    // A repaint draws the stored lines again without storing them twice.
    int n = m_lines.GetCount();
    if (!n || !m_hwnd) return;
    PaintRecord rec;
    HDC dc = PrepareWindowDC(m_hwnd, rec, 0);
    if (!dc) return;
    RECT client;
    GetClientRect(&client);
    for (int i = 0; i < n; ++i) {
        LineRecord r = LineAt(i);
        if (!r.text[0]) continue;
        RECT rc{10, GetCellHeight() * r.row, client.right, GetCellHeight() * (r.row + 1)};
        DrawTextInRect(dc, rc, r.text, m_colors, 0);
    }
    RestoreWindowDC(m_hwnd, rec);
}

void CTextViewWnd::Print(const WCHAR* text, DWORD colors) {
    if (!m_hwnd || !m_shown) return;
    if (!text) text = ConsoleMessage();
    DWORD saved = m_colors;
    if (colors != DWORD(-1)) m_colors = colors;
    int capacity = m_lines.GetCapacity();
    const WCHAR* p = text;
    for (;;) {
        const WCHAR* lf = p;
        while (*lf && *lf != u'\n') ++lf;
        size_t n = size_t(lf - p);
        if (n > 0) {
            if (m_row >= capacity - 1) {
                m_row = 0;
                DrawFrame();
                InvalidateRect(m_hwnd, nullptr, TRUE);
                UpdateWindow(m_hwnd);
            }
            std::u16string piece(p, n);
            PaintRecord rec;
            if (HDC dc = PrepareWindowDC(m_hwnd, rec, 0)) {
                RECT client;
                GetClientRect(&client);
                RECT rc{10, GetCellHeight() * m_row, client.right, GetCellHeight() * (m_row + 1)};
                DrawTextInRect(dc, rc, piece.c_str(), m_colors, 0);
                RestoreWindowDC(m_hwnd, rec);
            }
            if (m_row < capacity) StoreLine(m_row, p, n);
        }
        if (!*lf) break;
        ++m_row;
        if (m_row < capacity) StoreLine(m_row, u" ", 1);
        p = lf + 1;
    }
    m_colors = saved;
}

void CTextViewWnd::PrintAt(int row, const WCHAR* text, DWORD colors) {
    m_row = row;
    Print(text, colors);
}

void CTextViewWnd::LinkTo(CTextViewWnd* other, int topmost) {
    if (!other || !other->m_hwnd) return;
    AttachOrCreate(other->m_hwnd, topmost);
    m_shown = 1;
    if (m_lines.GetCapacity() == 0) m_lines.Reserve(std::max(1, other->m_lines.GetCapacity()), 0);
    m_row = other->m_row;
}

void CTextViewWnd::PrintLastError() {
    ConsoleMessage()[0] = 0;
    FormatLastError();
    Print(nullptr);
}

void CTextViewWnd::Finish(const WCHAR* text, int autoClose, int ms) {
    if (text) Print(text);
    else if (m_row < m_lines.GetCapacity() - 1) Print(u"\n\nThe End.");
    DoModal(0, autoClose ? ms : -1);
}

void CTextViewWnd::SetCommandLine(const WCHAR* text) {
    CopyBounded(m_commandLine, kCommandChars, WStrSkipBlanks(text ? text : u""));
}

int CTextViewWnd::RunHelpCommand(const WCHAR* commandLine) {
    SetCommandLine(commandLine);
    bool help = m_commandLine[0] == u'?' || HasOption(u'h') || HasOption(u'?');
    if (!help) return 0;
    Create(nullptr, 1, 0);
    PrintUsage();
    Print(u"\n");
    DoModal(0, 60000);
    return 1;
}

int CTextViewWnd::HasOption(WCHAR letter) const {
    for (const WCHAR* p = m_commandLine; *p; ++p)
        if (p[0] == u'/' && p[1] == letter && (p[2] == 0 || p[2] == u' ')) return 1;
    return 0;
}

int CTextViewWnd::FindOptionWord(const WCHAR* word, WCHAR* out, int outSize) const {
    size_t wlen = Len(word);
    for (const WCHAR* p = m_commandLine; *p; ++p) {
        if (p[0] != u'/' || p[1] == u'/' || p[1] == 0 || p[2] == 0) continue;
        const WCHAR* s = p + 2;
        const WCHAR* e = s;
        while (*e && *e != u' ') ++e;
        std::u16string text(s, size_t(e - s));
        if (text.size() >= wlen && WStrNCompare(word, text.c_str(), wlen) == 0) {
            if (out && outSize > 0) CopyBounded(out, size_t(outSize), text.c_str());
            return 1;
        }
    }
    return 0;
}

int CTextViewWnd::OptionWithText(WCHAR letter, int def) const {
    for (const WCHAR* p = m_commandLine; *p; ++p)
        if (p[0] == u'/' && p[1] == letter && p[2] != 0 && p[2] != u' ') return 0;
    return def;
}

int CTextViewWnd::SplitArguments(WCHAR (*out)[kArgumentChars], int count) {
    int n = 0;
    bool keepBlanks = false;
    const WCHAR* p = m_commandLine;
    while (n < count) {
        while (*p == u' ') ++p;
        if (*p == u'/') {
            if (p[1] == u'/') keepBlanks = true;
            while (*p && *p != u' ') ++p;
            continue;
        }
        const WCHAR* s = p;
        while (*p && *p != u'/' && (keepBlanks || *p != u' ')) ++p;
        size_t len = size_t(p - s);
        while (len > 0 && s[len - 1] == u' ') --len;
        if (len == 0) break;
        len = std::min(len, size_t(kArgumentChars - 1));
        std::memcpy(out[n], s, len * sizeof(WCHAR));
        out[n][len] = 0;
        ++n;
    }
    // Each argument is a folder: one trailing backslash goes.
    for (int i = 0; i < n; ++i) {
        size_t len = Len(out[i]);
        if (len && out[i][len - 1] == u'\\') out[i][--len] = 0;
        if (len == 0) {
            FormatConsoleMessage(u"\nInvalid directory [%s]\n\nPlz more specific source directory.\n\n"
                                 u"   such as [drive:directory] \n\nUsage:\n",
                                 out[i]);
            Print(nullptr);
        }
    }
    return n;
}

// ---- the file console --------------------------------------------------------------
CTextFileConsole::CTextFileConsole() = default;

CTextFileConsole::~CTextFileConsole() {
    CloseOutput();
    HeapFree(m_block);
}

uint8_t* CTextFileConsole::GetBlockBuffer() {
    // Two more zero bytes keep a block of text terminated.
    if (!m_block) m_block = static_cast<uint8_t*>(HeapAllocZero(kBlockBytes + 2));
    return m_block;
}

void CTextFileConsole::ClearBlockBuffer() {
    if (uint8_t* b = GetBlockBuffer()) std::memset(b, 0, std::min<size_t>(size_t(m_lastLength) * 2, kBlockBytes));
}

void CTextFileConsole::MarkBreak() {
    for (CTextFileConsole* c = this; c; c = c->m_linked) {
        c->m_break = 1;
        if (c->m_linked == this) break;
    }
}

bool CTextFileConsole::UserBreak(FileBox* f) {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if ((msg.message == WM_KEYDOWN || msg.message == WM_CHAR) && msg.wParam == 27) {
            FileClose(f);
            Print(u"\n  (((User Break))) !!!\n");
            EndFile();
            MarkBreak();
            m_result = 0;
            return true;
        }
        if (msg.message == WM_QUIT) {
            // Not this loop's to take: the loop that waits for it gets it again.
            PostQuitMessage(int(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return false;
}

bool CTextFileConsole::Stopped(FileBox* f) {
    if ((m_stop && CheckBreak(m_stop)) || m_break) {
        FileClose(f);
        EndFile();
        m_result = 0;
        return true;
    }
    return UserBreak(f);
}

void CTextFileConsole::PrintProgressAt(int row) {
    int keep = m_row;
    PrintAt(row, nullptr);
    m_row = keep;
}

template <typename Read>
int CTextFileConsole::ReadLoop(const WCHAR* path, const WCHAR* mode, Read read) {
    m_result = 1;
    if (!path || !*path) {
        m_result = 0;
        return 0;
    }
    CopyBounded(m_fileName, kCommandChars, path);
    FileBox* f = FileOpen(m_fileName, mode);
    if (!f) {
        PrintLastError();
        FormatConsoleMessage(u"\nCan't open < %s > ", m_fileName);
        Print(nullptr);
        m_result = 0;
        return 0;
    }
    return read(f);
}

int CTextFileConsole::ReadTextFile(const WCHAR* path, LineCallback callback, int wide) {
    return ReadLoop(path, wide ? u"rb" : u"r", [&](FileBox* f) {
        long size = FileSize(f);
        FormatConsoleMessage(u"\nReading [%s] ...\n", m_fileName);
        Print(nullptr);
        BeginFile();
        int row = m_row;
        m_break = 0;
        std::memset(m_line, 0, sizeof m_line);
        m_lineNumber = 1;
        for (;;) {
            int n = wide ? FileReadLineW(m_line, kReadLineChars, f) : FileReadLineBytesW(m_line, kReadLineChars, f);
            if (n < 0) break;
            if (Stopped(f)) return 0;
            if (WantProgress(m_lineNumber)) {
                FormatConsoleMessage(u"   LineNumer :%8u", m_lineNumber);
                PrintProgressAt(row);
            }
            // The line without its line end (a wide line ends at CR or LF).
            int len = n;
            if (wide) {
                for (int i = 0; i < n; ++i)
                    if (m_line[i] == u'\r' || m_line[i] == u'\n') {
                        len = i;
                        break;
                    }
                // A lone half of a surrogate pair is no character.
                for (int i = 0; i < len; ++i) {
                    bool hi = m_line[i] >= 0xD800 && m_line[i] < 0xDC00, lo = m_line[i] >= 0xDC00 && m_line[i] < 0xE000;
                    if (hi && i + 1 < len && m_line[i + 1] >= 0xDC00 && m_line[i + 1] < 0xE000) ++i;
                    else if (hi || lo) m_line[i] = 0xFFFD;
                }
            } else if (len > 0 && m_line[len - 1] == u'\n') {
                --len;
            }
            m_line[len] = 0;
            m_lastLength = len;
            if (callback) callback(this, m_line);
            else ProcessLine(m_line);
            row = m_row;
            AfterLine();
            ++m_lineNumber;
        }
        FileClose(f);
        if (wide && size > 0 && size % 2) {
            FormatConsoleMessage(u"\n   <%s> ends inside a character", m_fileName);
            Print(nullptr);
        }
        FormatConsoleMessage(u"\n   <%s>...Eof !\n", m_fileName);
        Print(nullptr);
        EndFile();
        m_result = 1;
        return 1;
    });
}

int CTextFileConsole::ReadBinaryFile(const WCHAR* path, int blockSize, BlockCallback callback) {
    return ReadLoop(path, u"rb", [&](FileBox* f) {
        int size = std::clamp(blockSize, 1, kBlockBytes);
        uint8_t* block = GetBlockBuffer();
        if (!block) {
            FileClose(f);
            m_result = 0;
            return 0;
        }
        std::memset(block, 0, kBlockBytes + 2);
        if (!BeginBinary(f)) {
            FileClose(f);
            m_result = 0;
            return 0;
        }
        FormatConsoleMessage(u"\nReading [%s] ...\n", m_fileName);
        Print(nullptr);
        BeginFile();
        int row = m_row;
        m_break = 0;
        unsigned total = 0, blocks = 0;
        for (;;) {
            long n = FileRead(block, 1, size_t(size), f);
            if (n <= 0) break;
            if (Stopped(f)) return 0;
            total += unsigned(n);
            if (WantProgress(++blocks)) {
                FormatConsoleMessage(u"   Bytes :%10u", total);
                PrintProgressAt(row);
            }
            block[n] = block[n + 1] = 0;
            m_lastLength = int(n);
            if (callback) callback(this, block, int(n));
            else ProcessLine(reinterpret_cast<WCHAR*>(block));
            row = m_row;
            AfterLine();
            std::memset(block, 0, size_t(n) + 2);
        }
        FileClose(f);
        FormatConsoleMessage(u"\n   <%s>...Eof !\n", m_fileName);
        Print(nullptr);
        EndFile();
        m_result = 1;
        return 1;
    });
}

template <typename Read>
int CTextFileConsole::ReadLinked(CTextFileConsole* linked, Read read) {
    if (!linked) return read();
    m_linked = linked;
    LinkTo(linked, 0);
    int r = read();
    linked->m_row = m_row;
    return r;
}

int CTextFileConsole::ReadTextFileLinked(CTextFileConsole* linked, const WCHAR* path, LineCallback callback,
                                         int wide) {
    return ReadLinked(linked, [&] { return ReadTextFile(path, callback, wide); });
}

int CTextFileConsole::ReadBinaryFileLinked(CTextFileConsole* linked, const WCHAR* path, int blockSize,
                                           BlockCallback callback) {
    return ReadLinked(linked, [&] { return ReadBinaryFile(path, blockSize, callback); });
}

int CTextFileConsole::SaveAs(const WCHAR* path, int byteOrderMark) {
    FileBox* f = path && *path ? FileOpen(path, u"w") : nullptr;
    if (!f) {
        PrintLastError();
        return 0;
    }
    FormatConsoleMessage(u"\n Saving [%s] ...", path);
    Print(nullptr);
    if (byteOrderMark) FilePutWChar(0xFEFF, f);
    SaveContents(f);
    FormatConsoleMessage(u"\n     Save [%s] -->Done.", path);
    Print(nullptr);
    FileClose(f);
    return 1;
}

bool CTextFileConsole::OpenOutput(const WCHAR* inPath, const WCHAR* outPath) {
    std::string in = HostPathOf(inPath), out = HostPathOf(outPath);
    m_outFinal.clear();
    m_outTemp.clear();
    const WCHAR* openPath = outPath;
    // A copy onto its own input is written beside it and renamed over it at
    // the end: opening the input for writing would empty it before the read.
    if (!in.empty() && !out.empty() && SameHostFile(in, out)) {
        m_outFinal = outPath;
        m_outTemp = m_outFinal + u".new";
        openPath = m_outTemp.c_str();
    }
    m_out = FileOpen(openPath, u"w");
    if (!m_out) {
        PrintLastError();
        m_outFinal.clear();
        m_outTemp.clear();
        return false;
    }
    return true;
}

void CTextFileConsole::CloseOutput() {
    if (!m_out) return;
    FileClose(m_out);
    m_out = nullptr;
    if (!m_outTemp.empty()) {
        std::string from = HostPathOf(m_outTemp), to = HostPathOf(m_outFinal);
        if (m_result && !from.empty() && !to.empty()) std::rename(from.c_str(), to.c_str());
        else if (!from.empty()) std::remove(from.c_str());
        m_outTemp.clear();
        m_outFinal.clear();
    }
}

int CTextFileConsole::CreateCopy(const WCHAR* path, const WCHAR* outPath, LineCallback callback) {
    if (!outPath || !*outPath) return 0;
    if (!m_out) {
        if (!OpenOutput(path, outPath)) return 1;
        FormatConsoleMessage(u"\nCreate File [%s]...", outPath);
        Print(nullptr);
        ReadTextFile(path, callback, 0);
        CloseOutput();
    }
    return 1;
}

int CTextFileConsole::CreateBinaryCopy(const WCHAR* path, const WCHAR* outPath, int blockSize, BlockCallback callback) {
    if (!outPath || !*outPath) return 0;
    if (!m_out) {
        if (!OpenOutput(path, outPath)) return 1;
        FormatConsoleMessage(u"\nCreate File [%s]...", outPath);
        Print(nullptr);
        ReadBinaryFile(path, blockSize, callback);
        CloseOutput();
    }
    return 1;
}

int CTextFileConsole::CreateCopyWithExtension(const WCHAR* path, const WCHAR* extension, LineCallback callback) {
    WCHAR out[kCommandChars];
    if (!path || !extension || !WStrReplaceExtension(out, kCommandChars, path, extension)) return 0;
    return CreateCopy(path, out, callback);
}

int CTextFileConsole::WriteLines(FileBox* file, const WCHAR* text, int limit) {
    if (!file || !text) return 0;
    const WCHAR* p = text;
    if (*p == 0xFEFF) ++p;
    int lines = 0;
    while (*p) {
        const WCHAR* lf = p;
        while (*lf && *lf != u'\n') ++lf;
        int n = std::min(int(lf - p), std::max(0, limit));
        if (n > 0) FileWrite(p, sizeof(WCHAR), size_t(n), file);
        if (*lf) {
            FileWrite(kLineEnd, sizeof(WCHAR), 2, file);
            ++lines;
            p = lf + 1;
        } else {
            break;
        }
    }
    return lines;
}

int CTextFileConsole::WriteBlock(FileBox* file, const void* data, int size) {
    if (!file || !data || size <= 0) return 0;
    return int(FileWrite(data, 1, size_t(size), file));
}

int CTextFileConsole::OpenInTextEditor(const WCHAR* path) {
    // The file goes to the editor as one argument of its own, never through
    // a command line a shell would read.
    SHELLEXECUTEINFO info{};
    info.cbSize = sizeof info;
    info.lpVerb = u"edit";
    info.lpFile = path;
    info.nShow = 1;
    if (path && *path && ShellExecuteEx(&info)) return 1;
    PrintLastError();
    FormatConsoleMessage(u"\nCan't edit < %s > ", path ? path : u"");
    Print(nullptr);
    return 0;
}

void CTextFileConsole::StartProgress() {
    unsigned long size = GetFileSizeByName(m_fileName);
    if (!size) return;
    m_small = size < 50000;
    if (size <= 1999 && !ConfirmSmallFile()) return;
    m_progress.Start(m_fileName, int(std::min<unsigned long>(size, 0x7FFFFFFF)), nullptr, 0, 0);
}

void CTextFileConsole::EndProgress() {
    m_progress.Complete(100);
    m_progress.Close(0);
    OnPaint(nullptr);
    m_small = 1;
}

}  // namespace talk
