// What the driver waits for in the menu and settings screens:
// - opening the main menu and each page flip (a tap on an item or on BACK,
//   the page painted and flipped), as a share of the 13 ms tick and as a
//   ratio to the least any page costs (its background blitted and flipped);
// - one repaint of the GPS status with twelve satellites, as a share of its
//   500 ms period and as a ratio to copying its background alone;
// - the port search's time per port against the time its probe must listen:
//   a port with a GPS on it (answers at the first "$GPGGA") and a port that
//   stays silent (the whole listening time).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "DrawSurface.h"
#include "GpsReceiver.h"
#include "GpsStatusDlg.h"
#include "MainMenuDlg.h"
#include "NaviApp.h"
#include "NaviMainDlg.h"
#include "NaviState.h"
#include "skinpack.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct World {
    World() {
        SetDxDraw(&dx);
        dx.Initial(nullptr);
    }
    ~World() { SetDxDraw(nullptr); }
    CNaviApp app;
    CDxDraw dx;
};

World& TheWorld() {
    static World w;
    return w;
}

void Send(HWND h, UINT msg, int x, int y) { ::SendMessage(h, msg, 0, MAKELPARAM(x, y)); }

// A tap on the menu and the paint it asks for, done now.
void Tap(HWND h, int x, int y) {
    Send(h, WM_LBUTTONDOWN, x, y);
    Send(h, WM_LBUTTONUP, x, y);
    ::UpdateWindow(h);
}

// The least a page costs: its background and the flip.
double ReferencePageMs(int rounds) {
    CReBitmap bmp;
    bmp.Initial(TheWorld().dx.GetDraw());
    auto t0 = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        bmp.LoadBmp(GetInstanceRes(), u"IDB_BACKGROUND1");
        bmp.MaskBitBlt(0, 0, 0x808000);
        TheWorld().dx.Flip(nullptr, 0, 20);
    }
    return Ms(Clock::now() - t0) / rounds;
}

void Report(benchmark::State& state, double ms, double budgetMs, double refMs) {
    state.counters["ms"] = ms;
    state.counters["share_of_budget"] = ms / budgetMs;
    state.counters["reference_ms"] = refMs;
    state.counters["ratio_to_reference"] = refMs > 0 ? ms / refMs : 0;
}

void BM_MenuOpen(benchmark::State& state) {
    TheWorld();
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        CMainMenuDlg dlg;
        dlg.Create(CMainMenuDlg::IDD);
        ::UpdateWindow(dlg.m_hWnd);
        total += Ms(Clock::now() - t0);
        ++n;
        dlg.DestroyWindow();
    }
    Report(state, total / n, 13.0, ReferencePageMs(20));
}

// Main page -> search page -> county grid -> back -> back; main page ->
// settings -> day and night -> back -> back; main page -> route page -> back.
void BM_MenuPageFlip(benchmark::State& state) {
    TheWorld();
    CMainMenuDlg dlg;
    dlg.Create(CMainMenuDlg::IDD);
    ::UpdateWindow(dlg.m_hWnd);
    HWND h = dlg.m_hWnd;
    struct P {
        int x, y;
    } const taps[] = {{160, 40}, {83, 31}, {60, 205}, {120, 205}, {83, 192}, {240, 31}, {120, 205}, {120, 205},
                      {83, 116}, {120, 205}};
    double total = 0;
    int flips = 0;
    for (auto _ : state) {
        for (const P& p : taps) {
            auto t0 = Clock::now();
            Tap(h, p.x, p.y);
            total += Ms(Clock::now() - t0);
            ++flips;
        }
        if (dlg.GetPage() != 0) state.SkipWithError("the page flips did not come back to the main page");
    }
    dlg.DestroyWindow();
    Report(state, total / flips, 13.0, ReferencePageMs(20));
}

void BM_GpsStatusRepaint(benchmark::State& state) {
    TheWorld();
    CGpsReceiver rx(nullptr, GpsSettings{});
    GpsFixRecord f{};
    rx.ResetFix(f);
    f.date = 251226;
    f.time = 83015;
    f.x = 12130000;
    f.y = 2503000;
    f.ggaSeen = 1;
    f.quality = 1;
    f.altitude = 50;
    f.satsInView = 12;
    for (int i = 0; i < 12; ++i) {
        f.satPrn[i] = static_cast<int16_t>(i + 1);
        f.satElevation[i] = static_cast<int16_t>(i * 7);
        f.satAzimuth[i] = static_cast<int16_t>(i * 30);
        f.satSnr[i] = static_cast<int16_t>(20 + i * 2);
        if (i < GPS_USED_PRNS) f.prnUsed[i] = static_cast<int16_t>(i % 2 ? i + 1 : -1);
    }
    rx.InjectFix(f);
    g_pGpsReceiver = &rx;
    CGpsStatusDlg dlg;
    dlg.Create(CGpsStatusDlg::IDD);
    ::UpdateWindow(dlg.m_hWnd);
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        ::InvalidateRect(dlg.m_hWnd, nullptr, FALSE);
        ::UpdateWindow(dlg.m_hWnd);
        total += Ms(Clock::now() - t0);
        ++n;
    }
    dlg.DestroyWindow();
    g_pGpsReceiver = nullptr;
    // Reference: the background alone, fetched and copied to the window.
    HDC wdc = ::GetDC(nullptr);
    HDC mem = CreateCompatibleDC(wdc);
    HBITMAP off = CreateCompatibleBitmap(wdc, 480, 234);
    HGDIOBJ oldOff = SelectObject(mem, off);
    auto t0 = Clock::now();
    const int rounds = 20;
    for (int i = 0; i < rounds; ++i) {
        CString name(u"IDB_BACKGROUND");
        HBITMAP bg = GetBmp(name);
        HDC src = CreateCompatibleDC(mem);
        HGDIOBJ old = SelectObject(src, bg);
        BitBlt(mem, 0, 0, 480, 234, src, 0, 0, SRCCOPY);
        SelectObject(src, old);
        DeleteDC(src);
        DeleteObject(bg);
    }
    double ref = Ms(Clock::now() - t0) / rounds;
    SelectObject(mem, oldOff);
    DeleteObject(off);
    DeleteDC(mem);
    ::ReleaseDC(nullptr, wdc);
    Report(state, total / n, 500.0, ref);
}

struct Pty {
    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master);
        unlockpt(master);
        slave = ptsname(master);
        termios t;
        tcgetattr(master, &t);
        cfmakeraw(&t);
        tcsetattr(master, TCSANOW, &t);
    }
    ~Pty() { close(master); }
    int master = -1;
    std::string slave;
};

// One probe of a port: the time it took against the time it may listen.
void Probe(benchmark::State& state, bool talking) {
    Pty pty;
    setenv("CE_COM7", pty.slave.c_str(), 1);
    std::atomic<bool> stop{false};
    std::thread feeder;
    if (talking)
        feeder = std::thread([&] {
            const std::string gga = "$GPGGA,123519,2502.000,N,12133.000,E,1,08,0.9,545.4,M,46.9,M,,*4A\r\n";
            while (!stop.load()) {
                (void)!::write(pty.master, gga.data(), gga.size());
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    CSerialProbe probe;
    probe.m_listenMs = talking ? 3000 : 300;
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        int r = probe.Probe(7, 4800);
        total += Ms(Clock::now() - t0);
        ++n;
        if (r != (talking ? 3 : 4)) state.SkipWithError("the probe's answer is not the expected one");
    }
    stop.store(true);
    if (feeder.joinable()) feeder.join();
    unsetenv("CE_COM7");
    state.counters["ms_per_port"] = total / n;
    state.counters["listen_ms"] = probe.m_listenMs;
    state.counters["ratio_to_listen"] = total / n / probe.m_listenMs;
}

void BM_PortSearchPortWithGps(benchmark::State& state) { Probe(state, true); }
void BM_PortSearchSilentPort(benchmark::State& state) { Probe(state, false); }

}  // namespace

BENCHMARK(BM_MenuOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MenuPageFlip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GpsStatusRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PortSearchPortWithGps)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PortSearchSilentPort)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
