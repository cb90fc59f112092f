// The other program of the x11 tests: one top-level window (title, place and
// size from the command line) holding an edit box with the focus, and when a
// second title is given a second top-level window below it. It reports on
// standard output what reaches it: keys, pen messages, edit changes, focus
// changes (and on which thread) and message 2023.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "windows.h"

namespace {
// Null until CreateWindowEx in main returns, so notifications that carry the edit box's handle
// during its creation match nothing and are not reported.
HWND g_edit = nullptr;
DWORD g_uiThread = 0;

std::string Narrow(const WCHAR* s) {
    std::string out;
    for (; *s; ++s) out += *s < 0x80 ? static_cast<char>(*s) : '?';
    return out;
}

// Flushes after each line, since output to a pipe is otherwise held back in a buffer and a waiting
// reader would not see it.
void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string Thread() { return GetCurrentThreadId() == g_uiThread ? " ui" : " other"; }

// Serves both top-level windows. Edit notifications arrive as WM_COMMAND with the control's handle
// in lp and the code in the high word of wp; keys and pen messages are reported by the loop in
// main instead.
LRESULT MainProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_COMMAND:
            if (reinterpret_cast<HWND>(lp) == g_edit && HIWORD(wp) == EN_UPDATE) Say("update");
            if (reinterpret_cast<HWND>(lp) == g_edit && HIWORD(wp) == EN_SETFOCUS) Say("edit setfocus" + Thread());
            if (reinterpret_cast<HWND>(lp) == g_edit && HIWORD(wp) == EN_KILLFOCUS) Say("edit killfocus" + Thread());
            if (reinterpret_cast<HWND>(lp) == g_edit && HIWORD(wp) == EN_CHANGE) {
                WCHAR buf[128];
                GetWindowText(g_edit, buf, 128);
                Say("change " + Narrow(buf));
            }
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS: {
            WCHAR title[64] = {};
            GetWindowText(h, title, 64);
            // The title tells which of the two windows gained or lost the focus.
            Say(Narrow(title) + (msg == WM_SETFOCUS ? " setfocus" : " killfocus") + Thread());
            return 0;
        }
        case 2023:
            Say("cancelled " + std::to_string(wp) + " " + std::to_string(lp));
            return 0;
        // Closing either window ends the program: the quit message makes GetMessage return 0.
        case WM_CLOSE: PostQuitMessage(0); return 0;
        default: return DefWindowProc(h, msg, wp, lp);
    }
}
}  // namespace

// Arguments are title, x, y, width, height, edit text and optionally the second title; fewer than
// six exit with 2.
int main(int argc, char** argv) {
    if (argc < 7) return 2;
    g_uiThread = GetCurrentThreadId();
    std::u16string title, text, second;
    // Each byte becomes one UTF-16 unit without UTF-8 decoding, so the arguments are expected in
    // ASCII.
    for (const char* p = argv[1]; *p; ++p) title += static_cast<char16_t>(*p);
    for (const char* p = argv[6]; *p; ++p) text += static_cast<char16_t>(*p);
    for (const char* p = argc > 7 ? argv[7] : ""; *p; ++p) second += static_cast<char16_t>(*p);
    WNDCLASS wc{};
    wc.lpfnWndProc = MainProc;
    wc.lpszClassName = u"PeerWindow";
    RegisterClass(&wc);
    if (!second.empty())
        CreateWindowEx(0, u"PeerWindow", second.c_str(), WS_POPUP | WS_VISIBLE, 300, 150, 160, 70, nullptr, nullptr,
                       nullptr, nullptr);
    HWND main = CreateWindowEx(0, u"PeerWindow", title.c_str(), WS_POPUP | WS_VISIBLE, std::atoi(argv[2]),
                               std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), nullptr, nullptr, nullptr,
                               nullptr);
    g_edit = CreateWindowEx(0, u"EDIT", text.c_str(), WS_CHILD | WS_VISIBLE, 10, 10, 150, 30, main,
                            reinterpret_cast<HMENU>(1003), nullptr, nullptr);
    SetForegroundWindow(main);
    SetFocus(g_edit);
    // Printed only after the windows exist and the focus was requested, so a reader can wait for
    // this line before sending input.
    Say("ready");
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0)) {
        char line[64];
        // Keys are reported as they leave the queue, before dispatch, because those for the edit
        // box go to its own window procedure and not to MainProc.
        if (m.message == WM_KEYDOWN || m.message == WM_KEYUP) {
            std::snprintf(line, sizeof line, "%s 0x%02X", m.message == WM_KEYDOWN ? "keydown" : "keyup",
                          static_cast<unsigned>(m.wParam));
            Say(line);
        } else if ((m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONUP) && m.hwnd == main) {
            // LOWORD and HIWORD are unsigned; the cast to short keeps positions left of or above
            // the window negative, so 0xFFFB prints as -5.
            std::snprintf(line, sizeof line, "%s %d %d", m.message == WM_LBUTTONDOWN ? "pendown" : "penup",
                          static_cast<int>(static_cast<short>(LOWORD(m.lParam))),
                          static_cast<int>(static_cast<short>(HIWORD(m.lParam))));
            Say(line);
        }
        // Turns key presses into the character messages that the edit box takes as typed text.
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    return 0;
}
