/*
 * Drives CWndBase with window messages and checks how it binds an object to its handle, routes
 * commands and mouse input, and keeps its lists of parts and children. A test window and a test
 * part count the calls that reach them. The list of live windows is shared between tests, so a
 * test that creates windows destroys them and then pumps the queue before it ends.
 */
#include <gtest/gtest.h>

#include "engine/WndBase.h"

using namespace talk;

namespace {

struct TestWnd : CWndBase {
    const WCHAR* GetClassName() override { return u"TalkTestWnd"; }
    void OnCommand(WPARAM id) override { commands.push_back(int(id)); }
    void OnCreate() override { ++created; }
    int OnMouse(UINT, LPARAM) override { ++mouse; return 1; }
    std::vector<int> commands;
    int created = 0, mouse = 0;
};

struct TestPart : CDrawPart {
    HWND owner = nullptr;
    int take = 1, seen = 0;
    HWND GetOwnerHwnd() override { return owner; }
    int OnMouseMessage(UINT, LPARAM) override { ++seen; return take; }
    void Paint(const WCHAR*) override {}
};

// PeekMessage returns at once on an empty queue, so this drains what is waiting and does not
// block.
void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
}

TEST(WndBase, BindingAndDispatch) {
    TestWnd w;
    ASSERT_EQ(w.Create(nullptr, 0, 0), 1);
    ASSERT_NE(w.GetHwnd(), nullptr);
    EXPECT_EQ(w.created, 1);
    EXPECT_EQ(LiveWindows().GetCount(), 1);
    // Only a part's command reaches OnCommand.
    SendMessage(w.GetHwnd(), WM_COMMAND, 5, 0);
    SendMessage(w.GetHwnd(), WM_COMMAND, 6, kPartCommand);
    EXPECT_EQ(w.commands, std::vector<int>{6});
    // Registration messages with another window's handle are ignored.
    TestPart part;
    part.owner = w.GetHwnd();
    SendMessage(w.GetHwnd(), kMsgAddPart, 0x1234, LPARAM(&part));
    EXPECT_EQ(w.Parts().GetCount(), 0);
    SendMessage(w.GetHwnd(), kMsgAddPart, WPARAM(w.GetHwnd()), LPARAM(&part));
    EXPECT_EQ(w.Parts().GetCount(), 1);
    // A part that takes a mouse message keeps it from OnMouse; another owner's part is skipped.
    SendMessage(w.GetHwnd(), WM_LBUTTONDOWN, 0, 0);
    EXPECT_EQ(part.seen, 1);
    EXPECT_EQ(w.mouse, 0);
    // With its owner cleared, the part is no longer asked: seen stays at 1 and the click falls to
    // OnMouse.
    part.owner = nullptr;
    SendMessage(w.GetHwnd(), WM_LBUTTONDOWN, 0, 0);
    EXPECT_EQ(part.seen, 1);
    EXPECT_EQ(w.mouse, 1);
    // Esc destroys the window and unbinds the object.
    PostMessage(w.GetHwnd(), WM_KEYDOWN, 27, 0);
    // The key was posted, not sent, so it waits in the queue for this loop, which returns once the
    // window is gone.
    w.DoModal(0, -1);
    EXPECT_EQ(w.GetHwnd(), nullptr);
    EXPECT_EQ(LiveWindows().GetCount(), 0);
    EXPECT_EQ(w.Parts().GetCount(), 1);  // the part of no owner stays
    Pump();
}

TEST(WndBase, UnknownHandlesGoToTheDefaultProcedure) {
    EXPECT_EQ(MainWndProc(reinterpret_cast<HWND>(0x777), WM_USER + 9, 0, 0), 0);
}

TEST(WndBase, ChildWindowsRegisterWithTheirParent) {
    TestWnd parent, child;
    ASSERT_EQ(parent.Create(nullptr, 0, 0), 1);
    ASSERT_EQ(child.Create(&parent, 0, 0), 1);
    EXPECT_EQ(parent.Children().GetCount(), 1);
    EXPECT_EQ(parent.Children().GetAt(0), &child);
    DestroyAllWindows();
    EXPECT_EQ(LiveWindows().GetCount(), 0);
    EXPECT_EQ(parent.GetHwnd(), nullptr);
    Pump();
}

TEST(WndBase, ColoursByIndex) {
    // A COLORREF holds red in its low byte, so 0x0000FF is red and 0xFF0000 is blue.
    EXPECT_EQ(ColorFromIndex(0), 0x0000FFu);
    EXPECT_EQ(ColorFromIndex(34), 0xFF0000u);
    EXPECT_EQ(ColorFromIndex(41), 0xC8D0D4u);
    EXPECT_EQ(ColorFromIndex(99), 0xC0C0C0u);
}

}  // namespace
