// The speech library's test console: a window that prints lines of text
// and keeps them for its repaint, a timed modal loop, the help command, and
// a file console that reads a text file line by line (or a binary file
// block by block) with progress, a user break and copies of what it reads.
#pragma once

#include "FileIO.h"
#include "Progress.h"
#include "WndBase.h"

namespace talk {

inline constexpr int kLineTextChars = 400;   // a stored line: 399 characters and the terminator
inline constexpr int kCommandChars = 260;
inline constexpr int kArgumentChars = 516;
inline constexpr int kArgumentSlots = 8;
inline constexpr int kReadLineChars = 514;   // a line read: 514 characters and the terminator
inline constexpr int kBlockBytes = 64000;

// One 804-byte line record.
struct LineRecord {
    int32_t row;
    WCHAR text[kLineTextChars];
};
static_assert(sizeof(LineRecord) == 804, "a line record is 804 bytes");

class CTextViewWnd : public CWndBase {
public:
    CTextViewWnd();
    int GetWidth() override { return 480; }
    int GetHeight() override { return 200; }
    const WCHAR* GetTitle() override { return u"Console"; }
    const WCHAR* GetClassName() override { return u"TalkConsole"; }
    int Create(CWndBase* parent, int controlId, int topmost) override;
    void OnCreate() override { m_shown = 1; }
    void OnDestroy() override;
    void DrawFrame() override;
    void OnPaint(HDC dc) override;
    virtual void PrintUsage() {}

    void Print(const WCHAR* text, DWORD colors = DWORD(-1));
    void PrintAt(int row, const WCHAR* text, DWORD colors = DWORD(-1));
    void LinkTo(CTextViewWnd* other, int topmost);
    void PrintLastError();
    void Finish(const WCHAR* text, int autoClose, int ms);
    int RunHelpCommand(const WCHAR* commandLine);
    int HasOption(WCHAR letter) const;
    int FindOptionWord(const WCHAR* word, WCHAR* out, int outSize) const;
    int OptionWithText(WCHAR letter, int def) const;
    int SplitArguments(WCHAR (*out)[kArgumentChars], int count);
    void SetCommandLine(const WCHAR* text);
    DWORD GetTextColour() const { return m_colors; }
    void SetTextColour(DWORD colors) { m_colors = colors; }
    int LineCount() const { return m_lines.GetCount(); }
    LineRecord LineAt(int i);
    int LineCapacity() const { return m_lines.GetCapacity(); }

    int m_row = 0;
    int m_shown = 0;
    CTextLineArray m_lines;
    WCHAR m_commandLine[kCommandChars] = {};
    WCHAR m_args[kArgumentSlots][kArgumentChars] = {};

private:
    void StoreLine(int row, const WCHAR* text, size_t n);
};

class CTextFileConsole;
typedef void (*LineCallback)(CTextFileConsole* console, WCHAR* line);
typedef void (*BlockCallback)(CTextFileConsole* console, uint8_t* block, int size);

class CTextFileConsole : public CTextViewWnd {
public:
    CTextFileConsole();
    ~CTextFileConsole() override;

    virtual void BeginFile() {}
    virtual void EndFile() {}
    virtual void ProcessLine(WCHAR* text) = 0;
    virtual void SaveContents(FileBox*) {}
    virtual int BeginBinary(FileBox*) { return 1; }
    virtual int WantProgress(unsigned count) { return count % 100 == 0; }
    virtual void AfterLine() {}
    virtual int CheckBreak(int) { return 0; }
    virtual uint8_t* GetBlockBuffer();
    virtual int ConfirmSmallFile() { return 1; }

    int ReadTextFile(const WCHAR* path, LineCallback callback, int wide);
    int ReadTextFileLinked(CTextFileConsole* linked, const WCHAR* path, LineCallback callback, int wide);
    int ReadBinaryFile(const WCHAR* path, int blockSize, BlockCallback callback);
    int ReadBinaryFileLinked(CTextFileConsole* linked, const WCHAR* path, int blockSize, BlockCallback callback);
    int SaveAs(const WCHAR* path, int byteOrderMark);
    int CreateCopy(const WCHAR* path, const WCHAR* outPath, LineCallback callback);
    int CreateCopyWithExtension(const WCHAR* path, const WCHAR* extension, LineCallback callback);
    int CreateBinaryCopy(const WCHAR* path, const WCHAR* outPath, int blockSize, BlockCallback callback);
    int WriteLines(FileBox* file, const WCHAR* text, int limit);
    int WriteBlock(FileBox* file, const void* data, int size);
    void CloseOutput();
    int OpenInTextEditor(const WCHAR* path);
    void ClearBlockBuffer();
    void StartProgress();
    void EndProgress();
    void MarkBreak();

    unsigned m_lineNumber = 0;
    int m_result = 0;
    int m_break = 0;
    int m_stop = 0;
    int m_lastLength = 0;
    CTextFileConsole* m_linked = nullptr;  // the console this one reads into
    WCHAR m_fileName[kCommandChars] = {};
    WCHAR m_line[kReadLineChars + 1] = {};
    FileBox* m_out = nullptr;
    int m_small = 0;
    CAttachedProgressWnd m_progress;

private:
    // Where the copy is written when it would overwrite its own input.
    std::u16string m_outTemp, m_outFinal;
    uint8_t* m_block = nullptr;
    bool OpenOutput(const WCHAR* inPath, const WCHAR* outPath);
    bool UserBreak(FileBox* f);
    // The break checks after a line or block (the file is closed when they stop the read).
    bool Stopped(FileBox* f);
    void PrintProgressAt(int row);
    template <typename Read>
    int ReadLinked(CTextFileConsole* linked, Read read);
    template <typename Read>
    int ReadLoop(const WCHAR* path, const WCHAR* mode, Read read);
};

}  // namespace talk
