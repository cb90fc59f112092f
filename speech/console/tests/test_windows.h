// The plain host window of the console's tests: a 300 x 150 pop-up that
// keeps the commands it gets.
#pragma once

#include <vector>

#include "WndBase.h"

struct TestHostWnd : talk::CWndBase {
    const WCHAR* GetClassName() override { return u"TalkTestHost"; }
    DWORD GetStyle() override { return DWORD(WS_POPUP); }
    int GetWidth() override { return 300; }
    int GetHeight() override { return 150; }
    // Part commands (lParam 0xF0F0F0F0) reach OnCommand; every WM_COMMAND is kept in commands.
    void OnCommand(WPARAM id) override { partCommands.push_back(int(id)); }
    LRESULT WndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg == WM_COMMAND) commands.push_back(int(LOWORD(wp)));
        return CWndBase::WndProc(h, msg, wp, lp);
    }
    std::vector<int> partCommands, commands;
};
