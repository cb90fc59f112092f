// The application object in the test's own process: the debounce, the
// swallowed key, the home record, the navigation state, the hidden pointer.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "MapCommon.h"
#include "NaviApp.h"
#include "NaviMainDlg.h"
#include "NaviState.h"
#include "ThreadList.h"
#include "kernel/ce_path.h"
#include "scratch_folder.h"
#include "window/ce_icon.h"

namespace {

std::string TempFolder(const std::string& name) {
    return ce::testing::ProcessScratchFolder("navapp", name);
}

MSG Input(UINT kind, DWORD time, WPARAM wp = 0) {
    MSG m{};
    m.message = kind;
    m.time = time;
    m.wParam = wp;
    return m;
}

}  // namespace

TEST(NaviApp, DebounceDropsTheEarlyPressAndOnlyItsRelease) {
    CNaviApp app;
    ASSERT_EQ(GetNaviApp(), &app);
    app.m_TouchIntervalTime = 300;
    MSG up = Input(WM_LBUTTONUP, 1000);
    EXPECT_FALSE(app.PreTranslateMessage(&up));
    EXPECT_EQ(app.m_LastInputTime, 1000);
    // Queued behind the early press: its release and a posted command.
    MSG none;
    PeekMessage(&none, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists from here
    PostThreadMessage(GetCurrentThreadId(), WM_LBUTTONUP, 0, 0);
    PostThreadMessage(GetCurrentThreadId(), WM_NAVI_COMMAND, 5, 1);
    MSG early = Input(WM_LBUTTONDOWN, 1200);
    EXPECT_TRUE(app.PreTranslateMessage(&early));
    MSG next;
    ASSERT_TRUE(PeekMessage(&next, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(next.message, static_cast<UINT>(WM_NAVI_COMMAND));  // the command survives
    EXPECT_FALSE(PeekMessage(&next, nullptr, 0, 0, PM_REMOVE));
    // 400 ms after the last event: delivered.
    MSG later = Input(WM_LBUTTONDOWN, 1600);
    EXPECT_FALSE(app.PreTranslateMessage(&later));
    // Keys count as well; with interval 0 only an equal time stamp is dropped.
    app.m_TouchIntervalTime = 0;
    MSG k1 = Input(WM_KEYDOWN, 2000, VK_RETURN), k2 = Input(WM_KEYDOWN, 2000, VK_RETURN), k3 = Input(WM_KEYDOWN, 2001, VK_RETURN);
    EXPECT_FALSE(app.PreTranslateMessage(&k1));
    EXPECT_TRUE(app.PreTranslateMessage(&k2));
    EXPECT_FALSE(app.PreTranslateMessage(&k3));
    // wParam 234 never reaches a window, whatever the message.
    MSG k234 = Input(WM_KEYDOWN, 9000, 234), t234 = Input(WM_TIMER, 9000, 234);
    EXPECT_TRUE(app.PreTranslateMessage(&k234));
    EXPECT_TRUE(app.PreTranslateMessage(&t234));
}

TEST(NaviApp, HomeRecordRoundTrip) {
    CNaviApp app;
    std::string d = TempFolder("home");
    app.m_AppFolder = CString(ce::DevicePath(d));
    PlaceRecord none;
    std::memset(static_cast<void*>(&none), 0x55, sizeof none);  // garbage the load must overwrite
    app.LoadHome(none);
    EXPECT_EQ(none.kind, 0);
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.name[0], 0);
    PlaceRecord home{};
    home.kind = 1;
    home.cell = 860;
    home.item = 3;
    std::strcpy(home.name, StringToBig5(u"家的位置"));
    home.x = 12151700;
    home.y = 2504780;
    home.town = 106;
    app.SaveHome(home);
    EXPECT_EQ(std::filesystem::file_size(d + "/Home.dat"), 80u);
    std::ifstream f(d + "/Home.dat", std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(f)), {});
    const unsigned char big5[] = {0xae, 0x61, 0xaa, 0xba, 0xa6, 0xec, 0xb8, 0x6d};
    EXPECT_EQ(std::memcmp(bytes.data() + 8, big5, 8), 0);
    PlaceRecord back{};
    app.LoadHome(back);
    EXPECT_EQ(back.kind, 1);
    EXPECT_EQ(back.cell, 860);
    EXPECT_EQ(back.item, 3);
    EXPECT_STREQ(back.name, home.name);
    EXPECT_EQ(back.x, home.x);
    EXPECT_EQ(back.y, home.y);
    EXPECT_EQ(back.town, 106);
}

TEST(NaviState, SlotsScalesAndOwner) {
    CNaviState* s = GetNaviState(nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetOwner(), nullptr);
    EXPECT_EQ(GetNaviState(reinterpret_cast<HWND>(0x1234)), s);
    EXPECT_EQ(s->GetOwner(), reinterpret_cast<HWND>(0x1234));
    EXPECT_EQ(s->GetMode(), 1);
    EXPECT_EQ(s->m_ZoomScaleCount, 20);
    EXPECT_EQ(s->m_ZoomScale[10], 25);
    EXPECT_EQ(s->m_CarZoomLevel, 8);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(s->m_Slot[i], -1);
    s->SetSlot(7, 5);
    s->SetSlot(-1, 5);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(s->m_Slot[i], -1);
    s->SetSlot(3, 9);
    EXPECT_EQ(s->m_Slot[3], 9);
    EXPECT_EQ(s->m_CurrentSlot, 3);
    s->ResetSlots();
    EXPECT_EQ(s->m_Slot[0], 1);
    EXPECT_EQ(s->m_Slot[3], -1);
    int32_t one[] = {777};
    s->SetZoomScales(one, 1);
    EXPECT_EQ(s->m_ZoomScaleCount, 1);
    EXPECT_EQ(s->m_ZoomScale[0], 777);
    // A 21-value list must not spill into the car zoom level.
    int32_t many[21];
    for (int i = 0; i < 21; ++i) many[i] = 1000 + i;
    s->SetZoomScales(many, 21);
    EXPECT_EQ(s->m_ZoomScaleCount, 20);
    EXPECT_EQ(s->m_CarZoomLevel, 8);
    DeleteNaviState();
}

// The touch screen shows no pointer: however often the program showed it
// before, hiding leaves the display count negative (one step below where
// it already was, as the loop stops at the first negative answer) and no
// shape set, on each of the ways the application hides it.
TEST(NaviApp, HidingLeavesTheCountNegativeAndNoShape) {
    CNaviApp app;
    const int starts[] = {2, 1, 0, -1, -3};
    const struct {
        const char* name;
        void (*hide)(CNaviApp&);
    } ways[] = {
        {"HideCursor", [](CNaviApp&) { HideCursor(); }},
        {"paint", [](CNaviApp& a) {
             MSG paint = Input(WM_PAINT, 5000);
             a.PreTranslateMessage(&paint);
         }},
        {"new application object", [](CNaviApp&) { CNaviApp other; }},
    };
    const int was = ce::window::CursorCount();
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    HCURSOR shapeWas = SetCursor(arrow);
    for (const auto& way : ways)
        for (int start : starts) {
            SCOPED_TRACE(std::string(way.name) + ", count " + std::to_string(start));
            while (ce::window::CursorCount() < start) ShowCursor(TRUE);
            while (ce::window::CursorCount() > start) ShowCursor(FALSE);
            SetCursor(arrow);
            way.hide(app);
            EXPECT_EQ(ce::window::CursorCount(), std::min(start, 0) - 1);
            EXPECT_EQ(SetCursor(arrow), nullptr);
        }
    SetNaviApp(&app);
    SetNaviAppValues(&app);
    while (ce::window::CursorCount() < was) ShowCursor(TRUE);
    while (ce::window::CursorCount() > was) ShowCursor(FALSE);
    SetCursor(shapeWas);
}

// The main window loads the program's icon when it is made and sets it as
// its large and its small icon as it starts, before its first paint.
TEST(NaviMainDlg, SetsTheProgramIconAsItsLargeAndSmallIcon) {
    CNaviApp app;
    HICON icon = LoadIcon(GetModuleHandle(nullptr), MAKEINTRESOURCE(128));
    ASSERT_NE(icon, nullptr) << "the test program does not carry the program icon";
    std::vector<ce::icon::Image> pictures;
    ASSERT_TRUE(ce::icon::Images(icon, &pictures));
    std::vector<std::pair<int, int>> sizes;
    for (const auto& p : pictures) sizes.push_back({p.width, p.height});
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{32, 32}, {16, 16}}));

    CNaviMainDlg dlg;
    ASSERT_TRUE(dlg.CreateIndirect(dlg.GetTemplate()));
    EXPECT_EQ(dlg.GetIcon(TRUE), icon);
    EXPECT_EQ(dlg.GetIcon(FALSE), icon);
    EXPECT_EQ(dlg.m_FirstPaint, 1);
    dlg.DestroyWindow();
}

TEST(NaviMainDlg, VolumeWords) {
    EXPECT_EQ(CNaviMainDlg::VolumeOfLevel(5), 32767u * 65537u);
    EXPECT_EQ(CNaviMainDlg::VolumeOfLevel(10), 65535u * 65537u);
    EXPECT_EQ(CNaviMainDlg::VolumeOfLevel(0), 0u);
    SetOptPathMatchLevel(7);
    EXPECT_EQ(GetOptPathMatchLevel(), 3);
}

// The shut-down's account of running threads sees a thread by its name while
// it runs, no longer once it has been joined, and never the caller.
TEST(NaviThreadList, ListsARunningThreadByNameAndNotOnceJoined) {
    std::promise<void> release;
    std::promise<int> started;
    std::thread worker([&] {
        pthread_setname_np(pthread_self(), "ProbeWorker");
        started.set_value(static_cast<int>(::syscall(SYS_gettid)));
        release.get_future().wait();
    });
    const int tid = started.get_future().get();
    auto find = [](const std::vector<LiveThread>& list, int id) {
        return std::find_if(list.begin(), list.end(), [id](const LiveThread& t) { return t.tid == id; });
    };
    std::vector<LiveThread> during = OtherLiveThreads();
    auto it = find(during, tid);
    ASSERT_NE(it, during.end());
    EXPECT_EQ(it->name, "ProbeWorker");
    EXPECT_NE(DescribeThreads(during).find(std::to_string(tid) + " ProbeWorker"), std::string::npos);
    EXPECT_EQ(find(during, static_cast<int>(::syscall(SYS_gettid))), during.end());
    release.set_value();
    worker.join();
    std::vector<LiveThread> after = OtherLiveThreads();
    EXPECT_EQ(find(after, tid), after.end());
    EXPECT_EQ(DescribeThreads({}), "none");
}
