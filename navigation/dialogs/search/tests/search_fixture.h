// What every search screen test stands on: a scratch device root with the
// click sound and a map folder (the tiny or the demo set, linked file by
// file so that a test may damage its own copy of one file), the map screen
// over it, the drawing surface with its call log, the application object,
// and the driver that taps and keys on the virtual clock.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "DrawSurface.h"
#include "MapData.h"
#include "MapScreen.h"
#include "NaviApp.h"
#include "NaviState.h"
#include "SearchDlg.h"
#include "base/ce_text.h"
#include "device_root.h"
#include "testing/ce_testing.h"
#include "wave_file.h"

namespace searchtest {

inline std::string U8(const CString& s) { return ce::ToUtf8(std::u16string(s.GetString(), size_t(s.GetLength()))); }
inline std::string U8(const char16_t* s) { return ce::ToUtf8(s); }
inline std::string B5(const char16_t* s) { return StringToBig5(s); }
inline bool Empty(RECT r) { return IsRectEmpty(&r); }

class SearchFixture : public ce::testing::DeviceRoot {
protected:
    // The map set the test runs on (host folder).
    virtual std::string MapSet() const { return SEARCH_TINY_DIR; }
    // Files of the set the test gets as copies of its own instead of links.
    virtual std::vector<std::string> CopiedFiles() const { return {}; }

    void SetUp() override {
        DeviceRoot::SetUp();
        namespace fs = std::filesystem;
        Put("prog/Button.wav", ce::testing::ShortWave());
        fs::create_directories(Host("map"));
        const auto copied = CopiedFiles();
        for (const auto& e : fs::recursive_directory_iterator(MapSet())) {
            const fs::path rel = fs::relative(e.path(), MapSet());
            const fs::path to = fs::path(Host("map")) / rel;
            if (e.is_directory()) {
                fs::create_directories(to);
                continue;
            }
            bool copy = false;
            for (const auto& c : copied) copy = copy || rel.string() == c;
            if (copy) fs::copy_file(e.path(), to);
            else fs::create_symlink(e.path(), to);
        }
        setenv("CE_AUDIO", ("log:" + Host("sound.log")).c_str(), 1);
        app.m_AppFolder = u"\\prog";
        navmap::SetAppFolder(u"\\map");
        SetDxDraw(&dx);
        ce::drawkit::SetCallLog([this](const std::string& s) {
            std::lock_guard<std::mutex> l(m);
            log.push_back(s);
        });
        ASSERT_TRUE(data.Open());
        g_pMapScreen = new CMapScreen(nullptr, GetAppFolder(), &data);
        *GetNaviState() = CNaviState();
    }
    void TearDown() override {
        if (ui.Running()) {
            // A test that failed half-way: leave through the menu key.
            for (int i = 0; i < 5 && ui.Running(); ++i) {
                ui.Advance(50);
                ui.Key(VK_F9);
            }
        }
        ui.Join();
        delete g_pMapScreen;
        g_pMapScreen = nullptr;
        ce::drawkit::SetCallLog(nullptr);
        SetDxDraw(nullptr);
        setenv("CE_AUDIO", "null", 1);
        DeviceRoot::TearDown();
    }

    // ---- input, each after 50 ms so that the input debounce takes it
    void Tap(int x, int y) {
        ui.Advance(50);
        ui.Tap(x, y);
    }
    void TapRect(const RECT& r) { Tap((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
    void Key(BYTE vk) {
        ui.Advance(50);
        ui.Key(vk);
    }
    void Keys(std::initializer_list<BYTE> vks) {
        for (BYTE k : vks) Key(k);
    }
    // The page buttons' centres: BACK, UP, DOWN, MAP of the four-button bar
    // and BACK, MAP of the two-button bar.
    void Back4() { Tap(60, 205); }
    void Up4() { Tap(180, 205); }
    void Down4() { Tap(300, 205); }
    void Map4() { Tap(420, 205); }
    void Back2() { Tap(120, 205); }
    void Map2() { Tap(360, 205); }

    // ---- what was drawn and heard
    void ClearLog() {
        std::lock_guard<std::mutex> l(m);
        log.clear();
    }
    std::vector<std::string> Log() {
        std::lock_guard<std::mutex> l(m);
        return log;
    }
    // A text drawn since the last ClearLog (UTF-16, converted as drawn).
    bool Drew(const char16_t* text) {
        const std::string b5 = "DrawStr " + B5(text) + " ";
        for (const std::string& s : Log())
            if (s.rfind(b5, 0) == 0) return true;
        return false;
    }
    int Count(const std::string& prefix) {
        int n = 0;
        for (const std::string& s : Log()) n += s.rfind(prefix, 0) == 0;
        return n;
    }
    int Clicks() {
        std::istringstream in(Get("sound.log"));
        std::string line;
        int n = 0;
        while (std::getline(in, line)) n += line.find("Button.wav") != std::string::npos;
        return n;
    }

    // The one-button message on top of the dialog: its first line was
    // drawn, and Enter closes it.
    bool DismissPopup(const char16_t* line1, HWND dialog) {
        ui.Idle();
        const bool shown = ui.TopWindow() != dialog && Drew(line1);
        if (ui.TopWindow() != dialog) Key(VK_RETURN);
        return shown;
    }

    CNaviApp app;
    CDxDraw dx;
    CMapData data;
    ce::testing::Ui ui;
    std::mutex m;
    std::vector<std::string> log;
    std::atomic<INT_PTR> result{-5};
};

// The fixture of one dialog class: opens it on its own UI thread and reads
// its state while it runs.
template <class Dlg>
class DialogFixture : public SearchFixture {
protected:
    void Open(int purpose = 1, int backAllowed = 1) {
        purpose_ = purpose;
        back_ = backAllowed;
        ui.Start([this] {
            Dlg d;
            dlg = &d;
            result = Run(d);
            dlg = nullptr;
        });
        ASSERT_TRUE(ui.Running());
    }
    virtual INT_PTR Run(Dlg& d) { return d.ShowModal(purpose_, back_); }
    INT_PTR Finish() {
        ui.Join();
        return result;
    }
    Dlg& D() { return *dlg.load(); }
    int Page() { return D().GetPage(); }
    int Sel() { return D().GetSelection(); }
    int PageNo() { return D().GetPageNumber(Page()); }
    HWND Hwnd() { return D().m_hWnd; }
    // Taps the centre of visible item k of the current page.
    void TapItem(int k) { TapRect(D().GetItemRect(k)); }
    bool NoData() { return DismissPopup(u"查無資料", Hwnd()); }
    // Digits tapped on a keypad whose keys 0 .. 8 are "1" .. "9" and key 9 "0".
    void TapDigits(const char* digits) {
        for (const char* c = digits; *c; ++c) TapRect(Dlg::KeyRect(*c == '0' ? 9 : *c - '1'));
    }
    void TapKey(int k) { TapRect(Dlg::KeyRect(k)); }
    // The text of an edit box of the dialog.
    static std::string BoxText(HWND box) {
        WCHAR buf[64] = {};
        const int n = ::GetWindowText(box, buf, 64);
        return ce::ToUtf8(std::u16string(buf, size_t(n)));
    }

    std::atomic<Dlg*> dlg{nullptr};
    int purpose_ = 1, back_ = 1;
};

}  // namespace searchtest
