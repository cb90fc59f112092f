// The screen buffer, the backend registry, the headless backend, PNG files
// and input scripts.
#include "ce_display.h"

#include <png.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string_view>
#include <thread>

#include "../base/ce_clock.h"
#include "../base/ce_debug.h"
#include "../base/ce_text.h"
#include "../window/ce_window.h"
#include "../window/ce_window_view.h"

namespace ce::window {

uint32_t* Screen() {
    static uint32_t screen[kScreenWidth * kScreenHeight];
    return screen;
}

void ScreenChanged(const RECT& rc) {
    RECT r{std::max<LONG>(0, rc.left), std::max<LONG>(0, rc.top), std::min<LONG>(kScreenWidth, rc.right),
           std::min<LONG>(kScreenHeight, rc.bottom)};
    if (r.right <= r.left || r.bottom <= r.top) return;
    ce::display::Current().Present(r);
}

}  // namespace ce::window

namespace ce::display {
namespace {

// The screen stays in memory; tests and scripts read it and save it.
class Headless : public Backend {
public:
    const char* Name() const override { return "headless"; }
    void Present(const RECT&) override {}
};

std::mutex g_mutex;
std::map<std::string, BackendFactory>& Factories() {
    static std::map<std::string, BackendFactory> f;
    return f;
}

}  // namespace

namespace {
std::mutex g_filterMutex;
std::map<HWND, RemoteSenderFilter>& Filters() {
    static std::map<HWND, RemoteSenderFilter> f;
    return f;
}
}  // namespace

void SetRemoteSenderFilter(HWND top, RemoteSenderFilter filter) {
    std::lock_guard<std::mutex> lk(g_filterMutex);
    if (filter)
        Filters()[top] = std::move(filter);
    else
        Filters().erase(top);
}

bool RemoteSenderAccepted(HWND top, DWORD processId) {
    // Held while the filter runs, so that a filter removed is never called
    // again once its removal returned.
    std::lock_guard<std::mutex> lk(g_filterMutex);
    auto it = Filters().find(top);
    return it == Filters().end() || it->second(processId);
}

void RegisterBackend(const char* name, BackendFactory factory) {
    std::lock_guard<std::mutex> lk(g_mutex);
    Factories()[name] = factory;
}

namespace {
std::atomic<Backend*> current{nullptr};
}  // namespace

Backend* CurrentIfCreated() { return current.load(); }

Backend& Current() {
    Backend* b = current.load();
    if (b) return *b;
    std::lock_guard<std::mutex> lk(g_mutex);
    if ((b = current.load())) return *b;
    const char* want = std::getenv("CE_DISPLAY");
    std::string name = want && *want ? want : (std::getenv("DISPLAY") ? "x11" : "headless");
    auto it = Factories().find(name);
    if (it != Factories().end()) b = it->second();
    if (!b) {
        if (name != "headless" && want && *want)
            std::fprintf(stderr, "display: backend \"%s\" is not available, using headless\n", name.c_str());
        b = new Headless();
    }
    current = b;
    return *b;
}

bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height) {
    if (!pixels || width <= 0 || height <= 0) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            row[x * 3] = (p >> 16) & 0xFF;
            row[x * 3 + 1] = (p >> 8) & 0xFF;
            row[x * 3 + 2] = p & 0xFF;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

bool ReadPng(const std::string& path, std::basic_string<uint32_t>& pixels, int& width, int& height) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_strip_alpha(png);
    png_read_update_info(png, info);
    width = static_cast<int>(png_get_image_width(png, info));
    height = static_cast<int>(png_get_image_height(png, info));
    size_t rowBytes = png_get_rowbytes(png, info);
    if (rowBytes < static_cast<size_t>(width) * 3) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    std::vector<png_byte> row(rowBytes);
    pixels.assign(static_cast<size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] =
                (uint32_t(row[x * 3]) << 16) | (uint32_t(row[x * 3 + 1]) << 8) | row[x * 3 + 2];
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return true;
}

bool SaveScreen(const std::string& path) {
    // A copy between two drawing calls: the shot may be taken from a thread
    // of its own (an input script) while the program draws.
    std::vector<uint32_t> shot(static_cast<size_t>(ce::window::kScreenWidth) * ce::window::kScreenHeight);
    ce::window::CopyScreen(shot.data());
    return WritePng(path, shot.data(), ce::window::kScreenWidth, ce::window::kScreenHeight);
}

namespace {
DWORD g_scriptOwner = 0;

// How long "waitfor" looks for its text on the platform clock before the
// script gives up: only a run that never shows it waits that long.
constexpr uint64_t kWaitForMs = 30000;

// Whether window h or a window inside it holds text in its own text. A
// dialog that draws its lines itself keeps them in hidden controls, so the
// controls count whether shown or not.
bool Holds(HWND h, const std::u16string& text) {
    char16_t buf[512];
    if (GetWindowText(h, buf, 512) > 0 && std::u16string_view(buf).find(text) != std::u16string_view::npos)
        return true;
    for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (Holds(c, text)) return true;
    return false;
}

// Whether h and the windows shown inside it have nothing left to paint.
bool Painted(HWND h) {
    if (GetUpdateRect(h, nullptr, FALSE)) return false;
    for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (IsWindowVisible(c) && !Painted(c)) return false;
    return true;
}

// The text is on the screen: a shown top-level window holds it, and every
// shown window has been painted since it last changed, so that a shot taken
// next shows the whole screen as it stands.
bool OnScreen(const std::u16string& text) {
    HWND any = FindWindow(nullptr, nullptr);
    HWND first = any ? GetWindow(any, GW_HWNDFIRST) : nullptr;
    bool shown = false;
    for (HWND w = first; w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (!IsWindowVisible(w)) continue;
        if (!Painted(w)) return false;
        shown = shown || Holds(w, text);
    }
    return shown;
}

// "waitfor TEXT": until TEXT (the rest of the line) is on the screen. Looks
// again every few milliseconds of real time: the program draws on its own
// threads, which post nothing to the script.
bool WaitForText(const std::string& rest) {
    size_t from = rest.find_first_not_of(" \t");
    if (from == std::string::npos) return false;
    std::string want = rest.substr(from);
    while (!want.empty() && (want.back() == '\r' || want.back() == ' ')) want.pop_back();
    const std::u16string text = ce::FromUtf8(want);
    const uint64_t until = ce::clock::NowMs() + kWaitForMs;
    while (!OnScreen(text)) {
        if (ce::clock::NowMs() >= until) {
            std::fprintf(stderr, "script: \"%s\" did not come on the screen\n", want.c_str());
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
}  // namespace

bool RunScriptLine(const std::string& line) {
    std::istringstream in(line);
    std::string cmd;
    if (!(in >> cmd) || cmd[0] == '#') return true;
    auto coords = [&](int& x, int& y) { return static_cast<bool>(in >> x >> y); };
    int x = 0, y = 0;
    if (cmd == "tap") {
        if (!coords(x, y)) return false;
        ce::window::InjectPointer(x, y, WM_LBUTTONDOWN);
        Sleep(100);
        ce::window::InjectPointer(x, y, WM_LBUTTONUP);
    } else if (cmd == "down" || cmd == "move" || cmd == "up") {
        if (!coords(x, y)) return false;
        ce::window::InjectPointer(x, y, cmd == "down" ? WM_LBUTTONDOWN : cmd == "up" ? WM_LBUTTONUP : WM_MOUSEMOVE);
    } else if (cmd == "key") {
        std::string v;
        if (!(in >> v)) return false;
        int vk = static_cast<int>(std::strtol(v.c_str(), nullptr, 0));
        if (vk <= 0 || vk > 255) return false;
        ce::window::InjectKey(static_cast<BYTE>(vk), true);
        ce::window::InjectKey(static_cast<BYTE>(vk), false);
    } else if (cmd == "wait") {
        long ms;
        if (!(in >> ms) || ms < 0) return false;
        Sleep(static_cast<DWORD>(ms));
    } else if (cmd == "waitfor") {
        std::string rest;
        std::getline(in, rest);
        if (!WaitForText(rest)) return false;
    } else if (cmd == "shot") {
        std::string file;
        if (!(in >> file)) return false;
        if (!SaveScreen(file)) std::fprintf(stderr, "script: cannot write %s\n", file.c_str());
    } else if (cmd == "quit") {
        if (g_scriptOwner) PostThreadMessage(g_scriptOwner, WM_QUIT, 0, 0);
        return false;
    } else {
        std::fprintf(stderr, "script: unknown line \"%s\"\n", line.c_str());
        return false;
    }
    return true;
}

bool StartScript(const std::string& path) {
    std::ifstream in(path);
    if (!in) return false;
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    g_scriptOwner = GetCurrentThreadId();
    std::thread([lines] {
        pthread_setname_np(pthread_self(), "script");
        for (const auto& l : lines) {
            std::istringstream probe(l);
            std::string cmd;
            probe >> cmd;
            bool quit = cmd == "quit";
            if (RunScriptLine(l) || !(quit || cmd == "waitfor")) continue;
            // A screen that never came: the lines after it were written
            // for that screen, so the run ends here.
            if (cmd == "waitfor" && g_scriptOwner) PostThreadMessage(g_scriptOwner, WM_QUIT, 0, 0);
            break;
        }
    }).detach();
    return true;
}

}  // namespace ce::display
